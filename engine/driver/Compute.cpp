#include "engine/driver/Compute.h"

#include <strings.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <system_error>

#include "engine/storage/Messages.h"
#include "engine/frame/ConfigCalcul.h"
#include "engine/storage/Memory.h"
#include "engine/records/PageScan.h"
#include "engine/frame/Scan.h"
#include "engine/frame/Status.h"
#include "engine/music/AnalyseNotes.h"
#include "engine/music/AnalyseSymboles.h"
#include "engine/music/RechercheAccroches.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/output/MetEnForme.h"
#include "engine/output/Resultat.h"
#include "engine/output/SaveScan.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/music/AnalyseSystemes.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/music/GereMesures.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/project/AireCommande.h"
#include "engine/storage/File.h"
#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "engine/symbols/CaractereFonte.h"
#include "engine/symbols/DetermineCaractere.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

VueCalcul vueParDefaut;
VueCalcul* vue = &vueParDefaut;
uint32_t (*horloge)() = TickCount;
bool (*recherchePortees)(OffscreenPtr*) = DoRecherchePorteesEtLibereOffscreen;
std::string copieResultatsPages;
/// Image pixels per page pixel of the page made ready by SeuillePageCourante, and that page.
float echellePageCourante = 1.0f;
OffscreenPtr pageEchelle = nullptr;
int16_t largeurPageEchelle = 0;
int16_t hauteurPageEchelle = 0;

/// Notes the current page bitmap as the page made ready (also when the pipeline has read it back
/// from its swap file into a new bitmap).
void RetientPagePrete() {
  pageEchelle = listeFichiers.offscreenGeneral;
  largeurPageEchelle = pageEchelle != nullptr ? pageEchelle->width : 0;
  hauteurPageEchelle = pageEchelle != nullptr ? pageEchelle->height : 0;
}

/// Percent figures of the page pipeline: the staff loop spreads its staves over 15 to 75.
constexpr int16_t kPourcentRecherchePortees = 5;
constexpr int16_t kPourcentDebutPortees = 15;
constexpr int16_t kPourcentEtenduePortees = 60;
constexpr int16_t kPourcentSystemes = 80;
constexpr int16_t kPourcentMesures = 90;
constexpr int16_t kPourcentFin = 100;

/// Message shown at the end of a page run.
constexpr int16_t kMessageFinCalculPage = 1;

/// Copies file `source` to `cible`, replacing it. \return false, after an alert, when it fails.
bool CopieFichier(const std::string& source, const std::string& cible) {
  std::error_code erreur;
  std::filesystem::copy_file(source, cible, std::filesystem::copy_options::overwrite_existing, erreur);
  if (!erreur) return true;
  Alerte("Can't copy the page results to '%s': %s", cible.c_str(), erreur.message().c_str());
  return false;
}

/// Reads the page back from its swap file when it is not in memory. \return true when the page is
/// in memory afterwards.
bool RelitPage(std::FILE* fichierPage) {
  if (listeFichiers.offscreenGeneral == nullptr && fichierPage != nullptr) {
    listeFichiers.offscreenGeneral = PopOffscreen(fichierPage);
  }
  return listeFichiers.offscreenGeneral != nullptr;
}

/// Swaps the unaltered page out and paints the command areas into the page bitmap, when the user
/// has areas that alter it. The areas are applied only when the copy was saved, so that the page
/// can always be put back as it was. \return the copy's file, or null.
std::FILE* AppliqueCommandesAvecCopie() {
  if (!IsCommandeAltereOffscreen()) return nullptr;
  std::FILE* fichierInaltere = PutOffscreenToFile(listeFichiers.offscreenGeneral);
  if (fichierInaltere != nullptr) AppliqueAireCommandes();
  return fichierInaltere;
}

