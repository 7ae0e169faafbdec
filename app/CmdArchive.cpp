// orvella-scan archive plan MANIFEST OUTDIR [--chunk N]
// orvella-scan archive run OUTDIR --task K
// orvella-scan archive submit OUTDIR [--partition P] [--max-running N] [-- SBATCH_OPTION...]
// orvella-scan archive status OUTDIR
// orvella-scan archive retry OUTDIR [--partition P] [--max-running N] [-- SBATCH_OPTION...]
//
// Recognises an archive of many documents in chunks, one task per chunk, under any scheduler: a
// Slurm job array (submit, retry), a plain loop or GNU parallel (run --task K).
//
// The plan folder holds:
//   plan.json              what was planned (documents, pages, chunks); written last, so that a
//                          folder without it is no plan
//   chunks/NNNNNN.tsv      the documents of chunk N, a line each: manifest line, pages, the number
//                          of inputs, the inputs, then the further files whose bytes make the key
//                          (a project's page images)
//   settings/              the settings the workers start from, copied from the user's at plan time
//   state/NNNNNN.log       what the task of chunk N finished: "INDEX<TAB>KEY<TAB>ok|failed", a line
//                          a document, appended once its outputs are in place; the task holds a
//                          lock on it while it runs
//   state/keys.lock        one lock byte per key (by the key's first 40 bits): a task holds it
//                          while it recognises a document of that key
//   results/KK/KEY.musicxml, KEY.sxf, KEY.json   a document's outputs, KEY the SHA-256 of its
//                          input bytes (of its one file; of the files' SHA-256 digests one after
//                          the other when there are several), KK its first two digits
//   archive.sbatch, slurm/ the job script and Slurm's task logs; state/jobs.tsv the jobs submitted
//
// Every output is written beside its place and renamed into it once whole, the report last: a
// document is done when its report says so and its MusicXML is there. A task killed outright loses
// at most the document in hand; a rerun skips what is done. Two documents of the same bytes share
// their outputs, and the key lock keeps two tasks from writing them at once.
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/Travailleurs.h"
#include "engine/frame/LoadImage.h"
#include "engine/project/ListeScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/Path.h"
#include "toolbox/FichierSur.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kCommande = "archive";
constexpr const char* kFormatPlan = "orvella-scan archive plan";
constexpr int kVersionPlan = 1;
/// Pages a chunk by default: at about a tenth of a second a page, a few minutes of one core.
constexpr int kPagesParLotDefaut = 2000;
/// Errors of a manifest printed before the rest are only counted.
constexpr int kErreursManifesteMontrees = 20;

// ---- The plan folder ----

std::string Numero(long lot) {
  char texte[32];
  std::snprintf(texte, sizeof texte, "%06ld", lot);
  return texte;
}

fs::path FichierPlan(const fs::path& dossier) { return dossier / "plan.json"; }
fs::path FichierLot(const fs::path& dossier, long lot) { return dossier / "chunks" / (Numero(lot) + ".tsv"); }
fs::path JournalLot(const fs::path& dossier, long lot) { return dossier / "state" / (Numero(lot) + ".log"); }
fs::path FichierVerrous(const fs::path& dossier) { return dossier / "state" / "keys.lock"; }
fs::path FichierTravaux(const fs::path& dossier) { return dossier / "state" / "jobs.tsv"; }
fs::path FichierSoumission(const fs::path& dossier) { return dossier / "state" / "submit.json"; }
fs::path DossierReglages(const fs::path& dossier) { return dossier / "settings"; }
fs::path SortieCle(const fs::path& dossier, const std::string& cle, const char* extension) {
  return dossier / "results" / cle.substr(0, 2) / (cle + extension);
}

struct Plan {
  long documents = 0;
  long pages = 0;
  long pagesParLot = 0;
  long lots = 0;
  int64_t maxPixels = 0;  // the page budgets given at plan time, 0 when the default
  int32_t maxPages = 0;
};

/// One document of a chunk.
struct DocumentArchive {
  long ligne = 0;  // in the manifest
  long pages = 0;
  std::vector<std::string> entrees;  // what the worker recognises
  std::vector<std::string> octets;   // the files whose bytes make the key, in order
};

/// Reads the plan of `dossier`. \return "" or why it is no plan.
std::string ChargePlan(const fs::path& dossier, Plan& plan) {
  std::error_code erreur;
  if (!fs::is_directory(dossier, erreur)) return "'" + dossier.string() + "' is not an archive plan (no such folder)";
  std::string texte;
  if (!fs::exists(FichierPlan(dossier), erreur) || !LitFichierEntier(FichierPlan(dossier), texte)) {
    return "'" + dossier.string() + "' is not an archive plan (no plan.json; make one with 'orvella-scan archive plan')";
  }
  const Json json = Json::parse(texte, nullptr, false);
  const auto entier = [&](const char* cle) {
    return json.is_object() && json.contains(cle) && json[cle].is_number_integer() ? json[cle].get<long>() : -1;
  };
  if (!json.is_object() || json.value("format", "") != kFormatPlan || entier("version") != kVersionPlan ||
      entier("chunks") < 1 || entier("documents") < 1) {
    return "'" + dossier.string() + "' is not an archive plan (its plan.json is damaged or of another version)";
  }
  plan.documents = entier("documents");
  plan.pages = entier("pages");
  plan.pagesParLot = entier("chunk");
  plan.lots = entier("chunks");
  // Budgets are written only when given; a value out of range is damage, not a budget.
  const long maxPixels = json.contains("max_pixels") ? entier("max_pixels") : 0;
  const long maxPages = json.contains("max_pages") ? entier("max_pages") : 0;
  if (maxPixels < 0 || maxPixels > kNombreMaxPixelsImage * 4 || maxPages < 0 || maxPages > 32767) {
    return "'" + dossier.string() + "' is not an archive plan (its plan.json is damaged or of another version)";
  }
  plan.maxPixels = maxPixels;
  plan.maxPages = static_cast<int32_t>(maxPages);
  return {};
}

