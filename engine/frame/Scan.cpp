#include "engine/frame/Scan.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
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

/// A step of the walk that reaches pixels through their address.
struct PasPointeur {
  uint8_t* pixel;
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

// Despeckling by labelled components.
//
// The walk above counts the simple paths starting at its pixel (it gives pixels back on leaving,
// so another branch enters them again), stopping past the level. That count is at least the size
// of the component, and at least the count of any part of it: so a component larger than the level,
// or holding a solid block whose smallest count from any of its pixels exceeds the level, is never
// removed, whatever pixel the scan starts from. The page is labelled once (8-connected components of
// one colour, union-find over the pixels); such components are marked as kept. In the others, the
// paths that go steadily one way across the rows or columns (and up or down only one way inside a
// row or column) are simple paths counted in one pass over the component: a pixel from which there
// are more of them than the level is marked as kept too. Only the remaining pixels are walked. The
// marks hold as pixels change colour: components only grow, except the one a fill touches, whose
// pixels are labelled again and joined to their new neighbours.

/// A solid block of largeur x hauteur pixels and the smallest count of the walk from any of its
/// pixels inside it.
struct BlocPlein {
  int largeur;
  int hauteur;
  int64_t compteMinimal;
};

// Squares, then bars two pixels wide, by growing count. 2 x 8 passes every level of a page setting.
constexpr BlocPlein kCarres[] = {{2, 2, 16}, {3, 3, 665}, {4, 4, 514668}};
constexpr BlocPlein kBarres[] = {{2, 2, 16},    {3, 2, 62},     {4, 2, 278},  {5, 2, 942},
                                 {6, 2, 3542},  {7, 2, 10750},  {8, 2, 38302}};

/// The smallest block of `blocs` whose count exceeds `niveau`; largeur 0 when none does.
template <size_t N>
BlocPlein BlocCertain(const BlocPlein (&blocs)[N], int niveau) {
  for (const BlocPlein& bloc : blocs) {
    if (bloc.compteMinimal > niveau) return bloc;
  }
  return BlocPlein{0, 0, 0};
}

class Depoussiereur {
 public:
  Depoussiereur(OffscreenPtr offscreen, int niveau)
      : offscreen_(offscreen),
        largeur_(offscreen->width),
        hauteur_(offscreen->height),
        rowBytes_(offscreen->rowBytes),
        pixels_(offscreen->pixels),
        niveau_(niveau),
        carre_(BlocCertain(kCarres, niveau)),
        barre_(BlocCertain(kBarres, niveau)) {}

  /// False when the labels find no memory.
  bool Alloue() {
    const size_t nombre = static_cast<size_t>(largeur_) * static_cast<size_t>(hauteur_);
    parent_.reset(new (std::nothrow) int32_t[nombre]);
    etat_.reset(new (std::nothrow) uint8_t[nombre]());
    return parent_ != nullptr && etat_ != nullptr;
  }

  void Execute() {
    Etiquette();
    std::vector<PasMarche> pile;
    pile.reserve(static_cast<size_t>(niveau_) + 1);
    uint8_t* ligne = pixels_;
    for (int y = 0; y < hauteur_; ++y, ligne += rowBytes_) {
      for (int x = 0; x < largeur_; ++x) {
        const int32_t i = Indice(x, y);
        if (Gardee(Racine(i))) continue;
        if (etat_[i] == kPixelInconnu && niveau_ >= kNiveauCheminsMonotones) CompteCheminsMonotones(x, y);
        if (etat_[i] == kPixelGarde) continue;
        const uint8_t c = ligne[x];
        if (Compte(x, y, c) > niveau_) continue;
        Remplit(x, y, c, c == idxCouleurNoir ? idxCouleurBlanc : idxCouleurNoir, pile);
      }
    }
  }

 private:
  // parent_[i] is the index of the pixel's parent, or minus the size of its set for a root. A set is
  // always part of one component; a kept one has a size above the level. etat_[i] says whether the
  // monotone paths from the pixel were counted since its component last lost pixels, and whether
  // they passed the level.
  static constexpr uint8_t kPixelInconnu = 0;
  static constexpr uint8_t kPixelGarde = 1;
  static constexpr uint8_t kPixelAMarcher = 2;
  // Below this level a walk costs less than counting the monotone paths of its component.
  static constexpr int kNiveauCheminsMonotones = 300;

