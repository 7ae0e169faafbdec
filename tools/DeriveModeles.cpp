// derive-modeles: derives the silhouette models of the time-signature digits, the small (tuplet)
// and fingering digits and the C clef from the glyphs of the music font, and writes them as the
// source file engine/symbols/ModelesSilhouettes.cpp.
//
// usage: derive-modeles OUTPUT.cpp
//
// Each glyph is drawn alone with GetOffscreenCar (or, for the variant C clef that no character
// code draws, with DessineGlypheMusique into an image of the same kind), all its black pixels are
// taken as one shape graph (the recognisers merge the shapes of their zone in the same way: rows
// top .. last-1 of the shape, each with its runs), and its left and right contours are taken and
// standardised by HistogrammeGrapheHorizontal and StandardiseSilhouette. A profile of n rows
// becomes a model of L samples by the sampling the comparison itself uses (sample k is read at row
// k × n / L, between two rows by linear interpolation) with the values scaled by L / n, rounded to
// the nearest integer; when n is already an allowed sample count the profile is taken as it is.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/GraphElt.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/CaractereFonte.h"
#include "engine/symbols/Silhouette.h"
#include "toolbox/Surface.h"

namespace {

// Sizes: a staff space is a quarter of the size.
constexpr int16_t kTailleChiffres = 86;       // digits 2 spaces high: 42 to 44 rows
constexpr int16_t kTaillePetitsChiffres = 284; // small digits (0.6 of a digit): 82 to 87 rows
constexpr int16_t kTailleCleUt = 80;          // C clef 4 spaces high: 80 rows, sampled to 60

struct Modele {
  std::vector<int16_t> gauche;
  std::vector<int16_t> droite;
};

// The standardised contours of every black pixel of an image taken as one graph; false when the
// image holds fewer than two rows of ink.
bool ProfilsImage(const VueImage& image, Modele* profil) {
  int haut = -1, bas = -1, gauche = image.largeur, droite = -1;
  for (int y = 0; y < image.hauteur; ++y) {
    const uint8_t* ligne = image.Ligne(y);
    for (int x = 0; x < image.largeur; ++x) {
      if (ligne[x] != idxCouleurNoir) continue;
      if (haut < 0) haut = y;
      bas = y;
      gauche = std::min(gauche, x);
      droite = std::max(droite, x);
    }
  }
  if (haut < 0 || bas <= haut) return false;

  // The graph: bound.bottom is the last row of the shape, which the row table leaves out.
  GraphElt graphe;
  graphe.bound = Rect{static_cast<int16_t>(haut), static_cast<int16_t>(gauche),
                      static_cast<int16_t>(bas), static_cast<int16_t>(droite + 1)};
  graphe.boundTravail = graphe.bound;
  graphe.nbLignes = static_cast<int16_t>(bas - haut);
  std::vector<std::vector<PtElt>> points(graphe.nbLignes);
  std::vector<LigneElt> lignes(graphe.nbLignes);
  for (int i = 0; i < graphe.nbLignes; ++i) {
    const uint8_t* ligne = image.Ligne(haut + i);
    for (int x = gauche; x <= droite; ++x) {
      if (ligne[x] != idxCouleurNoir) continue;
      int fin = x;
      while (fin + 1 <= droite && ligne[fin + 1] == idxCouleurNoir) ++fin;
      points[i].push_back(PtElt{static_cast<int16_t>((x + fin) / 2), static_cast<int16_t>(fin - x + 1), 0});
      graphe.nbPixAllumes += fin - x + 1;
      x = fin;
    }
    lignes[i].nbPoints = static_cast<int16_t>(points[i].size());
    lignes[i].pt = points[i].data();
  }
  graphe.ligne = lignes.data();

  int16_t* g = nullptr;
  int16_t* d = nullptr;
  HistogrammeGrapheHorizontal(&graphe, &g, &d);
  if (g == nullptr || d == nullptr) {
    delete[] g;
    delete[] d;
    return false;
  }
  StandardiseSilhouette(g, d, graphe.nbLignes);
  profil->gauche.assign(g, g + graphe.nbLignes);
  profil->droite.assign(d, d + graphe.nbLignes);
  delete[] g;
  delete[] d;
  return true;
}

// L samples of a profile of n rows, as the comparison reads them.
std::vector<int16_t> Echantillonne(const std::vector<int16_t>& p, int L) {
  const int n = static_cast<int>(p.size());
  if (n == L) return p;
  const double rapport = static_cast<double>(n) / L;
  const double echelle = static_cast<double>(L) / n;
  std::vector<int16_t> modele(L);
  for (int k = 0; k < L; ++k) {
    const double pos = k * rapport;
    int i = static_cast<int>(pos);
    double frac = pos - i;
    if (i >= n) {
      i = n - 1;
      frac = 0.0;
    }
    const double valeur = (frac == 0.0 || i >= n - 1) ? p[i] : p[i + 1] * frac + p[i] * (1.0 - frac);
    modele[k] = static_cast<int16_t>(std::lround(valeur * echelle));
  }
  return modele;
}

// The model of a drawn image with a sample count within [Lmin, Lmax] (the nearest to its rows).
bool ModeleImage(const VueImage& image, int Lmin, int Lmax, Modele* modele) {
  Modele profil;
  if (!ProfilsImage(image, &profil)) return false;
  const int L = std::clamp(static_cast<int>(profil.gauche.size()), Lmin, Lmax);
  std::printf("  %zu rows -> %d samples\n", profil.gauche.size(), L);
  modele->gauche = Echantillonne(profil.gauche, L);
  modele->droite = Echantillonne(profil.droite, L);
  return true;
}

bool ModeleCaractere(int16_t car, int16_t taille, int Lmin, int Lmax, Modele* modele) {
  Rect boite;
  OffscreenPtr image = GetOffscreenCar(car, taille, &boite);
  if (image == nullptr) return false;
  const bool ok = ModeleImage(VueOffscreen(image), Lmin, Lmax, modele);
  DisposeOffscreen(&image);
  return ok;
}

bool ModeleGlyphe(const char* nom, int16_t taille, int Lmin, int Lmax, Modele* modele) {
  OffscreenPtr image = CreeOffscreen(kTailleOffscreenCar, kTailleOffscreenCar, 8);
  if (image == nullptr) return false;
  EraseSurface(*image, idxCouleurBlanc);
  Rect boite;
  DessineGlypheMusique(VueOffscreen(image), nom, taille, kOrigineOffscreenCar, kOrigineOffscreenCar,
                       &boite);
  const bool ok = ModeleImage(VueOffscreen(image), Lmin, Lmax, modele);
  DisposeOffscreen(&image);
  return ok;
}

// The digit-4 model of the reference tables the digit recogniser was tuned with, kept as it is.
const Modele& ModeleQuatreReference() {
  static const Modele quatre = [] {
    Modele m;
    m.gauche = {11, 11, 11, 10, 10, 11, 10, 10, 9, 10, 9, 9, 8, 9, 8, 7, 8, 6, 7, 6, 5,
                4,  3,  4,  3,  2,  1,  0,  0, 0,  0, 1, 17, 17, 17, 17, 16, 13, 11, 12, 11, 11};
    m.droite = {7, 7, 7, 8, 8, 9, 10, 10, 11};
    m.droite.insert(m.droite.end(), 17, 5);
    const int16_t fin[] = {1, 0, 0, 0, 0, 1, 5, 5, 5, 5, 4, 1, 1, 0, 1, 1};
    m.droite.insert(m.droite.end(), std::begin(fin), std::end(fin));
    return m;
  }();
  return quatre;
}

// ---- Writing the source file ----

std::string Valeurs(const std::vector<int16_t>& v) {
  std::ostringstream texte;
  for (size_t i = 0; i < v.size(); ++i) {
    texte << (i % 20 == 0 ? "\n    " : " ") << v[i] << ",";
  }
  return texte.str();
}

int16_t Max(const std::vector<int16_t>& v) { return *std::max_element(v.begin(), v.end()); }

void EcritTableau(std::ostream& sortie, const std::string& nom, const std::vector<int16_t>& v) {
  sortie << "constexpr int16_t " << nom << "[" << v.size() << "] = {" << Valeurs(v) << "\n};\n";
}

std::string Entree(const std::string& gauche, const std::string& droite, const Modele& mg,
                   const Modele& md) {
  std::ostringstream texte;
  texte << "    {{" << mg.gauche.size() << ", " << Max(mg.gauche) << ", " << gauche << "}, {"
        << md.droite.size() << ", " << Max(md.droite) << ", " << droite << "}, kPoids, kPoids},\n";
  return texte.str();
}

constexpr const char* kEntete = R"(// Silhouette models of the time-signature digits, the small (tuplet) and fingering digits and the
// C clef: left and right profiles of the music font's glyphs, as the silhouette comparison reads
// them (distances in pixels from the shape's leftmost and rightmost columns, one sample per row,
// scaled to the model's number of samples). Weights are all 100.
//
// Generated by tools/DeriveModeles.cpp from LilyPond's Emmentaler font; do not edit by hand. To
// derive them again (after a change of font, of the glyph drawing or of the profile functions):
//   cmake -S . -B build -DORVELLA_TOOLS=ON && cmake --build build --target modeles-silhouettes
// which runs `derive-modeles engine/symbols/ModelesSilhouettes.cpp`.
//
// Where each model comes from (a staff space is a quarter of the font size):
// - digits 0 to 9 (kModelesChiffres): the time-signature digits SONATA_0..SONATA_9 drawn at size 86
//   (staff space 21.5 pixels), where their shapes have 42 rows: one sample per row.
//   Entry 4 is not derived: it is the digit-4 model of the reference tables the recogniser was
//   tuned with, kept as it stands (narrower than Emmentaler's 4). Entry 10 joins the left model of
//   the 1 and the right model of the 2.
// - small digits 0 to 9 (kModelesPetitsChiffres) and fingering digits 1 to 5 (kModelesDoigtes):
//   tuplet numbers and fingerings are printed as the same digit shapes, smaller. Both come from
//   SONATA_PETIT_0..SONATA_PETIT_9 (the digits at 0.6 of the size) drawn at size 284, where their
//   shapes have 84 or 85 rows: one sample per row. The fingering models are the small-digit models
//   of 1 to 5.
// - C clef (kModelesCleUt): entry 0 the C clef SONATA_CLE_UT (clefs.C), entry 1 the variant C clef
//   of older editions (clefs.varC), both drawn at size 80 (79 and 103 rows) and sampled to 60.
#include "engine/symbols/ModelesSilhouettes.h"

namespace {

)";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: derive-modeles OUTPUT.cpp\n");
    return 2;
  }
  std::string message;
  if (!PoliceMusiqueDisponible(&message)) {
    std::fprintf(stderr, "derive-modeles: %s\n", message.c_str());
    return 1;
  }

  Modele chiffres[10];
  Modele petits[10];
  Modele cles[2];
  bool ok = true;
  for (int i = 0; i < 10; ++i) {
    if (i == 4) {
      chiffres[i] = ModeleQuatreReference();
    } else {
      ok = ok && ModeleCaractere(static_cast<int16_t>(SONATA_0 + i), kTailleChiffres, 42, 44, &chiffres[i]);
    }
  }
  const int16_t kPetits[10] = {SONATA_PETIT_0, SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3,
                               SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, SONATA_PETIT_7,
                               SONATA_PETIT_8, SONATA_PETIT_9};
  for (int i = 0; i < 10; ++i) {
    ok = ok && ModeleCaractere(kPetits[i], kTaillePetitsChiffres, 82, 87, &petits[i]);
  }
  ok = ok && ModeleCaractere(SONATA_CLE_UT, kTailleCleUt, 60, 60, &cles[0]);
  ok = ok && ModeleGlyphe("clefs.varC", kTailleCleUt, 60, 60, &cles[1]);
  if (!ok) {
    std::fprintf(stderr, "derive-modeles: a glyph could not be drawn or measured\n");
    return 1;
  }

  std::ostringstream sortie;
  sortie << kEntete;
  std::vector<int16_t> poids(87, 100);
  EcritTableau(sortie, "kPoids", poids);
  for (int i = 0; i < 10; ++i) {
    EcritTableau(sortie, "kChiffre" + std::to_string(i) + "Gauche", chiffres[i].gauche);
    EcritTableau(sortie, "kChiffre" + std::to_string(i) + "Droite", chiffres[i].droite);
  }
  for (int i = 0; i < 10; ++i) {
    EcritTableau(sortie, "kPetitChiffre" + std::to_string(i) + "Gauche", petits[i].gauche);
    EcritTableau(sortie, "kPetitChiffre" + std::to_string(i) + "Droite", petits[i].droite);
  }
  for (int i = 0; i < 2; ++i) {
    EcritTableau(sortie, "kCleUt" + std::to_string(i) + "Gauche", cles[i].gauche);
    EcritTableau(sortie, "kCleUt" + std::to_string(i) + "Droite", cles[i].droite);
  }
  sortie << "\n}  // namespace\n\nconst EntreeModeleSilhouette kModelesChiffres[11] = {\n";
  for (int i = 0; i < 10; ++i) {
    const std::string n = "kChiffre" + std::to_string(i);
    sortie << Entree(n + "Gauche", n + "Droite", chiffres[i], chiffres[i]);
  }
  sortie << Entree("kChiffre1Gauche", "kChiffre2Droite", chiffres[1], chiffres[2]) << "};\n\n";
  sortie << "const EntreeModeleSilhouette kModelesPetitsChiffres[10] = {\n";
  for (int i = 0; i < 10; ++i) {
    const std::string n = "kPetitChiffre" + std::to_string(i);
    sortie << Entree(n + "Gauche", n + "Droite", petits[i], petits[i]);
  }
  sortie << "};\n\nconst EntreeModeleSilhouette kModelesDoigtes[5] = {\n";
  for (int i = 1; i <= 5; ++i) {
    const std::string n = "kPetitChiffre" + std::to_string(i);
    sortie << Entree(n + "Gauche", n + "Droite", petits[i], petits[i]);
  }
  sortie << "};\n\nconst EntreeModeleSilhouette kModelesCleUt[2] = {\n";
  for (int i = 0; i < 2; ++i) {
    const std::string n = "kCleUt" + std::to_string(i);
    sortie << Entree(n + "Gauche", n + "Droite", cles[i], cles[i]);
  }
  sortie << "};\n";

  std::ofstream fichier(argv[1], std::ios::binary | std::ios::trunc);
  fichier << sortie.str();
  fichier.close();
  if (!fichier) {
    std::fprintf(stderr, "derive-modeles: cannot write '%s'\n", argv[1]);
    return 1;
  }
  std::printf("derive-modeles: wrote %s\n", argv[1]);
  return 0;
}
