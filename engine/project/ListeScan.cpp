/*
 * Holds the project in the global listeFichiers: the page list and its settings, with one page
 * current whose bitmap is in offscreenGeneral. Pages are added and removed here and made current;
 * the project is saved and loaded as a tagged text file; one undo copy is kept; the last project
 * is remembered; thumbnails are computed; and playback is launched. Saving renders the whole
 * project into memory and then hands the bytes to FichierSur. Loading reads nested TagWaitPtr
 * callbacks (document, list, page, command area), collecting problems that are reported together
 * at the end. The view behind `vue` is told to redraw and is asked questions.
 */
#include "engine/project/ListeScan.h"

#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/frame/ConfigCalcul.h"
#include "engine/frame/LoadImage.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/frame/Scan.h"
#include "engine/output/Resultat.h"
#include "engine/project/AireCommande.h"
#include "engine/storage/File.h"
#include "engine/storage/LastFichiers.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Messages.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"
#include "toolbox/FichierSur.h"
#include "toolbox/Folders.h"

// Passed to posix_spawnp so that the playback tool inherits the program's environment.
extern char** environ;

namespace {

// Stands in until FixeVueProjet installs a view, so `vue` is never null.
VueProjet vueParDefaut;
VueProjet* vue = &vueParDefaut;
// A width of 0 means no thumbnails are made; only heights are recorded.
int16_t largeurIcones = 0;
// With no converter, SaveMusicXml returns 0, which playback reports as an error.
ConvertisseurSxf convertisseur = nullptr;
// The problems of the last load, kept for ProblemesLectureProjet.
std::vector<std::string> problemesLecture;

/// The undo copy: the record with its own page list (no bitmap, caches, thumbnails or result
/// files), and its kind.
struct CopieListe {
  // existe tells whether the slot holds a copy; type is checked by RestaureListeFichierScan, which
  // refuses kPreserveNonRestaurable.
  bool existe = false;
  uint8_t type = 0;
  ListeFichiers liste;
};
// The single undo slot: each PreserveListeFichierScan discards the previous copy.
CopieListe copie;

// ---- Tags of the project file ----

constexpr const char* kBanniere[] = {
    "Orvella Scan File\n",
    "Made by Brannholt Didoro\n",
    "Brannholt Didoro, music software\n",
    "Contact: through the program's documentation\n",
    "(The format of this document is reserved and can change, so please don't use it.)\n",
};
// Loading waits for DebutDocument, so the banner lines written before it are passed over.
constexpr const char* kTagDebutDocument = "DebutDocument";
constexpr const char* kTagFinDocument = "FinDocument";
constexpr const char* kTagVersion = "Version";
// Written with the project; the reader passes the Version line over like any unknown word.
constexpr const char* kVersion = "1.0";
constexpr const char* kTagNbPages = "NbPages";
constexpr const char* kTagNumPage = "NumPage";
constexpr const char* kTagNbPagesTraites = "NbPagesTraites";
constexpr const char* kTagDureeTraitementTotal = "DureeTraitementTotal";
constexpr const char* kTagTonaliteForcee = "TonaliteForcee";
constexpr const char* kTagNbNoteRefParMesure = "NbNoteRefParMesure";
constexpr const char* kTagNbNoteRefParRonde = "NbNoteRefParRonde";
constexpr const char* kTagDebutConfig = "DebutConfig";
constexpr const char* kTagDebutParametres = "DebutParametres";
constexpr const char* kTagFinParametres = "FinParametres";
constexpr const char* kTagDebutListe = "DebutListe";
constexpr const char* kTagFinListe = "FinListe";
constexpr const char* kTagDebutPage = "DebutPage";
constexpr const char* kTagFinPage = "FinPage";
constexpr const char* kTagVolRefNum = "VolRefNum";
constexpr const char* kTagVRefNum = "VRefNum";
constexpr const char* kTagLibPath = "LibPath";
constexpr const char* kTagNomFichier = "NomFichier";
constexpr const char* kTagVideoInverse = "VideoInverse";
constexpr const char* kTagForceEchellePdf = "ForceEchellePdf";
constexpr const char* kTagNbRotations = "NbRotations";
constexpr const char* kTagSeuillage = "Seuillage";
constexpr const char* kTagSeuil = "Seuil";
constexpr const char* kTagMangeMarge = "MangeMarge";
constexpr const char* kTagDepoussiere = "Depoussiere";
constexpr const char* kTagNiveauDepoussiere = "NiveauDepoussiere";
constexpr const char* kTagEpaisseurAccroche = "EpaisseurAccroche";
constexpr const char* kTagPenteAccroche = "PenteAccroche";
constexpr const char* kTagDebutAireCommande = "DebutAireCommande";

/// Playback tool call.
constexpr const char* kLanceurJavaDefaut = "java";
// Looked for next to the application when the preferences name no jar.
constexpr const char* kNomJarLecture = "OrvellaScan.jar";
constexpr const char* kCodeProduit = "OSCAN";
constexpr const char* kCommandeLecture = "PLAY";
// Prefix of the temporary MusicXML file given to the player; mkstemp completes it.
constexpr const char* kPrefixeFichierLecture = "gz_";

bool Egal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

/// The text of a fixed field, never reading past it.
std::string TexteChamp(const char* champ, size_t taille) { return std::string(champ, strnlen(champ, taille)); }

// The view stops showing the bitmap before it is freed, so it never keeps a freed pointer.
void RelachePageCourante() {
  if (listeFichiers.offscreenGeneral == nullptr) return;
  if (OffscreenVisualise() == listeFichiers.offscreenGeneral) FixeOffscreenVisualise(nullptr);
  DisposeOffscreen(&listeFichiers.offscreenGeneral);
}

/// Thumbnail of the current page bitmap for `entree`, by the list view's width.
void CalculeIconePage(FichierScan& entree) {
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  if (page == nullptr) {
    entree.hauteurIcone = kHauteurIconeSansPage;
    return;
  }
  entree.hauteurIcone = HauteurIcone(page->width, page->height);
  // Without a list width, the height is recorded but no thumbnail is made, and the page stays
  // marked not computed.
  if (largeurIcones <= 0) return;
  if (entree.icon != nullptr) DisposeOffscreen(&entree.icon);
  entree.icon = CreeIconeOffscreen(page, largeurIcones, entree.hauteurIcone);
  // Marked computed so that IdleCalculeIcones skips this page.
  entree.iconeCalculee = 1;
}

/// Appends `entree` to the page list. False when the list is full or cannot grow. The block grows
/// by half its size when it is full (a long project is read page after page: growing it one entry
/// at a time copied the whole list for every page).
bool AjouteEntree(const FichierScan& entree) {
  if (listeFichiers.nbFichiers >= kNbMaxPages) return false;
  const size_t voulu = static_cast<size_t>(listeFichiers.nbFichiers + 1);
  if (listeFichiers.tabFichiers == nullptr) {
    listeFichiers.tabFichiers = NewHandleClear(voulu * sizeof(FichierScan));
    if (listeFichiers.tabFichiers == nullptr) return false;
  } else if (GetHandleSize(listeFichiers.tabFichiers) < voulu * sizeof(FichierScan)) {
    // Growth example: a block holding 10 entries that needs an 11th grows to 11 + 5 = 16, never
    // past kNbMaxPages. For the second entry, 1 + 0 still gives room for one.
    const size_t capacite = std::min<size_t>(std::max<size_t>(voulu, voulu + voulu / 2), kNbMaxPages);
    if (!RetailleHandle(listeFichiers.tabFichiers, capacite * sizeof(FichierScan))) return false;
  }
  // A bit copy: the handles and files that the entry points to now belong to the list slot; they
  // are not duplicated.
  std::memcpy(static_cast<void*>(&EntreeFichierScan(listeFichiers.nbFichiers)), &entree, sizeof entree);
  listeFichiers.nbFichiers += 1;
  return true;
}

/// Removes entry `index` from the page list after releasing what it owns.
void RetireEntree(int16_t index) {
  // Released before the shift overwrites the entry.
  LibereFichierScan(EntreeFichierScan(index));
  FichierScan* pages = reinterpret_cast<FichierScan*>(*listeFichiers.tabFichiers);
  std::memmove(static_cast<void*>(pages + index), pages + index + 1,
               sizeof(FichierScan) * static_cast<size_t>(listeFichiers.nbFichiers - index - 1));
  listeFichiers.nbFichiers -= 1;
  if (listeFichiers.nbFichiers == 0) {
    // Removing the last page frees the block, so tabFichiers is null again, as RazFichierListeScan
    // and LibereListeFichierScan test.
    LibereHandle(&listeFichiers.tabFichiers);
  } else {
    RetailleHandle(listeFichiers.tabFichiers, sizeof(FichierScan) * static_cast<size_t>(listeFichiers.nbFichiers));
  }
}

/// Why a folder path and a file name cannot be a page's or the project's; "" when they can. A page's
/// names are written as quoted strings (`guillemets`), which cannot hold a double quote.
std::string ProblemeNoms(const char* chemin, const char* nom, bool guillemets = true) {
  const size_t longueurChemin = chemin ? std::strlen(chemin) : 0;
  const size_t longueurNom = nom ? std::strlen(nom) : 0;
  // A field of kTailleChemin bytes holds kTailleChemin - 1 characters plus the terminating zero;
  // the same holds for names with kTailleNom.
  if (longueurChemin >= static_cast<size_t>(kTailleChemin)) {
    return FormatMessage("the folder path has %zu bytes, more than the %d a project holds", longueurChemin,
                         kTailleChemin - 1);
  }
  if (longueurNom >= static_cast<size_t>(kTailleNom)) {
    return FormatMessage("the file name has %zu bytes, more than the %d a project holds", longueurNom, kTailleNom - 1);
  }
  // Only a page's names are written as quoted strings; the project's own folder and name are never
  // written into the file, so callers pass false for them.
  if (guillemets && ((chemin && std::strchr(chemin, '"')) || (nom && std::strchr(nom, '"')))) {
    return "a project file cannot hold a double quote in a file name or folder";
  }
  return {};
}

// ---- Writing the project file ----

bool EcritPage(const FichierScan& page) {
  const ParamCalcul& param = listeFichiers.paramCalcul;
  // The chain stops at the first failed write. The two Accroche values belong to the project but
  // are written in every page; reading sets them at each page, so the last page's values win.
  return TagIncTab(kTagDebutPage) && TagWriteShortTag(kTagVolRefNum, page.volRefNum) &&
         TagWriteLongTag(kTagVRefNum, page.vRefNum) &&
         TagWriteStringGuillemetTag(kTagLibPath, TexteChamp(page.libPath, sizeof page.libPath).c_str()) &&
         TagWriteStringGuillemetTag(kTagNomFichier, TexteChamp(page.nom, sizeof page.nom).c_str()) &&
         TagWriteShortTag(kTagVideoInverse, page.inverseVideo) && TagWriteShortTag(kTagNumPage, page.numPage) &&
         TagWriteFloatTag(kTagForceEchellePdf, page.forceEchellePdf) &&
         TagWriteShortTag(kTagNbRotations, page.nbRotations) && TagWriteShortTag(kTagSeuillage, page.isSeuillage) &&
         TagWriteLongTag(kTagSeuil, page.seuil) && TagWriteShortTag(kTagMangeMarge, page.mangeMarge) &&
         TagWriteShortTag(kTagDepoussiere, page.depoussiere) &&
         TagWriteShortTag(kTagNiveauDepoussiere, page.niveauMangePoussiere) &&
         TagWriteFloatTag(kTagEpaisseurAccroche, param.AccrocheLargeurMinimaleBarre) &&
         TagWriteFloatTag(kTagPenteAccroche, param.AccrochePenteLimite) && WriteCommandes(page) &&
         TagDecTab(kTagFinPage);
}

/// The recognition parameters the user changed, one tag per field by its name, between
/// "DebutParametres" and "FinParametres"; nothing when every field has its default (a reader
/// that does not know the block skips its lines).
bool EcritParametres() {
  ParamCalcul defaut;
  ParamCalcul param = listeFichiers.paramCalcul;
  // A field counts as changed when its text differs from the default's: a change below the
  // written precision would be written as the default and read back as it, so that the file
  // saved again would lose the block.
  const auto change = [&](int k) {
    // Comparing the written texts means a field differing only below the written precision counts
    // as unchanged.
    return TexteFloatEcrit(*ChampParamCalcul(param, k)) != TexteFloatEcrit(*ChampParamCalcul(defaut, k));
  };
  bool unChange = false;
  // Stops at the first changed field; the block is written only if there is one.
  for (int k = 0; k < kNbChampsParamCalcul && !unChange; ++k) unChange = change(k);
  if (!unChange) return true;
  bool ok = TagIncTab(kTagDebutParametres);
  for (int k = 0; ok && k < kNbChampsParamCalcul; ++k) {
    // Only changed fields are written; the reader leaves the others at the defaults that
    // ChargeListeFichierScan sets before reading.
    if (change(k)) ok = TagWriteFloatTag(NomChampParamCalcul(k), *ChampParamCalcul(param, k));
  }
  // The closing word is written even after a failed field, so the nesting stays balanced.
  return TagDecTab(kTagFinParametres) && ok;
}

/// Writes the whole project to the current tagged file. False when a write failed.
bool EcritProjet() {
  // Each step is written as `ok = write && ok`, so every part is still attempted after a failure
  // and the result is false if any failed.
  bool ok = true;
  for (const char* ligne : kBanniere) ok = TagWriteString(ligne) && ok;
  ok = TagIncTab(kTagDebutDocument) && ok;
  ok = TagWriteStringTag(kTagVersion, kVersion) && ok;
  ok = TagWriteShortTag(kTagNbPages, listeFichiers.nbFichiers) && ok;
  ok = TagWriteShortTag(kTagNumPage, listeFichiers.numPage) && ok;
  ok = TagWriteLongTag(kTagNbPagesTraites, listeFichiers.nbPagesTraitesTotal) && ok;
  ok = TagWriteLongTag(kTagDureeTraitementTotal, listeFichiers.dureeTraitementTotal) && ok;
  ok = TagWriteShortTag(kTagTonaliteForcee, listeFichiers.tonalite) && ok;
  ok = TagWriteShortTag(kTagNbNoteRefParMesure, listeFichiers.NbNoteRefParMesure) && ok;
  ok = TagWriteShortTag(kTagNbNoteRefParRonde, listeFichiers.NbNoteRefParRonde) && ok;
  ok = SauveConfigCalculDocument(listeFichiers.configCalcul) && ok;
  ok = EcritParametres() && ok;
  ok = TagIncTab(kTagDebutListe) && ok;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    // A page that cannot be written ends the list; the closing words are still written.
    if (!EcritPage(EntreeFichierScan(i))) {
      ok = false;
      break;
    }
  }
  ok = TagDecTab(kTagFinListe) && ok;
  ok = TagDecTab(kTagFinDocument) && ok;
  return ok;
}

