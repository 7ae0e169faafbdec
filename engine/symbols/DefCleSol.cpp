#include "engine/symbols/DefCleSol.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

// Run counts of a G clef read from top to bottom: the top of the loop, the loop, where it crosses
// the stem, stem and curve apart, the body around the stem and the tail. Lengths in percent of
// the interline.
constexpr EntreeTransition kTransitionCleSol[] = {
    {0, 1, 100, 5, 100},
    {0, 2, 100, 50, 300},
    {0, 1, 100, 35, 200},
    {0, 2, 100, 1, 100},
    {1, 2, 300, 50, 400},
    {0, 1, 100, 5, 200},
    {kFinTableTransition, 0, 0, 0, 0},
};

/// Sizes of the small 8 of an octave clef, in interlines: it is drawn at about 0.6 of a time
/// signature digit (two interlines high), so about 1.2 interlines high and 0.9 across.
constexpr double kHauteurHuitMin = 0.6;
constexpr double kHauteurHuitMax = 1.9;
constexpr double kLargeurHuitMin = 0.35;
/// Rows past the clef's end searched for the 8, and the widest gap between them, in interlines.
constexpr double kFenetreHuit = 2.2;
constexpr double kEcartHuitMax = 0.8;
/// The clef's columns looked at to find its end: the middle of its width (its outer curls may
/// reach an accidental or a brace).
constexpr double kMargeColonnesCle = 0.2;

/// The pixels of one shape inside a window and their rectangle (bottom and right exclusive).
struct Tache {
  std::vector<std::pair<int, int>> points;
  int haut = 0, gauche = 0, bas = 0, droite = 0;
  bool auBord = false;
};

/// The 8-connected shape of `vue` through (x0, y0), kept inside rows y0w .. y1w - 1 and columns
/// x0w .. x1w - 1; auBord tells that it met the window's edge. `vu` marks the pixels taken.
Tache Remplit(const VueImage& vue, int x0, int y0, int x0w, int y0w, int x1w, int y1w, std::vector<uint8_t>& vu) {
  Tache t;
  t.haut = t.bas = y0;
  t.gauche = t.droite = x0;
  const int largeur = x1w - x0w;
  std::vector<std::pair<int, int>> pile{{x0, y0}};
  vu[static_cast<size_t>((y0 - y0w) * largeur + (x0 - x0w))] = 1;
  while (!pile.empty()) {
    const auto [x, y] = pile.back();
    pile.pop_back();
    t.points.emplace_back(x, y);
    t.haut = std::min(t.haut, y);
    t.bas = std::max(t.bas, y + 1);
    t.gauche = std::min(t.gauche, x);
    t.droite = std::max(t.droite, x + 1);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (!vue.Noir(xx, yy)) continue;
        if (xx < x0w || xx >= x1w || yy < y0w || yy >= y1w) {
          t.auBord = true;
          continue;
        }
        uint8_t& marque = vu[static_cast<size_t>((yy - y0w) * largeur + (xx - x0w))];
        if (marque != 0) continue;
        marque = 1;
        pile.emplace_back(xx, yy);
      }
    }
  }
  return t;
}

/// Number of runs of the shape's pixels down column x.
int RunsColonne(const Tache& t, int x) {
  std::vector<uint8_t> colonne(static_cast<size_t>(t.bas - t.haut), 0);
  for (const auto& [px, py] : t.points) {
    if (px == x) colonne[static_cast<size_t>(py - t.haut)] = 1;
  }
  int runs = 0;
  for (size_t k = 0; k < colonne.size(); ++k) {
    if (colonne[k] != 0 && (k == 0 || colonne[k - 1] == 0)) ++runs;
  }
  return runs;
}

bool EstUnHuit(const Tache& t, int gauche, int droite, float interligne) {
  if (t.auBord) return false;
  const int hauteur = t.bas - t.haut;
  const int largeur = t.droite - t.gauche;
  if (hauteur < kHauteurHuitMin * interligne || hauteur > kHauteurHuitMax * interligne) return false;
  if (largeur < kLargeurHuitMin * interligne || largeur > hauteur) return false;
  const int centre = (t.gauche + t.droite) / 2;
  if (centre < gauche || centre >= droite) return false;
  for (int x = centre - 1; x <= centre + 1; ++x) {
    if (RunsColonne(t, x) >= 3) return true;
  }
  return false;
}

