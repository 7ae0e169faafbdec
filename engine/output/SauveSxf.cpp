#include "engine/output/SauveSxf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/records/CleScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/Messages.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

/// The banner before the first tag; the reader of the file skips it.
constexpr const char* kBanniere[] = {
    "Orvella Music File\n",
    "Written by Orvella Scan, optical music recognition\n",
    "Grenoble, France\n",
    "www.orvella-scan.example, contact@orvella-scan.example\n",
    "Orvella zum Lesen benutzen.\n",
    "(The format of this document is reserved and can change, please don't use!)\n",
};

/// Pitch written for a rest.
constexpr int16_t kHauteurSilence = -9999;

const char* MotAlteration(int16_t alteration) {
  switch (alteration) {
    case 0: return "Becarre";
    case 1: return "Diese";
    case 3: return "Bemol";
    case 4: return "DoubleDiese";
    case 5: return "DoubleBemol";
    default: return nullptr;
  }
}

const char* MotQueue(int16_t posQueue) {
  switch (posQueue) {
    case 1: return "QueueNormale";
    case 2: return "QueueHautGauche";
    case 3: return "QueueBasDroite";
    case 4: return "QueueBasse";
    default: return nullptr;
  }
}

const char* MotOrnement(uint8_t code) {
  switch (code) {
    case 5: return "DebutSaut";
    case 6: return "FinSaut";
    case 11: return "Piano";
    case 31: return "GroupettoMont";
    case 32: return "GroupettoDesc";
    case 41: return "TriangleMont";
    case 42: return "TriangleDesc";
    case 43:
    case 44: return "TriangleDescPoint";
    case 71: return "MordantSup";
    case 72: return "MordantInf";
    case 73:
    case 74: return "DblMordantSup";
    case 75: return "Pont";
    case 76: return "Trille";
    case 77: return "Staccato";
    case 80: return "Akzent";
    default: return nullptr;
  }
}

const char* MotVolume(uint8_t code) {
  switch (code) {
    case 11: return "Piano";
    case 12: return "Pp";
    case 13: return "Ppp";
    case 14: return "Forte";
    case 15: return "Ff";
    case 16: return "Fff";
    case 17: return "Mp";
    case 19: return "Sf";
    case 20: return "Sfz";
    default: return nullptr;  // 18 (mf) among them
  }
}

/// The time of SOURCE_DATE_EPOCH (decimal seconds since 1970-01-01 UTC), so that a score written
/// again has the same bytes; false when it is unset or not such a number.
bool DateSource(std::time_t& date) {
  const char* texte = std::getenv("SOURCE_DATE_EPOCH");
  if (texte == nullptr || *texte == '\0') return false;
  long long secondes = 0;
  for (const char* c = texte; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    secondes = secondes * 10 + (*c - '0');
    if (secondes > 253402300799LL) return false;  // after 9999-12-31
  }
  date = static_cast<std::time_t>(secondes);
  return true;
}

/// The date and time of the writing: SOURCE_DATE_EPOCH in UTC when set, else the local time now.
std::string TexteDate() {
  std::time_t date = 0;
  std::tm tm{};
  if (DateSource(date)) {
    gmtime_r(&date, &tm);
  } else {
    date = std::time(nullptr);
    localtime_r(&date, &tm);
  }
  char texte[64];
  std::strftime(texte, sizeof texte, "%Y-%m-%d %H:%M:%S", &tm);
  return texte;
}

/// Writes the tag `mot` when it is not null. \return false when the write failed.
bool EcritMot(const char* mot) { return mot == nullptr || TagWriteTag(mot); }

