// pages-controle: draws check pages with the music font: staves of a known staff space with one
// kind of symbol repeated at known places, written as 8-bit BMP pages, each with a JSON file of the
// true kinds and positions, to compare with what `orvella-scan symbols PAGE --json` finds.
//
// usage: pages-controle OUT_DIR
//
// For the staff spaces 12, 14, 18 and 22 pixels and each kind below, OUT_DIR/<kind>-i<space>.bmp
// holds three staves of five lines (line thickness staff space / 8, at least 1 pixel), twelve
// staff spaces apart, each with the symbol every four staff spaces from three staff spaces in
// (the digits page: pairs of time-signature digits),
// and OUT_DIR/<kind>-i<space>.json says (page pixels, rows and columns from the top-left corner):
//   {"image", "interline", "fontSize", "lineThickness",
//    "staves": [{"firstLine": row of the top line's centre, "left", "right"}],
//    "symbols": [{"kind": code, "name", "staff": index, "position": half staff spaces below the
//                 top line, "origin": {"x", "y"}, "box": {"top", "left", "bottom", "right"}}]}
// where box is the symbol's black bounding box (bottom and right exclusive). Kinds whose drawing
// carries more than the recognised character (a half note is drawn with its stem) give the
// recognised kind (250 for the hollow head) with the box of the whole drawing.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/CaractereFonte.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Surface.h"

