/*
 * Cuts a staff strip into shape graphs and computes, on demand, the parts of each graph. The build
 * copies the strip, scans it column by column from the staff's start, flood-fills the 8-connected
 * shape of each untaken ink pixel in red, records each of its rows as runs (centre and length),
 * then turns it green. Each graph owns one block holding its row table and runs, plus four lists
 * of parts (balls, vertical strokes, curves, horizontal strokes); a GetNb function builds its list
 * only while that count is negative. Part extraction marks runs as used so one run never feeds two
 * parts; PrepareGraphe clears those marks first.
 */
#include "engine/symbols/ExtraitFormes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/records/PageScan.h"
#include "engine/staff/RecherchePortees.h"

// The graph table of the staff being analysed, filled by the build without arguments and freed by
// LibereTableauGraphes().
TableGraphes tableGraphesPortee;
// The deepest fill stack reached by any fill so far; it only ever rises here.
int32_t profondeurMaxPileRemplissage = 0;

namespace {

// ---- Working copy of the strip ----

/// The marks painted on the working copy: ink, the shape being filled, shapes already taken, and
/// everything else. The palette's red and green serve as marks when the colour indexes are set
/// up; before that (all indexes alike) private values keep the four apart.
struct CouleursTravail {
  uint8_t noir = 0;
  // The shape being filled; turned green once its graph is built.
  uint8_t rouge = 0;
  uint8_t vert = 0;
  uint8_t fond = 0;
};

// True when v equals none of the first nb marks.
bool Distinct(uint8_t v, const uint8_t* pris, int nb) {
  for (int i = 0; i < nb; ++i) {
    if (pris[i] == v) return false;
  }
  return true;
}

/// `voulu` when it differs from the marks already taken, else the first byte that does.
uint8_t MarqueLibre(uint8_t voulu, const uint8_t* pris, int nb) {
  if (Distinct(voulu, pris, nb)) return voulu;
  for (int v = 0; v < 256; ++v) {
    if (Distinct(static_cast<uint8_t>(v), pris, nb)) return static_cast<uint8_t>(v);
  }
  return voulu;
}

CouleursTravail ChoisitCouleursTravail() {
  CouleursTravail c;
  // Black is never moved, and each later mark avoids the ones chosen before it: with every index
  // equal to 0, red becomes 1, green 2 and the background 3.
  uint8_t pris[3] = {idxCouleurNoir, 0, 0};
  c.noir = idxCouleurNoir;
  c.rouge = pris[1] = MarqueLibre(idxCouleurRouge, pris, 1);
  c.vert = pris[2] = MarqueLibre(idxCouleurVert, pris, 2);
  c.fond = MarqueLibre(idxCouleurBlanc, pris, 3);
  return c;
}

/// A copy of `bande` where ink stays ink and every other pixel becomes the background mark.
/// The strip's ink in black on `fond`; `noirsParColonne` receives the black pixels of each column.
uint8_t* CopieTravail(const VueImage& bande, const CouleursTravail& couleurs, std::vector<int32_t>& noirsParColonne) {
  // The copy keeps the strip's row stride, so the same offsets address a pixel in both.
  const size_t taille = static_cast<size_t>(bande.hauteur) * static_cast<size_t>(bande.rowBytes);
  auto* copie = new (std::nothrow) uint8_t[taille];
  if (copie == nullptr) return nullptr;
  // A negative width counts as zero columns.
  noirsParColonne.assign(static_cast<size_t>(std::max<int>(bande.largeur, 0)), 0);
  for (int y = 0; y < bande.hauteur; ++y) {
    const uint8_t* source = bande.Ligne(y);
    uint8_t* cible = copie + static_cast<size_t>(y) * bande.rowBytes;
    for (int x = 0; x < bande.largeur; ++x) {
      // Only the exact black index is ink; every other value, red or green included, becomes
      // background, so any red or green in the copy is painted by this build.
      const bool noir = source[x] == couleurs.noir;
      cible[x] = noir ? couleurs.noir : couleurs.fond;
      noirsParColonne[static_cast<size_t>(x)] += noir;
    }
  }
  return copie;
}

// ---- Shape fill ----

struct EntreePile {
  int16_t x;
  int16_t y;
  uint8_t* adresse;
};

/// The explicit stack of the fill: 5000 entries at the start of each fill, 500 more whenever it is
/// full while its capacity is at most 20000; past that, pushes are dropped. The buffer is kept from
/// one fill to the next, the capacity is not.
class PileRemplissage {
 public:
  static constexpr int32_t kCapaciteInitiale = 5000;
  static constexpr int32_t kIncrement = 500;
  static constexpr int32_t kCapaciteCroissanceMax = 20000;

  ~PileRemplissage() { std::free(entrees_); }
  // Called before each fill: the capacity, depth and count restart, while the allocation is kept.
  bool Prepare() {
    capacite_ = kCapaciteInitiale;
    nb_ = 0;
    profondeurMax_ = 0;
    return Reserve(capacite_);
  }
  void Empile(int x, int y, uint8_t* adresse) {
    if (nb_ == capacite_) {
      // Growth is allowed while the capacity is at most 20000, so capacities run 5000, 5500 and so
      // on up to 20500.
      if (capacite_ > kCapaciteCroissanceMax || !Reserve(capacite_ + kIncrement)) return;
      capacite_ += kIncrement;
    }
    entrees_[nb_++] = EntreePile{static_cast<int16_t>(x), static_cast<int16_t>(y), adresse};
    profondeurMax_ = std::max(profondeurMax_, nb_);
  }
  bool Vide() const { return nb_ == 0; }
  // Precondition: the stack is not empty.
  EntreePile Depile() { return entrees_[--nb_]; }
  int32_t ProfondeurMax() const { return profondeurMax_; }

