#include "engine/symbols/DefBlanche.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

int32_t nbTestsRonde = 0;

namespace {

// Cell classes of the interior search; the number of runs of the row is added to each, so a class
// is a range: black from 100, inside from 50 to 99, outside below 50.
constexpr int16_t kCelluleNoire = 100;
constexpr int16_t kCelluleInterieure = 50;

bool EstNoire(int16_t cellule) { return cellule >= kCelluleNoire; }
bool EstInterieure(int16_t cellule) { return cellule >= kCelluleInterieure && cellule < kCelluleNoire; }

/// Four-character tag, high byte first.
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
constexpr uint32_t kTagBlanche = Tag('D', 'e', 'f', 'B');
constexpr uint32_t kTagRonde = Tag('D', 'e', 'f', 'R');

/// Classifies every cell of the graph: grille[r * largeur + c] for column left + c of row r.
std::vector<int16_t> ClassifieCellules(const GraphElt& graphe, int16_t largeur) {
  std::vector<int16_t> grille(static_cast<size_t>(largeur) * static_cast<size_t>(std::max<int16_t>(graphe.nbLignes, 0)), 0);
  for (int16_t r = 0; r < graphe.nbLignes; ++r) {
    const LigneElt& ligne = graphe.ligne[r];
    int16_t* cellules = grille.data() + static_cast<size_t>(r) * largeur;
    int dernierNoir = -1;  // index of the last run seen covering a column
    int16_t k = 0;         // first run whose covered columns do not end left of the column
    for (int16_t c = 0; c < largeur; ++c) {
      const int X = graphe.bound.left + c;
      // Runs are in increasing x and the columns they cover do not overlap.
      while (k < ligne.nbPoints && ligne.pt[k].x + ligne.pt[k].epaisseur / 2 < X) ++k;
      int couvrant = -1;
      if (k < ligne.nbPoints && ligne.pt[k].x - ligne.pt[k].epaisseur / 2 <= X) couvrant = k;
      int16_t classe = 0;
      if (couvrant >= 0) {
        classe = kCelluleNoire;
        dernierNoir = couvrant;
      } else if (dernierNoir >= 0 && dernierNoir + 1 < ligne.nbPoints) {
        classe = kCelluleInterieure;
      }
      cellules[c] = static_cast<int16_t>(classe + ligne.nbPoints);
    }
  }
  return grille;
}

/// A vertical stretch of inside cells in one column: rows y1..y2 (inclusive) and how often it was
/// found closed by black above and below.
struct Troncon {
  int16_t x = 0;
  int16_t y1 = 0;
  int16_t y2 = 0;
  int16_t fermeHaut = 0;
  int16_t fermeBas = 0;
};

/// An interior being grown, in graph columns (offsets from the graph's left) and graph rows.
struct Interieur {
  int16_t premiereColonne = 0;
  int16_t derniereColonne = 0;
  int16_t y1Dernier = 0;  // rows of the last stretch added
  int16_t y2Dernier = 0;
  int16_t haut = 0;
  int16_t bas = 0;
  int16_t fermeHaut = 0;
  int16_t fermeBas = 0;
};

/// The interiors grown so far. New interiors go to the back; every walk goes from the back, the
/// newest first.
class CroissanceInterieurs {
 public:
  explicit CroissanceInterieurs(float interligne) : f_(interligne) {}

  void Ajoute(const Troncon& t) {
    if (t.y2 < t.y1) return;
    Interieur* meilleur = nullptr;
    int meilleurScore = 0;
    for (auto it = interieurs_.rbegin(); it != interieurs_.rend(); ++it) {
      int score = 0;
      if (!Score(*it, t, &score)) continue;
      if (meilleur == nullptr || score > meilleurScore) {
        meilleur = &*it;
        meilleurScore = score;
      }
    }
    const int hauteur = t.y2 - t.y1 + 1;
    if (meilleur != nullptr && t.x - meilleur->premiereColonne <= 1.6 * f_) {
      if (hauteur >= f_ + 2.0) {
        // Too tall for one head: two heads of a column touching; each half is placed again.
        const int16_t coupe = static_cast<int16_t>(t.y1 + f_);
        Ajoute(Troncon{t.x, t.y1, coupe, t.fermeHaut, 0});
        Ajoute(Troncon{t.x, static_cast<int16_t>(t.y1 + f_ + 2.0), t.y2, 0, t.fermeBas});
        return;
      }
      meilleur->derniereColonne = t.x;
      meilleur->y1Dernier = t.y1;
      meilleur->y2Dernier = t.y2;
      meilleur->haut = std::min(meilleur->haut, t.y1);
      meilleur->bas = std::max(meilleur->bas, t.y2);
      meilleur->fermeHaut = static_cast<int16_t>(meilleur->fermeHaut + t.fermeHaut);
      meilleur->fermeBas = static_cast<int16_t>(meilleur->fermeBas + t.fermeBas);
      return;
    }
    if (hauteur > 1) interieurs_.push_back(Interieur{t.x, t.x, t.y1, t.y2, t.y1, t.y2, t.fermeHaut, t.fermeBas});
  }