  int32_t Indice(int x, int y) const { return y * largeur_ + x; }
  uint8_t& Pixel(int32_t indice) {
    return pixels_[static_cast<ptrdiff_t>(indice / largeur_) * rowBytes_ + indice % largeur_];
  }
  bool Gardee(int32_t racine) const { return -parent_[racine] > niveau_; }

  int32_t Racine(int32_t i) {
    int32_t racine = i;
    while (parent_[racine] >= 0) racine = parent_[racine];
    while (parent_[i] >= 0) {
      const int32_t suivant = parent_[i];
      parent_[i] = racine;
      i = suivant;
    }
    return racine;
  }

  void Unit(int32_t a, int32_t b) {
    a = Racine(a);
    b = Racine(b);
    if (a == b) return;
    if (parent_[a] > parent_[b]) std::swap(a, b);  // a is the larger set
    // Kept sets count at least the level past their size: the sum is held within the type.
    parent_[a] = static_cast<int32_t>(std::max<int64_t>(int64_t{parent_[a]} + parent_[b], -std::numeric_limits<int32_t>::max()));
    parent_[b] = a;
  }

  /// Puts the new pixel i in the set of pixel j.
  void Rejoint(int32_t i, int32_t j) {
    const int32_t racine = Racine(j);
    parent_[i] = racine;
    parent_[racine] = std::max(parent_[racine] - 1, -std::numeric_limits<int32_t>::max());
  }

  void Garde(int32_t i) {
    const int32_t racine = Racine(i);
    parent_[racine] = std::min(parent_[racine], -(niveau_ + 1));
  }

  /// True when the solid block of colour c and size (largeur, hauteur) with its top-left corner at
  /// (x0, y0) lies inside the page.
  bool BlocPleinEn(int x0, int y0, int largeur, int hauteur, uint8_t c) const {
    if (x0 < 0 || y0 < 0 || x0 + largeur > largeur_ || y0 + hauteur > hauteur_) return false;
    const uint8_t* ligne = pixels_ + static_cast<ptrdiff_t>(y0) * rowBytes_;
    for (int y = 0; y < hauteur; ++y, ligne += rowBytes_) {
      for (int x = x0; x < x0 + largeur; ++x) {
        if (ligne[x] != c) return false;
      }
    }
    return true;
  }

  /// True when (x, y) lies in a solid block of its colour and of the given size.
  bool DansBlocPlein(int x, int y, int largeur, int hauteur) const {
    if (largeur == 0) return false;
    const uint8_t c = pixels_[static_cast<ptrdiff_t>(y) * rowBytes_ + x];
    for (int y0 = y - hauteur + 1; y0 <= y; ++y0) {
      for (int x0 = x - largeur + 1; x0 <= x; ++x0) {
        if (BlocPleinEn(x0, y0, largeur, hauteur, c)) return true;
      }
    }
    return false;
  }

  bool DansBlocCertain(int x, int y) const {
    return DansBlocPlein(x, y, carre_.largeur, carre_.hauteur) || DansBlocPlein(x, y, barre_.largeur, barre_.hauteur) ||
           DansBlocPlein(x, y, barre_.hauteur, barre_.largeur);
  }