 private:
  bool Reserve(int32_t nb) {
    // Never shrinks: a request not above the current allocation reuses it.
    if (nb <= alloue_) return true;
    void* nouveau = std::realloc(entrees_, static_cast<size_t>(nb) * sizeof(EntreePile));
    if (nouveau == nullptr) return false;
    entrees_ = static_cast<EntreePile*>(nouveau);
    alloue_ = nb;
    return true;
  }

  EntreePile* entrees_ = nullptr;
  int32_t alloue_ = 0;
  int32_t capacite_ = 0;
  int32_t nb_ = 0;
  int32_t profondeurMax_ = 0;
};

struct ResultatRemplissage {
  int32_t nbPixels = 0;
  Rect bound;  // bottom is the last row, right one past the last column
};

/// Paints the 8-connected shape through (x0, y0) red and measures it.
ResultatRemplissage RemplitForme(uint8_t* pixels, int32_t rowBytes, const Rect& aire, int x0, int y0,
                                 const CouleursTravail& couleurs, PileRemplissage& pile,
                                 std::vector<int32_t>& noirsParColonne) {
  ResultatRemplissage r;
  // The extremes start at the seed and widen with each pixel painted.
  int gauche = x0, droite = x0, haut = y0, bas = y0;
  // Entries carry their pixel's address, so a pop needs no multiplication.
  pile.Empile(x0, y0, pixels + static_cast<ptrdiff_t>(y0) * rowBytes + x0);
  while (!pile.Vide()) {
    const EntreePile e = pile.Depile();
    // A pixel can be pushed by several neighbours; only the first pop still finds it black, so
    // each pixel is painted and counted once.
    if (*e.adresse != couleurs.noir) continue;
    *e.adresse = couleurs.rouge;
    ++r.nbPixels;
    const int x = e.x, y = e.y;
    // Keeps the column's remaining ink count in step, so the column scan can stop early.
    --noirsParColonne[static_cast<size_t>(x)];
    gauche = std::min(gauche, x);
    droite = std::max(droite, x);
    haut = std::min(haut, y);
    bas = std::max(bas, y);
    // Neighbours are pushed only inside `aire` (right and bottom exclusive), so no address leaves
    // the copy.
    const bool aGauche = x > aire.left, aDroite = x < aire.right - 1;
    const bool enHaut = y > aire.top, enBas = y < aire.bottom - 1;
    uint8_t* p = e.adresse;
    if (aGauche) {
      if (enHaut) pile.Empile(x - 1, y - 1, p - rowBytes - 1);
      pile.Empile(x - 1, y, p - 1);
      if (enBas) pile.Empile(x - 1, y + 1, p + rowBytes - 1);
    }
    if (aDroite) {
      if (enHaut) pile.Empile(x + 1, y - 1, p - rowBytes + 1);
      pile.Empile(x + 1, y, p + 1);
      if (enBas) pile.Empile(x + 1, y + 1, p + rowBytes + 1);
    }
    if (enHaut) pile.Empile(x, y - 1, p - rowBytes);
    if (enBas) pile.Empile(x, y + 1, p + rowBytes);
  }
  // A shape on rows 3..5 and columns 10..12 gives {top 3, left 10, bottom 5, right 13}.
  r.bound = Rect{static_cast<int16_t>(haut), static_cast<int16_t>(gauche), static_cast<int16_t>(bas),
                 static_cast<int16_t>(droite + 1)};
  return r;
}

/// Red runs of one row of the working copy between columns gauche and droite (exclusive).
int16_t RunsRouges(const uint8_t* ligne, int gauche, int droite, uint8_t rouge, PtElt* pt) {
  // Each run is stored as its centre (first + last) / 2 and its length: columns 4..7 give x = 5
  // and length 4.
  int16_t nb = 0;
  int x = gauche;
  while (x < droite) {
    if (ligne[x] != rouge) {
      ++x;
      continue;
    }
    const int premier = x;
    while (x < droite && ligne[x] == rouge) ++x;
    const int dernier = x - 1;
    pt[nb++] = PtElt{static_cast<int16_t>((premier + dernier) / 2), static_cast<int16_t>(dernier - premier + 1), 0};
  }
  return nb;
}

/// The graph of the shape just painted red (null when it is one row high or memory runs out).
GraphElt* CreeGrapheRouge(const uint8_t* pixels, int32_t rowBytes, const ResultatRemplissage& forme,
                          uint8_t rouge) {
  const Rect& b = forme.bound;
  // Since bottom is the last row, the table holds rows top..bottom-1 only: the last row has no
  // runs, and a one-row shape gives 0 rows and no graph.
  const int16_t nbLignes = static_cast<int16_t>(b.bottom - b.top);
  if (nbLignes <= 0) return nullptr;
  const int largeur = b.right - b.left;
  // Runs of one row are separated by at least one non-red column, so a row w wide holds at most (w
  // + 1) / 2 runs; w / 2 + 1 covers that: width 5 reserves 3, the most possible.
  const int32_t place = largeur / 2 + 1;
  GraphElt* graphe = AlloueGraphe(b, nbLignes, [&](int16_t) { return place; });
  if (graphe == nullptr) return nullptr;
  // The pixel count includes the last row's pixels, which have no runs.
  graphe->nbPixAllumes = forme.nbPixels;
  for (int i = 0; i < nbLignes; ++i) {
    const uint8_t* ligne = pixels + static_cast<ptrdiff_t>(b.top + i) * rowBytes;
    graphe->ligne[i].nbPoints = RunsRouges(ligne, b.left, b.right, rouge, graphe->ligne[i].pt);
  }
  return graphe;
}

/// Turns the red pixels of the shape's rectangle (its last row included) green, so that neither
/// the column scan nor the rows of a later shape whose rectangle overlaps it see them again.
void ReteintForme(uint8_t* pixels, int32_t rowBytes, const Rect& b, const CouleursTravail& couleurs) {
  // The bottom row is included, unlike in CreeGrapheRouge, so no red is left over to be read as
  // runs of a later shape whose rectangle overlaps this one.
  for (int y = b.top; y <= b.bottom; ++y) {
    uint8_t* ligne = pixels + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int x = b.left; x < b.right; ++x) {
      if (ligne[x] == couleurs.rouge) ligne[x] = couleurs.vert;
    }
  }
}

