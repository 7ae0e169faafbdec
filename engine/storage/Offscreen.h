// Page bitmaps ("offscreens"): 8-bit indexed pixel surfaces, one byte per pixel, rows top first,
// row bytes rounded up to 4. Ink is the index idxCouleurNoir, paper idxCouleurBlanc.
//
// Public functions:
//   colours:      InitCouleurs
//   life cycle:   CreeOffscreen, DisposeOffscreen, CloneOffscreen, DupliqueOffscreen,
//                 CreeIconeOffscreen, CompacteMemoire, NombreOffscreensEnregistres
//   pixels:       VueImage (Noir, RangeeNoire, RunDepuis, RunVertical), VueOffscreen, InitEnvironnement, GetPix, PutPix
//   swap file:    PutOffscreenToFile, PopOffscreen, GetOffscreenFromFile,
//                 DupliquePartieOffscreenFromFile
//   view hooks:   FixeOffscreenVisualise, FixeOffscreenSecondaire, OffscreenVisualise
//
// Every bitmap made by CreeOffscreen is kept in a registry (a singly linked list) so that memory
// compaction can reach it and a double release is noticed. A page that does not fit in memory
// beside the analysis is swapped to a temporary file: a 10-byte little-endian header (magic
// 0x15621599, width, height, row bytes as signed 16-bit numbers) followed by the padded rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolbox/Surface.h"
#include "toolbox/Types.h"

using OffscreenPtr = Surface*;

extern uint8_t idxCouleurBlanc;  // paper
extern uint8_t idxCouleurNoir;   // ink: the only value recognition treats as set
extern uint8_t idxCouleurRouge;  // visited mark while despeckling
extern uint8_t idxCouleurBleu;   // drawing of results
extern uint8_t idxCouleurVert;   // drawing of results
extern uint8_t idxCouleurGris;   // ink shown grey under the result
extern uint8_t idxCouleurJaune;  // ink of page margins

/// A view of an 8-bit bitmap (a page or a staff strip): the pixels, the size and the row bytes.
/// Stage cores take a view instead of reading the working geometry set by InitEnvironnement, so
/// that they run on any bitmap without global state.
struct VueImage {
  uint8_t* pixels = nullptr;
  int16_t largeur = 0;
  int16_t hauteur = 0;
  int32_t rowBytes = 0;

  /// First byte of row y (no bounds check).
  uint8_t* Ligne(int y) const { return pixels + static_cast<ptrdiff_t>(y) * rowBytes; }
  /// True when (x, y) lies inside the view.
  bool Contient(int x, int y) const { return x >= 0 && x < largeur && y >= 0 && y < hauteur; }
  bool Vide() const { return pixels == nullptr || largeur <= 0 || hauteur <= 0; }
  /// True when (x, y) lies inside the view and is ink; everything outside the view is paper.
  bool Noir(int x, int y) const { return Contient(x, y) && Ligne(y)[x] == idxCouleurNoir; }
  /// True when one of the columns x0 .. x1 - 1 of row y is ink.
  bool RangeeNoire(int y, int x0, int x1) const {
    for (int x = x0; x < x1; ++x) {
      if (Noir(x, y)) return true;
    }
    return false;
  }
  /// Rows of ink from (x, y) on toward `vers` (+1 down, -1 up), (x, y) included; 0 on paper.
  int RunDepuis(int x, int y, int vers) const {
    int n = 0;
    while (Noir(x, y + n * vers)) ++n;
    return n;
  }
  /// Rows of the vertical ink run through (x, y), up and down from it; 0 on paper.
  int RunVertical(int x, int y) const { return Noir(x, y) ? RunDepuis(x, y, -1) + RunDepuis(x, y, 1) - 1 : 0; }
};

/// The view of a whole bitmap; an empty view for null.
inline VueImage VueOffscreen(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return VueImage{};
  return VueImage{offscreen->pixels, offscreen->width, offscreen->height, offscreen->rowBytes};
}

