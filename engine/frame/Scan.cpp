#include "engine/frame/Scan.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/Messages.h"
#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

using TableCouleurs = std::array<uint8_t, 256>;

inline uint8_t* Ligne(OffscreenPtr offscreen, int y) {
  return offscreen->pixels + static_cast<ptrdiff_t>(y) * offscreen->rowBytes;
}

/// Replaces every pixel by its entry in `table`, row by row.
void AppliqueTable(OffscreenPtr offscreen, const TableCouleurs& table) {
  uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    for (int x = 0; x < offscreen->width; ++x) ligne[x] = table[ligne[x]];
  }
}

const Palette& PaletteDe(OffscreenPtr offscreen) {
  return offscreen->palette != nullptr ? *offscreen->palette : DefaultPalette();
}

/// Black pixels x 1000 / length, in per mille.
inline int Densite(int noirs, int longueur) { return longueur > 0 ? noirs * 1000 / longueur : 0; }

int NoirsLigne(const uint8_t* ligne, int largeur) {
  int noirs = 0;
  for (int x = 0; x < largeur; ++x) noirs += ligne[x] == idxCouleurNoir;
  return noirs;
}

void PeintLigne(uint8_t* ligne, int largeur) {
  for (int x = 0; x < largeur; ++x) {
    if (ligne[x] == idxCouleurNoir) ligne[x] = idxCouleurJaune;
  }
}

// Neighbour order of the component walk: left, right, up, down, up-left, down-left, up-right,
// down-right. The first four are also the 4-connected neighbours of the fill.
constexpr int kDx[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
constexpr int kDy[8] = {0, 0, -1, 1, -1, 1, -1, 1};

struct PasMarche {
  int x;
  int y;
  int suivant;  // next neighbour to visit, 8 when all were visited
};

/// The despeckling walk with an explicit stack, visiting exactly as the recursive walk would:
/// entering a pixel of colour `c` counts it; while the count is at most `niveau` the pixel is
/// marked red and its neighbours are visited in order, each only while the count stays at most
/// `niveau`; leaving a pixel gives it back colour `c`.
/// \return the count, which exceeds `niveau` as soon as the walk was stopped.
int CompteComposante(OffscreenPtr offscreen, int x0, int y0, uint8_t c, int niveau, std::vector<PasMarche>& pile) {
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const int rowBytes = offscreen->rowBytes;
  uint8_t* const pixels = offscreen->pixels;
  int compte = 0;
  pile.clear();
  auto Entre = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= largeur || y >= hauteur) return;
    uint8_t* pixel = pixels + static_cast<ptrdiff_t>(y) * rowBytes + x;
    if (*pixel != c) return;
    ++compte;
    if (compte <= niveau) {
      *pixel = idxCouleurRouge;
      pile.push_back(PasMarche{x, y, 0});
    }
  };
  Entre(x0, y0);
  while (!pile.empty()) {
    PasMarche& pas = pile.back();
    if (compte > niveau || pas.suivant == 8) {
      pixels[static_cast<ptrdiff_t>(pas.y) * rowBytes + pas.x] = c;
      pile.pop_back();
      continue;
    }
    const int direction = pas.suivant++;
    const int x = pas.x + kDx[direction];
    const int y = pas.y + kDy[direction];
    Entre(x, y);  // may grow the stack: `pas` is not used after this
  }
  return compte;
}

/// Fills the 4-connected region of colour `c` around (x0, y0) with `nouvelle`.
void RemplitRegion(OffscreenPtr offscreen, int x0, int y0, uint8_t c, uint8_t nouvelle,
                   std::vector<PasMarche>& pile) {
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const int rowBytes = offscreen->rowBytes;
  uint8_t* const pixels = offscreen->pixels;
  pile.clear();
  pixels[static_cast<ptrdiff_t>(y0) * rowBytes + x0] = nouvelle;
  pile.push_back(PasMarche{x0, y0, 0});
  while (!pile.empty()) {
    const PasMarche pas = pile.back();
    pile.pop_back();
    for (int direction = 0; direction < 4; ++direction) {
      const int x = pas.x + kDx[direction];
      const int y = pas.y + kDy[direction];
      if (x < 0 || y < 0 || x >= largeur || y >= hauteur) continue;
      uint8_t* pixel = pixels + static_cast<ptrdiff_t>(y) * rowBytes + x;
      if (*pixel != c) continue;
      *pixel = nouvelle;
      pile.push_back(PasMarche{x, y, 0});
    }
  }
}