/// The measure whose notes measure `m` plays: a measure that holds a single rest and carries the
/// repeat sign plays the nearest earlier measure that is not such a measure.
int16_t MesureJouee(const MesureMiseEnForme* mesures, int16_t m) {
  auto repete = [&](int16_t i) {
    const MesureMiseEnForme& mesure = mesures[i];
    return mesure.repetePrecedente && mesure.nbNotes == 1 && TabNotesMiseEnForme(mesure)[0].isSilence;
  };
  if (!repete(m)) return m;
  for (int16_t i = static_cast<int16_t>(m - 1); i >= 0; --i) {
    if (!repete(i)) return i;
  }
  return m;
}

/// True when note i, or a note before it in its chord, carries the beam that a note of the next
/// chord carries too.
bool EstAccrocheeSuivante(const NoteMiseEnForme* notes, int16_t nbNotes, int16_t i) {
  int16_t debut = i;
  while (debut > 0 && EstMemeAccord(notes[debut - 1], notes[debut])) --debut;
  int16_t suivant = static_cast<int16_t>(i + 1);
  while (suivant < nbNotes && EstMemeAccord(notes[suivant - 1], notes[suivant])) ++suivant;
  if (suivant >= nbNotes || notes[suivant].voix != notes[i].voix) return false;
  int16_t finSuivant = static_cast<int16_t>(suivant + 1);
  while (finSuivant < nbNotes && EstMemeAccord(notes[finSuivant - 1], notes[finSuivant])) ++finSuivant;
  for (int16_t j = debut; j <= i; ++j) {
    if (notes[j].accroche <= 0) continue;
    for (int16_t k = suivant; k < finSuivant; ++k) {
      if (notes[k].accroche == notes[j].accroche) return true;
    }
  }
  return false;
}

/// State of the writing of one staff.
struct EnVigueur {
  int16_t tonalite = 0;
  int16_t typeCle = 0;
  int16_t numerateur = 4;
  int16_t diviseur = 4;
};

/// True when the converter takes the note's stem as going up (the two voices of a chord part on it).
bool QueueMontante(const NoteMiseEnForme& note) { return note.posQueue == 1; }

/// True when the converter may move the note of a chord to the chord's second voice: a note whose
/// stem it does not take as going up, unless the note belongs to a tuplet (a tuplet's chord stays
/// whole in one voice) or is a rest.
bool VoixBasseConvertisseur(const NoteMiseEnForme& note) {
  return !QueueMontante(note) && note.tuplet <= 1 && !note.isSilence;
}

/// Duration written for note i: a chord is one duration in one voice, so the notes of its chord
/// that the converter keeps in the same voice are written with the shortest duration among them,
/// the one the measure's time counts.
int32_t DureeEcrite(const NoteMiseEnForme* notes, int16_t nbNotes, int16_t i) {
  int16_t debut = i;
  while (debut > 0 && EstMemeAccord(notes[debut - 1], notes[debut])) --debut;
  int16_t fin = static_cast<int16_t>(i + 1);
  while (fin < nbNotes && EstMemeAccord(notes[fin - 1], notes[fin])) ++fin;
  int32_t duree = notes[i].duree;
  for (int16_t j = debut; j < fin; ++j) {
    if (notes[j].duree > 0 && notes[j].duree < duree &&
        VoixBasseConvertisseur(notes[j]) == VoixBasseConvertisseur(notes[i])) {
      duree = notes[j].duree;
    }
  }
  return duree;
}

