#include "engine/project/AireCommande.h"

#include <algorithm>

#include "engine/storage/Memory.h"

namespace {

/// Areas whose sides are both below this size force their character without painting it.
constexpr int16_t kCoteMinimalPeint = 9;

const AireCommande* TabAires(const FichierScan& entree) {
  return entree.aireCommandes ? reinterpret_cast<const AireCommande*>(*entree.aireCommandes) : nullptr;
}

FichierScan* PageCourante() {
  if (listeFichiers.numPage < 0 || listeFichiers.numPage >= listeFichiers.nbFichiers) return nullptr;
  return &EntreeFichierScan(listeFichiers.numPage);
}

/// Fills `aire`, clipped to the bitmap, with `couleur`.
void PeintRectangle(OffscreenPtr offscreen, const Rect& aire, uint8_t couleur) {
  const int top = std::max<int>(aire.top, 0);
  const int left = std::max<int>(aire.left, 0);
  const int bottom = std::min<int>(aire.bottom, offscreen->height);
  const int right = std::min<int>(aire.right, offscreen->width);
  if (top >= bottom || left >= right) return;
  for (int y = top; y < bottom; ++y) {
    std::fill_n(offscreen->pixels + static_cast<long>(y) * offscreen->rowBytes + left, right - left, couleur);
  }
}

}  // namespace

int16_t NombreAiresCommande(const FichierScan& entree) {
  if (entree.aireCommandes == nullptr) return 0;
  return static_cast<int16_t>(GetHandleSize(entree.aireCommandes) / sizeof(AireCommande));
}

bool IsCommandeAltereOffscreen() {
  const FichierScan* page = PageCourante();
  if (listeFichiers.offscreenGeneral == nullptr || page == nullptr) return false;
  const AireCommande* aires = TabAires(*page);
  const int16_t nbAires = NombreAiresCommande(*page);
  for (int16_t i = 0; i < nbAires; ++i) {
    if (aires[i].commande == CMD_ERASE || aires[i].commande == CMD_CARACTERE) return true;
  }
  return false;
}

void AppliqueAireCommandes() {
  const FichierScan* page = PageCourante();
  OffscreenPtr offscreen = listeFichiers.offscreenGeneral;
  if (offscreen == nullptr || page == nullptr) return;
  const AireCommande* aires = TabAires(*page);
  const int16_t nbAires = NombreAiresCommande(*page);
  for (int16_t i = 0; i < nbAires; ++i) {
    const Rect& aire = aires[i].aire;
    if (aires[i].commande == CMD_ERASE) {
      PeintRectangle(offscreen, aire, idxCouleurBlanc);
    } else if (aires[i].commande == CMD_CARACTERE) {
      const bool petite = aire.right - aire.left < kCoteMinimalPeint && aire.bottom - aire.top < kCoteMinimalPeint;
      if (!petite) PeintRectangle(offscreen, aire, idxCouleurNoir);
    }
  }
}
