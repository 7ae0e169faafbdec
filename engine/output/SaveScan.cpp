/*
 * Writes the page result file in three steps that must come in order: DoOuvreFichierResultatScan
 * opens it and writes the document header, SauvePageScan appends and flushes one page block per
 * page, and DoFermeFichierResultatScan writes "FinDocument" and closes it. These steps share one
 * piece of state, the tag writer's current file, so each of them selects the file again with
 * TagSetFile before it writes. Codes become words through small MotCode tables searched in order.
 * A code missing from its table writes no word and still counts as success.
 */
#include "engine/output/SaveScan.h"

#include <cstring>
#include <span>
#include <string>

#include "engine/music/AnalyseSystemes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Messages.h"
#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

namespace {

/// A code and the word written for it.
struct MotCode {
  // The value stored in a record; compared with ==, so each code matches at most its first entry.
  int code;
  const char* mot;
};

constexpr MotCode kMotsTypeCle[] = {
    {TYPE_CLE_SOL, "Sol"}, {TYPE_CLE_SOL_OCTAVA, "SolOctava"}, {TYPE_CLE_SOL_OCTAVA_BASSA, "SolOctavaBassa"},
    {TYPE_CLE_FA, "Fa"},   {TYPE_CLE_FA_OCTAVA, "FaOctava"},   {TYPE_CLE_FA_OCTAVA_BASSA, "FaOctavaBassa"},
    {TYPE_CLE_UT, "Ut"},
};

constexpr MotCode kMotsAlteration[] = {
    {ALTERATION_BECARRE, "Becarre"},
    {ALTERATION_DIESE, "Diese"},
    {ALTERATION_BEMOL, "Bemol"},
    {ALTERATION_DOUBLE_DIESE, "DoubleDiese"},
    {ALTERATION_DOUBLE_BEMOL, "DoubleBemol"},
};

// Note head types without an entry here write no head word, but the rest of the note block is
// still written.
constexpr MotCode kMotsCorps[] = {
    {TYPE_CORPS_APPOGIATURE, "Appogiature"},
    {TYPE_CORPS_RONDE, "Ronde"},
    {TYPE_CORPS_BLANCHE, "Blanche"},
    {TYPE_CORPS_NOIRE, "Noire"},
    {TYPE_CORPS_PAUSE, "Pause"},
    {TYPE_CORPS_DEMI_PAUSE, "DemiPause"},
    {TYPE_CORPS_SOUPIR, "Soupir"},
    {TYPE_CORPS_DEMI_SOUPIR, "DemiSoupir"},
    {TYPE_CORPS_QUART_SOUPIR, "QuartSoupir"},
    {TYPE_CORPS_HUITIEME_SOUPIR, "HuitiemeSoupir"},
    {TYPE_CORPS_SEIZIEME_SOUPIR, "SeiziemeSoupir"},
};

// Only looked up when the dot is not TYPE_POINTE_NON; an unlisted dot value still writes
// "ProbPointe", just without its word.
constexpr MotCode kMotsPointe[] = {{TYPE_POINTE_SIMPLE, "PointeSimple"}, {TYPE_POINTE_DOUBLE, "PointeDouble"}};

constexpr MotCode kMotsQueue[] = {
    {QUEUE_HAUT_DROITE, "QueueNormale"},
    {QUEUE_HAUT_GAUCHE, "QueueHautGauche"},
    {QUEUE_BAS_DROITE, "QueueBasDroite"},
    {QUEUE_BAS_GAUCHE, "QueueBasse"},
};

// The reader knows a single double-mordent word: both double mordents are written with it.
constexpr MotCode kMotsEffet[] = {
    {PIANO, "Piano"},
    {GROUPETTO_MONTANT, "GroupettoMont"},
    {GROUPETTO_DESCENDANT, "GroupettoDesc"},
    {MORDANT_SUPERIEUR, "MordantSup"},
    {MORDANT_INFERIEUR, "MordantInf"},
    {DOUBLE_MORDANT_SUPERIEUR, "DblMordantSup"},
    {DOUBLE_MORDANT_INFERIEUR, "DblMordantSup"},
    {PONT, "Pont"},
    {TRILLE, "Trille"},
    {STACCATO, "Staccato"},
};

// Each slot of a measure's typeRupture is looked up here; any slot whose code is not listed writes
// nothing.
constexpr MotCode kMotsRupture[] = {
    {CODA_DEBUT_MUSIQUE, "DebutMusique"},       {CODA_FIN_MUSIQUE, "FinMusique"},
    {CODA_DEBUT_REPETITION, "DebutRepetition"}, {CODA_FIN_REPETITION, "FinRepetition"},
    {CODA_DEBUT_SAUT, "DebutSaut"},             {CODA_FIN_SAUT, "FinSaut"},
};

/// The word of `code` in `table`, or null when the table has none.
const char* MotDe(std::span<const MotCode> table, int code) {
  // Linear scan; the first matching entry wins, and codes shared by two entries never occur in
  // these tables.
  for (const MotCode& entree : table) {
    if (entree.code == code) return entree.mot;
  }
  return nullptr;
}

/// Writes `mot` as a bare tag; nothing (and success) for null.
bool EcritMot(const char* mot) { return mot == nullptr || TagWriteTag(mot); }

/// A fixed text field as a string, stopping at its end even without a terminating zero.
std::string TexteChamp(const char* champ, size_t taille) { return std::string(champ, strnlen(champ, taille)); }

/// Low 16 bits of a value as a signed number, the form of every value of the 16-bit writer.
int16_t Court(int valeur) { return static_cast<int16_t>(valeur); }

// The probability and the accidental table are not checked: a clef with only those set counts as
// empty and writes no block.
bool CleVide(const CleScan& clef) {
  return clef.typeCle == 0 && clef.numerateur == 0 && clef.diviseur == 0 && clef.nbDieses == 0 &&
         clef.nbBemols == 0 && clef.nbBecarres == 0;
}

/// The key's accidentals, from the first, while their code is not 0.
bool SauveTabAlterationsCle(const CleScan& clef) {
  bool ok = TagIncTab("DebutTabAlteration");
  // The table ends at the first entry with alteration 0 even if later entries are set, and at the
  // first failed write. "DebutTabAlteration" and "FinTabAlteration" are written even when no entry
  // follows.
  for (const AltCle& alt : clef.tabAltCle) {
    if (!ok || alt.alteration == 0) break;
    ok = TagIncTab("DebutAlteration") && SauveAlteration(alt.alteration) &&
         TagWriteShortTag("ProbAlteration", alt.probPresence) && TagWriteShortTag("Interligne", alt.interligne) &&
         TagDecTab("FinAlteration");
  }
  return ok && TagDecTab("FinTabAlteration");
}

/// The measures between the bar lines of `portee`: "NbMesures" is one less than the bar lines.
bool SauveTabMesures(const PorteeScan& portee) {
  const MesureScan* mesures = TabMesures(portee);
  // The record stores bar lines, and measure i lies between bar lines i and i + 1, so n bar lines
  // give n - 1 measures.
  bool ok = TagIncTab("DebutTabMesure") && TagWriteShortTag("NbMesures", Court(portee.nbMesures - 1));
  for (int i = 0; ok && mesures != nullptr && i + 1 < portee.nbMesures; ++i) {
    const MesureScan& mesure = mesures[i];
    const int largeur = mesures[i + 1].x - mesure.x;
    // Width in staff spaces: bar lines at x 100 and 340 on a staff space of 20.0 give 240 / 20 =
    // 12.0. A staff space of 0 or less writes 0.
    const double taille = portee.interligne > 0.0f ? largeur / static_cast<double>(portee.interligne) : 0.0;
    // Measure numbers are offset by the staff's first played measure, so they continue across
    // systems.
    ok = TagIncTab("DebutMesure") && TagWriteShortTag("Mesure", Court(portee.numMesureJouee + i)) &&
         TagWriteShortTag("PosXMesure", mesure.x) && TagWriteFloatTag("Taille", taille) && SauveCleScan(mesure.clef);
    if (ok && mesure.repetePrecedente) ok = TagWriteTag("RepetePrecedente");
    for (uint8_t rupture : mesure.typeRupture) {
      if (ok) ok = EcritMot(MotDe(kMotsRupture, rupture));
    }
    ok = ok && TagDecTab("FinMesure");
  }
  return ok && TagDecTab("FinTabMesure");
}

/// One staff record of a staff block: its written notes' count, clef, measure table and notes.
bool SauvePorteeScan(const PorteeScan& portee) {
  const NoteScan* notes = TabNotes(portee);
  // A staff without a note array writes "NbNotes" 0 and no notes.
  const int16_t nbNotes = notes != nullptr ? portee.nbNotes : 0;
  int16_t nbEcrites = 0;
  // Valid notes are counted first because "NbNotes" comes before the notes. The notes keep their
  // array index in "Num", so the numbers can skip the invalid ones.
  for (int16_t n = 0; n < nbNotes; ++n) {
    if (notes[n].valide == kNoteValide) ++nbEcrites;
  }
  bool ok = TagWriteShortTag("NbNotes", nbEcrites) && SauveCleScan(portee.clef) && SauveTabMesures(portee);
  for (int16_t n = 0; ok && n < nbNotes; ++n) {
    if (notes[n].valide == kNoteValide) ok = SauveNoteScan(portee, n);
  }
  return ok;
}

/// The staff block of staff index `numero` (from 1): every staff record of that index on the page.
bool SauveBlocPortee(const PageScan& page, int16_t numero) {
  // The block number counts from 1; the staff records store their index within the system from 0.
  const auto indexDansGroupe = static_cast<int16_t>(numero - 1);
  bool ok = TagIncTab("DebutPortee") && TagWriteShortTag("NumPortee", numero);
  float hauteur = 0.0f;
  float ligneBase = 0.0f;
  // Height and baseline are written only when CalculeHauteurPortee reports success.
  if (ok && CalculeHauteurPortee(page, indexDansGroupe, &hauteur, &ligneBase)) {
    ok = TagWriteFloatTag("HauteurPortee", hauteur) && TagWriteFloatTag("LigneBasePortee", ligneBase);
  }
  const PorteeScan* portees = TabPortees(page);
  bool accolade = false;
  bool tablature = false;
  // One staff record is written per system of the page that has this index. Brace and tablature
  // are ORed over all of them and written after the records.
  for (int16_t s = 0; ok && portees != nullptr && s < page.nbPortees; ++s) {
    const PorteeScan& portee = portees[s];
    if (portee.indexDansGroupe != indexDansGroupe) continue;
    accolade = accolade || portee.accolade != 0;
    tablature = tablature || portee.haveTablature != 0;
    ok = SauvePorteeScan(portee);
  }
  return ok && TagWriteShortTag("Accolade", accolade ? 1 : 0) &&
         TagWriteShortTag("TablatureAssociee", tablature ? 1 : 0) && TagDecTab("FinPortee");
}

}  // namespace

