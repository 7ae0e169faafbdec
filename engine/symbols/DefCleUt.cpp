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
/// Margin of the zone searched for the clef's pieces around the given one, in staff spaces: from
/// either bar the bows reach at most 2.5 spaces right, from the bows the thick bar 1 space left.
constexpr double kMargeZone = 1.5;
/// Size window of the merged clef, in staff spaces. An engraved C clef spans the staff from its top
/// line to its bottom line, 4 spaces; the line removal shaves its ends, which leaves 3.95 to 4.1
/// spaces: the lower bound keeps a clear margin below that and above the 3 spaces of a C or a
/// digit pair. Engraved clefs are 2.4 to 2.9 spaces wide.
constexpr double kHauteurMin = 3.5;
constexpr double kHauteurMax = 5.5;
constexpr double kLargeurMin = 1.0;
constexpr double kLargeurMax = 4.5;
/// Where the last piece of a clef may begin, in staff spaces right of its first piece: the thin bar
/// begins 0.6 space in, the bows about 0.9 and the pieces the staff lines cut off them before 2.2;
/// the key or time signature after the clef begins 2.9 spaces or more right of its left edge.
constexpr double kDebutPieceMax = 2.2;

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

/// The graphs of the clef `graphe` belongs to: those meeting the zone `kMargeZone` around it, save
/// the shapes taller than a clef (the line that opens a system, a brace, which often stand just
/// left of the clef) and the shapes that begin too far right of the first piece to belong to the
/// clef (the signature after it).
std::vector<GraphElt*> PiecesCleUt(const GraphElt* graphe, float interligne) {
  std::vector<GraphElt*> pieces;
  if (graphe->table == nullptr) return pieces;
  const double marge = kMargeZone * interligne;
  const Rect zone{static_cast<int16_t>(graphe->bound.top - marge), static_cast<int16_t>(graphe->bound.left - marge),
                  static_cast<int16_t>(graphe->bound.bottom + marge), static_cast<int16_t>(graphe->bound.right + marge)};
  const TableGraphes& table = *graphe->table;
  int16_t gauche = graphe->bound.left;
  for (int16_t i = 0; i < table.nbGraphes; ++i) {
    GraphElt* g = table.tabGraphe[i];
    if (g != graphe && (!BoundRencontreZone(g->bound, zone) || g->nbLignes > kHauteurMax * interligne)) continue;
    pieces.push_back(g);
    gauche = std::min(gauche, g->bound.left);
  }
  const double debutMax = gauche + kDebutPieceMax * interligne;
  std::erase_if(pieces, [&](const GraphElt* g) { return g != graphe && g->bound.left > debutMax; });
  return pieces;
}

}  // namespace

// The C clef is built of separate pieces (the two bars and the two lobes) that meet only through
// thin joins: the graphs around the given one are merged first (PiecesCleUt), consuming them so
// that none is measured again as a clef of its own. The merged shape must have the size of a clef
// spanning the staff, and its silhouette is compared with the models of the font's C clef.
//
// pos is (row of the merged clef's vertical middle, its left column): the middle of a C clef marks
// the line of middle C, and the key-signature analysis reads that line from pos.v.
int16_t DetermineProbPresenceCleUt(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || pos == nullptr || interligne <= 0.0f || !graphe->actif) return 0;

  GraphElt* fusion = graphe->table != nullptr
                        ? FusionneGraphes(*graphe->table, PiecesCleUt(graphe, interligne), true, kTagCleUt)
                        : MergeGraphes(graphe, nullptr);
  graphe->actif = 0;
  if (fusion == nullptr) return 0;

  int16_t prob = 0;
  const int largeur = fusion->bound.right - fusion->bound.left;
  // Its left bar is thick: a thin stroke there is a bar line with the note after it, whose straight
  // left side the silhouette alone would take for the clef's.
  if (largeur >= kLargeurMin * interligne && largeur <= kLargeurMax * interligne &&
      fusion->nbLignes >= kHauteurMin * interligne && fusion->nbLignes <= kHauteurMax * interligne &&
      LargeurBarreGauche(fusion) >= kLargeurBarreGaucheMin * interligne) {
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