/// Puts the unaltered page back as the current page and deletes its file. \return false when
/// there was a copy and it could not be read back.
bool RestaurePageInalteree(std::FILE* fichierInaltere) {
  if (fichierInaltere == nullptr) return true;
  if (listeFichiers.offscreenGeneral != nullptr) DisposeOffscreen(&listeFichiers.offscreenGeneral);
  listeFichiers.offscreenGeneral = PopOffscreen(fichierInaltere);
  FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
  EffaceFichierTemporaire(fichierInaltere);
  return listeFichiers.offscreenGeneral != nullptr;
}

/// Steps common to a page pipeline and a staff search under a point: take the parameters, release
/// the previous result, note the page's rectangle and its forced-character areas. \return false
/// without a page bitmap, or when the forced areas could not be noted.
bool PreparePageScan() {
  SaisieValeursViewParamCalcul();
  LibereResultatPageScan();
  OffscreenPtr page = listeFichiers.offscreenGeneral;
  if (page == nullptr) {
    Collapse("DoAnalysePageScan: no page");
    return false;
  }
  pageScan.aireTotalePage = Rect{0, 0, page->height, page->width};
  pageScan.echelleImage = echellePageCourante;
  // The candidate build forces the characters of the page's command areas.
  return RempliAiresCaractereForce();
}

bool ContientPoint(const Rect& aire, Point point) {
  return point.v >= aire.top && point.v < aire.bottom && point.h >= aire.left && point.h < aire.right;
}

/// The files of a document or page run, named after `base` in the output folder: the collection
/// of page results ("sxb") and the score exchange file ("sxf").
struct FichiersRun {
  std::string nomSxf;
  std::string cheminResultats;
  std::string cheminSxf;
};

FichiersRun NommeFichiersRun(const std::string& base) {
  const std::string dossierSortie = CheminDossier(PathOutput);
  FichiersRun fichiers;
  fichiers.nomSxf = ajoute_extension(base, "sxf");
  fichiers.cheminResultats = JoinPath(dossierSortie, ajoute_extension(base, "sxb"));
  fichiers.cheminSxf = JoinPath(dossierSortie, fichiers.nomSxf);
  return fichiers;
}

/// Makes page `index`, now current, ready for recognition (PrepareReconnaissance): thresholded
/// from its own histogram when its own thresholding is off, brought into the staff-space range of
/// the recognisers, straightened.
void SeuillePageCourante(int16_t index) { PreparePageCourantePourCalcul(EntreeFichierScan(index).isSeuillage != 0); }

/// Formats the run's page results into its score exchange file. On success the file is handed
/// over when the preferences ask for it (`aussiDocument`: also in the document mode), and the
/// temporary result of each page in [premier, dernier] is reloaded, corrected and saved again. On
/// failure the score exchange file is deleted, so that no stale file passes for a result.
bool MetsEnFormeRun(const FichiersRun& fichiers, int16_t premier, int16_t dernier, bool aussiDocument) {
  SetPathOutput();
  if (!MetsEnFormeDocument(fichiers.cheminResultats.c_str(), fichiers.cheminSxf.c_str())) {
    DoEffaceFichierResultatScan(fichiers.cheminSxf.c_str());
    return false;
  }
  const uint8_t mode = VeskPref.modeCharge;
  if (mode == MODE_CHARGE_AUTO_PAGE || (aussiDocument && mode == MODE_CHARGE_AUTO_DOCUMENT)) {
    AjouteListeFichiersTraites(fichiers.nomSxf.c_str());
  }
  for (int16_t i = premier; i <= dernier; ++i) {
    ChargeFichierTemporaireResultat(i);
    AppliqueModificationsMiseEnForme();
    SauveFichierTemporaireResultat(i);
  }
  LibereMiseEnFormeDocument();
  return true;
}

}  // namespace

void FixeCopieResultatsPages(const std::string& chemin) { copieResultatsPages = chemin; }