/// The project as the bytes of its file. False when the text could not be made.
bool TexteProjet(std::string& octets) {
  char* tampon = nullptr;
  size_t taille = 0;
  // The project is first written to a memory stream, so a failed render never touches the file on
  // disk.
  std::FILE* flux = open_memstream(&tampon, &taille);
  if (flux == nullptr) return false;
  // TagSetFile returns the previous file, which is restored before the stream is closed.
  std::FILE* precedent = TagSetFile(flux);
  bool ok = EcritProjet();
  TagSetFile(precedent);
  // fclose flushes the stream and fixes tampon and taille; a failure there fails the render.
  ok = std::fclose(flux) == 0 && ok;
  if (ok) octets.assign(tampon, taille);
  // The buffer is freed in every case, after it is copied on success.
  std::free(tampon);
  return ok;
}

// ---- Reading the project file ----

struct LectureProjet {
  // pageRefusee is reset for each page and tells LitTagListe to drop the page being read.
  bool pageRefusee = false;
  // pagesIgnorees counts pages past kNbMaxPages.
  int pagesIgnorees = 0;
  // problemes holds the messages that are shown in one alert at the end.
  std::vector<std::string> problemes;
};

/// Reads a quoted string into a field of `taille` bytes; a text that does not fit is refused:
/// the field is left empty and the page is marked refused.
void LitChampGuillemet(char* champ, int taille, const char* tag, LectureProjet& lecture, int16_t numero) {
  // The buffer is one byte larger than the field, so that an over-long text can be told apart from
  // one that fits.
  std::vector<char> tampon(static_cast<size_t>(taille) + 1, '\0');
  TagReadStringGuillemet(tampon.data(), taille + 1);
  // A text fits only with room for its zero: with a 64-byte field, 63 characters fit and 64 are
  // refused.
  if (std::strlen(tampon.data()) >= static_cast<size_t>(taille)) {
    champ[0] = '\0';
    // A page reports only its first over-long field.
    if (!lecture.pageRefusee) {
      lecture.problemes.push_back(FormatMessage(
          "page %d was left out: its %s is longer than the %d bytes a project holds", numero + 1, tag, taille - 1));
    }
    lecture.pageRefusee = true;
    return;
  }
  // The whole field is copied, terminating zero included.
  std::memcpy(champ, tampon.data(), static_cast<size_t>(taille));
}