void AlerteStatutChargement(int16_t statut, const FichierScan& entree) {
  switch (statut) {
    case CHARGE_OK:
      break;
    case CHARGE_FICHIER_INTROUVABLE:
      Alerte(TexteMessage(MSG_FICHIER_INTROUVABLE), entree.nom);
      break;
    case CHARGE_FORMAT_INVALIDE:
      Alerte(TexteMessage(MSG_FORMAT_INVALIDE), entree.nom);
      break;
    default:
      Alerte(TexteMessage(MSG_ERREUR_INCONNUE), statut);
      break;
  }
}

void OublieCache(FichierScan& entree) {
  EffaceFichierTemporaire(entree.ftemp);
  entree.ftemp = nullptr;
}

}  // namespace

void InitReglagesNouvellePage(FichierScan& entree) {
  entree.nbRotations = 0;
  entree.inverseVideo = -1;
  entree.isSeuillage = 0;
  entree.seuil = kSeuilNouvellePage;
  entree.mangeMarge = 1;
  entree.depoussiere = 0;
  entree.niveauMangePoussiere = kNiveauPoussiereNouvellePage;
}

OffscreenPtr DoRotation90Horaire(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return nullptr;
  OffscreenPtr tourne = CreeOffscreen(offscreen->height, offscreen->width, 8);
  if (tourne == nullptr) return nullptr;
  tourne->palette = offscreen->palette;
  // Old row y becomes new column (old height - 1 - y), read top to bottom.
  const int hauteur = offscreen->height;
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < hauteur; ++y, ligne += offscreen->rowBytes) {
    uint8_t* destination = tourne->pixels + (hauteur - 1 - y);
    for (int x = 0; x < offscreen->width; ++x, destination += tourne->rowBytes) *destination = ligne[x];
  }
  return tourne;
}

OffscreenPtr DoRotation90AntiHoraire(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return nullptr;
  OffscreenPtr tourne = CreeOffscreen(offscreen->height, offscreen->width, 8);
  if (tourne == nullptr) return nullptr;
  tourne->palette = offscreen->palette;
  // Old row y becomes new column y, read from the bottom (old rightmost pixel in new row 0).
  const int largeur = offscreen->width;
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    uint8_t* destination = tourne->pixels + y;
    for (int x = largeur - 1; x >= 0; --x, destination += tourne->rowBytes) *destination = ligne[x];
  }
  return tourne;
}

void DoMiroirVertical(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return;
  const int largeur = offscreen->width;
  auto* tampon = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(offscreen->rowBytes)));
  if (tampon == nullptr) return;
  for (int haut = 0, bas = offscreen->height - 1; haut <= bas; ++haut, --bas) {
    uint8_t* ligneHaut = Ligne(offscreen, haut);
    uint8_t* ligneBas = Ligne(offscreen, bas);
    if (haut == bas) {
      std::reverse(ligneHaut, ligneHaut + largeur);
      break;
    }
    std::reverse_copy(ligneHaut, ligneHaut + largeur, tampon);
    std::reverse_copy(ligneBas, ligneBas + largeur, ligneHaut);
    std::memcpy(ligneBas, tampon, static_cast<size_t>(largeur));
  }
  std::free(tampon);
}

