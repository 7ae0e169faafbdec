#include "engine/symbols/DefChiffres.h"

#include <algorithm>
#include <cmath>

#include "engine/frame/Status.h"
#include "engine/records/Sonata.h"
#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/DetermineCaractere.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/symbols/ModelesSilhouettes.h"
#include "engine/symbols/Silhouette.h"

namespace {

/// The left and right contours of a graph, row by row (-1 for a row without runs).
struct Contours {
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  explicit Contours(const GraphElt* graphe) { HistogrammeGrapheHorizontal(graphe, &gauche, &droite); }
  ~Contours() {
    delete[] gauche;
    delete[] droite;
  }
  Contours(const Contours&) = delete;
  Contours& operator=(const Contours&) = delete;
  bool Valides() const { return gauche != nullptr && droite != nullptr; }
};

/// Scores rows [debut, fin) of the contours (standardised on their own) against every model entry
/// and adds a candidate of kind cars[k] for each entry k whose score passes `seuil`. Entries
/// without samples (models not derived) are skipped.
void AjouteCandidatsModeles(const Contours& contours, int16_t debut, int16_t fin, const EntreeModeleSilhouette* modeles,
                            const int16_t* cars, int nbModeles, int32_t seuil, int16_t idGraphe, Point pos,
                            float interligne) {
  const int16_t n = static_cast<int16_t>(fin - debut);
  if (n <= 0) return;
  int16_t* gauche = new int16_t[n];
  int16_t* droite = new int16_t[n];
  std::copy(contours.gauche + debut, contours.gauche + fin, gauche);
  std::copy(contours.droite + debut, contours.droite + fin, droite);
  // Width of the part: from its leftmost to its rightmost column.
  int16_t minGauche = INT16_MAX;
  int16_t maxDroite = -1;
  for (int16_t i = 0; i < n; ++i) {
    if (gauche[i] >= 0) minGauche = std::min(minGauche, gauche[i]);
    maxDroite = std::max(maxDroite, droite[i]);
  }
  const int16_t largeur = static_cast<int16_t>(maxDroite - minGauche + 1);
  StandardiseSilhouette(gauche, droite, n);
  for (int k = 0; k < nbModeles && largeur > 0; ++k) {
    const EntreeModeleSilhouette& modele = modeles[k];
    if (cars[k] == SONATA_AUCUN || modele.gauche.nbEchantillons <= 0 || modele.droite.nbEchantillons <= 0) continue;
    const int32_t score = CompareSilhouette(gauche, droite, n, largeur, modele.gauche, modele.droite,
                                            modele.poidsGauche, modele.poidsDroite, interligne);
    if (score > seuil) AjouteEltProbCaractere(idGraphe, cars[k], static_cast<int16_t>(std::min(score, 31999)), pos);
  }
  delete[] gauche;
  delete[] droite;
}

// Time-signature digits: entry k is the digit k, and entry 10 (left of the 1, right of the 2) the
// only model that catches a printed 1, whose own entry is too thin to tell from a bar: entry 1 is
// skipped and entry 10 stands for the 1.
const int16_t kCarModelesChiffres[11] = {SONATA_0, SONATA_AUCUN, SONATA_2, SONATA_3, SONATA_4, SONATA_5,
                                         SONATA_6, SONATA_7,     SONATA_8, SONATA_9, SONATA_1};
const int16_t kCarModelesPetitsChiffres[10] = {SONATA_PETIT_0, SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3,
                                               SONATA_PETIT_4, SONATA_PETIT_5, SONATA_PETIT_6, SONATA_PETIT_7,
                                               SONATA_PETIT_8, SONATA_PETIT_9};
const int16_t kCarModelesDoigtes[5] = {SONATA_PETIT_1, SONATA_PETIT_2, SONATA_PETIT_3, SONATA_PETIT_4,
                                       SONATA_PETIT_5};
constexpr int32_t kSeuilChiffre = 500;
constexpr int32_t kSeuilPetitChiffre = 1;
constexpr int32_t kSeuilDoigte = 100;

/// Row of the first staff line at column x, truncated.
int16_t PremiereLigne(const GraphElt* graphe, int16_t x) {
  return static_cast<int16_t>(CalculePremiereLigneGraphe(graphe, x));
}

/// Where a merged digit group is cut in two: the first empty row from one staff space down, or
/// else the first row holding ink from the middle down.
int16_t LigneCoupure(const Contours& contours, int16_t n, float f) {
  for (int16_t i = static_cast<int16_t>(f); i < n; ++i) {
    if (contours.gauche[i] == -1) return i;
  }
  for (int16_t i = static_cast<int16_t>(n / 2); i < n; ++i) {
    if (contours.gauche[i] != -1) return i;
  }
  return static_cast<int16_t>(n / 2);
}

/// The time-signature digit analysis of graph `id`.
void AnalyseChiffre(TableGraphes& table, int16_t id, float f, const EntreeModeleSilhouette* modeles) {
  GraphElt* graphe = table.tabGraphe[id];
  if (graphe->portee == nullptr) return;
  const Rect& b = graphe->bound;
  const int16_t y0 = PremiereLigne(graphe, b.left);
  const bool surPremiereLigne = std::fabs(static_cast<float>(y0 - b.top)) < 0.25f * f;
  const bool surLigneMilieu = std::abs(static_cast<int32_t>(y0 + 2.0f * f - b.top)) < 0.3f * f;
  if (!surPremiereLigne && !surLigneMilieu) return;
  const Rect zone{y0, b.left, static_cast<int16_t>(y0 + 4.0f * f), static_cast<int16_t>(b.left + 1.5f * f)};
  GraphElt* fusion = AjouteTousGraphesDansZone(table, zone, true, 0);
  if (fusion == nullptr) return;

  const Rect& m = fusion->bound;
  const int16_t n = fusion->nbLignes;
  const int16_t y0Fusion = PremiereLigne(graphe, m.left);
  const int16_t colonne = static_cast<int16_t>((m.left + m.right) / 2);
  auto proche = [&](float y) { return std::fabs(m.top - y) < 0.5f * f; };
  const bool unChiffre = VerifieTailleGraphe(fusion, 0.5f * f, 3.5f * f, 1.5f * f, 2.5f * f) &&
                         (proche(y0Fusion) || proche(y0Fusion + 2.0f * f));
  const bool deuxChiffres = VerifieTailleGraphe(fusion, 0.5f * f, 3.0f * f, 3.5f * f, 5.0f * f) && proche(y0Fusion);
  if (unChiffre || deuxChiffres) {
    const Contours contours(fusion);
    if (contours.Valides()) {
      if (unChiffre) {
        const Point pos{static_cast<int16_t>(m.top + n / 2), colonne};
        AjouteCandidatsModeles(contours, 0, n, modeles, kCarModelesChiffres, 11, kSeuilChiffre, id, pos, f);
      } else {
        const int16_t coupure = LigneCoupure(contours, n, f);
        int16_t debutBas = coupure;
        while (debutBas < n && contours.gauche[debutBas] == -1) ++debutBas;
        const Point posHaut{static_cast<int16_t>(m.top + coupure / 2), colonne};
        const Point posBas{static_cast<int16_t>(m.top + (debutBas + n) / 2), colonne};
        AjouteCandidatsModeles(contours, 0, coupure, modeles, kCarModelesChiffres, 11, kSeuilChiffre, id,
                               posHaut, f);
        AjouteCandidatsModeles(contours, debutBas, n, modeles, kCarModelesChiffres, 11, kSeuilChiffre, id,
                               posBas, f);
      }
    }
  }
  LibereGraphe(fusion);
}

/// The small-digit and fingering analysis of graph `id`: whatever lies within one staff space below
/// and two to the right of its top-left corner, merged and consumed, must be larger than half a
/// staff space and smaller than tailleMax staff spaces on both sides.
void AnalysePetitChiffre(TableGraphes& table, int16_t id, float f, float tailleMax,
                         const EntreeModeleSilhouette* modeles, const int16_t* cars, int nbModeles, int32_t seuil) {
  const GraphElt* graphe = table.tabGraphe[id];
  const Rect& b = graphe->bound;
  const Rect zone{b.top, b.left, static_cast<int16_t>(b.top + f), static_cast<int16_t>(b.left + 2.0f * f)};
  GraphElt* fusion = AjouteTousGraphesDansZone(table, zone, true, 0);
  if (fusion == nullptr) return;
  if (VerifieTailleGraphe(fusion, 0.5f * f, tailleMax * f, 0.5f * f, tailleMax * f)) {
    const Contours contours(fusion);
    if (contours.Valides()) {
      const Rect& m = fusion->bound;
      const Point pos{static_cast<int16_t>(m.top + fusion->nbLignes / 2), static_cast<int16_t>((m.left + m.right) / 2)};
      AjouteCandidatsModeles(contours, 0, fusion->nbLignes, modeles, cars, nbModeles, seuil, id, pos, f);
    }
  }
  LibereGraphe(fusion);
}

/// The common walk of the digit passes: every graph is made active, then each one still active
/// (not consumed by an earlier graph's zone) is analysed and ends inactive.
template <typename Analyse>
bool ParcoursGraphes(TableGraphes& table, Analyse analyse) {
  for (int16_t i = 0; i < table.nbGraphes; ++i) SetActiviteGraphe(table.tabGraphe[i], 1);
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    if (BreakUtilisateur()) return false;
    GraphElt* graphe = table.tabGraphe[i];
    if (graphe->actif == 0) continue;
    analyse(i);
    graphe->actif = 0;
  }
  return true;
}

}  // namespace

