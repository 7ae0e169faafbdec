#include "engine/output/MetEnForme.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/output/SauveSxf.h"
#include "engine/records/CleScan.h"
#include "engine/records/NoteScan.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Messages.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"
#include "toolbox/Surface.h"

namespace {

PartitionMiseEnForme partition;

/// Steps of the fitting search; a user-break check every 256th step. Never reset.
uint16_t delay = 0;

uint32_t (*horloge)() = TickCount;

constexpr uint32_t kTicksParSeconde = 60;
/// `valide` of a page note the formatting changed.
constexpr int16_t kNoteModifiee = 1;
/// Steps the fitting search may take for one measure; beyond, the best fit found so far is kept.
constexpr int32_t kEtapesMaxMesure = 10000000;

// ---- Tables in memory blocks ------------------------------------------------------------------

/// Grows `table` to `nouveauNb` elements of T, the new ones cleared. \return false when memory
/// runs out (the table is then unchanged).
template <typename T>
bool AgranditTable(Handle& table, int16_t& nb, int nouveauNb) {
  if (nouveauNb <= nb) return true;
  const size_t taille = sizeof(T) * static_cast<size_t>(nouveauNb);
  if (table == nullptr) {
    table = NewHandleClear(taille);
    if (table == nullptr) return false;
  } else {
    if (!RetailleHandle(table, taille)) return false;
    std::memset(*table + sizeof(T) * static_cast<size_t>(nb), 0, sizeof(T) * static_cast<size_t>(nouveauNb - nb));
  }
  nb = static_cast<int16_t>(nouveauNb);
  return true;
}

// ---- Reading the page result file -------------------------------------------------------------

/// State of one reading.
struct Lecture {
  bool refuse = false;   // a value the score cannot hold
  bool memoire = false;  // memory ran out
  // Measures of the page being read: declared per staff index, and the highest measure number + 1.
  std::vector<int32_t> mesuresDeclarees;
  int32_t mesuresNumerotees = 0;
};

struct LectureClef {
  CleMiseEnForme cle;
};

struct LectureNote {
  Lecture* lecture = nullptr;
  NoteMiseEnForme note;
};

PorteeMiseEnForme* PorteeCourante(Lecture& lecture) {
  if (partition.porteeCourante < 0 || partition.porteeCourante >= partition.nbPortees) {
    lecture.refuse = true;
    return nullptr;
  }
  return &TabPorteesMiseEnForme(partition)[partition.porteeCourante];
}

/// Measure index of value `valeur` of a "Mesure" tag on the page being read (a negative value counts
/// as 0); -1 with the refusal set when the score cannot hold it.
int32_t IndexMesurePage(Lecture& lecture, int32_t valeur) {
  const int32_t index = partition.baseMesure + std::max(valeur, 0);
  if (index >= kNbMesuresMaxMiseEnForme) {
    lecture.refuse = true;
    return -1;
  }
  return index;
}

/// Measure `index` of `portee`, the measure table grown to hold it; null on failure.
MesureMiseEnForme* MesureIndex(Lecture& lecture, PorteeMiseEnForme& portee, int32_t index) {
  if (index < 0 || index >= kNbMesuresMaxMiseEnForme) {
    lecture.refuse = true;
    return nullptr;
  }
  if (!AgranditTable<MesureMiseEnForme>(portee.mesures, portee.nbMesures, index + 1)) {
    lecture.memoire = true;
    return nullptr;
  }
  return &TabMesuresMiseEnForme(portee)[index];
}

/// Clef type of a "Type" word; any word not known is a treble clef.
int16_t TypeClefMot(const char* mot) {
  for (int16_t type = TYPE_CLE_SOL_OCTAVA; type <= TYPE_CLE_UT; ++type) {
    if (std::strcmp(mot, MotTypeClef(type)) == 0) return type;
  }
  return TYPE_CLE_SOL;
}

/// Puts into `cible` what `source` gives: its clef type, its key (the three counts together) and its
/// time (the three fields together), each only when given.
void FusionneCle(CleMiseEnForme& cible, const CleMiseEnForme& source) {
  if (source.typeCle != 0) cible.typeCle = source.typeCle;
  if (source.nbDieses != 0 || source.nbBemols != 0 || source.nbBecarres != 0) {
    cible.nbDieses = source.nbDieses;
    cible.nbBemols = source.nbBemols;
    cible.nbBecarres = source.nbBecarres;
  }
  if (source.numerateur != 0 || source.diviseur != 0) {
    cible.numerateur = source.numerateur;
    cible.diviseur = source.diviseur;
    cible.notationAbregee = source.notationAbregee;
  }
}

bool LitTagClef(const char* mot, void* contexte) {
  CleMiseEnForme& cle = static_cast<LectureClef*>(contexte)->cle;
  if (std::strcmp(mot, "Type") == 0) {
    char valeur[kTailleMotTag + 1] = {};
    TagReadMotScan(valeur, kTailleMotTag);
    cle.typeCle = TypeClefMot(valeur);
  } else if (std::strcmp(mot, "NbDiese") == 0) {
    cle.nbDieses = TagReadShort();
  } else if (std::strcmp(mot, "NbBemol") == 0) {
    cle.nbBemols = TagReadShort();
  } else if (std::strcmp(mot, "NbBecarre") == 0) {
    cle.nbBecarres = TagReadShort();
  } else if (std::strcmp(mot, "DivTemp") == 0) {
    const int16_t valeur = TagReadShort();
    if (valeur > 0) {
      cle.notationAbregee = valeur / 1000 >= 1 ? 1 : 0;
      cle.numerateur = static_cast<int16_t>((valeur % 1000) / 100);
      cle.diviseur = static_cast<int16_t>((valeur % 1000) % 100);
    }
  }
  // Anything else (the probability, the list of the key's accidentals) passes word by word.
  return true;
}

/// Reads a clef block up to "FinClef" into `cle`, which starts cleared.
bool LitBlocClef(CleMiseEnForme& cle) {
  LectureClef lecture;
  const bool ok = TagWaitPtr("FinClef", LitTagClef, &lecture);
  cle = lecture.cle;
  return ok;
}

bool LitTagMesure(const char* mot, void* contexte) {
  Lecture& lecture = *static_cast<Lecture*>(contexte);
  PorteeMiseEnForme* portee = PorteeCourante(lecture);
  if (portee == nullptr) return false;
  if (std::strcmp(mot, "Mesure") == 0) {
    const int16_t valeur = TagReadShort();
    const int32_t index = IndexMesurePage(lecture, valeur);
    MesureMiseEnForme* mesure = index < 0 ? nullptr : MesureIndex(lecture, *portee, index);
    if (mesure == nullptr) return false;
    portee->mesureCourante = static_cast<int16_t>(index);
    lecture.mesuresNumerotees = std::max<int32_t>(lecture.mesuresNumerotees, std::max<int32_t>(valeur, 0) + 1);
    if (portee->clefEnAttente) {
      // The clef at the start of the system: it holds from this, the system's first measure.
      FusionneCle(mesure->clef, portee->cleAttente);
      portee->clefEnAttente = 0;
    }
    return true;
  }
  MesureMiseEnForme* mesure = MesureIndex(lecture, *portee, portee->mesureCourante);
  if (mesure == nullptr) return false;
  if (std::strcmp(mot, "PosXMesure") == 0) {
    mesure->x = TagReadShort();
  } else if (std::strcmp(mot, "Taille") == 0) {
    mesure->taille = TagReadFloat();
  } else if (std::strcmp(mot, "DebutClef") == 0) {
    CleMiseEnForme cle;
    const bool ok = LitBlocClef(cle);
    FusionneCle(mesure->clef, cle);
    return ok;
  } else if (std::strcmp(mot, "RepetePrecedente") == 0) {
    mesure->repetePrecedente = 1;
  } else if (std::strcmp(mot, "DebutRepetition") == 0) {
    mesure->debutRepetition = 1;
  } else if (std::strcmp(mot, "FinRepetition") == 0) {
    mesure->finRepetition = 1;
  } else if (std::strcmp(mot, "DebutMusique") == 0) {
    mesure->debutMusique = 1;
  } else if (std::strcmp(mot, "FinMusique") == 0) {
    mesure->finMusique = 1;
  }
  return true;
}

bool LitTagTabMesure(const char* mot, void* contexte) {
  Lecture& lecture = *static_cast<Lecture*>(contexte);
  if (std::strcmp(mot, "NbMesures") == 0) {
    const int16_t nb = TagReadShort();
    if (nb > 0) lecture.mesuresDeclarees[static_cast<size_t>(partition.porteeCourante)] += nb;
  } else if (std::strcmp(mot, "DebutMesure") == 0) {
    const bool ok = TagWaitPtr("FinMesure", LitTagMesure, &lecture) && !lecture.refuse && !lecture.memoire;
    PorteeMiseEnForme* portee = PorteeCourante(lecture);
    if (portee == nullptr) return false;
    if (portee->mesureCourante < kNbMesuresMaxMiseEnForme) ++portee->mesureCourante;
    return ok;
  }
  return true;
}

bool LitTagNote(const char* mot, void* contexte) {
  LectureNote& lecture = *static_cast<LectureNote*>(contexte);
  NoteMiseEnForme& note = lecture.note;
  struct Corps {
    const char* mot;
    int32_t duree;
    uint8_t silence;
  };
  static constexpr Corps kCorps[] = {
      {"Ronde", kDureeRonde, 0},
      {"Blanche", kDureeBlanche, 0},
      {"Noire", kDureeNoire, 0},
      {"Pause", kDureeRonde, 1},
      {"DemiPause", kDureeBlanche, 1},
      {"Soupir", kDureeNoire, 1},
      {"DemiSoupir", kDureeCroche, 1},
      {"QuartSoupir", kDureeDoubleCroche, 1},
      {"HuitiemeSoupir", kDureeTripleCroche, 1},
      {"SeiziemeSoupir", kDureeQuadrupleCroche, 1},
  };
  for (const Corps& corps : kCorps) {
    if (std::strcmp(mot, corps.mot) == 0) {
      note.dureeBase = corps.duree;
      note.isSilence = corps.silence;
      return true;
    }
  }
  struct Code {
    const char* mot;
    int16_t valeur;
  };
  static constexpr Code kAlterations[] = {{"Becarre", ALTERATION_BECARRE},
                                          {"Diese", ALTERATION_DIESE},
                                          {"Bemol", ALTERATION_BEMOL},
                                          {"DoubleDiese", ALTERATION_DOUBLE_DIESE},
                                          {"DoubleBemol", ALTERATION_DOUBLE_BEMOL}};
  for (const Code& code : kAlterations) {
    if (std::strcmp(mot, code.mot) == 0) {
      note.alteration = code.valeur;
      return true;
    }
  }
  static constexpr Code kQueues[] = {
      {"QueueNormale", 1}, {"QueueHautGauche", 2}, {"QueueBasDroite", 3}, {"QueueBasse", 4}};
  for (const Code& code : kQueues) {
    if (std::strcmp(mot, code.mot) == 0) {
      note.posQueue = code.valeur;
      return true;
    }
  }
  static constexpr Code kEffets[] = {{"MordantSup", MORDANT_SUPERIEUR},
                                     {"MordantInf", MORDANT_INFERIEUR},
                                     {"GroupettoMont", GROUPETTO_MONTANT},
                                     {"GroupettoDesc", GROUPETTO_DESCENDANT},
                                     {"Pont", PONT},
                                     {"Akzent", AKZENT},
                                     {"DblMordantSup", DOUBLE_MORDANT_SUPERIEUR},
                                     {"Trille", TRILLE},
                                     {"Staccato", STACCATO}};
  for (const Code& code : kEffets) {
    if (std::strcmp(mot, code.mot) == 0) {
      note.effet = static_cast<uint8_t>(code.valeur);
      return true;
    }
  }
  static constexpr Code kVolumes[] = {{"Piano", PIANO}, {"Pp", PP}, {"Ppp", PPP}, {"Forte", FORTE}, {"Ff", FF},
                                      {"Fff", FFF},     {"Mp", MP}, {"Mf", MF},   {"Sf", SF},       {"Sfz", SFZ}};
  for (const Code& code : kVolumes) {
    if (std::strcmp(mot, code.mot) == 0) {
      note.volume = static_cast<uint8_t>(code.valeur);
      return true;
    }
  }
  struct Champ {
    const char* mot;
    int16_t NoteMiseEnForme::*champ;
  };
  static constexpr Champ kChamps[] = {{"Interligne", &NoteMiseEnForme::posInterligne},
                                      {"HauteurQueue", &NoteMiseEnForme::hauteurQueue},
                                      {"DivDuree", &NoteMiseEnForme::nbDivDuree},
                                      {"PosMesure", &NoteMiseEnForme::posMesure},
                                      {"Accroche", &NoteMiseEnForme::accroche},
                                      {"Tuplet", &NoteMiseEnForme::tuplet},
                                      {"Finger", &NoteMiseEnForme::finger},
                                      {"TaillePixInterligne", &NoteMiseEnForme::taillePixInterligne},
                                      {"DebutLiaison", &NoteMiseEnForme::liaisonDebut},
                                      {"FinLiaison", &NoteMiseEnForme::liaisonFin},
                                      {"TypeCle", &NoteMiseEnForme::typeCle}};
  for (const Champ& champ : kChamps) {
    if (std::strcmp(mot, champ.mot) == 0) {
      note.*champ.champ = TagReadShort();
      return true;
    }
  }
  if (std::strcmp(mot, "IdNote") == 0) {
    note.idNote = TagReadLong();
  } else if (std::strcmp(mot, "Appogiature") == 0) {
    note.isAppogiature = 1;
  } else if (std::strcmp(mot, "PointeSimple") == 0) {
    note.typePointe = TYPE_POINTE_SIMPLE;
  } else if (std::strcmp(mot, "PointeDouble") == 0) {
    note.typePointe = TYPE_POINTE_DOUBLE;
  } else if (std::strcmp(mot, "PosXY") == 0) {
    note.x = TagReadShort();
    TagEpuiseLigne();
  } else if (std::strcmp(mot, "Mesure") == 0) {
    Lecture& page = *lecture.lecture;
    PorteeMiseEnForme* portee = PorteeCourante(page);
    const int32_t index = IndexMesurePage(page, TagReadShort());
    if (portee == nullptr || index < 0) return false;
    portee->mesureCourante = static_cast<int16_t>(index);
  } else {
    TagEpuiseLigne();  // "Num", "ProbNote", "ProbAlteration" and tags not known
  }
  return true;
}

/// Puts a note just read into the score: a grace note waits for the next ordinary note (at most
/// kNbAppogiaturesMax wait, more are dropped); an ordinary note takes the waiting grace notes and
/// goes into the staff's current measure.
bool RangeNote(Lecture& lecture, NoteMiseEnForme& note) {
  if (note.isAppogiature) {
    if (partition.nbAppogiaturesAttente < kNbAppogiaturesMax) {
      partition.appogiaturesAttente[partition.nbAppogiaturesAttente++] = {note.idNote, note.posInterligne};
    }
    return true;
  }
  note.nbAppogiatures = partition.nbAppogiaturesAttente;
  std::copy(partition.appogiaturesAttente, partition.appogiaturesAttente + kNbAppogiaturesMax, note.tabAppogiatures);
  partition.nbAppogiaturesAttente = 0;
  PorteeMiseEnForme* portee = PorteeCourante(lecture);
  if (portee == nullptr) return false;
  MesureMiseEnForme* mesure = MesureIndex(lecture, *portee, portee->mesureCourante);
  if (mesure == nullptr) return false;
  if (mesure->nbNotes >= kNbNotesMaxMesure) {
    lecture.refuse = true;
    return false;
  }
  if (!AgranditTable<NoteMiseEnForme>(mesure->notes, mesure->nbNotes, mesure->nbNotes + 1)) {
    lecture.memoire = true;
    return false;
  }
  TabNotesMiseEnForme(*mesure)[mesure->nbNotes - 1] = note;
  return true;
}

bool LitTagPortee(const char* mot, void* contexte) {
  Lecture& lecture = *static_cast<Lecture*>(contexte);
  if (std::strcmp(mot, "NumPortee") == 0) {
    const int16_t numero = TagReadShort();
    if (numero < 1 || numero > partition.nbPortees) {
      lecture.refuse = true;
      return false;
    }
    partition.porteeCourante = static_cast<int16_t>(numero - 1);
    return true;
  }
  const bool hauteur = std::strcmp(mot, "HauteurPortee") == 0;
  const bool ligneBase = std::strcmp(mot, "LigneBasePortee") == 0;
  const bool accolade = std::strcmp(mot, "Accolade") == 0;
  const bool tablature = std::strcmp(mot, "TablatureAssociee") == 0;
  const bool clef = std::strcmp(mot, "DebutClef") == 0;
  const bool tabMesure = std::strcmp(mot, "DebutTabMesure") == 0;
  const bool note = std::strcmp(mot, "DebutNote") == 0;
  if (!(hauteur || ligneBase || accolade || tablature || clef || tabMesure || note)) return true;  // "NbNotes", ...

  PorteeMiseEnForme* portee = PorteeCourante(lecture);
  if (portee == nullptr) return false;
  if (hauteur) {
    portee->hauteurPortee = TagReadFloat();
  } else if (ligneBase) {
    portee->ligneBasePortee = TagReadFloat();
  } else if (accolade) {
    portee->accolade = TagReadBoolean() ? 1 : 0;
  } else if (tablature) {
    portee->tablatureAssociee = TagReadBoolean() ? 1 : 0;
  } else if (clef) {
    CleMiseEnForme cle;
    const bool ok = LitBlocClef(cle);
    if (portee->nbMesures == 0) {
      // Nothing read on this staff yet: its opening clef.
      portee->clef = cle;
      if (portee->clef.typeCle == 0) portee->clef.typeCle = TYPE_CLE_SOL;
      portee->clefEnAttente = 0;
    } else {
      // A later system's clef: kept for the first measure of its measure table.
      portee->cleAttente = cle;
      portee->clefEnAttente = 1;
    }
    return ok;
  } else if (tabMesure) {
    portee->mesureCourante = portee->nbMesures;
    const bool ok = TagWaitPtr("FinTabMesure", LitTagTabMesure, &lecture);
    if (PorteeMiseEnForme* apres = PorteeCourante(lecture)) apres->clefEnAttente = 0;
    return ok && !lecture.refuse && !lecture.memoire;
  } else {
    LectureNote lectureNote;
    lectureNote.lecture = &lecture;
    const bool ok = TagWaitPtr("FinNote", LitTagNote, &lectureNote) && !lecture.refuse;
    return ok && RangeNote(lecture, lectureNote.note);
  }
  return true;
}

bool LitTagPage(const char* mot, void* contexte) {
  Lecture& lecture = *static_cast<Lecture*>(contexte);
  if (std::strcmp(mot, "Resolution") == 0) {
    const int16_t largeur = TagReadShort();
    const int16_t hauteur = TagReadShort();
    std::snprintf(partition.resolution, sizeof partition.resolution, "Res : %dx%d", largeur, hauteur);
  } else if (std::strcmp(mot, "DureeTraitement") == 0) {
    partition.tempsTraitement += TagReadShort();
  } else if (std::strcmp(mot, "NbPortees") == 0) {
    const int16_t nb = TagReadShort();
    if (nb > kNbPorteesMaxMiseEnForme) {
      lecture.refuse = true;
      return false;
    }
    if (!AgranditTable<PorteeMiseEnForme>(partition.portees, partition.nbPortees, nb)) {
      lecture.memoire = true;
      return false;
    }
  } else if (std::strcmp(mot, "RetraitPremierGroupe") == 0) {
    const float retrait = TagReadFloat();
    if (partition.retraitPremierGroupe == 0.0f) partition.retraitPremierGroupe = retrait;
  } else if (std::strcmp(mot, "DebutPortee") == 0) {
    return TagWaitPtr("FinPortee", LitTagPortee, &lecture) && !lecture.refuse && !lecture.memoire;
  } else {
    TagEpuiseLigne();  // "NomPage" and tags not known
  }
  return true;
}

bool LitTagDocument(const char* mot, void* contexte) {
  Lecture& lecture = *static_cast<Lecture*>(contexte);
  if (std::strcmp(mot, "NomDocument") == 0) {
    TagReadStringGuillemet(partition.nomDocument, sizeof partition.nomDocument);
  } else if (std::strcmp(mot, "DebutPage") == 0) {
    lecture.mesuresDeclarees.assign(kNbPorteesMaxMiseEnForme, 0);
    lecture.mesuresNumerotees = 0;
    const bool ok = TagWaitPtr("FinPage", LitTagPage, &lecture) && !lecture.refuse && !lecture.memoire;
    // The next page starts after this page's measures, as many as its staves declared.
    int32_t nbMesuresPage = lecture.mesuresNumerotees;
    for (int32_t nb : lecture.mesuresDeclarees) nbMesuresPage = std::max(nbMesuresPage, nb);
    partition.baseMesure =
        static_cast<int16_t>(std::min<int32_t>(partition.baseMesure + nbMesuresPage, kNbMesuresMaxMiseEnForme));
    return ok;
  }
  return true;
}

void LibereMesure(MesureMiseEnForme& mesure) {
  LibereHandle(&mesure.notes);
  mesure.nbNotes = 0;
}

// ---- Durations and chords ---------------------------------------------------------------------

/// Sum over the chords of the measure of each chord's shortest duration (dropped notes, of
/// duration 0, count for nothing).
int32_t TotalMesure(const NoteMiseEnForme* notes, int16_t nbNotes) {
  int32_t total = 0;
  int32_t minAccord = 0;
  for (int16_t i = 0; i < nbNotes; ++i) {
    if (i > 0 && !EstMemeAccord(notes[i - 1], notes[i])) {
      total += minAccord;
      minAccord = 0;
    }
    const int32_t duree = notes[i].duree;
    if (duree > 0 && (minAccord == 0 || duree < minAccord)) minAccord = duree;
  }
  return total + minAccord;
}

/// Joins `note` to the chord of the note before it when they stand close: within 0.6 staff space,
/// or within 1.6 when the chord holds the note one step below (a second drawn beside the stem).
/// Rests join nothing.
void AligneAccord(NoteMiseEnForme* notes, int16_t i) {
  NoteMiseEnForme& note = notes[i];
  const NoteMiseEnForme& precedente = notes[i - 1];
  // Rests make no chords: one voice strikes either a chord or a rest.
  if (note.isSilence || precedente.isSilence) return;
  const double dx = note.x - precedente.x;
  const double interligne = note.taillePixInterligne;
  bool joint = 0.6 * interligne > dx;
  if (!joint && 1.6 * interligne > dx) {
    for (int16_t k = static_cast<int16_t>(i - 1); k >= 0 && notes[k].x == precedente.x; --k) {
      if (notes[k].posInterligne == note.posInterligne + 1) {
        joint = true;
        break;
      }
    }
  }
  if (joint) {
    note.x = precedente.x;
    note.posMesure = precedente.posMesure;
  }
}

// ---- Time vote --------------------------------------------------------------------------------

struct Temps {
  int16_t numerateur = 0;
  int16_t diviseur = 0;
  uint8_t notationAbregee = 0;
  int32_t longueur = 0;
};

Temps TempsDe(int16_t numerateur, int16_t diviseur, uint8_t notationAbregee) {
  return Temps{numerateur, diviseur, notationAbregee, CalculeLongueurMesure(numerateur, diviseur)};
}

/// The time read at the start of the staff; none (length 0) when the page shows none there.
Temps TempsOuverture(const PorteeMiseEnForme& portee) {
  if (portee.clef.numerateur == 0 || portee.clef.diviseur == 0) return Temps{};
  return TempsDe(portee.clef.numerateur, portee.clef.diviseur, portee.clef.notationAbregee);
}

/// The first time read on the staff, at its start or at a measure; none (length 0) when the page
/// shows none on it. A staff that shows no time at its start but one later (at the start of a later
/// system) was most likely in that time from the start.
Temps PremierTempsLu(const PorteeMiseEnForme& portee) {
  const Temps ouverture = TempsOuverture(portee);
  if (ouverture.longueur > 0) return ouverture;
  const MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portee);
  for (int16_t m = 0; m < portee.nbMesures; ++m) {
    const CleMiseEnForme& clef = mesures[m].clef;
    if (clef.numerateur != 0 && clef.diviseur != 0) return TempsDe(clef.numerateur, clef.diviseur, clef.notationAbregee);
  }
  return Temps{};
}