std::vector<std::string> Decoupe(const std::string& texte, char separateur) {
  std::vector<std::string> morceaux;
  size_t debut = 0;
  while (true) {
    const size_t fin = texte.find(separateur, debut);
    morceaux.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return morceaux;
}

/// The whole lines of a text (a last line without its end is one being written: it is left out).
std::vector<std::string> LignesEntieres(const std::string& texte) {
  std::vector<std::string> lignes = Decoupe(texte, '\n');
  lignes.pop_back();
  return lignes;
}

long Entier(const std::string& texte) {
  if (texte.empty() || texte.size() > 18) return -1;
  long valeur = 0;
  for (const char c : texte) {
    if (c < '0' || c > '9') return -1;
    valeur = valeur * 10 + (c - '0');
  }
  return valeur;
}

/// Reads chunk `lot` of the plan. \return "" or why it cannot be read.
std::string ChargeLot(const fs::path& dossier, long lot, std::vector<DocumentArchive>& documents) {
  std::string texte;
  const fs::path fichier = FichierLot(dossier, lot);
  if (!LitFichierEntier(fichier, texte)) return "cannot read the plan's '" + fichier.string() + "'";
  for (const std::string& ligne : LignesEntieres(texte)) {
    const std::vector<std::string> champs = Decoupe(ligne, '\t');
    DocumentArchive document;
    const long nombre = champs.size() >= 4 ? Entier(champs[2]) : -1;
    document.ligne = champs.size() >= 4 ? Entier(champs[0]) : -1;
    document.pages = champs.size() >= 4 ? Entier(champs[1]) : -1;
    if (nombre < 1 || document.ligne < 1 || document.pages < 0 || static_cast<size_t>(nombre) + 3 > champs.size()) {
      return "the plan's '" + fichier.string() + "' is damaged";
    }
    document.entrees.assign(champs.begin() + 3, champs.begin() + 3 + nombre);
    document.octets.assign(champs.begin() + 3, champs.end());
    documents.push_back(std::move(document));
  }
  if (documents.empty()) return "the plan's '" + fichier.string() + "' is damaged";
  return {};
}

/// What the log of a chunk says of each of its documents: index -> (key, "ok" or "failed").
std::map<long, std::pair<std::string, std::string>> LitJournal(const fs::path& journal) {
  std::map<long, std::pair<std::string, std::string>> etats;
  std::string texte;
  if (!LitFichierEntier(journal, texte)) return etats;
  for (const std::string& ligne : LignesEntieres(texte)) {
    const std::vector<std::string> champs = Decoupe(ligne, '\t');
    if (champs.size() != 3 || Entier(champs[0]) < 0) continue;
    etats[Entier(champs[0])] = {champs[1], champs[2]};
  }
  return etats;
}

// ---- Keys ----

std::string Hexadecimal(const unsigned char* octets, size_t taille) {
  static const char kChiffres[] = "0123456789abcdef";
  std::string texte;
  for (size_t i = 0; i < taille; ++i) {
    texte += kChiffres[octets[i] >> 4];
    texte += kChiffres[octets[i] & 15];
  }
  return texte;
}

/// SHA-256 of whole files or bytes, through libcrypto.
class Empreinte {
 public:
  Empreinte() : contexte_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(contexte_, EVP_sha256(), nullptr); }
  ~Empreinte() { EVP_MD_CTX_free(contexte_); }
  Empreinte(const Empreinte&) = delete;
  Empreinte& operator=(const Empreinte&) = delete;

  void Ajoute(const void* octets, size_t taille) { EVP_DigestUpdate(contexte_, octets, taille); }
  /// Adds the bytes of a file. \return "" or the system's reason it could not be read.
  std::string AjouteFichier(const fs::path& chemin) {
    const int descripteur = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (descripteur < 0) return std::strerror(errno);
    std::vector<unsigned char> tampon(1 << 20);
    std::string raison;
    while (true) {
      const ssize_t lu = read(descripteur, tampon.data(), tampon.size());
      if (lu < 0 && errno == EINTR && SignalArret() == 0) continue;
      if (lu < 0) raison = std::strerror(errno);
      if (lu <= 0) break;
      Ajoute(tampon.data(), static_cast<size_t>(lu));
    }
    close(descripteur);
    return raison;
  }
  std::vector<unsigned char> Fin() {
    std::vector<unsigned char> resultat(EVP_MAX_MD_SIZE);
    unsigned int taille = 0;
    EVP_DigestFinal_ex(contexte_, resultat.data(), &taille);
    resultat.resize(taille);
    return resultat;
  }

 private:
  EVP_MD_CTX* contexte_;
};

/// The key of a document: the SHA-256 of its one file, or of the SHA-256 digests of its files one
/// after the other. \return "" or why a file could not be read.
std::string CleDocument(const DocumentArchive& document, std::string& cle) {
  std::vector<std::vector<unsigned char>> empreintes;
  for (const std::string& fichier : document.octets) {
    Empreinte empreinte;
    if (const std::string raison = empreinte.AjouteFichier(fichier); !raison.empty()) {
      return "cannot read '" + fichier + "': " + raison;
    }
    empreintes.push_back(empreinte.Fin());
  }
  if (empreintes.size() == 1) {
    cle = Hexadecimal(empreintes.front().data(), empreintes.front().size());
    return {};
  }
  Empreinte liste;
  for (const auto& empreinte : empreintes) liste.Ajoute(empreinte.data(), empreinte.size());
  const std::vector<unsigned char> fin = liste.Fin();
  cle = Hexadecimal(fin.data(), fin.size());
  return {};
}