void PreparePageCourantePourCalcul(bool seuillee) {
  if (listeFichiers.offscreenGeneral == nullptr) return;
  // A page recognised again without being reloaded keeps the factor of its first reduction.
  const bool dejaPrete = PageCourantePreparee();
  const float echelle = PrepareReconnaissance(&listeFichiers.offscreenGeneral, seuillee, kSeuilCalcul);
  if (!dejaPrete) echellePageCourante = echelle;
  RetientPagePrete();
  FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
}

bool PageCourantePreparee() {
  const OffscreenPtr page = listeFichiers.offscreenGeneral;
  // The size is compared too: a page loaded afresh may be given the address of the released one.
  return page != nullptr && page == pageEchelle && page->width == largeurPageEchelle &&
         page->height == hauteurPageEchelle;
}

float EchellePageCourante() { return echellePageCourante; }

void FixeVueCalcul(VueCalcul* nouvelleVue) { vue = nouvelleVue != nullptr ? nouvelleVue : &vueParDefaut; }

void FixeHorlogeCalcul(uint32_t (*nouvelleHorloge)()) {
  horloge = nouvelleHorloge != nullptr ? nouvelleHorloge : TickCount;
}

void FixeRecherchePortees(bool (*recherche)(OffscreenPtr*)) {
  recherchePortees = recherche != nullptr ? recherche : DoRecherchePorteesEtLibereOffscreen;
}

int16_t TicksEnSecondes(uint32_t ticks) { return static_cast<int16_t>(ticks / kTicksParSeconde); }

// ---- Entry points ----

bool DoComputeDocument() {
  const uint32_t debut = horloge();
  SetModeBreak(0);
  RazIdNote();
  RazIdLiaison();

  const FichiersRun fichiers = NommeFichiersRun(listeFichiers.nom);
  std::FILE* fichierResultats = DoOuvreFichierResultatScan(fichiers.cheminResultats.c_str());
  if (fichierResultats == nullptr) {
    FermeStatus();
    return false;
  }
  OuvreStatus(listeFichiers.nbFichiers, fichiers.nomSxf.c_str());
  vue->Selectionne();

  bool ok = true;
  for (int16_t i = 0; i < listeFichiers.nbFichiers && ok; ++i) {
    SetStatusPage(static_cast<int16_t>(i + 1));
    if (!ChangeScanCourantListe(i, false)) {
      ok = false;
      break;
    }
    vue->AjustePage();
    SeuillePageCourante(i);
    if (!DoAnalysePageScan(EntreeFichierScan(i).nom)) {
      ok = false;
      break;
    }
    ok = SauvePageScan(fichierResultats, pageScan);
    SauveFichierTemporaireResultat(i);
  }
  DoFermeFichierResultatScan(fichiers.cheminResultats.c_str(), fichierResultats);
  if (ok && !copieResultatsPages.empty()) ok = CopieFichier(fichiers.cheminResultats, copieResultatsPages);

  if (ok) {
    ok = MetsEnFormeRun(fichiers, 0, static_cast<int16_t>(listeFichiers.nbFichiers - 1), true);
    if (ok) {
      listeFichiers.nbPagesTraitesTotal = listeFichiers.nbFichiers;
      listeFichiers.dureeTraitementTotal = static_cast<int32_t>(horloge() - debut);
    }
  }
  DoEffaceFichierResultatScan(fichiers.cheminResultats.c_str());
  vue->Rafraichit();

  FermeStatus();
  SetPathApplication();
  if (ok) listeFichiers.bOutputFilesUpToDate = 1;
  return ok;
}

bool UpdateDocumentProcessing() {
  if (!FileExists(GetSxfFilepath())) listeFichiers.bOutputFilesUpToDate = 0;
  if (listeFichiers.bOutputFilesUpToDate) return true;
  return DoComputeDocument();
}