bool AjouteGraphe(TableGraphes& table, GraphElt* graphe) {
  // Keeps each graph's index, used as idGraphe, inside int16_t.
  if (table.nbGraphes >= INT16_MAX) return false;
  // The pointer array grows by one slot per graph.
  void* nouveau = std::realloc(table.tabGraphe, static_cast<size_t>(table.nbGraphes + 1) * sizeof(GraphElt*));
  if (nouveau == nullptr) return false;
  table.tabGraphe = static_cast<GraphElt**>(nouveau);
  table.tabGraphe[table.nbGraphes++] = graphe;
  return true;
}

// ---- Part lists ----

template <typename Elt>
void LibereListe(Elt* tete) {
  while (tete != nullptr) {
    Elt* suivante = tete->suivante;
    delete tete;
    tete = suivante;
  }
}

template <typename Elt>
void ActiveListe(Elt* tete, uint8_t actif) {
  for (; tete != nullptr; tete = tete->suivante) tete->actif = actif;
}

const PtElt* Run(const GraphElt* graphe, int ligne, int index) { return &graphe->ligne[ligne].pt[index]; }

// A run reaches half its length, rounded down, on each side of its centre: length 4 at x = 5
// covers 3..7, one column more on the left than its pixels; CouvertureGraphe and the run searches
// share this reach.
bool Couvre(const PtElt& p, int x) { return x >= p.x - p.epaisseur / 2 && x <= p.x + p.epaisseur / 2; }

// ---- Balls ----

/// Which columns of each row a run covers, as one byte per pixel: the ball search asks this for
/// every column of every examined row and many rows around it, far too often to walk the runs each
/// time. Columns run from left - 1 (a run of even length reaches one column left of its first
/// pixel) to right - 1; everything outside the rows and columns is uncovered.
class CouvertureGraphe {
 public:
  // One column wider than the bound, for that extra column on the left.
  explicit CouvertureGraphe(const GraphElt* graphe)
      : gauche_(graphe->bound.left - 1), largeur_(graphe->bound.right - graphe->bound.left + 1),
        nbLignes_(graphe->nbLignes), couvert_(static_cast<size_t>(largeur_) * std::max(nbLignes_, 0), 0) {
    for (int ligne = 0; ligne < nbLignes_; ++ligne) {
      const LigneElt& l = graphe->ligne[ligne];
      uint8_t* rangee = couvert_.data() + static_cast<size_t>(ligne) * largeur_;
      for (int16_t j = 0; j < l.nbPoints; ++j) {
        // Used runs are left out, as in RecherchePointEnglobant.
        if (l.pt[j].used) continue;
        const int debut = std::max(l.pt[j].x - l.pt[j].epaisseur / 2 - gauche_, 0);
        const int fin = std::min(l.pt[j].x + l.pt[j].epaisseur / 2 - gauche_, largeur_ - 1);
        for (int c = debut; c <= fin; ++c) rangee[c] = 1;
      }
    }
  }
  /// Same answer as a free run of row `ligne` covering column x.
  bool Couvert(int x, int ligne) const {
    const int c = x - gauche_;
    // Rows or columns outside the table answer uncovered, so diagonal walks may step past the
    // edges.
    if (ligne < 0 || ligne >= nbLignes_ || c < 0 || c >= largeur_) return false;
    return couvert_[static_cast<size_t>(ligne) * largeur_ + c] != 0;
  }

 private:
  int gauche_;
  int largeur_;
  int nbLignes_;
  std::vector<uint8_t> couvert_;
};

/// Diagonal extent at column x of row `ligne` (see GetNbBouleGraphe).
int16_t EtendueDiagonale(const CouvertureGraphe& couverture, int x, int ligne, double demiInterligne) {
  // Walks up one row per step (the first step straight above, then drifting one column right per
  // step) and down the same way drifting left, each at most h steps, stopping at the first gap: a
  // fully covered walk with h = 4 gives 1 + 4 + 4 = 9.
  if (!couverture.Couvert(x, ligne)) return 0;
  int16_t etendue = 1;
  for (int u = 1; u <= demiInterligne && couverture.Couvert(x + u - 1, ligne - u); ++u) ++etendue;
  for (int v = 1; v <= demiInterligne && couverture.Couvert(x - v + 1, ligne + v); ++v) ++etendue;
  return etendue;
}