// ---- Locks ----

/// Takes (or with `type` F_UNLCK gives back) the write lock on `longueur` bytes from `debut`.
/// \return 0, or errno (EINTR when a signal broke the wait, EAGAIN when another holds it).
int Verrou(int descripteur, short type, off_t debut, off_t longueur, bool attend) {
  struct flock verrou {};
  verrou.l_type = type;
  verrou.l_whence = SEEK_SET;
  verrou.l_start = debut;
  verrou.l_len = longueur;
  return fcntl(descripteur, attend ? F_SETLKW : F_SETLK, &verrou) == 0 ? 0 : errno;
}

/// The byte of the key lock file that stands for `cle` (its first 40 bits).
off_t OctetCle(const std::string& cle) { return static_cast<off_t>(std::stoull(cle.substr(0, 10), nullptr, 16)); }

// ---- plan ----

struct OptionsPlan {
  std::string manifeste;
  std::string dossier;
  long pagesParLot = kPagesParLotDefaut;
};

/// Reads one line of the manifest into `document`. \return "" or what is wrong with it.
std::string LigneManifeste(const std::string& ligne, const fs::path& base, DocumentArchive& document) {
  if (ligne.find_first_not_of(" \t") == std::string::npos) return "is empty";
  std::vector<fs::path> fichiers;
  for (const std::string& champ : Decoupe(ligne, '\t')) {
    if (champ.empty()) return "has an empty file name (two tabs in a row, or a tab at an end)";
    const fs::path chemin = fs::path(champ).is_absolute() ? fs::path(champ) : (base / champ).lexically_normal();
    if (const std::string probleme = ProblemeEntree(chemin); !probleme.empty()) {
      return "cannot read '" + champ + "': " + probleme;
    }
    fichiers.push_back(chemin);
  }
  const bool projet = std::any_of(fichiers.begin(), fichiers.end(), [](const fs::path& f) { return EstProjet(f); });
  if (projet && fichiers.size() > 1) return "names a project with other files (a project is a document by itself)";
  for (const fs::path& fichier : fichiers) {
    document.entrees.push_back(fichier.string());
    document.octets.push_back(fichier.string());
  }
  if (projet) {
    const std::string dossierProjet = fichiers.front().parent_path().string();
    const std::string nom = fichiers.front().filename().string();
    AlertesRetenues alertes;
    LibereListeFichierScan();
    if (!ChargeListeFichierScan(kVolumeRacine, IdentifiantDossier(dossierProjet), dossierProjet.c_str(), nom.c_str(),
                                true)) {
      const std::string raison = alertes.Texte();
      return "cannot read '" + fichiers.front().string() + "' as a project" + (raison.empty() ? "" : ": " + raison);
    }
    document.pages = listeFichiers.nbFichiers;
    std::vector<std::string> images;
    for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
      const std::string image = CheminFichierScan(EntreeFichierScan(i));
      if (std::find(images.begin(), images.end(), image) == images.end()) images.push_back(image);
    }
    LibereListeFichierScan();
    if (document.pages == 0) return "names the project '" + fichiers.front().string() + "', which has no pages";
    for (const std::string& image : images) {
      if (const std::string probleme = ProblemeEntree(image); !probleme.empty()) {
        return "names the project '" + fichiers.front().string() + "', whose page image '" + image +
               "' cannot be read: " + probleme;
      }
      document.octets.push_back(image);
    }
    return {};
  }
  for (const fs::path& fichier : fichiers) {
    AlertesRetenues alertes;
    const int pages = NombrePagesFichierImage(fichier.string());
    if (pages < 1) {
      const std::string raison = alertes.Texte();
      return "cannot read '" + fichier.string() + "' as a page image" + (raison.empty() ? "" : ": " + raison);
    }
    document.pages += pages;
  }
  return {};
}

std::string LigneLot(const DocumentArchive& document) {
  std::string ligne = std::to_string(document.ligne) + "\t" + std::to_string(document.pages) + "\t" +
                      std::to_string(document.entrees.size());
  for (const std::string& fichier : document.octets) ligne += "\t" + fichier;
  return ligne + "\n";
}