/// An 8 drawn touching the clef's end (row `fin` is the first row past the ink, in direction sens):
/// within the last kHauteurHuitAccroche interlines of ink, the clef's columns whose last row is ink
/// cross three strokes (the 8's far stroke, its waist and its near stroke, which the clef's end may
/// join) over kColonnesHuitMin interlines side by side, where the end of a plain clef (a curl, a
/// ball) is crossed once or twice. Strokes count apart only across a white of kTrouHuitMin
/// interlines (two rows at least), and the columns must follow each other: the specks of a noisy
/// scan pierce a clef's ball with single white pixels or add a dot under it, one column wide.
constexpr double kHauteurHuitAccroche = 1.2;
constexpr double kTrouHuitMin = 0.1;
constexpr double kColonnesHuitMin = 0.25;
bool HuitAccroche(const VueImage& vue, int gauche, int droite, int fin, float interligne, int sens) {
  const int hauteur = static_cast<int>(kHauteurHuitAccroche * interligne);
  const int trouMin = std::max(2, static_cast<int>(kTrouHuitMin * interligne + 0.5));
  const int colonnesMin = std::max(2, static_cast<int>(kColonnesHuitMin * interligne + 0.5));
  int suite = 0;
  for (int x = gauche; x < droite; ++x) {
    int runs = 0;
    if (vue.Noir(x, fin - sens)) {
      int blancs = trouMin;  // white rows met since the last ink
      for (int k = 1; k <= hauteur; ++k) {
        if (vue.Noir(x, fin - sens * k)) {
          if (blancs >= trouMin) ++runs;
          blancs = 0;
        } else {
          ++blancs;
        }
      }
    }
    suite = runs >= 3 ? suite + 1 : 0;
    if (suite >= colonnesMin) return true;
  }
  return false;
}

/// The 8 past the clef's end in direction sens (-1 up, +1 down).
bool HuitDansLeSens(const VueImage& vue, int gauche, int droite, int milieu, float interligne, int sens) {
  const int marge = static_cast<int>(kMargeColonnesCle * (droite - gauche));
  const int a = gauche + marge, b = droite - marge;
  if (a >= b) return false;
  // The clef's end: the first row past it where its middle columns hold no ink.
  const int limite = static_cast<int>(8.0 * interligne);
  int y = milieu;
  if (!vue.Contient(a, y) || !vue.RangeeNoire(y, a, b)) return false;
  int pas = 0;
  while (vue.Contient(a, y) && vue.RangeeNoire(y, a, b)) {
    y += sens;
    if (++pas > limite) return false;
  }
  if (!vue.Contient(a, y)) return false;
  if (HuitAccroche(vue, gauche, droite, y, interligne, sens)) return true;
  const int profondeur = static_cast<int>(kFenetreHuit * interligne);
  const int y0w = sens > 0 ? y : std::max(0, y - profondeur);
  const int y1w = sens > 0 ? std::min<int>(vue.hauteur, y + profondeur) : y + 1;
  const int debord = static_cast<int>(0.3 * interligne);
  const int x0w = std::max(0, gauche - debord);
  const int x1w = std::min<int>(vue.largeur, droite + debord);
  if (y0w >= y1w || x0w >= x1w) return false;
  std::vector<uint8_t> vu(static_cast<size_t>((y1w - y0w) * (x1w - x0w)), 0);
  const int ecart = static_cast<int>(kEcartHuitMax * interligne);
  for (int k = 0; k < y1w - y0w; ++k) {
    const int yy = sens > 0 ? y0w + k : y1w - 1 - k;
    for (int x = x0w; x < x1w; ++x) {
      if (!vue.Noir(x, yy) || vu[static_cast<size_t>((yy - y0w) * (x1w - x0w) + (x - x0w))] != 0) continue;
      const Tache t = Remplit(vue, x, yy, x0w, y0w, x1w, y1w, vu);
      // The nearest row of the shape must lie close to the clef's end.
      const int distance = sens > 0 ? t.haut - y : y - (t.bas - 1);
      if (distance > ecart) continue;
      if (EstUnHuit(t, gauche, droite, interligne)) return true;
    }
  }
  return false;
}

}  // namespace

int16_t ChercheHuitCle(const VueImage& bande, int gauche, int droite, int milieu, float interligne) {
  if (bande.Vide() || interligne <= 0.0f || gauche >= droite) return 0;
  if (HuitDansLeSens(bande, gauche, droite, milieu, interligne, +1)) return -1;
  if (HuitDansLeSens(bande, gauche, droite, milieu, interligne, -1)) return 1;
  return 0;
}

int16_t DetermineProbPresenceCleSol(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f || !graphe->actif) return 0;
  const int largeur = graphe->bound.right - graphe->bound.left;
  if (graphe->nbLignes < 5.0 * interligne || largeur >= 6.0 * interligne ||
      largeur < static_cast<int>(1.8 * interligne)) {
    return 0;
  }
  const float proportion = ProportionPixelAllumes(graphe);
  if (proportion < 15.0f || proportion >= 50.0f) return 0;

  const int32_t score = RechercheTableTransition(graphe, kTransitionCleSol, 890, interligne);
  // The reference row is one interline above the clef's lowest row.
  pos->v = static_cast<int16_t>(graphe->bound.bottom - interligne);
  pos->h = graphe->bound.left;
  SetActiviteGraphe(graphe, 0);
  return static_cast<int16_t>(10 + score);
}