bool DoComputePage(int16_t indexPage) {
  SetModeBreak(0);
  RazIdNote();
  RazIdLiaison();
  if (indexPage < 0 || indexPage >= listeFichiers.nbFichiers || indexPage != listeFichiers.numPage) {
    Collapse("DoComputePage: page %d is not the current page", indexPage);
    return false;
  }

  const std::string nomPage = EntreeFichierScan(indexPage).nom;
  const FichiersRun fichiers = NommeFichiersRun(nomPage);
  std::FILE* fichierResultats = DoOuvreFichierResultatScan(fichiers.cheminResultats.c_str());
  if (fichierResultats == nullptr) {
    FermeStatus();
    return false;
  }
  OuvreStatus(1, fichiers.nomSxf.c_str());
  SetStatusPage(1);
  vue->Selectionne();
  vue->AjustePage();
  SeuillePageCourante(indexPage);
  bool ok = DoAnalysePageScan(nomPage.c_str());
  if (ok) {
    ok = SauvePageScan(fichierResultats, pageScan);
    SauveFichierTemporaireResultat(indexPage);
  }
  DoFermeFichierResultatScan(fichiers.cheminResultats.c_str(), fichierResultats);
  if (ok && !copieResultatsPages.empty()) ok = CopieFichier(fichiers.cheminResultats, copieResultatsPages);

  if (ok) {
    ok = MetsEnFormeRun(fichiers, indexPage, indexPage, false);
    if (ok) vue->Message(kMessageFinCalculPage);
  }
  DoEffaceFichierResultatScan(fichiers.cheminResultats.c_str());
  vue->Rafraichit();

  FermeStatus();
  SetPathApplication();
  return ok;
}

bool DoComputePortee(Point point) {
  const uint32_t debut = horloge();
  SetModeBreak(0);
  vue->SauvePort();
  const bool pagePrete = PageCourantePreparee();
  bool ok = PreparePageScan();
  if (ok) {
    std::FILE* fichierInaltere = AppliqueCommandesAvecCopie();
    std::FILE* fichierPage = PutOffscreenToFile(listeFichiers.offscreenGeneral);
    ok = fichierPage != nullptr;
    if (ok) {
      ok = recherchePortees(&listeFichiers.offscreenGeneral);
      // The page comes back whatever the search found; a failed search stays a failure.
      if (!RelitPage(fichierPage)) ok = false;
      FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
      for (int16_t s = 0; ok && s < pageScan.nbPortees; ++s) {
        const Rect aire = DoCalculeAireOffscreenPortee(s);
        if (ContientPoint(aire, point)) ok = DoTraitePortee(s, fichierPage);
      }
      EffaceFichierTemporaire(fichierPage);
    }
    if (!RestaurePageInalteree(fichierInaltere)) ok = false;
    pageScan.tempsTraitement = TicksEnSecondes(horloge() - debut);
  }
  if (pagePrete && listeFichiers.offscreenGeneral != nullptr) RetientPagePrete();
  vue->RestaurePort();
  vue->CurseurFleche();
  return ok;
}

std::string CheminSxfPage(int16_t indexPage) {
  if (listeFichiers.tabFichiers == nullptr || indexPage < 0 || indexPage >= listeFichiers.nbFichiers) return {};
  return NommeFichiersRun(EntreeFichierScan(indexPage).nom).cheminSxf;
}

bool DoCommandeCalculeDocument() { return TraiteArmatureGenerale() && DoComputeDocument(); }

bool DoCommandeCalculePage() {
  if (listeFichiers.numPage < 0) ChangeScanCourantListe(listeFichiers.iconeCurseur, false);
  if (listeFichiers.numPage < 0) return false;
  if (listeFichiers.offscreenGeneral != nullptr) SetBlackOffscreen(listeFichiers.offscreenGeneral);
  if (!TraiteArmatureGenerale()) return false;
  return DoComputePage(listeFichiers.numPage);
}

// ---- Page pipeline ----

bool DoAnalysePageScan(const char* nomPage) { return AnalysePageJusqua(nomPage, ETAPE_PAGE_COMPLETE, {}, nullptr); }