int ExecutePlan(const OptionsPlan& options) {
  const fs::path manifeste = Absolu(options.manifeste);
  const fs::path dossier = Absolu(options.dossier);
  std::string texte;
  if (const std::string probleme = ProblemeEntree(manifeste); !probleme.empty()) {
    return Erreur(kSortieUsage, "cannot read the manifest '" + options.manifeste + "': " + probleme, kCommande);
  }
  if (!LitFichierEntier(manifeste, texte)) {
    return Erreur(kSortieUsage, "cannot read the manifest '" + options.manifeste + "': " + std::strerror(errno),
                  kCommande);
  }
  std::error_code erreur;
  if (fs::exists(FichierPlan(dossier), erreur)) {
    return Erreur(kSortieUsage,
                  "'" + options.dossier + "' already holds a plan; plan into a new folder (or remove its plan.json)",
                  kCommande);
  }
  SessionProgramme programme;
  if (!programme.demarre()) return Erreur(kSortieEchec, "cannot set up the program's folders", kCommande);

  // Every line is a document; every fault is named with its line before anything is written.
  std::vector<std::string> lignes = Decoupe(texte, '\n');
  if (!lignes.empty() && lignes.back().empty()) lignes.pop_back();  // the end of the last line
  std::vector<DocumentArchive> documents;
  long erreurs = 0;
  for (size_t i = 0; i < lignes.size(); ++i) {
    std::string& ligne = lignes[i];
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    DocumentArchive document;
    document.ligne = static_cast<long>(i) + 1;
    const std::string probleme = LigneManifeste(ligne, manifeste.parent_path(), document);
    if (!probleme.empty()) {
      if (++erreurs <= kErreursManifesteMontrees) {
        Erreur(kSortieUsage, options.manifeste + ": line " + std::to_string(document.ligne) + " " + probleme,
               kCommande);
      }
      continue;
    }
    documents.push_back(std::move(document));
  }
  if (erreurs > kErreursManifesteMontrees) {
    Erreur(kSortieUsage, "... and " + std::to_string(erreurs - kErreursManifesteMontrees) + " more faulty line(s)",
           kCommande);
  }
  if (erreurs > 0) {
    return Erreur(kSortieUsage, "the manifest has " + std::to_string(erreurs) + " faulty line(s); no plan written",
                  kCommande);
  }
  if (documents.empty()) {
    return Erreur(kSortieUsage, "the manifest '" + options.manifeste + "' lists no document", kCommande);
  }

  // Chunks of about N pages, documents in the manifest's order, a document never split.
  std::vector<std::string> lots(1);
  long pagesLot = 0;
  long pages = 0;
  for (const DocumentArchive& document : documents) {
    if (pagesLot >= options.pagesParLot) {
      lots.emplace_back();
      pagesLot = 0;
    }
    lots.back() += LigneLot(document);
    pagesLot += document.pages;
    pages += document.pages;
  }

  for (const char* sous : {"chunks", "state", "results", "settings"}) fs::create_directories(dossier / sous, erreur);
  if (erreur) {
    return Erreur(kSortieEchec, "cannot make the plan's folders in '" + options.dossier + "': " + erreur.message(),
                  kCommande);
  }
  // A log of an earlier plan in this folder would speak of other documents; results are kept (they
  // belong to the bytes of their inputs).
  for (const auto& element : fs::directory_iterator(dossier / "state", erreur)) fs::remove_all(element.path(), erreur);
  for (const auto& element : fs::directory_iterator(dossier / "chunks", erreur)) fs::remove_all(element.path(), erreur);
  // The settings every worker starts from, whatever node runs it.
  for (const auto& element : fs::directory_iterator(CheminDossier(PathPref), erreur)) {
    if (!element.is_regular_file() || element.path().filename() == "OrvellaScan.txt") continue;
    fs::copy_file(element.path(), DossierReglages(dossier) / element.path().filename(),
                  fs::copy_options::overwrite_existing, erreur);
  }
  std::string raison;
  for (size_t lot = 0; lot < lots.size(); ++lot) {
    if (!EcritFichierSur(FichierLot(dossier, static_cast<long>(lot)).string(), lots[lot], &raison)) {
      return Erreur(kSortieEchec, raison, kCommande);
    }
  }
  if (!EcritFichierSur(FichierVerrous(dossier).string(), "", &raison)) return Erreur(kSortieEchec, raison, kCommande);
  Json plan = {{"format", kFormatPlan},
               {"version", kVersionPlan},
               {"manifest", manifeste.string()},
               {"documents", documents.size()},
               {"pages", pages},
               {"chunk", options.pagesParLot},
               {"chunks", lots.size()}};
  // The page budgets given here hold for every task of the plan, on whatever node it runs.
  if (NombreMaxPixelsImage() != kNombreMaxPixelsImage) plan["max_pixels"] = NombreMaxPixelsImage();
  if (NombreMaxPagesFichier() != kNombreMaxPagesFichier) plan["max_pages"] = NombreMaxPagesFichier();
  if (!EcritFichierSur(FichierPlan(dossier).string(), plan.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                       &raison)) {
    return Erreur(kSortieEchec, raison, kCommande);
  }
  std::printf("array size %zu (%zu documents, %ld pages, chunks of about %ld pages)\n", lots.size(), documents.size(),
              pages, options.pagesParLot);
  return kSortieSucces;
}

// ---- run ----

/// True when the outputs of `cle` are whole and its report says it succeeded.
bool CleFaite(const fs::path& dossier, const std::string& cle) {
  std::string texte;
  if (!LitFichierEntier(SortieCle(dossier, cle, ".json"), texte)) return false;
  const Json rapport = Json::parse(texte, nullptr, false);
  std::error_code erreur;
  return rapport.is_object() && rapport.value("result", "") == "ok" &&
         fs::is_regular_file(SortieCle(dossier, cle, ".musicxml"), erreur);
}

/// The task's temporary folder, removed when the task ends (a stop signal included). Folders that
/// tasks killed outright left on this machine are removed when the next task starts.
class DossierTache {
 public:
  DossierTache() {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
    char hote[256] = {};
    gethostname(hote, sizeof hote - 1);
    const std::string prefixe = std::string("orvella-archive-") + hote + "-";
    std::error_code erreur;
    for (const auto& element : fs::directory_iterator(base, erreur)) {
      const std::string nom = element.path().filename().string();
      if (nom.rfind(prefixe, 0) != 0) continue;
      const long pid = Entier(nom.substr(prefixe.size()));
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(element.path(), erreur);
    }
    chemin_ = base / (prefixe + std::to_string(getpid()));
    fs::remove_all(chemin_, erreur);
    fs::create_directories(chemin_, erreur);
    cree_ = !erreur;
  }
  ~DossierTache() {
    std::error_code erreur;
    fs::remove_all(chemin_, erreur);
  }
  DossierTache(const DossierTache&) = delete;
  DossierTache& operator=(const DossierTache&) = delete;
  bool cree() const { return cree_; }
  const fs::path& chemin() const { return chemin_; }