std::FILE* DoOuvreFichierResultatScan(const char* chemin) {
  // fopen resolves the path in the output folder; the application folder is made current again
  // whether or not the open worked.
  SetPathOutput();
  std::FILE* fichier = std::fopen(chemin, "wb");
  SetPathApplication();
  if (fichier == nullptr) {
    Collapse(TexteMessage(MSG_ECRITURE_FICHIER), chemin);
    return nullptr;
  }
  // A failed write here shows again, at the latest, when the first page is flushed.
  TagSetFile(fichier);
  TagIncTab("DebutDocument");
  // The name field may lack a terminating zero; an empty name writes no "NomDocument".
  const std::string nom = TexteChamp(listeFichiers.nom, sizeof listeFichiers.nom);
  if (!nom.empty()) TagWriteStringGuillemetTag("NomDocument", nom.c_str());
  return fichier;
}

bool SauvePageScan(std::FILE* fichier, const PageScan& page) {
  if (fichier == nullptr) return false;
  // Reselecting the file also sets the indentation back to 0 for this page.
  TagSetFile(fichier);
  const std::string nomPage = TexteChamp(page.nomFichierSource, sizeof page.nomFichierSource);
  // "Resolution" carries two values: the page area's right edge, then its bottom edge written as a
  // bare short.
  bool ok = TagIncTab("DebutPage") && TagWriteStringGuillemetTag("NomPage", nomPage.c_str()) &&
            TagWriteShortTag("Resolution", page.aireTotalePage.right) && TagWriteShort(page.aireTotalePage.bottom) &&
            TagWriteShortTag("DureeTraitement", page.tempsTraitement) &&
            TagWriteShortTag("NbPortees", page.nbPorteesReelles);
  // Tested on nbPortees while the block loop runs over nbPorteesReelles, so the indent can be
  // written before zero blocks.
  if (ok && page.nbPortees > 0) ok = TagWriteFloatTag("RetraitPremierGroupe", page.retraitPremierGroupe);
  for (int16_t k = 1; ok && k <= page.nbPorteesReelles; ++k) ok = SauveBlocPortee(page, k);
  // Kept apart from ok so that "FinPage" is written even after an earlier failure, which keeps the
  // block closed for the reader.
  const bool fin = TagDecTab("FinPage");
  // The stream keeps what it was given in its buffer: a full disk only shows when it is flushed.
  const bool vide = std::fflush(fichier) == 0;
  // Any one of the three failing makes the page fail.
  return ok && fin && vide;
}

