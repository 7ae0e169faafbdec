/*
 * Decodes a page's image file into an 8-bit page bitmap and keeps the state the decoders share.
 * ChargeFichierScan clears the temporary-write flag and reason, then runs ChargeFichierScanStatut
 * and records its status. ChargeFichierScanStatut finds the file, beside the project when needed,
 * and hands it to the first format test that accepts it. A FichierLignesTemporaire whose stream
 * failed sets that flag in its destructor, which turns a null page into CHARGE_ERREUR_TEMPORAIRE.
 * PageDepuisPixels maps decoded rows to palette indexes through ConvertisseurCouleurs, which
 * remembers recent colours in a 4096-slot table.
 */
#include "engine/frame/LoadImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/frame/LoadBmp.h"
#include "engine/frame/LoadJpeg.h"
#include "engine/frame/LoadPdf.h"
#include "engine/frame/LoadPict.h"
#include "engine/frame/LoadPng.h"
#include "engine/frame/LoadTiff.h"
#include "engine/frame/Scan.h"
#include "engine/frame/Twain.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

// The largest side a page may have, the largest signed 16-bit value, since the bitmap's sides are
// int16_t.
constexpr int64_t kCoteMaximal = 32767;

// The two budgets, changed only through their setters, which keep each at 1 or more.
int64_t nombreMaxPixelsImage = kNombreMaxPixelsImage;
int32_t nombreMaxPagesFichier = kNombreMaxPagesFichier;
// 0 means the last page's file gave no resolution, so ResolutionPageChargee falls back to the
// scanner's.
int16_t resolutionPageChargee = 0;

}  // namespace

namespace {

int16_t dernierStatutChargement = CHARGE_OK;
/// Set by a failed write of a decoder's temporary file during the load under way.
bool ecritureTemporaireEchouee = false;
std::string raisonErreurTemporaire;

/// ChargeFichierScan without the bookkeeping of its status.
int16_t ChargeFichierScanStatut(FichierScan& entree, OffscreenPtr* offscreen);

}  // namespace

int64_t FixeNombreMaxPixelsImage(int64_t nombre) {
  const int64_t precedent = nombreMaxPixelsImage;
  // A limit below 1 becomes 1: FixeNombreMaxPixelsImage(0) stores 1 and returns the limit it
  // replaced.
  nombreMaxPixelsImage = nombre < 1 ? 1 : nombre;
  return precedent;
}

int64_t NombreMaxPixelsImage() { return nombreMaxPixelsImage; }

int32_t FixeNombreMaxPagesFichier(int32_t nombre) {
  const int32_t precedent = nombreMaxPagesFichier;
  nombreMaxPagesFichier = nombre < 1 ? 1 : nombre;
  return precedent;
}

int32_t NombreMaxPagesFichier() { return nombreMaxPagesFichier; }

std::string RaisonTaillePageRefusee(int64_t largeur, int64_t hauteur) {
  // The page bitmap has signed 16-bit sides and row bytes.
  if (largeur <= 0 || hauteur <= 0 || largeur > kCoteMaximal || hauteur > kCoteMaximal ||
      SurfaceRowBytes(static_cast<int32_t>(largeur), 8) < 0) {
    return FormatMessage("image size %lldx%lld not supported (sides of 1 to %lld pixels)", static_cast<long long>(largeur),
                         static_cast<long long>(hauteur), static_cast<long long>(kCoteMaximal));
  }
  // Both sides are at most 32767 here, so the product stays below 2^30 and cannot overflow. With
  // the default budget, 20000x20000 gives 400,000,000, which is over 268,435,456 and is refused.
  if (largeur * hauteur > NombreMaxPixelsImage()) {
    return FormatMessage("image size %lldx%lld is over the limit of %.1f megapixels a page (raise it with "
                         "--max-megapixels)",
                         static_cast<long long>(largeur), static_cast<long long>(hauteur),
                         static_cast<double>(NombreMaxPixelsImage()) / 1e6);
  }
  return {};
}