 private:
  fs::path chemin_;
  bool cree_ = false;
};

/// A file descriptor closed on every path.
class Descripteur {
 public:
  explicit Descripteur(int valeur) : valeur_(valeur) {}
  ~Descripteur() {
    if (valeur_ >= 0) close(valeur_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int valeur() const { return valeur_; }

 private:
  int valeur_;
};

bool AjouteAuJournal(int journal, long index, const std::string& cle, const char* resultat) {
  const std::string ligne = std::to_string(index) + "\t" + cle + "\t" + resultat + "\n";
  return write(journal, ligne.data(), ligne.size()) == static_cast<ssize_t>(ligne.size());
}

std::string NomDocument(const DocumentArchive& document) {
  return "line " + std::to_string(document.ligne) + " (" + fs::path(document.entrees.front()).filename().string() +
         (document.entrees.size() > 1 ? " and " + std::to_string(document.entrees.size() - 1) + " more" : "") + ")";
}

int ExecuteRun(const std::string& dossierDonne, long tache) {
  const fs::path dossier = Absolu(dossierDonne);
  Plan plan;
  if (const std::string probleme = ChargePlan(dossier, plan); !probleme.empty()) {
    return Erreur(kSortieUsage, probleme, kCommande);
  }
  if (tache < 0 || tache >= plan.lots) {
    return Erreur(kSortieUsage,
                  "task " + std::to_string(tache) + " is out of range: the plan has " + std::to_string(plan.lots) +
                      " chunk(s), tasks 0 to " + std::to_string(plan.lots - 1),
                  kCommande);
  }
  // The workers are given the plan's budgets (LanceTravailleur passes on the ones in force).
  if (plan.maxPixels > 0) FixeNombreMaxPixelsImage(plan.maxPixels);
  if (plan.maxPages > 0) FixeNombreMaxPagesFichier(plan.maxPages);
  std::vector<DocumentArchive> documents;
  if (const std::string probleme = ChargeLot(dossier, tache, documents); !probleme.empty()) {
    return Erreur(kSortieUsage, probleme, kCommande);
  }
  const Descripteur journal(open(JournalLot(dossier, tache).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  const Descripteur verrous(open(FichierVerrous(dossier).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (journal.valeur() < 0 || verrous.valeur() < 0) {
    return Erreur(kSortieEchec, "cannot open the plan's state files in '" + (dossier / "state").string() +
                                    "': " + std::strerror(errno), kCommande);
  }
  if (const int raison = Verrou(journal.valeur(), F_WRLCK, 0, 0, false); raison != 0) {
    return Erreur(kSortieEchec,
                  raison == EAGAIN || raison == EACCES
                      ? "chunk " + std::to_string(tache) + " is being run by another task; nothing done"
                      : "cannot lock the log of chunk " + std::to_string(tache) + ": " + std::strerror(raison),
                  kCommande);
  }
  auto etats = LitJournal(JournalLot(dossier, tache));
  DossierTache temporaire;
  if (!temporaire.cree()) {
    return Erreur(kSortieEchec, "cannot make the task's folder '" + temporaire.chemin().string() + "'", kCommande);
  }

  long echecs = 0;
  for (size_t index = 0; index < documents.size() && SignalArret() == 0; ++index) {
    const DocumentArchive& document = documents[index];
    const long numero = static_cast<long>(index);
    const auto debut = std::chrono::steady_clock::now();
    std::string cle;
    if (const std::string raison = CleDocument(document, cle); !raison.empty()) {
      if (SignalArret() != 0) break;
      ++echecs;
      AjouteAuJournal(journal.valeur(), numero, "-", "failed");
      std::printf("%s: failed\n  %s\n", NomDocument(document).c_str(), raison.c_str());
      std::fflush(stdout);
      continue;
    }
    auto dejaFait = [&]() {
      if (!CleFaite(dossier, cle)) return false;
      const auto connu = etats.find(numero);
      if (connu == etats.end() || connu->second != std::make_pair(cle, std::string("ok"))) {
        AjouteAuJournal(journal.valeur(), numero, cle, "ok");
      }
      std::printf("%s: done already\n", NomDocument(document).c_str());
      std::fflush(stdout);
      return true;
    };
    if (dejaFait()) continue;
    // The key's lock: a task recognising the same bytes (a copy of this document in another
    // chunk) is waited for, and its outputs then taken.
    // The wait is a try every tenth of a second, so that a stop signal is never missed in it.
    const off_t octet = OctetCle(cle);
    int attente = 0;
    while (SignalArret() == 0 && (attente = Verrou(verrous.valeur(), F_WRLCK, octet, 1, false)) != 0 &&
           (attente == EAGAIN || attente == EACCES || attente == EINTR)) {
      const struct timespec pause = {0, 100000000};
      nanosleep(&pause, nullptr);
    }
    if (SignalArret() != 0) {
      if (attente == 0) Verrou(verrous.valeur(), F_UNLCK, octet, 1, false);
      break;
    }
    if (attente != 0) {
      return Erreur(kSortieEchec, std::string("cannot lock the plan's key lock file: ") + std::strerror(attente),
                    kCommande);
    }
    if (dejaFait()) {
      Verrou(verrous.valeur(), F_UNLCK, octet, 1, false);
      continue;
    }
    std::error_code erreur;
    fs::create_directories(SortieCle(dossier, cle, ".json").parent_path(), erreur);
    const std::string maison = PrepareMaisonTravailleur(temporaire.chemin().string(), static_cast<int>(index) + 1,
                                                        DossierReglages(dossier));
    const fs::path rapportTravailleur = fs::path(maison) / "report.json";
    std::vector<fs::path> entrees(document.entrees.begin(), document.entrees.end());
    const pid_t pid = LanceTravailleur({entrees, SortieCle(dossier, cle, ".musicxml"), SortieCle(dossier, cle, ".sxf"),
                                        rapportTravailleur, maison});
    int statut = 0;
    int code = 127;
    if (pid > 0) {
      if (SignalArret() != 0) kill(pid, SIGTERM);
      while (waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) break;
        if (SignalArret() != 0) kill(pid, SIGTERM);
      }
      code = WIFEXITED(statut) ? WEXITSTATUS(statut) : kSortieSignal + WTERMSIG(statut);
    }
    if (SignalArret() != 0) {
      // Stopped: the document in hand is left for the next run, as if never started.
      fs::remove_all(maison, erreur);
      Verrou(verrous.valeur(), F_UNLCK, octet, 1, false);
      break;
    }
    std::string texte;
    Json rapport = Json::object();
    if (LitFichierEntier(rapportTravailleur, texte)) rapport = Json::parse(texte, nullptr, false);
    if (!rapport.is_object()) rapport = Json::object();
    Json raison = rapport.value("error", Json());
    if (code != 0 && raison.is_null()) {
      const std::string ligne = pid > 0 ? DerniereLigneJournal(maison) : "cannot start a worker process";
      raison = ligne.empty() ? "the worker ended with code " + std::to_string(code) : ligne;
    }
    const char* resultat = code == 0 ? "ok" : "failed";
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    const Json final = {{"key", cle},
                        {"result", resultat},
                        {"code", code},
                        {"inputs", document.entrees},
                        {"manifest_line", document.ligne},
                        {"chunk", tache},
                        {"pages", rapport.value("pages", document.pages)},
                        {"staves", rapport.value("staves", 0)},
                        {"notes", rapport.value("notes", 0)},
                        {"measures", rapport.value("measures", 0)},
                        {"seconds", secondes},
                        {"warnings", rapport.value("warnings", Json::array())},
                        {"error", raison}};
    std::string raisonEcriture;
    const bool ecrit = EcritFichierSur(SortieCle(dossier, cle, ".json").string(),
                                       final.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                                       &raisonEcriture);
    if (ecrit) AjouteAuJournal(journal.valeur(), numero, cle, resultat);
    Verrou(verrous.valeur(), F_UNLCK, octet, 1, false);
    fs::remove_all(maison, erreur);
    if (!ecrit || code != 0) ++echecs;
    std::printf("%s: %s, %ld page(s), %.1f s\n", NomDocument(document).c_str(), resultat,
                rapport.value("pages", document.pages), secondes);
    if (code != 0) std::printf("  %s\n", raison.is_string() ? raison.get<std::string>().c_str() : "");
    if (!ecrit) std::printf("  %s\n", raisonEcriture.c_str());
    std::fflush(stdout);
  }
  if (SignalArret() != 0) return Erreur(kSortieEchec, "interrupted; the document in hand is left for the next run", kCommande);
  return echecs == 0 ? kSortieSucces : kSortieEchec;
}

// ---- status ----

struct Bilan {
  long faits = 0;
  long echoues = 0;
  long enAttente = 0;
  std::vector<long> lotsIncomplets;  // chunks with a failed or pending document
};

std::string BilanPlan(const fs::path& dossier, const Plan& plan, Bilan& bilan) {
  for (long lot = 0; lot < plan.lots; ++lot) {
    std::vector<DocumentArchive> documents;
    if (const std::string probleme = ChargeLot(dossier, lot, documents); !probleme.empty()) return probleme;
    const auto etats = LitJournal(JournalLot(dossier, lot));
    bool complet = true;
    for (size_t index = 0; index < documents.size(); ++index) {
      const auto etat = etats.find(static_cast<long>(index));
      std::error_code erreur;
      if (etat != etats.end() && etat->second.second == "ok" &&
          fs::is_regular_file(SortieCle(dossier, etat->second.first, ".musicxml"), erreur)) {
        ++bilan.faits;
        continue;
      }
      complet = false;
      if (etat != etats.end() && etat->second.second == "failed") {
        ++bilan.echoues;
      } else {
        ++bilan.enAttente;
      }
    }
    if (!complet) bilan.lotsIncomplets.push_back(lot);
  }
  return {};
}

int ExecuteStatus(const std::string& dossierDonne) {
  const fs::path dossier = Absolu(dossierDonne);
  Plan plan;
  Bilan bilan;
  std::string probleme = ChargePlan(dossier, plan);
  if (probleme.empty()) probleme = BilanPlan(dossier, plan, bilan);
  if (!probleme.empty()) return Erreur(kSortieUsage, probleme, kCommande);
  std::printf("done %ld, failed %ld, pending %ld\n", bilan.faits, bilan.echoues, bilan.enAttente);
  std::fflush(stdout);
  return kSortieSucces;
}

// ---- submit and retry ----

struct OptionsSoumission {
  std::string dossier;
  std::string partition;
  int maxEnCours = 0;  // 0: no limit
  std::vector<std::string> supplementaires;
};

std::string Guillemets(const std::string& texte) {
  std::string resultat = "'";
  for (const char c : texte) resultat += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return resultat + "'";
}

/// "0-3,7,9-10" for the sorted chunk numbers.
std::string Tableau(const std::vector<long>& lots) {
  std::string texte;
  for (size_t i = 0; i < lots.size();) {
    size_t j = i;
    while (j + 1 < lots.size() && lots[j + 1] == lots[j] + 1) ++j;
    if (!texte.empty()) texte += ",";
    texte += std::to_string(lots[i]);
    if (j > i) texte += "-" + std::to_string(lots[j]);
    i = j + 1;
  }
  return texte;
}

/// Runs `arguments` (found on the PATH) and keeps its stdout; stderr goes through.
/// \return its exit code, 127 when it could not be started.
int LanceOutil(const std::vector<std::string>& arguments, std::string& sortie, bool sansErreurs) {
  int tube[2];
  if (pipe2(tube, O_CLOEXEC) != 0) return kSortieLancement;
  const pid_t pid = fork();
  if (pid < 0) {
    close(tube[0]);
    close(tube[1]);
    return kSortieLancement;
  }
  if (pid == 0) {
    dup2(tube[1], STDOUT_FILENO);
    if (sansErreurs) {
      const int vide = open("/dev/null", O_WRONLY);
      if (vide >= 0) dup2(vide, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(kSortieLancement);
  }
  close(tube[1]);
  char tampon[4096];
  while (true) {
    const ssize_t lu = read(tube[0], tampon, sizeof tampon);
    if (lu < 0 && errno == EINTR) continue;
    if (lu <= 0) break;
    sortie.append(tampon, static_cast<size_t>(lu));
  }
  close(tube[0]);
  int statut = 0;
  while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : kSortieSignal + WTERMSIG(statut);
}

/// Submits the chunks `tableau` as one job array. \return the exit code.
int Soumet(const fs::path& dossier, const std::string& tableau, const OptionsSoumission& options) {
  std::error_code erreur;
  const fs::path programme = fs::read_symlink("/proc/self/exe", erreur);
  if (erreur) return Erreur(kSortieEchec, "cannot find this program's own file", kCommande);
  // The job script: one task recognises the chunk of its array index.
  const std::string script = "#!/bin/sh\n# One task of the archive's job array: it recognises the chunk of its index.\nexec " +
                             Guillemets(programme.string()) + " archive run " + Guillemets(dossier.string()) +
                             " --task \"$SLURM_ARRAY_TASK_ID\"\n";
  const fs::path fichierScript = dossier / "archive.sbatch";
  std::string raison;
  if (!EcritFichierSur(fichierScript.string(), script, &raison)) return Erreur(kSortieEchec, raison, kCommande);
  fs::permissions(fichierScript, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, erreur);
  fs::create_directories(dossier / "slurm", erreur);
  std::vector<std::string> arguments = {
      "sbatch", "--parsable", "--job-name=orvella-archive",
      "--array=" + tableau + (options.maxEnCours > 0 ? "%" + std::to_string(options.maxEnCours) : ""),
      "--output=" + (dossier / "slurm" / "%A_%a.out").string()};
  if (!options.partition.empty()) arguments.push_back("--partition=" + options.partition);
  arguments.insert(arguments.end(), options.supplementaires.begin(), options.supplementaires.end());
  arguments.push_back(fichierScript.string());
  std::string sortie;
  const int code = LanceOutil(arguments, sortie, false);
  if (code == 127) {
    return Erreur(kSortieEchec, "cannot run sbatch (is Slurm installed and sbatch on the PATH?); nothing was submitted",
                  kCommande);
  }
  if (code != 0) {
    // Slurm's default MaxArraySize is 1001: a larger array needs a larger --chunk or the setting raised.
    const bool grand = std::any_of(tableau.begin(), tableau.end(), [](char c) { return c == '-' || c == ','; }) &&
                       Entier(tableau.substr(tableau.find_last_of("-,") + 1)) > 1000;
    return Erreur(kSortieEchec,
                  "sbatch failed (exit code " + std::to_string(code) + "); nothing was submitted" +
                      (grand ? " (an array index over the cluster's MaxArraySize? plan with a larger --chunk)" : ""),
                  kCommande);
  }
  const std::string travail = sortie.substr(0, sortie.find_first_of(";\n"));
  if (Entier(travail) < 0) {
    return Erreur(kSortieEchec, "sbatch gave no job id (it printed '" + sortie + "')", kCommande);
  }
  // The job is kept for retry's check, the options for retry's defaults.
  std::string travaux;
  LitFichierEntier(FichierTravaux(dossier), travaux);
  travaux += travail + "\t" + tableau + "\n";
  const Json soumission = {{"partition", options.partition},
                           {"max_running", options.maxEnCours},
                           {"sbatch_options", options.supplementaires}};
  if (!EcritFichierSur(FichierTravaux(dossier).string(), travaux, &raison) ||
      !EcritFichierSur(FichierSoumission(dossier).string(),
                       soumission.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", &raison)) {
    Erreur(kSortieSucces, "job " + travail + " was submitted, but " + raison, kCommande);
  }
  std::printf("%s\n", travail.c_str());
  std::fflush(stdout);
  return kSortieSucces;
}

int ExecuteSubmit(const OptionsSoumission& options) {
  const fs::path dossier = Absolu(options.dossier);
  Plan plan;
  if (const std::string probleme = ChargePlan(dossier, plan); !probleme.empty()) {
    return Erreur(kSortieUsage, probleme, kCommande);
  }
  return Soumet(dossier, plan.lots == 1 ? std::string("0") : "0-" + std::to_string(plan.lots - 1), options);
}

int ExecuteRetry(OptionsSoumission options, bool partitionDonnee, bool maxDonne) {
  const fs::path dossier = Absolu(options.dossier);
  Plan plan;
  Bilan bilan;
  std::string probleme = ChargePlan(dossier, plan);
  if (probleme.empty()) probleme = BilanPlan(dossier, plan, bilan);
  if (!probleme.empty()) return Erreur(kSortieUsage, probleme, kCommande);
  if (bilan.lotsIncomplets.empty()) {
    std::printf("nothing to retry: done %ld, failed 0, pending 0\n", bilan.faits);
    return kSortieSucces;
  }
  // A job of this plan still queued or running would run its chunks again beside the retry.
  std::string travaux;
  LitFichierEntier(FichierTravaux(dossier), travaux);
  std::string liste;
  for (const std::string& ligne : LignesEntieres(travaux)) {
    const std::string travail = ligne.substr(0, ligne.find('\t'));
    if (Entier(travail) >= 0) liste += (liste.empty() ? "" : ",") + travail;
  }
  if (!liste.empty()) {
    std::string actifs;
    const int code = LanceOutil({"squeue", "--noheader", "--format=%A", "--jobs=" + liste}, actifs, true);
    const size_t debut = actifs.find_first_not_of(" \n");
    if (code != 127 && debut != std::string::npos) {
      const std::string travail = actifs.substr(debut, actifs.find_first_of(" \n", debut) - debut);
      return Erreur(kSortieEchec,
                    "job " + travail + " of this plan is still queued or running; retry once it has ended (or cancel it: scancel " +
                        travail + ")",
                    kCommande);
    }
  }
  // What the last submission asked for, unless given again.
  std::string texte;
  if (LitFichierEntier(FichierSoumission(dossier), texte)) {
    const Json avant = Json::parse(texte, nullptr, false);
    if (avant.is_object()) {
      if (!partitionDonnee) options.partition = avant.value("partition", "");
      if (!maxDonne) options.maxEnCours = avant.value("max_running", 0);
      if (options.supplementaires.empty() && avant.contains("sbatch_options") && avant["sbatch_options"].is_array()) {
        for (const auto& option : avant["sbatch_options"]) {
          if (option.is_string()) options.supplementaires.push_back(option.get<std::string>());
        }
      }
    }
  }
  std::fprintf(stderr, "retrying %zu chunk(s) (%ld failed and %ld pending document(s)): %s\n",
               bilan.lotsIncomplets.size(), bilan.echoues, bilan.enAttente, Tableau(bilan.lotsIncomplets).c_str());
  return Soumet(dossier, Tableau(bilan.lotsIncomplets), options);
}

void AjouteOptionsSoumission(CLI::App* commande, const std::shared_ptr<OptionsSoumission>& options) {
  commande->add_option("OUTDIR", options->dossier, "the plan folder")->required();
  commande->add_option("--partition", options->partition, "the Slurm partition to run in");
  commande->add_option("--max-running", options->maxEnCours, "tasks running at once at most (sbatch --array=...%N)")
      ->check(CLI::Range(1, 1000000));
  commande->add_option("SBATCH_OPTION", options->supplementaires, "further sbatch options, after --");
}

}  // namespace

void AddArchiveCommand(CLI::App& app, int& exitCode) {
  auto* archive = app.add_subcommand(
      "archive", "Recognise an archive in chunks, one task a chunk: plan, run, submit to Slurm, status, retry");
  archive->require_subcommand(1);

  auto* plan = archive->add_subcommand("plan", "Read a manifest (a document a line) and write a plan of chunks");
  auto optionsPlan = std::make_shared<OptionsPlan>();
  plan->add_option("MANIFEST", optionsPlan->manifeste,
                   "one document a line: page images (separated by tabs), a PDF or a project")
      ->required();
  plan->add_option("OUTDIR", optionsPlan->dossier, "the plan folder (made when missing)")->required();
  plan->add_option("--chunk", optionsPlan->pagesParLot, "pages a chunk, about (default 2000)")
      ->check(CLI::Range(1L, 1000000000L));
  AjouteOptionsBudgets(plan);
  plan->callback([optionsPlan, &exitCode]() { exitCode = CodeSortieApresSignal(ExecutePlan(*optionsPlan)); });

  auto* run = archive->add_subcommand("run", "Recognise one chunk of a plan (any scheduler may call it)");
  auto dossierRun = std::make_shared<std::string>();
  auto tache = std::make_shared<long>(-1);
  run->add_option("OUTDIR", *dossierRun, "the plan folder")->required();
  run->add_option("--task", *tache, "the chunk to recognise, from 0")->required();
  run->callback([dossierRun, tache, &exitCode]() { exitCode = CodeSortieApresSignal(ExecuteRun(*dossierRun, *tache)); });

  auto* submit = archive->add_subcommand("submit", "Submit one Slurm job array over the plan's chunks");
  auto optionsSubmit = std::make_shared<OptionsSoumission>();
  AjouteOptionsSoumission(submit, optionsSubmit);
  submit->callback([optionsSubmit, &exitCode]() { exitCode = ExecuteSubmit(*optionsSubmit); });

  auto* status = archive->add_subcommand("status", "Count the documents done, failed and pending, from the outputs");
  auto dossierStatus = std::make_shared<std::string>();
  status->add_option("OUTDIR", *dossierStatus, "the plan folder")->required();
  status->callback([dossierStatus, &exitCode]() { exitCode = ExecuteStatus(*dossierStatus); });

  auto* retry = archive->add_subcommand("retry", "Submit again the chunks with a failed or pending document");
  auto optionsRetry = std::make_shared<OptionsSoumission>();
  AjouteOptionsSoumission(retry, optionsRetry);
  retry->callback([optionsRetry, retry, &exitCode]() {
    exitCode = ExecuteRetry(*optionsRetry, retry->count("--partition") > 0, retry->count("--max-running") > 0);
  });
}
