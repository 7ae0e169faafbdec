/*
 * Builds a shape's left and right edge profiles, one value per row, and scores them against the
 * font models. The calls go in order. HistogrammeGrapheHorizontal allocates both arrays with new[]
 * (the caller owns them). StandardiseSilhouette rewrites them in place as inward distances from
 * the outermost edge. CompareSilhouette adds the two per-side scores.
 */
#include "engine/symbols/Silhouette.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

/// Marks a row without runs in both profiles.
constexpr int16_t kLigneVide = -1;

/// Standardised value of the first row (when marked): that of the first later row not marked,
/// or 0.
int16_t PremiereValeur(const int16_t* profil, int16_t n, int16_t decalage, int signe) {
  // Starts at 1 because row 0 is the marked row being filled.
  for (int i = 1; i < n; ++i) {
    if (profil[i] != kLigneVide) return static_cast<int16_t>(signe * (profil[i] - decalage));
  }
  return 0;
}

/// Turns each value v into signe * (v - decalage); marked rows copy the row above.
void Standardise(int16_t* profil, int16_t n, int16_t decalage, int signe) {
  for (int i = 0; i < n; ++i) {
    // Marked rows after the first copy the already standardised row above, so a run of empty rows
    // repeats the last value.
    if (profil[i] != kLigneVide) profil[i] = static_cast<int16_t>(signe * (profil[i] - decalage));
    else profil[i] = i == 0 ? PremiereValeur(profil, n, decalage, signe) : profil[i - 1];
  }
}

/// Score of profile `p` (n rows) against `modele`, from 500 (perfect) down.
int32_t ScoreProfil(const int16_t* p, int16_t n, int16_t largeur, const ModeleSilhouette& modele,
                    const int16_t* poids, float interligne) {
  const int L = modele.nbEchantillons;
  if (p == nullptr || n <= 0 || L <= 0 || modele.echantillons == nullptr || poids == nullptr || largeur == 0) {
    return 0;
  }
  // K is a quarter of the staff space. Each fit trims a rows from the top and b from the bottom,
  // both in 0..K-1. With interligne 10, K=2 gives four fits. Below 4, K is 0, no fit is tried and
  // the score is 0.
  const int K = static_cast<int>(interligne * 0.25f);
  double erreurMin = 0.0;
  double echelleDerniere = 0.0;
  bool essaye = false;
  for (int b = 0; b < K; ++b) {
    for (int a = 0; a < K; ++a) {
      const int u = n - a - b;
      if (u <= 0) continue;
      // The u kept rows are resampled to L samples and scaled by L/u. With n=20, L=10 and a=1,
      // u=19, so sample 3 sits at 6.7 and reads p[6]*0.3+p[7]*0.7, times 10/19.
      const double rapport = static_cast<double>(u) / L;
      const double echelle = static_cast<double>(L) / u;
      double erreur = 0.0;
      for (int k = 0; k < L; ++k) {
        const double pos = a + k * rapport;
        int i = static_cast<int>(pos);
        double frac = pos - i;
        if (i >= n) {
          i = n - 1;
          frac = 0.0;
        }
        const double v = (frac == 0.0 || i >= n - 1) ? p[i] * echelle : (p[i + 1] * frac + p[i] * (1.0 - frac)) * echelle;
        erreur += std::fabs(v - modele.echantillons[k]) * poids[k] * 0.01;
      }
      if (!essaye || erreur < erreurMin) erreurMin = erreur;
      essaye = true;
      echelleDerniere = echelle;
    }
  }
  if (!essaye) return 0;
  // The best error is normalised with the scale of the last fit tried, so an error of 0 gives 500.
  return static_cast<int32_t>(500.0 - erreurMin * 2000.0 / (L * echelleDerniere * largeur));
}

}  // namespace

void HistogrammeGrapheHorizontal(const GraphElt* graphe, int16_t** gauche, int16_t** droite) {
  if (gauche) *gauche = nullptr;
  if (droite) *droite = nullptr;
  if (graphe == nullptr || gauche == nullptr || droite == nullptr) return;
  const int16_t n = std::max<int16_t>(graphe->nbLignes, 0);
  *gauche = new (std::nothrow) int16_t[n];
  *droite = new (std::nothrow) int16_t[n];
  if (*gauche == nullptr || *droite == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const LigneElt& ligne = graphe->ligne[i];
    // A run spans x±epaisseur/2. A row without runs keeps -1 on both sides.
    int16_t g = kLigneVide, d = kLigneVide;
    for (int j = 0; j < ligne.nbPoints; ++j) {
      const PtElt& pt = ligne.pt[j];
      const int16_t debut = static_cast<int16_t>(pt.x - pt.epaisseur / 2);
      const int16_t fin = static_cast<int16_t>(pt.x + pt.epaisseur / 2);
      if (j == 0 || debut < g) g = debut;
      if (j == 0 || fin > d) d = fin;
    }
    (*gauche)[i] = g;
    (*droite)[i] = d;
  }
}

void StandardiseSilhouette(int16_t* gauche, int16_t* droite, int16_t n) {
  if (gauche == nullptr || droite == nullptr || n <= 0) return;
  int16_t minGauche = INT16_MAX, maxDroite = INT16_MIN;
  for (int i = 0; i < n; ++i) {
    if (gauche[i] >= 0) minGauche = std::min(minGauche, gauche[i]);
    if (droite[i] != kLigneVide) maxDroite = std::max(maxDroite, droite[i]);
  }
  Standardise(gauche, n, minGauche, 1);
  // Sign -1 makes the right profile grow inward too, so both sides measure 0 at the shape's outer
  // edge.
  Standardise(droite, n, maxDroite, -1);
}

int32_t CompareSilhouette(const int16_t* gauche, const int16_t* droite, int16_t n, int16_t largeur,
                          const ModeleSilhouette& modeleGauche, const ModeleSilhouette& modeleDroite,
                          const int16_t* poidsGauche, const int16_t* poidsDroite, float interligne) {
  return ScoreProfil(gauche, n, largeur, modeleGauche, poidsGauche, interligne) +
         ScoreProfil(droite, n, largeur, modeleDroite, poidsDroite, interligne);
}