bool AnalysePageJusqua(const char* nomPage, EtapePage etape, const ObservateurPortee& observateur, BilanPage* bilan) {
  BilanPage bilanLocal;
  BilanPage& b = bilan != nullptr ? *bilan : bilanLocal;
  b = BilanPage{};
  const auto echoue = [&b](EchecPage echec) {
    if (b.echec == ECHEC_PAGE_AUCUN) b.echec = echec;
    return false;
  };
  const uint32_t debut = horloge();
  if (BreakUtilisateur()) return echoue(ECHEC_PAGE_INTERROMPUE);

  vue->SauvePort();
  SetStatusPasse(PASSE_DEBUT_PAGE);
  OuvreStatus(0, nullptr);
  SetPourcentStatus(0);
  SetStatusDiagnostic("Ok", idxCouleurBleu, 0, false);

  const bool pagePrete = PageCourantePreparee();
  bool ok = PreparePageScan();
  if (!ok) echoue(ECHEC_PAGE_ABSENTE);
  if (ok) {
    CopieChamp(pageScan.nomFichierSource, sizeof pageScan.nomFichierSource, nomPage);
    std::FILE* fichierInaltere = AppliqueCommandesAvecCopie();
    std::FILE* fichierPage = PutOffscreenToFile(listeFichiers.offscreenGeneral);
    ok = fichierPage != nullptr;
    if (!ok) echoue(ECHEC_PAGE_ECHANGE);
    if (ok) {
      const int64_t taillePage =
          static_cast<int64_t>(pageScan.aireTotalePage.bottom) * pageScan.aireTotalePage.right;
      SetPourcentStatus(kPourcentRecherchePortees);
      SetStatusPasse(PASSE_RECHERCHE_PORTEES);
      ok = recherchePortees(&listeFichiers.offscreenGeneral);
      if (!ok) echoue(BreakUtilisateur() ? ECHEC_PAGE_INTERROMPUE : ECHEC_PAGE_RECHERCHE);
      if (ok) {
        // The search has released the page; it comes back now only when memory is plentiful.
        if (MemLibre() >= taillePage + kMargeMemoirePage) RelitPage(fichierPage);
        FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
        SetStatusPasse(PASSE_PORTEES);
        const int16_t nbPortees = pageScan.nbPortees;
        for (int16_t s = 0; ok && s < nbPortees; ++s) {
          SetPourcentStatus(static_cast<int16_t>(kPourcentEtenduePortees * s / nbPortees + kPourcentDebutPortees));
          ok = TraitePorteeJusqua(s, fichierPage, etape, observateur, &b.echecPortee);
          if (!ok) {
            b.portee = s;
            echoue(BreakUtilisateur() ? ECHEC_PAGE_INTERROMPUE : ECHEC_PAGE_PORTEE);
          }
        }
        if (ok && etape >= ETAPE_PAGE_COMPLETE) {
          SetPourcentStatus(kPourcentSystemes);
          SetStatusPasse(PASSE_SYSTEMES);
          RelitPage(fichierPage);
          if (DoAnalyseSystemes()) {
            b.systemesTrouves = true;
            SetPourcentStatus(kPourcentMesures);
            ok = DistribueNotesSurMesures();
            if (!ok) echoue(ECHEC_PAGE_MESURES);
            if (ok) SetPourcentStatus(kPourcentFin);
          }
        }
      }
      // A page that cannot be read back is lost to the document: the run has failed.
      if (!RelitPage(fichierPage)) ok = echoue(ECHEC_PAGE_RELECTURE);
      FixeOffscreenVisualise(listeFichiers.offscreenGeneral);
      EffaceFichierTemporaire(fichierPage);
    }
    if (!RestaurePageInalteree(fichierInaltere)) ok = echoue(ECHEC_PAGE_RELECTURE);
  }
  // The page read back is the same ready page.
  if (pagePrete && listeFichiers.offscreenGeneral != nullptr) RetientPagePrete();

  if (ok) {
    vue->ViewPoint(0, 0);
    const uint32_t ticks = horloge() - debut;
    pageScan.tempsTraitement = TicksEnSecondes(ticks);
    AlimenteStatistique(static_cast<int32_t>(ticks));
  }
  FixeOffscreenSecondaire(nullptr, false);
  vue->RestaurePort();
  vue->CurseurFleche();
  AfficheMemLibre();
  b.ok = ok;
  return ok;
}