bool LitTagPage(const char* mot, void* contexte) {
  LectureProjet& lecture = *static_cast<LectureProjet*>(contexte);
  // The page being read is always the last entry, since LitTagListe appended it just before.
  const int16_t numero = static_cast<int16_t>(listeFichiers.nbFichiers - 1);
  FichierScan& page = EntreeFichierScan(numero);
  if (Egal(mot, kTagVolRefNum)) {
    page.volRefNum = TagReadShort();
  } else if (Egal(mot, kTagVRefNum)) {
    page.vRefNum = TagReadLong();
  } else if (Egal(mot, kTagLibPath)) {
    LitChampGuillemet(page.libPath, kTailleChemin, "folder path", lecture, numero);
  } else if (Egal(mot, kTagNomFichier)) {
    LitChampGuillemet(page.nom, kTailleNom, "file name", lecture, numero);
  } else if (Egal(mot, kTagNumPage)) {
    page.numPage = TagReadShort();
  } else if (Egal(mot, kTagForceEchellePdf)) {
    page.forceEchellePdf = TagReadFloat();
  } else if (Egal(mot, kTagVideoInverse)) {
    // -1 is the automatic inversion a page keeps until its image has been seen: it stays automatic
    // (read as a boolean it would turn into an inverted page). Any other value is a boolean.
    const int16_t inversion = TagReadShort();
    page.inverseVideo = inversion == -1 ? -1 : (inversion != 0 ? 1 : 0);
  } else if (Egal(mot, kTagNbRotations)) {
    page.nbRotations = TagReadShort();
  } else if (Egal(mot, kTagSeuillage)) {
    page.isSeuillage = TagReadBoolean() ? 1 : 0;
  } else if (Egal(mot, kTagMangeMarge)) {
    page.mangeMarge = TagReadBoolean() ? 1 : 0;
  } else if (Egal(mot, kTagSeuil)) {
    page.seuil = TagReadLong();
  } else if (Egal(mot, kTagDepoussiere)) {
    page.depoussiere = TagReadShort();
  } else if (Egal(mot, kTagNiveauDepoussiere)) {
    page.niveauMangePoussiere = TagReadShort();
  } else if (Egal(mot, kTagEpaisseurAccroche)) {
    listeFichiers.paramCalcul.AccrocheLargeurMinimaleBarre = TagReadFloat();
  } else if (Egal(mot, kTagPenteAccroche)) {
    listeFichiers.paramCalcul.AccrochePenteLimite = TagReadFloat();
  } else if (Egal(mot, kTagDebutAireCommande)) {
    // A refused area is reported but the page is kept.
    const std::string probleme = ReadCommande(page);
    if (!probleme.empty()) lecture.problemes.push_back(FormatMessage("page %d: %s", numero + 1, probleme.c_str()));
  } else {
    TagEpuiseLigne();
  }
  return true;
}

