#include "engine/symbols/DefPointe.h"

#include <cmath>
#include <cstdlib>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

// A dot is a small round shape standing alone: the shapes around its top-left corner, merged with
// it, must not more than double its box; the merged box must be between 0.22 and 0.6 staff space
// on each side and about as wide as high.
int16_t DetermineProbPresencePointe(GraphElt* graphe, float interligne, Point* pos) {
  if (graphe == nullptr || graphe->actif == 0 || graphe->table == nullptr) return 0;
  const float f = interligne;
  const Rect& b = graphe->bound;
  const Rect zone{static_cast<int16_t>(b.top - 0.2f * f), static_cast<int16_t>(b.left - 0.1f * f),
                  static_cast<int16_t>(b.top + 0.5f * f), static_cast<int16_t>(b.left + 0.5f * f)};
  GraphElt* fusion = AjouteTousGraphesDansZone(*graphe->table, zone, false, 0);
  if (fusion == nullptr) return 0;
  const int32_t W = fusion->bound.right - fusion->bound.left;
  const int32_t H = fusion->nbLignes;
  LibereGraphe(fusion);

  const int32_t largeur = b.right - b.left;
  const int32_t hauteur = graphe->nbLignes;
  const int32_t cote = static_cast<int32_t>(0.6f * f);
  const int32_t coteMin = static_cast<int32_t>(0.22f * f);
  if (2 * largeur * hauteur <= W * H) return 0;
  if (H < coteMin || H > cote || W < coteMin || W > cote || W + H >= 2 * cote || H == 0) return 0;

  const int32_t prob = static_cast<int32_t>(700.0f - 500.0f * static_cast<float>(std::abs(W - H)) / H) + 200 -
                       50 * std::abs(static_cast<int32_t>(W - 0.4f * f)) -
                       50 * std::abs(static_cast<int32_t>(H - 0.4f * f));
  // A lopsided box can score below nothing: that is no dot either.
  if (prob <= 0) return 0;
  pos->v = static_cast<int16_t>(b.top + hauteur / 2);
  pos->h = static_cast<int16_t>(b.left + W / 2);
  graphe->actif = 0;
  return static_cast<int16_t>(prob);
}
