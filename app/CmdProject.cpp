// orvella-scan project new|add|remove|show|set|config|params|undo|area ...
//
// Works on scan project files (.fsf): the page list with each page's preparation settings and
// command areas, the recognition configuration and parameters. Pages and areas are numbered from
// 1 as the user sees them. A command that changes the project saves it only when the whole change
// succeeded; the file is written to a temporary name and renamed, so a failure leaves it as it was,
// and the file as it was is kept for 'project undo' (one level). A project file that could be read
// only in part is shown but never changed (saving it would lose the rest). Exit codes: 0 success;
// 1 the change could not be saved (or there is nothing to undo); 2 bad usage or an unreadable
// project or image.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/driver/Main.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/frame/LoadImage.h"
#include "engine/project/AireCommande.h"
#include "engine/project/ListeScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/Qualite.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"
#include "toolbox/FichierSur.h"

namespace {

namespace fs = std::filesystem;

/// Width of the page list's thumbnails the command line reports heights for.
constexpr int16_t kLargeurIconesCommande = 64;
/// Scales a PDF page may be forced to, in pixels a point: 36 to 1152 dpi.
constexpr double kEchellePdfMin = 0.5;
constexpr double kEchellePdfMax = 16.0;

// One instance is shared by every project subcommand, and each reads only its own fields. The set
// fields stay strings, so an empty one means "not given" and the words off and auto can be told
// from numbers.
struct OptionsProjet {
  std::string projet;
  std::vector<std::string> images;
  std::string page;
  std::string index;
  // set
  std::string rotation, inversion, seuil, marges, poussiere, echellePdf;
  // config
  std::string cle, valeur;
  // params
  std::vector<std::string> reglages;
  bool reinitialise = false;
  // area add
  std::vector<std::string> aire;
  bool json = false;
};

// Every message of these commands goes through Erreur under the name "project".
int ErreurProjet(int code, const std::string& message) { return Erreur(code, message, "project"); }

/// `texte` as a whole decimal number in [minimum, maximum].
bool LitNombre(const std::string& texte, long minimum, long maximum, long& valeur) {
  // The whole text must be a number: "12a" stops strtol early and is refused. A value past long's
  // range gives ERANGE. The bounds are inclusive, so LitNombre("3", 0, 3, v) succeeds and "4"
  // fails; on failure `valeur` is left untouched.
  if (texte.empty()) return false;
  char* fin = nullptr;
  // strtol sets errno only on error, so it is cleared first to read ERANGE reliably.
  errno = 0;
  const long lu = std::strtol(texte.c_str(), &fin, 10);
  if (fin == texte.c_str() || *fin != '\0' || errno == ERANGE || lu < minimum || lu > maximum) return false;
  valeur = lu;
  return true;
}

/// The program session of a project command, with the command's thumbnail width.
class SessionProjet : public SessionProgramme {
 public:
  // Fixed when the session is built, so every project command computes thumbnail heights for
  // 64-pixel-wide thumbnails.
  SessionProjet() { FixeLargeurIcones(kLargeurIconesCommande); }
};

/// Loads the project named on the command line. \return 0, or the exit code after its message.
int ChargeProjet(const std::string& projet, bool pourModifier) {
  const fs::path chemin = Absolu(projet);
  std::error_code erreur;
  if (!fs::is_regular_file(chemin, erreur)) return ErreurProjet(kSortieUsage, "cannot read '" + projet + "': no such project file");
  if (access(chemin.c_str(), R_OK) != 0) return ErreurProjet(kSortieUsage, "cannot read '" + projet + "': not readable");
  const std::string dossier = chemin.parent_path().string();
  const std::string nom = chemin.filename().string();
  // The reader's alert becomes the reason of the one line.
  AlertesRetenues alertes;
  // The trailing true is passed to the reader unexplained here; the folder is given both as an
  // identifier and as a path.
  if (!ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str(), true)) {
    const std::string raison = alertes.Texte();
    return ErreurProjet(kSortieUsage, "cannot read '" + projet + "' as a project" + (raison.empty() ? "" : ": " + raison));
  }
  alertes.Relache();
  if (pourModifier && !ProblemesLectureProjet().empty()) {
    return ErreurProjet(kSortieUsage, "'" + projet + "' was read only in part; it is left unchanged so that nothing more is lost");
  }
  return kSortieSucces;
}

// ---- Undo ----
//
// The one-level undo copy of a project outlives the command that made the change: before a
// command saves a change, the project file's bytes as they were go to the undo folder of the
// settings ("Undo", one copy per project, named by a hash of its full path), with the hash of the
// bytes the change saved. 'project undo' puts the old bytes back, only while the file still holds
// what that change saved (a later change made elsewhere is never lost), and then forgets the copy.

/// FNV-1a hash of `octets`, as 16 hexadecimal digits.
std::string Empreinte(const std::string& octets) {
  // 64-bit FNV-1a: each byte is XORed into the state, then the state is multiplied by the prime.
  // uint64_t arithmetic wraps modulo 2^64 by definition.
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : octets) h = (h ^ c) * 1099511628211ull;
  char texte[17];
  // %016llx pads with zeros, so the result always has exactly 16 digits. Undo relies on this when
  // it takes 16 characters from the note.
  std::snprintf(texte, sizeof texte, "%016llx", static_cast<unsigned long long>(h));
  return texte;
}

/// The files of the undo copy of project `projet`: the old bytes and the note of the change.
struct CopieAnnulation {
  fs::path octets;
  fs::path note;
};

