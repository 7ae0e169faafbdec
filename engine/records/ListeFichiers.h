// The scan project in memory: the document record `listeFichiers` with its page list, each page an
// image file with its own preparation settings, command areas and cached files. Data only, with
// the one function that releases what a page entry owns; the operations on the list are the
// project's (ListeScan).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/records/Parametres.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Path.h"
#include "toolbox/Memory.h"
#include "toolbox/Types.h"

/// Sizes of the fixed text fields, terminating zero included.
inline constexpr int kTailleChemin = 512;
inline constexpr int kTailleNom = 255;
static_assert(kTailleCheminDossier == kTailleChemin, "path fields of records and folders differ");

enum CommandeAire : int16_t {
  CMD_NONE = 0,
  CMD_ERASE = 1,
  CMD_CARACTERE = 2,
};

/// A user's command area on a page: 14 bytes, the parameter right after the command, so that the
/// number of areas of a page is its block size divided by 14.
#pragma pack(push, 2)
struct AireCommande {
  Rect aire;                   // page-bitmap pixels
  int16_t commande = CMD_NONE;
  int32_t param = 0;           // CMD_CARACTERE: the character code forced; otherwise 0
};
#pragma pack(pop)
static_assert(sizeof(AireCommande) == 14, "a command area is 14 bytes");

/// Quality rating of a page.
struct QualitePage {
  uint8_t calculee = 0;
  int16_t noteGenerale = 0;
};

/// Page list entry.
struct FichierScan {
  int16_t volRefNum = 0;
  int32_t vRefNum = 0;
  char libPath[kTailleChemin] = {};  // folder of the image file
  char nom[kTailleNom] = {};         // image file name
  int16_t numPage = 1;               // page inside the image file, from 1
  float forceEchellePdf = 0.0f;      // PDF page: pixels per point forced by the user; 0 automatic
  int16_t resolution = 0;            // dots per inch the file gives the page (a PDF page); 0 none
  uint8_t iconeCalculee = 0;
  OffscreenPtr icon = nullptr;       // grey thumbnail or null
  int16_t hauteurIcone = 0;
  int16_t tx = 0;                    // prepared page width
  int16_t ty = 0;                    // prepared page height
  // Preparation settings.
  int16_t inverseVideo = -1;         // -1 decide from the dark proportion, 0 no, 1 invert
  int16_t nbRotations = 0;           // 1 clockwise, 2 half turn, other non-zero anticlockwise
  int16_t isSeuillage = 0;
  int32_t seuil = 0;
  int16_t mangeMarge = 0;
  int16_t depoussiere = 0;
  int16_t niveauMangePoussiere = 0;
  std::FILE* ftemp = nullptr;        // cache of the prepared page (temporary file)
  std::FILE* fresultat = nullptr;    // temporary result file of the page
  float echelleResultat = 1.0f;      // image pixels per page pixel of the result in fresultat
  uint32_t date = 0;                 // image modification time when ftemp was written
  int64_t dateComplete = 0;          // the same in nanoseconds, compared for the cache
  QualitePage qualite;
  Handle aireCommandes = nullptr;    // array of AireCommande (count: block size / 14); null when none
};

/// The scan project.
struct ListeFichiers {
  uint8_t modifie = 0;
  uint8_t bOutputFilesUpToDate = 0;
  int16_t volRefNum = 0;
  int32_t vRefNum = 0;
  char libPath[kTailleChemin] = {};  // the project's folder
  char nom[kTailleNom] = {};         // the project file's name; empty when unsaved
  int16_t nbFichiers = 0;
  Handle tabFichiers = nullptr;      // array of nbFichiers FichierScan
  ConfigCalcul configCalcul;
  ParamCalcul paramCalcul;
  int16_t numPage = -1;              // current page, -1 when none
  int16_t iconeCurseur = -1;
  OffscreenPtr offscreenGeneral = nullptr;  // the current page, prepared
  int32_t nbPagesTraitesTotal = 0;
  int32_t dureeTraitementTotal = 0;  // ticks
  int16_t tonalite = 0;
  int16_t NbNoteRefParMesure = 0;
  int16_t NbNoteRefParRonde = 0;
};

extern ListeFichiers listeFichiers;

/// The page list entry `index` (no bounds check: callers keep 0 <= index < nbFichiers).
inline FichierScan& EntreeFichierScan(int index) {
  return reinterpret_cast<FichierScan*>(*listeFichiers.tabFichiers)[index];
}

/// Most pages a project holds (the page count is a signed 16-bit number).
inline constexpr int16_t kNbMaxPages = 32767;

/// Thumbnail heights: the smallest one, and the one of a page without a bitmap.
inline constexpr int16_t kHauteurIconeMinimale = 16;
inline constexpr int16_t kHauteurIconeSansPage = 32;

/// Releases what page entry `entree` owns: its thumbnail, its cache and result files (deleted) and
/// its command areas. Harmless on an entry that owns nothing or was released already.
void LibereFichierScan(FichierScan& entree);

/// Marks the project modified and its score exchange file out of date.
void FixeListeModifie();