bool LitTagListe(const char* mot, void* contexte) {
  LectureProjet& lecture = *static_cast<LectureProjet*>(contexte);
  if (!Egal(mot, kTagDebutPage)) {
    TagEpuiseLigne();
    return true;
  }
  if (listeFichiers.nbFichiers >= kNbMaxPages) {
    // The page count is a 16-bit number: further pages are passed over.
    lecture.pagesIgnorees += 1;
    // TagWait with no reader skips the page's lines up to FinPage.
    return TagWait(kTagFinPage, nullptr);
  }
  if (!AjouteEntree(RazFichierListeScan())) {
    lecture.problemes.push_back("memory ran out: the pages that follow were left out");
    // A false result ends the list read, so later pages are not read.
    return false;
  }
  // Reset for each page, since the flag is shared by the whole read.
  lecture.pageRefusee = false;
  const bool fin = TagWaitPtr(kTagFinPage, LitTagPage, &lecture);
  // The refused page is removed only after its block has been read to FinPage, so the reader stays
  // in step.
  if (lecture.pageRefusee) RetireEntree(static_cast<int16_t>(listeFichiers.nbFichiers - 1));
  return fin;
}

/// A field of the parameters block: its value, when the word names a field; any other word skips
/// its line.
bool LitTagParametres(const char* mot, void* /*contexte*/) {
  // NumeroChampParamCalcul gives a negative number for a word that names no field.
  const int numero = NumeroChampParamCalcul(mot);
  if (numero >= 0) {
    *ChampParamCalcul(listeFichiers.paramCalcul, numero) = TagReadFloat();
  } else {
    TagEpuiseLigne();
  }
  return true;
}

bool LitTagDocument(const char* mot, void* contexte) {
  // The list's own result is returned, so a list cut short ends the document as incomplete.
  if (Egal(mot, kTagDebutListe)) return TagWaitPtr(kTagFinListe, LitTagListe, contexte);
  if (Egal(mot, kTagNumPage)) {
    listeFichiers.numPage = TagReadShort();
  } else if (Egal(mot, kTagTonaliteForcee)) {
    listeFichiers.tonalite = TagReadShort();
  } else if (Egal(mot, kTagNbNoteRefParMesure)) {
    listeFichiers.NbNoteRefParMesure = TagReadShort();
  } else if (Egal(mot, kTagNbNoteRefParRonde)) {
    listeFichiers.NbNoteRefParRonde = TagReadShort();
  } else if (Egal(mot, kTagNbPagesTraites)) {
    listeFichiers.nbPagesTraitesTotal = TagReadLong();
  } else if (Egal(mot, kTagDureeTraitementTotal)) {
    listeFichiers.dureeTraitementTotal = TagReadLong();
  } else if (Egal(mot, kTagDebutParametres)) {
    return TagWaitPtr(kTagFinParametres, LitTagParametres, contexte);
  } else if (Egal(mot, kTagDebutConfig)) {
    // The configuration reader makes the file current itself and gives the previous one back.
    std::FILE* fichier = TagSetFile(nullptr);
    TagSetFile(fichier);
    return ChargeConfigCalculDocument(fichier, listeFichiers.configCalcul);
  } else {
    TagEpuiseLigne();
  }
  return true;
}

// ---- Last project ----

void EcritEntier(std::string& octets, uint32_t valeur, int nbOctets) {
  // Little-endian: 0x1234 on 2 bytes gives 0x34 then 0x12. LitEntier reads it back the same way.
  for (int i = 0; i < nbOctets; ++i) octets.push_back(static_cast<char>((valeur >> (8 * i)) & 0xFF));
}

uint32_t LitEntier(const unsigned char* octets, int nbOctets) {
  uint32_t valeur = 0;
  for (int i = 0; i < nbOctets; ++i) valeur |= static_cast<uint32_t>(octets[i]) << (8 * i);
  return valeur;
}

/// A fixed field of the last-project file: false when it holds no terminating zero.
bool LitChampBrut(char* champ, size_t taille, const unsigned char* octets) {
  // Requiring a zero inside the field keeps every later strlen on the field within its bytes.
  if (std::memchr(octets, '\0', taille) == nullptr) return false;
  std::memcpy(champ, octets, taille);
  return true;
}

// ---- Playback ----

std::string CheminJarLecture() {
  // A jar set in the preferences replaces the default next to the application.
  if (VeskPref.jarLecture[0] != '\0') return TexteChamp(VeskPref.jarLecture, sizeof VeskPref.jarLecture);
  return JoinPath(CheminDossier(PathApplication), kNomJarLecture);
}

std::string LanceurLecture() {
  if (VeskPref.lanceurJava[0] != '\0') return TexteChamp(VeskPref.lanceurJava, sizeof VeskPref.lanceurJava);
  return kLanceurJavaDefaut;
}

// The message passes through "%s", so a percent sign in the text is not read as a format.
void AvertitCommande(const std::string& code) { Alerte("%s", TexteErreurCommande(code).c_str()); }

}  // namespace

// Passing null brings back the default view.
void FixeVueProjet(VueProjet* nouvelleVue) { vue = nouvelleVue != nullptr ? nouvelleVue : &vueParDefaut; }

// ---- Page list ----

FichierScan RazFichierListeScan() {
  FichierScan entree;
  if (listeFichiers.nbFichiers > 0 && listeFichiers.tabFichiers != nullptr) {
    // A new page inherits the last page's settings (threshold, rotations and so on), or the
    // new-page defaults when the list is empty.
    entree = EntreeFichierScan(listeFichiers.nbFichiers - 1);
  } else {
    InitReglagesNouvellePage(entree);
  }
  // -1 is the automatic inversion, kept until the image has been seen.
  entree.inverseVideo = -1;
  entree.ftemp = nullptr;
  entree.fresultat = nullptr;
  entree.date = 0;
  entree.dateComplete = 0;
  // The copied page keeps its own thumbnail and areas: the new one has none.
  entree.icon = nullptr;
  entree.iconeCalculee = 0;
  entree.hauteurIcone = kHauteurIconeMinimale;
  entree.resolution = 0;
  entree.qualite = QualitePage{};
  // The copied page's areas stay its own; the new entry starts with none.
  entree.aireCommandes = nullptr;
  return entree;
}