CopieAnnulation CheminsAnnulation(const std::string& projet) {
  std::error_code erreur;
  fs::path chemin = fs::weakly_canonical(Absolu(projet), erreur);
  if (erreur) chemin = Absolu(projet);
  const fs::path dossier = fs::path(CheminFichierPref("Undo"));
  const std::string nom = Empreinte(chemin.string());
  return {dossier / (nom + ".fsf"), dossier / (nom + ".txt")};
}

/// Keeps `avant` (the project file before the change) as the undo copy of `projet`, whose file
/// now holds `apres`. A copy that cannot be kept costs the undo, not the change.
void GardeCopieAnnulation(const std::string& projet, const std::string& avant, const std::string& apres) {
  // A failure of create_directories is not reported here; it shows up as a failed write below.
  const CopieAnnulation copie = CheminsAnnulation(projet);
  std::error_code erreur;
  fs::create_directories(copie.octets.parent_path(), erreur);
  // The note is two lines: the project's absolute path, then the hash of the bytes just saved. If
  // either write fails, both files are removed, so Undo never finds old bytes without their
  // matching note.
  if (!EcritFichierSur(copie.octets.string(), avant) ||
      !EcritFichierSur(copie.note.string(), Absolu(projet).string() + "\n" + Empreinte(apres) + "\n")) {
    fs::remove(copie.octets, erreur);
    fs::remove(copie.note, erreur);
  }
}

/// Saves the loaded project, keeping the file as it was as the project's undo copy.
/// \return 0, or 1 after its message.
int Sauve(const std::string& projet) {
  // The loaded list is flagged before SauveListeFichierScan is called.
  FixeListeModifie();
  std::string avant;
  // The old bytes must be read before the save replaces them. `existait` is false for a project
  // saved for the first time.
  const bool existait = LitFichierEntier(Absolu(projet), avant);
  if (!SauveListeFichierScan(false)) return ErreurProjet(kSortieEchec, "cannot save '" + projet + "'; the file is unchanged");
  std::string apres;
  // The saved bytes are read back from disk, so the hash kept is exactly what Undo will later
  // compare the file with.
  if (existait && LitFichierEntier(Absolu(projet), apres)) {
    GardeCopieAnnulation(projet, avant, apres);
  } else {
    // A new project has nothing to go back to; an older copy of that path is no longer its own.
    const CopieAnnulation copie = CheminsAnnulation(projet);
    std::error_code erreur;
    fs::remove(copie.octets, erreur);
    fs::remove(copie.note, erreur);
  }
  return kSortieSucces;
}

/// Page `texte` (from 1) of the loaded project as an index, or -1 after the message.
int16_t IndexPage(const std::string& texte) {
  // The range is 1 to nbFichiers, so an empty project refuses every number. In a 5-page project,
  // "3" gives index 2.
  long numero = 0;
  if (!LitNombre(texte, 1, listeFichiers.nbFichiers, numero)) {
    ErreurProjet(kSortieUsage, "no page '" + texte + "' in the project (" + std::to_string(listeFichiers.nbFichiers) + " pages)");
    return -1;
  }
  return static_cast<int16_t>(numero - 1);
}

/// Loads the project to change it and finds page `page` (from 1) in it; the page is made current
/// when `courante` is set. \return 0 with `index`, or the exit code after its message.
int ChargePageProjet(const OptionsProjet& o, bool courante, int16_t& index) {
  // Every page command loads to modify, so a project read only in part is refused before any page
  // is touched.
  if (const int code = ChargeProjet(o.projet, true); code != kSortieSucces) return code;
  index = IndexPage(o.page);
  if (index < 0) return kSortieUsage;
  // Remove and the area commands act through calls that take no page, so the page is made current
  // first. Set edits the entry directly and passes false.
  if (courante) ChangeScanCourantListe(index, false);
  return kSortieSucces;
}

/// Adds the images to the loaded project. \return 0, or 2 after the message naming the image.
int AjouteImages(const std::vector<std::string>& images) {
  // Stops at the first image that fails. Pages added before it stay only in memory, because
  // callers save only on success; the file is unchanged.
  for (const std::string& image : images) {
    const fs::path chemin = Absolu(image);
    // A missing or unreadable path is reported with its own reason before the list reader runs.
    if (const std::string probleme = ProblemeEntree(chemin); !probleme.empty()) {
      return ErreurProjet(kSortieUsage, "cannot read page image '" + image + "': " + probleme);
    }
    const std::string dossier = chemin.parent_path().string();
    const std::string nom = chemin.filename().string();
    const int16_t avant = listeFichiers.nbFichiers;
    AlertesRetenues alertes;
    const bool charge =
        AjoutePageListeFichierScan(kVolumeRacine, IdentifiantDossier(dossier), dossier.c_str(), nom.c_str());
    // Two failures differ here. If no page was added, the image could not be taken at all (2). If
    // a page was added but not loaded, the exit code depends on the last load status: 1 for a
    // temporary error, else 2.
    if (!charge && listeFichiers.nbFichiers == avant) {
      const std::string raison = alertes.Texte();
      return ErreurProjet(kSortieUsage, "cannot add '" + image + "'" + (raison.empty() ? "" : ": " + raison));
    }
    if (!charge) {
      const std::string raison = alertes.Texte();
      const int code = DernierStatutChargement() == CHARGE_ERREUR_TEMPORAIRE ? kSortieEchec : kSortieUsage;
      return Erreur(code, "cannot read page image '" + image + "'" + (raison.empty() ? "" : ": " + raison));
    }
    alertes.Relache();
  }
  return kSortieSucces;
}

// ---- Configuration fields, by the tag names of the file ----

