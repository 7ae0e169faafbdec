// Entry points of the recognition driver for a program that has no window of the engine's own
// (the command line, a desktop front end): run one page up to a named stage, run the staves under a
// point, and read a page's result back as plain records to draw from.
//
// How a program uses them
// -----------------------
//  1. Start the engine once (DemarreOrvellaScan, Main.h) and end it with TermineOrvellaScan.
//  2. Load or build a scan project (ListeScan.h: ChargeListeFichierScan, AjoutePageListeFichierScan).
//  3. Optionally install a status sink (Status.h: FixeStatusSink) to see the passes, percentages,
//     page numbers and diagnostics, and a scan view (Compute.h: FixeVueCalcul) to be told which staff
//     is analysed. A run stops with failure at its next step once a break is requested: the sink's
//     Idle() returns true, or SetModeBreak(1) was called. Every entry point clears the break request
//     at its start. Everything runs on the calling thread: a window that wants to stay responsive
//     polls its events from the sink's Idle(), or calls the entry points from one worker thread that
//     alone touches the engine (the engine's state is global).
//  4. Run:
//       - DoCalculePageJusqua(page, etape, ...): makes the page current and ready, then runs the page
//         pipeline up to `etape`. At ETAPE_PAGE_COMPLETE the result is kept as the page's result
//         (its temporary result file), as a document run keeps it; no score is written.
//       - DoCalculeImageJusqua(&bitmap, name, ...): the same on a page bitmap outside any project.
//       - DoCalculePorteesSousPoint(page, point): finds the staves of the page again and analyses
//         again only those whose area holds the point (image pixels); the other staves keep the
//         music of the page's previous result.
//       - The whole document and one page into a score stay DoCommandeCalculeDocument and
//         DoCommandeCalculePage (Compute.h).
//     An observer (ObservateurPortee) sees each staff at the stage asked for, while its strips and
//     candidate table exist; they are released when it returns.
//  5. Read back: LitResultatPage(page, resultat) (the page's kept result) or ResultatPageCourant()
//     (what pageScan holds now). Positions are given in image pixels, the pixels of the page as it
//     is prepared and shown (Scan.h), whatever reduction recognition applied to a page with large
//     staff spaces; `echelle` says which factor that was. After a run the current page bitmap is
//     the page as recognised (reduced by that factor); a window that shows the page as prepared
//     makes it current again (ChangeScanCourantListe) or scales the bitmap by `echelle`.
//
// Public functions: DoCalculePageJusqua, DoCalculeImageJusqua, DoCalculePorteesSousPoint,
// DoBandePorteeSansLignes, LitResultatPage, ResultatPageCourant, NomEtapePage.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/records/ProbCar.h"
#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// How far a page run goes.
enum EtapePage : int16_t {
  ETAPE_PAGE_PREPAREE = 0,  // the page current and ready: thresholded, reduced, straightened
  ETAPE_PORTEES = 1,        // staves found; on every staff its strip cut and its lines removed
  ETAPE_SYMBOLES = 2,       // on every staff also slurs, vertical lines, stem attachments, candidates
  ETAPE_PAGE_COMPLETE = 3,  // music assembled on every staff, then systems and measures
};

/// Why a page run stopped short.
enum EchecPage : int16_t {
  ECHEC_PAGE_AUCUN = 0,
  ECHEC_PAGE_ABSENTE = 1,          // no such page, or its bitmap could not be made
  ECHEC_PAGE_INTERROMPUE = 2,      // a break was requested
  ECHEC_PAGE_ECHANGE = 3,          // the page could not be swapped to a temporary file
  ECHEC_PAGE_RECHERCHE = 4,        // the staff search failed
  ECHEC_PAGE_PORTEE = 5,           // a staff failed (BilanPage::portee, BilanPage::echecPortee)
  ECHEC_PAGE_RELECTURE = 6,        // the page could not be read back from its swap file
  ECHEC_PAGE_MESURES = 7,          // the notes could not be distributed over the measures
  ECHEC_PAGE_RESULTAT = 8,         // the page's result could not be kept
};

