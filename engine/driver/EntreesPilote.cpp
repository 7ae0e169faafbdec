/*
 * Connects callers that have no window of the engine's own to the recognition pipeline. Each run
 * entry point clears the break request and the note and slur ids. It then makes a project page, or
 * a handed-over bitmap, the current page in the global listeFichiers and pageScan state, and opens
 * the status for one page. It runs the pipeline up to a stage and records any failure in a
 * BilanPage. The staff-under-point run keeps the previous pageScan aside, redoes the staff search
 * and merges the two results by matching staves. The readers turn pageScan's records into
 * ResultatPage values, scaled into image pixels by the page's echelle.
 */
#include "engine/driver/EntreesPilote.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/driver/Compute.h"
#include "engine/frame/Status.h"
#include "engine/music/AnalyseNotes.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/output/MetEnForme.h"
#include "engine/output/Resultat.h"
#include "engine/output/SauveSxf.h"
#include "engine/project/ListeScan.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"

namespace {

// A page index is valid only while the project has a file table, and only from 0 to nbFichiers -
// 1.
bool PageDuProjet(int16_t indexPage) {
  return listeFichiers.tabFichiers != nullptr && indexPage >= 0 && indexPage < listeFichiers.nbFichiers;
}

// The chosen record is reset so every run reports from a clean BilanPage. With no caller record,
// the report goes to the caller's local and is discarded.
BilanPage& BilanOuLocal(BilanPage* bilan, BilanPage& local) {
  BilanPage& b = bilan != nullptr ? *bilan : local;
  b = BilanPage{};
  return b;
}

// Always returns false, so a caller can write return Echoue(...) or ok = Echoue(...).
bool Echoue(BilanPage& bilan, EchecPage echec) {
  bilan.ok = false;
  bilan.echec = echec;
  return false;
}

/// Makes page `indexPage` current (reloaded from its cache, so that every run starts from the
/// prepared page) and ready for recognition.
bool PagePreteAuCalcul(int16_t indexPage) {
  // If the change fails, the run stops here; the bitmap check after preparation catches a
  // preparation that left no page.
  if (!ChangeScanCourantListe(indexPage, false)) return false;
  PreparePageCourantePourCalcul(EntreeFichierScan(indexPage).isSeuillage != 0);
  return listeFichiers.offscreenGeneral != nullptr;
}

/// Runs the page pipeline on the current page, ready, up to `etape` (nothing more at
/// ETAPE_PAGE_PREPAREE).
bool CalculeJusqua(const char* nomPage, EtapePage etape, const ObservateurPortee& observateur, BilanPage& bilan) {
  // Stages up to ETAPE_PAGE_PREPAREE need nothing beyond the preparation already done, so the
  // bilan is marked ok without running the pipeline.
  if (etape <= ETAPE_PAGE_PREPAREE) {
    bilan.ok = true;
    return true;
  }
  return AnalysePageJusqua(nomPage, etape, observateur, &bilan);
}

/// True when the staff search found staff `nouvelle` where staff `ancienne` of an earlier result
/// was: as many lines, its top line within half a staff space.
bool MemePortee(const PorteeScan& nouvelle, const PorteeScan& ancienne) {
  // The spacing is clamped to at least 1, so a staff with a zero spacing still accepts half a
  // pixel. With interligne 20, a top line that moved by up to 10 pixels still counts as the same
  // staff.
  const float demiInterligne = std::max(nouvelle.interligne, 1.0f) / 2.0f;
  return nouvelle.nbLignes == ancienne.nbLignes &&
         std::fabs(static_cast<float>(nouvelle.yPremiereLigne - ancienne.yPremiereLigne)) <= demiInterligne;
}

bool Contient(const Rect& aire, Point point) {
  return point.v >= aire.top && point.v < aire.bottom && point.h >= aire.left && point.h < aire.right;
}

/// Gives the staves of pageScan that were not analysed again the music of the same staff in
/// `ancien`, and the analysed ones their place in the systems; the page keeps the earlier systems.
void FusionneResultat(PageScan& ancien, const std::vector<int16_t>& analysees) {
  PorteeScan* anciennes = TabPortees(ancien);
  PorteeScan* nouvelles = TabPortees(pageScan);
  if (anciennes == nullptr || nouvelles == nullptr) return;
  // Each earlier staff can be matched once: the first new staff, in index order, whose lines fit
  // takes it.
  std::vector<bool> prise(static_cast<size_t>(ancien.nbPortees), false);
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    for (int16_t o = 0; o < ancien.nbPortees; ++o) {
      if (prise[o] || !MemePortee(nouvelles[s], anciennes[o])) continue;
      prise[o] = true;
      bool analysee = false;
      for (int16_t a : analysees) analysee = analysee || a == s;
      // An analysed staff keeps its new music but takes the earlier system placement, because
      // systems are not redone. A new staff that matches no earlier one keeps its new record
      // unchanged.
      if (analysee) {
        nouvelles[s].numGroupe = anciennes[o].numGroupe;
        nouvelles[s].indexDansGroupe = anciennes[o].indexDansGroupe;
        nouvelles[s].accolade = anciennes[o].accolade;
        nouvelles[s].numMesureJouee = anciennes[o].numMesureJouee;
      } else {
        // The earlier record with its tables takes the place of the new one, which goes with `ancien`.
        std::swap(nouvelles[s], anciennes[o]);
      }
      break;
    }
  }
  // The system counts come from the earlier result, since only the staff search and the analysed
  // staves were redone.
  pageScan.nbGroupesPortees = ancien.nbGroupesPortees;
  pageScan.nbPorteesReelles = ancien.nbPorteesReelles;
  pageScan.retraitPremierGroupe = ancien.retraitPremierGroupe;
}

