#include "engine/staff/CalcPosInterligne.h"

#include <cmath>

#include "engine/records/PageScan.h"
#include "engine/staff/RecherchePortees.h"

namespace {

/// Ledger lines are looked for from 0.77 to 1.5 staff spaces beyond the last line found.
constexpr double kEcartMinLignes = 0.77;
constexpr double kEcartMaxLignes = 1.5;
/// With no ledger line found, a head stands at most this many staff spaces beyond the outer line:
/// one hanging from it has its centre half a space off; one further out sits on or beyond a ledger
/// line, which the page would show.
constexpr double kEcartSansLigneMax = 0.8;

/// Length of the vertical black run through (x, y), limited to rows strictly between
/// y - interligne and y + interligne.
int RunVertical(const VueImage& bande, int x, int y, double interligne) {
  int longueur = 0;
  for (int r = y; r > y - interligne && bande.Noir(x, r); --r) ++longueur;
  for (int r = y + 1; r < y + interligne && bande.Noir(x, r); ++r) ++longueur;
  return longueur;
}

/// Thin-line columns on row y from column x in direction `pas`, over at most `nbMax` columns.
int CompteCote(const VueImage& bande, int x, int y, int pas, int nbMax, double interligne) {
  const int epaisseurMax = static_cast<int>(interligne) / 2;
  int compte = 0;
  bool dernierLong = false;
  for (int j = 0; j < nbMax; ++j, x += pas) {
    if (!bande.Noir(x, y)) break;
    const bool fin = RunVertical(bande, x, y, interligne) <= epaisseurMax;
    if (fin) ++compte;
    dernierLong = !fin;
  }
  if (dernierLong && compte < interligne / 3) return 0;
  return compte;
}

}  // namespace

int16_t ComptePointsLigneSupplementaire(const VueImage& bande, int16_t x, int16_t y, double interligne) {
  if (bande.Vide()) return 0;
  const int nbMax = static_cast<int>(2.4 * interligne);
  const int droite = CompteCote(bande, x, y, 1, nbMax, interligne);
  const int gauche = CompteCote(bande, x - 1, y, -1, nbMax, interligne);
  return static_cast<int16_t>(droite + gauche);
}

int16_t ComptePointsLigneSupplementaire(int16_t /*portee*/, OffscreenPtr bande, int16_t x, int16_t y,
                                        double interligne) {
  return ComptePointsLigneSupplementaire(VueOffscreen(bande), x, y, interligne);
}

bool CalculePosInterligne(int16_t portee, int16_t x, int16_t y, int16_t* position,
                          bool rechercheLignesSupplementaires) {
  if (portee < 0 || portee >= pageScan.nbPortees) {
    if (position) *position = 2;
    return false;
  }
  return CalculePosInterligne(PorteeScanIndex(portee), VueOffscreen(pageScan.offscreenLignes), x, y, position,
                              rechercheLignesSupplementaires);
}

bool CalculePosInterligne(const PorteeScan& p, const VueImage& bande, int16_t x, int16_t y, int16_t* position,
                          bool rechercheLignesSupplementaires) {
  int16_t resultat = 0;
  bool reussi = false;
  const double y0 = CalculePremiereLignePortee(p, x);
  const double i = CalculeInterlignePortee(p, x);
  const double basPortee = y0 + (p.nbLignes - 1) * i;

  enum { DEDANS, DESSUS, DESSOUS } zone = DEDANS;
  if (rechercheLignesSupplementaires) {
    if (y < y0 - 0.5 * i) {
      zone = DESSUS;
    } else if (y > basPortee + 0.5 * i) {
      zone = DESSOUS;
    }
  }

  if (zone == DEDANS) {
    if (i < 2.0) {
      resultat = 2;
    } else {
      const double demi = 0.5 * i;
      resultat = y > y0 ? static_cast<int16_t>(std::floor((y - y0) / demi + 0.5))
                        : static_cast<int16_t>(-std::floor((y0 - y) / demi + 0.5));
      reussi = true;
    }
    if (position) *position = resultat;
    return reussi;
  }

  const bool dessus = zone == DESSUS;
  const double reference = dessus ? y0 : basPortee;
  const int16_t positionBase = dessus ? 0 : static_cast<int16_t>(2 * (p.nbLignes - 1));
  const double w = 0.25 * i;
  const int compteMin = static_cast<int>(w);
  auto compte = [&](double r) {
    return ComptePointsLigneSupplementaire(bande, x, static_cast<int16_t>(static_cast<int>(r)), i);
  };
  auto porteLigne = [&](double r) { return compte(r) >= compteMin; };

  // Settle the reference line near the staff's outer line.
  double ligne = reference;
  double referenceReelle = reference;
  bool trouve = false;
  for (int d = 0; d <= w && !trouve; ++d) {
    if (porteLigne(reference + d)) {
      int e = d + 1;
      while (e <= w && porteLigne(reference + e)) ++e;
      ligne = reference + e - 1;
      referenceReelle = ligne - 0.125 * i;
      trouve = true;
    } else if (porteLigne(reference - d)) {
      // Walk away from the reference to the line's far edge, so that the settled row stays
      // inside the line. The reference row stays the line's lower edge (the first row found)
      // less an eighth of a space, as for a line found at or below the reference.
      int e = d + 1;
      while (e <= w && porteLigne(reference - e)) ++e;
      ligne = reference - e + 1;
      referenceReelle = reference - d - 0.125 * i;
      trouve = true;
    }
  }

  // Walk outward from printed line to printed line.
  const double hauteurBande = bande.Vide() ? 0 : bande.hauteur;
  double courante = ligne;
  int k = 0;
  for (;;) {
    if (dessus ? courante <= y + 0.5 * i : courante >= y - 0.5 * i) break;
    int meilleurCompte = 0;
    double meilleure = -1.0;
    for (double r = dessus ? courante - kEcartMinLignes * i : courante + kEcartMinLignes * i;
         dessus ? (r > 0 && courante - r < kEcartMaxLignes * i)
                : (r < hauteurBande + 0.5 * i && r - courante < kEcartMaxLignes * i);
         r += dessus ? -1.0 : 1.0) {
      const int c = compte(r);
      if (meilleure < 0.0 || c > meilleurCompte) {
        meilleurCompte = c;
        meilleure = r;
      } else if (c == meilleurCompte) {
        meilleure = (meilleure + r) * 0.5;
      }
    }
    // No line at all in the window ends the walk, whatever the minimum count.
    if (meilleurCompte <= 0 || meilleurCompte < compteMin) break;
    courante = meilleure;
    ++k;
  }

  const double espacement = k == 0 ? i : std::fabs(referenceReelle - courante) / k;
  const double moyenne = (espacement + i) * 0.5;
  const int indexLigne = dessus ? -k : (p.nbLignes - 1) + k;
  const int d = static_cast<int>(y - courante);
  if (std::abs(d) >= 1.5 * moyenne || (k == 0 && std::abs(d) > kEcartSansLigneMax * i)) {
    resultat = positionBase;
  } else {
    int delta = 0;
    if (y < courante - 0.25 * moyenne) {
      delta = -1;
    } else if (y > courante + 0.25 * moyenne) {
      delta = 1;
    }
    resultat = static_cast<int16_t>(2 * indexLigne + delta);
    reussi = true;
  }
  if (position) *position = resultat;
  return reussi;
}