// ---- Staff step ----

bool DoTraitePortee(int16_t portee, std::FILE* fichierPage) {
  return TraitePorteeJusqua(portee, fichierPage, ETAPE_PAGE_COMPLETE, {}, nullptr);
}

bool TraitePorteeJusqua(int16_t portee, std::FILE* fichierPage, EtapePage etape, const ObservateurPortee& observateur,
                        EchecPortee* echec) {
  EchecPortee echecLocal = ECHEC_PORTEE_AUCUN;
  EchecPortee& e = echec != nullptr ? *echec : echecLocal;
  e = ECHEC_PORTEE_AUCUN;
  vue->SetCurPortee(portee);
  if (portee < 0 || portee >= pageScan.nbPortees) {
    e = ECHEC_PORTEE_TRACE;
    return false;
  }
  {
    PorteeScan& staff = PorteeScanIndex(portee);
    const PointLigne* points = TabPointLigne(staff);
    if (staff.nbPointLigne == 0 || points == nullptr || points[0].y == -1.0f) {
      e = ECHEC_PORTEE_TRACE;
      return false;
    }
    if (staff.nbLignes >= 6) {
      staff.isTablature = 1;
      if (portee > 0) PorteeScanIndex(static_cast<int16_t>(portee - 1)).haveTablature = 1;
      if (observateur) {
        EtatPortee etat;
        etat.portee = portee;
        etat.tablature = true;
        etat.aire = staff.airePorteeDansOffscreenGeneral;
        observateur(etat);
      }
      return true;
    }
  }

  pageScan.indexPortee = portee;
  const Rect aire = PorteeScanIndex(portee).airePorteeDansOffscreenGeneral;
  pageScan.offscreenPortee = DupliquePartieOffscreenFromFile(fichierPage, aire);
  if (pageScan.offscreenPortee == nullptr) {
    e = ECHEC_PORTEE_BANDE;
    return false;
  }
  // What the observer sees of the staff at the point the run stops.
  const auto observe = [&]() {
    if (!observateur) return;
    EtatPortee etat;
    etat.portee = portee;
    etat.bande = pageScan.offscreenPortee;
    etat.bandeAvecLignes = pageScan.offscreenLignes;
    etat.candidats = TabProbCar(pageScan);
    etat.nbCandidats = etat.candidats != nullptr ? pageScan.nbProbCar : 0;
    etat.aire = aire;
    observateur(etat);
  };

  bool ok = false;
  pageScan.offscreenLignes = DupliqueOffscreen(pageScan.offscreenPortee);
  // Slurs and ledger lines are read on the strip with its lines: without that copy the staff
  // cannot be analysed.
  if (pageScan.offscreenLignes == nullptr) {
    e = ECHEC_PORTEE_COPIE;
  } else if (!DoElimineLignesPortees(portee, pageScan.offscreenPortee, 0)) {
    e = ECHEC_PORTEE_LIGNES;
  } else {
    const Rect aireBande{0, 0, static_cast<int16_t>(aire.bottom - aire.top),
                         static_cast<int16_t>(aire.right - aire.left)};
    vue->Surligne(aireBande);
    if (etape <= ETAPE_PORTEES) {
      observe();
      ok = true;
      vue->EffaceSurlignage();
    } else {
      ok = DoRechercheLiaisons();
      if (!ok) e = ECHEC_PORTEE_LIAISONS;
      if (ok) {
        ok = DoRechercheLignesVerticales();
        if (!ok) e = ECHEC_PORTEE_LIGNES_VERTICALES;
        if (ok) ok = AnalysePorteeJusqua(etape, observe, &e);
        LibereTabLigneVertPortee(portee);
        vue->EffaceSurlignage();
      }
    }
  }
  vue->RestaurePort();
  if (pageScan.offscreenLignes != nullptr) DisposeOffscreen(&pageScan.offscreenLignes);
  DisposeOffscreen(&pageScan.offscreenPortee);
  return ok;
}