/// The winner of the candidates: the length most entries share (positive lengths only), the
/// earliest entry on a tie. A note total that wins is spelled by the first time of the same length
/// among the candidates, else as sixteenths reduced while both terms are even and the divisor is
/// above 4.
Temps VoteTemps(const std::vector<Temps>& candidats) {
  size_t gagnant = 0;
  int meilleurCompte = -1;
  for (size_t i = 0; i < candidats.size(); ++i) {
    int compte = 0;
    if (candidats[i].longueur > 0) {
      for (const Temps& autre : candidats) compte += autre.longueur == candidats[i].longueur ? 1 : 0;
    }
    if (compte > meilleurCompte) {
      gagnant = i;
      meilleurCompte = compte;
    }
  }
  Temps temps = candidats[gagnant];
  if (temps.numerateur != 0) return temps;
  for (const Temps& autre : candidats) {
    if (autre.numerateur != 0 && autre.diviseur != 0 && autre.longueur == temps.longueur) return autre;
  }
  int32_t numerateur = std::min<int32_t>(temps.longueur / kDureeDoubleCroche, SHRT_MAX);
  int16_t diviseur = 16;
  while (numerateur % 2 == 0 && diviseur % 2 == 0 && diviseur > 4) {
    numerateur /= 2;
    diviseur = static_cast<int16_t>(diviseur / 2);
  }
  return TempsDe(static_cast<int16_t>(numerateur), diviseur, 0);
}