  const std::vector<Interieur>& Interieurs() const { return interieurs_; }

 private:
  /// How well stretch t continues interior i; false when it does not continue it at all.
  bool Score(const Interieur& i, const Troncon& t, int* score) const {
    const int ecartColonnes = t.x - i.derniereColonne;
    const int recouvrement = std::min(t.y2, i.y2Dernier) - std::max(t.y1, i.y1Dernier) + 1;
    if (ecartColonnes < 3 && recouvrement > 0) {
      *score = 200 + recouvrement;
      return true;
    }
    // A rising interior: the stretch lies above the interior's last stretch, a little to the right.
    const int ecartLignes = i.y1Dernier - t.y2;
    if (i.derniereColonne - i.premiereColonne <= 0.75 * f_ && ecartColonnes <= f_ / 3.0 && ecartLignes >= 0 &&
        ecartLignes <= f_ / 3.0) {
      *score = 100 - (ecartColonnes + ecartLignes);
      return true;
    }
    return false;
  }

  float f_;
  std::vector<Interieur> interieurs_;
};

/// Cuts every column into stretches of inside cells, joins the close ones of a column and grows
/// the interiors from them.
void DecoupeColonnes(const std::vector<int16_t>& grille, int16_t largeur, int16_t hauteur, float interligne,
                     CroissanceInterieurs& croissance) {
  auto cellule = [&](int c, int r) { return grille[static_cast<size_t>(r) * largeur + c]; };
  for (int16_t c = 0; c < largeur; ++c) {
    bool enAttente = false;
    Troncon attente;
    int16_t r = 0;
    while (r < hauteur) {
      if (!EstInterieure(cellule(c, r))) {
        ++r;
        continue;
      }
      Troncon t;
      t.x = c;
      t.y1 = r;
      while (r < hauteur && EstInterieure(cellule(c, r))) ++r;
      t.y2 = static_cast<int16_t>(r - 1);
      t.fermeHaut = (t.y1 > 0 && EstNoire(cellule(c, t.y1 - 1))) ? 1 : 0;
      t.fermeBas = (r < hauteur && EstNoire(cellule(c, r))) ? 1 : 0;
      if (enAttente && t.y1 - attente.y2 < 4 && t.y2 - attente.y1 + 1 < interligne) {
        attente.y2 = t.y2;
        attente.fermeHaut = static_cast<int16_t>(attente.fermeHaut + t.fermeHaut);
        attente.fermeBas = static_cast<int16_t>(attente.fermeBas + t.fermeBas);
        continue;
      }
      if (enAttente) croissance.Ajoute(attente);
      attente = t;
      enAttente = true;
    }
    if (enAttente) croissance.Ajoute(attente);
  }
}

/// The merged working graph of `zone`, owned by the caller; a graph outside a table is worked on
/// as a copy of itself.
GraphElt* GrapheDeTravail(GraphElt* graphe, Rect zone, uint32_t tag) {
  if (graphe->table == nullptr) {
    GraphElt* copie = MergeGraphes(graphe, nullptr);
    if (copie != nullptr) copie->tag = tag;
    return copie;
  }
  return AjouteTousGraphesDansZone(*graphe->table, zone, false, tag);
}

int16_t Longueur(const LigneVertElt& ligne) { return static_cast<int16_t>(ligne.y2 - ligne.y1); }

/// Shortest stem of a hollow head, in staff spaces: a stem is about 3.5 spaces long.
constexpr double kTigeBlancheMin = 2.0;
/// Longest stem beyond the heads it carries, in staff spaces (excluded): longer strokes are bar
/// lines or strokes of other signs.
constexpr double kTigeBlancheMax = 5.0;
/// Longest stem of a chord of hollow heads, in staff spaces (excluded): two octaves (7 spaces)
/// between the outer heads and a stem beyond them.
constexpr double kTigeAccordBlancheMax = 12.0;
/// How far the middle of a chord head may lie beyond the ends of its stem, in staff spaces: the
/// stem starts at the head's side, half a head from its middle.
constexpr double kDebordTeteTige = 1.0;

/// The stem of the working graph: its longest active stroke, kTigeBlancheMin to
/// kTigeAccordBlancheMax interlines long, unless another stroke runs beside it over so many rows
/// that less than 2 interlines of the stem stand alone (two voices). Null when there is no such
/// stem. Every stroke looked at is spent.
LigneVertElt* TigeSeule(GraphElt* travail, float interligne) {
  GetNbLigneVertGraphe(travail);
  LigneVertElt* tige = PlusGrandeLigneVertDansForme(travail);
  if (tige == nullptr) return nullptr;
  const int16_t longueur = Longueur(*tige);
  if (longueur < kTigeBlancheMin * interligne || longueur >= kTigeAccordBlancheMax * interligne) return nullptr;
  tige->actif = 0;
  for (LigneVertElt* autre = PlusGrandeLigneVertDansForme(travail); autre != nullptr;
       autre = PlusGrandeLigneVertDansForme(travail)) {
    autre->actif = 0;
    const int communes = std::max(0, std::min(tige->y2, autre->y2) - std::max(tige->y1, autre->y1));
    if (longueur - communes < 2.0 * interligne) return nullptr;
    if (Longueur(*autre) <= interligne) break;
  }
  return tige;
}

/// Widest graph taken as the left arc of a whole note cut open by the staff lines, in staff spaces:
/// the arc is the head's thick side, about half its width (0.7 spaces seen).
constexpr double kLargeurArcRondeMax = 0.85;
/// Heights of such an arc, in staff spaces: a head fills a space (one staff space less a line) and
/// loses its top and bottom rows with the two lines around it.
constexpr double kHauteurArcRondeMin = 0.5;
constexpr double kHauteurArcRondeMax = 1.2;
/// Widths of the whole head the two arcs span, in staff spaces (whole heads are 1.3 to 2 spaces
/// wide in the fonts seen).
constexpr double kLargeurRondeMin = 1.2;
constexpr double kLargeurRondeMax = 2.2;
/// Smallest white gap between the two arcs on the head's middle row, in staff spaces: the open
/// inside of the head.
constexpr double kInterieurRondeMin = 0.3;
/// Share of the rows of the pair where both arcs show as separate runs.
constexpr double kPartLignesDeuxArcsMin = 0.6;
/// Probability of a whole note read from its two arcs: that of a closed whole head, which the note
/// assembly takes alike.
constexpr int16_t kProbRondeEnArcs = 501;

/// A whole note in a space whose top and bottom rows went with the staff lines above and below it
/// is left as two facing arcs, "( )", each its own graph. `graphe` is taken as the left arc when it
/// is narrow and about a space high, and the shapes within a head's width to its right make with
/// it a pair of runs on most rows, as wide as a whole head, open between.
/// \return kProbRondeEnArcs when found (*pos: the head's inside first column and middle row), else
///         0 (pos unchanged).
int16_t ProbRondeEnArcs(GraphElt* graphe, float interligne, Point* pos) {
  const double i = interligne;
  const int largeurArc = graphe->bound.right - graphe->bound.left;
  // One head per graph: the search asks again until the answer is 0.
  if (graphe->compteurTmp != 0) return 0;
  if (graphe->table == nullptr || largeurArc > kLargeurRondeMax * i || graphe->nbLignes < kHauteurArcRondeMin * i ||
      graphe->nbLignes > kHauteurArcRondeMax * i) {
    return 0;
  }
  // A narrow graph is the left arc alone; a wider one may hold both.
  Rect zone = graphe->bound;
  if (largeurArc <= kLargeurArcRondeMax * i) zone.right = static_cast<int16_t>(zone.left + kLargeurRondeMax * i);
  GraphElt* paire = AjouteTousGraphesDansZone(*graphe->table, zone, false, kTagRonde);
  if (paire == nullptr) return 0;
  int16_t prob = 0;
  const int largeur = paire->bound.right - paire->bound.left;
  const bool gabarit = largeur >= kLargeurRondeMin * i && largeur <= kLargeurRondeMax * i &&
                       paire->nbLignes <= kHauteurArcRondeMax * i && paire->bound.left == graphe->bound.left &&
                       std::abs(paire->bound.top - graphe->bound.top) <= 0.25 * i &&
                       std::abs(paire->bound.bottom - graphe->bound.bottom) <= 0.25 * i;
  if (gabarit && paire->nbLignes > 0) {
    int deuxArcs = 0;
    for (int16_t r = 0; r < paire->nbLignes; ++r) {
      if (paire->ligne[r].nbPoints == 2) ++deuxArcs;
    }
    const LigneElt& milieu = paire->ligne[paire->nbLignes / 2];
    if (deuxArcs >= kPartLignesDeuxArcsMin * paire->nbLignes && milieu.nbPoints == 2) {
      const int finGauche = milieu.pt[0].Fin();
      const int debutDroit = milieu.pt[1].Debut();
      if (debutDroit - finGauche - 1 >= kInterieurRondeMin * i &&
          !DansUneLigneDeLettres(*graphe, paire->bound, interligne)) {
        pos->h = static_cast<int16_t>(finGauche + 1);
        pos->v = static_cast<int16_t>(paire->bound.top + paire->nbLignes / 2);
        prob = kProbRondeEnArcs;
        ++graphe->compteurTmp;
      }
    }
  }
  LibereGraphe(paire);
  return prob;
}

/// Widest gap, in staff spaces, between a head candidate and a neighbour taken as the next letter
/// of a word: letters of a word are set a fraction of a space apart, notes at least a head apart.
constexpr double kEcartLettresMax = 0.6;
/// Largest overlap, in staff spaces, of the boxes of two neighbour letters (kerned pairs).
constexpr double kChevauchementLettresMax = 0.3;
/// Largest difference, in staff spaces, between the bottoms of two letters on one baseline: notes
/// side by side in a chord differ by half a space.
constexpr double kDecalageLigneDeBaseMax = 0.2;
/// Heights of a neighbour letter against the candidate's: from an x-height letter beside a capital
/// or ascender to the other way round (a dot after a note is smaller, a flat or sharp taller).
constexpr double kRapportHauteurLettreMin = 0.5;
constexpr double kRapportHauteurLettreMax = 2.0;
/// Narrowest neighbour letter, in staff spaces: thinner shapes are strokes, not letters.
constexpr double kLargeurLettreMin = 0.25;
/// How far, in staff spaces, a candidate must stand beyond the outer staff line to be weighed as
/// lettering: inside the staff the lines cut accidentals into head-like pieces beside the heads.
constexpr double kMargeHorsPorteeLettres = 0.2;

}  // namespace