  /// One pass over the page: every pixel joins its same-coloured neighbours on the left and above;
  /// runs of one colour along the rows and the columns, and the sides of the solid squares ending at
  /// each pixel, find the blocks that keep their component.
  void Etiquette() {
    const size_t largeur = static_cast<size_t>(largeur_);
    std::vector<int> carreAvant(largeur, 0), carre(largeur, 0);
    std::vector<int> courseAvant(largeur, 0), course(largeur, 0);
    std::vector<int> colonne(largeur, 0);
    const uint8_t* ligneAvant = nullptr;
    const uint8_t* ligne = pixels_;
    for (int y = 0; y < hauteur_; ++y, ligneAvant = ligne, ligne += rowBytes_) {
      for (int x = 0; x < largeur_; ++x) {
        const uint8_t c = ligne[x];
        const int32_t i = Indice(x, y);
        const bool gauche = x > 0 && ligne[x - 1] == c;
        const bool haut = ligneAvant != nullptr && ligneAvant[x] == c;
        const bool hautGauche = ligneAvant != nullptr && x > 0 && ligneAvant[x - 1] == c;
        const bool hautDroite = ligneAvant != nullptr && x + 1 < largeur_ && ligneAvant[x + 1] == c;
        // The pixel above is already joined to the others of its colour on its left and right, and
        // the pixel on the left to the one above it: one or two joins are enough.
        if (haut) {
          Rejoint(i, i - largeur_);
        } else if (gauche || hautGauche) {
          Rejoint(i, gauche ? i - 1 : i - largeur_ - 1);
          if (hautDroite) Unit(i, i - largeur_ + 1);
        } else if (hautDroite) {
          Rejoint(i, i - largeur_ + 1);
        } else {
          parent_[i] = -1;
        }
        if (c == idxCouleurRouge && (gauche || hautGauche || haut || hautDroite)) {
          // The walk marks red pixels with their own colour: two of them send it back and forth.
          Garde(i);
        }

        const size_t ux = static_cast<size_t>(x);
        course[ux] = gauche ? course[ux - 1] + 1 : 1;
        colonne[ux] = haut ? colonne[ux] + 1 : 1;
        carre[ux] = gauche && haut && hautGauche ? 1 + std::min({carre[ux - 1], carreAvant[ux], carreAvant[ux - 1]}) : 1;
        const bool barreLigne = haut && course[ux] >= barre_.largeur && courseAvant[ux] >= barre_.largeur;
        const bool barreColonne = gauche && colonne[ux] >= barre_.largeur && colonne[ux - 1] >= barre_.largeur;
        const bool blocCarre = carre_.largeur > 0 && carre[ux] >= carre_.largeur;
        if (barre_.largeur > 0 && (barreLigne || barreColonne)) Garde(i);
        if (blocCarre) Garde(i);
      }
      std::swap(carre, carreAvant);
      std::swap(course, courseAvant);
    }
  }

  /// Gathers into composante_ the 8-connected pixels of colour c around (x0, y0), marking each one's
  /// label as seen (kVu); the labels they had go to `anciens` in the same order when it is given.
  void RassembleComposante(int x0, int y0, uint8_t c, std::vector<int32_t>* anciens) {
    composante_.clear();
    auto Ajoute = [&](int32_t i) {
      if (anciens != nullptr) anciens->push_back(parent_[i]);
      parent_[i] = kVu;
      composante_.push_back(i);
    };
    Ajoute(Indice(x0, y0));
    for (size_t k = 0; k < composante_.size(); ++k) {
      const int x = composante_[k] % largeur_;
      const int y = composante_[k] / largeur_;
      for (int direction = 0; direction < 8; ++direction) {
        const int xv = x + kDx[direction];
        const int yv = y + kDy[direction];
        if (xv < 0 || yv < 0 || xv >= largeur_ || yv >= hauteur_) continue;
        const int32_t v = Indice(xv, yv);
        if (parent_[v] == kVu || pixels_[static_cast<ptrdiff_t>(yv) * rowBytes_ + xv] != c) continue;
        Ajoute(v);
      }
    }
  }

  /// Label of a pixel gathered by RassembleComposante.
  static constexpr int32_t kVu = std::numeric_limits<int32_t>::min();

  /// Fills the 4-connected region of colour c around (x0, y0) with `nouvelle` (the region lies in a
  /// component that was not kept) and labels that component again: what is left of it in colour c,
  /// and the filled pixels joined to their neighbours of the new colour.
  void Remplit(int x0, int y0, uint8_t c, uint8_t nouvelle, std::vector<PasMarche>& pile) {
    // The component, marked in the labels while it is gathered.
    RassembleComposante(x0, y0, c, nullptr);
    RemplitRegion(offscreen_, x0, y0, c, nouvelle, pile);
    for (int32_t i : composante_) {
      parent_[i] = -1;
      etat_[i] = kPixelInconnu;
    }
    for (int32_t i : composante_) {
      const int x = i % largeur_;
      const int y = i / largeur_;
      const uint8_t couleur = Pixel(i);
      for (int direction = 0; direction < 8; ++direction) {
        const int xv = x + kDx[direction];
        const int yv = y + kDy[direction];
        if (xv < 0 || yv < 0 || xv >= largeur_ || yv >= hauteur_) continue;
        if (pixels_[static_cast<ptrdiff_t>(yv) * rowBytes_ + xv] == couleur) Unit(i, Indice(xv, yv));
      }
    }
    // The rest of the old component held no block; a filled pixel may complete one.
    for (int32_t i : composante_) {
      if (Pixel(i) == nouvelle && !Gardee(Racine(i)) && DansBlocCertain(i % largeur_, i / largeur_)) Garde(i);
    }
  }