// ---- Fitting the notes to the measure length -------------------------------------------------

/// What the search decides for one note.
struct Choix {
  int32_t dureeBase = 0;
  int16_t nbDivDuree = 0;
  int16_t tuplet = 0;
  int16_t typePointe = 0;
  int32_t duree = 0;
};

Choix ChoixDe(int32_t dureeBase, int16_t nbDivDuree, int16_t tuplet, int16_t typePointe) {
  return Choix{dureeBase, nbDivDuree, tuplet, typePointe, CalculeDureeNote(dureeBase, nbDivDuree, typePointe, tuplet)};
}

// Costs of the fit, in thousandths of a note: what the score loses with each decision. A measure
// takes the assignment of the lowest total cost that fills it.
/// A note dropped is lost whole, pitch and value.
constexpr int32_t kCoutSuppression = 1000;
/// A rest dropped: rests are the marks most often read where the page has none.
constexpr int32_t kCoutSuppressionSilence = 700;
/// A value changed keeps the pitch. Two changed notes cost more than one dropped, so that the
/// assignment that touches fewer notes wins.
constexpr int32_t kCoutChangement = 600;
/// Added to a change of a value the page shows plainly: a flag, or a beam count that the next note
/// of the beam agrees with (seen at both ends of the beam).
constexpr int32_t kSurcoutValeurVue = 300;
/// The change of the chord before, carried on to a note read alike: one beam missed over a group.
constexpr int32_t kCoutSuite = 150;
/// The same, carried on to a note read alike outside a common beam (the beams of a group missed
/// altogether): two changed notes still cost more than one dropped.
constexpr int32_t kCoutSuiteSansPoutre = 450;
/// Per kind of change, after the likeliest misreading (a flag or beam not seen, nothing added):
constexpr int32_t kCoutFlagRetire = 30;      // a flag or beam too many
constexpr int32_t kCoutPointRetire = 50;     // a dot too many (a staccato dot, a speck)
constexpr int32_t kCoutTeteCreuse = 100;     // a flag on a hollow head
constexpr int32_t kCoutTupletRetire = 300;   // a tuplet digit read where none is
/// A measure left short: the notes the page does not show. Less than a deletion, more than a
/// plain change.
constexpr int32_t kCoutComblement = 700;
/// A chord that starts off the beat of its own value (a quarter on an off-beat eighth): between
/// assignments of the same changes, the one that keeps the notes on their beats wins.
constexpr int32_t kCoutHorsTemps = 1;
/// A beam group made a tuplet its page does not mark: like a tuplet read elsewhere on the staff on a
/// group of the same shape (its digit printed on the first groups only), or a plain triplet or
/// sextuplet that only the measure asks for (more than a changed value, less than a deletion).
constexpr int32_t kCoutTupletModele = 100;
constexpr int32_t kCoutTupletDeduit = 700;
/// A flag added to a note that leaves more room before the next chord than any chord read with the
/// shorter value (by a quarter): the room says the value was read right, so another note is the
/// likelier one to change.
constexpr int32_t kCoutEspace = 200;
constexpr int32_t kEspaceNumerateur = 3;
constexpr int32_t kEspaceDenominateur = 2;
/// A measure written as two voices: a second voice is a reading of its own, dearer than a changed
/// value.
constexpr int32_t kCoutVoix = 600;
/// The heads of one stem direction make a voice of their own when they hold at least three quarters
/// of the measure (a few heads on a stem turned the other way by a misreading hold much less).
constexpr int32_t kNumerateurVoixTenue = 3;
constexpr int32_t kDenominateurVoixTenue = 4;
/// Notes of two voices struck together stand within this many staff spaces of each other (heads a
/// second apart are drawn side by side).
constexpr double kEcartAttaquesEnsemble = 1.5;
/// A later note may stand this many staff spaces left of an earlier one of the other voice (a
/// head pushed aside, an accidental's room).
constexpr double kRecul = 0.5;
/// A measure narrower than this many staff spaces, without notes on any staff, holds no music: the
/// narrowest measure of one note is a head and its room, some four staff spaces wider than the
/// double bar and the time (or key) change that such a measure holds.
constexpr float kLargeurMesureSignes = 4.5f;
/// Notes changed at most in one measure (the changes carried on to notes read alike aside).
constexpr int kChangementsMax = 4;
/// Flags or beams a note can carry: a 64th note.
constexpr int16_t kNbDivDureeMax = 4;

/// Depth-first search, with bounds, over the notes of one measure for the assignment of the lowest
/// cost that fills the measure length exactly, or leaves it short at the cost of the gap.
class RechercheMesure {
 public:
  /// `vues[i]`: the value of note i is shown plainly on the page.
  /// `temps`: the beat of a compound time (a dotted quarter in 6/8), 0 for a simple time.
  RechercheMesure(const NoteMiseEnForme* notes, int16_t nbNotes, int32_t longueur, const std::vector<bool>& vues,
                  int32_t temps)
      : n_(nbNotes),
        temps_(temps),
        longueur_(longueur),
        lu_(static_cast<size_t>(nbNotes)),
        debutAccord_(static_cast<size_t>(nbNotes)),
        silence_(static_cast<size_t>(nbNotes)),
        creuse_(static_cast<size_t>(nbNotes)),
        poutre_(static_cast<size_t>(nbNotes)),
        vue_(vues) {
    for (int16_t i = 0; i < n_; ++i) {
      const NoteMiseEnForme& note = notes[i];
      const size_t k = static_cast<size_t>(i);
      lu_[k] = Choix{note.dureeBase, note.nbDivDuree, note.tuplet, note.typePointe, note.duree};
      debutAccord_[k] = i > 0 && EstMemeAccord(notes[i - 1], note) ? debutAccord_[k - 1] : i;
      silence_[k] = note.isSilence != 0;
      creuse_[k] = note.dureeBase >= kDureeBlanche;
      poutre_[k] = note.accroche;
    }
    vue_.resize(static_cast<size_t>(n_), false);
    courant_ = lu_;
    // The room each chord leaves before the next one: engravers give a shorter value less room.
    // A flag added to a note that leaves more room than the widest chord read with the shorter
    // value (by kEspaceNumerateur / kEspaceDenominateur) costs kCoutEspace; fixed per note, so
    // worked out once here rather than at each step of the search.
    std::vector<int32_t> espace(static_cast<size_t>(n_), 0);
    std::vector<int16_t> debuts;
    for (int16_t i = 0; i < n_; ++i) {
      if (debutAccord_[static_cast<size_t>(i)] == i) debuts.push_back(i);
    }
    for (size_t c = 0; c + 1 < debuts.size(); ++c) {
      const int32_t place = notes[debuts[c + 1]].x - notes[debuts[c]].x;
      for (int16_t i = debuts[c]; i < debuts[c + 1]; ++i) espace[static_cast<size_t>(i)] = std::max<int32_t>(place, 0);
    }
    coutEspace_.assign(static_cast<size_t>(n_), 0);
    for (size_t k = 0; k < static_cast<size_t>(n_); ++k) {
      const Choix& lu = lu_[k];
      if (espace[k] <= 0 || lu.duree <= 0 || lu.nbDivDuree >= kNbDivDureeMax) continue;
      const int32_t plusCourte =
          ChoixDe(lu.dureeBase, static_cast<int16_t>(lu.nbDivDuree + 1), lu.tuplet, lu.typePointe).duree;
      int32_t plusLarge = 0;
      for (int16_t j : debuts) {
        const size_t autre = static_cast<size_t>(j);
        if (lu_[autre].duree == plusCourte && !silence_[autre]) plusLarge = std::max(plusLarge, espace[autre]);
      }
      if (plusLarge > 0 && espace[k] * kEspaceDenominateur > plusLarge * kEspaceNumerateur) {
        coutEspace_[k] = kCoutEspace;
      }
    }
  }

  /// \return false on a user break.
  bool Cherche() {
    Pas(0, 0, 0, 0, 0);
    return !interrompu_;
  }
  bool Trouve() const { return trouve_; }
  const std::vector<Choix>& Meilleur() const { return meilleur_; }
  /// What the best assignment leaves of the measure (0 when it fills it).
  int32_t Manque() const { return manque_; }
  /// The cost of the best assignment.
  int32_t Cout() const { return coutMin_; }

 private:
  void Essaie(int16_t i, const Choix& choix, int32_t cout, int changes, int32_t totalAvant, int32_t minAccord) {
    courant_[static_cast<size_t>(i)] = choix;
    const int32_t duree = choix.duree;
    if (duree > 0 && (minAccord == 0 || duree < minAccord)) minAccord = duree;
    Pas(static_cast<int16_t>(i + 1), cout, changes, totalAvant, minAccord);
  }

  /// Tries `choix` for note i when it keeps the chords before within the measure length.
  void EssaieDansMesure(int16_t i, const Choix& choix, int32_t cout, int changes, int32_t totalAvant,
                        int32_t minAccord) {
    if (totalAvant + choix.duree > longueur_) return;
    Essaie(i, choix, cout, changes, totalAvant, minAccord);
  }

