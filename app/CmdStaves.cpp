// orvella-scan staves IMAGE [--json] [--strip N OUT.bmp]
// Prepares one page image as a new page and has the driver run the page pipeline up to the
// distribution of the notes over the measures (DoCalculeImageJusqua, the whole page): the staff
// search, the staff step on every staff (strip, line removal, slurs, vertical lines, stem
// attachments, candidates, font size, key signature, symbols), then the systems and the measures. Prints every staff found (its band rows, line count, staff space,
// line box and analysis area, then its clef record, measures and notes) with the page's systems,
// measures and quality. --strip writes staff N's strip after staff-line removal as a BMP.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/SortieStaves.h"
#include "engine/driver/EntreesPilote.h"
#include "engine/records/PageScan.h"
#include "engine/staff/Qualite.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"
#include "toolbox/BmpWriter.h"

namespace {

constexpr const char* kCommande = "staves";

struct OptionsStaves {
  std::string image;
  bool json = false;
  std::vector<std::string> bande;  // N and OUT.bmp
};

/// The clef record, measures and notes of staff `s`.
nlohmann::json MusiquePortee(int16_t s) {
  const PorteeScan& p = PorteeScanIndex(s);
  return {{"clef", CleEnJson(p.clef, p.airePorteeDansOffscreenGeneral)},
          {"measures", MesuresEnJson(p)},
          {"notes", NotesEnJson(p)}};
}

void AfficheTexte(const NotesQualite& notes) {
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    const Rect& lignes = p.airePortee;
    const Rect& aire = p.airePorteeDansOffscreenGeneral;
    std::printf("staff %d: rows %d-%d, %d lines, interline %.2f, lines %d..%d x %d..%d, area %d..%d x %d..%d\n", s,
                p.yPremiereLigne, p.yDerniereLigne, p.nbLignes, p.interligne, lignes.left, lignes.right, lignes.top,
                lignes.bottom, aire.left, aire.right, aire.top, aire.bottom);
    std::printf("%s", TexteMusiquePortee(MusiquePortee(s)).c_str());
  }
  std::printf("%s", TexteSystemes(SystemesEnJson(pageScan)).c_str());
  std::printf("staves: %d\n", pageScan.nbPortees);
  std::printf("interline: %.2f\n", pageScan.interligneMoyenne);
  std::printf("line thickness: %.2f\n", pageScan.epaisseurMoyenneLigne);
  std::printf("straightness: %d\n", pageScan.noteHorizontalitePortees);
  std::printf("cleanliness: %d\n", pageScan.noteProprete);
  std::printf("quality: %d (%s)\n", notes.generale, LibelleQualite(LangueInterface(), notes.generale));
}

int AfficheJson(const NotesQualite& notes) {
  nlohmann::json portees = nlohmann::json::array();
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    const Rect& aire = p.airePorteeDansOffscreenGeneral;
    nlohmann::json portee = {{"index", s},
                             {"top", p.yPremiereLigne},
                             {"bottom", p.yDerniereLigne},
                             {"lines", p.nbLignes},
                             {"interline", p.interligne},
                             {"left", p.airePortee.left},
                             {"right", p.airePortee.right},
                             {"area", {aire.top, aire.left, aire.bottom, aire.right}}};
    portee.update(MusiquePortee(s));
    portees.push_back(portee);
  }
  const nlohmann::json page = {{"staves", portees},
                               {"systems", SystemesEnJson(pageScan)},
                               {"interline", pageScan.interligneMoyenne},
                               {"thickness", pageScan.epaisseurMoyenneLigne},
                               {"straightness", pageScan.noteHorizontalitePortees},
                               {"cleanliness", pageScan.noteProprete},
                               {"quality", notes.generale}};
  return ImprimeJson(page, kCommande);
}