/// The clef type in force at measure `mesure` of `portee`: the staff's clef, changed by the clefs
/// at the start of its measures up to `mesure`.
int16_t CleEnVigueur(const PorteeScan& portee, int16_t mesure) {
  int16_t type = portee.clef.typeCle;
  const MesureScan* mesures = TabMesures(portee);
  // Clefs after `mesure` are ignored, and TYPE_CLE_INCONNU marks a measure with no clef change.
  // For example, a G clef on the staff with an F clef at measure 2 gives F for a note in measure
  // 3.
  for (int16_t m = 0; mesures != nullptr && m < portee.nbMesures && m <= mesure; ++m) {
    if (mesures[m].clef.typeCle != TYPE_CLE_INCONNU) type = mesures[m].clef.typeCle;
  }
  return type;
}

/// The base duration of a head or rest character, 0 for another character.
int32_t DureeBase(int16_t code) {
  // Returning 0 for any other character makes NoteEnResultat give the note a duree of 0.
  switch (code) {
    case TYPE_CORPS_RONDE:
    case TYPE_CORPS_PAUSE:
      return kDureeRonde;
    case TYPE_CORPS_BLANCHE:
    case TYPE_CORPS_DEMI_PAUSE:
      return kDureeBlanche;
    case TYPE_CORPS_NOIRE:
    case TYPE_CORPS_SOUPIR:
      return kDureeNoire;
    case TYPE_CORPS_DEMI_SOUPIR:
      return kDureeCroche;
    case TYPE_CORPS_QUART_SOUPIR:
      return kDureeDoubleCroche;
    case TYPE_CORPS_HUITIEME_SOUPIR:
      return kDureeTripleCroche;
    case TYPE_CORPS_SEIZIEME_SOUPIR:
      return kDureeQuadrupleCroche;
    default:
      return 0;
  }
}