/// The configuration block of `config` as (tag, value) pairs, in file order.
std::vector<std::pair<std::string, long>> ChampsConfig(const ConfigCalcul& config) {
  // The fields are found by writing the configuration with the project file's tag writer into a
  // memory stream, then reading the tags back. Names and order thus follow the file format without
  // being listed here. An empty list results if a memory stream cannot be opened.
  std::vector<std::pair<std::string, long>> champs;
  char* tampon = nullptr;
  size_t taille = 0;
  std::FILE* flux = open_memstream(&tampon, &taille);
  if (flux == nullptr) return champs;
  // TagSetFile returns the stream it replaces, which is put back at once so the tag code is never
  // left pointing at the memory stream.
  std::FILE* precedent = TagSetFile(flux);
  SauveConfigCalculDocument(config);
  TagSetFile(precedent);
  // With open_memstream, `tampon` and `taille` are valid only after fclose. The text is copied out
  // and the buffer freed.
  std::fclose(flux);
  const std::string texte(tampon, taille);
  std::free(tampon);
  // Opened read-only, so the const_cast never leads to a write into the string.
  std::FILE* lecture = fmemopen(const_cast<char*>(texte.data()), texte.size(), "rb");
  if (lecture == nullptr) return champs;
  precedent = TagSetFile(lecture);
  char mot[kTailleMotTag + 1];
  // Reading stops on failure or an empty word. The DebutConfig marker is skipped and FinConfig
  // ends the block. Every other word is a tag followed by its long value.
  while (TagReadMotScan(mot, kTailleMotTag) && mot[0] != '\0') {
    const std::string tag = mot;
    if (tag == "DebutConfig") continue;
    if (tag == "FinConfig") break;
    champs.emplace_back(tag, TagReadLong());
  }
  TagSetFile(precedent);
  std::fclose(lecture);
  return champs;
}

// LONG_MIN stands for "no such field". Values are limited to int16 before they reach here, so it
// never equals a value asked for.
long ValeurConfig(const ConfigCalcul& config, const std::string& cle) {
  for (const auto& [tag, valeur] : ChampsConfig(config)) {
    if (tag == cle) return valeur;
  }
  return std::numeric_limits<long>::min();
}

/// Sets field `cle` of `config` through the configuration reader. False when the value does not
/// fit the field (the reader keeps a byte field's low byte only).
bool FixeConfig(ConfigCalcul& config, const std::string& cle, long valeur) {
  // The number is given as text to LitTagConfigCalcul, as though it were read after tag `cle` in a
  // project file.
  std::string texte = std::to_string(valeur) + " ";
  std::FILE* flux = fmemopen(texte.data(), texte.size(), "rb");
  if (flux == nullptr) return false;
  // Works on a copy, so `config` changes only when the value reads back unchanged. For example,
  // 300 into a byte field reads back 44 (its low byte) and is refused. A tag the reader ignores
  // also fails this check.
  ConfigCalcul essai = config;
  std::FILE* precedent = TagSetFile(flux);
  LitTagConfigCalcul(cle.c_str(), &essai);
  TagSetFile(precedent);
  std::fclose(flux);
  if (ValeurConfig(essai, cle) != valeur) return false;
  config = essai;
  return true;
}

// ---- Text and JSON of a project ----

const char* TexteInversion(int16_t inversion) { return inversion < 0 ? "auto" : (inversion ? "on" : "off"); }

// Any command other than erase and forced character is shown as "none".
const char* TexteCommande(int16_t commande) {
  switch (commande) {
    case CMD_ERASE: return "erase";
    case CMD_CARACTERE: return "char";
    default: return "none";
  }
}

// Areas are numbered from 1 as the user sees them, and their sides are page pixels. Character
// areas also carry the code and its name.
nlohmann::ordered_json AiresEnJson(const FichierScan& page) {
  nlohmann::ordered_json aires = nlohmann::ordered_json::array();
  for (int16_t a = 0; a < NombreAiresCommande(page); ++a) {
    const AireCommande aire = TabAiresCommande(page)[a];
    nlohmann::ordered_json entree = {{"index", a + 1},
                                     {"command", TexteCommande(aire.commande)},
                                     {"top", aire.aire.top},
                                     {"left", aire.aire.left},
                                     {"bottom", aire.aire.bottom},
                                     {"right", aire.aire.right}};
    if (aire.commande == CMD_CARACTERE) {
      entree["code"] = static_cast<int32_t>(aire.param);  // a copy: the field is packed
      // The name may be empty; the text output then shows the code alone.
      entree["name"] = NomCaractere(static_cast<int16_t>(aire.param));
    }
    aires.push_back(entree);
  }
  return aires;
}

