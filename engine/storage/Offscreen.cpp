/*
 * Manages 8-bit page bitmaps and the shared state around them. CreeOffscreen pushes each new
 * bitmap onto a linked registry, which CompacteMemoire and NombreOffscreensEnregistres walk and
 * DisposeOffscreen unlinks from. InitCouleurs fills the colour indexes, and InitEnvironnement sets
 * the geometry that GetPix and PutPix read, so each must run before the code that depends on it. A
 * swap file holds a 10-byte header and then the padded rows. PutOffscreenToFile writes it, and the
 * three readers each seek back to the header and check it before reading pixels. The displayed
 * bitmap and its view hook are kept here and cleared when that bitmap is released.
 */
#include "engine/storage/Offscreen.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/storage/Memory.h"
#include "engine/storage/File.h"
#include "toolbox/Alert.h"

// These are the defaults until InitCouleurs looks the indexes up. Until then ink is index 255 and
// every other colour is index 0.
uint8_t idxCouleurBlanc = 0;
uint8_t idxCouleurNoir = 255;
uint8_t idxCouleurRouge = 0;
uint8_t idxCouleurBleu = 0;
uint8_t idxCouleurVert = 0;
uint8_t idxCouleurGris = 0;
uint8_t idxCouleurJaune = 0;

// This is shared by GetPix and PutPix and set only by InitEnvironnement. Switching to another
// bitmap without calling InitEnvironnement leaves both functions on the old geometry.
Rect GeneralAireOffscreen;
int16_t rowByteOffscreen = 0;

namespace {

// This is a registry node. CreeOffscreen puts the newest bitmap at the head.
struct NoeudOffscreen {
  OffscreenPtr offscreen;
  NoeudOffscreen* suivant;
};

NoeudOffscreen* listeOffscreens = nullptr;
// DisposeOffscreen clears this, so OffscreenVisualise never returns a released bitmap.
OffscreenPtr offscreenVisualise = nullptr;
void (*hookVueScan)(OffscreenPtr) = nullptr;

struct EnteteOffscreen {
  int16_t largeur = 0;
  int16_t hauteur = 0;
  int16_t rowBytes = 0;
};

// Stores the value low byte first. For example, 300 (0x012C) is stored as 0x2C, 0x01. Lit16
// reverses this and casts back to signed, so -2 (0xFE, 0xFF) comes back as -2.
void Ecrit16(uint8_t* octets, int16_t valeur) {
  const auto brut = static_cast<uint16_t>(valeur);
  octets[0] = static_cast<uint8_t>(brut & 0xFF);
  octets[1] = static_cast<uint8_t>(brut >> 8);
}

int16_t Lit16(const uint8_t* octets) { return static_cast<int16_t>(octets[0] | (octets[1] << 8)); }

// Layout: the magic number low byte first in bytes 0 to 3, then width, height and row bytes in
// bytes 4 to 9. Returns true only when all 10 bytes were written.
bool EcritEnteteOffscreen(std::FILE* fichier, const Surface& offscreen) {
  uint8_t entete[kTailleEnteteOffscreen];
  for (int i = 0; i < 4; ++i) entete[i] = static_cast<uint8_t>(kMagicFichierOffscreen >> (8 * i));
  Ecrit16(entete + 4, offscreen.width);
  Ecrit16(entete + 6, offscreen.height);
  Ecrit16(entete + 8, offscreen.rowBytes);
  return std::fwrite(entete, 1, sizeof entete, fichier) == sizeof entete;
}

/// Reads and checks the swap header from the start of the file. The sizes must describe a page
/// that CreeOffscreen could make: positive sides and row bytes at least the width.
bool ReadEnteteOffscreenFromFile(std::FILE* fichier, EnteteOffscreen& entete) {
  uint8_t octets[kTailleEnteteOffscreen];
  // Seeking to 0 first lets a file that was already read be read again. On success the position is
  // left just after the header, where the rows start.
  if (std::fseek(fichier, 0, SEEK_SET) != 0 || std::fread(octets, 1, sizeof octets, fichier) != sizeof octets) {
    Alerte("ReadEnteteOffscreenFromFile:Bad temporay file");
    return false;
  }
  uint32_t magic = 0;
  for (int i = 0; i < 4; ++i) magic |= static_cast<uint32_t>(octets[i]) << (8 * i);
  entete.largeur = Lit16(octets + 4);
  entete.hauteur = Lit16(octets + 6);
  entete.rowBytes = Lit16(octets + 8);
  if (magic != kMagicFichierOffscreen || entete.largeur <= 0 || entete.hauteur <= 0 ||
      entete.rowBytes < entete.largeur) {
    Alerte("ReadEnteteOffscreenFromFile:Bad temporay file");
    return false;
  }
  return true;
}

}  // namespace