NoteResultat NoteEnResultat(const PorteeScan& portee, const NoteScan& n, int16_t index, float e) {
  const Rect& aire = portee.airePorteeDansOffscreenGeneral;
  NoteResultat note;
  note.index = index;
  note.code = n.typeCorps;
  note.nom = NomCaractere(n.typeCorps);
  if (note.nom == nullptr) note.nom = "";
  note.valide = n.valide != kNoteRejetee;
  note.silence = n.isSilence != 0;
  note.probabilite = n.probPresence;
  // A note's position is relative to its staff's area in the general bitmap. Adding the area
  // origin gives page pixels, and multiplying by e gives image pixels. For example, ptPos.h 30,
  // aire.left 100 and e 2 give x 260.
  note.x = static_cast<float>(n.ptPos.h + aire.left) * e;
  note.y = static_cast<float>(n.ptPos.v + aire.top) * e;
  note.positionPortee = n.posInterligne;
  if (!note.silence) {
    // The step is counted down from the clef's base, so each half staff space lower is one
    // diatonic step lower.
    note.hauteur = static_cast<int16_t>(BaseHauteurClef(CleEnVigueur(portee, n.numMesure)) - n.posInterligne);
  }
  note.alteration = n.alteration;
  // A rest's flags are in its character: only a head's count.
  const int16_t flags = note.silence ? 0 : n.nbDivDuree;
  const int32_t base = DureeBase(n.typeCorps);
  note.duree = base > 0 ? CalculeDureeNote(base, flags, n.typePointe, n.tuplet) : 0;
  // The raw count is reported even for a rest, although only a head's count entered the duration.
  note.flags = n.nbDivDuree;
  note.points = n.typePointe;
  note.tuplet = n.tuplet;
  note.queue = n.posQueue;
  note.longueurQueue = static_cast<float>(n.hauteurQueue) * e;
  note.groupeCroches = n.idAccroche;
  note.mesure = n.numMesure;
  note.positionMesure = n.posMesure;
  return note;
}

PorteeResultat PorteeEnResultat(const PorteeScan& p, int16_t index, float e) {
  PorteeResultat r;
  const Rect& aire = p.airePorteeDansOffscreenGeneral;
  r.index = index;
  r.tablature = p.isTablature != 0;
  r.nbLignes = p.nbLignes;
  r.interligne = p.interligne * e;
  r.yPremiereLigne = static_cast<float>(p.yPremiereLigne) * e;
  r.yDerniereLigne = static_cast<float>(p.yDerniereLigne) * e;
  r.gauche = static_cast<float>(p.airePortee.left) * e;
  r.droite = static_cast<float>(p.airePortee.right) * e;
  r.aireHaut = static_cast<float>(aire.top) * e;
  r.aireGauche = static_cast<float>(aire.left) * e;
  r.aireBas = static_cast<float>(aire.bottom) * e;
  r.aireDroite = static_cast<float>(aire.right) * e;
  r.hauteurFonte = p.hauteurFonte;
  r.systeme = p.numGroupe;
  r.indexDansSysteme = p.indexDansGroupe;
  r.accolade = p.accolade != 0;
  r.typeCle = p.clef.typeCle;
  r.codeCle = p.clef.car;
  r.xCle = static_cast<float>(p.clef.posCle.h + aire.left) * e;
  r.yCle = static_cast<float>(p.clef.posCle.v + aire.top) * e;
  r.dieses = p.clef.nbDieses;
  r.bemols = p.clef.nbBemols;
  r.numerateur = p.clef.numerateur;
  r.denominateur = p.clef.diviseur;
  const MesureScan* mesures = TabMesures(p);
  // Each barline column is offset by the area origin, the same way note positions are.
  for (int16_t m = 0; mesures != nullptr && m < p.nbMesures; ++m) {
    r.barres.push_back(static_cast<float>(mesures[m].x + aire.left) * e);
  }
  const NoteScan* notes = TabNotes(p);
  for (int16_t k = 0; notes != nullptr && k < p.nbNotes; ++k) r.notes.push_back(NoteEnResultat(p, notes[k], k, e));
  return r;
}

}  // namespace