  /// The walk of CompteComposante, with pixel pointers and each step's directions tried in one
  /// loop: the same visits, the same count, the same pixels given back.
  int Compte(int x0, int y0, uint8_t c) {
    if (marche_.size() < static_cast<size_t>(niveau_) + 1) marche_.resize(static_cast<size_t>(niveau_) + 1);
    PasPointeur* const pile = marche_.data();
    ptrdiff_t decalage[8];
    for (int d = 0; d < 8; ++d) decalage[d] = kDx[d] + static_cast<ptrdiff_t>(kDy[d]) * rowBytes_;
    const unsigned largeur = static_cast<unsigned>(largeur_);
    const unsigned hauteur = static_cast<unsigned>(hauteur_);
    int compte = 1;  // the starting pixel; the level is at least 1
    uint8_t* depart = pixels_ + static_cast<ptrdiff_t>(y0) * rowBytes_ + x0;
    *depart = idxCouleurRouge;
    pile[0] = PasPointeur{depart, x0, y0, 0};
    int sommet = 0;
    while (sommet >= 0) {
      PasPointeur& pas = pile[sommet];
      bool entre = false;
      while (pas.suivant < 8) {
        const int d = pas.suivant++;
        const int x = pas.x + kDx[d];
        const int y = pas.y + kDy[d];
        if (static_cast<unsigned>(x) >= largeur || static_cast<unsigned>(y) >= hauteur) continue;
        uint8_t* voisin = pas.pixel + decalage[d];
        if (*voisin != c) continue;
        if (++compte > niveau_) {
          for (int k = sommet; k >= 0; --k) *pile[k].pixel = c;
          return compte;
        }
        *voisin = idxCouleurRouge;
        pile[++sommet] = PasPointeur{voisin, x, y, 0};
        entre = true;
        break;
      }
      if (!entre) {
        *pas.pixel = c;
        --sommet;
      }
    }
    return compte;
  }