void DoInverseNoirBlanc(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return;
  const Palette& palette = PaletteDe(offscreen);
  TableCouleurs table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const RGBColor& couleur = palette[i];
    table[i] = Color2Index(palette, RGBColor{static_cast<uint16_t>(65535 - couleur.red),
                                             static_cast<uint16_t>(65535 - couleur.green),
                                             static_cast<uint16_t>(65535 - couleur.blue)});
  }
  AppliqueTable(offscreen, table);
}

float DoEvalueProportionNoir(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return 0.0f;
  const Palette& palette = PaletteDe(offscreen);
  std::array<bool, 256> sombre{};
  for (size_t i = 0; i < sombre.size(); ++i) {
    const int niveau = (2 * palette[i].red + palette[i].green) / 768;
    sombre[i] = niveau < 128;
  }
  int64_t sombres = 0;
  int64_t clairs = 0;
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    int64_t sombresLigne = 0;
    for (int x = 0; x < offscreen->width; ++x) sombresLigne += sombre[ligne[x]];
    sombres += sombresLigne;
    clairs += offscreen->width - sombresLigne;
  }
  if (sombres + clairs == 0) return 0.0f;
  return static_cast<float>(100.0 * static_cast<double>(sombres) / static_cast<double>(sombres + clairs));
}

void SeuilleOffscreen(OffscreenPtr offscreen, int32_t seuil) {
  if (offscreen == nullptr) return;
  const Palette& palette = PaletteDe(offscreen);
  TableCouleurs table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const int64_t somme = int64_t{palette[i].red} + palette[i].green + palette[i].blue;
    if (i == idxCouleurBlanc) {
      table[i] = idxCouleurBlanc;
    } else {
      table[i] = somme < seuil ? idxCouleurNoir : idxCouleurBlanc;
    }
  }
  AppliqueTable(offscreen, table);
}

namespace {

/// Grey level (0 black to 255 white) of every colour index of `palette`: the mean of the channels.
std::array<int, 256> NiveauxGris(const Palette& palette) {
  std::array<int, 256> niveaux{};
  for (size_t i = 0; i < niveaux.size(); ++i) {
    const int64_t somme = int64_t{palette[i].red} + palette[i].green + palette[i].blue;
    niveaux[i] = static_cast<int>(somme / (3 * 257));
  }
  return niveaux;
}

/// Pixels of each colour index over the whole bitmap.
std::array<int64_t, 256> HistogrammeIndex(OffscreenPtr offscreen) {
  std::array<int64_t, 256> comptes{};
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    for (int x = 0; x < offscreen->width; ++x) ++comptes[ligne[x]];
  }
  return comptes;
}

}  // namespace

int32_t CalculeSeuilPage(OffscreenPtr offscreen, int32_t seuilFixe) {
  if (offscreen == nullptr) return seuilFixe;
  const std::array<int, 256> niveaux = NiveauxGris(PaletteDe(offscreen));
  const std::array<int64_t, 256> comptes = HistogrammeIndex(offscreen);
  std::array<int64_t, 256> histogramme{};
  int64_t total = 0;
  int64_t gris = 0;
  int64_t nonBlancs = 0;
  for (size_t i = 0; i < comptes.size(); ++i) {
    // Border ink painted yellow is neither ink nor paper of the music.
    if (comptes[i] == 0 || i == idxCouleurJaune) continue;
    histogramme[static_cast<size_t>(niveaux[i])] += comptes[i];
    total += comptes[i];
    if (niveaux[i] < 255) nonBlancs += comptes[i];
    if (niveaux[i] > kNiveauNoirFranc && niveaux[i] < kNiveauBlancFranc) gris += comptes[i];
  }
  // A black-and-white page (scanned bilevel, or thresholded already) keeps the fixed threshold.
  if (nonBlancs == 0 || gris * 1000 <= nonBlancs * kPourMilleGrisPageBilevel) return seuilFixe;
  // Otsu: the level that best separates ink from paper (largest between-class variance).
  double sommeTotale = 0.0;
  for (int n = 0; n < 256; ++n) sommeTotale += static_cast<double>(n) * static_cast<double>(histogramme[n]);
  double poidsFonce = 0.0;
  double sommeFonce = 0.0;
  double meilleure = -1.0;
  int niveauSeuil = -1;
  for (int n = 0; n < 255; ++n) {
    poidsFonce += static_cast<double>(histogramme[n]);
    sommeFonce += static_cast<double>(n) * static_cast<double>(histogramme[n]);
    const double poidsClair = static_cast<double>(total) - poidsFonce;
    if (poidsFonce <= 0.0 || poidsClair <= 0.0) continue;
    const double ecart = sommeFonce / poidsFonce - (sommeTotale - sommeFonce) / poidsClair;
    const double variance = poidsFonce * poidsClair * ecart * ecart;
    if (variance > meilleure) {
      meilleure = variance;
      niveauSeuil = n;
    }
  }
  if (niveauSeuil < 0) return seuilFixe;
  // Levels up to niveauSeuil are ink: the channel sum of the next level is the threshold.
  return static_cast<int32_t>((niveauSeuil + 1) * 3 * 257);
}