/// Keeps, from every cluster of balls closer than `rayon`, the largest one nearest to the middle
/// of the rows its size spans; the others are deleted.
void SupprimeBoulesNonMaximales(GraphElt* graphe, double rayon) {
  // Here actif means not yet handled; it is set back to 1 at the end, so the list leaves active.
  for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) b->actif = 1;
  for (;;) {
    // Each pass keeps one ball, the largest not yet handled, so there are at most nbBoules passes.
    int16_t tailleMax = -1;
    for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
      if (b->actif && b->taille > tailleMax) tailleMax = b->taille;
    }
    if (tailleMax < 0) break;
    int16_t yMin = INT16_MAX, yMax = INT16_MIN;
    for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
      if (!b->actif || b->taille != tailleMax) continue;
      yMin = std::min(yMin, b->y);
      yMax = std::max(yMax, b->y);
    }
    // Among the balls of the largest size, the one nearest the middle of their rows is kept: sizes
    // 5 at rows 10, 12 and 14 give a middle of 12 and keep row 12; ties keep the first in the
    // list.
    const double milieu = (yMin + yMax) / 2.0;
    BouleElt* gardee = nullptr;
    for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) {
      if (!b->actif || b->taille != tailleMax) continue;
      if (gardee == nullptr || std::fabs(b->y - milieu) < std::fabs(gardee->y - milieu)) gardee = b;
    }
    // The kept ball is marked handled, so it is neither deleted nor chosen again.
    gardee->actif = 0;
    for (;;) {
      BouleElt* proche = nullptr;
      BouleElt* precedent = nullptr;
      BouleElt* precedentProche = nullptr;
      int distanceMin = 0;
      for (BouleElt* b = graphe->premiereBoule; b != nullptr; precedent = b, b = b->suivante) {
        if (!b->actif) continue;
        const double dx = b->x - gardee->x, dy = b->y - gardee->y;
        // The distance is truncated before the test against rayon: 2.9 counts as 2.
        const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        if (proche == nullptr || distance < distanceMin) {
          proche = b;
          precedentProche = precedent;
          distanceMin = distance;
        }
      }
      if (proche == nullptr || distanceMin > rayon) break;
      (precedentProche ? precedentProche->suivante : graphe->premiereBoule) = proche->suivante;
      delete proche;
      --graphe->nbBoules;
    }
  }
  for (BouleElt* b = graphe->premiereBoule; b != nullptr; b = b->suivante) b->actif = 1;
}

void CalculeBoules(GraphElt* graphe) {
  graphe->nbBoules = 0;
  graphe->premiereBoule = nullptr;
  // Without a staff or rows the count becomes 0, so the ball list is not computed again.
  if (graphe->portee == nullptr || graphe->nbLignes <= 0) return;
  PrepareGraphe(graphe);
  const Rect& b = graphe->bound;
  const int largeur = b.right - b.left;
  // The staff space is taken at the graph's middle column.
  const double interligne = CalculeInterligneGraphe(graphe, static_cast<int16_t>((b.left + b.right) / 2));
  const double h = interligne / 2.0;
  const double yPremiereExacte = CalculePremiereLigneGraphe(graphe, b.left);
  const int yPremiere = static_cast<int>(yPremiereExacte);
  // The last staff line lies nbLignes staff spaces below the first.
  const int yLimite = static_cast<int>(yPremiereExacte + graphe->portee->nbLignes * 2.0 * h);
  // A ball is at most one staff space wide.
  const int tailleMax = static_cast<int>(interligne);

  auto* etendues = new (std::nothrow) int16_t[largeur];
  if (etendues == nullptr) return;
  const CouvertureGraphe couverture(graphe);
  bool plusDeMemoire = false;
  // The row top + nbLignes is the shape's last row, outside the row table: it has no runs.
  for (int y = b.top; y <= b.top + graphe->nbLignes && !plusDeMemoire; ++y) {
    // Within h of the staff's rows, only rows a whole number of half spaces from the first line
    // are examined; elsewhere every row is. With yPremiere = 20 and h = 5, row 25 (k = 1) is
    // examined and row 27 (k = 1, 5 ≠ 7) is skipped.
    if (y >= yPremiere - h && y <= yLimite + h) {
      const int d = y - yPremiere;
      const int k = static_cast<int>(d / h + 0.5);
      if (d != static_cast<int>(k * h)) continue;
    }
    const int ligne = y - b.top;
    int16_t etendueMax = 0;
    for (int c = 0; c < largeur; ++c) {
      etendues[c] = EtendueDiagonale(couverture, b.left + c, ligne, h);
      etendueMax = std::max(etendueMax, etendues[c]);
    }
    // No stretch reaches a size above the largest extent of the row: those sizes find nothing.
    for (int s = std::min<int>(tailleMax, etendueMax); s >= 3 && !plusDeMemoire; --s) {
      for (int c = 0; c < largeur; ++c) {
        int n = 0;
        while (c + n < largeur && etendues[c + n] >= s) ++n;
        if (n < s) {
          // Every column of this stretch starts a shorter one: go on after it.
          c += n;
          continue;
        }
        // Centres an s-wide window in the stretch and zeroes it so no other ball lands there: a
        // stretch of n = 7 with s = 5 starts the window one column in, and the ball sits at its
        // third column.
        c += (n - s) / 2;
        std::fill(etendues + c, etendues + c + s, int16_t{0});
        auto* boule = new (std::nothrow) BouleElt;
        if (boule == nullptr) {
          plusDeMemoire = true;
          break;
        }
        boule->x = static_cast<int16_t>(b.left + c + s / 2);
        // x is a strip column, y a row index within the graph.
        boule->y = static_cast<int16_t>(ligne);
        boule->taille = static_cast<int16_t>(s);
        boule->proba = 100;
        boule->suivante = graphe->premiereBoule;
        graphe->premiereBoule = boule;
        ++graphe->nbBoules;
      }
    }
  }
  delete[] etendues;
  // Balls within 1.5 half spaces of a kept one are merged into it.
  SupprimeBoulesNonMaximales(graphe, 1.5 * h);
}

