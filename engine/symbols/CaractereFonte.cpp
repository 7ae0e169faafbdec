/*
 * Draws one music character into a new white 256 x 256 image and measures its ink box, then finds
 * the font size whose G clef is seven staff spaces high. DetermineHauteurFonte steps the size from
 * 149, measuring each size through HauteurCleSol. That helper draws the clef with GetOffscreenCar,
 * keeps only the box height and releases the image. Heights are cached per size, and the cache is
 * cleared whenever the music-font path changes.
 */
#include "engine/symbols/CaractereFonte.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/Sonata.h"
#include "toolbox/Surface.h"

namespace {

constexpr int16_t kTailleDepart = 149;
constexpr int16_t kTailleMin = 11;
constexpr int16_t kTailleMax = 599;

Rect PointOrigine() {
  return Rect{kOrigineOffscreenCar, kOrigineOffscreenCar, kOrigineOffscreenCar + 1,
              kOrigineOffscreenCar + 1};
}

/// Height of the G clef (first to last black row) at font size `taille`, drawn once per size and
/// font file: every staff of a run searches its size among the same few sizes. Nothing when the
/// glyph image cannot be made.
std::optional<float> HauteurCleSol(int16_t taille) {
  // These statics persist across calls, so a size measured for one staff is reused by later staves
  // until the font path differs.
  static std::string police;
  static std::map<int16_t, float> hauteurs;
  const std::string chemin = CheminPoliceMusique();
  if (chemin != police) {
    hauteurs.clear();
    police = chemin;
  }
  if (const auto trouvee = hauteurs.find(taille); trouvee != hauteurs.end()) return trouvee->second;
  Rect boite;
  OffscreenPtr image = GetOffscreenCar(SONATA_CLE_SOL, taille, &boite);
  if (image == nullptr) return std::nullopt;
  DisposeOffscreen(&image);
  // The box bottom is exclusive, so bottom - 1 - top spans first to last black row: top 40 and
  // bottom 201 give 160.
  const float hauteur = static_cast<float>(boite.bottom - 1 - boite.top);
  hauteurs[taille] = hauteur;
  return hauteur;
}

}  // namespace

OffscreenPtr GetOffscreenCar(int16_t car, int16_t taille, Rect* boite) {
  Rect resultat = PointOrigine();
  if (boite != nullptr) *boite = resultat;
  if (!PoliceMusiqueDisponible(nullptr)) return nullptr;
  OffscreenPtr image = CreeOffscreen(kTailleOffscreenCar, kTailleOffscreenCar, 8);
  if (image == nullptr) return nullptr;
  EraseSurface(*image, idxCouleurBlanc);
  Rect noir;
  DessineCaractereMusique(VueOffscreen(image), car, taille, kOrigineOffscreenCar,
                          kOrigineOffscreenCar, &noir);
  // When nothing was drawn, the box stays the single origin pixel.
  if (noir.bottom > noir.top) {
    resultat.top = std::min(resultat.top, noir.top);
    resultat.left = std::min(resultat.left, noir.left);
    resultat.bottom = std::max(resultat.bottom, noir.bottom);
    resultat.right = std::max(resultat.right, noir.right);
  }
  if (boite != nullptr) *boite = resultat;
  return image;
}

int16_t DetermineHauteurFonte(float interligne) {
  const float cible = 7.0f * interligne;
  int16_t taille = kTailleDepart;
  int pasPrecedent = 0;  // +1 after a step up, -1 after a step down
  for (;;) {
    const std::optional<float> mesure = HauteurCleSol(taille);
    if (!mesure) return 0;
    const float hauteur = *mesure;
    if (std::fabs(hauteur - cible) < 1.0f) return taille;
    // A sign change after a step means the target was crossed, so the size just reached is kept
    // rather than stepping back.
    if (hauteur < cible && pasPrecedent < 0) return taille;
    if (hauteur > cible && pasPrecedent > 0) return taille;
    pasPrecedent = hauteur < cible ? 1 : -1;
    taille = static_cast<int16_t>(taille + pasPrecedent);
    // Stops a search whose clef height never reaches the target within 11..599.
    if (taille < kTailleMin || taille > kTailleMax) return 0;
  }
}