/// Why a staff failed.
enum EchecPortee : int16_t {
  ECHEC_PORTEE_AUCUN = 0,
  ECHEC_PORTEE_TRACE = 1,              // the staff has no line trace
  ECHEC_PORTEE_BANDE = 2,              // its strip could not be cut
  ECHEC_PORTEE_COPIE = 3,              // no copy of its strip (memory)
  ECHEC_PORTEE_LIGNES = 4,             // its lines were not removed
  ECHEC_PORTEE_LIAISONS = 5,           // slur search
  ECHEC_PORTEE_LIGNES_VERTICALES = 6,  // vertical-line search
  ECHEC_PORTEE_ACCROCHES = 7,          // stem-attachment search
  ECHEC_PORTEE_CANDIDATS = 8,          // candidate table
  ECHEC_PORTEE_MUSIQUE = 9,            // music assembly
};

/// What a page run did.
struct BilanPage {
  bool ok = false;
  EchecPage echec = ECHEC_PAGE_AUCUN;
  int16_t portee = -1;                      // the staff that failed, -1 when none
  EchecPortee echecPortee = ECHEC_PORTEE_AUCUN;
  bool systemesTrouves = false;             // the systems were found (a page without them keeps its staves)
};

/// A staff at the stage of the run, as the observer sees it. The strips and candidates belong to
/// the driver and are released when the observer returns (copy what must be kept).
struct EtatPortee {
  int16_t portee = 0;
  bool tablature = false;                   // six lines or more: not analysed, nothing below is set
  OffscreenPtr bande = nullptr;             // the strip, its lines removed (strip coordinates)
  OffscreenPtr bandeAvecLignes = nullptr;   // the strip as cut from the page
  const ProbCar* candidats = nullptr;       // ETAPE_SYMBOLES: the candidate table, in table order
  int16_t nbCandidats = 0;
  Rect aire;                                // the strip's area in page pixels (pageScan's page)
};
using ObservateurPortee = std::function<void(const EtatPortee&)>;

/// Makes page `indexPage` (from 0) of the project current and ready for recognition, then runs the
/// page pipeline up to `etape`, calling `observateur` (when set) for each staff that reaches the
/// stage (ETAPE_PORTEES and ETAPE_SYMBOLES; ETAPE_PAGE_COMPLETE after each staff's music). At
/// ETAPE_PAGE_COMPLETE the result is saved as the page's temporary result (LitResultatPage reads
/// it). Opens the status window for one page, named after the page's image, and clears the break
/// request first. The page's result stays in pageScan until the next run or page change.
/// \return true when the stage was reached; `bilan` (optional) tells why not.
bool DoCalculePageJusqua(int16_t indexPage, EtapePage etape, const ObservateurPortee& observateur = {},
                         BilanPage* bilan = nullptr);

/// The same on a page outside any project: `*page` (loaded and prepared as a page is, Scan.h) is
/// taken over, made ready (`seuillee`: the page was thresholded by its own settings) and becomes
/// the current page bitmap (listeFichiers.offscreenGeneral, released by the next run or page
/// change); `nomPage` is the image's file name. Nothing is saved.
bool DoCalculeImageJusqua(OffscreenPtr* page, const char* nomPage, bool seuillee, EtapePage etape,
                          const ObservateurPortee& observateur = {}, BilanPage* bilan = nullptr);

/// Makes page `indexPage` current and ready when it is not, finds its staves again and analyses
/// those whose area contains `pointImage` (image pixels). The other staves keep the music of the
/// page's previous result when the search finds them where they were; systems and measures are
/// not redone. The merged result is saved as the page's temporary result.
/// \return true when no analysed staff failed (also when no staff holds the point); `analysees`
///         (optional) receives the indexes of the staves analysed again.
bool DoCalculePorteesSousPoint(int16_t indexPage, Point pointImage, std::vector<int16_t>* analysees = nullptr);