  void Pas(int16_t i, int32_t cout, int changes, int32_t totalAvant, int32_t minAccord) {
    if (interrompu_ || epuise_) return;
    if ((delay & 0xFF) == 0 && BreakUtilisateur()) {
      interrompu_ = true;
      return;
    }
    ++delay;
    if (++etapes_ > kEtapesMaxMesure) {
      epuise_ = true;
      return;
    }
    if (trouve_ && cout >= coutMin_) return;
    if (i == n_) {
      const int32_t total = totalAvant + minAccord;
      if (total > longueur_) return;
      const int32_t final =
          cout + HorsTemps(totalAvant, minAccord) + (total == longueur_ ? 0 : kCoutComblement);
      if (trouve_ && final >= coutMin_) return;
      if (!trouve_ || final < coutMin_) {
        coutMin_ = final;
        meilleur_ = courant_;
        manque_ = longueur_ - total;
        trouve_ = true;
      }
      return;
    }
    const size_t k = static_cast<size_t>(i);
    const int16_t debut = debutAccord_[k];
    if (debut == i && i > 0) {
      cout += HorsTemps(totalAvant, minAccord);
      totalAvant += minAccord;
      minAccord = 0;
      if (trouve_ && cout >= coutMin_) return;
    }
    const Choix& lu = lu_[k];
    // A note of the chord with the same notated value: this one follows its choice (a note
    // dropped with it is lost as well).
    for (int16_t j = debut; j < i; ++j) {
      const size_t autre = static_cast<size_t>(j);
      if (lu_[autre].dureeBase != lu.dureeBase || silence_[autre] != silence_[k]) continue;
      const int32_t perte = courant_[autre].duree == 0 ? CoutSuppression(k) : 0;
      Essaie(i, courant_[autre], cout + perte, changes, totalAvant, minAccord);
      if (lu_[autre].duree == lu.duree) return;
      break;
    }
    if (totalAvant > longueur_) return;

    EssaieDansMesure(i, lu, cout, changes, totalAvant, minAccord);
    if (debut > 0) {
      // The change made to the last note of the previous chord, when it was read as this one on
      // the same beam (a beam missed over the group).
      const size_t p = static_cast<size_t>(debut - 1);
      const Choix precedent = courant_[p];
      if (precedent.duree != 0 && lu_[p].duree == lu.duree && precedent.duree != lu_[p].duree &&
          silence_[p] == silence_[k]) {
        const bool memePoutre = poutre_[k] > 0 && poutre_[p] == poutre_[k];
        EssaieDansMesure(i, precedent, cout + (memePoutre ? kCoutSuite : kCoutSuiteSansPoutre), changes, totalAvant,
                         minAccord);
      }
    }
    if (changes >= kChangementsMax) return;
    const int suivant = changes + 1;
    const int32_t change = cout + kCoutChangement + (vue_[k] ? kSurcoutValeurVue : 0);
    if (lu.duree > 0 && lu.nbDivDuree < kNbDivDureeMax) {
      // One flag or beam more, on any note: the likeliest misreading, a flag or beam not seen.
      const Choix plus = ChoixDe(lu.dureeBase, static_cast<int16_t>(lu.nbDivDuree + 1), lu.tuplet, lu.typePointe);
      if (plus.duree >= kDureeQuadrupleCroche) {
        EssaieDansMesure(i, plus,
                         change + (creuse_[k] && !silence_[k] ? kCoutTeteCreuse : 0) + coutEspace_[k],
                         suivant, totalAvant, minAccord);
      }
    }
    if (lu.nbDivDuree > 0) {
      EssaieDansMesure(i, ChoixDe(lu.dureeBase, static_cast<int16_t>(lu.nbDivDuree - 1), lu.tuplet, lu.typePointe),
                       change + kCoutFlagRetire, suivant, totalAvant, minAccord);
    }
    if (lu.typePointe > 0) {
      EssaieDansMesure(i, ChoixDe(lu.dureeBase, lu.nbDivDuree, lu.tuplet, static_cast<int16_t>(lu.typePointe - 1)),
                       cout + kCoutChangement + kCoutPointRetire, suivant, totalAvant, minAccord);
    }
    if (lu.tuplet > 1) {
      EssaieDansMesure(i, ChoixDe(lu.dureeBase, lu.nbDivDuree, 0, lu.typePointe), cout + kCoutChangement + kCoutTupletRetire,
                       suivant, totalAvant, minAccord);
    }
    EssaieDansMesure(i, Choix{}, cout + CoutSuppression(k), suivant, totalAvant, minAccord);
  }

  /// The cost of a chord of `duree` starting at `debut` off the beat of its value (the value
  /// without dots, a quarter at most; values of tuplets aside).
  int32_t HorsTemps(int32_t debut, int32_t duree) const {
    if (duree <= 0 || duree % kDureeQuadrupleCroche != 0) return 0;
    int32_t pas = kDureeNoire;
    while (pas > duree && pas > kDureeQuadrupleCroche) pas /= 2;
    // In a compound time (6/8, 9/8, 12/8) the beat is a dotted quarter.
    if (pas == kDureeNoire && temps_ > 0) pas = temps_;
    return debut % pas == 0 ? 0 : kCoutHorsTemps;
  }

  int32_t CoutSuppression(size_t k) const { return silence_[k] ? kCoutSuppressionSilence : kCoutSuppression; }

  int16_t n_;
  int32_t temps_;
  int32_t longueur_;
  std::vector<Choix> lu_;
  std::vector<int16_t> debutAccord_;
  std::vector<bool> silence_;
  std::vector<bool> creuse_;
  std::vector<int16_t> poutre_;  // beam group, 0 none
  std::vector<bool> vue_;
  std::vector<int32_t> coutEspace_;  // what a flag added to each note costs against its room
  std::vector<Choix> courant_;
  std::vector<Choix> meilleur_;
  int32_t coutMin_ = 0;
  int32_t manque_ = 0;
  int32_t etapes_ = 0;
  bool trouve_ = false;
  bool interrompu_ = false;
  bool epuise_ = false;
};

/// True for each note whose value the page shows plainly: a note with flags of its own (no other
/// chord of the measure on its beam), or a beamed note whose beam count the next chord of the beam
/// (or, for the last one, the chord before) shares.
std::vector<bool> ValeursVues(const NoteMiseEnForme* notes, int16_t nb) {
  std::vector<bool> vues(static_cast<size_t>(nb), false);
  for (int16_t i = 0; i < nb; ++i) {
    const NoteMiseEnForme& note = notes[i];
    if (note.isSilence || note.nbDivDuree == 0) continue;
    int16_t voisin = -1;
    if (note.accroche > 0) {
      for (int16_t j = static_cast<int16_t>(i + 1); j < nb && voisin < 0; ++j) {
        if (notes[j].accroche == note.accroche && !EstMemeAccord(notes[j], note)) voisin = j;
      }
      for (int16_t j = static_cast<int16_t>(i - 1); j >= 0 && voisin < 0; --j) {
        if (notes[j].accroche == note.accroche && !EstMemeAccord(notes[j], note)) voisin = j;
      }
    }
    vues[static_cast<size_t>(i)] = voisin < 0 || notes[voisin].nbDivDuree == note.nbDivDuree;
  }
  return vues;
}

/// A tuplet read on a staff: its count and the shape of its beam group (chords and flags or beams),
/// so that later groups of the same shape, whose digit is not printed again, can take it.
struct ModeleTuplet {
  int16_t tuplet = 0;
  int16_t nbAccords = 0;
  int16_t nbDivDuree = 0;
  // The tuplet also spans the chord with its own flag just before the group (a flagged eighth and a
  // beamed pair under one bracket, the running figure of an accompaniment).
  bool avecCrochet = false;
};

/// A beam group of a measure: its notes, its chords and their flags or beams.
struct GroupePoutre {
  std::vector<int16_t> notes;
  int16_t nbAccords = 0;
  int16_t nbDivDuree = -1;  // -1 when its chords differ
  int16_t tuplet = 0;       // the count its notes carry (the first note's), 0 none
  bool egal = true;         // every chord of the same value as read, no rest, no dot
  // The notes of the chord just before the group when it carries a flag of its own of the group's
  // value (no beam, no rest, no dot); empty otherwise.
  std::vector<int16_t> crochetAvant;
};

/// The beam groups of the measure in order of their first note.
std::vector<GroupePoutre> GroupesPoutre(const NoteMiseEnForme* notes, int16_t nb) {
  std::vector<GroupePoutre> groupes;
  std::vector<int16_t> ids;
  for (int16_t i = 0; i < nb; ++i) {
    const NoteMiseEnForme& note = notes[i];
    if (note.accroche <= 0) continue;
    size_t g = 0;
    while (g < ids.size() && ids[g] != note.accroche) ++g;
    if (g == ids.size()) {
      ids.push_back(note.accroche);
      groupes.emplace_back();
      groupes.back().nbDivDuree = note.nbDivDuree;
      groupes.back().tuplet = note.tuplet;
    }
    GroupePoutre& groupe = groupes[g];
    const bool nouvelAccord = groupe.notes.empty() || !EstMemeAccord(notes[groupe.notes.back()], note);
    groupe.notes.push_back(i);
    if (nouvelAccord) ++groupe.nbAccords;
    if (note.nbDivDuree != groupe.nbDivDuree) groupe.nbDivDuree = -1;
    if (note.isSilence || note.typePointe != 0 || note.dureeBase != kDureeNoire) groupe.egal = false;
  }
  for (GroupePoutre& groupe : groupes) {
    const int16_t premier = groupe.notes.front();
    int16_t debut = premier;
    while (debut > 0 && EstMemeAccord(notes[debut - 1], notes[debut])) --debut;
    if (debut == 0 || groupe.nbDivDuree <= 0) continue;
    int16_t avant = static_cast<int16_t>(debut - 1);
    while (avant > 0 && EstMemeAccord(notes[avant - 1], notes[avant])) --avant;
    std::vector<int16_t> accord;
    for (int16_t i = avant; i < debut; ++i) {
      const NoteMiseEnForme& note = notes[i];
      if (note.accroche > 0 || note.isSilence || note.typePointe != 0 || note.dureeBase != kDureeNoire ||
          note.nbDivDuree != groupe.nbDivDuree) {
        accord.clear();
        break;
      }
      accord.push_back(i);
    }
    groupe.crochetAvant = std::move(accord);
  }
  return groupes;
}

/// A tuplet a beam group may be: its count (0 none), the cost of making it one, and whether it takes
/// in the flagged chord before the group.
struct TupletPossibleGroupe {
  int16_t tuplet = 0;
  int32_t cout = 0;
  bool avecCrochet = false;
};

/// The count of a tuplet a beam group without one may be, and the cost of making it one: that of a
/// tuplet read elsewhere on the staff on a group of the same shape (with the flagged chord before it
/// when the model had one), else 3 for three chords and 6 for six (a triplet, a sextuplet); count 0
/// for none.
TupletPossibleGroupe TupletPossible(const GroupePoutre& groupe, const std::vector<ModeleTuplet>& modeles,
                                   const NoteMiseEnForme* notes) {
  if (groupe.tuplet > 1 || !groupe.egal || groupe.nbDivDuree <= 0) return {};
  const bool crochetLibre = !groupe.crochetAvant.empty() && notes[groupe.crochetAvant.front()].tuplet <= 1;
  for (const ModeleTuplet& modele : modeles) {
    if (modele.avecCrochet && !crochetLibre) continue;
    if (modele.nbAccords == groupe.nbAccords && modele.nbDivDuree == groupe.nbDivDuree) {
      return {modele.tuplet, kCoutTupletModele, modele.avecCrochet};
    }
  }
  if (groupe.nbAccords == 3 || groupe.nbAccords == 6) return {groupe.nbAccords, kCoutTupletDeduit, false};
  return {};
}

/// Adds to `modeles` the shapes of the beam groups of `groupes` that carry a tuplet, one model per
/// shape (the first read wins).
void AjouteModeles(const std::vector<GroupePoutre>& groupes, const NoteMiseEnForme* notes,
                   std::vector<ModeleTuplet>& modeles) {
  for (const GroupePoutre& groupe : groupes) {
    // A group is a model when it holds its tuplet alone: a whole number of the count in chords (a
    // beamed pair under a bracket that also spans a note with its own flag is only part of one).
    // So is a group that holds it with the flagged chord before it, under the same count.
    if (groupe.tuplet <= 1 || groupe.nbDivDuree <= 0) continue;
    const bool seul = groupe.nbAccords % groupe.tuplet == 0;
    const bool avecCrochet = !seul && !groupe.crochetAvant.empty() &&
                             notes[groupe.crochetAvant.front()].tuplet == groupe.tuplet &&
                             (groupe.nbAccords + 1) % groupe.tuplet == 0;
    if (!seul && !avecCrochet) continue;
    const bool connu = std::any_of(modeles.begin(), modeles.end(), [&](const ModeleTuplet& modele) {
      return modele.nbAccords == groupe.nbAccords && modele.nbDivDuree == groupe.nbDivDuree &&
             modele.avecCrochet == avecCrochet;
    });
    if (!connu) modeles.push_back(ModeleTuplet{groupe.tuplet, groupe.nbAccords, groupe.nbDivDuree, avecCrochet});
  }
}

/// Tuplets a measure may hold without their digit: the notes of the beam groups to make tuplets and
/// their counts, and what it costs.
struct TupletsDeduits {
  std::vector<std::pair<int16_t, int16_t>> notes;  // note index, tuplet count
  int32_t cout = 0;
  // The groups repeat tuplets read elsewhere on the staff without making the measure fill its
  // length: the repetition alone vouches for them.
  bool repetes = false;
};