bool ChangeScanCourantListe(int16_t index, bool rechargeForcee) {
  // The previous bitmap is released before anything else, even when the index turns out to be bad.
  RelachePageCourante();
  FixeOffscreenVisualise(nullptr);
  if (index < 0 || index >= listeFichiers.nbFichiers) {
    // An index out of range, for example -1, leaves no current page.
    listeFichiers.numPage = -1;
    return false;
  }
  listeFichiers.numPage = index;
  // Null when the page could not be prepared; the view is still updated below.
  listeFichiers.offscreenGeneral = PrepareFichierScan(EntreeFichierScan(index), rechargeForcee);
  FichierScan& preparee = EntreeFichierScan(index);
  if (listeFichiers.offscreenGeneral != nullptr) {
    // The bitmap size is kept in tx and ty, and RestaureListeFichierScan sizes thumbnails from it.
    preparee.tx = listeFichiers.offscreenGeneral->width;
    preparee.ty = listeFichiers.offscreenGeneral->height;
  }
  ChargeFichierTemporaireResultat(index);
  listeFichiers.iconeCurseur = -1;
  FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
  vue->AfficheScan();
  vue->RafraichitListe();
  // True only when a bitmap was loaded.
  return listeFichiers.offscreenGeneral != nullptr;
}

bool AjoutePageListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom) {
  if (nom == nullptr || nom[0] == '\0') {
    Alerte("Can't add a page without a file name");
    return false;
  }
  if (const std::string probleme = ProblemeNoms(chemin, nom); !probleme.empty()) {
    Alerte("Can't add '%s' as a page: %s", nom ? nom : "", probleme.c_str());
    return false;
  }
  // The same image file is the same folder and the same name, letter case aside: files of the
  // same name in other folders are other pages.
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    const FichierScan& existante = EntreeFichierScan(i);
    // strncmp is bounded by the field size because a stored field may fill it entirely.
    if (std::strncmp(existante.libPath, chemin ? chemin : "", kTailleChemin) == 0 &&
        strncasecmp(existante.nom, nom, kTailleNom) == 0) {
      // An image already in the project only becomes current; no page is added, and the result is
      // whether it loaded.
      return ChangeScanCourantListe(i, false);
    }
  }
  // A multi-page TIFF or a PDF brings one page per image or page; a file that cannot be counted
  // (a damaged or encrypted PDF, one over the page budget) brings none, with the decoder's alert.
  const int16_t nbPages = NombrePagesFichierImage(JoinPath(chemin != nullptr ? chemin : "", nom));
  if (nbPages < 1) return false;
  // Written this way so that the sum nbFichiers + nbPages is never formed and cannot overflow
  // int16.
  if (listeFichiers.nbFichiers > kNbMaxPages - nbPages) {
    Alerte("Can't add '%s' as a page: a project holds %d pages at most", nom, kNbMaxPages);
    return false;
  }
  // The current bitmap is released before the new pages load theirs.
  RelachePageCourante();

  const auto premiere = listeFichiers.nbFichiers;
  bool toutesChargees = true;
  // Pages within a file are numbered from 1.
  for (int16_t k = 1; k <= nbPages; ++k) {
    FichierScan entree = RazFichierListeScan();
    entree.volRefNum = volume;
    entree.vRefNum = dossier;
    CopieChamp(entree.libPath, sizeof entree.libPath, chemin);
    CopieChamp(entree.nom, sizeof entree.nom, nom);
    entree.numPage = k;
    entree.forceEchellePdf = 0.0f;
    // Failing here returns with the pages added so far left in the list.
    if (!AjouteEntree(entree)) return false;
    const int16_t index = static_cast<int16_t>(listeFichiers.nbFichiers - 1);
    // Each new page is loaded in turn so that CalculeIconePage can build its thumbnail from
    // offscreenGeneral.
    toutesChargees = ChangeScanCourantListe(index, false) && toutesChargees;
    CalculeIconePage(EntreeFichierScan(index));
  }
  // For a file of several pages, the first of its pages is current at the end.
  if (nbPages > 1) ChangeScanCourantListe(premiere, false);
  vue->RafraichitListe();
  return toutesChargees;
}

bool SupprimePageEdite() {
  const int16_t index = listeFichiers.numPage;
  if (index < 0 || index >= listeFichiers.nbFichiers) return false;
  RelachePageCourante();
  FixeOffscreenVisualise(nullptr);
  RetireEntree(index);
  FixeListeModifie();
  // The previous page becomes current. Deleting page 0 keeps index 0, which is now the next page;
  // an emptied list leaves no current page.
  ChangeScanCourantListe(static_cast<int16_t>(index > 0 ? index - 1 : 0), false);
  return true;
}

void LibereListeFichierScan() {
  RelachePageCourante();
  if (listeFichiers.tabFichiers != nullptr) {
    for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) LibereFichierScan(EntreeFichierScan(i));
  }
  LibereHandle(&listeFichiers.tabFichiers);
  // The debug switches of the parameters belong to the view, not to the project: the numbers are
  // reset and the switches kept.
  const ParamCalcul param = listeFichiers.paramCalcul;
  // Every other field returns to its default, the page list and the name included.
  listeFichiers = ListeFichiers{};
  listeFichiers.paramCalcul = param;
  InitDefautParamCalcul();
  InitDefautConfigCalcul(listeFichiers.configCalcul);
}

int CheckDateListeFichier() {
  int nbRecharges = 0;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    FichierScan& page = EntreeFichierScan(i);
    // Only pages with a temporary file are checked, by comparing the image file's stored date.
    if (page.ftemp == nullptr || GetDateCompleteFichier(page) == page.dateComplete) continue;
    EffaceFichierTemporaire(page.ftemp);
    page.ftemp = nullptr;
    EffaceFichierTemporaire(page.fresultat);
    page.fresultat = nullptr;
    // A page whose image changed loses its temporary and result files and is reloaded by force. It
    // becomes current in turn, so the last reloaded page ends current.
    ChangeScanCourantListe(i, true);
    ++nbRecharges;
  }
  return nbRecharges;
}

bool ConfirmePerteListe() {
  if (!listeFichiers.modifie) return true;
  const int reponse = vue->QuestionPerte(TexteChamp(listeFichiers.nom, sizeof listeFichiers.nom).c_str());
  // Saving continues only if the save succeeds. Cancelling answers false; any other answer
  // discards the changes and answers true.
  if (reponse == kReponsePerteSauve) return SauveListeFichierScan(false);
  return reponse != kReponsePerteAnnule;
}

// ---- Project file ----

bool FixeEmplacementProjet(const std::string& dossier, const std::string& nom) {
  // The project's own names are never written quoted, so a double quote is allowed.
  if (const std::string probleme = ProblemeNoms(dossier.c_str(), nom.c_str(), false); !probleme.empty()) {
    Alerte("Can't name the project '%s': %s", nom.c_str(), probleme.c_str());
    return false;
  }
  listeFichiers.volRefNum = kVolumeRacine;
  listeFichiers.vRefNum = IdentifiantDossier(dossier);
  CopieChamp(listeFichiers.libPath, sizeof listeFichiers.libPath, dossier.c_str());
  CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, nom.c_str());
  return true;
}