OffscreenPtr PageDepuisPixels(const uint8_t* pixels, int largeur, int hauteur, size_t pas, int canaux) {
  // The casts to int16_t hold only because the caller's size has already passed
  // RaisonTaillePageRefusee.
  OffscreenPtr page = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (page == nullptr) return nullptr;
  ConvertisseurCouleurs convertisseur;
  // A grey image has only 256 possible values, so each is looked up once here instead of once per
  // pixel.
  uint8_t indexGris[256];
  if (canaux == 1) {
    for (int g = 0; g < 256; ++g) {
      const auto v = static_cast<uint8_t>(g);
      indexGris[g] = convertisseur.Index(v, v, v);
    }
  }
  for (int y = 0; y < hauteur; ++y) {
    // Rows are read `pas` bytes apart, which may be more than the width times the channel count.
    const uint8_t* source = pixels + static_cast<size_t>(y) * pas;
    uint8_t* ligne = page->pixels + static_cast<ptrdiff_t>(y) * page->rowBytes;
    if (canaux == 1) {
      for (int x = 0; x < largeur; ++x) ligne[x] = indexGris[source[x]];
    } else {
      for (int x = 0; x < largeur; ++x, source += 3) ligne[x] = convertisseur.Index(source[0], source[1], source[2]);
    }
    // Row bytes beyond the image stay paper, as in a bitmap erased before it is filled.
    std::memset(ligne + largeur, idxCouleurBlanc, static_cast<size_t>(page->rowBytes - largeur));
  }
  return page;
}

size_t LitDebutFichier(const char* nom, void* tampon, size_t taille) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) return 0;
  const size_t lus = std::fread(tampon, 1, taille, fichier);
  std::fclose(fichier);
  return lus;
}

int16_t ResolutionPageChargee() {
  return resolutionPageChargee > 0 ? resolutionPageChargee : GetScannedPageResolution();
}

void FixeResolutionPageChargee(int16_t resolution) { resolutionPageChargee = resolution > 0 ? resolution : 0; }

std::string CheminFichierScan(const FichierScan& entree) { return JoinPath(entree.libPath, entree.nom); }

int64_t GetDateCompleteFichier(const FichierScan& entree) {
  const size_t longueurDossier = strnlen(entree.libPath, sizeof(entree.libPath));
  std::string dossier(entree.libPath, longueurDossier);
  if (dossier.empty()) dossier = CheminDossier(entree.vRefNum);
  const std::string nom(entree.nom, strnlen(entree.nom, sizeof(entree.nom)));
  if (nom.empty()) return 0;
  const int64_t date = FileModificationTime(JoinPath(dossier, nom));
  return date < 0 ? 0 : date;
}

uint32_t GetDateFichier(const FichierScan& entree) {
  return static_cast<uint32_t>(GetDateCompleteFichier(entree) / 1000000000);
}

int16_t ChargeFichierScan(FichierScan& entree, OffscreenPtr* offscreen) {
  // Cleared before each load, so a temporary-file failure from an earlier load cannot turn this
  // load's plain decoding failure into CHARGE_ERREUR_TEMPORAIRE.
  ecritureTemporaireEchouee = false;
  raisonErreurTemporaire.clear();
  dernierStatutChargement = ChargeFichierScanStatut(entree, offscreen);
  return dernierStatutChargement;
}

namespace {

int16_t ChargeFichierScanStatut(FichierScan& entree, OffscreenPtr* offscreen) {
  *offscreen = nullptr;
  CompacteMemoire();
  std::string chemin = CheminFichierScan(entree);
  if (!FileExists(chemin)) {
    // The project may have moved with its images: look beside the project file.
    const std::string cheminProjet = JoinPath(listeFichiers.libPath, entree.nom);
    if (listeFichiers.libPath[0] == '\0' || !FileExists(cheminProjet)) return CHARGE_FICHIER_INTROUVABLE;
    entree.volRefNum = listeFichiers.volRefNum;
    entree.vRefNum = listeFichiers.vRefNum;
    // The entry now names the project's folder, so later loads go straight to the found file.
    std::memcpy(entree.libPath, listeFichiers.libPath, sizeof entree.libPath);
    chemin = cheminProjet;
  }
  OffscreenPtr page = nullptr;
  const char* nom = chemin.c_str();
  // A page number below 1 reads the first page.
  const int numPage = entree.numPage < 1 ? 1 : entree.numPage;
  // Reset so that a decoder that reports no resolution leaves 0, not the previous page's value.
  entree.resolution = 0;
  // The tests run in this order and the first that accepts wins. A file that no test accepts
  // leaves page null and gives CHARGE_FORMAT_INVALIDE.
  if (IsBmpFile(nom)) {
    page = LoadBmpScanFile(nom);
  } else if (IsTiffFile(nom)) {
    page = LoadTiffScanFile(nom, numPage);
  } else if (IsPngFile(nom)) {
    page = LoadPngScanFile(nom);
  } else if (IsJpegFile(nom)) {
    page = LoadJpegScanFile(nom);
  } else if (IsPdfFile(nom)) {
    page = LoadPdfScanFile(nom, numPage, entree.forceEchellePdf, &entree.resolution);
  } else if (IsPictFile(nom)) {
    page = LoadPictScanFile(nom);
  }
  FixeResolutionPageChargee(entree.resolution);
  if (page == nullptr) return ecritureTemporaireEchouee ? CHARGE_ERREUR_TEMPORAIRE : CHARGE_FORMAT_INVALIDE;
  if (!DoOrientationEtInversion(entree, &page)) return CHARGE_MEMOIRE_INSUFFISANTE;
  *offscreen = page;
  return CHARGE_OK;
}

}  // namespace

