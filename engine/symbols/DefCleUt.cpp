#include "engine/symbols/DefCleUt.h"

#include <algorithm>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"
#include "engine/symbols/ModelesSilhouettes.h"
#include "engine/symbols/Silhouette.h"

namespace {

constexpr uint32_t kTagCleUt = (static_cast<uint32_t>('D') << 24) | (static_cast<uint32_t>('e') << 16) |
                               (static_cast<uint32_t>('f') << 8) | static_cast<uint32_t>('U');

/// The silhouette score (both profiles, 1000 for a perfect match) maps linearly onto the clef
/// scale from this floor, which gives SeuilReconnaissanceClef's default 500 (the clef search needs
/// more), up to 1000 for a perfect silhouette; a G clef scores up to 900. The floor is high because
/// the left profile of a C clef is the straight edge of its thick bar: any tall shape with a
/// straight left side matches it fully. The font's C clef scores about 990, a schematic one drawn
/// from bars and rings about 830, a rectangular frame of the same size under 780, a chord on a
/// stem about 500.
constexpr int32_t kScoreSilhouetteMin = 800;
constexpr int32_t kScoreSilhouetteMax = 1000;
/// Narrowest thick bar of a C clef, in staff spaces: engraved ones are 0.4 to 0.6 space wide, bar
/// lines and stems below 0.2.
constexpr double kLargeurBarreGaucheMin = 0.25;

/// Best score of the merged clef's silhouette against the C-clef models; 0 without a usable model.
int32_t ScoreSilhouetteCleUt(const GraphElt* fusion, float interligne) {
  int16_t* gauche = nullptr;
  int16_t* droite = nullptr;
  HistogrammeGrapheHorizontal(fusion, &gauche, &droite);
  int32_t meilleur = 0;
  if (gauche != nullptr && droite != nullptr) {
    StandardiseSilhouette(gauche, droite, fusion->nbLignes);
    const int16_t largeur = static_cast<int16_t>(fusion->bound.right - fusion->bound.left);
    for (const EntreeModeleSilhouette& modele : kModelesCleUt) {
      // A model not derived yet has no samples and says nothing.
      if (modele.gauche.nbEchantillons <= 0 || modele.droite.nbEchantillons <= 0 || modele.poidsGauche == nullptr ||
          modele.poidsDroite == nullptr) {
        continue;
      }
      const int32_t score = CompareSilhouette(gauche, droite, fusion->nbLignes, largeur, modele.gauche, modele.droite,
                                              modele.poidsGauche, modele.poidsDroite, interligne);
      if (score > meilleur) meilleur = score;
    }
  }
  delete[] gauche;
  delete[] droite;
  return meilleur;
}

/// Median width of the leftmost run of the rows of the middle half of `fusion`: the thick bar of
/// a C clef, and a bar line's thin stroke when a bar line and the note after it were merged.
double LargeurBarreGauche(const GraphElt* fusion) {
  std::vector<int16_t> largeurs;
  for (int i = fusion->nbLignes / 4; i < fusion->nbLignes - fusion->nbLignes / 4; ++i) {
    const LigneElt& ligne = fusion->ligne[i];
    if (ligne.nbPoints > 0) largeurs.push_back(ligne.pt[0].epaisseur);
  }
  if (largeurs.empty()) return 0.0;
  std::nth_element(largeurs.begin(), largeurs.begin() + static_cast<ptrdiff_t>(largeurs.size() / 2), largeurs.end());
  return largeurs[largeurs.size() / 2];
}

}  // namespace

// The C clef is built of separate pieces (the two bars and the two lobes) that meet only through
// thin joins: the graphs around the given one are merged first, consuming them so that none is
// measured again as a clef of its own. The merged shape must have the size of a clef spanning the
// staff, and its silhouette is compared with the models of the font's C clef.
//
// pos is (row of the merged clef's vertical middle, its left column): the middle of a C clef marks
// the line of middle C, and the key-signature analysis reads that line from pos.v.
int16_t DetermineProbPresenceCleUt(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f || !graphe->actif) return 0;

  const double marge = 1.5 * interligne;
  Rect zone = graphe->bound;
  zone.top = static_cast<int16_t>(zone.top - marge);
  zone.left = static_cast<int16_t>(zone.left - marge);
  zone.bottom = static_cast<int16_t>(zone.bottom + marge);
  zone.right = static_cast<int16_t>(zone.right + marge);
  GraphElt* fusion = graphe->table != nullptr ? AjouteTousGraphesDansZone(*graphe->table, zone, true, kTagCleUt)
                                              : MergeGraphes(graphe, nullptr);
  graphe->actif = 0;
  if (fusion == nullptr) return 0;

  int16_t prob = 0;
  const int largeur = fusion->bound.right - fusion->bound.left;
  // Its left bar is thick: a thin stroke there is a bar line with the note after it, whose straight
  // left side the silhouette alone would take for the clef's.
  if (largeur >= interligne && largeur <= 4.5 * interligne && fusion->nbLignes >= 4.0 * interligne &&
      fusion->nbLignes <= 5.5 * interligne && LargeurBarreGauche(fusion) >= kLargeurBarreGaucheMin * interligne) {
    const int32_t score = ScoreSilhouetteCleUt(fusion, interligne);
    if (score > kScoreSilhouetteMin) {
      prob = static_cast<int16_t>(500 + (score - kScoreSilhouetteMin) * 500 / (kScoreSilhouetteMax - kScoreSilhouetteMin));
      pos->v = static_cast<int16_t>(fusion->bound.top + fusion->nbLignes / 2);
      pos->h = fusion->bound.left;
    }
  }
  LibereGraphe(fusion);
  return prob;
}