// ordered_json keeps insertion order, so JSON and text list fields in the same order. Unknown or
// disabled values become null: pdfScale when not forced (0), size when tx or ty is not positive,
// threshold and dust when off, and quality when not computed.
nlohmann::ordered_json ProjetEnJson(const std::string& projet) {
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  for (const auto& [tag, valeur] : ChampsConfig(listeFichiers.configCalcul)) config[tag] = valeur;
  nlohmann::ordered_json pages = nlohmann::ordered_json::array();
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    const FichierScan& page = EntreeFichierScan(i);
    const bool taille = page.tx > 0 && page.ty > 0;
    nlohmann::ordered_json entree = {
        {"index", i + 1},
        {"file", page.nom},
        {"folder", page.libPath},
        {"filePage", page.numPage},
        {"pdfScale", page.forceEchellePdf > 0.0f ? nlohmann::ordered_json(page.forceEchellePdf) : nlohmann::ordered_json()},
        {"width", taille ? nlohmann::ordered_json(page.tx) : nlohmann::ordered_json()},
        {"height", taille ? nlohmann::ordered_json(page.ty) : nlohmann::ordered_json()},
        {"rotate", page.nbRotations},
        {"invert", TexteInversion(page.inverseVideo)},
        {"threshold", page.isSeuillage ? nlohmann::ordered_json(page.seuil) : nlohmann::ordered_json()},
        {"margins", page.mangeMarge != 0},
        {"dust", page.depoussiere ? nlohmann::ordered_json(page.niveauMangePoussiere) : nlohmann::ordered_json()},
        {"quality",
         page.qualite.calculee ? nlohmann::ordered_json(page.qualite.noteGenerale) : nlohmann::ordered_json()},
        {"thumbnail", {{"width", LargeurIcones()}, {"height", page.hauteurIcone}}},
        {"areas", AiresEnJson(page)},
    };
    pages.push_back(entree);
  }
  // A negative numPage means no current page, shown as null; otherwise it is shown counted from 1.
  return {{"project", projet},
          {"current",
           listeFichiers.numPage >= 0 ? nlohmann::ordered_json(listeFichiers.numPage + 1) : nlohmann::ordered_json()},
          {"pagesProcessed", listeFichiers.nbPagesTraitesTotal},
          {"processingTicks", listeFichiers.dureeTraitementTotal},
          {"key", listeFichiers.tonalite},
          {"config", config},
          {"pages", pages}};
}

// The text is printed from the same JSON as --json, so both forms always carry the same data.
void AfficheTexte(const nlohmann::ordered_json& j) {
  std::printf("project: %s\n", j["project"].get<std::string>().c_str());
  std::printf("pages: %zu", j["pages"].size());
  if (!j["current"].is_null()) std::printf(" (current %d)", j["current"].get<int>());
  std::printf("\nkey: %d\n", j["key"].get<int>());
  std::printf("config:");
  for (const auto& [cle, valeur] : j["config"].items()) std::printf(" %s=%ld", cle.c_str(), valeur.get<long>());
  std::printf("\n");
  for (const auto& page : j["pages"]) {
    std::printf("page %d: %s in %s\n", page["index"].get<int>(), page["file"].get<std::string>().c_str(),
                page["folder"].get<std::string>().c_str());
    // A page number within the file is shown only for files holding several pages, as with PDFs.
    if (page["filePage"].get<int>() > 1) std::printf("  page %d of the file\n", page["filePage"].get<int>());
    if (!page["pdfScale"].is_null()) std::printf("  PDF scale %g pixels a point\n", page["pdfScale"].get<double>());
    if (page["width"].is_null()) {
      std::printf("  size: unknown (image not readable)\n");
    } else {
      std::printf("  size: %d x %d\n", page["width"].get<int>(), page["height"].get<int>());
    }
    std::printf("  rotate %d, invert %s, threshold %s, margins %s, dust %s\n", page["rotate"].get<int>(),
                page["invert"].get<std::string>().c_str(),
                page["threshold"].is_null() ? "off" : std::to_string(page["threshold"].get<long>()).c_str(),
                page["margins"].get<bool>() ? "on" : "off",
                page["dust"].is_null() ? "off" : std::to_string(page["dust"].get<int>()).c_str());
    if (page["quality"].is_null()) {
      std::printf("  quality: not computed\n");
    } else {
      const int qualite = page["quality"].get<int>();
      std::printf("  quality: %d (%s)\n", qualite, LibelleQualite(LangueInterface(), static_cast<int16_t>(qualite)));
    }
    std::printf("  thumbnail: %d x %d\n", page["thumbnail"]["width"].get<int>(),
                page["thumbnail"]["height"].get<int>());
    for (const auto& aire : page["areas"]) {
      std::printf("  area %d: %s", aire["index"].get<int>(), aire["command"].get<std::string>().c_str());
      if (aire.contains("code")) {
        const std::string nom = aire["name"].get<std::string>();
        std::printf(" %ld%s%s%s", aire["code"].get<long>(), nom.empty() ? "" : " (", nom.c_str(),
                    nom.empty() ? "" : ")");
      }
      std::printf(", top %d, left %d, bottom %d, right %d\n", aire["top"].get<int>(), aire["left"].get<int>(),
                  aire["bottom"].get<int>(), aire["right"].get<int>());
    }
  }
}

// ---- Commands ----

int New(const OptionsProjet& o) {
  // Refuses an existing path or a missing folder before the session starts, so a failed new never
  // touches anything.
  const fs::path chemin = Absolu(o.projet);
  std::error_code erreur;
  if (fs::exists(chemin, erreur)) return ErreurProjet(kSortieUsage, "'" + o.projet + "' exists already");
  if (!fs::is_directory(chemin.parent_path(), erreur))
    return ErreurProjet(kSortieUsage, "cannot write '" + o.projet + "': its folder does not exist");
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  // Clears any list already in memory before the new project's location is set.
  LibereListeFichierScan();
  if (!FixeEmplacementProjet(chemin.parent_path().string(), chemin.filename().string())) {
    return ErreurProjet(kSortieUsage, "cannot use '" + o.projet + "' as a project file name");
  }
  // With no images, an empty project is saved. Sauve then finds no earlier file and drops any
  // stale undo copy for the path.
  if (const int code = AjouteImages(o.images); code != kSortieSucces) return code;
  return Sauve(o.projet);
}

int Add(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  if (const int code = ChargeProjet(o.projet, true); code != kSortieSucces) return code;
  if (const int code = AjouteImages(o.images); code != kSortieSucces) return code;
  return Sauve(o.projet);
}