// ---- Vertical strokes ----

/// Gap between the facing edges of two runs (negative when they overlap), with half lengths.
int EcartRuns(const PtElt& a, const PtElt& b) {
  // A at 10 with length 4 and b at 16 with length 2 give (16 - 1) - (10 + 2) = 3.
  if (b.x >= a.x) return (b.x - b.epaisseur / 2) - (a.x + a.epaisseur / 2);
  return (a.x - a.epaisseur / 2) - (b.x + b.epaisseur / 2);
}

/// Column of stroke `l` extended along its own slope to row y.
int ExtrapoleLigneVert(const LigneVertElt& l, int y) {
  // A stroke without height has no slope and keeps column x1.
  if (l.y2 == l.y1) return l.x1;
  return static_cast<int>(l.x1 + static_cast<double>(y - l.y1) * (l.x2 - l.x1) / (l.y2 - l.y1));
}

/// Joins strokes that continue one another across a short gap, until none does.
void JointLignesVert(GraphElt* graphe, double interligne) {
  bool joint = true;
  while (joint) {
    joint = false;
    // After each join both scans restart from the head, since the lengthened stroke may now
    // continue into another.
    for (LigneVertElt* a = graphe->premiereLigneVert; a != nullptr && !joint; a = a->suivante) {
      LigneVertElt* precedent = nullptr;
      for (LigneVertElt* b = graphe->premiereLigneVert; b != nullptr; precedent = b, b = b->suivante) {
        if (b == a) continue;
        // b must start at or below a's end by less than three quarters of a staff space: with a
        // staff space of 20, by fewer than 15 rows.
        const int ecart = b->y1 - a->y2;
        if (ecart < 0 || ecart >= 0.75 * interligne) continue;
        // Each stroke, extended to the other's end, must land within 3 columns of it, checked both
        // ways.
        if (std::abs(ExtrapoleLigneVert(*a, b->y1) - b->x1) >= 4) continue;
        if (std::abs(ExtrapoleLigneVert(*b, a->y2) - a->x2) >= 4) continue;
        a->x2 = b->x2;
        a->y2 = b->y2;
        a->epaisseur = static_cast<int16_t>((a->epaisseur + b->epaisseur) / 2);
        (precedent ? precedent->suivante : graphe->premiereLigneVert) = b->suivante;
        delete b;
        --graphe->nbLignesVert;
        joint = true;
        break;
      }
    }
  }
}

void CalculeLignesVert(GraphElt* graphe) {
  graphe->nbLignesVert = 0;
  graphe->premiereLigneVert = nullptr;
  if (graphe->portee == nullptr) return;
  PrepareGraphe(graphe);
  // The staff space at the graph's middle column sets the limits below.
  const double f = CalculeInterligneGraphe(graphe, static_cast<int16_t>((graphe->bound.left + graphe->bound.right) / 2));
  // Only runs shorter than f / 3 + 1 take part: with f = 20 the limit is 7.67, so runs up to 7
  // long qualify.
  const double largeurMax = f / 3.0 + 1.0;
  for (int r = 0; r < graphe->nbLignes; ++r) {
    LigneElt& ligne = graphe->ligne[r];
    for (int j = 0; j < ligne.nbPoints; ++j) {
      PtElt* premier = &ligne.pt[j];
      // A run already in a stroke neither starts nor joins another.
      if (premier->used || premier->epaisseur >= largeurMax) continue;
      PtElt* courant = premier;
      courant->used = 1;
      int32_t somme = courant->epaisseur;
      int n = 1;
      for (int suivante = r + 1; suivante < graphe->nbLignes; ++suivante) {
        const int16_t k = RecherchePointProche(graphe, courant->x, static_cast<int16_t>(suivante));
        if (k < 0) break;
        PtElt* p = &graphe->ligne[suivante].pt[k];
        // The chain ends at the first row whose nearest run drifts over 3 columns, is too wide,
        // differs in length by 3 or more, or leaves a gap of more than 1 column.
        if (std::abs(p->x - courant->x) > 3 || p->epaisseur >= largeurMax ||
            std::abs(p->epaisseur - courant->epaisseur) >= 3 || EcartRuns(*courant, *p) > 1) {
          break;
        }
        p->used = 1;
        somme += p->epaisseur;
        ++n;
        courant = p;
      }
      // Strokes of f / 4 rows or fewer are dropped while their runs stay used: with f = 20 a
      // stroke needs at least 6 rows.
      if (n <= f * 0.25) continue;
      auto* trait = new (std::nothrow) LigneVertElt;
      // When memory runs out, the strokes built so far are still joined and kept.
      if (trait == nullptr) {
        JointLignesVert(graphe, f);
        return;
      }
      trait->x1 = premier->x;
      trait->y1 = static_cast<int16_t>(r);
      trait->x2 = courant->x;
      trait->y2 = static_cast<int16_t>(r + n);
      trait->epaisseur = static_cast<int16_t>(somme / n);
      trait->suivante = graphe->premiereLigneVert;
      graphe->premiereLigneVert = trait;
      ++graphe->nbLignesVert;
    }
  }
  JointLignesVert(graphe, f);
}

