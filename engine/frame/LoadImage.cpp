#include "engine/frame/LoadImage.h"

#include <cstring>

#include "engine/frame/LoadBmp.h"
#include "engine/frame/LoadPict.h"
#include "engine/frame/LoadTiff.h"
#include "engine/frame/Scan.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "toolbox/Folders.h"

namespace {

int64_t nombreMaxPixelsImage = kNombreMaxPixelsImage;

}  // namespace

int64_t FixeNombreMaxPixelsImage(int64_t nombre) {
  const int64_t precedent = nombreMaxPixelsImage;
  nombreMaxPixelsImage = nombre < 1 ? 1 : nombre;
  return precedent;
}

int64_t NombreMaxPixelsImage() { return nombreMaxPixelsImage; }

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
  *offscreen = nullptr;
  CompacteMemoire();
  std::string chemin = CheminFichierScan(entree);
  if (!FileExists(chemin)) {
    // The project may have moved with its images: look beside the project file.
    const std::string cheminProjet = JoinPath(listeFichiers.libPath, entree.nom);
    if (listeFichiers.libPath[0] == '\0' || !FileExists(cheminProjet)) return CHARGE_FICHIER_INTROUVABLE;
    entree.volRefNum = listeFichiers.volRefNum;
    entree.vRefNum = listeFichiers.vRefNum;
    std::memcpy(entree.libPath, listeFichiers.libPath, sizeof entree.libPath);
    chemin = cheminProjet;
  }
  OffscreenPtr page = nullptr;
  if (IsBmpFile(chemin.c_str())) {
    page = LoadBmpScanFile(chemin.c_str());
  } else if (IsTiffFile(chemin.c_str())) {
    page = LoadTiffScanFile(chemin.c_str());
  } else if (IsPictFile(chemin.c_str())) {
    page = LoadPictScanFile(chemin.c_str());
  }
  if (page == nullptr) return CHARGE_FORMAT_INVALIDE;
  if (!DoOrientationEtInversion(entree, &page)) return CHARGE_MEMOIRE_INSUFFISANTE;
  *offscreen = page;
  return CHARGE_OK;
}

int16_t ExtraitNombreDePages(int16_t, int32_t, const char*) { return 1; }

FichierLignesTemporaire::FichierLignesTemporaire() : fichier_(CreeFichierTemporaire()) {}

FichierLignesTemporaire::~FichierLignesTemporaire() { EffaceFichierTemporaire(fichier_); }

ConvertisseurCouleurs::ConvertisseurCouleurs() {
  std::memset(cles_, 0, sizeof cles_);
  std::memset(indexes_, 0, sizeof indexes_);
}

uint8_t ConvertisseurCouleurs::Index(uint8_t rouge, uint8_t vert, uint8_t bleu) {
  const uint32_t couleur = (uint32_t{rouge} << 16) | (uint32_t{vert} << 8) | bleu;
  const uint32_t case_ = (couleur * 2654435761u) >> 20;  // 12 bits of a multiplicative hash
  if (cles_[case_] != couleur + 1) {
    cles_[case_] = couleur + 1;
    indexes_[case_] = Color2Index(DefaultPalette(), RGBColor{static_cast<uint16_t>(rouge * 256),
                                                             static_cast<uint16_t>(vert * 256),
                                                             static_cast<uint16_t>(bleu * 256)});
  }
  return indexes_[case_];
}