/// Magic number at the start of a page swap file.
inline constexpr uint32_t kMagicFichierOffscreen = 0x15621599;
/// Size of the swap file header in bytes.
inline constexpr long kTailleEnteteOffscreen = 10;

/// Working geometry of the bitmap being scanned, set by InitEnvironnement.
extern Rect GeneralAireOffscreen;
extern int16_t rowByteOffscreen;

/// Looks up the seven colour indexes in the default palette (through a 16 x 16 scratch bitmap).
void InitCouleurs();

/// Creates a width x height bitmap (depth below 8 gives 8 bits; depth 1 a grey palette) after
/// compacting memory, and registers it. Pixels are undefined.
/// \return the bitmap (release with DisposeOffscreen), or null when a side is not positive, the
///         padded row passes 32767 bytes, or memory runs out.
OffscreenPtr CreeOffscreen(int16_t largeur, int16_t hauteur, int16_t profondeur);
/// Unregisters and releases *offscreen and sets it to null. Null: alert "DisposeOffscreen:erreur".
void DisposeOffscreen(OffscreenPtr* offscreen);
/// Same size and depth, erased to white, pixels not copied. Null on failure (with its alert).
OffscreenPtr CloneOffscreen(OffscreenPtr offscreen);
/// Same size and depth with a copy of the pixel data. Null on failure (with its alert).
OffscreenPtr DupliqueOffscreen(OffscreenPtr offscreen);
/// A largeur x hauteur grey thumbnail of the whole bitmap, scaled with averaging.
OffscreenPtr CreeIconeOffscreen(OffscreenPtr offscreen, int16_t largeur, int16_t hauteur);
/// Unlocks every registered bitmap's pixels, compacts, locks them again.
void CompacteMemoire();
/// Number of bitmaps in the registry.
int NombreOffscreensEnregistres();

/// Sets GeneralAireOffscreen and rowByteOffscreen from `offscreen`. \return its pixel data.
uint8_t* InitEnvironnement(OffscreenPtr offscreen);
/// Pixel (x, y) of the environment's bitmap; idxCouleurBlanc outside its rectangle.
uint8_t GetPix(const uint8_t* pixels, int16_t x, int16_t y);
/// Writes pixel (x, y) when it lies inside the environment's rectangle.
void PutPix(uint8_t* pixels, int16_t x, int16_t y, uint8_t couleur);

/// Writes `offscreen` to a new temporary swap file.
/// \return the open file (release with EffaceFichierTemporaire), or null when no file could be
///         made ("Can't open temporary file") or not every row was written ("PushOffscreen: erreur";
///         the incomplete file is deleted).
std::FILE* PutOffscreenToFile(OffscreenPtr offscreen);
/// A new 8-bit bitmap with the page stored in `fichier`; null when the header is bad or not every
/// row could be read. The file stays open.
OffscreenPtr PopOffscreen(std::FILE* fichier);
/// Reads the stored page into `offscreen` when its sizes match ("GetOffscreenFromFile: Bad Size"
/// otherwise). \return true when every row was read.
bool GetOffscreenFromFile(std::FILE* fichier, OffscreenPtr offscreen);
/// A new bitmap of the rectangle's size holding that part of the stored page; the parts of the
/// rectangle outside the stored page stay white. Null for an empty rectangle or a bad file.
OffscreenPtr DupliquePartieOffscreenFromFile(std::FILE* fichier, Rect aire);

/// Makes `offscreen` (or none) the bitmap the scan view shows and tells the view.
void FixeOffscreenVisualise(OffscreenPtr offscreen);
/// Hook for a second displayed bitmap; does nothing.
void FixeOffscreenSecondaire(OffscreenPtr offscreen, bool flag);
/// The bitmap the scan view shows.
OffscreenPtr OffscreenVisualise();
/// Installs the view's re-layout hook, called by FixeOffscreenVisualise.
void FixeHookVueScan(void (*hook)(OffscreenPtr));
