#include "engine/project/ListeScan.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/storage/Memory.h"
#include "engine/frame/ParamCalcul.h"
#include "engine/frame/Scan.h"
#include "engine/output/Resultat.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "toolbox/Folders.h"

namespace {

int16_t largeurIcones = 0;

/// Thumbnail of the current page bitmap for `entree`, by the list view's width.
void CalculeIconePage(FichierScan& entree) {
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  if (page == nullptr) {
    entree.hauteurIcone = kHauteurIconeSansPage;
    return;
  }
  const int32_t hauteur = static_cast<int32_t>(page->height) * largeurIcones / page->width;
  entree.hauteurIcone = static_cast<int16_t>(std::max<int32_t>(hauteur, kHauteurIconeMinimale));
  if (largeurIcones <= 0) return;
  if (entree.icon != nullptr) DisposeOffscreen(&entree.icon);
  entree.icon = CreeIconeOffscreen(page, largeurIcones, entree.hauteurIcone);
  entree.iconeCalculee = 1;
}

}  // namespace

FichierScan RazFichierListeScan() {
  FichierScan entree;
  if (listeFichiers.nbFichiers > 0 && listeFichiers.tabFichiers != nullptr) {
    entree = EntreeFichierScan(listeFichiers.nbFichiers - 1);
  } else {
    InitReglagesNouvellePage(entree);
  }
  entree.inverseVideo = -1;
  entree.ftemp = nullptr;
  entree.fresultat = nullptr;
  entree.date = 0;
  entree.dateComplete = 0;
  // The copied page keeps its own thumbnail: the new one has none until it is computed.
  entree.icon = nullptr;
  entree.iconeCalculee = 0;
  entree.hauteurIcone = kHauteurIconeMinimale;
  entree.qualite = QualitePage{};
  entree.aireCommandes = nullptr;
  entree.nbAireCommandes = 0;
  return entree;
}

bool ChangeScanCourantListe(int16_t index, bool rechargeForcee) {
  if (listeFichiers.offscreenGeneral != nullptr) {
    if (OffscreenVisualise() == listeFichiers.offscreenGeneral) FixeOffscreenVisualise(nullptr);
    DisposeOffscreen(&listeFichiers.offscreenGeneral);
  }
  FixeOffscreenVisualise(nullptr);
  if (index < 0 || index >= listeFichiers.nbFichiers) {
    listeFichiers.numPage = -1;
    return false;
  }
  listeFichiers.numPage = index;
  FichierScan& entree = EntreeFichierScan(index);
  listeFichiers.offscreenGeneral = PrepareFichierScan(entree, rechargeForcee);
  // PrepareFichierScan may not move the page list, but take the entry again all the same.
  FichierScan& preparee = EntreeFichierScan(index);
  if (listeFichiers.offscreenGeneral != nullptr) {
    preparee.tx = listeFichiers.offscreenGeneral->width;
    preparee.ty = listeFichiers.offscreenGeneral->height;
  }
  ChargeFichierTemporaireResultat(index);
  listeFichiers.iconeCurseur = -1;
  FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
  return listeFichiers.offscreenGeneral != nullptr;
}

bool AjoutePageListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom) {
  // The same image file is the same folder and the same name, letter case aside: files of the
  // same name in other folders are other pages.
  for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) {
    const FichierScan& existante = EntreeFichierScan(i);
    if (std::strncmp(existante.libPath, chemin ? chemin : "", kTailleChemin - 1) == 0 &&
        strncasecmp(existante.nom, nom, kTailleNom - 1) == 0) {
      return ChangeScanCourantListe(i, false);
    }
  }
  if (listeFichiers.offscreenGeneral != nullptr) {
    if (OffscreenVisualise() == listeFichiers.offscreenGeneral) FixeOffscreenVisualise(nullptr);
    DisposeOffscreen(&listeFichiers.offscreenGeneral);
  }

  FichierScan entree = RazFichierListeScan();
  entree.volRefNum = volume;
  entree.vRefNum = dossier;
  CopieChamp(entree.libPath, sizeof entree.libPath, chemin);
  CopieChamp(entree.nom, sizeof entree.nom, nom);
  entree.numPage = 1;  // an image file holds one page
  entree.forceEchellePdf = 0.0f;

  const size_t taille = static_cast<size_t>(listeFichiers.nbFichiers + 1) * sizeof(FichierScan);
  if (listeFichiers.tabFichiers == nullptr) {
    listeFichiers.tabFichiers = NewHandleClear(taille);
    if (listeFichiers.tabFichiers == nullptr) return false;
  } else if (!RetailleHandle(listeFichiers.tabFichiers, taille)) {
    return false;
  }
  const int16_t index = listeFichiers.nbFichiers;
  std::memcpy(&EntreeFichierScan(index), &entree, sizeof entree);
  listeFichiers.nbFichiers += 1;

  const bool charge = ChangeScanCourantListe(index, false);
  CalculeIconePage(EntreeFichierScan(index));
  return charge;
}

void LibereListeFichierScan() {
  if (listeFichiers.offscreenGeneral != nullptr) {
    if (OffscreenVisualise() == listeFichiers.offscreenGeneral) FixeOffscreenVisualise(nullptr);
    DisposeOffscreen(&listeFichiers.offscreenGeneral);
  }
  if (listeFichiers.tabFichiers != nullptr) {
    for (int16_t i = 0; i < listeFichiers.nbFichiers; ++i) LibereFichierScan(EntreeFichierScan(i));
  }
  LibereHandle(&listeFichiers.tabFichiers);
  // The debug switches of the parameters belong to the view, not to the project: the numbers are
  // reset and the switches kept.
  const ParamCalcul param = listeFichiers.paramCalcul;
  listeFichiers = ListeFichiers{};
  listeFichiers.paramCalcul = param;
  InitDefautParamCalcul();
  InitDefautConfigCalcul(listeFichiers.configCalcul);
}


std::string GetSxfFilepath() {
  return JoinPath(CheminDossier(PathOutput), ajoute_extension(listeFichiers.nom, "sxf"));
}

void FixeLargeurIcones(int16_t largeur) { largeurIcones = std::max<int16_t>(largeur, 0); }

int16_t LargeurIcones() { return largeurIcones; }