// ---- Curves ----

void CalculeCourbes(GraphElt* graphe) {
  graphe->nbCourbes = 0;
  graphe->premiereCourbe = nullptr;
  PrepareGraphe(graphe);
  int i0 = 0;
  // Cuts the rows into maximal stretches with the same number of runs; each stretch of at least 4
  // rows gives one curve per run index k, following the k-th run of each row.
  while (i0 < graphe->nbLignes) {
    const int16_t nbRuns = graphe->ligne[i0].nbPoints;
    int i1 = i0 + 1;
    while (i1 < graphe->nbLignes && graphe->ligne[i1].nbPoints == nbRuns) ++i1;
    const int n = i1 - i0;
    for (int k = 0; n >= 4 && k < nbRuns; ++k) {
      auto* courbe = new (std::nothrow) CourbeElt;
      if (courbe == nullptr) return;
      // The ends are the centres of the k-th run in the first and last rows of the stretch.
      const int x1 = Run(graphe, i0, k)->x, x2 = Run(graphe, i1 - 1, k)->x;
      int plus = 0, moins = 0;
      int32_t somme = 0;
      for (int r = i0; r < i1; ++r) {
        const PtElt* p = Run(graphe, r, k);
        // The chord's column at row r; plus and moins keep how far the runs lie right and left of
        // it.
        const int corde = (r - i0) * (x2 - x1) / n + x1;
        plus = std::max(plus, p->x - corde);
        moins = std::max(moins, corde - p->x);
        somme += p->epaisseur;
      }
      courbe->x1 = static_cast<int16_t>(x1);
      courbe->y1 = static_cast<int16_t>(i0);
      courbe->x2 = static_cast<int16_t>(x2);
      courbe->y2 = static_cast<int16_t>(i1 - 1);
      courbe->deltaXPlus = static_cast<int16_t>(plus);
      courbe->deltaXMoins = static_cast<int16_t>(moins);
      // The mean run length over the stretch.
      courbe->epaisseur = static_cast<int16_t>(somme / n);
      courbe->suivante = graphe->premiereCourbe;
      graphe->premiereCourbe = courbe;
      ++graphe->nbCourbes;
    }
    i0 = i1;
  }
}

// ---- Horizontal strokes ----

/// Runs this long or longer start a horizontal stroke and carry it on.
constexpr int16_t kLongueurMinLigneHoriz = 7;
/// A stroke spanning this many rows or more is too thick to be a beam or a bar.
constexpr int kLignesMaxLigneHoriz = 10;

void CalculeLignesHoriz(GraphElt* graphe) {
  graphe->nbLignesHoriz = 0;
  graphe->premiereLigneHoriz = nullptr;
  PrepareGraphe(graphe);
  for (int i = 0; i < graphe->nbLignes; ++i) {
    LigneElt& ligne = graphe->ligne[i];
    for (int j = 0; j < ligne.nbPoints; ++j) {
      PtElt* premier = &ligne.pt[j];
      // Only free runs at least 7 long start a stroke.
      if (premier->used || premier->epaisseur < kLongueurMinLigneHoriz) continue;
      premier->used = 1;
      PtElt* dernier = premier;
      int n = 1;
      for (int r = i + 1; r < graphe->nbLignes; ++r) {
        // Follows downwards the run covering the last centre, or else the nearest, while it stays
        // at least 7 long.
        const int16_t k = RecherchePointProche(graphe, dernier->x, static_cast<int16_t>(r));
        if (k < 0 || graphe->ligne[r].pt[k].epaisseur < kLongueurMinLigneHoriz) break;
        dernier = &graphe->ligne[r].pt[k];
        dernier->used = 1;
        ++n;
      }
      // Strokes of 10 rows or more are dropped, but their runs stay used and start no other
      // stroke.
      if (n >= kLignesMaxLigneHoriz) continue;
      auto* trait = new (std::nothrow) LigneHorizElt;
      if (trait == nullptr) return;
      const int c1 = premier->x, l1 = premier->epaisseur, c2 = dernier->x, l2 = dernier->epaisseur;
      // Here the thickness is the number of rows.
      trait->epaisseur = static_cast<int16_t>(n);
      trait->y1 = static_cast<int16_t>(i);
      trait->y2 = static_cast<int16_t>(i + n - 1);
      // x1 and x2 are the outer ends: when the top run's right end lies right of the bottom run's,
      // x1 is the top's right end and x2 the bottom's left end; otherwise the top's left end and
      // the bottom's right end.
      if (c1 + l1 / 2 > c2 + l2 / 2) {
        trait->x1 = static_cast<int16_t>(c1 + l1 / 2);
        trait->x2 = static_cast<int16_t>(c2 - l2 / 2);
      } else {
        trait->x1 = static_cast<int16_t>(c1 - l1 / 2);
        trait->x2 = static_cast<int16_t>(c2 + l2 / 2);
      }
      trait->suivante = graphe->premiereLigneHoriz;
      graphe->premiereLigneHoriz = trait;
      ++graphe->nbLignesHoriz;
    }
  }
}

}  // namespace