int Remove(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  int16_t index = -1;
  if (const int code = ChargePageProjet(o, true, index); code != kSortieSucces) return code;
  // Deletes the page that ChargePageProjet made current.
  if (!SupprimePageEdite()) return ErreurProjet(kSortieEchec, "page " + o.page + " could not be removed");
  return Sauve(o.projet);
}

int Show(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  if (const int code = ChargeProjet(o.projet, false); code != kSortieSucces) return code;
  // Each page is prepared once to know its size, thumbnail height and quality, then the current
  // page again.
  // Preparing decides an automatic inversion: the settings shown are those of the file.
  std::vector<int16_t> inversions;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) inversions.push_back(EntreeFichierScan(i).inverseVideo);
  const int16_t courante = listeFichiers.numPage;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    // A page that cannot be made current is skipped; its size stays unknown and is shown as null.
    // Show never saves.
    if (!ChangeScanCourantListe(i, false)) continue;
    RecalculeIcone();
    GetQualitePageCourante();  // rates the page (0 to 1000) when it has a bitmap
  }
  // The page that was current on loading is made current again, so the report's "current" matches
  // the file.
  ChangeScanCourantListe(courante, false);
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) EntreeFichierScan(i).inverseVideo = inversions[i];
  const nlohmann::ordered_json j = ProjetEnJson(Absolu(o.projet).string());
  if (o.json) return ImprimeJson(j, "project");
  AfficheTexte(j);
  return kSortieSucces;
}

int Set(const OptionsProjet& o) {
  // Every value is checked before anything changes.
  long rotation = -1;
  // -1 means not given; 0 to 3 are quarter turns.
  if (!o.rotation.empty() && !LitNombre(o.rotation, 0, 3, rotation)) {
    return ErreurProjet(kSortieUsage, "--rotate takes a number of quarter turns clockwise, 0 to 3");
  }
  // -2 means not given, -1 auto, 1 on, 0 off, matching the values inverseVideo holds.
  int inversion = -2;
  if (o.inversion == "auto")
    inversion = -1;
  else if (o.inversion == "on")
    inversion = 1;
  else if (o.inversion == "off")
    inversion = 0;
  else if (!o.inversion.empty())
    return ErreurProjet(kSortieUsage, "--invert takes auto, on or off");
  long seuil = -1;
  // The upper bound is 3 × 65535 = 196605. "off" is handled apart from numbers.
  if (!o.seuil.empty() && o.seuil != "off" && !LitNombre(o.seuil, 0, 3 * 65535, seuil)) {
    return ErreurProjet(kSortieUsage, "--threshold takes off or a sum of red, green and blue from 0 to 196605");
  }
  if (!o.marges.empty() && o.marges != "on" && o.marges != "off") return ErreurProjet(kSortieUsage, "--margins takes on or off");
  long poussiere = -1;
  // Unlike prepare, 0 is refused here; despeckling is turned off with "off".
  if (!o.poussiere.empty() && o.poussiere != "off" && !LitNombre(o.poussiere, 1, 1000, poussiere)) {
    return ErreurProjet(kSortieUsage, "--dust takes off or the largest speck removed, 1 to 1000 pixels");
  }
  double echellePdf = -1.0;
  if (!o.echellePdf.empty() && o.echellePdf != "auto") {
    char* fin = nullptr;
    echellePdf = std::strtod(o.echellePdf.c_str(), &fin);
    // The negated range test also refuses NaN, since every comparison with NaN is false. As an
    // example, 300 dpi ÷ 72 points an inch ≈ 4.17 pixels a point.
    if (fin == o.echellePdf.c_str() || *fin != '\0' || !(echellePdf >= kEchellePdfMin && echellePdf <= kEchellePdfMax)) {
      return ErreurProjet(kSortieUsage, "--pdf-scale takes auto or pixels a point from 0.5 to 16 (72 dpi is 1, 300 dpi 4.17)");
    }
  }

  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  int16_t index = -1;
  if (const int code = ChargePageProjet(o, false, index); code != kSortieSucces) return code;
  // A reference into the loaded list: the changes below go straight into the project saved by
  // Sauve.
  FichierScan& page = EntreeFichierScan(index);
  if (rotation >= 0) page.nbRotations = static_cast<int16_t>(rotation);
  if (inversion != -2) page.inverseVideo = static_cast<int16_t>(inversion);
  // "off" clears the flag only; the last threshold value stays stored in the page.
  if (o.seuil == "off") page.isSeuillage = 0;
  if (seuil >= 0) {
    page.isSeuillage = 1;
    page.seuil = static_cast<int32_t>(seuil);
  }
  if (!o.marges.empty()) page.mangeMarge = o.marges == "on" ? 1 : 0;
  if (o.poussiere == "off") page.depoussiere = 0;
  if (poussiere > 0) {
    page.depoussiere = 1;
    page.niveauMangePoussiere = static_cast<int16_t>(poussiere);
  }
  // auto is stored as 0, which ProjetEnJson shows as null.
  if (o.echellePdf == "auto") page.forceEchellePdf = 0.0f;
  if (echellePdf > 0.0) page.forceEchellePdf = static_cast<float>(echellePdf);
  return Sauve(o.projet);
}