// Falls back to DefaultPalette when the scratch bitmap cannot be made. Each index is whatever
// Color2Index gives for that colour in the palette.
void InitCouleurs() {
  OffscreenPtr brouillon = CreeOffscreen(16, 16, 8);
  const Palette& palette = brouillon ? *brouillon->palette : DefaultPalette();
  idxCouleurBlanc = Color2Index(palette, RGBColor{65535, 65535, 65535});
  idxCouleurNoir = Color2Index(palette, RGBColor{0, 0, 0});
  idxCouleurRouge = Color2Index(palette, RGBColor{65535, 0, 0});
  idxCouleurBleu = Color2Index(palette, RGBColor{0, 0, 65535});
  idxCouleurVert = Color2Index(palette, RGBColor{0, 65535, 0});
  idxCouleurGris = Color2Index(palette, RGBColor{50000, 50000, 50000});
  idxCouleurJaune = Color2Index(palette, RGBColor{65280, 65280, 52224});
  if (brouillon != nullptr) DisposeOffscreen(&brouillon);
}

OffscreenPtr CreeOffscreen(int16_t largeur, int16_t hauteur, int16_t profondeur) {
  // Compaction runs before every allocation.
  CompacteMemoire();
  OffscreenPtr offscreen = NewSurface(largeur, hauteur, profondeur);
  if (offscreen == nullptr) {
    MessageDebug("*** Impossible de creer l'offscreen %dx%d", largeur, hauteur);
    MessageDebug("Place demandee : %ld", static_cast<long>(largeur) * hauteur);
    return nullptr;
  }
  // If the node cannot be allocated, the bitmap is still returned but stays unregistered.
  // CompacteMemoire then skips it, NombreOffscreensEnregistres does not count it, and
  // DisposeOffscreen alerts "not found" but still releases it.
  auto* noeud = new (std::nothrow) NoeudOffscreen{offscreen, listeOffscreens};
  if (noeud == nullptr) {
    Alerte("CreeOffscreen:CreeOfscreenlist: no more mem");
  } else {
    listeOffscreens = noeud;
  }
  AfficheMemLibre();
  return offscreen;
}

void DisposeOffscreen(OffscreenPtr* offscreen) {
  if (offscreen == nullptr || *offscreen == nullptr) {
    Alerte("DisposeOffscreen:erreur");
    return;
  }
  // Walking a pointer to each link unlinks the head and inner nodes the same way. For example,
  // removing B from A->B stops at &A->suivant and sets it to B's successor.
  NoeudOffscreen** lien = &listeOffscreens;
  while (*lien != nullptr && (*lien)->offscreen != *offscreen) lien = &(*lien)->suivant;
  if (*lien == nullptr) {
    Alerte("DisposeOffscreen:not found");
  } else {
    NoeudOffscreen* noeud = *lien;
    *lien = noeud->suivant;
    delete noeud;
  }
  // The view reference is cleared before the pixels are freed.
  if (offscreenVisualise == *offscreen) offscreenVisualise = nullptr;
  DisposeSurface(*offscreen);
  *offscreen = nullptr;
  AfficheMemLibre();
}

/// A new bitmap of the size, depth and palette of `offscreen`, or null with the alert
/// "<fonction>: not enough memory".
static OffscreenPtr CreeOffscreenSemblable(OffscreenPtr offscreen, const char* fonction) {
  // A null source gives the same "not enough memory" alert as a failed allocation. The new bitmap
  // points at the source's palette.
  OffscreenPtr semblable = offscreen ? CreeOffscreen(offscreen->width, offscreen->height, offscreen->depth) : nullptr;
  if (semblable == nullptr) {
    Alerte("%s: not enough memory", fonction);
    return nullptr;
  }
  semblable->palette = offscreen->palette;
  return semblable;
}

OffscreenPtr CloneOffscreen(OffscreenPtr offscreen) {
  OffscreenPtr clone = CreeOffscreenSemblable(offscreen, "CloneOffscreen");
  if (clone != nullptr) EraseSurface(*clone, Color2Index(*clone->palette, RGBColor{65535, 65535, 65535}));
  return clone;
}