std::string CheminProjet() {
  const std::string nom = TexteChamp(listeFichiers.nom, sizeof listeFichiers.nom);
  if (nom.empty()) return {};
  std::string dossier = TexteChamp(listeFichiers.libPath, sizeof listeFichiers.libPath);
  // An empty stored folder falls back to the folder identifier.
  if (dossier.empty()) dossier = CheminDossier(listeFichiers.vRefNum);
  return JoinPath(dossier, nom);
}

bool SauveListeFichierScan(bool demandeNom) {
  if (listeFichiers.nom[0] == '\0' || demandeNom) {
    std::string nom = TexteChamp(listeFichiers.nom, sizeof listeFichiers.nom);
    if (nom.empty() && listeFichiers.nbFichiers > 0) {
      // With no name yet, the first page's file name with the project extension is proposed.
      nom = ajoute_extension(TexteChamp(EntreeFichierScan(0).nom, kTailleNom), kExtensionProjet);
    }
    std::string dossier = CheminDossier(PathDocuments);
    if (!vue->DialogueSauve(dossier, nom)) return false;
    if (!FixeEmplacementProjet(dossier, ajoute_extension(nom, kExtensionProjet))) return false;
    AjouteFichierMenu(FICHIER_RECENT_PROJET, listeFichiers.volRefNum, listeFichiers.vRefNum, listeFichiers.libPath,
                      listeFichiers.nom);
    vue->Retitre();
  }
  const std::string chemin = CheminProjet();
  bool ok = false;
  std::string octets;
  FichierSur fichier;
  if (!fichier.Ouvre(chemin)) {
    Alerte("Can't open '%s' for writing", listeFichiers.nom);
  } else if (!TexteProjet(octets)) {
    // The partly opened output is given up, so nothing half-written is kept.
    fichier.Abandonne();
    Alerte("Can't write '%s': the project could not be put into words", listeFichiers.nom);
  } else if (!fichier.Ecrit(octets.data(), octets.size()) || !fichier.Valide()) {
    Alerte("%s", fichier.Raison().c_str());
  } else {
    ok = true;
  }
  if (ok && listeFichiers.modifie) listeFichiers.modifie = 0;
  vue->Retitre();
  // The last project and the window title are recorded whether or not the write succeeded.
  SauvePrefDernierFichier(listeFichiers.volRefNum, listeFichiers.vRefNum, listeFichiers.libPath, listeFichiers.nom);
  vue->RafraichitMenus();
  return ok;
}

bool ChargeListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom, bool signaleAbsent) {
  problemesLecture.clear();
  std::string cheminDossier = chemin != nullptr ? std::string(chemin) : std::string();
  if (cheminDossier.empty()) cheminDossier = CheminDossier(dossier);
  const std::string nomFichier = nom != nullptr ? nom : "";
  const std::string cheminFichier = JoinPath(cheminDossier, nomFichier);
  // The file must exist and have a name; otherwise no file is opened.
  std::FILE* fichier =
      nomFichier.empty() || !FileExists(cheminFichier) ? nullptr : std::fopen(cheminFichier.c_str(), "rb");
  if (fichier == nullptr) {
    if (signaleAbsent) Alerte("File '%s', not found", nomFichier.c_str());
    return false;
  }
  std::FILE* precedent = TagSetFile(fichier);
  // Without DebutDocument the file is not a project, and the project already loaded is left
  // untouched.
  if (!TagWait(kTagDebutDocument, nullptr)) {
    TagSetFile(precedent);
    std::fclose(fichier);
    Alerte(TexteMessage(MSG_PAS_UN_PROJET), nomFichier.c_str());
    return false;
  }
  // The names are checked before the current project is discarded, so a refusal also leaves it
  // untouched.
  const std::string probleme = ProblemeNoms(cheminDossier.c_str(), nomFichier.c_str(), false);
  if (!probleme.empty()) {
    TagSetFile(precedent);
    std::fclose(fichier);
    Alerte("Can't open the project '%s': %s", nomFichier.c_str(), probleme.c_str());
    return false;
  }

  // Only from here on is the old project discarded. Standard configuration and default parameters
  // are set first, so that fields missing from the file keep them.
  AnnulePreserveListeFichierScan();
  LibereListeFichierScan();
  ChargeConfigStd(listeFichiers.configCalcul);
  InitDefautParamCalcul();
  listeFichiers.volRefNum = volume;
  listeFichiers.vRefNum = dossier != 0 ? dossier : IdentifiantDossier(cheminDossier);
  CopieChamp(listeFichiers.libPath, sizeof listeFichiers.libPath, cheminDossier.c_str());
  CopieChamp(listeFichiers.nom, sizeof listeFichiers.nom, nomFichier.c_str());

  LectureProjet lecture;
  // False when the file ends before FinDocument; whatever was read is still kept.
  const bool complet = TagWaitPtr(kTagFinDocument, LitTagDocument, &lecture);
  TagSetFile(precedent);
  std::fclose(fichier);

  // Truncation is listed first, as the likely cause of the problems after it.
  if (!complet) lecture.problemes.insert(lecture.problemes.begin(), "the file ends before the end of the project");
  if (lecture.pagesIgnorees > 0) {
    lecture.problemes.push_back(
        FormatMessage("%d pages past the %d a project holds were left out", lecture.pagesIgnorees, kNbMaxPages));
  }
  // Thumbnails are not stored in the file; the idle loop computes them again.
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) EntreeFichierScan(i).iconeCalculee = 0;
  int16_t courante = listeFichiers.numPage;
  // A stored -1 (no current page) is accepted silently; any other value out of range is reported
  // when the list has pages, and the first page is taken.
  if (courante < 0 || courante >= listeFichiers.nbFichiers) {
    if (listeFichiers.nbFichiers > 0 && courante != -1) {
      lecture.problemes.push_back(
          FormatMessage("the current page %d is not in the list; the first page is current", courante + 1));
    }
    courante = listeFichiers.nbFichiers > 0 ? 0 : -1;
  }
  // A freshly loaded project counts as unmodified, even when it was read in part.
  listeFichiers.modifie = 0;
  problemesLecture = lecture.problemes;
  if (!problemesLecture.empty()) {
    std::string texte;
    for (const std::string& p : problemesLecture) texte += (texte.empty() ? "" : "; ") + p;
    Alerte("'%s' was read in part: %s", nomFichier.c_str(), texte.c_str());
  }
  ChangeScanCourantListe(courante, false);
  // True once a project was read, even in part; the problems are in ProblemesLectureProjet.
  return true;
}

const std::vector<std::string>& ProblemesLectureProjet() { return problemesLecture; }