void DoFermeFichierResultatScan(const char* /*chemin*/, std::FILE* fichier) {
  if (fichier == nullptr) return;
  TagSetFile(fichier);
  // The closing tag's result and fclose's result are not checked, so a failure here is not
  // reported.
  TagDecTab("FinDocument");
  // The writer is left with no file before the stream is closed.
  TagSetFile(nullptr);
  SetPathOutput();
  std::fclose(fichier);
  // Files of this system carry no type: the "sxb" extension alone marks the file as text.
  SetPathApplication();
}

void DoEffaceFichierResultatScan(const char* chemin) {
  // Checked first so that a missing file is not passed to DeleteFile.
  if (chemin != nullptr && FileExists(chemin)) DeleteFile(chemin);
}

bool SauveCleScan(const CleScan& clef) {
  // Nothing is written for an empty clef, so a measure or staff without one has no "DebutClef"
  // block.
  if (CleVide(clef)) return true;
  bool ok = TagIncTab("DebutClef");
  if (ok && clef.typeCle != 0) ok = SauveTypeClef(clef.typeCle);
  if (ok && clef.probPresence != 0) ok = TagWriteShortTag("ProbClef", clef.probPresence);
  // Written only when a numerator is set; the divisor is not checked. Example: 3/4 shown as a
  // symbol gives 1000 + 300 + 4 = 1304, kept in 16 bits by Court.
  if (ok && clef.numerateur != 0) {
    const int divTemp = (clef.notationAbregee == 1 ? 1000 : 0) + clef.numerateur * 100 + clef.diviseur;
    ok = TagWriteShortTag("DivTemp", Court(divTemp));
  }
  if (ok && clef.nbDieses != 0) ok = TagWriteShortTag("NbDiese", clef.nbDieses);
  if (ok && clef.nbBemols != 0) ok = TagWriteShortTag("NbBemol", clef.nbBemols);
  if (ok && clef.nbBecarres != 0) ok = TagWriteShortTag("NbBecarre", clef.nbBecarres);
  return ok && SauveTabAlterationsCle(clef) && TagDecTab("FinClef");
}