OffscreenPtr DupliqueOffscreen(OffscreenPtr offscreen) {
  OffscreenPtr copie = CreeOffscreenSemblable(offscreen, "DupliqueOffscreen");
  if (copie == nullptr) return nullptr;
  // Copies height × rowBytes of the source, row padding included.
  std::memcpy(copie->pixels, offscreen->pixels,
              static_cast<size_t>(offscreen->height) * static_cast<size_t>(offscreen->rowBytes));
  AfficheMemLibre();
  return copie;
}

OffscreenPtr CreeIconeOffscreen(OffscreenPtr offscreen, int16_t largeur, int16_t hauteur) {
  // Depth 1 gives the grey palette. The thumbnail is erased to white before the scaled page is
  // drawn into it.
  OffscreenPtr icone = offscreen ? CreeOffscreen(largeur, hauteur, 1) : nullptr;
  if (icone == nullptr) {
    Alerte("CreeIconeOffscreen: not enough memory");
    return nullptr;
  }
  EraseSurface(*icone, Color2Index(*icone->palette, RGBColor{65535, 65535, 65535}));
  ScaleSurface(*offscreen, *icone, true);
  return icone;
}

// Every registered bitmap ends locked again.
void CompacteMemoire() {
  for (NoeudOffscreen* noeud = listeOffscreens; noeud != nullptr; noeud = noeud->suivant) {
    noeud->offscreen->pixelsLocked = false;
  }
  // The system allocator keeps no movable blocks to compact; the pixels are locked again at once.
  for (NoeudOffscreen* noeud = listeOffscreens; noeud != nullptr; noeud = noeud->suivant) {
    noeud->offscreen->pixelsLocked = true;
  }
}

int NombreOffscreensEnregistres() {
  int nombre = 0;
  for (NoeudOffscreen* noeud = listeOffscreens; noeud != nullptr; noeud = noeud->suivant) ++nombre;
  return nombre;
}

uint8_t* InitEnvironnement(OffscreenPtr offscreen) {
  // The Rect fields are top, left, bottom, right. A 100 × 50 bitmap gives x in 0..99 and y in
  // 0..49.
  GeneralAireOffscreen = Rect{0, 0, offscreen->height, offscreen->width};
  rowByteOffscreen = offscreen->rowBytes;
  return offscreen->pixels;
}

// Points outside the rectangle read as paper, so scans near an edge need no checks of their own.
// The index is y × rowBytes + x. For example, with row bytes 104, pixel (3, 2) is byte 211.
uint8_t GetPix(const uint8_t* pixels, int16_t x, int16_t y) {
  if (x < GeneralAireOffscreen.left || x >= GeneralAireOffscreen.right || y < GeneralAireOffscreen.top ||
      y >= GeneralAireOffscreen.bottom) {
    return idxCouleurBlanc;
  }
  return pixels[static_cast<ptrdiff_t>(y) * rowByteOffscreen + x];
}

// Writes outside the rectangle are dropped without notice.
void PutPix(uint8_t* pixels, int16_t x, int16_t y, uint8_t couleur) {
  if (x < GeneralAireOffscreen.left || x >= GeneralAireOffscreen.right || y < GeneralAireOffscreen.top ||
      y >= GeneralAireOffscreen.bottom) {
    return;
  }
  pixels[static_cast<ptrdiff_t>(y) * rowByteOffscreen + x] = couleur;
}

std::FILE* PutOffscreenToFile(OffscreenPtr offscreen) {
  if (offscreen == nullptr) return nullptr;
  std::FILE* fichier = CreeFichierTemporaire();  // alerts "Can't open temporary file" itself
  if (fichier == nullptr) return nullptr;
  bool complet = EcritEnteteOffscreen(fichier, *offscreen);
  // Each row is written with its padding, and writing stops at the first short write.
  for (int16_t y = 0; complet && y < offscreen->height; ++y) {
    const uint8_t* ligne = offscreen->pixels + static_cast<ptrdiff_t>(y) * offscreen->rowBytes;
    complet = std::fwrite(ligne, 1, static_cast<size_t>(offscreen->rowBytes), fichier) ==
              static_cast<size_t>(offscreen->rowBytes);
  }
  // Flushing makes the rows reach the file before a reader seeks in it.
  if (complet) complet = std::fflush(fichier) == 0;
  if (!complet) {
    // A page stored short would come back with rows that were never written: give no file.
    Alerte("PushOffscreen: erreur");
    EffaceFichierTemporaire(fichier);
    return nullptr;
  }
  return fichier;
}

