/*
 * Keeps each page list entry's command areas as a growable handle of fixed-size records, and
 * serves three kinds of caller from it. The editing functions work on the current page found
 * through listeFichiers.numPage. Each one that changes areas takes the undo copy with
 * PreserveListeFichierScan first and then marks the project modified. Before recognition,
 * AppliqueAireCommandes paints erase and character areas into the page bitmap, and
 * RempliAiresCaractereForce copies the character areas into pageScan's forced table; both scale by
 * pageScan.echelleImage. WriteCommandes and ReadCommande carry the areas through the tagged
 * project file, one block per area.
 */
#include "engine/project/AireCommande.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/project/ListeScan.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Memory.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"

namespace {

// Words of one area block. ListeScan.cpp spots the opening word through its own constant with the
// same text, so the two must stay equal or areas are skipped on reading.
constexpr const char* kTagDebutAire = "DebutAireCommande";
constexpr const char* kTagFinAire = "FinAireCommande";
constexpr const char* kTagAire = "Aire";
constexpr const char* kTagCommande = "Commande";
constexpr const char* kTagCommandeParam = "CommandeParam";

// Null when there is no list, when numPage is -1 (no current page) or when numPage is at or past
// the end.
FichierScan* PageCourante() {
  if (listeFichiers.tabFichiers == nullptr || listeFichiers.numPage < 0 ||
      listeFichiers.numPage >= listeFichiers.nbFichiers) {
    return nullptr;
  }
  return &EntreeFichierScan(listeFichiers.numPage);
}

// Equal edges count as empty, so a zero-width or zero-height area paints and forces nothing; for
// example top 10 and bottom 10 is empty.
bool RectangleVide(const Rect& aire) { return aire.bottom <= aire.top || aire.right <= aire.left; }

/// Fills `aire`, clipped to the bitmap, with `couleur`; nothing for an empty or inverted rectangle.
void PeintRectangle(OffscreenPtr offscreen, const Rect& aire, uint8_t couleur) {
  // Clipping example: an area from row -5 to row 20 on a 100-row bitmap paints rows 0 to 19; one
  // lying wholly outside is clipped to nothing and returns below.
  const int top = std::max<int>(aire.top, 0);
  const int left = std::max<int>(aire.left, 0);
  const int bottom = std::min<int>(aire.bottom, offscreen->height);
  const int right = std::min<int>(aire.right, offscreen->width);
  if (top >= bottom || left >= right) return;
  for (int y = top; y < bottom; ++y) {
    // The row offset is computed as long so that y * rowBytes cannot overflow int on a large
    // bitmap; each row gets right - left values from the left column on.
    std::fill_n(offscreen->pixels + static_cast<long>(y) * offscreen->rowBytes + left, right - left, couleur);
  }
}

// Saturates instead of wrapping: 40000 gives 32767 and -40000 gives -32768.
int16_t Borne16(int valeur) {
  return static_cast<int16_t>(
      std::clamp<int>(valeur, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

/// Reader of one area block into the new record, which starts cleared: a tag that is missing
/// leaves its field 0, one met twice keeps its last value.
bool LitTagAireCommande(const char* mot, void* contexte) {
  // The context is the record that ReadCommande hands to TagWaitPtr.
  AireCommande& aire = *static_cast<AireCommande*>(contexte);
  if (std::strcmp(mot, kTagAire) == 0) {
    TagReadRect(aire.aire);
  } else if (std::strcmp(mot, kTagCommande) == 0) {
    aire.commande = TagReadShort();
  } else if (std::strcmp(mot, kTagCommandeParam) == 0) {
    aire.param = TagReadLong();
  } else {
    // An unknown word skips its line, so a block with extra fields is still read.
    TagEpuiseLigne();
  }
  // Always true, so the block is read on until FinAireCommande.
  return true;
}

}  // namespace

int16_t NombreAiresCommande(const FichierScan& entree) {
  if (entree.aireCommandes == nullptr) return 0;
  // The count comes from the block size: a block of 3 * sizeof(AireCommande) bytes holds 3 areas.
  // AjouteAireCommande stops at 32767, so the count fits in int16.
  return static_cast<int16_t>(GetHandleSize(entree.aireCommandes) / sizeof(AireCommande));
}

AireCommande* TabAiresCommande(const FichierScan& entree) {
  // The pointer points into the handle's block. AjouteAireCommande asks for it again after
  // resizing instead of keeping an earlier one.
  return entree.aireCommandes ? reinterpret_cast<AireCommande*>(*entree.aireCommandes) : nullptr;
}

bool IsAireCommandeValide(const AireCommande& aire) {
  switch (aire.commande) {
    case CMD_NONE:
    case CMD_ERASE: return true;
    case CMD_CARACTERE:
      // The code must fit in 16 bits because RempliAiresCaractereForce narrows it to int16; 70000
      // is refused here.
      return aire.param >= std::numeric_limits<int16_t>::min() && aire.param <= std::numeric_limits<int16_t>::max();
    default: return false;
  }
}

bool AjouteAireCommande(FichierScan& entree, const AireCommande& aire) {
  if (!IsAireCommandeValide(aire)) return false;
  const int16_t nb = NombreAiresCommande(entree);
  // A 32768th area could no longer be counted in int16.
  if (nb >= std::numeric_limits<int16_t>::max()) return false;
  // Size for one more record: with 2 areas, room for 3.
  const size_t taille = sizeof(AireCommande) * static_cast<size_t>(nb + 1);
  if (entree.aireCommandes == nullptr) {
    // The first area makes a cleared block of exactly one record.
    entree.aireCommandes = NewHandleClear(taille);
    if (entree.aireCommandes == nullptr) return false;
  } else if (!RetailleHandle(entree.aireCommandes, taille)) {
    return false;
  }
  // Fetched after the resize, since the block may have moved.
  TabAiresCommande(entree)[nb] = aire;
  return true;
}

bool RetireAireCommande(FichierScan& entree, int16_t index) {
  const int16_t nb = NombreAiresCommande(entree);
  if (index < 0 || index >= nb) return false;
  AireCommande* aires = TabAiresCommande(entree);
  // Shifts the tail down over the removed record: with 4 areas and index 1, records 2 and 3 move
  // to 1 and 2 (nb - index - 1 = 2 records).
  std::memmove(aires + index, aires + index + 1, sizeof(AireCommande) * static_cast<size_t>(nb - index - 1));
  // The block shrinks by one record after the shift; removing the only area leaves a block of size
  // 0 rather than no block.
  return RetailleHandle(entree.aireCommandes, sizeof(AireCommande) * static_cast<size_t>(nb - 1));
}

void DeleteAiresCommande(FichierScan& entree) { LibereHandle(&entree.aireCommandes); }

// Tells whether painting would change the bitmap. CMD_NONE areas do not count, and without a page
// bitmap the answer is false.
bool IsCommandeAltereOffscreen() {
  const FichierScan* page = PageCourante();
  if (listeFichiers.offscreenGeneral == nullptr || page == nullptr) return false;
  const AireCommande* aires = TabAiresCommande(*page);
  const int16_t nbAires = NombreAiresCommande(*page);
  for (int16_t i = 0; i < nbAires; ++i) {
    if (aires[i].commande == CMD_ERASE || aires[i].commande == CMD_CARACTERE) return true;
  }
  return false;
}

namespace {

/// An area in image pixels as a rectangle of the page being recognised, which recognition may
/// have reduced (pageScan.echelleImage image pixels a page pixel).
Rect AireDansPage(const Rect& aire) {
  // A scale of 0 or less, or exactly 1, leaves the area as it is. At scale 2, an area from 100 to
  // 300 becomes 50 to 150; the casts truncate toward zero.
  const double echelle = pageScan.echelleImage;
  if (echelle <= 0.0 || echelle == 1.0) return aire;
  return Rect{static_cast<int16_t>(aire.top / echelle), static_cast<int16_t>(aire.left / echelle),
              static_cast<int16_t>(aire.bottom / echelle), static_cast<int16_t>(aire.right / echelle)};
}

}  // namespace

// Areas are painted in array order, so where they overlap the later one wins: a character area
// after an erase area paints black over the white.
void AppliqueAireCommandes() {
  const FichierScan* page = PageCourante();
  OffscreenPtr offscreen = listeFichiers.offscreenGeneral;
  if (offscreen == nullptr || page == nullptr) return;
  const AireCommande* aires = TabAiresCommande(*page);
  const int16_t nbAires = NombreAiresCommande(*page);
  for (int16_t i = 0; i < nbAires; ++i) {
    // Scaled before the emptiness test: at scale 2, left 4 and right 5 both become 2, and that
    // area is skipped.
    const Rect aire = AireDansPage(aires[i].aire);
    if (RectangleVide(aire)) continue;
    if (aires[i].commande == CMD_ERASE) {
      PeintRectangle(offscreen, aire, idxCouleurBlanc);
    } else if (aires[i].commande == CMD_CARACTERE) {
      // The area is left unpainted only when both sides are below 9 pixels: a 5 by 40 area still
      // paints, an 8 by 8 one does not.
      const bool petite = aire.right - aire.left < kCoteMinimalPeint && aire.bottom - aire.top < kCoteMinimalPeint;
      if (!petite) PeintRectangle(offscreen, aire, idxCouleurNoir);
    }
  }
}

bool RempliAiresCaractereForce() {
  // Emptied first, so the areas of a previous page never remain; with no current page the table
  // stays empty and the call succeeds.
  LibereTable(&pageScan.tabAiresCaractereForce, &pageScan.nbAiresCaractereForce);
  const FichierScan* page = PageCourante();
  if (page == nullptr) return true;
  const int16_t nbAires = NombreAiresCommande(*page);
  for (int16_t i = 0; i < nbAires; ++i) {
    // The table may move while it grows, the page list does not: read the area each time.
    const AireCommande aire = TabAiresCommande(*page)[i];
    // The validity test also guarantees that the param fits the int16 cast below.
    if (aire.commande != CMD_CARACTERE || RectangleVide(aire.aire) || !IsAireCommandeValide(aire)) continue;
    if (!AjouteAireCaractereForce(pageScan,
                                  AireCaractereForce{AireDansPage(aire.aire), static_cast<int16_t>(aire.param)})) {
      return false;
    }
  }
  return true;
}

// Areas are tested in array order and the first hit wins, so of two overlapping areas the one
// added earlier is found.
bool LocaliseAireCommande(Point point, int16_t* index, int16_t* bords) {
  const FichierScan* page = PageCourante();
  if (page == nullptr) return false;
  const AireCommande* aires = TabAiresCommande(*page);
  const int16_t nbAires = NombreAiresCommande(*page);
  const int v = point.v;
  const int h = point.h;
  for (int16_t i = 0; i < nbAires; ++i) {
    const Rect& r = aires[i].aire;
    // The area is grown by the margin: with an area from left 100 to right 200 and a margin of 8,
    // h hits from 92 to 207.
    if (v < r.top - kMargeAireCommande || v >= r.bottom + kMargeAireCommande || h < r.left - kMargeAireCommande ||
        h >= r.right + kMargeAireCommande) {
      continue;
    }
    int16_t flags = POS_AIRE_NONE;
    // The flags are distinct bits, so adding them equals or-ing them. For an area from 100 to 110
    // and h 105, both LEFT and RIGHT are set, giving 3.
    if (std::abs(h - r.left) < kMargeAireCommande) flags = static_cast<int16_t>(flags + POS_AIRE_LEFT);
    if (std::abs(h - r.right) < kMargeAireCommande) flags = static_cast<int16_t>(flags + POS_AIRE_RIGHT);
    if (std::abs(v - r.top) < kMargeAireCommande) flags = static_cast<int16_t>(flags + POS_AIRE_TOP);
    if (std::abs(v - r.bottom) < kMargeAireCommande) flags = static_cast<int16_t>(flags + POS_AIRE_BOTTOM);
    if (index != nullptr) *index = i;
    if (bords != nullptr) *bords = flags;
    return true;
  }
  return false;
}

bool AjouteAireCommandeCourante(Point coin1, Point coin2, int16_t commande, int32_t param) {
  if (PageCourante() == nullptr) return false;
  AireCommande aire;
  // The corners are put in order, so a drag toward the upper left gives the same rectangle as one
  // toward the lower right.
  aire.aire = Rect{std::min(coin1.v, coin2.v), std::min(coin1.h, coin2.h), std::max(coin1.v, coin2.v),
                   std::max(coin1.h, coin2.h)};
  aire.commande = commande;
  // The param is kept only for a character area; others store 0 in memory and in the file.
  aire.param = commande == CMD_CARACTERE ? param : 0;
  // Checked before the undo copy is taken, so a refused area leaves the previous undo state alone.
  if (RectangleVide(aire.aire) || !IsAireCommandeValide(aire)) return false;
  PreserveListeFichierScan(kPreserveAiresCommande);
  // The undo copy leaves the page list where it was: take the entry after it.
  if (!AjouteAireCommande(*PageCourante(), aire)) return false;
  FixeListeModifie();
  return true;
}

bool DeleteAireCommande(int16_t index) {
  FichierScan* page = PageCourante();
  // A bad index is reported through Collapse, where DeplaceAireCommande only returns false.
  if (page == nullptr || index < 0 || index >= NombreAiresCommande(*page)) {
    Collapse("DeleteAireCommande : bad index");
    return false;
  }
  PreserveListeFichierScan(kPreserveAiresCommande);
  // The entry is asked for again after the undo copy, as in AjouteAireCommandeCourante.
  if (!RetireAireCommande(*PageCourante(), index)) return false;
  FixeListeModifie();
  return true;
}

bool DeplaceAireCommande(int16_t index, int16_t bords, int16_t dv, int16_t dh) {
  FichierScan* page = PageCourante();
  if (page == nullptr || index < 0 || index >= NombreAiresCommande(*page)) return false;
  AireCommande& aire = TabAiresCommande(*page)[index];
  // Computed in int so that edges pushed past the int16 range do not wrap before they are clamped
  // below.
  int top = aire.aire.top;
  int left = aire.aire.left;
  int bottom = aire.aire.bottom;
  int right = aire.aire.right;
  if (bords == POS_AIRE_NONE) {
    top += dv;
    bottom += dv;
    left += dh;
    right += dh;
  } else {
    // A moved edge stops kCoteMinimalAire from the opposite one: with left 100, right 150 and dh
    // +60, left becomes min(160, 142) = 142.
    if (bords & POS_AIRE_LEFT) left = std::min(left + dh, right - kCoteMinimalAire);
    if (bords & POS_AIRE_RIGHT) right = std::max(right + dh, left + kCoteMinimalAire);
    if (bords & POS_AIRE_TOP) top = std::min(top + dv, bottom - kCoteMinimalAire);
    if (bords & POS_AIRE_BOTTOM) bottom = std::max(bottom + dv, top + kCoteMinimalAire);
  }
  // Held at 8 pixels at least whatever the area was before.
  if (right - left < kCoteMinimalAire) right = left + kCoteMinimalAire;
  if (bottom - top < kCoteMinimalAire) bottom = top + kCoteMinimalAire;
  // Kept inside the 16-bit plane, still 8 pixels wide and high.
  const int haut = std::numeric_limits<int16_t>::max();
  const int bas = std::numeric_limits<int16_t>::min();
  // An edge past the range shifts the whole area back instead of cutting it, which keeps the size:
  // left 32700 and right 32770 become 32697 and 32767.
  if (right > haut) {
    left -= right - haut;
    right = haut;
  }
  if (bottom > haut) {
    top -= bottom - haut;
    bottom = haut;
  }
  if (left < bas) {
    right += bas - left;
    left = bas;
  }
  if (top < bas) {
    bottom += bas - top;
    top = bas;
  }
  // The area was shifted back into range above; Borne16 only guards the narrowing.
  aire.aire = Rect{Borne16(top), Borne16(left), Borne16(bottom), Borne16(right)};
  return true;
}

bool DoClickAireCommande(Point point, int16_t mode, int16_t commande, int32_t param,
                         const std::function<bool(Point& souris)>& suitSouris, const std::function<void()>& redessine) {
  if (PageCourante() == nullptr) return false;
  Point souris = point;
  switch (mode) {
    case MODE_AJOUTE: {
      // The empty loop lets suitSouris update souris until the button is released. Without
      // suitSouris the second corner equals the first, and the empty rectangle is refused.
      while (suitSouris && suitSouris(souris)) {
      }
      return AjouteAireCommandeCourante(point, souris, commande, param);
    }
    case MODE_SUPPRIME: {
      int16_t index = 0;
      int16_t bords = 0;
      // The edges found by the hit test do not matter for a deletion.
      if (!LocaliseAireCommande(point, &index, &bords)) return false;
      return DeleteAireCommande(index);
    }
    case MODE_DEPLACE: {
      int16_t index = 0;
      int16_t bords = 0;
      if (!LocaliseAireCommande(point, &index, &bords)) return false;
      // One undo copy covers the whole drag. The project is marked modified before any movement,
      // even if the mouse never moves.
      PreserveListeFichierScan(kPreserveAiresCommande);
      FixeListeModifie();
      Point precedent = point;
      while (suitSouris && suitSouris(souris)) {
        // An unchanged point is skipped, so redessine runs only after a real movement.
        if (souris.v == precedent.v && souris.h == precedent.h) continue;
        // The deltas are taken from the last point handled, so each step moves the area by its own
        // increment, not by the total since the click.
        DeplaceAireCommande(index, bords, static_cast<int16_t>(souris.v - precedent.v),
                            static_cast<int16_t>(souris.h - precedent.h));
        precedent = souris;
        if (redessine) redessine();
      }
      return true;
    }
    default: return false;
  }
}

bool WriteCommandes(const FichierScan& entree) {
  const int16_t nbAires = NombreAiresCommande(entree);
  for (int16_t i = 0; i < nbAires; ++i) {
    const AireCommande aire = TabAiresCommande(entree)[i];
    // Each area is written as a nested block: DebutAireCommande, then Aire, Commande and
    // CommandeParam, then FinAireCommande. The chain stops at the first failed write.
    if (!TagIncTab(kTagDebutAire) || !TagWriteRectTag(kTagAire, aire.aire) ||
        !TagWriteShortTag(kTagCommande, aire.commande) || !TagWriteLongTag(kTagCommandeParam, aire.param) ||
        !TagDecTab(kTagFinAire)) {
      return false;
    }
  }
  return true;
}

std::string ReadCommande(FichierScan& entree) {
  AireCommande aire;
  // An area cut by the end of the file keeps what was read; the reader of the file reports the end.
  TagWaitPtr(kTagFinAire, LitTagAireCommande, &aire);
  // An invalid area is still read to its end so that the file stays in step; it is only left out
  // of the page.
  if (!IsAireCommandeValide(aire)) {
    if (aire.commande == CMD_CARACTERE) {
      return FormatMessage("a character area with the code %d, which is no character, was left out",
                           static_cast<int>(aire.param));
    }
    return FormatMessage("a command area with the unknown command %d was left out", aire.commande);
  }
  // Refused here for no memory or for the 32767-area limit, because validity was checked above.
  if (!AjouteAireCommande(entree, aire)) return "a command area could not be stored";
  return {};
}