  /// Counts, from every pixel of the component of (x0, y0), the simple paths that never step back
  /// along one axis and, between two such steps, move along the other axis one way only; four
  /// times, for the four ways along the rows and the columns. Each count is held at the level + 1.
  /// A pixel whose largest count passes the level is kept; the others are to be walked.
  void CompteCheminsMonotones(int x0, int y0) {
    const uint8_t c = pixels_[static_cast<ptrdiff_t>(y0) * rowBytes_ + x0];
    // The component; while it is counted, its labels hold each pixel's place in it (the labels it
    // had are kept in sauvegarde_).
    sauvegarde_.clear();
    RassembleComposante(x0, y0, c, &sauvegarde_);
    const size_t n = composante_.size();
    for (size_t k = 0; k < n; ++k) parent_[composante_[k]] = static_cast<int32_t>(k);
    // Place in the component of (x, y), -1 outside it.
    auto Place = [&](int x, int y) -> int32_t {
      if (x < 0 || y < 0 || x >= largeur_ || y >= hauteur_) return -1;
      if (pixels_[static_cast<ptrdiff_t>(y) * rowBytes_ + x] != c) return -1;
      return parent_[Indice(x, y)];
    };
    const int32_t plafond = niveau_ + 1;
    auto Somme = [plafond](int32_t a, int32_t b) { return std::min(plafond, a + b); };

    std::vector<int32_t>& meilleur = comptes_[0];
    meilleur.assign(n, 0);
    std::vector<int32_t>& monte = comptes_[1];
    std::vector<int32_t>& descend = comptes_[2];
    std::vector<int32_t>& suite = comptes_[3];
    // Progress along (pu), sideways along (pw).
    constexpr int kSens[4][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 1, 0}, {0, -1, 1, 0}};
    for (size_t s = 0; s < 4; ++s) {
      const int pux = kSens[s][0], puy = kSens[s][1], pwx = kSens[s][2], pwy = kSens[s][3];
      std::vector<int32_t>& libre = libres_[s];
      ordre_.resize(n);
      for (size_t k = 0; k < n; ++k) ordre_[k] = static_cast<int32_t>(k);
      auto Avance = [&](int32_t k) {
        const int x = composante_[static_cast<size_t>(k)] % largeur_;
        const int y = composante_[static_cast<size_t>(k)] / largeur_;
        return pux * x + puy * y;
      };
      auto Cote = [&](int32_t k) {
        const int x = composante_[static_cast<size_t>(k)] % largeur_;
        const int y = composante_[static_cast<size_t>(k)] / largeur_;
        return pwx * x + pwy * y;
      };
      // Furthest along first; inside a line, by the sideways coordinate.
      std::sort(ordre_.begin(), ordre_.end(), [&](int32_t a, int32_t b) {
        const int ua = Avance(a), ub = Avance(b);
        return ua != ub ? ua > ub : Cote(a) < Cote(b);
      });
      libre.assign(n, 0);
      monte.assign(n, 0);
      descend.assign(n, 0);
      suite.assign(n, 0);
      for (size_t debut = 0; debut < n;) {
        size_t fin = debut;
        while (fin < n && Avance(ordre_[fin]) == Avance(ordre_[debut])) ++fin;
        // Paths that step on to the next line at once.
        for (size_t j = debut; j < fin; ++j) {
          const size_t k = static_cast<size_t>(ordre_[j]);
          const int x = composante_[k] % largeur_;
          const int y = composante_[k] / largeur_;
          int32_t total = 0;
          for (int d = -1; d <= 1; ++d) {
            const int32_t v = Place(x + pux + d * pwx, y + puy + d * pwy);
            if (v >= 0) total = Somme(total, libre[static_cast<size_t>(v)]);
          }
          suite[k] = total;
        }
        // Moving to lower sideways coordinates: from the lowest up; to higher ones: from the highest.
        for (size_t j = debut; j < fin; ++j) {
          const size_t k = static_cast<size_t>(ordre_[j]);
          const int x = composante_[k] % largeur_;
          const int y = composante_[k] / largeur_;
          const int32_t avant = Place(x - pwx, y - pwy);
          monte[k] = Somme(1 + suite[k], avant >= 0 ? monte[static_cast<size_t>(avant)] : 0);
        }
        for (size_t j = fin; j-- > debut;) {
          const size_t k = static_cast<size_t>(ordre_[j]);
          const int x = composante_[k] % largeur_;
          const int y = composante_[k] / largeur_;
          const int32_t apres = Place(x + pwx, y + pwy);
          descend[k] = Somme(1 + suite[k], apres >= 0 ? descend[static_cast<size_t>(apres)] : 0);
        }
        for (size_t j = debut; j < fin; ++j) {
          const size_t k = static_cast<size_t>(ordre_[j]);
          const int x = composante_[k] % largeur_;
          const int y = composante_[k] / largeur_;
          const int32_t avant = Place(x - pwx, y - pwy);
          const int32_t apres = Place(x + pwx, y + pwy);
          int32_t total = Somme(1, suite[k]);
          if (avant >= 0) total = Somme(total, monte[static_cast<size_t>(avant)]);
          if (apres >= 0) total = Somme(total, descend[static_cast<size_t>(apres)]);
          libre[k] = total;
          meilleur[k] = std::max(meilleur[k], total);
        }
        debut = fin;
      }
    }
    // The first step may go any way: from each neighbour, the paths that go on away from the pixel
    // (one count of the way that leaves the pixel behind) never come back to it.
    for (size_t k = 0; k < n; ++k) {
      const int x = composante_[k] % largeur_;
      const int y = composante_[k] / largeur_;
      int32_t total = 1;
      for (int direction = 0; direction < 8; ++direction) {
        const int32_t v = Place(x + kDx[direction], y + kDy[direction]);
        if (v < 0) continue;
        int32_t plus = 0;
        for (size_t s = 0; s < 4; ++s) {
          if (kSens[s][0] * kDx[direction] + kSens[s][1] * kDy[direction] > 0) {
            plus = std::max(plus, libres_[s][static_cast<size_t>(v)]);
          }
        }
        total = Somme(total, plus);
      }
      meilleur[k] = std::max(meilleur[k], total);
    }
    for (size_t k = 0; k < n; ++k) {
      parent_[composante_[k]] = sauvegarde_[k];
      etat_[composante_[k]] = meilleur[k] > niveau_ ? kPixelGarde : kPixelAMarcher;
    }
  }