/// Adds the tuplets read in the measure to `modeles`, then, when the measure as read does not fill
/// its length, finds the set of beam groups that may be tuplets (TupletPossible) which makes it
/// fill its length exactly, the largest such set (alike groups go alike); empty when none does.
TupletsDeduits CherchesTuplets(const NoteMiseEnForme* notes, int16_t nb, int32_t longueur,
                               std::vector<ModeleTuplet>& modeles) {
  const std::vector<GroupePoutre> groupes = GroupesPoutre(notes, nb);
  std::vector<size_t> candidats;
  std::vector<TupletPossibleGroupe> possibles;
  std::vector<std::vector<int16_t>> notesCandidats;  // the group's notes, and the flagged chord's
  for (size_t g = 0; g < groupes.size(); ++g) {
    const TupletPossibleGroupe possible = TupletPossible(groupes[g], modeles, notes);
    if (possible.tuplet > 1) {
      candidats.push_back(g);
      possibles.push_back(possible);
      notesCandidats.push_back(groupes[g].notes);
      if (possible.avecCrochet) {
        notesCandidats.back().insert(notesCandidats.back().end(), groupes[g].crochetAvant.begin(),
                                     groupes[g].crochetAvant.end());
      }
    }
  }
  AjouteModeles(groupes, notes, modeles);
  TupletsDeduits resultat;
  constexpr size_t kCandidatsMax = 12;  // 4096 sets at most
  if (candidats.empty() || candidats.size() > kCandidatsMax || TotalMesure(notes, nb) == longueur) {
    return resultat;
  }
  std::vector<NoteMiseEnForme> essai(notes, notes + nb);
  uint32_t meilleur = 0;
  int meilleureTaille = 0;
  for (uint32_t ensemble = 1; ensemble < (1u << candidats.size()); ++ensemble) {
    std::copy(notes, notes + nb, essai.begin());
    int taille = 0;
    for (size_t c = 0; c < candidats.size(); ++c) {
      if ((ensemble & (1u << c)) == 0) continue;
      ++taille;
      for (int16_t i : notesCandidats[c]) {
        NoteMiseEnForme& note = essai[static_cast<size_t>(i)];
        note.duree = CalculeDureeNote(note.dureeBase, note.nbDivDuree, note.typePointe, possibles[c].tuplet);
      }
    }
    if (taille > meilleureTaille && TotalMesure(essai.data(), nb) == longueur) {
      meilleur = ensemble;
      meilleureTaille = taille;
    }
  }
  if (meilleur == 0) {
    // No set fills the measure. The groups shaped like a tuplet read elsewhere on the staff are the
    // same figure, its digit printed on the first groups only (a running accompaniment split over
    // two staves leaves each staff's measure short either way): they take it, unless that leaves
    // the measure over its length and no nearer to it.
    std::copy(notes, notes + nb, essai.begin());
    for (size_t c = 0; c < candidats.size(); ++c) {
      if (possibles[c].cout != kCoutTupletModele) continue;
      meilleur |= 1u << c;
      for (int16_t i : notesCandidats[c]) {
        NoteMiseEnForme& note = essai[static_cast<size_t>(i)];
        note.duree = CalculeDureeNote(note.dureeBase, note.nbDivDuree, note.typePointe, possibles[c].tuplet);
      }
    }
    const int32_t lu = TotalMesure(notes, nb);
    const int32_t avec = TotalMesure(essai.data(), nb);
    if (meilleur == 0 || (avec > longueur && avec >= lu)) return resultat;
    resultat.repetes = true;
  }
  // One decision for alike groups: each group after the first of its shape costs what carrying a
  // change on costs.
  std::vector<const GroupePoutre*> faits;
  for (size_t c = 0; c < candidats.size(); ++c) {
    if ((meilleur & (1u << c)) == 0) continue;
    const GroupePoutre& groupe = groupes[candidats[c]];
    const bool pareil = std::any_of(faits.begin(), faits.end(), [&](const GroupePoutre* fait) {
      return fait->nbAccords == groupe.nbAccords && fait->nbDivDuree == groupe.nbDivDuree;
    });
    faits.push_back(&groupe);
    resultat.cout += pareil ? kCoutSuite : possibles[c].cout;
    for (int16_t i : notesCandidats[c]) resultat.notes.emplace_back(i, possibles[c].tuplet);
  }
  return resultat;
}

/// Drops the tuplets read over beam groups that keep the measure from filling its length when
/// without them it fills it exactly: the digit by the beam was a fingering or another small
/// number. The tuplets of a beam group go together; the fewest groups that make the measure fill
/// its length go. A tuplet read under a bracket stays: the bracket vouches for it. Before that, a
/// beam group that cannot hold its digit's count loses it, as does a lone chord under a count that
/// shares no beam, and a beam group under a 3 that fills one beat of a compound time
/// (`tempsCompose` the length of its beat, else 0).
void RetireTupletsDeTrop(NoteMiseEnForme* notes, int16_t nb, int32_t longueur, int32_t tempsCompose) {
  // The runs of notes under one count of which some share no beam: a bracket's, which may span a
  // note with its own flag and a beamed pair; then the beam groups outside them.
  std::vector<bool> sousCrochet(static_cast<size_t>(nb), false);
  std::vector<GroupePoutre> lus;
  for (int16_t debut = 0; debut < nb;) {
    int16_t fin = static_cast<int16_t>(debut + 1);
    while (fin < nb && notes[fin].tuplet == notes[debut].tuplet) ++fin;
    const bool crochet = notes[debut].tuplet > 1 && std::any_of(notes + debut, notes + fin, [](const NoteMiseEnForme& note) {
                           return note.accroche <= 0;
                         });
    if (crochet) {
      lus.emplace_back();
      lus.back().tuplet = notes[debut].tuplet;
      for (int16_t i = debut; i < fin; ++i) {
        lus.back().notes.push_back(i);
        sousCrochet[static_cast<size_t>(i)] = true;
      }
    }
    debut = fin;
  }
  for (const GroupePoutre& groupe : GroupesPoutre(notes, nb)) {
    const bool crochet = std::any_of(groupe.notes.begin(), groupe.notes.end(),
                                     [&](int16_t i) { return sousCrochet[static_cast<size_t>(i)]; });
    if (!crochet) lus.push_back(groupe);
  }
  for (const GroupePoutre& groupe : lus) {
    if (groupe.tuplet <= 1 || groupe.notes.empty() || notes[groupe.notes.front()].tupletImplicite) continue;
    // The group's chords as written, without the tuplet: their total and the shortest.
    std::vector<NoteMiseEnForme> sans;
    int32_t plusCourte = 0;
    for (const int16_t i : groupe.notes) {
      sans.push_back(notes[i]);
      const int32_t duree = CalculeDureeNote(notes[i].dureeBase, notes[i].nbDivDuree, notes[i].typePointe, 0);
      sans.back().duree = duree;
      if (duree > 0 && (plusCourte == 0 || duree < plusCourte)) plusCourte = duree;
    }
    const int32_t total = TotalMesure(sans.data(), static_cast<int16_t>(sans.size()));
    // A tuplet holds a whole number of its count in its shortest value (three eighths, an eighth
    // and four sixteenths under a 3); a count the group cannot hold is another digit. In a
    // compound time, a 3 over a group that fills one beat is no triplet: three of the beat's
    // thirds are the beat itself.
    // Under a bracket the notes read include what the fit will drop (a rest read twice): there
    // only a run of one chord, which no tuplet is, loses its count.
    const bool poutre = !sousCrochet[static_cast<size_t>(groupe.notes.front())];
    const bool unAccord = std::all_of(groupe.notes.begin(), groupe.notes.end(), [&](int16_t i) {
      return i == groupe.notes.front() || EstMemeAccord(notes[i - 1], notes[i]);
    });
    const bool tient = poutre ? plusCourte > 0 && total % (static_cast<int32_t>(groupe.tuplet) * plusCourte) == 0
                              : !unAccord;
    const bool temps = poutre && tempsCompose > 0 && groupe.tuplet == 3 && total == tempsCompose;
    if (tient && !temps) continue;
    for (const int16_t i : groupe.notes) {
      notes[i].tuplet = 0;
      notes[i].duree = CalculeDureeNote(notes[i].dureeBase, notes[i].nbDivDuree, notes[i].typePointe, 0);
    }
  }
  if (TotalMesure(notes, nb) == longueur) return;
  std::vector<std::vector<int16_t>> groupes;
  std::vector<int16_t> ids;  // beam attachment of each group
  for (int16_t i = 0; i < nb; ++i) {
    if (notes[i].tuplet <= 1 || notes[i].tupletImplicite || notes[i].accroche <= 0 || sousCrochet[static_cast<size_t>(i)])
      continue;
    const int16_t id = notes[i].accroche;
    size_t g = 0;
    while (g < ids.size() && ids[g] != id) ++g;
    if (g == ids.size()) {
      ids.push_back(id);
      groupes.emplace_back();
    }
    groupes[g].push_back(i);
  }
  constexpr size_t kGroupesMax = 10;  // 1024 sets at most
  if (groupes.empty() || groupes.size() > kGroupesMax) return;
  std::vector<NoteMiseEnForme> essai(notes, notes + nb);
  uint32_t meilleur = 0;
  int meilleureTaille = 0;
  for (uint32_t ensemble = 1; ensemble < (1u << groupes.size()); ++ensemble) {
    const int taille = std::popcount(ensemble);
    if (meilleureTaille > 0 && taille >= meilleureTaille) continue;
    std::copy(notes, notes + nb, essai.begin());
    for (size_t g = 0; g < groupes.size(); ++g) {
      if ((ensemble & (1u << g)) == 0) continue;
      for (const int16_t i : groupes[g]) {
        NoteMiseEnForme& note = essai[static_cast<size_t>(i)];
        note.duree = CalculeDureeNote(note.dureeBase, note.nbDivDuree, note.typePointe, 0);
      }
    }
    if (TotalMesure(essai.data(), nb) == longueur) {
      meilleur = ensemble;
      meilleureTaille = taille;
    }
  }
  for (size_t g = 0; g < groupes.size(); ++g) {
    if ((meilleur & (1u << g)) == 0) continue;
    for (const int16_t i : groupes[g]) {
      notes[i].tuplet = 0;
      notes[i].duree = CalculeDureeNote(notes[i].dureeBase, notes[i].nbDivDuree, notes[i].typePointe, 0);
    }
  }
}

/// Direction of a note's stem: -1 up, +1 down, 0 none.
int SensTige(const NoteMiseEnForme& note) {
  if (note.posQueue == 1 || note.posQueue == 2) return -1;
  if (note.posQueue == 3 || note.posQueue == 4) return 1;
  return 0;
}

/// Gives every note of a chord the largest number of flags of the heads on its stem (heads on stems
/// both ways are two voices struck together; a head without a stem takes the chord's largest), then
/// drops the tuplets read that the measure (`longueur`, time `temps`) shows to be other digits
/// (RetireTupletsDeTrop).
void PrepareTupletsLus(NoteMiseEnForme* tab, int16_t nb, int32_t longueur, const CleMiseEnForme& temps) {
  for (int16_t debut = 0; debut < nb;) {
    int16_t fin = static_cast<int16_t>(debut + 1);
    while (fin < nb && EstMemeAccord(tab[fin - 1], tab[fin])) ++fin;
    // Heads struck together on stems going opposite ways are two voices sharing the position: each
    // stem's heads keep their own flags (a head without a stem takes the most).
    int16_t nbDivMonte = 0, nbDivDescend = 0;
    for (int16_t i = debut; i < fin; ++i) {
      const int sens = SensTige(tab[i]);
      if (sens <= 0) nbDivMonte = std::max(nbDivMonte, tab[i].nbDivDuree);
      if (sens >= 0) nbDivDescend = std::max(nbDivDescend, tab[i].nbDivDuree);
    }
    for (int16_t i = debut; i < fin; ++i) {
      const int sens = SensTige(tab[i]);
      const int16_t nbDiv = sens < 0 ? nbDivMonte : sens > 0 ? nbDivDescend : std::max(nbDivMonte, nbDivDescend);
      tab[i].nbDivDuree = nbDiv;
      tab[i].duree = CalculeDureeNote(tab[i].dureeBase, nbDiv, tab[i].typePointe, tab[i].tuplet);
    }
    debut = fin;
  }
  const bool compose = temps.diviseur >= 8 && temps.numerateur > 3 && temps.numerateur % 3 == 0;
  const int32_t tempsCompose = compose ? CalculeLongueurMesure(3, temps.diviseur) : 0;
  RetireTupletsDeTrop(tab, nb, longueur, tempsCompose);
}

/// The tuplets read on a staff that its measures keep, as models for the groups of their shape
/// anywhere on the staff: a running figure's digit printed on some groups only (the first ones,
/// or the one where the figure comes back).
std::vector<ModeleTuplet> ModelesPortee(const PorteeMiseEnForme& portee) {
  std::vector<ModeleTuplet> modeles;
  const MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portee);
  for (int16_t m = 0; m < portee.nbMesures; ++m) {
    const MesureMiseEnForme& mesure = mesures[m];
    const NoteMiseEnForme* notes = TabNotesMiseEnForme(mesure);
    if (notes == nullptr || mesure.nbNotes <= 0) continue;
    std::vector<NoteMiseEnForme> lues(notes, notes + mesure.nbNotes);
    PrepareTupletsLus(lues.data(), mesure.nbNotes, mesure.longueur, mesure.clef);
    AjouteModeles(GroupesPoutre(lues.data(), mesure.nbNotes), lues.data(), modeles);
  }
  return modeles;
}