int Config(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  if (const int code = ChargeProjet(o.projet, true); code != kSortieSucces) return code;
  // The known keys are those the tag writer emits, so an error lists them in file order.
  const auto champs = ChampsConfig(listeFichiers.configCalcul);
  bool connu = false;
  std::string cles;
  for (const auto& [tag, valeur] : champs) {
    connu = connu || tag == o.cle;
    cles += (cles.empty() ? "" : ", ") + tag;
  }
  if (!connu) return ErreurProjet(kSortieUsage, "no configuration field '" + o.cle + "'; the fields are " + cles);
  long valeur = 0;
  // The value must first fit int16, then survive FixeConfig's read-back for narrower fields.
  if (!LitNombre(o.valeur, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), valeur) ||
      !FixeConfig(listeFichiers.configCalcul, o.cle, valeur)) {
    return ErreurProjet(kSortieUsage, "'" + o.valeur + "' does not fit the field " + o.cle);
  }
  return Sauve(o.projet);
}

/// Prefix of the character names, which may be left out on the command line.
constexpr const char* kPrefixeNom = "SONATA_";

/// A character code given as a number or by its name (SONATA_CLE_SOL or CLE_SOL, letter case aside).
bool LitCodeCaractere(const std::string& texte, long& code) {
  // A number is tried first, so "12" is always code 12. Otherwise every code from 0 to 32767 is
  // looked up, and the first whose name matches wins.
  if (LitNombre(texte, 0, std::numeric_limits<int16_t>::max(), code)) return true;
  for (long c = 0; c <= std::numeric_limits<int16_t>::max(); ++c) {
    const char* nom = NomCaractere(static_cast<int16_t>(c));
    if (nom[0] == '\0') continue;
    // `court` points past the prefix when the name has it. "CLE_SOL" and "sonata_cle_sol" both
    // match SONATA_CLE_SOL.
    const char* court = strncmp(nom, kPrefixeNom, std::strlen(kPrefixeNom)) == 0 ? nom + std::strlen(kPrefixeNom) : nom;
    if (strcasecmp(nom, texte.c_str()) == 0 || strcasecmp(court, texte.c_str()) == 0) {
      code = c;
      return true;
    }
  }
  return false;
}

int AreaAdd(const OptionsProjet& o) {
  const std::vector<std::string>& v = o.aire;
  // Expects "erase" plus 4 numbers (5 words) or "char" plus a code and 4 numbers (6 words).
  const bool caractere = !v.empty() && v[0] == "char";
  if (v.empty() || (v[0] != "erase" && !caractere) || v.size() != (caractere ? 6u : 5u)) {
    return ErreurProjet(kSortieUsage, "area add takes erase TOP LEFT BOTTOM RIGHT or char CODE TOP LEFT BOTTOM RIGHT");
  }
  long code = 0;
  if (caractere && !LitCodeCaractere(v[1], code)) return ErreurProjet(kSortieUsage, "'" + v[1] + "' is no character code");
  long cote[4] = {};
  const size_t premier = caractere ? 2 : 1;
  for (size_t i = 0; i < 4; ++i) {
    if (!LitNombre(v[premier + i], std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), cote[i])) {
      return ErreurProjet(kSortieUsage, "'" + v[premier + i] + "' is no pixel coordinate");
    }
  }
  // Sides must be strictly ordered: TOP 10, LEFT 10, BOTTOM 10, RIGHT 20 is refused as empty.
  if (cote[2] <= cote[0] || cote[3] <= cote[1])
    return ErreurProjet(kSortieUsage, "the area is empty: BOTTOM must be below TOP and RIGHT beyond LEFT");

  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  int16_t index = -1;
  // code2 avoids shadowing the character code read above.
  if (const int code2 = ChargePageProjet(o, true, index); code2 != kSortieSucces) return code2;
  // coin1 takes TOP then LEFT and coin2 takes BOTTOM then RIGHT, in the order given on the command
  // line.
  const Point coin1{static_cast<int16_t>(cote[0]), static_cast<int16_t>(cote[1])};
  const Point coin2{static_cast<int16_t>(cote[2]), static_cast<int16_t>(cote[3])};
  // For an erase area, the parameter passed is 0.
  if (!AjouteAireCommandeCourante(coin1, coin2, caractere ? CMD_CARACTERE : CMD_ERASE, static_cast<int32_t>(code))) {
    return ErreurProjet(kSortieEchec, "the area could not be added");
  }
  return Sauve(o.projet);
}

int AreaRemove(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  int16_t index = -1;
  if (const int code = ChargePageProjet(o, true, index); code != kSortieSucces) return code;
  long numero = 0;
  const int16_t nbAires = NombreAiresCommande(EntreeFichierScan(index));
  // A page with no areas gives the range 1 to 0, refusing every index.
  if (!LitNombre(o.index, 1, nbAires, numero)) {
    return ErreurProjet(kSortieUsage, "page " + o.page + " has no area '" + o.index + "' (" + std::to_string(nbAires) + " areas)");
  }
  if (!DeleteAireCommande(static_cast<int16_t>(numero - 1))) return ErreurProjet(kSortieEchec, "the area could not be removed");
  return Sauve(o.projet);
}

// Restores only when the file's current bytes hash to the note's second line. This means the last
// saved change was made by a project command. Any later change made elsewhere makes undo refuse
// rather than lose it.
int Undo(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  std::string actuel;
  if (!LitFichierEntier(Absolu(o.projet), actuel)) {
    return ErreurProjet(kSortieUsage, "cannot read '" + o.projet + "': no such project file");
  }
  const CopieAnnulation copie = CheminsAnnulation(o.projet);
  std::string avant;
  std::string note;
  if (!LitFichierEntier(copie.octets, avant) || !LitFichierEntier(copie.note, note)) {
    return ErreurProjet(kSortieEchec, "nothing to undo in '" + o.projet + "'");
  }
  const size_t finLigne = note.find('\n');
  // A note without a newline gives an empty hash, which never equals a 16-digit one.
  const std::string empreinte = finLigne == std::string::npos ? std::string() : note.substr(finLigne + 1, 16);
  if (empreinte != Empreinte(actuel)) {
    return ErreurProjet(kSortieEchec, "'" + o.projet +
                                          "' was changed since its last change made here; nothing was undone");
  }
  std::string raison;
  // The old bytes are written with EcritFichierSur to the path CibleEcriture gives for the
  // project.
  if (!EcritFichierSur(CibleEcriture(Absolu(o.projet)).string(), avant, &raison)) {
    return ErreurProjet(kSortieEchec, "cannot restore '" + o.projet + "': " + raison);
  }
  // One level: the copy is spent.
  std::error_code erreur;
  // Undo makes no copy of its own, so a second undo in a row reports nothing to undo.
  fs::remove(copie.octets, erreur);
  fs::remove(copie.note, erreur);
  return kSortieSucces;
}