  OffscreenPtr offscreen_;
  int largeur_;
  int hauteur_;
  int rowBytes_;
  uint8_t* pixels_;
  int niveau_;
  BlocPlein carre_;
  BlocPlein barre_;
  std::unique_ptr<int32_t[]> parent_;
  std::unique_ptr<uint8_t[]> etat_;
  std::vector<int32_t> composante_;
  std::vector<int32_t> sauvegarde_;
  std::vector<int32_t> ordre_;
  std::array<std::vector<int32_t>, 4> comptes_;
  std::array<std::vector<int32_t>, 4> libres_;
  std::vector<PasPointeur> marche_;  // the walk's steps
};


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
    case CHARGE_ERREUR_TEMPORAIRE:
      Alerte(TexteMessage(MSG_ECRITURE_TEMPORAIRE), entree.nom, RaisonErreurTemporaire().c_str());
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

SeuilsPage CalculeSeuilsPage(OffscreenPtr offscreen, int32_t seuilFixe) {
  const SeuilsPage fixes{seuilFixe, seuilFixe};
  if (offscreen == nullptr) return fixes;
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
  if (nonBlancs == 0 || gris * 1000 <= nonBlancs * kPourMilleGrisPageBilevel) return fixes;
  // Otsu: the level that best separates ink from paper (largest between-class variance).
  double sommeTotale = 0.0;
  for (int n = 0; n < 256; ++n) sommeTotale += static_cast<double>(n) * static_cast<double>(histogramme[n]);
  double poidsFonce = 0.0;
  double sommeFonce = 0.0;
  double meilleure = -1.0;
  int niveauSeuil = -1;
  double moyenneEncre = 0.0;
  double moyennePapier = 0.0;
  for (int n = 0; n < 255; ++n) {
    poidsFonce += static_cast<double>(histogramme[n]);
    sommeFonce += static_cast<double>(n) * static_cast<double>(histogramme[n]);
    const double poidsClair = static_cast<double>(total) - poidsFonce;
    if (poidsFonce <= 0.0 || poidsClair <= 0.0) continue;
    const double encre = sommeFonce / poidsFonce;
    const double papier = (sommeTotale - sommeFonce) / poidsClair;
    const double ecart = encre - papier;
    const double variance = poidsFonce * poidsClair * ecart * ecart;
    if (variance > meilleure) {
      meilleure = variance;
      niveauSeuil = n;
      moyenneEncre = encre;
      moyennePapier = papier;
    }
  }
  if (niveauSeuil < 0) return fixes;
  // Levels up to niveauSeuil are ink: the channel sum of the next level is the threshold.
  SeuilsPage seuils;
  seuils.seuil = static_cast<int32_t>((niveauSeuil + 1) * 3 * 257);
  // White paper: a rendered page, whose thin lines are as dark as its other ink.
  if (moyennePapier >= kNiveauBlancFranc) {
    seuils.seuilCretes = seuils.seuil;
    return seuils;
  }
  const double niveauCretes = moyenneEncre + kPartCreteVersPapier * (moyennePapier - moyenneEncre);
  seuils.seuilCretes = std::max(seuils.seuil, static_cast<int32_t>(std::lround(niveauCretes * 3 * 257)));
  seuils.ecartCretes = static_cast<int>(std::lround(kPartEcartCrete * (moyennePapier - moyenneEncre)));
  return seuils;
}

int32_t CalculeSeuilPage(OffscreenPtr offscreen, int32_t seuilFixe) {
  return CalculeSeuilsPage(offscreen, seuilFixe).seuil;
}