void SeuilleOffscreenCretes(OffscreenPtr offscreen, int32_t seuilBas, int32_t seuilHaut) {
  if (offscreen == nullptr) return;
  const Palette& palette = PaletteDe(offscreen);
  const std::array<int, 256> niveaux = NiveauxGris(palette);
  std::array<uint8_t, 256> genre{};  // 2 ink, 1 ink on a crest, 0 paper
  for (size_t i = 0; i < genre.size(); ++i) {
    const int64_t somme = int64_t{palette[i].red} + palette[i].green + palette[i].blue;
    if (i == idxCouleurBlanc) {
      genre[i] = 0;
    } else {
      genre[i] = somme < seuilBas ? 2 : (somme < seuilHaut ? 1 : 0);
    }
  }
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const int rang = offscreen->rowBytes;
  std::vector<uint8_t> copie(static_cast<size_t>(rang) * static_cast<size_t>(hauteur));
  std::memcpy(copie.data(), offscreen->pixels, copie.size());
  auto niveau = [&](int x, int y) { return niveaux[copie[static_cast<size_t>(y) * rang + x]]; };
  constexpr int d = kDistanceCrete;
  for (int y = 0; y < hauteur; ++y) {
    uint8_t* ligne = Ligne(offscreen, y);
    for (int x = 0; x < largeur; ++x) {
      const uint8_t g = genre[copie[static_cast<size_t>(y) * rang + x]];
      bool encre = g == 2;
      if (g == 1) {
        const int n = niveau(x, y);
        const bool creteHorizontale = y >= d && y + d < hauteur && niveau(x, y - d) > n && niveau(x, y + d) > n;
        const bool creteVerticale = x >= d && x + d < largeur && niveau(x - d, y) > n && niveau(x + d, y) > n;
        encre = creteHorizontale || creteVerticale;
      }
      ligne[x] = encre ? idxCouleurNoir : idxCouleurBlanc;
    }
  }
}

namespace {

/// Ink table of a threshold: true for the colour indexes SeuilleOffscreen turns black.
std::array<bool, 256> TableEncre(OffscreenPtr offscreen, int32_t seuil) {
  const Palette& palette = PaletteDe(offscreen);
  std::array<bool, 256> encre{};
  for (size_t i = 0; i < encre.size(); ++i) {
    const int64_t somme = int64_t{palette[i].red} + palette[i].green + palette[i].blue;
    encre[i] = i != idxCouleurBlanc && i != idxCouleurJaune && somme < seuil;
  }
  return encre;
}

/// Index of the most frequent length in `comptes` from `debut` on, or 0 when all are zero.
int ModeComptes(const std::vector<int64_t>& comptes, size_t debut) {
  int mode = 0;
  int64_t meilleur = 0;
  for (size_t n = debut; n < comptes.size(); ++n) {
    if (comptes[n] > meilleur) {
      meilleur = comptes[n];
      mode = static_cast<int>(n);
    }
  }
  return mode;
}

}  // namespace