bool DansUneLigneDeLettres(const GraphElt& graphe, const Rect& forme, float interligne) {
  const TableGraphes* table = graphe.table;
  if (table == nullptr || table->tabGraphe == nullptr || interligne <= 0.0f) return false;
  const double i = interligne;
  if (graphe.portee != nullptr && graphe.portee->nbLignes >= 2) {
    const auto x = static_cast<int16_t>((forme.left + forme.right) / 2);
    const double haut = CalculePremiereLigneGraphe(&graphe, x);
    const double bas = haut + (graphe.portee->nbLignes - 1) * CalculeInterligneGraphe(&graphe, x);
    const bool auDessus = forme.bottom < haut - kMargeHorsPorteeLettres * i;
    const bool auDessous = forme.top > bas + kMargeHorsPorteeLettres * i;
    if (!auDessus && !auDessous) return false;
  }
  const int hauteur = forme.bottom - forme.top + 1;
  for (int16_t k = 0; k < table->nbGraphes; ++k) {
    const GraphElt* autre = table->tabGraphe[k];
    if (autre == nullptr || autre == &graphe) continue;
    const Rect& b = autre->bound;
    // A neighbour stands out on one side; letters of a word may touch or overlap a little.
    int ecart = 0;
    if (b.left < forme.left && b.right < forme.right) ecart = forme.left - b.right - 1;
    else if (b.left > forme.left && b.right > forme.right) ecart = b.left - forme.right - 1;
    else continue;
    if (ecart < -kChevauchementLettresMax * i || ecart > kEcartLettresMax * i) continue;
    if (std::abs(b.bottom - forme.bottom) > kDecalageLigneDeBaseMax * i) continue;
    const int hauteurAutre = b.bottom - b.top + 1;
    if (hauteurAutre < kRapportHauteurLettreMin * hauteur || hauteurAutre > kRapportHauteurLettreMax * hauteur) continue;
    if (b.right - b.left + 1 < kLargeurLettreMin * i) continue;
    return true;
  }
  return false;
}

