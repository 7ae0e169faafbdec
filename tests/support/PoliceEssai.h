// Helpers of the music-font tests: ORVELLA_FONT set or cleared for one test, and the measures of
// a drawn image.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/frame/PoliceMusique.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// Sets ORVELLA_FONT to a value (or clears it, for nullopt) while it lives, then restores it.
class VariablePoliceTemporaire {
 public:
  explicit VariablePoliceTemporaire(const std::optional<std::string>& valeur) {
    if (const char* avant = std::getenv(kVariablePoliceMusique)) avant_ = avant;
    if (valeur) {
      setenv(kVariablePoliceMusique, valeur->c_str(), 1);
    } else {
      unsetenv(kVariablePoliceMusique);
    }
  }
  ~VariablePoliceTemporaire() {
    if (avant_) {
      setenv(kVariablePoliceMusique, avant_->c_str(), 1);
    } else {
      unsetenv(kVariablePoliceMusique);
    }
  }
  VariablePoliceTemporaire(const VariablePoliceTemporaire&) = delete;
  VariablePoliceTemporaire& operator=(const VariablePoliceTemporaire&) = delete;

 private:
  std::optional<std::string> avant_;
};

/// Number of black pixels of an image and their bounding box (bottom and right exclusive; all
/// zero when there is none), counted pixel by pixel.
struct EncreImage {
  long nbNoirs = 0;
  Rect boite;
};

inline EncreImage MesureEncre(const VueImage& image) {
  EncreImage encre;
  for (int y = 0; y < image.hauteur; ++y) {
    const uint8_t* ligne = image.Ligne(y);
    for (int x = 0; x < image.largeur; ++x) {
      if (ligne[x] != idxCouleurNoir) continue;
      if (encre.nbNoirs++ == 0) {
        encre.boite = Rect{static_cast<int16_t>(y), static_cast<int16_t>(x),
                           static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)};
      }
      if (y < encre.boite.top) encre.boite.top = static_cast<int16_t>(y);
      if (x < encre.boite.left) encre.boite.left = static_cast<int16_t>(x);
      if (y + 1 > encre.boite.bottom) encre.boite.bottom = static_cast<int16_t>(y + 1);
      if (x + 1 > encre.boite.right) encre.boite.right = static_cast<int16_t>(x + 1);
    }
  }
  return encre;
}