float EstimeInterlignePage(OffscreenPtr offscreen, int32_t seuil) {
  if (offscreen == nullptr || offscreen->width <= 0 || offscreen->height <= 0) return 0.0f;
  const std::array<bool, 256> encre = TableEncre(offscreen, seuil);
  const int largeur = offscreen->width;
  const int pas = std::max(1, largeur / kColonnesEstimationInterligne);
  const int nbColonnes = (largeur + pas - 1) / pas;
  // Per sampled column: the colour of the run in progress, its length, and whether a black run
  // has ended above it (a white run counts only between two black runs).
  std::vector<uint8_t> noir(static_cast<size_t>(nbColonnes), 0);
  std::vector<uint8_t> apresNoir(static_cast<size_t>(nbColonnes), 0);
  std::vector<int> longueur(static_cast<size_t>(nbColonnes), 0);
  std::vector<int64_t> blancs(static_cast<size_t>(kRunMaxEstimationInterligne) + 1, 0);
  std::vector<int64_t> noirs(static_cast<size_t>(kRunMaxEstimationInterligne) + 1, 0);
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    for (int c = 0; c < nbColonnes; ++c) {
      const uint8_t pixelNoir = encre[ligne[c * pas]] ? 1 : 0;
      if (y > 0 && pixelNoir != noir[c]) {
        const int L = longueur[c];
        if (L <= kRunMaxEstimationInterligne) {
          if (noir[c] != 0) {
            ++noirs[static_cast<size_t>(L)];
          } else if (apresNoir[c] != 0) {
            ++blancs[static_cast<size_t>(L)];
          }
        }
        if (noir[c] != 0) apresNoir[c] = 1;
        longueur[c] = 0;
      }
      noir[c] = pixelNoir;
      ++longueur[c];
    }
  }
  const int epaisseur = ModeComptes(noirs, 1);
  const int blanc = ModeComptes(blancs, 2);
  if (epaisseur == 0 || blanc == 0) return 0.0f;
  return static_cast<float>(epaisseur + blanc);
}

OffscreenPtr ReduitOffscreen(OffscreenPtr offscreen, double facteur) {
  if (offscreen == nullptr || facteur <= 1.0) return nullptr;
  const int largeur = std::max(1, static_cast<int>(offscreen->width / facteur));
  const int hauteur = std::max(1, static_cast<int>(offscreen->height / facteur));
  OffscreenPtr reduite = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (reduite == nullptr) return nullptr;
  const std::array<int, 256> niveaux = NiveauxGris(PaletteDe(offscreen));
  // Index of every grey level in the reduced page's palette.
  const Palette& paletteReduite = PaletteDe(reduite);
  std::array<uint8_t, 256> indexNiveau{};
  for (int n = 0; n < 256; ++n) {
    const auto canal = static_cast<uint16_t>(n * 257);
    indexNiveau[static_cast<size_t>(n)] = Color2Index(paletteReduite, RGBColor{canal, canal, canal});
  }
  indexNiveau[255] = idxCouleurBlanc;
  indexNiveau[0] = idxCouleurNoir;
  std::vector<int> debutColonne(static_cast<size_t>(largeur) + 1);
  for (int x = 0; x <= largeur; ++x) {
    debutColonne[static_cast<size_t>(x)] =
        std::min<int>(offscreen->width, static_cast<int>(int64_t{x} * offscreen->width / largeur));
  }
  std::vector<int64_t> sommes(static_cast<size_t>(largeur));
  for (int y = 0; y < hauteur; ++y) {
    const int y0 = static_cast<int>(int64_t{y} * offscreen->height / hauteur);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * offscreen->height / hauteur));
    std::fill(sommes.begin(), sommes.end(), 0);
    for (int sy = y0; sy < y1; ++sy) {
      const uint8_t* source = Ligne(offscreen, sy);
      for (int x = 0; x < largeur; ++x) {
        int64_t somme = 0;
        for (int sx = debutColonne[static_cast<size_t>(x)]; sx < debutColonne[static_cast<size_t>(x) + 1]; ++sx) {
          somme += niveaux[source[sx]];
        }
        sommes[static_cast<size_t>(x)] += somme;
      }
    }
    uint8_t* destination = Ligne(reduite, y);
    for (int x = 0; x < largeur; ++x) {
      const int64_t nb = int64_t{y1 - y0} *
                         std::max(1, debutColonne[static_cast<size_t>(x) + 1] - debutColonne[static_cast<size_t>(x)]);
      destination[x] = indexNiveau[static_cast<size_t>(sommes[static_cast<size_t>(x)] / nb)];
    }
  }
  return reduite;
}