int16_t RechercheCorpsVides(GraphElt* graphe, float interligne, bool ronde, CorpsVide* corps) {
  if (graphe == nullptr || corps == nullptr || graphe->ligne == nullptr || interligne <= 0.0f) return 0;
  const int16_t largeur = static_cast<int16_t>(graphe->bound.right - graphe->bound.left);
  if (largeur <= 0 || graphe->nbLignes <= 0) return 0;

  const std::vector<int16_t> grille = ClassifieCellules(*graphe, largeur);
  CroissanceInterieurs croissance(interligne);
  DecoupeColonnes(grille, largeur, graphe->nbLignes, interligne, croissance);

  const int tailleMin = ronde ? static_cast<int>(0.5 * interligne) : static_cast<int>(interligne / 3.0);
  const int derniereColonneMin = static_cast<int>(0.7 * interligne);
  int16_t nb = 0;
  const std::vector<Interieur>& interieurs = croissance.Interieurs();
  for (auto it = interieurs.rbegin(); it != interieurs.rend() && nb < kMaxCorpsVides; ++it) {
    const Interieur& i = *it;
    const int largeurInterieur = i.derniereColonne - i.premiereColonne;
    const int hauteurInterieur = i.bas - i.haut;
    if (i.derniereColonne < derniereColonneMin) continue;
    if (largeurInterieur < tailleMin || hauteurInterieur < tailleMin) continue;
    if (largeurInterieur >= 1.5 * interligne || hauteurInterieur > 1.3 * interligne) continue;
    if (i.fermeHaut < 1 || i.fermeBas < 1) continue;
    corps[nb].premiereColonne = static_cast<int16_t>(graphe->bound.left + i.premiereColonne);
    corps[nb].derniereColonne = static_cast<int16_t>(graphe->bound.left + i.derniereColonne);
    corps[nb].haut = i.haut;
    corps[nb].bas = i.bas;
    ++nb;
  }
  return nb;
}