// ---- Graph records ----

GraphElt* AlloueGraphe(const Rect& bound, int16_t nbLignes, const std::function<int32_t(int16_t)>& place) {
  // One block holds the nbLignes row records followed by every row's runs; place(i) is the run
  // room of row i, and it is called twice, so it must give the same answer both times.
  if (nbLignes < 0) return nullptr;
  int64_t nbRuns = 0;
  for (int16_t i = 0; i < nbLignes; ++i) nbRuns += place(i);
  const size_t octets = static_cast<size_t>(nbLignes) * sizeof(LigneElt) + static_cast<size_t>(nbRuns) * sizeof(PtElt);
  void* bloc = nullptr;
  // With zero rows no block is allocated and ligne stays null.
  if (nbLignes > 0) {
    // calloc starts every run with its used flag clear.
    bloc = std::calloc(1, octets);
    if (bloc == nullptr) return nullptr;
  }
  auto* graphe = new (std::nothrow) GraphElt;
  if (graphe == nullptr) {
    std::free(bloc);
    return nullptr;
  }
  graphe->bound = bound;
  graphe->boundTravail = bound;
  graphe->nbLignes = nbLignes;
  graphe->ligne = static_cast<LigneElt*>(bloc);
  // The run pool begins right after the row records.
  auto* runs = reinterpret_cast<PtElt*>(static_cast<LigneElt*>(bloc) + nbLignes);
  for (int16_t i = 0; i < nbLignes; ++i) {
    graphe->ligne[i].nbPoints = 0;
    graphe->ligne[i].pt = runs;
    runs += place(i);
  }
  return graphe;
}

// ---- Staff geometry at strip columns ----

double CalculeInterligneBande(const PorteeScan& portee, int16_t x) {
  // A strip column becomes a staff column by the gap between the left edges of the two areas.
  const int dx = portee.airePorteeDansOffscreenGeneral.left - portee.airePorteeAnalyse.left;
  return CalculeInterlignePortee(portee, static_cast<int16_t>(x + dx));
}

double CalculePremiereLigneBande(const PorteeScan& portee, int16_t x) {
  const int dx = portee.airePorteeDansOffscreenGeneral.left - portee.airePorteeAnalyse.left;
  const int dy = portee.airePorteeAnalyse.top - portee.airePorteeDansOffscreenGeneral.top;
  return CalculePremiereLignePortee(portee, static_cast<int16_t>(x + dx)) + dy;
}

double CalculeInterligneGraphe(const GraphElt* graphe, int16_t x) {
  // Without a staff, 1.0 and 0.0 are returned as neutral values.
  if (graphe == nullptr || graphe->portee == nullptr) return 1.0;
  return CalculeInterligneBande(*graphe->portee, x);
}

double CalculePremiereLigneGraphe(const GraphElt* graphe, int16_t x) {
  if (graphe == nullptr || graphe->portee == nullptr) return 0.0;
  return CalculePremiereLigneBande(*graphe->portee, x);
}

// ---- Table ----

bool ConstruitTableauGraphes(const VueImage& bande, const PorteeScan& portee, TableGraphes& table) {
  // portee and aireTravail are set even when the strip is empty.
  LibereTableauGraphes(table);
  table.portee = &portee;
  table.aireTravail = Rect{0, 0, bande.hauteur, bande.largeur};
  if (bande.Vide()) return false;
  const CouleursTravail couleurs = ChoisitCouleursTravail();
  // Black pixels still to be taken in each column: a column is left as soon as it has none.
  std::vector<int32_t> noirsParColonne;
  uint8_t* copie = CopieTravail(bande, couleurs, noirsParColonne);
  if (copie == nullptr) return false;
  PileRemplissage pile;
  const Rect aire = table.aireTravail;
  // Seeds are taken only from the staff's first column on; a shape reaching further left is still
  // filled whole.
  const int debut = std::max(0, portee.airePortee.left - portee.airePorteeDansOffscreenGeneral.left);
  bool ok = true;
  // Columns are scanned left to right, each top to bottom, so graphs are numbered by the column
  // and then the row of the first ink pixel met; those numbers become idGraphe.
  for (int x = debut; x < aire.right && ok; ++x) {
    uint8_t* p = copie + x;
    // A column is left as soon as its remaining ink count reaches 0.
    for (int y = aire.top; y < aire.bottom && noirsParColonne[static_cast<size_t>(x)] > 0; ++y, p += bande.rowBytes) {
      if (*p != couleurs.noir) continue;
      if (!pile.Prepare()) {
        ok = false;
        break;
      }
      const ResultatRemplissage forme = RemplitForme(copie, bande.rowBytes, aire, x, y, couleurs, pile, noirsParColonne);
      profondeurMaxPileRemplissage = std::max(profondeurMaxPileRemplissage, pile.ProfondeurMax());
      GraphElt* graphe = CreeGrapheRouge(copie, bande.rowBytes, forme, couleurs.rouge);
      // The red goes in every case, even without a graph, else a later overlapping shape would
      // read it as its own runs.
      ReteintForme(copie, bande.rowBytes, forme.bound, couleurs);
      if (graphe == nullptr) continue;
      graphe->portee = &portee;
      graphe->table = &table;
      // On failure the graph is freed here, while the graphs already added stay in the table.
      if (!AjouteGraphe(table, graphe)) {
        LibereGraphe(graphe);
        ok = false;
        break;
      }
    }
  }
  delete[] copie;
  return ok;
}

