#include "engine/staff/ElimineLignes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/storage/Memory.h"
#include "engine/records/PageScan.h"
#include "engine/frame/Status.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/File.h"
#include "engine/records/ListeFichiers.h"
#include "toolbox/Alert.h"

namespace {

/// How many columns of a strip are swept between two looks at the user's break.
constexpr int kColonnesEntreBreaks = 64;

/// Row `source` filtered into `resultat`: black where a horizontal black run of n pixels begins.
/// The last n - 1 columns, where such a run cannot fit, become white.
void FiltreLigneHorizontale(const uint8_t* source, uint8_t* resultat, int largeur, int n) {
  int longueur = 0;  // black run length starting at x
  for (int x = largeur - 1; x >= 0; --x) {
    longueur = source[x] == idxCouleurNoir ? longueur + 1 : 0;
    resultat[x] = longueur >= n ? idxCouleurNoir : idxCouleurBlanc;
  }
}

bool FiltreParCopie(OffscreenPtr offscreen, int n) {
  OffscreenPtr copie = DupliqueOffscreen(offscreen);
  if (copie == nullptr) return false;
  for (int y = 0; y < offscreen->height; ++y) {
    const size_t decalage = static_cast<size_t>(y) * offscreen->rowBytes;
    FiltreLigneHorizontale(copie->pixels + decalage, offscreen->pixels + decalage, offscreen->width, n);
  }
  DisposeOffscreen(&copie);
  return true;
}

/// The filtered rows go to a temporary file and come back once all are written, so that the
/// bitmap is only changed when the whole result is on disk.
bool FiltreParFichier(OffscreenPtr offscreen, int n) {
  std::FILE* fichier = CreeFichierTemporaire();
  if (fichier == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(offscreen->rowBytes);
  std::vector<uint8_t> ligne(rowBytes, idxCouleurBlanc);
  bool reussi = true;
  for (int y = 0; y < offscreen->height && reussi; ++y) {
    FiltreLigneHorizontale(offscreen->pixels + y * rowBytes, ligne.data(), offscreen->width, n);
    reussi = std::fwrite(ligne.data(), 1, rowBytes, fichier) == rowBytes;
  }
  reussi = reussi && std::fflush(fichier) == 0 && std::fseek(fichier, 0, SEEK_SET) == 0;
  if (!reussi) {
    Alerte("DoElimineLignesVerticalesOffscreen: can't write temporary file");
    EffaceFichierTemporaire(fichier);
    return false;
  }
  for (int y = 0; y < offscreen->height && reussi; ++y) {
    reussi = std::fread(ligne.data(), 1, rowBytes, fichier) == rowBytes;
    if (reussi) std::copy(ligne.begin(), ligne.end(), offscreen->pixels + y * rowBytes);
  }
  if (!reussi) Alerte("DoElimineLignesVerticalesOffscreen: can't read temporary file");
  EffaceFichierTemporaire(fichier);
  return reussi;
}

}  // namespace

bool DoElimineLignesVerticalesOffscreen(OffscreenPtr offscreen, int16_t n) {
  if (offscreen == nullptr || offscreen->pixels == nullptr) return false;
  if (BreakUtilisateur()) return false;
  // A run of no pixel at all would make every pixel black: the shortest run is one pixel.
  const int longueur = std::max<int>(n, 1);
  const int64_t taille = static_cast<int64_t>(offscreen->width) * offscreen->height;
  bool reussi = false;
  if (MemLibre() > taille) reussi = FiltreParCopie(offscreen, longueur);
  if (!reussi) reussi = FiltreParFichier(offscreen, longueur);
  return reussi && !BreakUtilisateur();
}

OffscreenPtr DoElimineLignesHorizontalesEtVerticalesOffscreen(OffscreenPtr offscreen, int16_t h, int16_t v) {
  if (offscreen == nullptr) return nullptr;
  OffscreenPtr resultat = CloneOffscreen(offscreen);
  if (resultat == nullptr) return nullptr;
  const uint8_t* source = InitEnvironnement(offscreen);
  const int largeur = offscreen->width;
  // Rows from the bottom up: bas[x] is the length of the black run that starts at (x, y) and goes
  // down (the bitmap's edge ends it), droite the one that starts there and goes right.
  std::vector<int> bas(static_cast<size_t>(std::max(largeur, 0)), 0);
  for (int y = offscreen->height - 1; y >= 0; --y) {
    const uint8_t* ligne = source + static_cast<size_t>(y) * offscreen->rowBytes;
    uint8_t* sortie = resultat->pixels + static_cast<size_t>(y) * resultat->rowBytes;
    int droite = 0;
    for (int x = largeur - 1; x >= 0; --x) {
      const bool noir = ligne[x] == idxCouleurNoir;
      bas[static_cast<size_t>(x)] = noir ? bas[static_cast<size_t>(x)] + 1 : 0;
      droite = noir ? droite + 1 : 0;
      // At the right edge (x + h reaching the width) the horizontal test counts as passed.
      if (noir && bas[static_cast<size_t>(x)] >= v && (x + h >= largeur || droite >= h)) sortie[x] = idxCouleurNoir;
    }
  }
  return resultat;
}

namespace {

/// Pixel (x, y) of `image`; outside it is paper.
uint8_t PixelVue(const VueImage& image, int x, int y) {
  if (!image.Contient(x, y)) return idxCouleurBlanc;
  return image.Ligne(y)[x];
}

/// The view of the bitmap InitEnvironnement set last.
VueImage VueEnvironnement(uint8_t* pixels) {
  return VueImage{pixels, GeneralAireOffscreen.right, GeneralAireOffscreen.bottom, rowByteOffscreen};
}

}  // namespace

int16_t CalculeEpaisseurVerticale(const VueImage& image, int16_t x, int16_t y, int16_t* haut) {
  int16_t yHaut = y;
  const int16_t epaisseur = CalculeEpaisseurVerticaleBornee(image, x, y, INT16_MAX, &yHaut);
  if (haut != nullptr) *haut = yHaut;
  return epaisseur;
}

int16_t CalculeEpaisseurVerticale(const uint8_t* pixels, int16_t x, int16_t y, int16_t* haut) {
  return CalculeEpaisseurVerticale(VueEnvironnement(const_cast<uint8_t*>(pixels)), x, y, haut);
}

int16_t CalculeEpaisseurVerticaleBornee(const VueImage& image, int x, int y, int borne, int16_t* haut) {
  int epaisseur = 0;
  int yHaut = y;
  for (int r = y; r >= 0 && epaisseur < borne && PixelVue(image, x, r) != idxCouleurBlanc; --r) {
    ++epaisseur;
    yHaut = r;
  }
  for (int r = y + 1; epaisseur < borne && PixelVue(image, x, r) != idxCouleurBlanc; ++r) ++epaisseur;
  *haut = static_cast<int16_t>(epaisseur > 0 ? yHaut : y);
  return static_cast<int16_t>(epaisseur);
}

bool EffaceMorceauLigne(const VueImage& image, int16_t x, int16_t y, double interligne, double epaisseurLigne) {
  const int hauteur = image.hauteur;
  if (hauteur < 3) return false;
  if (x < 0 || x >= image.largeur) return true;  // no ink to erase outside the strip
  const int yl = std::clamp<int>(y, 1, hauteur - 2);
  // Rows yl - 1 to yl + 1 lie inside the strip, and every column looked at below lies between
  // its left and right edges.
  const uint8_t* ligne = image.Ligne(yl);
  const uint8_t* dessus = ligne - image.rowBytes;
  const uint8_t* dessous = ligne + image.rowBytes;
  auto colonneVide = [&](int xx) {
    return dessus[xx] == idxCouleurBlanc && ligne[xx] == idxCouleurBlanc && dessous[xx] == idxCouleurBlanc;
  };
  // Continuity: a line piece runs on without a gap for half a staff space on one side at least.
  const int finDroite = std::min(static_cast<int>(x + 0.5 * interligne), static_cast<int>(image.largeur));
  bool trouDroite = false;
  for (int xx = x; xx < finDroite && !trouDroite; ++xx) trouDroite = colonneVide(xx);
  if (trouDroite) {
    const int finGauche = std::max(static_cast<int>(x - 0.5 * interligne), 0);
    for (int xx = x; xx > finGauche; --xx) {
      if (colonneVide(xx)) return false;
    }
  }
  // Thickness: a run much thicker than a staff line is a symbol crossing it. The run is only
  // measured as far as that limit: a stem or a bar line is not walked to its ends.
  const int limite = static_cast<int>(std::ceil(epaisseurLigne + 2.0));
  int16_t haut = 0;
  const int16_t epaisseur = CalculeEpaisseurVerticaleBornee(image, x, yl, limite, &haut);
  if (epaisseur >= limite) return false;
  uint8_t* pixel = image.Ligne(haut) + x;
  for (int r = 0; r < epaisseur; ++r, pixel += image.rowBytes) *pixel = idxCouleurRouge;
  return true;
}

bool EffaceMorceauLigne(uint8_t* pixels, int16_t x, int16_t y, double interligne) {
  return EffaceMorceauLigne(VueEnvironnement(pixels), x, y, interligne, pageScan.epaisseurMoyenneLigne);
}

bool ElimineLignesPortee(const VueImage& bande, const PorteeScan& portee, double incertitude, double epaisseurLigne,
                         bool (*interrompt)()) {
  const int largeur = bande.largeur;
  const int hauteur = bande.hauteur;
  int tolerance = 0;
  for (int x = 0; x < largeur; ++x) {
    if (x % kColonnesEntreBreaks == 0 && interrompt != nullptr && interrompt()) return false;
    const int16_t colonne = static_cast<int16_t>(x);
    const double i = CalculeInterlignePortee(portee, colonne);
    tolerance = static_cast<int>(incertitude * i);
    const int demiFenetre = tolerance / 2;
    const double y0 = CalculePremiereLignePortee(portee, colonne);
    auto essaie = [&](int y) {
      return PixelVue(bande, x, y) == idxCouleurNoir &&
             EffaceMorceauLigne(bande, colonne, static_cast<int16_t>(y), i, epaisseurLigne);
    };

    // Downward: the staff lines and the ledger lines on the grid below them.
    for (double p = y0; p < hauteur - tolerance; p += i) {
      bool efface = false;
      for (int k = 0; k < demiFenetre && !efface; ++k) {
        efface = essaie(static_cast<int>(p + k));
        if (!efface) efface = essaie(static_cast<int>(p - k));
      }
    }
    // Upward: the ledger lines above the first line.
    const double limiteHaut = 0 - i - tolerance;
    if (y0 > limiteHaut) {
      double p = y0;
      do {
        p -= i;
        for (int k = 0; k < demiFenetre; ++k) {
          if (!essaie(static_cast<int>(p + k))) essaie(static_cast<int>(p - k));
        }
      } while (p > limiteHaut);
    }
  }
  if (interrompt != nullptr && interrompt()) return false;
  // The erased pixels (red) and everything else that is not ink become paper.
  for (int y = tolerance; y <= hauteur - tolerance && y < hauteur; ++y) {
    uint8_t* ligne = bande.Ligne(y);
    for (int x = 0; x < largeur; ++x) {
      if (ligne[x] != idxCouleurNoir) ligne[x] = idxCouleurBlanc;
    }
  }
  return true;
}

bool DoElimineLignesPortees(int16_t portee, OffscreenPtr bande, int16_t /*option*/) {
  if (bande == nullptr || bande->pixels == nullptr || portee < 0 || portee >= pageScan.nbPortees) return false;
  return ElimineLignesPortee(VueOffscreen(bande), PorteeScanIndex(portee),
                             listeFichiers.paramCalcul.LigneIncertitudePosition, pageScan.epaisseurMoyenneLigne,
                             BreakUtilisateur);
}
