// Note record (`NoteScan`): one recognised note head, grace note or rest of a staff, in the
// staff's tabNotes.
#pragma once
#include <cstdint>

#include "engine/records/LiaisonScan.h"
#include "engine/records/LigneVertScan.h"
#include "toolbox/Types.h"

/// `valide` of a note.
inline constexpr int16_t kNoteValide = 0;
inline constexpr int16_t kNoteRejetee = 2;

enum AlterationNote : int16_t {
  ALTERATION_ERREUR = -1,
  // ALTERATION_BECARRE 0, ALTERATION_DIESE 1 and ALTERATION_BEMOL 3 are those of a key (CleScan.h).
  PAS_D_ALTERATION = 2,
  ALTERATION_DOUBLE_DIESE = 4,
  ALTERATION_DOUBLE_BEMOL = 5,
};

/// `typeCorps` of a note: the character code of its head or rest.
enum TypeCorps : int16_t {
  TYPE_CORPS_APPOGIATURE = 59,
  TYPE_CORPS_RONDE = 119,
  TYPE_CORPS_HUITIEME_SOUPIR = 168,
  TYPE_CORPS_QUART_SOUPIR = 197,
  TYPE_CORPS_SOUPIR = 206,
  TYPE_CORPS_NOIRE = 207,
  TYPE_CORPS_DEMI_SOUPIR = 228,
  TYPE_CORPS_SEIZIEME_SOUPIR = 229,
  TYPE_CORPS_PAUSE = 238,
  TYPE_CORPS_BLANCHE = 250,
  TYPE_CORPS_DEMI_PAUSE = 1017,
};

enum TypePointe : int16_t {
  TYPE_POINTE_NON = 0,
  TYPE_POINTE_SIMPLE = 1,
  TYPE_POINTE_DOUBLE = 2,
};

/// `effet` of a note: an ornament or articulation; the effect search also stores the triangle and
/// turn codes (TriangleNote, GroupettoNote) in it.
enum EffetNote : uint8_t {
  AUCUN_EFFET = 70,
  MORDANT_SUPERIEUR = 71,
  MORDANT_INFERIEUR = 72,
  DOUBLE_MORDANT_SUPERIEUR = 73,
  DOUBLE_MORDANT_INFERIEUR = 74,
  PONT = 75,
  TRILLE = 76,
  STACCATO = 77,
  POINT_ORGUE_HAUT = 78,
  POINT_ORGUE_BAS = 79,
  AKZENT = 80,
};

/// `volume` of a note: its dynamic.
enum VolumeNote : uint8_t {
  AUCUN_VOLUME = 10,
  PIANO = 11,
  PP = 12,
  PPP = 13,
  FORTE = 14,
  FF = 15,
  FFF = 16,
  MP = 17,
  MF = 18,
  SF = 19,
  SFZ = 20,
};

/// `groupetto` of a note: its turn.
enum GroupettoNote : uint8_t {
  AUCUN_GROUPETTO = 30,
  GROUPETTO_MONTANT = 31,
  GROUPETTO_DESCENDANT = 32,
};

/// Triangle codes the effect search stores in `effet`.
enum TriangleNote : uint8_t {
  AUCUN_TRIANGLE = 40,
  TRIANGLE_MONTANT = 41,
  TRIANGLE_DESCENDANT = 42,
  TRIANGLE_MONTANT_POINT = 43,
  TRIANGLE_DESCENDANT_POINT = 44,
};

/// Flags a note can carry.
inline constexpr int kNbCrochesNote = 6;

struct CrocheNote {
  Point pos;
  int16_t probPresence = 0;
};

struct NoteScan {
  int32_t idNote = 0;                 // page x 10,000,000 + staff x 10,000 + running counter
  int16_t valide = kNoteValide;       // kNoteRejetee: ignored by later passes and writers
  int16_t idGraphe = 0;               // shape graph of the candidate
  int16_t probPresence = 0;
  Point ptPos;                        // head position, strip pixels
  int16_t posInterligne = 0;          // staff position; 1 for rests
  uint8_t isSilence = 0;
  int16_t typeCorps = 0;              // character code of the head or rest
  int16_t alteration = PAS_D_ALTERATION;
  int16_t idGrapheAlteration = -1;
  int16_t probPresenceAlteration = 0;
  int16_t posQueue = PAS_DE_QUEUE;
  int16_t hauteurQueue = 0;           // head centre to the stem's far end, pixels
  int16_t typePointe = TYPE_POINTE_NON;
  int16_t probPresencePointe = 0;
  int16_t tuplet = 0;
  int16_t finger = 0;
  int16_t probPresenceTuplet = 0;
  int16_t probPresenceFinger = 0;
  int16_t nbDivDuree = 0;             // flags or beams: 0 none, 1 eighth, 2 sixteenth, 3, 4
  CrocheNote tabCroche[kNbCrochesNote];
  int16_t numMesure = 0;
  int16_t posMesure = 0;              // position in the measure, thousandths
  uint8_t accroche = 0;               // the stem carries a beam or flag
  int16_t idAccroche = 0;             // beam group
  LiaisonNote liaisonDebut;
  LiaisonNote liaisonFin;
  uint8_t effet = 0;                  // ornament or articulation
  uint8_t volume = 0;                 // dynamic
  uint8_t triangle = 0;
  uint8_t octava = 0;
  uint8_t groupetto = 0;
  int16_t typeCle = 0;                // clef of a change inside the note's measure left of it
                                      // (TypeCle); 0: the clef in force at the measure's start
};