bool EcritNote(const NoteMiseEnForme* notes, int16_t nbNotes, int16_t i, int32_t debut, int16_t typeCle,
               int16_t numero) {
  const NoteMiseEnForme& note = notes[i];
  // A clef change inside the measure before the note sets the note's own clef.
  const int16_t base = BaseHauteurClef(note.typeCle != 0 ? note.typeCle : typeCle);
  bool ok = TagIncTabShort("DebutNote", numero);
  ok = ok && TagWriteLongTag("DureeNote", DureeEcrite(notes, nbNotes, i));
  ok = ok && TagWriteLongTag("PosNote", debut);
  if (note.voix > 1) ok = ok && TagWriteShortTag("Voix", note.voix);
  if (note.tuplet > 1) {
    ok = ok && TagWriteShortTag("Tuplet", note.tuplet);
    if (note.tupletImplicite) ok = ok && TagWriteTag("TupletImplicite");
  }
  if (note.isSilence) {
    ok = ok && TagWriteShortTag("Interligne", kHauteurSilence);
  } else {
    ok = ok && TagWriteShortTag("Interligne", static_cast<int16_t>(base - note.posInterligne));
    ok = ok && EcritMot(MotAlteration(note.alteration));
  }
  if (EstAccrocheeSuivante(notes, nbNotes, i)) ok = ok && TagWriteTag("Accroche");
  if (note.hauteurQueue != 0) {
    ok = ok && TagWriteShortTag("HauteurQueue", static_cast<int16_t>(note.nbDivDuree * 100 + note.hauteurQueue));
  }
  ok = ok && EcritMot(MotQueue(note.posQueue));
  if (note.liaisonDebut != 0) ok = ok && TagWriteShortTag("DebutLiaison", note.liaisonDebut);
  if (note.liaisonFin != 0) ok = ok && TagWriteShortTag("FinLiaison", note.liaisonFin);
  ok = ok && EcritMot(MotOrnement(note.effet));
  ok = ok && EcritMot(MotVolume(note.volume));
  ok = ok && TagWriteShortTag("PosMesure", note.posMesure);
  const int16_t nbAppogiatures = std::min<int16_t>(note.nbAppogiatures, kNbAppogiaturesMax);
  if (nbAppogiatures > 0) {
    ok = ok && TagIncTab("DebutAppogiature");
    ok = ok && TagWriteShortTag("NbAppogiature", nbAppogiatures);
    for (int16_t g = 0; g < nbAppogiatures; ++g) {
      ok = ok && TagWriteShortTag("Interligne", static_cast<int16_t>(base - note.tabAppogiatures[g].posInterligne));
    }
    ok = ok && TagDecTab("FinAppogiature");
  }
  return ok && TagDecTabShort("FinNote", numero);
}

/// True when the measure holds notes or rests read on the page.
bool MesureLue(const MesureMiseEnForme& mesure) {
  const NoteMiseEnForme* notes = TabNotesMiseEnForme(mesure);
  for (int16_t i = 0; i < mesure.nbNotes; ++i) {
    if (!notes[i].comblement) return true;
  }
  return false;
}

/// Writes the notes of the measure. A rest the formatting added to fill a measure that holds notes
/// is not written: the notes after it start later, which the reader takes as a gap (a forward in
/// MusicXML), not as a rest the page prints. A measure with nothing read keeps its rest.
bool EcritNotes(const MesureMiseEnForme& mesure, int16_t typeCle) {
  const NoteMiseEnForme* notes = TabNotesMiseEnForme(mesure);
  const bool lue = MesureLue(mesure);
  int32_t debut = 0;
  int32_t minAccord = 0;
  int16_t numero = 0;
  bool ok = true;
  for (int16_t i = 0; i < mesure.nbNotes && ok; ++i) {
    if (i > 0 && notes[i].voix != notes[i - 1].voix) {
      // The second voice starts again at the start of the measure.
      debut = 0;
      minAccord = 0;
    } else if (i > 0 && !EstMemeAccord(notes[i - 1], notes[i])) {
      debut += minAccord;
      minAccord = 0;
    }
    const int32_t duree = notes[i].duree;
    if (duree > 0 && (minAccord == 0 || duree < minAccord)) minAccord = duree;
    if (lue && notes[i].comblement) continue;
    ok = EcritNote(notes, mesure.nbNotes, i, debut, typeCle, ++numero);
  }
  return ok;
}

