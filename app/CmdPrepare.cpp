// orvella-scan prepare IMAGE OUT.bmp [--rotate 0|1|2|3] [--invert auto|on|off] [--threshold N]
//                      [--margins on|off] [--dust N]
// Loads one page image, prepares it with the settings a new page of an empty list gets (changed by
// the options) and writes the prepared page as an 8-bit BMP. Prints the decisions taken.
#include <cstdio>
#include <memory>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/PreparePage.h"
#include "engine/frame/LoadImage.h"
#include "engine/frame/Scan.h"
#include "toolbox/BmpWriter.h"

namespace {

// Options of the prepare command as CLI11 fills them. The -1 defaults and the word options let
// Prepare tell "not given" apart from a value, so a setting changes only when it was asked for.
struct OptionsPrepare {
  std::string image;
  std::string sortie;
  int rotation = 0;
  std::string inversion = "auto";
  int32_t seuil = -1;  // -1: the new page's setting (no thresholding)
  std::string marges = "on";
  int poussiere = -1;  // -1: the new page's setting (no despeckling)
};

// Gives the printed wording for a count of quarter turns. Any value other than 0, 1 or 2 reads as
// anticlockwise; since --rotate is limited to 0..3, that case is 3.
const char* NomRotation(int16_t nbRotations) {
  switch (nbRotations) {
    case 0:
      return "none";
    case 1:
      return "a quarter turn clockwise";
    case 2:
      return "a half turn";
    default:
      return "a quarter turn anticlockwise";
  }
}

// Checks that input and output differ, then builds the entry a new page gets. It lays the options
// over that entry, loads and prepares the image through it, and prints each decision. It then
// writes the page as a BMP. Exit codes: kSortieUsage for bad input, kSortieEchec for memory,
// temporary or write failures, kSortieSucces otherwise.
int Prepare(const OptionsPrepare& options) {
  // Runs before anything is loaded, so a command naming the same file twice can never overwrite
  // the image it reads.
  const std::string conflit =
      ConflitFichiers({{"input", Absolu(options.image)}}, {{"output", Absolu(options.sortie)}});
  if (!conflit.empty()) return Erreur(kSortieUsage, conflit, "prepare");
  FichierScan entree;
  if (!InitEntreePageNouvelle(entree, options.image, "prepare")) return kSortieUsage;
  // Always replaces the new page's rotation, because the option defaults to 0.
  entree.nbRotations = static_cast<int16_t>(options.rotation);
  if (options.inversion == "on") entree.inverseVideo = 1;
  if (options.inversion == "off") entree.inverseVideo = 0;
  if (options.seuil >= 0) {
    entree.isSeuillage = 1;
    entree.seuil = options.seuil;
  }
  // Always set, because --margins defaults to "on", so the new page's own border setting never
  // survives.
  entree.mangeMarge = options.marges == "on" ? 1 : 0;
  if (options.poussiere >= 0) {
    // --dust 0 turns despeckling off but still stores level 0. Any value from 1 up turns it on at
    // that speck size.
    entree.depoussiere = options.poussiere > 0 ? 1 : 0;
    entree.niveauMangePoussiere = static_cast<int16_t>(options.poussiere);
  }
  // Taken before loading, because loading replaces -1 with the 0 or 1 it decided. After that the
  // report could no longer tell an automatic choice from one asked for.
  const bool inversionAuto = entree.inverseVideo == -1;

  int16_t statut = CHARGE_OK;
  OffscreenPtr page = ChargeEntreePage(entree, "prepare", statut);
  if (page == nullptr) {
    // Lack of memory and temporary errors are failures of the run (1). Every other load status is
    // treated as bad input (2).
    return statut == CHARGE_MEMOIRE_INSUFFISANTE || statut == CHARGE_ERREUR_TEMPORAIRE ? kSortieEchec : kSortieUsage;
  }

  std::printf("rotation: %s\n", NomRotation(entree.nbRotations));
  if (inversionAuto) {
    // inverseVideo now holds the decision loading took from the share of dark pixels.
    std::printf("inversion: %s\n", entree.inverseVideo == 1 ? "page inverted (more than half of it was dark)"
                                                             : "page kept (at most half of it was dark)");
  } else {
    std::printf("inversion: %s (as asked)\n", entree.inverseVideo == 1 ? "page inverted" : "page kept");
  }
  if (entree.isSeuillage) {
    std::printf("thresholding: at %ld\n", static_cast<long>(entree.seuil));
  } else {
    std::printf("thresholding: off\n");
  }
  std::printf("border removal: %s\n", entree.mangeMarge ? "on" : "off");
  if (entree.depoussiere) {
    std::printf("despeckling: specks of up to %d pixels\n", entree.niveauMangePoussiere);
  } else {
    std::printf("despeckling: off\n");
  }
  std::string raison;
  // The page is written before its size is printed and freed. It is disposed of on both the
  // success and the failure path, and must not be used after DisposeOffscreen.
  const bool ecrit = WriteBmp8(options.sortie, *page, false, &raison);
  std::printf("page: %d x %d pixels\n", page->width, page->height);
  DisposeOffscreen(&page);
  if (!ecrit) {
    // The reason names the path and the system's cause; an existing file is left as it was.
    return Erreur(kSortieEchec, raison, "prepare");
  }
  std::printf("written: %s\n", options.sortie.c_str());
  return kSortieSucces;
}

}  // namespace

void AddPrepareCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "prepare", "Load one page image, prepare it as a new page would be and write it as an 8-bit BMP");
  auto options = std::make_shared<OptionsPrepare>();
  command->add_option("IMAGE", options->image, "page image (BMP, TIFF, PNG, JPEG, or the first page of a PDF)")->required();
  command->add_option("OUT", options->sortie, "prepared page, written as an 8-bit BMP")->required();
  command->add_option("--rotate", options->rotation, "0 none, 1 quarter turn clockwise, 2 half turn, 3 anticlockwise")
      ->check(CLI::Range(0, 3));
  command->add_option("--invert", options->inversion, "auto (decide from the dark proportion), on or off")
      ->check(CLI::IsMember({"auto", "on", "off"}));
  // 196605 is 3 × 65535, the largest red + green + blue sum of 16-bit channels.
  command->add_option("--threshold", options->seuil,
                      "threshold the page: red + green + blue (0 to 196605) below N becomes black")
      ->check(CLI::Range(0, 196606));
  command->add_option("--margins", options->marges, "remove dark page borders: on or off")
      ->check(CLI::IsMember({"on", "off"}));
  command->add_option("--dust", options->poussiere, "remove specks of up to N pixels (0 for none)")
      ->check(CLI::Range(0, 32767));
  AjouteOptionsBudgets(command);
  // The callback runs after parsing. The lambda holds the shared options so they outlive this
  // function. exitCode is captured by reference and must outlive the parse.
  command->callback([options, &exitCode]() { exitCode = Prepare(*options); });
}