bool SaisitNouveauFichierListe(const std::string& dossier, const std::string& nom) {
  AnnulePreserveListeFichierScan();
  const int32_t identifiant = IdentifiantDossier(dossier);
  if (!ChargeListeFichierScan(kVolumeRacine, identifiant, dossier.c_str(), nom.c_str(), true)) return false;
  SauvePrefDernierFichier(kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  AjouteFichierMenu(FICHIER_RECENT_PROJET, kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  return true;
}

bool SaisitNouveauFichierScan(const std::string& dossier, const std::string& nom) {
  const int32_t identifiant = IdentifiantDossier(dossier);
  const int16_t avant = listeFichiers.nbFichiers;
  const bool charge = AjoutePageListeFichierScan(kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  // AjoutePageListeFichierScan also returns false when pages were added but one failed to load;
  // comparing the page count tells the two cases apart.
  if (!charge && listeFichiers.nbFichiers == avant) return false;  // refused: nothing was added
  AjouteFichierMenu(FICHIER_RECENT_IMAGE, kVolumeRacine, identifiant, dossier.c_str(), nom.c_str());
  if (VeskPref.AfficheQualiteNllePage && listeFichiers.offscreenGeneral != nullptr) vue->AfficheQualite();
  FixeListeModifie();
  return charge;
}

// ---- Thumbnails ----

void FixeLargeurIcones(int16_t largeur) { largeurIcones = std::max<int16_t>(largeur, 0); }

int16_t LargeurIcones() { return largeurIcones; }

int16_t HauteurIcone(int16_t largeurPage, int16_t hauteurPage) {
  if (largeurPage <= 0 || hauteurPage <= 0) return kHauteurIconeSansPage;
  // Computed in int32 because hauteurPage * largeurIcones can exceed int16. A 2000 by 3000 page at
  // width 100 gives 150, never below kHauteurIconeMinimale.
  const int32_t hauteur = static_cast<int32_t>(hauteurPage) * largeurIcones / largeurPage;
  return static_cast<int16_t>(std::clamp<int32_t>(hauteur, kHauteurIconeMinimale, std::numeric_limits<int16_t>::max()));
}

// Makes at most one thumbnail per call. True while a page was handled and more may be left; false
// once every page is marked computed.
bool IdleCalculeIcones() {
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    if (EntreeFichierScan(i).iconeCalculee) continue;
    // Marked before loading, so a page that fails to load is not tried again at every idle call.
    EntreeFichierScan(i).iconeCalculee = 1;
    if (largeurIcones <= 0) return true;
    OffscreenPtr page = nullptr;
    // The page is loaded into its own bitmap, without becoming current, and that bitmap is freed
    // once the thumbnail is made.
    if (ChargeFichierScan(EntreeFichierScan(i), &page) != CHARGE_OK || page == nullptr) return true;
    FichierScan& entree = EntreeFichierScan(i);
    entree.hauteurIcone = HauteurIcone(page->width, page->height);
    if (entree.icon != nullptr) DisposeOffscreen(&entree.icon);
    entree.icon = CreeIconeOffscreen(page, largeurIcones, entree.hauteurIcone);
    DisposeOffscreen(&page);
    vue->RafraichitListe();
    return true;
  }
  return false;
}

void RecalculeIcone() {
  if (listeFichiers.numPage < 0 || listeFichiers.numPage >= listeFichiers.nbFichiers) return;
  CalculeIconePage(EntreeFichierScan(listeFichiers.numPage));
}

void FixeIconesNonCalculees() {
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    FichierScan& entree = EntreeFichierScan(i);
    entree.iconeCalculee = 0;
    // Heights come from the existing thumbnails, so the list keeps its layout until they are
    // computed again.
    if (entree.icon == nullptr || entree.icon->width <= 0) continue;
    entree.hauteurIcone = HauteurIcone(entree.icon->width, entree.icon->height);
  }
}

// ---- Undo ----

void PreserveListeFichierScan(uint8_t type) {
  AnnulePreserveListeFichierScan();
  ListeFichiers sauvee = listeFichiers;
  // The current page bitmap stays the project's: the copy never owns it.
  sauvee.offscreenGeneral = nullptr;
  // Cleared first, so an early return leaves the copy sharing no handle with the project.
  sauvee.tabFichiers = nullptr;
  if (listeFichiers.nbFichiers > 0 && listeFichiers.tabFichiers != nullptr) {
    sauvee.tabFichiers = DupHandle(listeFichiers.tabFichiers);
    if (sauvee.tabFichiers == nullptr) return;
    FichierScan* pages = reinterpret_cast<FichierScan*>(*sauvee.tabFichiers);
    bool ok = true;
    for (int16_t i = 0; i < sauvee.nbFichiers; ++i) {
      // Temporary files and thumbnails stay the project's; the copy drops its pointers so they are
      // never released twice.
      pages[i].ftemp = nullptr;
      pages[i].fresultat = nullptr;
      pages[i].icon = nullptr;
      pages[i].iconeCalculee = 0;
      if (pages[i].aireCommandes != nullptr) {
        // Once a duplicate fails, the later pointers are nulled, so the cleanup below frees only
        // the copies made here.
        pages[i].aireCommandes = ok ? DupHandle(pages[i].aireCommandes) : nullptr;
        ok = ok && pages[i].aireCommandes != nullptr;
      }
    }
    // On failure no copy is kept (the slot was cleared above), so undo is not available.
    if (!ok) {
      for (int16_t i = 0; i < sauvee.nbFichiers; ++i) LibereHandle(&pages[i].aireCommandes);
      LibereHandle(&sauvee.tabFichiers);
      return;
    }
  }
  copie.liste = sauvee;
  copie.type = type;
  copie.existe = true;
}

bool RestaureListeFichierScan() {
  if (!copie.existe || copie.type == kPreserveNonRestaurable) return false;
  LibereListeFichierScan();
  listeFichiers = copie.liste;  // the page list moves into the project
  // The slot is cleared, so AnnulePreserveListeFichierScan cannot free the handles that moved into
  // the project.
  copie.liste = ListeFichiers{};
  copie.existe = false;
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    FichierScan& entree = EntreeFichierScan(i);
    // Heights are taken from the stored page size, since the copy kept no thumbnails.
    entree.hauteurIcone = HauteurIcone(entree.tx, entree.ty);
  }
  // The copy holds no bitmap, so the current page is loaded again.
  ChangeScanCourantListe(listeFichiers.numPage, false);
  vue->AfficheScan();
  return true;
}

void AnnulePreserveListeFichierScan() {
  if (copie.liste.tabFichiers != nullptr) {
    FichierScan* pages = reinterpret_cast<FichierScan*>(*copie.liste.tabFichiers);
    // The copy owns only its page block and its area handles; nothing else is freed.
    for (int16_t i = 0; i < copie.liste.nbFichiers; ++i) LibereHandle(&pages[i].aireCommandes);
    LibereHandle(&copie.liste.tabFichiers);
  }
  copie = CopieListe{};
}