bool DoCalculePageJusqua(int16_t indexPage, EtapePage etape, const ObservateurPortee& observateur, BilanPage* bilan) {
  BilanPage local;
  BilanPage& b = BilanOuLocal(bilan, local);
  // The break request and the ids are cleared before any check, so even the early failure return
  // leaves them cleared.
  SetModeBreak(0);
  RazIdNote();
  RazIdLiaison();
  if (!PageDuProjet(indexPage)) return Echoue(b, ECHEC_PAGE_ABSENTE);

  const std::string nomPage = EntreeFichierScan(indexPage).nom;
  OuvreStatus(1, nomPage.c_str());
  SetStatusPage(1);
  bool ok = PagePreteAuCalcul(indexPage);
  if (!ok) {
    Echoue(b, ECHEC_PAGE_ABSENTE);
  } else {
    ok = CalculeJusqua(nomPage.c_str(), etape, observateur, b);
    // Only a complete run saves. A missing fresultat after the save means the result could not be
    // kept.
    if (ok && etape >= ETAPE_PAGE_COMPLETE) {
      SauveFichierTemporaireResultat(indexPage);
      if (EntreeFichierScan(indexPage).fresultat == nullptr) ok = Echoue(b, ECHEC_PAGE_RESULTAT);
    }
  }
  // The status opened above is closed on every path past the page check.
  FermeStatus();
  SetPathApplication();
  return ok;
}

bool DoCalculeImageJusqua(OffscreenPtr* page, const char* nomPage, bool seuillee, EtapePage etape,
                          const ObservateurPortee& observateur, BilanPage* bilan) {
  BilanPage local;
  BilanPage& b = BilanOuLocal(bilan, local);
  SetModeBreak(0);
  RazIdNote();
  RazIdLiaison();
  if (page == nullptr || *page == nullptr) return Echoue(b, ECHEC_PAGE_ABSENTE);
  // An earlier bitmap other than the one passed in is released. Passing the current bitmap itself
  // does not dispose of it.
  if (listeFichiers.offscreenGeneral != nullptr && listeFichiers.offscreenGeneral != *page) {
    DisposeOffscreen(&listeFichiers.offscreenGeneral);
  }
  // Ownership moves to listeFichiers, and the caller's pointer is nulled.
  listeFichiers.offscreenGeneral = *page;
  *page = nullptr;
  OuvreStatus(1, nomPage);
  SetStatusPage(1);
  PreparePageCourantePourCalcul(seuillee);
  bool ok = listeFichiers.offscreenGeneral != nullptr;
  if (!ok) {
    Echoue(b, ECHEC_PAGE_ABSENTE);
  } else {
    // A null name is passed as an empty string.
    ok = CalculeJusqua(nomPage != nullptr ? nomPage : "", etape, observateur, b);
  }
  FermeStatus();
  return ok;
}

bool DoCalculePorteesSousPoint(int16_t indexPage, Point pointImage, std::vector<int16_t>* analysees) {
  if (analysees != nullptr) analysees->clear();
  if (!PageDuProjet(indexPage)) return false;
  // Another page is loaded only when a different page is current or there is no bitmap; otherwise
  // the current page is reused.
  if (listeFichiers.numPage != indexPage || listeFichiers.offscreenGeneral == nullptr) {
    if (!ChangeScanCourantListe(indexPage, false)) return false;
  }
  if (!PageCourantePreparee()) PreparePageCourantePourCalcul(EntreeFichierScan(indexPage).isSeuillage != 0);
  if (listeFichiers.offscreenGeneral == nullptr) return false;

  // The page's previous result, kept aside: its other staves keep their music.
  ChargeFichierTemporaireResultat(indexPage);
  // ancien takes over the current records with their tables, and pageScan starts empty so that the
  // staff search builds fresh ones. Exactly one of the two is released below.
  PageScan ancien = pageScan;
  pageScan = PageScan{};

  // A scale of 0 or less is taken as 1. Dividing by e maps image pixels to page pixels: e 2 and
  // pointImage (v 400, h 300) give (200, 150).
  const float e = EchellePageCourante() > 0.0f ? EchellePageCourante() : 1.0f;
  const Point point{static_cast<int16_t>(static_cast<float>(pointImage.v) / e),
                    static_cast<int16_t>(static_cast<float>(pointImage.h) / e)};
  const bool ok = DoComputePortee(point);
  std::vector<int16_t> faites;
  // A staff is counted as analysed when its non-empty analysis area holds the point and it is not
  // a tablature.
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = PorteeScanIndex(s);
    if (!p.isTablature && p.airePorteeAnalyse.bottom > p.airePorteeAnalyse.top && Contient(p.airePorteeAnalyse, point)) {
      faites.push_back(s);
    }
  }
  if (ok) {
    // After the merge, ancien holds the records that were swapped out and the earlier records that
    // were not matched, so releasing it frees only what pageScan no longer uses.
    FusionneResultat(ancien, faites);
    LibereResultatPageScan(ancien);
    SauveFichierTemporaireResultat(indexPage);
  } else {
    // A failed run leaves the page's result as it was.
    LibereResultatPageScan(pageScan);
    pageScan = ancien;
  }
  if (analysees != nullptr) *analysees = faites;
  return ok;
}