double EstimePenteLignes(OffscreenPtr offscreen) {
  if (offscreen == nullptr || offscreen->width < kBandesPente || offscreen->height <= 0) return 0.0;
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const int largeurBande = largeur / kBandesPente;
  // Row profile of black pixels in each vertical band.
  std::vector<int32_t> profils(static_cast<size_t>(kBandesPente) * static_cast<size_t>(hauteur), 0);
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < hauteur; ++y, ligne += offscreen->rowBytes) {
    for (int b = 0; b < kBandesPente; ++b) {
      const uint8_t* p = ligne + b * largeurBande;
      int32_t n = 0;
      for (int x = 0; x < largeurBande; ++x) n += p[x] == idxCouleurNoir;
      profils[static_cast<size_t>(b) * hauteur + y] = n;
    }
  }
  // The slope whose sheared row profile is the sharpest (largest sum of squares) is the lines'.
  const double centre = (kBandesPente - 1) * 0.5;
  double meilleureNettete = -1.0;
  double meilleurePente = 0.0;
  std::vector<int64_t> somme(static_cast<size_t>(hauteur));
  // Slopes from the smallest outwards, so that of equally sharp ones (slopes too small to move a
  // band by a row) the smallest is kept.
  for (int pas = 0; pas <= 2 * kPasPenteMax; ++pas) {
    const int k = pas % 2 == 0 ? pas / 2 : -(pas + 1) / 2;
    const double pente = k * kPasPente;
    std::fill(somme.begin(), somme.end(), 0);
    for (int b = 0; b < kBandesPente; ++b) {
      const int decalage = static_cast<int>(std::lround((b - centre) * largeurBande * pente));
      const int32_t* profil = profils.data() + static_cast<size_t>(b) * hauteur;
      for (int y = std::max(0, -decalage); y < hauteur && y + decalage < hauteur; ++y) {
        somme[static_cast<size_t>(y)] += profil[y + decalage];
      }
    }
    double nettete = 0.0;
    for (int64_t v : somme) nettete += static_cast<double>(v) * static_cast<double>(v);
    if (nettete > meilleureNettete) {
      meilleureNettete = nettete;
      meilleurePente = pente;
    }
  }
  return meilleurePente;
}

void RedresseOffscreen(OffscreenPtr offscreen, double pente) {
  if (offscreen == nullptr || pente == 0.0) return;
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  std::vector<uint8_t> copie(static_cast<size_t>(offscreen->rowBytes) * static_cast<size_t>(hauteur));
  std::memcpy(copie.data(), offscreen->pixels, copie.size());
  // Columns up or down: a line y = y0 + x pente becomes the row y0 (about the page's middle).
  std::vector<int> decalage(static_cast<size_t>(largeur));
  for (int x = 0; x < largeur; ++x) {
    decalage[static_cast<size_t>(x)] = static_cast<int>(std::lround((x - largeur / 2) * pente));
  }
  for (int y = 0; y < hauteur; ++y) {
    uint8_t* destination = Ligne(offscreen, y);
    for (int x = 0; x < largeur; ++x) {
      const int ys = y + decalage[static_cast<size_t>(x)];
      destination[x] = ys >= 0 && ys < hauteur ? copie[static_cast<size_t>(ys) * offscreen->rowBytes + x]
                                               : idxCouleurBlanc;
    }
  }
}