bool DoAnalysePortee() { return AnalysePorteeJusqua(ETAPE_PAGE_COMPLETE, {}, nullptr); }

bool AnalysePorteeJusqua(EtapePage etape, const std::function<void()>& observe, EchecPortee* echec) {
  EchecPortee echecLocal = ECHEC_PORTEE_AUCUN;
  EchecPortee& e = echec != nullptr ? *echec : echecLocal;
  const int16_t portee = pageScan.indexPortee;
  if (!DoRechercheAccroches()) {
    e = ECHEC_PORTEE_ACCROCHES;
    return false;
  }
  bool ok = ConstruitTableauCaracteresPortee(PorteeScanIndex(portee).interligne);
  if (!ok) e = ECHEC_PORTEE_CANDIDATS;
  if (ok && etape <= ETAPE_SYMBOLES) {
    if (observe) observe();
  } else if (ok) {
    PorteeScan& staff = PorteeScanIndex(portee);
    staff.hauteurFonte = DetermineHauteurFonte(staff.interligne);
    TraiteArmatureDebutPortee(portee, pageScan.offscreenPortee);
    ok = TraiteSymbolesPortee();
    if (!ok) e = ECHEC_PORTEE_MUSIQUE;
    if (ok && observe) observe();
  }
  vue->DessinePortee(portee);
  LibereTableauPossibiliteCaracteres();
  return ok;
}

// ---- Hand-over list ----

std::string CheminListeFichiersTraites() { return CheminFichierPref(kNomListeFichiersTraites); }

bool AjouteListeFichiersTraites(const char* nomSxf) {
  const std::string chemin = CheminListeFichiersTraites();
  if (std::FILE* lecture = std::fopen(chemin.c_str(), "r")) {
    char ligne[kLongueurLigneListeTraites + 1];
    bool present = false;
    while (!present && std::fgets(ligne, sizeof ligne, lecture) != nullptr) {
      const size_t longueur = std::strlen(ligne);
      if (longueur > 0 && ligne[longueur - 1] == '\n') ligne[longueur - 1] = '\0';
      present = strcasecmp(ligne, nomSxf) == 0;
    }
    std::fclose(lecture);
    if (present) return true;
  }
  std::FILE* fichier = std::fopen(chemin.c_str(), "a");
  if (fichier == nullptr) {
    Alerte(TexteMessage(MSG_OUVERTURE_RESULTAT), chemin.c_str());
    return false;
  }
  bool ok = std::fprintf(fichier, "%s\n", nomSxf) > 0;
  ok = std::fprintf(fichier, "%d\n", static_cast<int>(volumeUser)) > 0 && ok;
  ok = std::fprintf(fichier, "%s\n", CheminDossier(PathOutput).c_str()) > 0 && ok;
  ok = std::fprintf(fichier, "%ld\n", static_cast<long>(PathOutput)) > 0 && ok;
  ok = std::fclose(fichier) == 0 && ok;
  if (!ok) Alerte(TexteMessage(MSG_OUVERTURE_RESULTAT), chemin.c_str());
  return ok;
}

void EffaceListeFichiersTraites() {
  const std::string chemin = CheminListeFichiersTraites();
  if (FileExists(chemin)) DeleteFile(chemin);
}