bool IsPreserveListeFichierScan() { return copie.existe; }

// ---- Last project ----

bool SauvePrefDernierFichier(int16_t volume, int32_t dossier, const char* chemin, const char* nom) {
  // The names are checked so that each one fits in its field with its terminating zero, which
  // keeps the replace calls below within the field.
  if (!ProblemeNoms(chemin, nom, false).empty()) return false;
  std::string octets;
  // Layout, zero-padded: the name in kTailleNom bytes, the volume in 2 bytes, the folder in 4
  // bytes (both little-endian), then the path in kTailleChemin bytes.
  std::string champNom(static_cast<size_t>(kTailleNom), '\0');
  std::string champChemin(static_cast<size_t>(kTailleChemin), '\0');
  if (nom != nullptr) champNom.replace(0, std::strlen(nom), nom);
  if (chemin != nullptr) champChemin.replace(0, std::strlen(chemin), chemin);
  octets += champNom;
  // A negative volume is stored as its 16-bit two's complement; LitPrefDernierFichier's int16 cast
  // gives it back.
  EcritEntier(octets, static_cast<uint16_t>(volume), 2);
  EcritEntier(octets, static_cast<uint32_t>(dossier), 4);
  octets += champChemin;
  return EcritFichierSur(CheminFichierPref(kNomFichierDernierProjet), octets);
}

bool LitPrefDernierFichier(DernierProjet& dernier) {
  std::FILE* fichier = OuvreFichierPref(kNomFichierDernierProjet, "rb");
  if (fichier == nullptr) return false;
  unsigned char octets[kTailleFichierDernierProjet];
  const size_t lus = std::fread(octets, 1, sizeof octets, fichier);
  std::fclose(fichier);
  // A shorter file is refused.
  if (lus != sizeof octets) return false;
  DernierProjet lu;
  if (!LitChampBrut(lu.nom, kTailleNom, octets)) return false;
  // The offsets follow the written layout: the volume at kTailleNom, the folder 2 bytes later, the
  // path 6 bytes after the name.
  lu.volume = static_cast<int16_t>(LitEntier(octets + kTailleNom, 2));
  lu.dossier = static_cast<int32_t>(LitEntier(octets + kTailleNom + 2, 4));
  if (!LitChampBrut(lu.chemin, kTailleChemin, octets + kTailleNom + 6)) return false;
  // `dernier` changes only when every field was read.
  dernier = lu;
  return true;
}

bool ChargePrefDernierFichier() {
  DernierProjet dernier;
  if (!LitPrefDernierFichier(dernier) || dernier.nom[0] == '\0') return false;
  // A missing last project is not reported (signaleAbsent is false).
  return ChargeListeFichierScan(dernier.volume, dernier.dossier, dernier.chemin, dernier.nom, false);
}

// ---- Score file, MusicXML and playback ----

std::string GetSxfFilepath() {
  // The score file lies in the output folder and is named after the project, with the sxf
  // extension.
  return JoinPath(CheminDossier(PathOutput),
                  ajoute_extension(TexteChamp(listeFichiers.nom, sizeof listeFichiers.nom), "sxf"));
}

void FixeConvertisseurSxf(ConvertisseurSxf nouveau) { convertisseur = nouveau; }

int SaveMusicXml(const char* xmlPath) {
  if (convertisseur == nullptr || xmlPath == nullptr) return 0;
  const std::string sxf = GetSxfFilepath();
  // The converter's result is returned as it is; DoJoueScore treats 1 as success.
  return convertisseur(sxf.c_str(), xmlPath);
}

std::string TexteErreurCommande(const std::string& code) {
  static constexpr const char* kTextes[] = {
      "Der Befehl konnte nicht ausgef\u00fchrt werden. (Fehlercode: %s)",
      "This command could not be executed. (Error code: %s)",
      "La commande ne peut pas \u00eatre execut\u00e9e. (Code d'erreur: %s)",
  };
  // One text per interface language, chosen by IndexLangue; the error code fills the %s.
  return FormatMessage(kTextes[IndexLangue(LangueInterface())], code.c_str());
}

std::vector<std::string> ArgumentsLecture(const std::string& xmlPath) {
  // The arguments are the launcher, "-jar", the jar, the product code, the command, the MusicXML
  // file and a trailing empty argument.
  return {LanceurLecture(), "-jar", CheminJarLecture(), kCodeProduit, kCommandeLecture, xmlPath, ""};
}

bool DoJoueScore(const std::function<bool()>& metAJour) {
  const std::string jar = CheminJarLecture();
  // The jar is checked before any update or file is made.
  if (!FileExists(jar)) {
    Alerte(
        "No playback tool is configured: the jar '%s' does not exist (set \"JarLecture\" and \"LanceurJava\" "
        "in the preferences)",
        jar.c_str());
    return false;
  }
  // The caller's update can cancel playback.
  if (metAJour && !metAJour()) return false;
  std::error_code erreur;
  const std::filesystem::path dossier = std::filesystem::temp_directory_path(erreur);
  // /tmp is used when no temporary folder can be found.
  std::string modele =
      (erreur ? std::filesystem::path("/tmp") : dossier) / (std::string(kPrefixeFichierLecture) + "XXXXXX");
  // mkstemp replaces the XXXXXX and creates the file; it is closed at once because the converter
  // writes to it by path.
  const int descripteur = mkstemp(modele.data());
  if (descripteur < 0) {
    AvertitCommande("1E");
    return false;
  }
  close(descripteur);
  const int resultat = SaveMusicXml(modele.c_str());
  if (resultat != 1) {
    // The file is deleted on failure and reported with the converter's result and F, for example
    // "0F" with no converter.
    DeleteFile(modele);
    AvertitCommande(FormatMessage("%dF", resultat));
    return false;
  }
  std::vector<std::string> arguments = ArgumentsLecture(modele);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t processus = 0;
  // posix_spawnp looks the launcher up in PATH.
  if (posix_spawnp(&processus, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    AvertitCommande("2E");
    return false;
  }
  int statut = 0;
  // Waits for the player, retrying only when a signal interrupted the wait.
  while (waitpid(processus, &statut, 0) < 0) {
    if (errno != EINTR) break;
  }
  // Events that arrived during the wait are discarded.
  vue->VideEvenements();
  // A player ended by a signal gives 128 plus the signal, so a player killed by signal 9 is
  // reported as "137R".
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + (WIFSIGNALED(statut) ? WTERMSIG(statut) : 0);
  if (code != 0) {
    AvertitCommande(FormatMessage("%dR", code));
    return false;
  }
  return true;
}