/// \return false when a write failed or the user broke off.
bool EcritPortee(const PartitionMiseEnForme& partition, int16_t s, int16_t tonaliteDocument, EnVigueur& temps) {
  const PorteeMiseEnForme& portee = TabPorteesMiseEnForme(partition)[s];
  const MesureMiseEnForme* mesures = TabMesuresMiseEnForme(portee);
  const int16_t numero = static_cast<int16_t>(s + 1);
  EnVigueur enVigueur;
  enVigueur.tonalite = tonaliteDocument;
  enVigueur.typeCle = portee.clef.typeCle;

  bool ok = TagIncTabShort("DebutPortee", numero);
  ok = ok && TagWriteFloatTag("HauteurPortee", portee.hauteurPortee);
  ok = ok && TagWriteFloatTag("LigneBasePortee", portee.ligneBasePortee);
  if (MotTypeClef(portee.clef.typeCle) != nullptr)
    ok = ok && TagWriteStringTag("Type", MotTypeClef(portee.clef.typeCle));
  ok = ok && TagWriteShortTag("Accolade", portee.accolade ? 1 : 0);
  ok = ok && TagWriteShortTag("TablatureAssociee", portee.tablatureAssociee ? 1 : 0);
  const int16_t nbMesures = std::min(partition.nbMesures, portee.nbMesures);
  ok = ok && TagWriteShortTag("NbMesures", nbMesures);
  for (int16_t m = 0; m < nbMesures && ok; ++m) {
    if (BreakUtilisateur()) return false;
    const MesureMiseEnForme& mesure = mesures[m];
    const CleMiseEnForme& clef = mesure.clef;
    const int16_t numeroMesure = static_cast<int16_t>(m + 1);
    ok = TagIncTabShort("DebutMesure", numeroMesure);
    if (s == 0 && clef.numerateur != 0 && clef.diviseur != 0 &&
        (clef.numerateur != temps.numerateur || clef.diviseur != temps.diviseur)) {
      ok = ok && TagWriteLongTag("DivTemp", CodeTemps(clef.numerateur, clef.diviseur, clef.notationAbregee));
      temps.numerateur = clef.numerateur;
      temps.diviseur = clef.diviseur;
    }
    if (m == 0 && CodeTonalite(portee.clef) != enVigueur.tonalite) {
      // Each staff keeps the key read on it: a staff whose key is not the document's (the first
      // staff's) states its own, "no key" as the explicit 0.
      enVigueur.tonalite = CodeTonalite(portee.clef);
      ok = ok && TagWriteShortTag("Tonalite", enVigueur.tonalite);
    }
    if (IndiqueTonalite(clef) && CodeTonalite(clef) != enVigueur.tonalite) {
      enVigueur.tonalite = CodeTonalite(clef);
      ok = ok && TagWriteShortTag("Tonalite", enVigueur.tonalite);
    }
    if (clef.typeCle != 0 && clef.typeCle != enVigueur.typeCle && MotTypeClef(clef.typeCle) != nullptr) {
      enVigueur.typeCle = clef.typeCle;
      ok = ok && TagWriteStringTag("Type", MotTypeClef(clef.typeCle));
    }
    ok = ok && TagWriteFloatTag("Taille", mesure.taille);
    if (mesure.debutRepetition) ok = ok && TagWriteTag("DebutRepetition");
    if (mesure.finRepetition) ok = ok && TagWriteTag("FinRepetition");
    if (mesure.debutMusique) ok = ok && TagWriteTag("DebutMusique");
    if (mesure.finMusique) ok = ok && TagWriteTag("FinMusique");
    ok = ok && EcritNotes(mesures[MesureJouee(mesures, m)], enVigueur.typeCle);
    ok = ok && TagDecTabShort("FinMesure", numeroMesure);
  }
  return ok && TagDecTabShort("FinPortee", numero);
}

