// Formatting of a whole document: reads the page result file, builds one score and writes the
// score exchange file ("sxf"), then corrects each page's result with its decisions.
//
// Public functions: MetsEnFormeDocument, AppliqueModificationsMiseEnForme,
// LibereMiseEnFormeDocument; the steps of the formatting (LitResultatsMiseEnForme,
// CompleteMesuresMiseEnForme, HarmoniseTonalitesMiseEnForme, CalculeDureesMiseEnForme, CalculeTempsMiseEnForme,
// AjusteMesuresMiseEnForme, and the writer in SauveSxf.h), the score they work on
// (PartitionMiseEnFormeCourante, FixeHorlogeMiseEnForme) and the codes they share (CalculeDureeNote,
// CalculeLongueurMesure, CodeTonalite, IndiqueTonalite, EstMemeAccord).
//
// The score is organised by staff index: staff k of every system on every page feeds score staff
// k. Measures are numbered over the whole document. Durations are counts of 1/161280 of a whole
// note (a quarter is 40320).
#pragma once
#include <cstdint>

#include "engine/records/ListeFichiers.h"
#include "toolbox/Memory.h"

/// Duration units of the score.
inline constexpr int32_t kDureeRonde = 161280;
inline constexpr int32_t kDureeBlanche = 80640;
inline constexpr int32_t kDureeNoire = 40320;
inline constexpr int32_t kDureeCroche = 20160;
inline constexpr int32_t kDureeDoubleCroche = 10080;
inline constexpr int32_t kDureeTripleCroche = 5040;
inline constexpr int32_t kDureeQuadrupleCroche = 2520;

/// Grace notes kept before one ordinary note; more are dropped.
inline constexpr int kNbAppogiaturesMax = 10;
/// Limits of the score: a page result that asks for more is refused as badly formed.
inline constexpr int16_t kNbPorteesMaxMiseEnForme = 100;
inline constexpr int16_t kNbMesuresMaxMiseEnForme = 10000;
inline constexpr int16_t kNbNotesMaxMesure = 1000;

/// Clef, key and time of a staff's start or of a measure; 0 in a field: not given.
struct CleMiseEnForme {
  int16_t typeCle = 0;
  int16_t nbDieses = 0;
  int16_t nbBemols = 0;
  int16_t nbBecarres = 0;
  int16_t numerateur = 0;
  int16_t diviseur = 0;
  uint8_t notationAbregee = 0;  // time shown as the C or cut-C sign
};

struct AppogiatureMiseEnForme {
  int32_t idNote = 0;
  int16_t posInterligne = 0;
};

struct NoteMiseEnForme {
  int32_t idNote = 0;             // 0 for a rest the formatting added
  uint8_t isSilence = 0;
  int32_t dureeBase = 0;          // whole, half, quarter; rests also eighth to 64th
  int32_t duree = 0;              // with flags, dots and tuplet
  int16_t posInterligne = 0;      // half staff spaces from the top line
  int16_t typePointe = 0;         // dots 0, 1, 2
  int16_t alteration = 2;         // 0 natural, 1 sharp, 2 none, 3 flat, 4 double sharp, 5 double flat
  int16_t posQueue = 0;           // 0 none, 1 up right, 2 up left, 3 down right, 4 down left
  int16_t tuplet = 0;
  int16_t finger = 0;
  int16_t hauteurQueue = 0;       // stem length, hundredths of a staff space
  int16_t nbDivDuree = 0;         // flags or beams
  int16_t posMesure = 0;          // position of the note's chord in the measure
  int16_t x = 0;
  int16_t accroche = 0;           // beam attachment (beam id), 0 none
  int16_t taillePixInterligne = 0;
  int16_t liaisonDebut = 0;
  int16_t liaisonFin = 0;
  uint8_t isAppogiature = 0;
  int16_t nbAppogiatures = 0;
  AppogiatureMiseEnForme tabAppogiatures[kNbAppogiaturesMax];
  uint8_t effet = 0;              // ornament code
  uint8_t volume = 0;             // dynamic code
  uint8_t comblement = 0;         // a rest the formatting added to fill the measure
  uint8_t tupletImplicite = 0;    // a tuplet the formatting deduced: its digit is not printed
  uint8_t voix = 0;               // 2 for the second voice of a measure the formatting split
  int16_t typeCle = 0;            // clef of a change inside the measure left of the note; 0 none
};

struct MesureMiseEnForme {
  int16_t x = 0;                  // opening bar line
  float taille = 0.0f;            // width in staff spaces
  CleMiseEnForme clef;            // what changes at this measure
  int32_t longueur = 0;           // measure length in duration units (the time vote)
  int16_t nbNotes = 0;
  Handle notes = nullptr;         // NoteMiseEnForme
  uint8_t repetePrecedente = 0;
  uint8_t debutRepetition = 0;
  uint8_t finRepetition = 0;
  uint8_t debutMusique = 0;
  uint8_t finMusique = 0;
};