void SeuilleOffscreenCretes(OffscreenPtr offscreen, int32_t seuilBas, int32_t seuilHaut, int32_t seuilFaible,
                            int ecartFaible) {
  if (offscreen == nullptr) return;
  const Palette& palette = PaletteDe(offscreen);
  const std::array<int, 256> niveaux = NiveauxGris(palette);
  // 2 ink, 1 ink on a crest, 3 ink on a crest with clearly lighter sides, 0 paper
  std::array<uint8_t, 256> genre{};
  for (size_t i = 0; i < genre.size(); ++i) {
    const int64_t somme = int64_t{palette[i].red} + palette[i].green + palette[i].blue;
    if (i == idxCouleurBlanc) {
      genre[i] = 0;
    } else {
      genre[i] = somme < seuilBas ? 2 : (somme < seuilHaut ? 1 : (somme < seuilFaible ? 3 : 0));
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
      if (g == 1 || g == 3) {
        const int n = niveau(x, y);
        const int ecart = g == 3 ? std::max(ecartFaible, 1) : 1;
        const bool creteHorizontale =
            y >= d && y + d < hauteur && niveau(x, y - d) >= n + ecart && niveau(x, y + d) >= n + ecart;
        const bool creteVerticale =
            x >= d && x + d < largeur && niveau(x - d, y) >= n + ecart && niveau(x + d, y) >= n + ecart;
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
  // Row profile of black pixels in each vertical band, counting only the pixels of thin strokes
  // (black runs of a column up to kEpaisseurMaxPente rows): the dark border of a scan, a beam or
  // a note head is a thick mass whose horizontal edges would pull the slope towards the page's
  // own rows.
  std::vector<int32_t> profils(static_cast<size_t>(kBandesPente) * static_cast<size_t>(hauteur), 0);
  const int largeurUtile = largeurBande * kBandesPente;
  std::vector<int> debutRun(static_cast<size_t>(largeurUtile), -1);
  auto fermeRun = [&](int x, int fin) {
    const int debut = debutRun[static_cast<size_t>(x)];
    if (debut < 0) return;
    debutRun[static_cast<size_t>(x)] = -1;
    if (fin - debut > kEpaisseurMaxPente) return;
    int32_t* profil = profils.data() + static_cast<size_t>(x / largeurBande) * hauteur;
    for (int y = debut; y < fin; ++y) ++profil[y];
  };
  const uint8_t* ligne = offscreen->pixels;
  for (int y = 0; y < hauteur; ++y, ligne += offscreen->rowBytes) {
    for (int x = 0; x < largeurUtile; ++x) {
      if (ligne[x] == idxCouleurNoir) {
        if (debutRun[static_cast<size_t>(x)] < 0) debutRun[static_cast<size_t>(x)] = y;
      } else {
        fermeRun(x, y);
      }
    }
  }
  for (int x = 0; x < largeurUtile; ++x) fermeRun(x, hauteur);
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
  SeuilsPage seuils = seuillee ? SeuilsPage{kSeuilSommeMax, kSeuilSommeMax} : CalculeSeuilsPage(*offscreen, seuilFixe);
  float interligne = EstimeInterlignePage(*offscreen, seuils.seuil);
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
        seuils = CalculeSeuilsPage(*offscreen, seuilFixe);
      }
    }
    // A grey page: plain ink up to the lower of the page's threshold and the fixed one, and faint
    // thin strokes (a blurred staff line) up to the higher one where they are darker than the
    // paper on both sides, and on scanned paper up to its crest threshold where they are clearly
    // darker; a black-and-white page keeps its one threshold.
    if (seuils.seuil == seuilFixe) {
      SeuilleOffscreen(*offscreen, seuils.seuil);
    } else {
      const int32_t seuilHaut = std::max(seuils.seuil, seuilFixe);
      SeuilleOffscreenCretes(*offscreen, std::min(seuils.seuil, seuilFixe), seuilHaut,
                             std::max(seuilHaut, seuils.seuilCretes), seuils.ecartCretes);
    }
  }
  if (interligne <= 0.0f) return facteur;
  // Specks are taken off before the slope is measured and the staves searched, on a speckled page
  // only (the page's area in square staff spaces sets how many specks make it one).
  const double espaceCarre = static_cast<double>(interligne) * interligne;
  const int32_t aireTache = static_cast<int32_t>(kAireMaxTacheRecon * espaceCarre);
  const double surface = static_cast<double>((*offscreen)->width) * (*offscreen)->height / espaceCarre;
  if (CompteTaches(*offscreen, aireTache) >= kDensiteMinTachesRecon * surface) EffaceTaches(*offscreen, aireTache);
  const double pente = EstimePenteLignes(*offscreen);
  if (std::fabs(pente) * (*offscreen)->width >= kDeriveMinRedressement * interligne) {
    RedresseOffscreen(*offscreen, pente);
  }
  return facteur;
}