bool ConstruitTableauGraphes() {
  LibereTableauGraphes(tableGraphesPortee);
  if (pageScan.offscreenPortee == nullptr || pageScan.indexPortee < 0 || pageScan.indexPortee >= pageScan.nbPortees) {
    return false;
  }
  return ConstruitTableauGraphes(VueOffscreen(pageScan.offscreenPortee), PorteeScanIndex(pageScan.indexPortee),
                                 tableGraphesPortee);
}

void LibereTableauGraphes(TableGraphes& table) {
  // Each graph is freed with its part lists and its row block.
  for (int16_t i = 0; i < table.nbGraphes; ++i) LibereGraphe(table.tabGraphe[i]);
  std::free(table.tabGraphe);
  table.tabGraphe = nullptr;
  table.nbGraphes = 0;
}

void LibereTableauGraphes() { LibereTableauGraphes(tableGraphesPortee); }

GraphElt* RechercheGrapheSelonPoint(const TableGraphes& table, int16_t x, int16_t y) {
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    GraphElt* g = table.tabGraphe[i];
    // The first graph in table order whose bound holds the point wins; bottom counts as inside,
    // right does not.
    if (x >= g->bound.left && x < g->bound.right && y >= g->bound.top && y <= g->bound.bottom) return g;
  }
  return nullptr;
}

GraphElt* RechercheGrapheSelonPoint(int16_t x, int16_t y) { return RechercheGrapheSelonPoint(tableGraphesPortee, x, y); }

// ---- One graph ----

void LibereGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return;
  LibereListe(graphe->premiereBoule);
  LibereListe(graphe->premiereLigneVert);
  LibereListe(graphe->premiereCourbe);
  LibereListe(graphe->premiereLigneHoriz);
  std::free(graphe->ligne);
  delete graphe;
}

void LibereCourbes(CourbeElt* courbes) { LibereListe(courbes); }

void SetActiviteGraphe(GraphElt* graphe, uint8_t actif) {
  if (graphe == nullptr) return;
  graphe->actif = actif;
  ActiveListe(graphe->premiereBoule, actif);
  ActiveListe(graphe->premiereLigneVert, actif);
  ActiveListe(graphe->premiereCourbe, actif);
  ActiveListe(graphe->premiereLigneHoriz, actif);
  // The working bound and the counter go back to their starting values.
  graphe->boundTravail = graphe->bound;
  graphe->compteurTmp = 0;
}

void PrepareGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return;
  for (int16_t i = 0; i < graphe->nbLignes; ++i) {
    LigneElt& ligne = graphe->ligne[i];
    // Clears the used marks, so each part extraction starts with every run free.
    for (int16_t j = 0; j < ligne.nbPoints; ++j) ligne.pt[j].used = 0;
  }
}

int16_t GetNbBouleGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return 0;
  // Computed only while the count is negative; once set it is at least 0, so later calls return
  // the stored list.
  if (graphe->nbBoules < 0) CalculeBoules(graphe);
  return graphe->nbBoules;
}

int16_t GetNbLigneVertGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return 0;
  if (graphe->nbLignesVert < 0) CalculeLignesVert(graphe);
  return graphe->nbLignesVert;
}

int16_t GetNbCourbeGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return 0;
  if (graphe->nbCourbes < 0) CalculeCourbes(graphe);
  return graphe->nbCourbes;
}

int16_t GetNbLigneHorizGraphe(GraphElt* graphe) {
  if (graphe == nullptr) return 0;
  if (graphe->nbLignesHoriz < 0) CalculeLignesHoriz(graphe);
  return graphe->nbLignesHoriz;
}

// ---- Runs ----

int16_t RecherchePointEnglobant(const GraphElt* graphe, int16_t x, int16_t ligne) {
  // A null graph or a row out of range gives -1.
  if (graphe == nullptr || ligne < 0 || ligne >= graphe->nbLignes) return -1;
  const LigneElt& l = graphe->ligne[ligne];
  for (int16_t j = 0; j < l.nbPoints; ++j) {
    // The first free run of the row, in row order, whose reach covers x.
    if (!l.pt[j].used && Couvre(l.pt[j], x)) return j;
  }
  return -1;
}

int16_t RecherchePointProche(const GraphElt* graphe, int16_t x, int16_t ligne) {
  const int16_t englobant = RecherchePointEnglobant(graphe, x, ligne);
  if (englobant >= 0 || graphe == nullptr || ligne < 0 || ligne >= graphe->nbLignes) return englobant;
  const LigneElt& l = graphe->ligne[ligne];
  int16_t meilleur = -1;
  int distanceMin = 0;
  for (int16_t j = 0; j < l.nbPoints; ++j) {
    if (l.pt[j].used) continue;
    const int distance = std::abs(l.pt[j].x - x);
    // Of runs at equal distance, the first in row order is kept.
    if (meilleur < 0 || distance < distanceMin) {
      meilleur = j;
      distanceMin = distance;
    }
  }
  return meilleur;
}