struct PorteeMiseEnForme {
  CleMiseEnForme clef;            // opening clef
  int16_t nbMesures = 0;
  Handle mesures = nullptr;       // MesureMiseEnForme
  int16_t mesureCourante = 0;
  float hauteurPortee = 0.0f;
  float ligneBasePortee = 0.0f;
  uint8_t accolade = 0;
  uint8_t tablatureAssociee = 0;
  // Clef block met at the start of a later system: it belongs to the system's first measure.
  uint8_t clefEnAttente = 0;
  CleMiseEnForme cleAttente;
};

struct PartitionMiseEnForme {
  char nomDocument[kTailleNom + 1] = {};
  char resolution[64] = {};       // "Res : %dx%d" of the last page
  int32_t tempsTraitement = 0;    // seconds, sum of the pages' times
  float retraitPremierGroupe = 0.0f;
  int16_t baseMesure = 0;         // first measure of the page being read
  int16_t nbPortees = 0;
  Handle portees = nullptr;       // PorteeMiseEnForme
  int16_t porteeCourante = 0;
  int16_t nbMesures = 0;          // of every staff, once the measures are completed
  uint8_t tempsNonImprime = 0;    // no staff shows a time: the voted time is not printed
  int16_t nbAppogiaturesAttente = 0;
  AppogiatureMiseEnForme appogiaturesAttente[kNbAppogiaturesMax];
};

inline PorteeMiseEnForme* TabPorteesMiseEnForme(const PartitionMiseEnForme& partition) {
  return partition.portees ? reinterpret_cast<PorteeMiseEnForme*>(*partition.portees) : nullptr;
}
inline MesureMiseEnForme* TabMesuresMiseEnForme(const PorteeMiseEnForme& portee) {
  return portee.mesures ? reinterpret_cast<MesureMiseEnForme*>(*portee.mesures) : nullptr;
}
inline NoteMiseEnForme* TabNotesMiseEnForme(const MesureMiseEnForme& mesure) {
  return mesure.notes ? reinterpret_cast<NoteMiseEnForme*>(*mesure.notes) : nullptr;
}

/// Formats the document from the page result file `cheminResultats` into the score exchange
/// file `cheminSxf`. \return false when formatting failed.
bool MetsEnFormeDocument(const char* cheminResultats, const char* cheminSxf);

/// Applies the formatting decisions to the page now in pageScan.
void AppliqueModificationsMiseEnForme();

/// Frees the formatted score.
void LibereMiseEnFormeDocument();

// ---- Steps of MetsEnFormeDocument, in their order ----------------------------------------------

/// The score being built (valid from MetsEnFormeDocument or LitResultatsMiseEnForme to
/// LibereMiseEnFormeDocument).
PartitionMiseEnForme& PartitionMiseEnFormeCourante();

/// Replaces the clock (ticks of 1/60 s) that times the formatting (null: TickCount). For tests.
void FixeHorlogeMiseEnForme(uint32_t (*horloge)());

/// Frees the score and reads the page result file into it. Alerts "Probleme de fichier
/// intermediaire: mauvais format" (no "DebutDocument", or values beyond the score's limits) and
/// "Document is empty" (no staff). \return false on failure, also when the file does not open.
bool LitResultatsMiseEnForme(const char* cheminResultats);
/// Pads every staff with empty measures up to the longest one, then merges a measure without notes
/// on any staff and narrow on every one (the room of a clef, key or time change between two bar
/// lines) into the next measure, which takes its changes; last, it goes. \return false when memory
/// runs out.
bool CompleteMesuresMiseEnForme();
/// One opening key per staff: its own, or, when another staff opens with the same key and one
/// further accidental (in one direction only), that key: an accidental missed. \return true.
bool HarmoniseTonalitesMiseEnForme();
/// Durations of the notes and chords of close notes. \return false on a user break.
bool CalculeDureesMiseEnForme();
/// Time and length of every measure, by a vote over the staves. \return false on a user break.
bool CalculeTempsMiseEnForme();
/// Fits the notes of each measure to its length. \return false on a user break.
bool AjusteMesuresMiseEnForme();

/// Duration of a note from its base duration, flags, dots and tuplet count.
int32_t CalculeDureeNote(int32_t dureeBase, int16_t nbDivDuree, int16_t typePointe, int16_t tuplet);
/// Length of a measure of `numerateur`/`diviseur`; 0 when the divisor is 0.
int32_t CalculeLongueurMesure(int16_t numerateur, int16_t diviseur);
/// Key code of a clef: 1..7 sharps, 8..14 flats, else 0.
int16_t CodeTonalite(const CleMiseEnForme& clef);
/// True when the clef states a key: a key code, or naturals alone (back to no accidentals).
bool IndiqueTonalite(const CleMiseEnForme& clef);
/// True when notes `a` and `b`, next to each other in a measure, belong to one chord (of one voice).
/// Rests make no chords.
inline bool EstMemeAccord(const NoteMiseEnForme& a, const NoteMiseEnForme& b) {
  return a.posMesure == b.posMesure && a.voix == b.voix && !a.isSilence && !b.isSilence;
}