namespace {

constexpr int16_t kLargeurPage = 1800;
constexpr int kNbPortees = 3;

// One page kind: what is drawn, what is recorded, and at which staff positions (half staff spaces
// below the top line, taken in turn).
struct Sorte {
  const char* fichier;
  int16_t dessin;
  int16_t kind;
  std::vector<int> positions;
};

const std::vector<Sorte>& Sortes() {
  static const std::vector<Sorte> sortes = {
      {"black-head", SONATA_CORPS_NOIRE, SONATA_CORPS_NOIRE, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"half-note", SONATA_BLANCHE_MONT_DROITE, SONATA_CORPS_BLANCHE, {3, 4, 5, 6, 7, 8}},
      {"whole-note", SONATA_RONDE, SONATA_RONDE, {1, 2, 3, 4, 5, 6, 7}},
      {"sharp", SONATA_DIESE, SONATA_DIESE, {1, 2, 3, 4, 5, 6, 7}},
      {"flat", SONATA_BEMOL, SONATA_BEMOL, {1, 2, 3, 4, 5, 6, 7}},
      {"natural", SONATA_BECARRE, SONATA_BECARRE, {1, 2, 3, 4, 5, 6, 7}},
      {"g-clef", SONATA_CLE_SOL, SONATA_CLE_SOL, {4}},
      {"f-clef", SONATA_CLE_FA, SONATA_CLE_FA, {4}},
      {"quarter-rest", SONATA_SOUPIR, SONATA_SOUPIR, {4}},
      {"eighth-rest", SONATA_DEMI_SOUPIR, SONATA_DEMI_SOUPIR, {4}},
      {"whole-rest", SONATA_PAUSE, SONATA_PAUSE, {2}},
      {"half-rest", SONATA_DEMI_PAUSE, SONATA_DEMI_PAUSE, {4}},
      {"dot", SONATA_POINTE, SONATA_POINTE, {1, 3, 5, 7}},
      {"c-time", SONATA_C, SONATA_C, {4}},
  };
  return sortes;
}

// Five lines of thickness `epaisseur` centred on rows premiere + k × interligne.
void DessinePortee(const VueImage& page, int premiere, int interligne, int epaisseur, int gauche, int droite) {
  for (int k = 0; k < 5; ++k) {
    const int haut = premiere + k * interligne - epaisseur / 2;
    for (int y = haut; y < haut + epaisseur; ++y) {
      if (y < 0 || y >= page.hauteur) continue;
      uint8_t* ligne = page.Ligne(y);
      for (int x = gauche; x < droite; ++x) ligne[x] = idxCouleurNoir;
    }
  }
}

nlohmann::json Boite(const Rect& r) {
  return {{"top", r.top}, {"left", r.left}, {"bottom", r.bottom}, {"right", r.right}};
}

struct Symbole {
  int16_t dessin;
  int16_t kind;
  int position;
  int colonne;  // column slot: the symbol's origin lies 3 + 4 × colonne staff spaces from the left
};

// Draws one page: staves with `symboles` (one staff's worth, repeated on each staff) and writes the
// BMP and JSON files named `nom`. False when a file cannot be written.
bool EcritPage(const std::filesystem::path& dossier, const std::string& nom, int interligne,
               const std::vector<Symbole>& symboles) {
  const int16_t taille = DetermineHauteurFonte(static_cast<float>(interligne));
  if (taille == 0) {
    std::fprintf(stderr, "pages-controle: no font size for staff space %d\n", interligne);
    return false;
  }
  const int epaisseur = std::max(1, interligne / 8);
  const int ecart = 12 * interligne;
  const int16_t hauteur = static_cast<int16_t>(ecart * kNbPortees + 2 * interligne);
  OffscreenPtr page = CreeOffscreen(kLargeurPage, hauteur, 8);
  if (page == nullptr) return false;
  EraseSurface(*page, idxCouleurBlanc);
  const VueImage vue = VueOffscreen(page);

  nlohmann::json verite = {{"image", nom + ".bmp"}, {"interline", interligne}, {"fontSize", taille},
                           {"lineThickness", epaisseur}, {"staves", nlohmann::json::array()},
                           {"symbols", nlohmann::json::array()}};
  const int gauche = interligne;
  const int droite = kLargeurPage - interligne;
  for (int p = 0; p < kNbPortees; ++p) {
    const int premiere = 5 * interligne + p * ecart;
    DessinePortee(vue, premiere, interligne, epaisseur, gauche, droite);
    verite["staves"].push_back({{"firstLine", premiere}, {"left", gauche}, {"right", droite}});
    for (size_t i = 0; i < symboles.size(); ++i) {
      const int x = gauche + 3 * interligne + symboles[i].colonne * 4 * interligne;
      const int y = premiere + symboles[i].position * interligne / 2;
      if (x + 3 * interligne > droite) break;
      Rect boite;
      DessineCaractereMusique(vue, symboles[i].dessin, taille, static_cast<int16_t>(x), static_cast<int16_t>(y), &boite);
      verite["symbols"].push_back({{"kind", symboles[i].kind}, {"name", NomCaractere(symboles[i].kind)},
                                   {"staff", p}, {"position", symboles[i].position},
                                   {"origin", {{"x", x}, {"y", y}}}, {"box", Boite(boite)}});
    }
  }
  std::string raison;
  const bool bmp = WriteBmp8((dossier / (nom + ".bmp")).string(), *page, false, &raison);
  DisposeOffscreen(&page);
  if (!bmp) {
    std::fprintf(stderr, "pages-controle: %s\n", raison.c_str());
    return false;
  }
  std::ofstream json(dossier / (nom + ".json"));
  json << verite.dump(1) << "\n";
  return static_cast<bool>(json);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pages-controle OUT_DIR\n");
    return 2;
  }
  InitCouleurs();
  std::string message;
  if (!PoliceMusiqueDisponible(&message)) {
    std::fprintf(stderr, "pages-controle: %s\n", message.c_str());
    return 1;
  }
  const std::filesystem::path dossier = argv[1];
  std::error_code erreur;
  std::filesystem::create_directories(dossier, erreur);
  int pages = 0;
  for (const int interligne : {12, 14, 18, 22}) {
    const std::string suffixe = "-i" + std::to_string(interligne);
    for (const Sorte& sorte : Sortes()) {
      std::vector<Symbole> symboles;
      for (int i = 0; i < 40; ++i) {
        symboles.push_back({sorte.dessin, sorte.kind, static_cast<int>(sorte.positions[i % sorte.positions.size()]), i});
      }
      if (!EcritPage(dossier, sorte.fichier + suffixe, interligne, symboles)) return 1;
      ++pages;
    }
    // Time-signature digits stacked as in a time signature, the upper one sitting on the middle
    // line and the lower one on the bottom line: 0 over 9, 1 over 8, ..., 9 over 0.
    std::vector<Symbole> chiffres;
    for (int i = 0; i < 10; ++i) {
      const auto haut = static_cast<int16_t>(SONATA_0 + i);
      const auto bas = static_cast<int16_t>(SONATA_9 - i);
      chiffres.push_back({haut, haut, 4, i});
      chiffres.push_back({bas, bas, 8, i});
    }
    if (!EcritPage(dossier, "digits" + suffixe, interligne, chiffres)) return 1;
    ++pages;
  }
  std::printf("pages-controle: wrote %d pages to %s\n", pages, dossier.string().c_str());
  return 0;
}