OffscreenPtr DoBandePorteeSansLignes(int16_t portee, EchecPortee* echec) {
  EchecPortee echecLocal = ECHEC_PORTEE_AUCUN;
  EchecPortee& e = echec != nullptr ? *echec : echecLocal;
  e = ECHEC_PORTEE_BANDE;
  // The failure is preset to ECHEC_PORTEE_BANDE, so each early null return reports that the strip
  // could not be cut.
  if (listeFichiers.offscreenGeneral == nullptr || portee < 0 || portee >= pageScan.nbPortees) return nullptr;
  // The strip is cut from a file copy of the page bitmap, and the temporary file is deleted as
  // soon as the strip exists.
  std::FILE* fichierPage = PutOffscreenToFile(listeFichiers.offscreenGeneral);
  if (fichierPage == nullptr) return nullptr;
  OffscreenPtr bande = DupliquePartieOffscreenFromFile(fichierPage, PorteeScanIndex(portee).airePorteeDansOffscreenGeneral);
  EffaceFichierTemporaire(fichierPage);
  if (bande == nullptr) return nullptr;
  pageScan.indexPortee = portee;
  if (!DoElimineLignesPortees(portee, bande, 0)) {
    e = ECHEC_PORTEE_LIGNES;
    // On failure the strip is freed here; on success the caller owns it.
    DisposeOffscreen(&bande);
    return nullptr;
  }
  e = ECHEC_PORTEE_AUCUN;
  return bande;
}

bool LitResultatPage(int16_t indexPage, ResultatPage& resultat) {
  // The record is cleared first, so a false return leaves an empty result.
  resultat = ResultatPage{};
  if (!PageDuProjet(indexPage) || EntreeFichierScan(indexPage).fresultat == nullptr) return false;
  ChargeFichierTemporaireResultat(indexPage);
  resultat = ResultatPageCourant();
  return true;
}

ResultatPage ResultatPageCourant() {
  ResultatPage r;
  // A scale of 0 or less is read as 1, so positions are never collapsed to zero.
  r.echelle = pageScan.echelleImage > 0.0f ? pageScan.echelleImage : 1.0f;
  r.interligneMoyenne = pageScan.interligneMoyenne * r.echelle;
  r.nbSystemes = pageScan.nbGroupesPortees;
  const PorteeScan* portees = TabPortees(pageScan);
  for (int16_t s = 0; portees != nullptr && s < pageScan.nbPortees; ++s) {
    r.portees.push_back(PorteeEnResultat(portees[s], s, r.echelle));
  }
  return r;
}

// A value outside the four stages gives an empty string.
const char* NomEtapePage(EtapePage etape) {
  switch (etape) {
    case ETAPE_PAGE_PREPAREE:
      return "prepared page";
    case ETAPE_PORTEES:
      return "staves";
    case ETAPE_SYMBOLES:
      return "symbols";
    case ETAPE_PAGE_COMPLETE:
      return "page";
  }
  return "";
}