/// Fits `notes` (one voice of a measure, in order) to the measure length `longueur` of time
/// `temps`: values changed or notes dropped as the fit decides, a rest the formatting adds in front
/// when the notes leave the measure short. `cout` receives the cost of the fit. \return false on a
/// user break.
bool AjusteNotes(std::vector<NoteMiseEnForme>& notes, int32_t longueur, const CleMiseEnForme& temps,
                 std::vector<ModeleTuplet>& modeles, int32_t& cout) {
  const int16_t nb = static_cast<int16_t>(notes.size());
  NoteMiseEnForme* tab = notes.data();
  // A whole rest alone in its voice is the rest of the whole measure, whatever the time: it is
  // printed with the whole rest's sign in 3/4 or 6/4 alike. It fills the measure as it is.
  if (nb == 1 && tab[0].isSilence && !tab[0].comblement && tab[0].dureeBase >= kDureeRonde && tab[0].tuplet <= 1) {
    tab[0].typePointe = 0;
    tab[0].duree = longueur;
    cout = 0;
    return true;
  }
  PrepareTupletsLus(tab, nb, longueur, temps);
  const bool compose = temps.diviseur >= 8 && temps.numerateur > 3 && temps.numerateur % 3 == 0;
  const int32_t tempsCompose = compose ? CalculeLongueurMesure(3, temps.diviseur) : 0;
  const std::vector<bool> vues = ValeursVues(tab, nb);
  const TupletsDeduits tuplets = CherchesTuplets(tab, nb, longueur, modeles);
  RechercheMesure sansTuplets(tab, nb, longueur, vues, tempsCompose);
  if (!sansTuplets.Cherche()) return false;
  int32_t coutTuplets = 0;
  // Repeated tuplets give way only to a fit without them that fills the measure for less than a
  // note dropped (one value misread).
  const bool sansRemplit = sansTuplets.Trouve() && sansTuplets.Manque() == 0 && sansTuplets.Cout() < kCoutSuppression;
  if (!tuplets.notes.empty() &&
      (tuplets.repetes ? !sansRemplit : !sansTuplets.Trouve() || tuplets.cout < sansTuplets.Cout())) {
    // The measure fits as read once the groups are tuplets, for less than the best fit without;
    // or the groups repeat a tuplet read elsewhere on the staff.
    // The whole chord of a note of the group goes with it (heads of another beam or stem).
    for (const auto& [i, tuplet] : tuplets.notes) {
      int16_t debut = i;
      while (debut > 0 && EstMemeAccord(tab[debut - 1], tab[debut])) --debut;
      for (int16_t j = debut; j < nb && (j == debut || EstMemeAccord(tab[j - 1], tab[j])); ++j) {
        NoteMiseEnForme& note = tab[j];
        note.tuplet = tuplet;
        note.tupletImplicite = 1;
        note.duree = CalculeDureeNote(note.dureeBase, note.nbDivDuree, note.typePointe, note.tuplet);
      }
    }
    coutTuplets = tuplets.cout;
  }
  RechercheMesure recherche(tab, nb, longueur, vues, tempsCompose);
  if (!recherche.Cherche()) return false;
  int32_t reste = 0;
  if (recherche.Trouve()) {
    const std::vector<Choix>& meilleur = recherche.Meilleur();
    for (int16_t i = 0; i < nb; ++i) {
      const Choix& choix = meilleur[static_cast<size_t>(i)];
      tab[i].dureeBase = choix.dureeBase;
      tab[i].nbDivDuree = choix.nbDivDuree;
      tab[i].tuplet = choix.tuplet;
      tab[i].typePointe = choix.typePointe;
      tab[i].duree = choix.duree;
    }
    reste = recherche.Manque();
    cout = recherche.Cout() + coutTuplets;
  } else {
    // No fit within the changes allowed: notes go from the first on until the rest fits.
    int32_t total = TotalMesure(tab, nb);
    cout = kCoutComblement;
    for (int16_t i = 0; i < nb && total > longueur; ++i) {
      tab[i].dureeBase = 0;
      tab[i].duree = 0;
      total = TotalMesure(tab, nb);
      cout += kCoutSuppression;
    }
    reste = longueur - total;
  }
  notes.erase(std::remove_if(notes.begin(), notes.end(), [](const NoteMiseEnForme& note) { return note.duree == 0; }),
              notes.end());
  if (reste > 0) {
    // A rest the page does not show, in front of the notes: a chord of its own.
    NoteMiseEnForme silence;
    silence.isSilence = 1;
    silence.comblement = 1;
    silence.dureeBase = reste;
    silence.duree = reste;
    if (!notes.empty()) {
      silence.voix = notes.front().voix;
      const int16_t suivante = notes.front().posMesure;
      silence.posMesure = static_cast<int16_t>(suivante > SHRT_MIN ? suivante - 1 : suivante + 1);
      silence.x = notes.front().x;
    }
    notes.insert(notes.begin(), silence);
  }
  return true;
}

/// True for a note whose stem goes down.
bool QueueDescendante(const NoteMiseEnForme& note) { return SensTige(note) > 0; }

/// A chord of a voice as struck: its time from the start of the measure (each chord moving on by
/// its shortest value), its column and its staff space in pixels.
struct Attaque {
  int32_t temps;
  int16_t x;
  int16_t interligne;
};

/// The chords of `voix` as struck, in order; the added rests left out, and the rests read on the
/// page too unless `silences`.
std::vector<Attaque> Attaques(const std::vector<NoteMiseEnForme>& voix, bool silences) {
  std::vector<Attaque> liste;
  int32_t temps = 0;
  for (size_t i = 0; i < voix.size(); ++i) {
    if (i > 0 && EstMemeAccord(voix[i - 1], voix[i])) continue;
    if (!voix[i].comblement && (silences || !voix[i].isSilence)) liste.push_back({temps, voix[i].x, voix[i].taillePixInterligne});
    int32_t duree = voix[i].duree;
    for (size_t j = i + 1; j < voix.size() && EstMemeAccord(voix[j - 1], voix[j]); ++j) duree = std::min(duree, voix[j].duree);
    temps += duree;
  }
  return liste;
}

/// True when two voices fitted apart keep the page's order in time: notes struck together stand
/// one above the other, and a note further right never starts before one on its left. (The heads
/// of a melody whose stems turn with the pitch, split by stems, fail it: each voice's notes start
/// together with the notes beside them.) Rests the fit added are left out.
bool VoixAlignees(const std::vector<NoteMiseEnForme>& haut, const std::vector<NoteMiseEnForme>& bas) {
  const std::vector<Attaque> a = Attaques(haut, true);
  const std::vector<Attaque> b = Attaques(bas, true);
  for (const Attaque& p : a) {
    for (const Attaque& q : b) {
      const double interligne = std::max<int16_t>(1, std::max(p.interligne, q.interligne));
      const double ecart = (q.x - p.x) / interligne;
      if (p.temps == q.temps && std::abs(ecart) > kEcartAttaquesEnsemble) return false;
      if (p.temps < q.temps && ecart < -kRecul) return false;
      if (q.temps < p.temps && ecart > kRecul) return false;
    }
  }
  return true;
}

/// The heads of a chord on stems of one direction, and the value their stem gives them: the
/// shortest head with the most flags any of them carries (the chord's heads share their stem's
/// flags).
struct ValeurQueue {
  int tetes = 0;
  int32_t duree = 0;
};

ValeurQueue ValeurDeQueue(const std::vector<NoteMiseEnForme>& notes, size_t debut, size_t fin, bool descendante) {
  ValeurQueue valeur;
  int16_t nbDiv = 0;
  for (size_t i = debut; i < fin; ++i) {
    if (notes[i].isSilence || notes[i].posQueue == 0 || QueueDescendante(notes[i]) != descendante) continue;
    ++valeur.tetes;
    nbDiv = std::max(nbDiv, notes[i].nbDivDuree);
  }
  for (size_t i = debut; i < fin; ++i) {
    if (notes[i].isSilence || notes[i].posQueue == 0 || QueueDescendante(notes[i]) != descendante) continue;
    const int32_t duree = CalculeDureeNote(notes[i].dureeBase, nbDiv, notes[i].typePointe, notes[i].tuplet);
    if (valeur.duree == 0 || duree < valeur.duree) valeur.duree = duree;
  }
  return valeur;
}

/// The rest the fit put in front of a second voice left short, spread where the page shows the
/// voice silent: a group of the voice (its beam group, or a chord alone) whose chord is struck
/// together with a chord of the first voice starts with it, the rest before the group taking up the
/// time between. What the voice still lacks closes it.
void CaleSecondeVoix(const std::vector<NoteMiseEnForme>& haut, std::vector<NoteMiseEnForme>& bas) {
  if (bas.empty() || !bas.front().comblement) return;
  int32_t reste = bas.front().duree;
  const NoteMiseEnForme modele = bas.front();
  bas.erase(bas.begin());
  const std::vector<Attaque> attaques = Attaques(haut, false);
  std::vector<NoteMiseEnForme> calee;
  size_t debutGroupe = 0;  // in `calee`: where the current beam group starts
  int32_t temps = 0;
  for (size_t i = 0; i < bas.size();) {
    size_t fin = i + 1;
    while (fin < bas.size() && EstMemeAccord(bas[fin - 1], bas[fin])) ++fin;
    const bool suiteGroupe = i > 0 && bas[i].accroche != 0 && bas[i].accroche == bas[i - 1].accroche;
    if (!suiteGroupe) debutGroupe = calee.size();
    if (!bas[i].isSilence) {
      for (const Attaque& a : attaques) {
        const double interligne = std::max<int16_t>(1, std::max(a.interligne, bas[i].taillePixInterligne));
        if (std::abs(bas[i].x - a.x) / interligne > kEcartAttaquesEnsemble || a.temps <= temps) continue;
        const int32_t ecart = a.temps - temps;
        if (ecart > reste) break;
        NoteMiseEnForme silence = modele;
        silence.dureeBase = ecart;
        silence.duree = ecart;
        silence.x = calee.size() > debutGroupe ? calee[debutGroupe].x : bas[i].x;
        calee.insert(calee.begin() + static_cast<std::ptrdiff_t>(debutGroupe), silence);
        reste -= ecart;
        temps += ecart;
        break;
      }
    }
    int32_t duree = bas[i].duree;
    for (size_t j = i; j < fin; ++j) {
      duree = std::min(duree, bas[j].duree);
      calee.push_back(bas[j]);
    }
    temps += duree;
    i = fin;
  }
  if (reste > 0) {
    NoteMiseEnForme silence = modele;
    silence.dureeBase = reste;
    silence.duree = reste;
    silence.x = calee.empty() ? modele.x : calee.back().x;
    calee.push_back(silence);
  }
  bas = std::move(calee);
}

/// True when the fit `ajustee` of the notes `lues` keeps every note with the value read: none dropped
/// or changed, rests the fit added aside.
bool GardeLesValeurs(const std::vector<NoteMiseEnForme>& lues, const std::vector<NoteMiseEnForme>& ajustee) {
  size_t i = 0;
  for (const NoteMiseEnForme& note : ajustee) {
    if (note.comblement) continue;
    if (i >= lues.size() || lues[i].idNote != note.idNote || lues[i].duree != note.duree) return false;
    ++i;
  }
  return i == lues.size();
}