int16_t DetermineProbPresenceCorpsBlanche(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f) return 0;
  // Every call starts from a fresh graph; compteurTmp counts the heads already reported.
  const int16_t dejaTrouves = graphe->compteurTmp;
  SetActiviteGraphe(graphe, 1);
  graphe->compteurTmp = dejaTrouves;

  GetNbLigneVertGraphe(graphe);
  const LigneVertElt* tigeGraphe = PlusGrandeLigneVertDansForme(graphe);
  if (tigeGraphe == nullptr) return 0;
  if (Longueur(*tigeGraphe) < kTigeBlancheMin * interligne || Longueur(*tigeGraphe) >= kTigeAccordBlancheMax * interligne) {
    return 0;
  }

  // A narrow graph is a stem alone: its head may be a shape of its own on either side.
  Rect zone = graphe->bound;
  if (zone.right - zone.left < interligne) {
    zone.left = static_cast<int16_t>(zone.left - interligne / 3.0);
    zone.right = static_cast<int16_t>(zone.left + 4.0 * interligne / 3.0);
  }
  GraphElt* travail = GrapheDeTravail(graphe, zone, kTagBlanche);
  if (travail == nullptr) return 0;

  int16_t prob = 0;
  const LigneVertElt* tige = TigeSeule(travail, interligne);
  const int F = static_cast<int>(interligne);
  const int largeur = travail->bound.right - travail->bound.left;
  if (tige != nullptr && largeur >= F && travail->nbLignes >= F * 0.9 && largeur <= F * 3.5 &&
      !DansUneLigneDeLettres(*graphe, travail->bound, interligne)) {
    CorpsVide corps[kMaxCorpsVides];
    const int16_t nb = RechercheCorpsVides(travail, interligne, false, corps);
    // The head lies beside the stem, on the side where the graph has more room.
    const int milieu = (travail->bound.left + travail->bound.right) / 2;
    const double attendu = tige->x1 < milieu ? std::min(tige->x1, tige->x2) + 0.75 * interligne
                                             : std::max(tige->x1, tige->x2) - 0.75 * interligne;
    const int centreTige = (tige->x1 + tige->x2) / 2;
    const double attenduGauche = centreTige - 0.75 * interligne;
    auto aCoteDeTige = [&](const CorpsVide& c) {
      const bool contient = c.premiereColonne <= attendu && attendu <= c.derniereColonne;
      const bool contientGauche = c.premiereColonne <= attenduGauche && attenduGauche <= c.derniereColonne;
      return contient || contientGauche;
    };
    // A stem longer than one head's carries a chord: the rows between its outer heads do not
    // count, the stem beyond them must be as short as a single head's.
    int haut = INT16_MAX, bas = INT16_MIN;
    const double debord = kDebordTeteTige * interligne;
    for (int16_t k = 0; k < nb; ++k) {
      if (!aCoteDeTige(corps[k])) continue;
      const int centre = (corps[k].haut + corps[k].bas) / 2;
      if (centre < tige->y1 - debord || centre > tige->y2 + debord) continue;
      haut = std::min(haut, centre);
      bas = std::max(bas, centre);
    }
    const int etendueAccord = bas >= haut ? bas - haut : 0;
    const bool tigeCourte = Longueur(*tige) - etendueAccord < kTigeBlancheMax * interligne;
    int16_t rang = 0;
    for (int16_t k = 0; k < nb && tigeCourte; ++k) {
      const CorpsVide& c = corps[k];
      if (!aCoteDeTige(c)) continue;
      if (rang++ < graphe->compteurTmp) continue;
      pos->v = static_cast<int16_t>(travail->bound.top + (c.haut + c.bas) / 2);
      pos->h = c.premiereColonne;
      const int d = std::abs((c.premiereColonne + c.derniereColonne) / 2 - centreTige);
      const int decalage = std::abs(static_cast<int>(d - 0.75 * interligne));
      prob = static_cast<int16_t>(900.0 - decalage * 400.0 / interligne);
      ++graphe->compteurTmp;
      break;
    }
  }
  LibereGraphe(travail);
  return prob;
}