int16_t NombrePagesFichierImage(const std::string& chemin) {
  const char* nom = chemin.c_str();
  int32_t nombre = 1;
  if (IsTiffFile(nom)) {
    nombre = NombreImagesTiff(nom);
  } else if (IsPdfFile(nom)) {
    nombre = NombrePagesPdf(nom);
  }
  // A count of 0 or less leaves without a second alert.
  if (nombre < 1) return 0;  // the decoder said why
  if (nombre > NombreMaxPagesFichier()) {
    Alerte("'%s' has %ld pages, over the limit of %ld pages a file (raise it with --max-pages)", nom,
           static_cast<long>(nombre), static_cast<long>(NombreMaxPagesFichier()));
    return 0;
  }
  // After the budget check the count is further capped at kNbMaxPages, so a raised budget cannot
  // exceed it.
  return static_cast<int16_t>(std::min<int32_t>(nombre, kNbMaxPages));
}

int16_t ExtraitNombreDePages(int16_t, int32_t dossier, const char* nom) {
  if (nom == nullptr) return 0;
  return NombrePagesFichierImage(JoinPath(CheminDossier(dossier), nom));
}

int16_t DernierStatutChargement() { return dernierStatutChargement; }

const std::string& RaisonErreurTemporaire() { return raisonErreurTemporaire; }

FichierLignesTemporaire::FichierLignesTemporaire() : fichier_(CreeFichierTemporaire()) {}

FichierLignesTemporaire::~FichierLignesTemporaire() {
  // A write that failed through the stream itself (fwrite, fflush) shows in its error flag.
  if (fichier_ != nullptr && std::ferror(fichier_) && !ecritureTemporaireEchouee) {
    const int numero = errno;
    ecritureTemporaireEchouee = true;
    raisonErreurTemporaire = numero != 0 ? std::strerror(numero) : "write error";
  }
  EffaceFichierTemporaire(fichier_);
}


ConvertisseurCouleurs::ConvertisseurCouleurs() {
  // A zero key marks an empty slot. Keys are stored as colour + 1, so black (0x000000) is kept as
  // 1 and is not taken for an empty slot.
  std::memset(cles_, 0, sizeof cles_);
  std::memset(indexes_, 0, sizeof indexes_);
}

uint8_t ConvertisseurCouleurs::Index(uint8_t rouge, uint8_t vert, uint8_t bleu) {
  const uint32_t couleur = (uint32_t{rouge} << 16) | (uint32_t{vert} << 8) | bleu;
  // The 32-bit product wraps around, and the shift keeps its top 12 bits, a slot from 0 to 4095
  // that matches kTaille.
  const uint32_t case_ = (couleur * 2654435761u) >> 20;  // 12 bits of a multiplicative hash
  // A colour that lands on a slot held by another colour replaces it, so alternating colours only
  // cost extra palette searches, never a wrong index.
  if (cles_[case_] != couleur + 1) {
    cles_[case_] = couleur + 1;
    // Multiplying by 256 widens each 8-bit channel to 16 bits: 255 becomes 65280.
    indexes_[case_] = Color2Index(DefaultPalette(), RGBColor{static_cast<uint16_t>(rouge * 256),
                                                             static_cast<uint16_t>(vert * 256),
                                                             static_cast<uint16_t>(bleu * 256)});
  }
  return indexes_[case_];
}