bool EcritPartition(const PartitionMiseEnForme& partition) {
  bool ok = true;
  for (const char* ligne : kBanniere) ok = ok && TagWriteString(ligne);
  ok = ok && TagIncTab("DebutDocument");
  if (VeskPref.JoueAussitot) ok = ok && TagWriteTag("JoueAutoDocument");
  ok = ok && TagWriteShortTag("PourcentGraceNote", listeFichiers.configCalcul.pourcentGraceNote);
  ok = ok && TagWriteStringGuillemetTag("NomDocument", partition.nomDocument);
  ok = ok && TagWriteStringGuillemetTag("Resolution", partition.resolution);
  char duree[256];
  std::snprintf(duree, sizeof duree, "%s,Vesk %s, Computing time :%d sec.", TexteDate().c_str(), ORVELLA_VERSION,
                static_cast<int>(partition.tempsTraitement));
  ok = ok && TagWriteStringGuillemetTag("DureeTraitement", duree);

  const PorteeMiseEnForme* portees = TabPorteesMiseEnForme(partition);
  const CleMiseEnForme premiere = partition.nbPortees > 0 ? portees[0].clef : CleMiseEnForme{};
  const int16_t tonalite = CodeTonalite(premiere);
  EnVigueur temps;
  if (premiere.numerateur != 0 && premiere.diviseur != 0) {
    temps.numerateur = premiere.numerateur;
    temps.diviseur = premiere.diviseur;
  }
  ok = ok && TagWriteShortTag("Tonalite", tonalite);
  ok = ok && TagWriteLongTag("DivTemp", CodeTemps(temps.numerateur, temps.diviseur,
                                                  premiere.numerateur != 0 ? premiere.notationAbregee : 0));
  // No staff shows a time: the time the measures were fitted to is not printed.
  if (partition.tempsNonImprime) ok = ok && TagWriteTag("TempsCache");
  ok = ok && TagWriteShortTag("NbPortees", partition.nbPortees);
  ok = ok && TagWriteFloatTag("RetraitPremierGroupe", partition.retraitPremierGroupe);
  for (int16_t s = 0; s < partition.nbPortees && ok; ++s) ok = EcritPortee(partition, s, tonalite, temps);
  return ok && TagDecTab("FinDocument");
}

}  // namespace

const char* MotTypeClef(int16_t typeCle) {
  static constexpr const char* kMots[] = {"Sol",           "SolOctava", "SolOctavaBassa", "Fa", "FaOctava",
                                          "FaOctavaBassa", "Ut"};
  if (typeCle < 1 || typeCle > 7) return nullptr;
  return kMots[typeCle - 1];
}

int32_t CodeTemps(int16_t numerateur, int16_t diviseur, uint8_t notationAbregee) {
  return (notationAbregee ? 1000 : 0) + numerateur * 100 + diviseur;
}

int16_t BaseHauteurClef(int16_t typeCle) {
  constexpr int16_t kOctave = 7;
  switch (typeCle) {
    case TYPE_CLE_SOL_OCTAVA: return 45 + kOctave;
    case TYPE_CLE_SOL_OCTAVA_BASSA: return 45 - kOctave;
    case TYPE_CLE_FA: return 33;
    case TYPE_CLE_FA_OCTAVA: return 33 + kOctave;
    case TYPE_CLE_FA_OCTAVA_BASSA: return 33 - kOctave;
    case TYPE_CLE_UT: return 39;
    default: return 45;
  }
}

bool SauveSxfMiseEnForme(const char* chemin, const PartitionMiseEnForme& partition) {
  std::FILE* fichier = chemin != nullptr ? std::fopen(chemin, "wb") : nullptr;
  if (fichier == nullptr) {
    Alerte(TexteMessage(MSG_ECRITURE_RESULTAT), chemin != nullptr ? chemin : "");
    return false;
  }
  std::FILE* precedent = TagSetFile(fichier);
  bool ok = EcritPartition(partition);
  TagSetFile(precedent);
  ok = std::fclose(fichier) == 0 && ok;
  if (!ok) DeleteFile(chemin);
  return ok;
}