int16_t DetermineProbPresenceCorpsRonde(GraphElt* graphe, float interligne, Point* pos) {
  ++nbTestsRonde;
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f) return 0;
  const int16_t arcs = ProbRondeEnArcs(graphe, interligne, pos);
  if (arcs != 0) return arcs;

  // A flat graph may be the lower half of a head cut by a removed staff line: look below it too.
  Rect zone = graphe->bound;
  if (graphe->nbLignes < 1.5 * interligne) zone.bottom = static_cast<int16_t>(zone.top + 1.5 * interligne);
  GraphElt* travail = GrapheDeTravail(graphe, zone, kTagRonde);
  if (travail == nullptr) return 0;

  int16_t prob = 0;
  const int F = static_cast<int>(interligne);
  const int largeur = travail->bound.right - travail->bound.left;
  if (largeur >= 1.3 * F && largeur <= 3.2 * F && travail->nbLignes >= 0.8 * F) {
    CorpsVide corps[kMaxCorpsVides];
    const int16_t nb = RechercheCorpsVides(travail, interligne, true, corps);
    // The graph must be a column of nb heads, one interline each.
    if (std::fabs(travail->nbLignes - nb * static_cast<double>(interligne)) <= 0.5 * interligne &&
        graphe->compteurTmp < nb && !(nb == 1 && DansUneLigneDeLettres(*graphe, travail->bound, interligne))) {
      const CorpsVide& c = corps[graphe->compteurTmp];
      pos->v = static_cast<int16_t>(travail->bound.top + (c.haut + c.bas) / 2);
      pos->h = c.premiereColonne;
      ++graphe->compteurTmp;
      prob = 501;
    }
  }
  LibereGraphe(travail);
  return prob;
}
