#include "engine/music/AnalyseCroches.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"

namespace {

int16_t Tronque(double valeur) { return static_cast<int16_t>(valeur); }

// The flag at the far end of a stem, read on the strip. Lengths are in staff spaces.

/// Shortest stem read: a flagged note's stem is three spaces or more; shorter ones are a chord's
/// inner pieces or not stems.
constexpr double kTigeMinCroche = 1.5;
/// Half the window where the stem is looked for across its middle, around the head's side.
constexpr double kFenetreTige = 0.5;
/// Widest run taken for a stem: a stem is a tenth of a space or so, a head or a beam is wider.
constexpr double kEpaisseurMaxTige = 0.4;
/// Rows from the stem's end within which the flag touches the stem: its root is at the end.
constexpr double kContactCroche = 0.5;
/// Shortest run of the flag's ink back along the stem: an eighth's flag runs about three spaces,
/// a remnant of a staff line or a ledger line at the stem's end only a few rows.
constexpr double kHauteurMinCroche = 1.5;
/// Rows read back along the stem: a flag's length with some margin.
constexpr double kHauteurBoiteCroche = 3.5;
/// Rows kept clear of the head centre: the head of a short stem is not read as flag.
constexpr double kMargeTeteCroche = 0.75;
/// Longest white gap inside the flag's ink: staff-line removal cuts its thin tail where it
/// crosses a line, a line is well under a quarter space thick.
constexpr double kTrouMaxCroche = 0.25;
/// Narrowest flag, right of the stem: a flag reaches a space across, a stray bump does not.
constexpr double kLargeurMinCroche = 0.5;
/// Band right of the stem a flag never reaches (its width is about a space): ink there beside the
/// flag's rows belongs to a beam, a slur, a word or a neighbour, not to a flag.
constexpr double kDebutHorsCroche = 1.4;
constexpr double kFinHorsCroche = 1.6;
/// Column where the roots of the flags are counted, right of the stem: a root is still a fifth of
/// a space thick there while the white notch between two roots already shows.
constexpr double kColonneRacines = 0.15;
/// Rows from the stem's end where roots are counted: the second flag's root lies about a space
/// from the end, the tail of a single flag that hooks back toward the stem two and more.
constexpr double kZoneRacines = 1.5;
/// Shortest root: a speck or the tip of a tail is shorter.
constexpr double kRacineMin = 0.15;

/// Checking a flag candidate against the strip. Rows from the stem's end where the flag's root
/// touches the stem: a flag grows out of the very end, a chord's head or a word lower down leaves
/// the end bare for a space or more.
constexpr double kRacineVerifiee = 0.75;
/// Farthest a flag candidate's row may lie beyond the stem's end: the flag hangs from the end along
/// the stem; a dynamic or a word above the end is apart from it.
constexpr double kCrocheAuDelaDuBout = 0.5;
/// A flag lies right of its stem only; a pedal mark or a word the stem runs into spreads to both
/// sides (a rest of another voice beside the stem stands apart from it). Width of the band left of
/// the stem where ink joined to the stem is looked for: a letter's stroke reaches that far.
constexpr double kLargeurAutreCote = 0.75;
/// Rows of that band beyond the stem's end: a slanted stem's end is uncertain by a few rows.
constexpr double kDepassementAutreCote = 0.25;
/// Rows of that band toward the head: a flag's root region, clear of the chord's heads.
constexpr double kHauteurAutreCote = 1.0;
/// Most rows of that band that may hold ink joined to the stem: a staff-line remnant or a
/// ledger line crossing the stem is a row or two.
constexpr double kLignesMaxAutreCote = 0.3;

/// Black pixels among the columns x0 .. x1 - 1 of row y.
int NoirsDansBande(const VueImage& bande, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += bande.Noir(x, y) ? 1 : 0;
  return n;
}

/// The stem across row y near column xAttendu: of the thin black runs there, the one that runs
/// longest up and down (the thin tail of a flag beside a short stem is crossed there too), the
/// nearest on a tie. False when the row holds no thin run.
bool TigeEnTravers(const VueImage& bande, int xAttendu, int yMilieu, double il, int hauteurQueue, int* gaucheTige,
                   int* droiteTige) {
  const auto fenetre = static_cast<int>(kFenetreTige * il);
  const int portee = hauteurQueue + static_cast<int>(il);
  int gauche = -1, droite = -1, meilleurEcart = 0, meilleureHauteur = 0;
  for (int x = xAttendu - fenetre; x <= xAttendu + fenetre;) {
    if (!bande.Noir(x, yMilieu)) {
      ++x;
      continue;
    }
    int fin = x;
    while (bande.Noir(fin + 1, yMilieu)) ++fin;
    const int ecart = std::abs((x + fin) / 2 - xAttendu);
    if (fin - x + 1 <= kEpaisseurMaxTige * il) {
      int hauteur = 1;
      for (int y = yMilieu - 1; y > yMilieu - portee && bande.RangeeNoire(y, x, fin + 1); --y) ++hauteur;
      for (int y = yMilieu + 1; y < yMilieu + portee && bande.RangeeNoire(y, x, fin + 1); ++y) ++hauteur;
      if (gauche < 0 || hauteur > meilleureHauteur || (hauteur == meilleureHauteur && ecart < meilleurEcart)) {
        gauche = x;
        droite = fin;
        meilleurEcart = ecart;
        meilleureHauteur = hauteur;
      }
    }
    x = fin + 1;
  }
  if (gauche < 0) return false;
  *gaucheTige = gauche;
  *droiteTige = droite;
  return true;
}

int16_t NbCrochesDe(int16_t car) {
  switch (car) {
    case SONATA_HAMPE_MONT_CROCHE:
      return 1;
    case SONATA_HAMPE_MONT_DOUBLE_CROCHE:
      return 2;
    case SONATA_HAMPE_MONT_TRIPLE_CROCHE:
      return 3;
    case SONATA_HAMPE_MONT_QUADRUPLE_CROCHE:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool TrouveTigeSurBande(const VueImage& bande, const NoteScan& note, double il, int largeur, TigeSurBande* tige) {
  if (bande.Vide() || il <= 0) return false;
  const int16_t q = note.posQueue;
  if (q != QUEUE_HAUT_DROITE && q != QUEUE_HAUT_GAUCHE && q != QUEUE_BAS_DROITE && q != QUEUE_BAS_GAUCHE) return false;
  if (note.hauteurQueue < kTigeMinCroche * il) return false;
  const int sens = q == QUEUE_HAUT_DROITE || q == QUEUE_HAUT_GAUCHE ? -1 : 1;  // from the head to the end
  const bool tigeADroite = q == QUEUE_HAUT_DROITE || q == QUEUE_BAS_DROITE;
  const int xAttendu = tigeADroite ? note.ptPos.h + largeur : note.ptPos.h;
  // The stem across its middle, or, where a head of the chord lies across the middle, across the
  // row three quarters or a quarter of the way to its end.
  int gauche = -1, droite = -1, yMilieu = 0;
  for (const int quart : {2, 3, 1}) {
    yMilieu = note.ptPos.v + sens * note.hauteurQueue * quart / 4;
    if (yMilieu < 0 || yMilieu >= bande.hauteur) continue;
    if (TigeEnTravers(bande, xAttendu, yMilieu, il, note.hauteurQueue, &gauche, &droite)) break;
  }
  if (gauche < 0) return false;

  // Its far end: followed from the middle while it stays black.
  int bout = yMilieu;
  const int pasMax = note.hauteurQueue + static_cast<int>(il);
  for (int k = 0; k < pasMax && bande.RangeeNoire(bout + sens, gauche, droite + 1); ++k) bout += sens;
  *tige = TigeSurBande{gauche, droite, bout, sens};
  return true;
}

bool CrocheAuBoutPlausible(const VueImage& bande, const NoteScan& note, double il, int largeur, Point pos) {
  TigeSurBande tige;
  if (!TrouveTigeSurBande(bande, note, il, largeur, &tige)) return true;
  // The flag lies along the stem, not beyond its end.
  if (tige.sens * (pos.v - tige.bout) > kCrocheAuDelaDuBout * il) return false;
  // The flag's root: ink against the stem's right side at its end.
  bool racine = false;
  for (int k = 0; k < kRacineVerifiee * il && !racine; ++k) {
    const int y = tige.bout - tige.sens * k;
    racine = bande.Noir(tige.droite + 1, y) || bande.Noir(tige.droite + 2, y);
  }
  if (!racine) return false;
  // Nothing grows out of the stem's left side at its end: the ink of the band left of the stem
  // that joins the stem inside the window of the band and the stem's own columns.
  const auto x0 = static_cast<int>(tige.gauche - kLargeurAutreCote * il);
  const int x1 = tige.droite + 1;  // exclusive
  const auto k0 = static_cast<int>(-kDepassementAutreCote * il);
  const auto k1 = static_cast<int>(kHauteurAutreCote * il);  // exclusive
  const int l = x1 - x0;
  const int h = k1 - k0;
  if (l <= 0 || h <= 0) return true;
  std::vector<uint8_t> atteint(static_cast<size_t>(l * h), 0);
  std::vector<int> pile;
  auto noir = [&](int i, int k) { return bande.Noir(x0 + i, tige.bout - tige.sens * (k0 + k)); };
  for (int k = 0; k < h; ++k) {
    for (int i = tige.gauche - x0; i < l; ++i) {
      if (noir(i, k)) {
        atteint[static_cast<size_t>(k * l + i)] = 1;
        pile.push_back(k * l + i);
      }
    }
  }
  while (!pile.empty()) {
    const int c = pile.back();
    pile.pop_back();
    const int i = c % l;
    const int k = c / l;
    for (const auto& [di, dk] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
      const int ni = i + di;
      const int nk = k + dk;
      if (ni < 0 || ni >= l || nk < 0 || nk >= h || atteint[static_cast<size_t>(nk * l + ni)] != 0 ||
          !noir(ni, nk)) {
        continue;
      }
      atteint[static_cast<size_t>(nk * l + ni)] = 1;
      pile.push_back(nk * l + ni);
    }
  }
  int lignesAGauche = 0;
  for (int k = 0; k < h; ++k) {
    for (int i = 0; i < tige.gauche - x0 - 1; ++i) {
      if (atteint[static_cast<size_t>(k * l + i)] != 0) {
        ++lignesAGauche;
        break;
      }
    }
  }
  return lignesAGauche < kLignesMaxAutreCote * il;
}

int16_t CrocheAuBoutDeTige(const VueImage& bande, const NoteScan& note, double il, int largeur, Point* pos) {
  TigeSurBande tige;
  if (!TrouveTigeSurBande(bande, note, il, largeur, &tige)) return 0;
  const int sens = tige.sens;
  const int droite = tige.droite;
  const int bout = tige.bout;

  // The rows read back from the end, clear of the head.
  const int distanceTete = std::abs(bout - note.ptPos.v);
  const auto lignes = static_cast<int>(std::min(kHauteurBoiteCroche * il, distanceTete - kMargeTeteCroche * il));
  const int x0 = droite + 1;
  const auto x1 = static_cast<int>(droite + 1 + kDebutHorsCroche * il);
  const auto x2 = static_cast<int>(droite + 1 + kFinHorsCroche * il);
  bool contact = false;
  int etendue = -1;   // last row (counted from the end) of the flag's ink
  int largeurMax = 0;
  int trou = 0;
  for (int k = 0; k < lignes; ++k) {
    const int y = bout - sens * k;
    if (!bande.RangeeNoire(y, x0, x1)) {
      // Before the flag's root the stem may run on bare for a few rows.
      if (contact && ++trou > kTrouMaxCroche * il) break;
      continue;
    }
    trou = 0;
    if (k < kContactCroche * il && (bande.Noir(x0, y) || bande.Noir(x0 + 1, y))) contact = true;
    if (!contact) {
      // Ink off the stem before the root (a speck) is passed; a flag must touch the stem by then.
      if (k >= kContactCroche * il) break;
      continue;
    }
    // Something reaching the band beyond a flag's width (a lone speck there does not count).
    if (NoirsDansBande(bande, y, x1, x2) + NoirsDansBande(bande, y + sens, x1, x2) >= 2) return 0;
    etendue = k;
    for (int x = x1 - 1; x >= x0; --x) {
      if (bande.Noir(x, y)) {
        largeurMax = std::max(largeurMax, x - droite);
        break;
      }
    }
  }
  if (!contact || etendue + 1 < kHauteurMinCroche * il || largeurMax < kLargeurMinCroche * il) return 0;
  if (pos != nullptr) {
    *pos = Point{static_cast<int16_t>(bout - sens * etendue / 2), static_cast<int16_t>(droite + largeurMax / 2)};
  }
  // The flags: the black runs (roots) crossing a column close to the stem near its end.
  const auto xRacines = static_cast<int>(droite + 1 + kColonneRacines * il);
  int16_t racines = 0;
  int longueur = 0;
  const auto zone = static_cast<int>(kZoneRacines * il);
  for (int k = 0; k <= zone; ++k) {
    const bool noir = k < zone && bande.Noir(xRacines, bout - sens * k);
    if (noir) {
      ++longueur;
    } else {
      if (longueur >= kRacineMin * il) ++racines;
      longueur = 0;
    }
  }
  return std::max<int16_t>(racines, 1);
}

Rect ZoneCrocheNote(const NoteScan& note, double il, int largeur) {
  const double x = note.ptPos.h;
  const double y = note.ptPos.v;
  const double h = note.hauteurQueue;
  double gauche = 0, haut = 0, droite = 0, bas = 0;
  switch (note.posQueue) {
    case QUEUE_HAUT_DROITE:
      gauche = x + 0.5 * il, haut = y - h - 3.0 * il, droite = x + 2.0 * il, bas = y;
      break;
    case QUEUE_HAUT_GAUCHE:
      gauche = x - 0.5 * il, haut = y - h - il, droite = x + 0.5 * il, bas = y;
      break;
    case QUEUE_BAS_GAUCHE:
      gauche = x - 0.5 * il, haut = y, droite = x + il, bas = y + 4.0 * il;
      break;
    default:
      gauche = x + largeur - 0.5 * il, haut = y, droite = x + largeur + 0.5 * il, bas = y + h + il;
      break;
  }
  return Rect{Tronque(haut), Tronque(gauche), Tronque(bas), Tronque(droite)};
}

bool TraiteCrochesPortee() {
  const int16_t iPortee = pageScan.indexPortee;
  if (iPortee < 0 || iPortee >= pageScan.nbPortees) return true;
  const auto seuil = static_cast<int16_t>(listeFichiers.paramCalcul.SeuilReconnaissanceCroche);
  const int largeur = CalculeLargeurCar(PorteeScanIndex(iPortee), SONATA_CORPS_NOIRE);
  for (int16_t n = 0; n < PorteeScanIndex(iPortee).nbNotes; ++n) {
    NoteScan& note = TabNotes(PorteeScanIndex(iPortee))[n];
    if (note.typeCorps == TYPE_CORPS_NOIRE && note.nbDivDuree == 0) {
      note.nbDivDuree = 0;
      const double il = CalculeInterlignePortee(iPortee, note.ptPos.h);
      Point pos;
      int16_t prob = 0;
      const VueImage bande = VueOffscreen(pageScan.offscreenPortee);
      int16_t car = RechercheListeCaracteresDansZoneSelonFormes(
          true, ZoneCrocheNote(note, il, largeur), &pos, &prob, nullptr, seuil, SONATA_HAMPE_MONT_CROCHE,
          SONATA_HAMPE_MONT_DOUBLE_CROCHE, SONATA_HAMPE_MONT_TRIPLE_CROCHE, SONATA_HAMPE_MONT_QUADRUPLE_CROCHE, 0);
      // A candidate the strip shows is no flag at this stem's end (a head of the chord, a pedal
      // mark or a word the stem runs into) is dropped.
      if (car != 0 && !CrocheAuBoutPlausible(bande, note, il, largeur, pos)) car = 0;
      if (car != 0) {
        note.tabCroche[0].pos = pos;
        note.tabCroche[0].probPresence = prob;
        note.nbDivDuree = NbCrochesDe(car);
        // When the strip reads a flag at the stem's end, its roots count the flags: one flag's
        // curved tail can cross the candidate's sample columns twice, and the roots of two flags
        // can show as one candidate.
        if (const int16_t nb = CrocheAuBoutDeTige(bande, note, il, largeur, nullptr); nb != 0) note.nbDivDuree = nb;
      } else if (const int16_t nb = CrocheAuBoutDeTige(bande, note, il, largeur, &pos); nb != 0) {
        note.tabCroche[0].pos = pos;
        note.tabCroche[0].probPresence = static_cast<int16_t>(seuil + 1);
        note.nbDivDuree = nb;
      }
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}