/// The recognition parameters as they are shown: name, value, default and range.
nlohmann::ordered_json ParametresEnJson(ParamCalcul& param) {
  // The default column shows the values of a default-constructed ParamCalcul.
  ParamCalcul defaut;
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (int k = 0; k < kNbChampsParamCalcul; ++k) {
    float minimum = 0.0f;
    float maximum = 0.0f;
    PlageChampParamCalcul(k, &minimum, &maximum);
    liste.push_back({{"name", NomChampParamCalcul(k)},
                     {"value", *ChampParamCalcul(param, k)},
                     {"default", *ChampParamCalcul(defaut, k)},
                     {"minimum", minimum},
                     {"maximum", maximum}});
  }
  return liste;
}

/// Reads one NAME=VALUE of --set into `numero` and `valeur` (kept to the thousandths the project
/// file holds). \return 0, or 2 after the message.
int LitReglageParametre(const std::string& reglage, int& numero, float& valeur) {
  const size_t egal = reglage.find('=');
  // Refuses text without "=" and "=0.8" with no name.
  if (egal == std::string::npos || egal == 0) {
    return ErreurProjet(kSortieUsage, "--set takes NAME=VALUE, e.g. TigeToleranceX=0.8 ('" + reglage + "')");
  }
  const std::string nom = reglage.substr(0, egal);
  const std::string texte = reglage.substr(egal + 1);
  numero = NumeroChampParamCalcul(nom.c_str());
  if (numero < 0) {
    std::string noms;
    for (int k = 0; k < kNbChampsParamCalcul; ++k) noms += (k == 0 ? "" : ", ") + std::string(NomChampParamCalcul(k));
    return ErreurProjet(kSortieUsage, "no parameter '" + nom + "'; the parameters are " + noms);
  }
  char* fin = nullptr;
  errno = 0;
  // Empty text is caught here, because strtod would otherwise read it as a failed parse.
  const double lu = texte.empty() ? 0.0 : std::strtod(texte.c_str(), &fin);
  // isfinite refuses inf and nan, which strtod accepts as numbers.
  if (texte.empty() || fin == texte.c_str() || *fin != '\0' || errno == ERANGE || !std::isfinite(lu)) {
    return ErreurProjet(kSortieUsage, "'" + texte + "' is no number for " + nom);
  }
  float minimum = 0.0f;
  float maximum = 0.0f;
  PlageChampParamCalcul(numero, &minimum, &maximum);
  // Rounding to thousandths happens before the range check. So 0.8004 becomes 0.8, and 1.0004
  // passes a maximum of 1 as 1.0.
  const double arrondi = std::round(lu * 1000.0) / 1000.0;
  if (arrondi < minimum || arrondi > maximum) {
    return ErreurProjet(kSortieUsage, FormatMessage("%s takes %g to %g; %s is outside", nom.c_str(),
                                                    static_cast<double>(minimum), static_cast<double>(maximum),
                                                    texte.c_str()));
  }
  valeur = static_cast<float>(arrondi);
  return kSortieSucces;
}

int Params(const OptionsProjet& o) {
  SessionProjet session;
  if (!session.demarre()) return ErreurProjet(kSortieEchec, "cannot set up the program's folders");
  // Only --reset or --set loads the project for modifying. A plain listing still works on a
  // project read only in part.
  const bool modifie = o.reinitialise || !o.reglages.empty();
  if (const int code = ChargeProjet(o.projet, modifie); code != kSortieSucces) return code;
  // Every setting is checked before anything changes.
  std::vector<std::pair<int, float>> reglages;
  for (const std::string& reglage : o.reglages) {
    int numero = -1;
    float valeur = 0.0f;
    if (const int code = LitReglageParametre(reglage, numero, valeur); code != kSortieSucces) return code;
    reglages.emplace_back(numero, valeur);
  }
  if (modifie) {
    // The reset comes first, so --reset --set X=1 leaves X at 1 and every other parameter at its
    // default.
    if (o.reinitialise) InitDefautParamCalcul();
    for (const auto& [numero, valeur] : reglages) *ChampParamCalcul(listeFichiers.paramCalcul, numero) = valeur;
    // The list printed below is taken after the save, so it shows the values now in the file.
    if (const int code = Sauve(o.projet); code != kSortieSucces) return code;
  }
  const nlohmann::ordered_json liste = ParametresEnJson(listeFichiers.paramCalcul);
  if (o.json) return ImprimeJson(nlohmann::ordered_json{{"parameters", liste}}, "project");
  for (const auto& p : liste) {
    const double valeur = p["value"].get<double>();
    const double defaut = p["default"].get<double>();
    // The default is shown only where it differs from the value. The FormatMessage temporary lives
    // through the printf call.
    std::printf("%s: %.3f%s (%g to %g)\n", p["name"].get<std::string>().c_str(), valeur,
                valeur == defaut ? "" : FormatMessage(", default %.3f", defaut).c_str(), p["minimum"].get<double>(),
                p["maximum"].get<double>());
  }
  return kSortieSucces;
}