namespace {

/// One run of member pixels along a row, and its place in the union-find over the runs: the index
/// of its parent run, or minus the area of its component for a root.
struct CourseComposante {
  int32_t y;
  int32_t debut;
  int32_t fin;
  int32_t parent;
};

int32_t RacineCourse(std::vector<CourseComposante>& courses, int32_t i) {
  int32_t racine = i;
  while (courses[static_cast<size_t>(racine)].parent >= 0) racine = courses[static_cast<size_t>(racine)].parent;
  while (courses[static_cast<size_t>(i)].parent >= 0) {
    const int32_t suivant = courses[static_cast<size_t>(i)].parent;
    courses[static_cast<size_t>(i)].parent = racine;
    i = suivant;
  }
  return racine;
}

/// Counts, and flips when `retourne`, every component of at most `aireMax` pixels whose pixels are
/// ink (`encre`) or paper (not `encre`): ink components are 8-connected and become white, paper
/// ones are 4-connected (the holes that 8-connected ink encloses) and become black. The page is
/// labelled by its runs, each joined to the runs it touches on the row above, so the cost follows
/// the number of runs, not of pixels.
/// \return the number of such components.
int32_t RetourneComposantes(OffscreenPtr offscreen, int32_t aireMax, bool encre, bool retourne) {
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const ptrdiff_t rowBytes = offscreen->rowBytes;
  uint8_t* const pixels = offscreen->pixels;
  // Ink touches the run above that ends one column before it or starts one column past it.
  const int32_t portee = encre ? 1 : 0;
  std::vector<CourseComposante> courses;
  size_t premierAvant = 0;
  size_t finAvant = 0;
  const uint8_t* ligne = pixels;
  for (int y = 0; y < hauteur; ++y, ligne += rowBytes) {
    const size_t premier = courses.size();
    size_t k = premierAvant;
    int x = 0;
    while (x < largeur) {
      if ((ligne[x] == idxCouleurNoir) != encre) {
        ++x;
        continue;
      }
      const int debut = x;
      while (x < largeur && (ligne[x] == idxCouleurNoir) == encre) ++x;
      const int fin = x - 1;
      const auto id = static_cast<int32_t>(courses.size());
      courses.push_back(CourseComposante{y, debut, fin, -(fin - debut + 1)});
      while (k < finAvant && courses[k].fin < debut - portee) ++k;
      for (size_t j = k; j < finAvant && courses[j].debut <= fin + portee; ++j) {
        int32_t a = RacineCourse(courses, id);
        int32_t b = RacineCourse(courses, static_cast<int32_t>(j));
        if (a == b) continue;
        if (courses[static_cast<size_t>(a)].parent > courses[static_cast<size_t>(b)].parent) std::swap(a, b);
        courses[static_cast<size_t>(a)].parent += courses[static_cast<size_t>(b)].parent;
        courses[static_cast<size_t>(b)].parent = a;
      }
    }
    premierAvant = premier;
    finAvant = courses.size();
  }
  int32_t retournees = 0;
  for (const CourseComposante& course : courses) {
    if (course.parent < 0 && -course.parent <= aireMax) ++retournees;
  }
  if (retourne && retournees > 0) {
    const uint8_t nouvelle = encre ? idxCouleurBlanc : idxCouleurNoir;
    for (size_t i = 0; i < courses.size(); ++i) {
      const int32_t racine = RacineCourse(courses, static_cast<int32_t>(i));
      if (-courses[static_cast<size_t>(racine)].parent > aireMax) continue;
      const CourseComposante& course = courses[i];
      std::memset(pixels + static_cast<ptrdiff_t>(course.y) * rowBytes + course.debut, nouvelle,
                  static_cast<size_t>(course.fin - course.debut + 1));
    }
  }
  return retournees;
}

}  // namespace

int32_t CompteTaches(OffscreenPtr offscreen, int32_t aireMax) {
  if (offscreen == nullptr || aireMax <= 0 || offscreen->width <= 0 || offscreen->height <= 0) return 0;
  return RetourneComposantes(offscreen, aireMax, false, false) + RetourneComposantes(offscreen, aireMax, true, false);
}

int32_t EffaceTaches(OffscreenPtr offscreen, int32_t aireMax) {
  if (offscreen == nullptr || aireMax <= 0 || offscreen->width <= 0 || offscreen->height <= 0) return 0;
  // Holes first: a speck of paper inside a head or a beam is filled before the ink's own specks
  // are counted, so that ink pierced by noise keeps its size.
  const int32_t trous = RetourneComposantes(offscreen, aireMax, false, true);
  return trous + RetourneComposantes(offscreen, aireMax, true, true);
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
  if (offscreen->width <= 0 || offscreen->height <= 0) return;
  Depoussiereur depoussiereur(offscreen, niveau);
  if (depoussiereur.Alloue()) {
    depoussiereur.Execute();
    return;
  }
  // No memory for the labels: every pixel is walked, which gives the same page, only slower.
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
      if (page != nullptr) {
        FixeResolutionPageChargee(entree.resolution);
        return page;
      }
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