float PrepareReconnaissance(OffscreenPtr* offscreen, bool seuillee, int32_t seuilFixe) {
  if (offscreen == nullptr || *offscreen == nullptr) return 1.0f;
  float facteur = 1.0f;
  int32_t seuil = seuillee ? kSeuilSommeMax : CalculeSeuilPage(*offscreen, seuilFixe);
  float interligne = EstimeInterlignePage(*offscreen, seuil);
  if (!seuillee) {
    if (interligne > kInterligneMaxReconnaissance) {
      const double reduction = interligne / kInterligneCibleReduction;
      OffscreenPtr reduite = ReduitOffscreen(*offscreen, reduction);
      if (reduite != nullptr) {
        facteur = static_cast<float>(static_cast<double>((*offscreen)->width) / reduite->width);
        interligne /= facteur;
        DisposeOffscreen(offscreen);
        *offscreen = reduite;
        // The averaged page is grey: it gets its own threshold.
        seuil = CalculeSeuilPage(*offscreen, seuilFixe);
      }
    }
    // A grey page: plain ink up to the lower of the page's threshold and the fixed one, and faint
    // thin strokes (a blurred staff line) up to the higher one where they are darker than the
    // paper on both sides; a black-and-white page keeps its one threshold.
    if (seuil == seuilFixe) {
      SeuilleOffscreen(*offscreen, seuil);
    } else {
      SeuilleOffscreenCretes(*offscreen, std::min(seuil, seuilFixe), std::max(seuil, seuilFixe));
    }
  }
  if (interligne <= 0.0f) return facteur;
  const double pente = EstimePenteLignes(*offscreen);
  if (std::fabs(pente) * (*offscreen)->width >= kDeriveMinRedressement * interligne) {
    RedresseOffscreen(*offscreen, pente);
  }
  return facteur;
}

void SetBlackOffscreen(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return;
  TableCouleurs table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  table[idxCouleurGris] = idxCouleurNoir;
  AppliqueTable(offscreen, table);
}

void SwitchColorOffscreen(OffscreenPtr offscreen, uint8_t a, uint8_t b) {
  if (offscreen == nullptr) return;
  TableCouleurs table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  table[a] = b;
  table[b] = a;
  AppliqueTable(offscreen, table);
}

void MangeMargeOffscreen(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return;
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;

  // Columns: one pass counts every column's black pixels, a second paints the dense ones.
  std::vector<int> noirsColonne(static_cast<size_t>(largeur), 0);
  const uint8_t* ligneLue = offscreen->pixels;
  for (int y = 0; y < hauteur; ++y, ligneLue += offscreen->rowBytes) {
    for (int x = 0; x < largeur; ++x) noirsColonne[static_cast<size_t>(x)] += ligneLue[x] == idxCouleurNoir;
  }
  std::vector<int> colonnesDenses;
  for (int x = 0; x < largeur; ++x) {
    if (Densite(noirsColonne[static_cast<size_t>(x)], hauteur) > kDensiteMarge) colonnesDenses.push_back(x);
  }
  if (!colonnesDenses.empty()) {
    uint8_t* ligne = offscreen->pixels;
    for (int y = 0; y < hauteur; ++y, ligne += offscreen->rowBytes) {
      for (int x : colonnesDenses) {
        if (ligne[x] == idxCouleurNoir) ligne[x] = idxCouleurJaune;
      }
    }
  }

  // Top rows: dense rows are painted; up to 21 lighter rows are crossed between them; a row
  // without any black pixel ends the pass.
  int patience = kPatienceMargeHaut;
  for (int y = 0; y < hauteur; ++y) {
    uint8_t* ligne = Ligne(offscreen, y);
    const int densite = Densite(NoirsLigne(ligne, largeur), largeur);
    if (densite > kDensiteMarge) {
      PeintLigne(ligne, largeur);
      patience = kPatienceMargeHaut;
      continue;
    }
    if (densite == 0 || patience < 0) break;
    --patience;
  }

  // Bottom rows: painted upwards while they are dense.
  for (int y = hauteur - 1; y >= 0; --y) {
    uint8_t* ligne = Ligne(offscreen, y);
    if (Densite(NoirsLigne(ligne, largeur), largeur) <= kDensiteMarge) break;
    PeintLigne(ligne, largeur);
  }
}