bool GetOffscreenFromFile(std::FILE* fichier, OffscreenPtr offscreen) {
  if (fichier == nullptr || offscreen == nullptr) return false;
  EnteteOffscreen entete;
  if (!ReadEnteteOffscreenFromFile(fichier, entete)) return false;
  // Row bytes must match as well as the sides, because the rows are read as one block at the
  // position ReadEnteteOffscreenFromFile leaves, just after the header.
  if (entete.rowBytes != offscreen->rowBytes || entete.largeur != offscreen->width ||
      entete.hauteur != offscreen->height) {
    Alerte("GetOffscreenFromFile: Bad Size");
    return false;
  }
  const size_t taille = static_cast<size_t>(entete.hauteur) * static_cast<size_t>(entete.rowBytes);
  if (std::fread(offscreen->pixels, 1, taille, fichier) != taille) {
    Alerte("GetOffscreenFromFile: Read error");
    return false;
  }
  return true;
}

OffscreenPtr PopOffscreen(std::FILE* fichier) {
  if (fichier == nullptr) return nullptr;
  EnteteOffscreen entete;
  if (!ReadEnteteOffscreenFromFile(fichier, entete)) return nullptr;
  // The new bitmap must get the stored row bytes. Otherwise GetOffscreenFromFile alerts "Bad Size"
  // and the bitmap is disposed again.
  OffscreenPtr offscreen = CreeOffscreen(entete.largeur, entete.hauteur, 8);
  if (offscreen == nullptr) return nullptr;
  if (!GetOffscreenFromFile(fichier, offscreen)) {
    DisposeOffscreen(&offscreen);  // never hand out rows that were not read
    return nullptr;
  }
  return offscreen;
}

// The rectangle is in page coordinates and may extend past the stored page.
OffscreenPtr DupliquePartieOffscreenFromFile(std::FILE* fichier, Rect aire) {
  if (fichier == nullptr) return nullptr;
  EnteteOffscreen entete;
  if (!ReadEnteteOffscreenFromFile(fichier, entete)) return nullptr;
  const int largeur = aire.right - aire.left;
  const int hauteur = aire.bottom - aire.top;
  if (largeur <= 0 || hauteur <= 0) return nullptr;
  OffscreenPtr partie = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (partie == nullptr) {
    Alerte("DupliquePartieOffscreenFromFile: not enough memory");
    return nullptr;
  }
  EraseSurface(*partie, idxCouleurBlanc);
  // Only the part of the rectangle that lies on the stored page is read; the rest stays white.
  const int gauche = std::max<int>(aire.left, 0);
  const int droite = std::min<int>(aire.right, entete.largeur);
  const int haut = std::max<int>(aire.top, 0);
  const int bas = std::min<int>(aire.bottom, entete.hauteur);
  if (gauche >= droite || haut >= bas) return partie;
  const size_t longueur = static_cast<size_t>(droite - gauche);
  for (int y = haut; y < bas; ++y) {
    uint8_t* ligne = partie->pixels + static_cast<ptrdiff_t>(y - aire.top) * partie->rowBytes + (gauche - aire.left);
    const long position = kTailleEnteteOffscreen + static_cast<long>(y) * entete.rowBytes + gauche;
    // A failed row only raises the alert. The remaining rows are still read and the bitmap is
    // returned.
    if (std::fseek(fichier, position, SEEK_SET) != 0 || std::fread(ligne, 1, longueur, fichier) != longueur) {
      Alerte("DupliquePartieOffscreenFromFile: pas assez de donnees");
    }
  }
  return partie;
}

void FixeOffscreenVisualise(OffscreenPtr offscreen) {
  offscreenVisualise = offscreen;
  // The hook is called for null as well.
  if (hookVueScan != nullptr) hookVueScan(offscreen);
}

// Both arguments are ignored.
void FixeOffscreenSecondaire(OffscreenPtr, bool) {}

OffscreenPtr OffscreenVisualise() { return offscreenVisualise; }

void FixeHookVueScan(void (*hook)(OffscreenPtr)) { hookVueScan = hook; }