bool AjoutePossibiliteCaractereChiffre(TableGraphes& table, float interligne, const EntreeModeleSilhouette* modeles) {
  return ParcoursGraphes(table, [&](int16_t i) { AnalyseChiffre(table, i, interligne, modeles); });
}

bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& table, float interligne,
                                            const EntreeModeleSilhouette* modeles) {
  return ParcoursGraphes(table, [&](int16_t i) {
    AnalysePetitChiffre(table, i, interligne, 1.5f, modeles, kCarModelesPetitsChiffres, 10, kSeuilPetitChiffre);
  });
}

bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& table, float interligne,
                                             const EntreeModeleSilhouette* modeles) {
  return ParcoursGraphes(table, [&](int16_t i) {
    AnalysePetitChiffre(table, i, interligne, 1.0f, modeles, kCarModelesDoigtes, 5, kSeuilDoigte);
  });
}

bool AjoutePossibiliteCaractereChiffre(TableGraphes& table, float interligne) {
  return AjoutePossibiliteCaractereChiffre(table, interligne, kModelesChiffres);
}

bool AjoutePossibiliteCaracterePetitChiffre(TableGraphes& table, float interligne) {
  return AjoutePossibiliteCaracterePetitChiffre(table, interligne, kModelesPetitsChiffres);
}

bool AjoutePossibiliteCaractereFingerChiffre(TableGraphes& table, float interligne) {
  return AjoutePossibiliteCaractereFingerChiffre(table, interligne, kModelesDoigtes);
}
