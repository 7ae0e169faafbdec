// orvella-scan staves IMAGE [--json] [--strip N OUT.bmp]
// Prepares one page image as a new page and runs the page pipeline up to the distribution of the
// notes over the measures: the staff search, the staff step on every staff (strip, line removal,
// slurs, vertical lines, stem attachments, candidates, font size, key signature, symbols), then
// the systems and the measures. Prints every staff found (its band rows, line count, staff space,
// line box and analysis area, then its clef record, measures and notes) with the page's systems,
// measures and quality. --strip writes staff N's strip after staff-line removal as a BMP.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "app/SortieStaves.h"
#include "engine/driver/Compute.h"
#include "engine/music/AnalyseSystemes.h"
#include "engine/music/GereMesures.h"
#include "engine/records/PageScan.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/Qualite.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "engine/storage/Preferences.h"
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

/// Cuts staff `portee`'s strip from the swapped page, removes its lines and writes it.
bool EcritBande(std::FILE* swap, int16_t portee, const std::string& sortie) {
  OffscreenPtr bande = DupliquePartieOffscreenFromFile(swap, PorteeScanIndex(portee).airePorteeDansOffscreenGeneral);
  if (bande == nullptr) {
    std::fprintf(stderr, "orvella-scan: %s: staff %d has no strip to cut\n", kCommande, portee);
    return false;
  }
  pageScan.indexPortee = portee;
  if (!DoElimineLignesPortees(portee, bande, 0)) {
    std::fprintf(stderr, "orvella-scan: %s: the lines of staff %d were not removed\n", kCommande, portee);
    DisposeOffscreen(&bande);
    return false;
  }
  std::string raison;
  const bool ecrit = WriteBmp8(sortie, *bande, false, &raison);
  DisposeOffscreen(&bande);
  if (!ecrit) std::fprintf(stderr, "orvella-scan: %s: %s\n", kCommande, raison.c_str());
  return ecrit;
}

/// Runs the staff step on every staff, then finds the systems on the page read back from `swap`
/// and distributes the notes over the measures, as the page pipeline does.
/// \return false, after one line on stderr, when a staff or the page could not be analysed.
bool AnalyseMusiquePage(std::FILE* swap) {
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    if (!DoTraitePortee(s, swap)) {
      std::fprintf(stderr, "orvella-scan: %s: staff %d could not be analysed\n", kCommande, s);
      return false;
    }
  }
  listeFichiers.offscreenGeneral = PopOffscreen(swap);
  if (listeFichiers.offscreenGeneral == nullptr) {
    std::fprintf(stderr, "orvella-scan: %s: the page could not be read back for its systems\n", kCommande);
    return false;
  }
  bool ok = true;
  // As in a recognition run, a page whose systems are not found keeps its staves without measures
  // across them.
  if (DoAnalyseSystemes()) {
    ok = DistribueNotesSurMesures();
    if (!ok) {
      std::fprintf(stderr, "orvella-scan: %s: the notes could not be distributed over the measures\n", kCommande);
    }
  } else {
    std::fprintf(stderr, "orvella-scan: %s: the systems could not be found\n", kCommande);
  }
  DisposeOffscreen(&listeFichiers.offscreenGeneral);
  return ok;
}

int Staves(const OptionsStaves& options) {
  long numeroBande = -1;
  if (!options.bande.empty()) {
    char* fin = nullptr;
    numeroBande = std::strtol(options.bande[0].c_str(), &fin, 10);
    if (fin == options.bande[0].c_str() || *fin != '\0' || numeroBande < 0) {
      std::fprintf(stderr, "orvella-scan: %s: --strip needs a staff index (0, 1, ...) and a file\n", kCommande);
      return 2;
    }
  }
  // The candidate build measures glyphs of the music font: without it the command stops here.
  if (!PoliceMusiqueOuMessage(kCommande)) return 1;
  int code = 0;
  OffscreenPtr page = nullptr;
  std::FILE* swap = PreparePageEnFichier(options.image, kCommande, page, code);
  if (swap == nullptr) return code;
  bool ok = false;
  {
    StatusErreursConsole status(kCommande);
    ok = DoRecherchePorteesEtLibereOffscreen(&page) && AnalyseMusiquePage(swap);
  }
  const NotesQualite notes = CalculeNotesQualitePage();
  int codeSortie = 0;
  if (options.json) {
    codeSortie = AfficheJson(notes);
  } else {
    AfficheTexte(notes);
  }
  code = ok ? codeSortie : 1;
  if (numeroBande >= pageScan.nbPortees) {
    std::fprintf(stderr, "orvella-scan: %s: no staff %ld on the page (%d found)\n", kCommande, numeroBande,
                 pageScan.nbPortees);
    code = 2;
  } else if (numeroBande >= 0 && !EcritBande(swap, static_cast<int16_t>(numeroBande), options.bande[1])) {
    code = 1;
  }
  EffaceFichierTemporaire(swap);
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