/// Fits the notes of one measure to its length (pass 13). When one voice fits the measure badly,
/// the stems down may be a second voice: each voice is then fitted alone, and the two voices win
/// when they cost less (a voice costs kCoutVoix more, nothing when the page plainly writes two voices
/// and they keep every value read; one voice costs the values its chords of both stems lose) and,
/// unless a chord holds heads with stems both ways, keep the page's order in time. \return false on
/// a user break or when memory runs out.
bool AjusteMesure(MesureMiseEnForme& mesure, std::vector<ModeleTuplet>& modeles) {
  const NoteMiseEnForme* tab = TabNotesMiseEnForme(mesure);
  const std::vector<NoteMiseEnForme> lues(tab, tab + mesure.nbNotes);
  std::vector<NoteMiseEnForme> une = lues;
  int32_t coutUne = 0;
  if (!AjusteNotes(une, mesure.longueur, mesure.clef, modeles, coutUne)) return false;
  std::vector<NoteMiseEnForme> resultat = std::move(une);
  std::vector<NoteMiseEnForme> haut;
  std::vector<NoteMiseEnForme> bas;
  for (const NoteMiseEnForme& note : lues) (QueueDescendante(note) && !note.isSilence ? bas : haut).push_back(note);
  // Two voices show as a chord whose heads carry stems both ways (the heads of both voices struck
  // together); a single voice whose stems turn with the pitch has no such chord.
  // One voice writes such a chord with one value, while each stem gives its heads a value of its
  // own (a half note held over eighths, a quarter over a beam): the heads of the longer stem lose
  // theirs, a change the fit of one voice does not count. The longer value is believed when its
  // stem's next heads come no earlier than it ends (the note is held while the other stem moves);
  // a stem struck again before that has lost a flag.
  struct AccordLu {
    ValeurQueue monte;
    ValeurQueue descend;
    int32_t debutTemps = 0;  // onset, one voice advancing by each chord's shortest value
  };
  std::vector<AccordLu> accords;
  int32_t temps = 0;
  for (size_t debut = 0; debut < lues.size();) {
    size_t fin = debut + 1;
    while (fin < lues.size() && EstMemeAccord(lues[fin - 1], lues[fin])) ++fin;
    const AccordLu accord{ValeurDeQueue(lues, debut, fin, false), ValeurDeQueue(lues, debut, fin, true), temps};
    int32_t avance = 0;
    for (size_t i = debut; i < fin; ++i) {
      const int32_t duree = CalculeDureeNote(lues[i].dureeBase, lues[i].nbDivDuree, lues[i].typePointe, lues[i].tuplet);
      if (duree > 0 && (avance == 0 || duree < avance)) avance = duree;
    }
    temps += avance;
    accords.push_back(accord);
    debut = fin;
  }
  const int32_t finMesure = std::max(temps, mesure.longueur);
  // How long the heads of one stem direction in chord `a` can hold: until their stem is struck
  // again, or the measure ends.
  auto place = [&](size_t a, bool descendante) {
    for (size_t b = a + 1; b < accords.size(); ++b) {
      if ((descendante ? accords[b].descend : accords[b].monte).tetes > 0) return accords[b].debutTemps - accords[a].debutTemps;
    }
    return finMesure - accords[a].debutTemps;
  };
  // A stem direction is a voice of its own when its notes hold most of the measure.
  auto estVoix = [&](bool descendante) {
    int32_t tenu = 0;
    for (size_t a = 0; a < accords.size(); ++a) {
      const ValeurQueue& valeur = descendante ? accords[a].descend : accords[a].monte;
      if (valeur.tetes > 0) tenu += std::min(valeur.duree, place(a, descendante));
    }
    return tenu * kDenominateurVoixTenue >= mesure.longueur * kNumerateurVoixTenue;
  };
  // The heads of one stem direction whose own values, one after the other, hold most of the measure
  // without passing its end make a voice as read: the other stem's shorter notes struck between
  // them do not cut their values short.
  auto tientSeule = [&](bool descendante) {
    int32_t tenu = 0;
    for (const AccordLu& accord : accords) tenu += (descendante ? accord.descend : accord.monte).duree;
    return tenu <= mesure.longueur && tenu * kDenominateurVoixTenue >= mesure.longueur * kNumerateurVoixTenue;
  };
  const bool seuleMonte = tientSeule(false);
  const bool seuleDescend = tientSeule(true);
  const bool voixMonte = seuleMonte || estVoix(false);
  const bool voixDescend = seuleDescend || estVoix(true);
  bool deuxSens = false;
  int32_t perteAccords = 0;
  for (size_t a = 0; a < accords.size(); ++a) {
    const AccordLu& accord = accords[a];
    if (accord.monte.tetes == 0 || accord.descend.tetes == 0) continue;
    deuxSens = true;
    if (accord.monte.duree == accord.descend.duree) continue;
    const bool longueDescend = accord.descend.duree > accord.monte.duree;
    const ValeurQueue& longue = longueDescend ? accord.descend : accord.monte;
    if ((longueDescend ? voixDescend : voixMonte) &&
        ((longueDescend ? seuleDescend : seuleMonte) || place(a, longueDescend) >= longue.duree)) {
      perteAccords += kCoutChangement * longue.tetes;
    }
  }
  coutUne += perteAccords;
  // Both stem directions hold the measure by their own values and a chord gives its heads two values:
  // the page writes the measure in two voices. Two voices that keep every value read then cost no
  // more than one.
  const bool ecrites = perteAccords > 0 && seuleMonte && seuleDescend;
  if ((coutUne > kCoutVoix || ecrites) && !bas.empty()) {
    for (NoteMiseEnForme& note : bas) note.voix = 2;
    const std::vector<NoteMiseEnForme> hautLu = haut;
    const std::vector<NoteMiseEnForme> basLu = bas;
    int32_t coutHaut = 0;
    int32_t coutBas = 0;
    if (!AjusteNotes(haut, mesure.longueur, mesure.clef, modeles, coutHaut)) return false;
    if (!AjusteNotes(bas, mesure.longueur, mesure.clef, modeles, coutBas)) return false;
    const bool intactes = GardeLesValeurs(hautLu, haut) && GardeLesValeurs(basLu, bas);
    const int32_t coutVoix = ecrites && intactes ? 0 : kCoutVoix;
    if (coutHaut + coutBas + coutVoix < coutUne && (deuxSens || VoixAlignees(haut, bas))) {
      CaleSecondeVoix(haut, bas);
      resultat = std::move(haut);
      resultat.insert(resultat.end(), bas.begin(), bas.end());
    }
  }
  if (!AgranditTable<NoteMiseEnForme>(mesure.notes, mesure.nbNotes, static_cast<int>(resultat.size()))) {
    Collapse("AjusteMesuresMiseEnForme: not enough memory");
    return false;
  }
  mesure.nbNotes = static_cast<int16_t>(resultat.size());
  std::copy(resultat.begin(), resultat.end(), TabNotesMiseEnForme(mesure));
  return true;
}

// ---- Applying the decisions to a page --------------------------------------------------------

/// Character code of a score note's head or rest, from its base duration.
int16_t CorpsNote(const NoteMiseEnForme& note) {
  const int32_t base = note.dureeBase;
  if (note.isSilence) {
    if (base < kDureeTripleCroche) return TYPE_CORPS_SEIZIEME_SOUPIR;
    if (base < kDureeDoubleCroche) return TYPE_CORPS_HUITIEME_SOUPIR;
    if (base < kDureeCroche) return TYPE_CORPS_QUART_SOUPIR;
    if (base < kDureeNoire) return TYPE_CORPS_DEMI_SOUPIR;
    if (base < kDureeBlanche) return TYPE_CORPS_SOUPIR;
    if (base < kDureeRonde) return TYPE_CORPS_DEMI_PAUSE;
    return TYPE_CORPS_PAUSE;
  }
  if (base < kDureeBlanche) return TYPE_CORPS_NOIRE;
  if (base < kDureeRonde) return TYPE_CORPS_BLANCHE;
  return TYPE_CORPS_RONDE;
}

/// Sets `champ` to `valeur`; true when it changed.
template <typename T, typename V>
bool Change(T& champ, V valeur) {
  const T nouveau = static_cast<T>(valeur);
  if (champ == nouveau) return false;
  champ = nouveau;
  return true;
}

}  // namespace

// ---- Shared codes ---------------------------------------------------------------------------

int32_t CalculeDureeNote(int32_t dureeBase, int16_t nbDivDuree, int16_t typePointe, int16_t tuplet) {
  int32_t duree = dureeBase;
  for (int16_t i = 0; i < nbDivDuree && duree != 0; ++i) duree /= 2;
  int32_t ajout = duree;
  for (int16_t i = 0; i < typePointe && i < TYPE_POINTE_DOUBLE; ++i) {
    ajout /= 2;
    duree += ajout;
  }
  if (tuplet > 1) {
    // The normal count a tuplet of `tuplet` notes stands for.
    static constexpr int16_t kNormal[] = {0, 0, 3, 2, 6, 4, 4, 8, 12, 6, 8, 12};
    const int32_t normal = tuplet < static_cast<int16_t>(std::size(kNormal)) ? kNormal[tuplet] : 2;
    duree = static_cast<int32_t>((tuplet * 0.5 + static_cast<double>(normal) * duree) / tuplet);
  }
  return duree;
}

int32_t CalculeLongueurMesure(int16_t numerateur, int16_t diviseur) {
  if (diviseur == 0) return 0;
  return static_cast<int32_t>((numerateur * static_cast<double>(kDureeRonde) + diviseur * 0.5) / diviseur);
}

int16_t CodeTonalite(const CleMiseEnForme& clef) {
  if (clef.nbDieses >= 1 && clef.nbDieses <= 7) return clef.nbDieses;
  if (clef.nbBemols >= 1 && clef.nbBemols <= 7) return static_cast<int16_t>(7 + clef.nbBemols);
  return 0;
}

bool IndiqueTonalite(const CleMiseEnForme& clef) {
  return CodeTonalite(clef) != 0 || (clef.nbBecarres > 0 && clef.nbDieses == 0 && clef.nbBemols == 0);
}

// ---- Steps ----------------------------------------------------------------------------------

PartitionMiseEnForme& PartitionMiseEnFormeCourante() { return partition; }

void FixeHorlogeMiseEnForme(uint32_t (*nouvelleHorloge)()) {
  horloge = nouvelleHorloge != nullptr ? nouvelleHorloge : TickCount;
}

bool LitResultatsMiseEnForme(const char* cheminResultats) {
  LibereMiseEnFormeDocument();
  std::FILE* fichier = cheminResultats != nullptr ? std::fopen(cheminResultats, "rb") : nullptr;
  if (fichier == nullptr) return false;
  std::FILE* precedent = TagSetFile(fichier);
  Lecture lecture;
  const bool document = TagWait("DebutDocument", nullptr);
  if (document) TagWaitPtr("FinDocument", LitTagDocument, &lecture);
  TagSetFile(precedent);
  std::fclose(fichier);
  if (!document || lecture.refuse) {
    Alerte("%s", TexteMessage(MSG_FICHIER_INTERMEDIAIRE));
    return false;
  }
  if (lecture.memoire) {
    Collapse("LitResultatsMiseEnForme: not enough memory");
    return false;
  }
  if (partition.nbPortees == 0) {
    Alerte("%s", TexteMessage(MSG_PARTITION_VIDE));
    return false;
  }
  return true;
}

bool CompleteMesuresMiseEnForme() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  int16_t nbMesures = 0;
  for (int16_t s = 0; s < partition.nbPortees; ++s) nbMesures = std::max(nbMesures, portees[s].nbMesures);
  for (int16_t s = 0; s < partition.nbPortees; ++s) {
    if (!AgranditTable<MesureMiseEnForme>(portees[s].mesures, portees[s].nbMesures, nbMesures)) {
      Collapse("CompleteMesuresMiseEnForme: not enough memory");
      return false;
    }
  }
  // A measure without a note on any staff and narrower than kLargeurMesureSignes on every one is the
  // room of a clef, key or time change between two bar lines (a double bar before a new time, a
  // courtesy time at the end of a line): what it changes holds from the next measure, into which it
  // merges. Last in the document, it goes.
  for (int16_t m = 0; m < nbMesures && nbMesures > 1;) {
    bool signes = true;
    bool lue = false;  // a staff read the measure's width (a staff padded to the others' count has none)
    for (int16_t s = 0; s < partition.nbPortees && signes; ++s) {
      const MesureMiseEnForme& mesure = TabMesuresMiseEnForme(portees[s])[m];
      signes = mesure.nbNotes == 0 && mesure.taille < kLargeurMesureSignes && !mesure.finRepetition &&
               !mesure.finMusique && !mesure.repetePrecedente;
      lue = lue || mesure.taille > 0.0f;
    }
    if (!signes || !lue) {
      ++m;
      continue;
    }
    for (int16_t s = 0; s < partition.nbPortees; ++s) {
      MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
      if (m + 1 < nbMesures) {
        MesureMiseEnForme& suivante = mesures[m + 1];
        CleMiseEnForme clef = mesures[m].clef;
        FusionneCle(clef, suivante.clef);
        suivante.clef = clef;
        suivante.debutRepetition = static_cast<uint8_t>(suivante.debutRepetition | mesures[m].debutRepetition);
        suivante.debutMusique = static_cast<uint8_t>(suivante.debutMusique | mesures[m].debutMusique);
      }
      if (mesures[m].notes != nullptr) {
        DisposeHandle(mesures[m].notes);
        mesures[m].notes = nullptr;
      }
      std::copy(mesures + m + 1, mesures + nbMesures, mesures + m);
      mesures[nbMesures - 1] = MesureMiseEnForme{};
      portees[s].nbMesures = static_cast<int16_t>(nbMesures - 1);
    }
    --nbMesures;
  }
  partition.nbMesures = nbMesures;
  return true;
}