/// Staff `portee`'s strip of the current page bitmap with its lines removed, as the staff step
/// makes it (owned by the caller), or null when there is no such staff or page; `echec`
/// (optional) then says why (ECHEC_PORTEE_BANDE, or ECHEC_PORTEE_LIGNES when the lines stayed).
OffscreenPtr DoBandePorteeSansLignes(int16_t portee, EchecPortee* echec = nullptr);

// ---- A page's result, to draw from ----

/// One note head, grace note or rest.
struct NoteResultat {
  int16_t index = 0;            // in the staff's note table
  int16_t code = 0;             // character code of the head or rest
  const char* nom = "";         // its name
  bool valide = true;           // false: rejected
  bool silence = false;
  int16_t probabilite = 0;
  float x = 0.0f, y = 0.0f;     // centre of the head, image pixels
  int16_t positionPortee = 0;   // half staff spaces from the top line (0 top line, 8 bottom line)
  int16_t hauteur = 0;          // diatonic step under the clef in force (the score's "Interligne"), 0 for a rest
  int16_t alteration = 2;       // AlterationNote / AlterationCle (2: none)
  int32_t duree = 0;            // 1/161280 of a whole note (a quarter is 40320), as read on the page
  int16_t flags = 0;            // flags or beams
  int16_t points = 0;           // dots
  int16_t tuplet = 0;
  int16_t queue = 0;            // stem: 0 none, 1 up right, 2 up left, 3 down right, 4 down left
  float longueurQueue = 0.0f;   // image pixels
  int16_t groupeCroches = 0;    // beam group, 0 none
  int16_t mesure = 0;           // index of the measure on the staff
  int16_t positionMesure = 0;   // thousandths of the measure
};

/// One staff.
struct PorteeResultat {
  int16_t index = 0;
  bool tablature = false;
  int16_t nbLignes = 0;
  float interligne = 0.0f;      // image pixels
  float yPremiereLigne = 0.0f;  // rows of the top and bottom lines at the left end, image pixels
  float yDerniereLigne = 0.0f;
  float gauche = 0.0f, droite = 0.0f;                 // columns of the lines, image pixels
  float aireHaut = 0.0f, aireGauche = 0.0f, aireBas = 0.0f, aireDroite = 0.0f;  // analysis area
  int16_t hauteurFonte = 0;     // music font size for the staff, page pixels
  int16_t systeme = 0;          // numGroupe
  int16_t indexDansSysteme = 0;
  bool accolade = false;        // joined to the next staff by a brace or bracket
  int16_t typeCle = 0;          // TypeCle of the staff's clef
  int16_t codeCle = 0;          // its character code, 0 when none
  float xCle = 0.0f, yCle = 0.0f;  // image pixels
  int16_t dieses = 0, bemols = 0;  // key signature
  int16_t numerateur = 0, denominateur = 0;  // time signature, 0 when none
  std::vector<float> barres;    // columns of the measure boundaries, image pixels
  std::vector<NoteResultat> notes;
};

/// A page's result.
struct ResultatPage {
  float echelle = 1.0f;          // image pixels per page pixel of the recognised page
  float interligneMoyenne = 0.0f;    // image pixels
  int16_t nbSystemes = 0;
  std::vector<PorteeResultat> portees;
};

/// The kept result of page `indexPage` (its temporary result file) as records. Loads it into
/// pageScan (ChargeFichierTemporaireResultat). \return false when the page has no kept result.
bool LitResultatPage(int16_t indexPage, ResultatPage& resultat);

/// What pageScan holds now, as records.
ResultatPage ResultatPageCourant();

/// A short English name of a stage ("prepared page", "staves", "symbols", "page").
const char* NomEtapePage(EtapePage etape);