bool SauveNoteScan(const PorteeScan& portee, int16_t indexNote) {
  const NoteScan* notes = TabNotes(portee);
  // A bad index or missing array is reported through Collapse with the index and count, and writes
  // nothing.
  if (notes == nullptr || indexNote < 0 || indexNote >= portee.nbNotes) {
    Collapse("SauveNoteScan: note %d of %d", indexNote, portee.nbNotes);
    return false;
  }
  const NoteScan& note = notes[indexNote];
  bool ok = TagIncTab("DebutNote") && TagWriteShortTag("Num", Court(indexNote + 1)) &&
            TagWriteLongTag("IdNote", note.idNote) && EcritMot(MotDe(kMotsCorps, note.typeCorps));
  if (ok && note.typePointe != TYPE_POINTE_NON) {
    ok = EcritMot(MotDe(kMotsPointe, note.typePointe)) && TagWriteShortTag("ProbPointe", note.probPresencePointe);
  }
  if (ok && note.tuplet != 0) {
    ok = TagWriteShortTag("Tuplet", note.tuplet) && TagWriteShortTag("ProbTuplet", note.probPresenceTuplet);
  }
  // Rests skip pitch, accidental, stem and beam; only their head, dot, tuplet and position data
  // are written.
  if (ok && !note.isSilence) {
    ok = TagWriteShortTag("Interligne", note.posInterligne) && SauveAlteration(note.alteration);
    if (ok && note.probPresenceAlteration != 0) ok = TagWriteShortTag("ProbAlteration", note.probPresenceAlteration);
    if (ok && note.posQueue != PAS_DE_QUEUE) {
      ok = EcritMot(MotDe(kMotsQueue, note.posQueue));
      if (ok && listeFichiers.configCalcul.calculerTailleTige) {
        // Hundredths of a staff space; a staff space below one pixel gives 0.
        const int interligne = static_cast<int>(portee.interligne);
        // Stem length in hundredths of a staff space: a stem of 70 px on a staff space of 20.0
        // gives 70 * 100 / 20 = 350.
        const int hauteur = interligne > 0 ? note.hauteurQueue * 100 / interligne : 0;
        ok = TagWriteShortTag("HauteurQueue", Court(hauteur));
      }
    }
    // The beam id is written only for notes that have a duration division.
    if (ok && note.nbDivDuree != 0) {
      ok = TagWriteShortTag("DivDuree", note.nbDivDuree);
      if (ok && note.accroche) ok = TagWriteShortTag("Accroche", note.idAccroche);
    }
  }
  // The staff space measured at the note's own x, truncated to whole pixels.
  const auto taillePix = static_cast<int>(CalculeInterlignePortee(portee, note.ptPos.h));
  ok = ok && TagWriteShortTag("ProbNote", note.probPresence) && TagWriteShortTag("PosXY", note.ptPos.h) &&
       TagWriteShort(note.ptPos.v) && TagWriteShortTag("Mesure", Court(portee.numMesureJouee + note.numMesure)) &&
       TagWriteShortTag("PosMesure", note.posMesure) && TagWriteShortTag("TaillePixInterligne", Court(taillePix));
  if (ok && note.typeCle != 0) ok = TagWriteShortTag("TypeCle", note.typeCle);
  if (ok && note.liaisonDebut.idLiaison != 0) ok = TagWriteShortTag("DebutLiaison", note.liaisonDebut.idLiaison);
  if (ok && note.liaisonFin.idLiaison != 0) ok = TagWriteShortTag("FinLiaison", note.liaisonFin.idLiaison);
  return ok && EcritMot(MotDe(kMotsEffet, note.effet)) && TagDecTab("FinNote");
}

bool SauveTypeClef(int16_t typeCle) {
  const char* mot = MotDe(kMotsTypeCle, typeCle);
  // An unknown type writes nothing and counts as success.
  return mot == nullptr || TagWriteStringTag("Type", mot);
}

bool SauveAlteration(int16_t alteration) { return EcritMot(MotDe(kMotsAlteration, alteration)); }

bool IsDokumentEmpty(bool afficheMessage) {
  // Checks only the document's file count; the message is shown only when asked for.
  if (listeFichiers.nbFichiers > 0) return false;
  if (afficheMessage) Alerte("%s", TexteMessage(MSG_DOCUMENT_VIDE));
  return true;
}