using Execution = int (*)(const OptionsProjet&);

// Each subcommand's callback runs only its own function on the shared options. exitCode is
// captured by reference, so it must outlive parsing.
void Branche(CLI::App* commande, const std::shared_ptr<OptionsProjet>& options, Execution execution, int& exitCode) {
  commande->callback([options, execution, &exitCode]() { exitCode = execution(*options); });
}

}  // namespace

void AddProjectCommand(CLI::App& app, int& exitCode) {
  auto* projet = app.add_subcommand("project", "Create, change and show scan projects (.fsf)");
  // Exactly one subcommand is needed, so only one function ever runs and the shared options never
  // serve two commands.
  projet->require_subcommand(1);
  auto o = std::make_shared<OptionsProjet>();
  const char* aideProjet = "scan project file (.fsf)";

  auto* creer = projet->add_subcommand("new", "Create a project, with page images in order");
  creer->add_option("PROJECT", o->projet, aideProjet)->required();
  creer->add_option("IMAGE", o->images, "page images (BMP, TIFF, PNG, JPEG, PDF)");
  AjouteOptionsBudgets(creer);
  Branche(creer, o, New, exitCode);

  auto* ajouter = projet->add_subcommand("add", "Add page images (an image already in the project is left as is)");
  ajouter->add_option("PROJECT", o->projet, aideProjet)->required();
  ajouter->add_option("IMAGE", o->images, "page images")->required();
  AjouteOptionsBudgets(ajouter);
  Branche(ajouter, o, Add, exitCode);

  auto* retirer = projet->add_subcommand("remove", "Remove a page");
  retirer->add_option("PROJECT", o->projet, aideProjet)->required();
  retirer->add_option("PAGE", o->page, "page number, from 1")->required();
  Branche(retirer, o, Remove, exitCode);

  auto* montrer =
      projet->add_subcommand("show", "Show the pages with their settings, quality, areas and thumbnail size");
  montrer->add_option("PROJECT", o->projet, aideProjet)->required();
  montrer->add_flag("--json", o->json, "print one JSON object");
  Branche(montrer, o, Show, exitCode);

  auto* regler = projet->add_subcommand("set", "Change the preparation settings of a page");
  regler->add_option("PROJECT", o->projet, aideProjet)->required();
  regler->add_option("PAGE", o->page, "page number, from 1")->required();
  regler->add_option("--rotate", o->rotation, "quarter turns clockwise: 0, 1, 2 or 3");
  regler->add_option("--invert", o->inversion, "auto (decided from the page), on or off");
  regler->add_option("--threshold", o->seuil, "off, or the red + green + blue sum under which a pixel is black");
  regler->add_option("--margins", o->marges, "remove dark page margins: on or off");
  regler->add_option("--dust", o->poussiere, "off, or the largest speck removed in pixels");
  regler->add_option("--pdf-scale", o->echellePdf,
                     "PDF page: auto (a scan at its own resolution, music at a chosen staff space) or pixels a point");
  Branche(regler, o, Set, exitCode);

  auto* configurer = projet->add_subcommand("config", "Set a recognition configuration field by its file tag name");
  configurer->add_option("PROJECT", o->projet, aideProjet)->required();
  configurer->add_option("KEY", o->cle, "field tag, e.g. ModeArmature, RechercherClef, AutoriserTuplets")->required();
  configurer->add_option("VALUE", o->valeur, "whole number")->required();
  Branche(configurer, o, Config, exitCode);

  auto* parametres = projet->add_subcommand(
      "params", "Show the recognition parameters of a project, or change them (kept in the project file)");
  parametres->add_option("PROJECT", o->projet, aideProjet)->required();
  parametres->add_option("--set", o->reglages, "NAME=VALUE: give a parameter a value within its range (repeatable)")
      ->type_name("NAME=VALUE");
  parametres->add_flag("--reset", o->reinitialise, "give every parameter its default first");
  parametres->add_flag("--json", o->json, "print one JSON object");
  Branche(parametres, o, Params, exitCode);

  auto* annuler = projet->add_subcommand("undo", "Put the project back as it was before its last change by a project command");
  annuler->add_option("PROJECT", o->projet, aideProjet)->required();
  Branche(annuler, o, Undo, exitCode);

  auto* aire = projet->add_subcommand("area", "Add or remove a command area of a page");
  aire->require_subcommand(1);
  auto* aireAjoute = aire->add_subcommand("add", "Add an erase area or a forced-character area");
  aireAjoute->add_option("PROJECT", o->projet, aideProjet)->required();
  aireAjoute->add_option("PAGE", o->page, "page number, from 1")->required();
  aireAjoute
      ->add_option("AREA", o->aire,
                   "erase TOP LEFT BOTTOM RIGHT | char CODE TOP LEFT BOTTOM RIGHT (page pixels; a negative "
                   "value is taken as it is; a -- goes before erase or char, not among the numbers)")
      ->required()
      ->allow_extra_args();
  Branche(aireAjoute, o, AreaAdd, exitCode);
  auto* aireRetire = aire->add_subcommand("remove", "Remove a command area");
  aireRetire->add_option("PROJECT", o->projet, aideProjet)->required();
  aireRetire->add_option("PAGE", o->page, "page number, from 1")->required();
  aireRetire->add_option("INDEX", o->index, "area number on the page, from 1")->required();
  Branche(aireRetire, o, AreaRemove, exitCode);
}