namespace {

/// Key of a clef as fifths: sharps above 0, flats below.
int16_t QuintesDe(const CleMiseEnForme& clef) {
  const int16_t code = CodeTonalite(clef);
  return code >= 8 ? static_cast<int16_t>(7 - code) : code;
}

/// Sets the key of `clef` to `quintes` fifths (0: no accidentals, stated by naturals).
void FixeQuintes(CleMiseEnForme& clef, int16_t quintes) {
  clef.nbDieses = quintes > 0 ? quintes : 0;
  clef.nbBemols = quintes < 0 ? static_cast<int16_t>(-quintes) : 0;
  clef.nbBecarres = quintes == 0 ? 1 : 0;
}

}  // namespace

bool HarmoniseTonalitesMiseEnForme() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  const size_t nbPortees = static_cast<size_t>(partition.nbPortees);
  std::vector<int16_t> propres(nbPortees, 0);
  for (size_t s = 0; s < nbPortees; ++s) propres[s] = QuintesDe(portees[s].clef);
  // A key accidental is missed far more often than one is read where none is printed: a staff
  // whose opening key lacks the one further accidental another staff shows (in one direction
  // only) takes that key. Keys further apart are kept (a transposing instrument).
  for (size_t s = 0; s < nbPortees; ++s) {
    const int16_t propre = propres[s];
    bool plus = false;
    bool moins = false;
    for (int16_t autre : propres) {
      plus = plus || (propre >= 0 && autre == propre + 1);
      moins = moins || (propre <= 0 && autre == propre - 1);
    }
    if (plus != moins) FixeQuintes(portees[s].clef, static_cast<int16_t>(plus ? propre + 1 : propre - 1));
  }
  return true;
}

bool CalculeDureesMiseEnForme() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  for (int16_t s = 0; s < partition.nbPortees; ++s) {
    if (BreakUtilisateur()) return false;
    MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
    for (int16_t m = 0; m < portees[s].nbMesures; ++m) {
      NoteMiseEnForme* notes = TabNotesMiseEnForme(mesures[m]);
      for (int16_t i = 0; i < mesures[m].nbNotes; ++i) {
        NoteMiseEnForme& note = notes[i];
        note.duree = CalculeDureeNote(note.dureeBase, note.nbDivDuree, note.typePointe, note.tuplet);
        if (i > 0) AligneAccord(notes, i);
      }
      // Rests read at the very place of a chord come after it, each on its own.
      for (int16_t debut = 0; debut < mesures[m].nbNotes;) {
        int16_t fin = static_cast<int16_t>(debut + 1);
        while (fin < mesures[m].nbNotes && notes[fin].posMesure == notes[debut].posMesure && notes[fin].voix == notes[debut].voix) ++fin;
        std::stable_partition(notes + debut, notes + fin, [](const NoteMiseEnForme& note) { return !note.isSilence; });
        debut = fin;
      }
    }
  }
  return true;
}

bool CalculeTempsMiseEnForme() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  const size_t nbPortees = static_cast<size_t>(partition.nbPortees);
  if (nbPortees == 0) return true;
  // The time of a staff that shows none. When half the staves or more show a time, the time most
  // of them show (missed on this staff). When most show none, the length the note totals of the
  // measures agree on (the total most measures of every staff share) stands for the unprinted time;
  // without such an agreement, the time most staves show, else 4/4.
  std::vector<Temps> enVigueur(nbPortees);
  std::vector<Temps> lus;
  for (size_t s = 0; s < nbPortees; ++s) {
    enVigueur[s] = PremierTempsLu(portees[s]);
    if (enVigueur[s].longueur > 0) lus.push_back(enVigueur[s]);
  }
  Temps sansTemps = lus.empty() ? TempsDe(4, 4, 0) : VoteTemps(lus);
  partition.tempsNonImprime = lus.empty() ? 1 : 0;
  if (2 * lus.size() < nbPortees) {
    std::vector<int32_t> totaux;
    for (size_t s = 0; s < nbPortees; ++s) {
      const MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
      for (int16_t m = 0; m < portees[s].nbMesures; ++m) {
        const int32_t total = TotalMesure(TabNotesMiseEnForme(mesures[m]), mesures[m].nbNotes);
        if (total > 0) totaux.push_back(total);
      }
    }
    int32_t dominant = 0;
    size_t compteMax = 0;
    for (int32_t total : totaux) {
      const size_t compte = static_cast<size_t>(std::count(totaux.begin(), totaux.end(), total));
      if (compte > compteMax) {
        dominant = total;
        compteMax = compte;
      }
    }
    // The totals agree only when most measures share one; misread notes scatter them.
    if (2 * compteMax > totaux.size()) {
      std::vector<Temps> candidats{Temps{0, 0, 0, dominant}};
      candidats.insert(candidats.end(), lus.begin(), lus.end());
      sansTemps = VoteTemps(candidats);
      if (sansTemps.longueur != dominant) sansTemps = VoteTemps({Temps{0, 0, 0, dominant}});
    }
  }
  for (size_t s = 0; s < nbPortees; ++s) {
    if (enVigueur[s].longueur == 0) enVigueur[s] = sansTemps;
  }
  std::vector<Temps> candidats;
  for (int16_t m = 0; m < partition.nbMesures; ++m) {
    if (BreakUtilisateur()) return false;
    candidats.assign(1, enVigueur[0]);
    for (size_t s = 0; s < nbPortees; ++s) {
      const MesureMiseEnForme& mesure = TabMesuresMiseEnForme(portees[s])[m];
      const CleMiseEnForme& clef = mesure.clef;
      if (clef.numerateur != 0 && clef.diviseur != 0) {
        enVigueur[s] = TempsDe(clef.numerateur, clef.diviseur, clef.notationAbregee);
      }
      Temps total;
      total.longueur = TotalMesure(TabNotesMiseEnForme(mesure), mesure.nbNotes);
      candidats.push_back(total);
      candidats.push_back(enVigueur[s]);
    }
    Temps gagnant = VoteTemps(candidats);
    if (gagnant.longueur == 0) gagnant = TempsDe(4, 4, 0);  // no time and no notes anywhere yet
    for (size_t s = 0; s < nbPortees; ++s) {
      MesureMiseEnForme& mesure = TabMesuresMiseEnForme(portees[s])[m];
      mesure.clef.numerateur = gagnant.numerateur;
      mesure.clef.diviseur = gagnant.diviseur;
      mesure.clef.notationAbregee = gagnant.notationAbregee;
      mesure.longueur = gagnant.longueur;
      enVigueur[s] = gagnant;
    }
  }
  return true;
}

bool AjusteMesuresMiseEnForme() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  for (int16_t s = 0; s < partition.nbPortees; ++s) {
    SetPourcentStatus(static_cast<int16_t>(25 + 75 * s / partition.nbPortees));
    MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
    std::vector<ModeleTuplet> modeles = ModelesPortee(portees[s]);
    for (int16_t m = 0; m < portees[s].nbMesures; ++m) {
      if (!AjusteMesure(mesures[m], modeles)) return false;
    }
  }
  return true;
}

// ---- Entry points ---------------------------------------------------------------------------

bool MetsEnFormeDocument(const char* cheminResultats, const char* cheminSxf) {
  const uint32_t debut = horloge();
  SetStatusPasse(PASSE_MISE_EN_FORME);
  SetPourcentStatus(0);
  bool ok = LitResultatsMiseEnForme(cheminResultats) && CompleteMesuresMiseEnForme() &&
            HarmoniseTonalitesMiseEnForme();
  if (ok) {
    SetStatusPasse(PASSE_MISE_EN_FORME + 1);
    SetPourcentStatus(15);
    ok = CalculeDureesMiseEnForme();
  }
  if (ok) {
    SetStatusPasse(PASSE_MISE_EN_FORME + 2);
    SetPourcentStatus(20);
    ok = CalculeTempsMiseEnForme();
  }
  if (ok) {
    SetStatusPasse(PASSE_MISE_EN_FORME + 3);
    SetPourcentStatus(25);
    ok = AjusteMesuresMiseEnForme();
  }
  if (ok) {
    SetStatusPasse(PASSE_MISE_EN_FORME_FIN);
    SetPourcentStatus(100);
    ok = SauveSxfMiseEnForme(cheminSxf, partition);
  }
  const int32_t secondes = static_cast<int32_t>((horloge() - debut) / kTicksParSeconde);
  pageScan.tempsTraitement = static_cast<int16_t>(std::min<int32_t>(pageScan.tempsTraitement + secondes, SHRT_MAX));
  if (!ok) LibereMiseEnFormeDocument();
  return ok;
}

void AppliqueModificationsMiseEnForme() {
  std::unordered_map<int32_t, const NoteMiseEnForme*> ordinaires;
  std::unordered_map<int32_t, bool> appogiatures;
  const PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  for (int16_t s = 0; s < partition.nbPortees; ++s) {
    const MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
    for (int16_t m = 0; m < portees[s].nbMesures; ++m) {
      const NoteMiseEnForme* notes = TabNotesMiseEnForme(mesures[m]);
      for (int16_t i = 0; i < mesures[m].nbNotes; ++i) {
        if (notes[i].idNote != 0) ordinaires.emplace(notes[i].idNote, &notes[i]);
        const int16_t nbAppogiatures = std::min<int16_t>(notes[i].nbAppogiatures, kNbAppogiaturesMax);
        for (int16_t g = 0; g < nbAppogiatures; ++g) appogiatures.emplace(notes[i].tabAppogiatures[g].idNote, true);
      }
    }
  }
  PorteeScan* porteesPage = TabPortees(pageScan);
  for (int16_t s = 0; s < pageScan.nbPortees && porteesPage != nullptr; ++s) {
    NoteScan* notes = TabNotes(porteesPage[s]);
    for (int16_t i = 0; i < porteesPage[s].nbNotes && notes != nullptr; ++i) {
      NoteScan& note = notes[i];
      bool change = false;
      const auto trouvee = note.idNote != 0 ? ordinaires.find(note.idNote) : ordinaires.end();
      if (trouvee != ordinaires.end()) {
        const NoteMiseEnForme& forme = *trouvee->second;
        change = Change(note.typeCorps, CorpsNote(forme)) || change;
        change = Change(note.alteration, forme.alteration) || change;
        change = Change(note.tuplet, forme.tuplet) || change;
        change = Change(note.typePointe, forme.typePointe) || change;
        change = Change(note.nbDivDuree, forme.nbDivDuree) || change;
        const uint8_t accroche = forme.accroche > 0 ? 1 : 0;
        if (note.accroche != accroche) {
          note.accroche = accroche;
          note.idAccroche = forme.accroche;
          change = true;
        }
      } else if (note.idNote != 0 && appogiatures.count(note.idNote) != 0) {
        change = Change(note.typeCorps, TYPE_CORPS_APPOGIATURE) || change;
        change = Change(note.alteration, PAS_D_ALTERATION) || change;
        change = Change(note.tuplet, 0) || change;
        change = Change(note.typePointe, TYPE_POINTE_NON) || change;
        change = Change(note.nbDivDuree, 0) || change;
        change = Change(note.accroche, 0) || change;
        change = Change(note.idAccroche, 0) || change;
      } else {
        note.valide = kNoteRejetee;
        continue;
      }
      note.valide = change ? kNoteModifiee : kNoteValide;
    }
  }
}

void LibereMiseEnFormeDocument() {
  PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  for (int16_t s = 0; s < partition.nbPortees && portees != nullptr; ++s) {
    MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portees[s]);
    for (int16_t m = 0; m < portees[s].nbMesures && mesures != nullptr; ++m) LibereMesure(mesures[m]);
    LibereHandle(&portees[s].mesures);
  }
  LibereHandle(&partition.portees);
  partition = PartitionMiseEnForme{};
}