/// Writes staff `portee`'s strip after staff-line removal, as the staff step makes it.
bool EcritBande(int16_t portee, const std::string& sortie) {
  EchecPortee echec = ECHEC_PORTEE_AUCUN;
  OffscreenPtr bande = DoBandePorteeSansLignes(portee, &echec);
  if (bande == nullptr) {
    Erreur(kSortieEchec,
           FormatMessage(echec == ECHEC_PORTEE_LIGNES ? "the lines of staff %d were not removed" : "staff %d has no strip to cut",
                         portee),
           kCommande);
    return false;
  }
  std::string raison;
  const bool ecrit = WriteBmp8(sortie, *bande, false, &raison);
  DisposeOffscreen(&bande);
  if (!ecrit) Erreur(kSortieEchec, raison, kCommande);
  return ecrit;
}

/// Says on stderr why the page run stopped short, or that the systems were not found (a page
/// without systems keeps its staves without measures across them, as in a recognition run).
void SignaleBilan(const BilanPage& bilan) {
  switch (bilan.echec) {
    case ECHEC_PAGE_PORTEE:
      Erreur(kSortieEchec, FormatMessage("staff %d could not be analysed", bilan.portee), kCommande);
      break;
    case ECHEC_PAGE_RELECTURE:
      Erreur(kSortieEchec, "the page could not be read back for its systems", kCommande);
      break;
    case ECHEC_PAGE_MESURES:
      Erreur(kSortieEchec, "the notes could not be distributed over the measures", kCommande);
      break;
    default:
      break;
  }
  if (bilan.ok && !bilan.systemesTrouves) Erreur(kSortieSucces, "the systems could not be found", kCommande);
}

int Staves(const OptionsStaves& options) {
  long numeroBande = -1;
  if (!options.bande.empty()) {
    char* fin = nullptr;
    numeroBande = std::strtol(options.bande[0].c_str(), &fin, 10);
    if (fin == options.bande[0].c_str() || *fin != '\0' || numeroBande < 0) {
      return Erreur(kSortieUsage, "--strip needs a staff index (0, 1, ...) and a file", kCommande);
    }
  }
  // The candidate build measures glyphs of the music font: without it the command stops here.
  if (!PoliceMusiqueOuMessage(kCommande)) return kSortieEchec;
  int code = kSortieSucces;
  bool seuillee = false;
  OffscreenPtr page = ChargePageNouvelle(options.image, kCommande, code, seuillee);
  if (page == nullptr) return code;
  BilanPage bilan;
  {
    StatusErreursConsole status(kCommande);
    const std::string nom = std::filesystem::path(options.image).filename().string();
    DoCalculeImageJusqua(&page, nom.c_str(), seuillee, ETAPE_PAGE_COMPLETE, {}, &bilan);
  }
  SignaleBilan(bilan);
  const NotesQualite notes = CalculeNotesQualitePage();
  int codeSortie = kSortieSucces;
  if (options.json) {
    codeSortie = AfficheJson(notes);
  } else {
    AfficheTexte(notes);
  }
  code = bilan.ok ? codeSortie : kSortieEchec;
  if (numeroBande >= pageScan.nbPortees) {
    Erreur(kSortieUsage, FormatMessage("no staff %ld on the page (%d found)", numeroBande, pageScan.nbPortees),
           kCommande);
    code = kSortieUsage;
  } else if (numeroBande >= 0 && !EcritBande(static_cast<int16_t>(numeroBande), options.bande[1])) {
    code = kSortieEchec;
  }
  if (listeFichiers.offscreenGeneral != nullptr) DisposeOffscreen(&listeFichiers.offscreenGeneral);
  LiberePorteesScan();
  return code;
}

}  // namespace

void AddStavesCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "staves", "Find the staves of one page image and print their geometry, music records and the page's quality");
  auto options = std::make_shared<OptionsStaves>();
  command->add_option("IMAGE", options->image, "page image (BMP, TIFF, PNG, JPEG, or the first page of a PDF)")->required();
  command->add_flag("--json", options->json, "print one JSON object instead of text");
  command->add_option("--strip", options->bande, "write staff N's strip (from 0) after staff-line removal as a BMP")
      ->expected(2)
      ->type_name("N OUT.bmp");
  AjouteOptionsBudgets(command);
  command->callback([options, &exitCode]() { exitCode = Staves(*options); });
}