void DepoussiereOffscreen(OffscreenPtr offscreen, int16_t niveau) {
  if (offscreen == nullptr || niveau <= 0) return;  // every component counts at least 1
  std::vector<PasMarche> pile;
  pile.reserve(static_cast<size_t>(niveau) + 1);
  uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < offscreen->height; ++y, ligne += offscreen->rowBytes) {
    for (int x = 0; x < offscreen->width; ++x) {
      const uint8_t c = ligne[x];
      if (CompteComposante(offscreen, x, y, c, niveau, pile) > niveau) continue;
      RemplitRegion(offscreen, x, y, c, c == idxCouleurNoir ? idxCouleurBlanc : idxCouleurNoir, pile);
    }
  }
}

bool DoOrientationEtInversion(FichierScan& entree, OffscreenPtr* offscreen) {
  if (offscreen == nullptr || *offscreen == nullptr) return false;
  if (entree.nbRotations == 2) {
    DoMiroirVertical(*offscreen);
  } else if (entree.nbRotations != 0) {
    OffscreenPtr tourne =
        entree.nbRotations == 1 ? DoRotation90Horaire(*offscreen) : DoRotation90AntiHoraire(*offscreen);
    DisposeOffscreen(offscreen);
    if (tourne == nullptr) return false;
    *offscreen = tourne;
  }
  if (entree.inverseVideo == -1) entree.inverseVideo = DoEvalueProportionNoir(*offscreen) > 50.0f ? 1 : 0;
  if (entree.inverseVideo == 1) DoInverseNoirBlanc(*offscreen);
  return true;
}

OffscreenPtr AppliqueOperationsFichier(FichierScan& entree, int16_t* statut) {
  OffscreenPtr page = nullptr;
  const int16_t resultat = ChargeFichierScan(entree, &page);
  if (statut != nullptr) *statut = resultat;
  if (resultat != CHARGE_OK) {
    AlerteStatutChargement(resultat, entree);
    return nullptr;
  }
  if (entree.isSeuillage) SeuilleOffscreen(page, entree.seuil);
  if (entree.mangeMarge) MangeMargeOffscreen(page);
  if (entree.depoussiere) DepoussiereOffscreen(page, entree.niveauMangePoussiere);
  return page;
}

OffscreenPtr PrepareFichierScan(FichierScan& entree, bool rechargeForcee) {
  if (rechargeForcee) OublieCache(entree);
  std::string chemin = CheminFichierScan(entree);
  int64_t date = FileModificationTime(chemin);
  if (entree.ftemp != nullptr) {
    if (date == entree.dateComplete) {
      OffscreenPtr page = PopOffscreen(entree.ftemp);
      if (page != nullptr) return page;
    }
    // An outdated cache, or one that can no longer be read: prepare the page again.
    OublieCache(entree);
  }
  OffscreenPtr page = AppliqueOperationsFichier(entree);
  if (page == nullptr) return nullptr;
  if (CheminFichierScan(entree) != chemin) {  // found in the project's folder instead
    chemin = CheminFichierScan(entree);
    date = FileModificationTime(chemin);
  }
  entree.ftemp = PutOffscreenToFile(page);  // a page without a cache is prepared again next time
  entree.dateComplete = date;
  entree.date = static_cast<uint32_t>(date / 1000000000);
  return page;
}
