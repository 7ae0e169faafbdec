#include "engine/music/AnalyseArmature.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/music/GereMesures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Parametres.h"
#include "engine/records/Sonata.h"
#include "engine/staff/CalcPosInterligne.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DefCleSol.h"
#include "engine/symbols/DetermineCaractere.h"
#include "toolbox/Alert.h"

namespace {

DialogueSaisieTonalite dialogueTonalite;

/// Number of accidentals a clef record keeps.
constexpr int16_t kNbAltCleMax = 8;

/// Key codes from this value on are flat keys: code - 7 flats.
constexpr int16_t kPremiereTonaliteBemols = 8;

/// The kinds searched for a clef, with the clef type each one gives.
struct CleConnue {
  int16_t car;
  int16_t typeCle;
};
constexpr CleConnue kCles[] = {
    {SONATA_CLE_SOL, TYPE_CLE_SOL},       {SONATA_CLE_SOL_OCTAVA, TYPE_CLE_SOL_OCTAVA},
    {SONATA_CLE_SOL_OCTAVA_BASSA, TYPE_CLE_SOL_OCTAVA_BASSA}, {SONATA_CLE_FA, TYPE_CLE_FA},
    {SONATA_CLE_FA_OCTAVA, TYPE_CLE_FA_OCTAVA}, {SONATA_CLE_FA_OCTAVA_BASSA, TYPE_CLE_FA_OCTAVA_BASSA},
    {SONATA_CLE_UT, TYPE_CLE_UT},
};

constexpr int16_t kListeCles[] = {SONATA_CLE_SOL, SONATA_CLE_SOL_OCTAVA, SONATA_CLE_SOL_OCTAVA_BASSA,
                                  SONATA_CLE_FA,  SONATA_CLE_FA_OCTAVA,  SONATA_CLE_FA_OCTAVA_BASSA,
                                  SONATA_CLE_UT,  0};
constexpr int16_t kListeClesFa[] = {SONATA_CLE_FA, SONATA_CLE_FA_OCTAVA, SONATA_CLE_FA_OCTAVA_BASSA, 0};
/// Part of the clef threshold from which an F clef whose dots are found opens a staff where no clef
/// scored the threshold: the F recogniser's score of a clef whose body's curve was broken (specks
/// on it, a curl of a brace near it) drops from 725 to 425, which notes and accidentals reach as
/// well, while its dots around the second line are its own.
constexpr float kPartSeuilCleFaible = 0.6f;
constexpr int16_t kListeAlterations[] = {SONATA_BEMOL, SONATA_DIESE, SONATA_BECARRE, 0};
constexpr int16_t kListeChiffres[] = {SONATA_0, SONATA_1, SONATA_2, SONATA_3, SONATA_4, SONATA_5,
                                      SONATA_6, SONATA_7, SONATA_8, SONATA_9, 0};
constexpr int16_t kListeUn[] = {SONATA_1, 0};
constexpr int16_t kListeNumerateurSimple[] = {SONATA_2, SONATA_3, SONATA_4, SONATA_6, SONATA_9, 0};
constexpr int16_t kListeDiviseurSimple[] = {SONATA_1, SONATA_2, SONATA_4, SONATA_8, 0};
constexpr int16_t kListeNotationAbregee[] = {SONATA_C_BARRE, SONATA_C, 0};

int16_t TypeDeCle(int16_t car) {
  for (const CleConnue& c : kCles) {
    if (c.car == car) return c.typeCle;
  }
  return TYPE_CLE_INCONNU;
}

int16_t AlterationDe(int16_t car) {
  switch (car) {
    case SONATA_DIESE: return ALTERATION_DIESE;
    case SONATA_BEMOL: return ALTERATION_BEMOL;
    default: return ALTERATION_BECARRE;
  }
}

Rect Zone(int haut, int gauche, int bas, int droite) {
  return Rect{static_cast<int16_t>(haut), static_cast<int16_t>(gauche), static_cast<int16_t>(bas),
              static_cast<int16_t>(droite)};
}

/// One candidate taken from the table.
struct Trouve {
  int16_t car = 0;
  Point pos;
  int16_t prob = 0;
  int16_t index = -1;
};

Trouve Cherche(bool consomme, const Rect& zone, int16_t seuil, const int16_t* liste) {
  Trouve t;
  t.car = RechercheCaractereDansZoneSelonFormes(consomme, zone, &t.pos, &t.prob, &t.index, seuil, liste);
  return t;
}

/// Spends a candidate and every other reading of its graph.
void Depense(const Trouve& t) { SetActiviteProbCarFamille(t.index, 0); }

/// Threshold of a parameter on the probability scale.
int16_t Seuil(float valeur) { return static_cast<int16_t>(valeur); }

/// The right edge of an accidental, digit or C sign found. Their recognisers place the candidate
/// on the middle column of the shape, so the edge lies half the character's width in the staff's
/// font to its right.
int BordDroit(const PorteeScan& staff, const Trouve& t) { return t.pos.h + CalculeLargeurCar(staff, t.car) / 2; }

/// Room (staff spaces) searched right of the last accidental of a key for the next one: key
/// accidentals follow each other about a space apart, and two of them drawn touching make one shape
/// whose middle lies over a space left of its right edge, so the next shape's middle can lie nearly
/// three spaces right of the half character width past the last middle.
constexpr double kEcartAlterationSuivanteCle = 3.0;

/// Width (staff spaces) right of the clef's estimated right edge where the first accidental of a key
/// is looked for: the clef's edge is estimated from the font's glyph and the first accidental's
/// middle lies up to about three spaces past it on engraved pages (kFenetreAlterationCleSure), the
/// second one's a space more when the first was lost (its strokes broken by the staff lines'
/// removal on a scanned page). An accidental found only in that last space opens a key when it
/// stands where one of the first kRangMaxAuDela sharps or flats of a key stands (the first ones
/// lost, or two of them drawn as one shape); otherwise it is the first note's.
constexpr double kFenetreAlterationCleSure = 3.0;
constexpr double kFenetrePremiereAlterationCle = 4.0;
constexpr int kRangMaxAuDela = 3;

/// Highest threshold of the C and cut-C signs: their silhouettes score 290 to 630 on pages engraved
/// with several fonts (the models were drawn after one), while the C window right of the clef and
/// key seldom holds another shape scoring that much.
constexpr float kSeuilNotationAbregeeMax = 250.0f;

/// The clef character a clef candidate stands for once its octave sign is read: the G and F
/// recognisers score the plain clef and its octave forms alike, so the small 8 above or below
/// the clef's ink in the strip decides. Any other character, or any clef when there is no strip to
/// look at, is returned as it is.
int16_t LitOctaveCle(const PorteeScan& staff, const VueImage& bande, const Trouve& t) {
  if (bande.Vide()) return t.car;
  const bool sol = t.car == SONATA_CLE_SOL || t.car == SONATA_CLE_SOL_OCTAVA || t.car == SONATA_CLE_SOL_OCTAVA_BASSA;
  const bool fa = t.car == SONATA_CLE_FA || t.car == SONATA_CLE_FA_OCTAVA || t.car == SONATA_CLE_FA_OCTAVA_BASSA;
  if (!sol && !fa) return t.car;
  const double i = staff.interligne;
  const double y1 = CalculePremiereLignePortee(staff, t.pos.h);
  // A row the clef's body crosses in the middle of its width: the G clef's loop around the staff's
  // middle line, the F clef's curve over its second line.
  const int milieu = static_cast<int>(y1 + (sol ? 2.0 : 1.0) * i);
  const int droite = t.pos.h + CalculeLargeurCar(staff, sol ? SONATA_CLE_SOL : SONATA_CLE_FA);
  const int16_t octave = ChercheHuitCle(bande, t.pos.h, droite, milieu, static_cast<float>(i));
  if (sol) return octave > 0 ? SONATA_CLE_SOL_OCTAVA : octave < 0 ? SONATA_CLE_SOL_OCTAVA_BASSA : SONATA_CLE_SOL;
  return octave > 0 ? SONATA_CLE_FA_OCTAVA : octave < 0 ? SONATA_CLE_FA_OCTAVA_BASSA : SONATA_CLE_FA;
}

/// Letter (0 C, 1 D, ... 6 B) of the staff's top line under each clef type; an unknown clef reads
/// as the G clef, the common case.
int LettreLigneHaute(int16_t typeCle) {
  switch (typeCle) {
    case TYPE_CLE_FA:
    case TYPE_CLE_FA_OCTAVA:
    case TYPE_CLE_FA_OCTAVA_BASSA: return 5;  // A
    case TYPE_CLE_UT: return 4;               // G, the alto clef's top line
    default: return 3;                        // F
  }
}

/// The letters of a key's sharps and of its flats in the order they are written.
constexpr int kOrdreDieses[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kOrdreBemols[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F

/// The number of sharps (or flats) of the key whose accidentals found on the staff are `lues`
/// (their staff positions under clef `typeCle`): a key holds every accidental of its order up to
/// its last one, so an accidental found at the third place of the order makes a key of three even
/// when the second one was lost (its bowl erased with a staff line, or two accidentals drawn as one
/// shape). Each shape found stands for at most two printed accidentals, so a lone stray accidental
/// far in the order does not make a long key. \return at least `nbTrouves`.
int16_t NombreAlterationsSelonPositions(const AltCle* lues, int nbLues, int16_t alteration, int16_t typeCle,
                                        int16_t nbTrouves) {
  const int* ordre = alteration == ALTERATION_DIESE ? kOrdreDieses : kOrdreBemols;
  const int haute = LettreLigneHaute(typeCle);
  int dernier = 0;
  for (int k = 0; k < nbLues; ++k) {
    if (lues[k].alteration != alteration) continue;
    const int lettre = ((haute - lues[k].interligne) % 7 + 7) % 7;
    for (int rang = 0; rang < 7; ++rang) {
      if (ordre[rang] == lettre) dernier = std::max(dernier, rang + 1);
    }
  }
  if (dernier > 2 * nbTrouves) return nbTrouves;
  return static_cast<int16_t>(std::max<int>(nbTrouves, dernier));
}

/// Farthest an accidental candidate lies from the middle of a C or cut-C sign or of a time
/// signature's digits, in staff spaces, to be taken as a piece of it: the C's bowl ends half a
/// space right of its middle, where the bowl's end, cut off from the rest by the staff lines'
/// removal, reads as a flat; the last accidental of a key stands more than a space left of the
/// metre's middle.
constexpr double kEcartPieceMetrique = 0.5;

/// True when the accidental candidate t lies on the time signature: on a C or cut-C sign (when the
/// configuration allows those signs), or in the column of a digit above the staff's middle line and
/// one below it. t is then a piece of the metre, not of the key.
bool PieceDeMetrique(const PorteeScan& staff, double i, const Trouve& t) {
  const int gauche = static_cast<int>(t.pos.h - kEcartPieceMetrique * i);
  const int droite = static_cast<int>(t.pos.h + kEcartPieceMetrique * i) + 1;
  const int y1 = static_cast<int>(CalculePremiereLignePortee(staff, t.pos.h));
  const int16_t seuilChiffre = Seuil(listeFichiers.paramCalcul.SeuilReconnaissanceChiffre);
  if (Cherche(false, Zone(static_cast<int>(y1 - i), gauche, static_cast<int>(y1 + 1.5 * i), droite), seuilChiffre,
              kListeChiffres)
              .car != 0 &&
      Cherche(false, Zone(static_cast<int>(y1 + 2.0 * i), gauche, static_cast<int>(y1 + 4.0 * i), droite), seuilChiffre,
              kListeChiffres)
              .car != 0) {
    return true;
  }
  if (!listeFichiers.configCalcul.notationAbregee) return false;
  const int16_t seuil = static_cast<int16_t>(
      std::min<float>(listeFichiers.paramCalcul.SeuilReconnaissanceNotationAbregee, kSeuilNotationAbregeeMax));
  const Rect zone = Zone(static_cast<int>(t.pos.v - 3.0 * i), static_cast<int>(t.pos.h - kEcartPieceMetrique * i),
                         static_cast<int>(t.pos.v + 3.0 * i), static_cast<int>(t.pos.h + kEcartPieceMetrique * i) + 1);
  return Cherche(false, zone, seuil, kListeNotationAbregee).car != 0;
}

/// Place (1 to 7) of sharp or flat t in the order keys are written, under clef `typeCle`; 0 for a
/// natural.
int RangDansLOrdre(int16_t portee, const Trouve& t, int16_t typeCle) {
  if (t.car != SONATA_DIESE && t.car != SONATA_BEMOL) return 0;
  int16_t position = 0;
  CalculePosInterligne(portee, t.pos.h, t.pos.v, &position, false);
  const int lettre = ((LettreLigneHaute(typeCle) - position) % 7 + 7) % 7;
  const int* ordre = t.car == SONATA_DIESE ? kOrdreDieses : kOrdreBemols;
  for (int rang = 0; rang < 7; ++rang) {
    if (ordre[rang] == lettre) return rang + 1;
  }
  return 0;
}

/// Staff positions (half spaces below the top line) where a key's first sharp (the F on the top
/// line) and its first flat (the B on the middle line) are written under the G clef; the other
/// clefs write them as many steps lower as their top line's letter lies above the G clef's F.
constexpr int kPositionPremierDieseSol = 0;
constexpr int kPositionPremierBemolSol = 4;

/// True when accidental t can open a key under clef `typeCle`: a key's first sharp is the F and its
/// first flat the B written at their own place on the staff (an F sharp an octave away is a
/// note's); a natural may open one (it cancels the previous key).
bool OuvreUneTonalite(int16_t portee, const Trouve& t, int16_t typeCle) {
  if (t.car == SONATA_BECARRE) return true;
  if (t.car != SONATA_DIESE && t.car != SONATA_BEMOL) return false;
  int16_t position = 0;
  CalculePosInterligne(portee, t.pos.h, t.pos.v, &position, false);
  const int decalage = LettreLigneHaute(typeCle) - LettreLigneHaute(TYPE_CLE_SOL);
  return position == (t.car == SONATA_DIESE ? kPositionPremierDieseSol : kPositionPremierBemolSol) + decalage;
}

/// Room (staff spaces) right of an accidental's middle in which a head makes the accidental a
/// note's: a note's accidental stands 0.75 to 1.25 spaces left of its head's column (95 % of those
/// read on the test pages), a key change leaves two spaces or more before the measure's first note.
constexpr double kEcartTeteAlteration = 1.5;
/// Height (staff spaces) above and below an accidental within which a head right of it is taken as
/// its own or as a head of its chord: the accidental's own head may be lost (a slur touching it),
/// the chord's next heads lie a space or two away.
constexpr double kHauteurAccordAlteration = 2.0;

/// True when accidental t, read after a bar line whose measure starts at column `debut`, is one of
/// the measure's notes' rather than the first of a key change: a key change stands before the
/// measure's first note, so a head wholly between `debut` and the accidental's left edge makes it
/// a note's (a head overlapping the accidental is a reading of the accidental's own ink: a
/// natural's or sharp's hollow middle reads as a half note's head); and a head less than
/// kEcartTeteAlteration right of its middle, within kHauteurAccordAlteration of its height, is the
/// note it stands in front of.
bool AlterationDesNotes(const PorteeScan& staff, double i, const Trouve& t, int debut) {
  const NoteScan* notes = TabNotes(staff);
  const int gauche = t.pos.h - CalculeLargeurCar(staff, t.car) / 2;
  for (int16_t n = 0; notes != nullptr && n < staff.nbNotes; ++n) {
    const NoteScan& note = notes[n];
    if (note.valide != kNoteValide || note.isSilence != 0) continue;
    const int x = note.ptPos.h;
    if (x > debut && x + CalculeLargeurCar(staff, note.typeCorps) <= gauche) return true;
    if (x > t.pos.h && x < t.pos.h + kEcartTeteAlteration * i &&
        std::abs(note.ptPos.v - t.pos.v) <= kHauteurAccordAlteration * i) {
      return true;
    }
  }
  return false;
}

/// Reads the key signature to the right of cle->limiteDroite. With `changement` (a key read after a
/// bar line, where an accidental may as well belong to the measure's first note), the key's first
/// sharp or flat must stand where a key's first one stands under clef `typeCleEnVigueur` and be no
/// note's (AlterationDesNotes); otherwise nothing is read and the accidental stays for the notes;
/// the same when the first accidental lies
/// past kFenetreAlterationCleSure and is none of a key's first kRangMaxAuDela. \return true when
/// one was found.
bool RechercheAlterationsCle(int16_t portee, const PorteeScan& staff, double i, CleScan* cle, bool changement,
                             int16_t typeCleEnVigueur) {
  const int16_t seuil = Seuil(listeFichiers.paramCalcul.SeuilReconnaissanceAlterationClef);
  const int L = cle->limiteDroite;
  const int w = static_cast<int>(0.5 * i);
  const int E = static_cast<int>(L + kFenetrePremiereAlterationCle * i);
  Rect zone;
  Trouve t;
  // A staff space below 2 pixels gives empty windows: one window is enough to know.
  for (int x = L; x < E + w - 1 && t.car == 0; x += std::max(w, 1)) {
    const double y1 = CalculePremiereLignePortee(staff, static_cast<int16_t>(x));
    zone = Zone(static_cast<int>(y1 - i), x, static_cast<int>(y1 + 4.0 * i), x + w + 1);
    t = Cherche(true, zone, seuil, kListeAlterations);
  }
  if (t.car == 0 || PieceDeMetrique(staff, i, t)) return false;
  const int rang = RangDansLOrdre(portee, t, typeCleEnVigueur);
  const bool auDela = t.pos.h > L + kFenetreAlterationCleSure * i;
  if ((changement && (!OuvreUneTonalite(portee, t, typeCleEnVigueur) || AlterationDesNotes(staff, i, t, L))) ||
      (auDela && (rang < 1 || rang > kRangMaxAuDela))) {
    TabProbCar(pageScan)[t.index].actif = 1;  // taken by the search above: it stays for the notes
    return false;
  }

  // A key is all sharps or all flats, with the naturals that cancel the previous key: once the
  // first sharp or flat is known only that kind and naturals are searched; while only naturals
  // have been found, a following key of either kind is still read.
  // The widened zone may hold several accidentals at once and the best one comes first, so the
  // accidentals are kept with their columns and stored in the order printed.
  struct AltLue {
    int16_t colonne;
    AltCle alt;
  };
  std::vector<AltLue> lues;
  int16_t genre = 0;
  while (t.car != 0) {
    Depense(t);
    cle->limiteDroite =
        static_cast<int16_t>(std::max<int>(cle->limiteDroite, static_cast<int>(BordDroit(staff, t) + 0.25 * i)));
    AltLue lue{t.pos.h, AltCle{AlterationDe(t.car), t.prob, 0}};
    if (lue.alt.alteration == ALTERATION_DIESE) ++cle->nbDieses;
    if (lue.alt.alteration == ALTERATION_BEMOL) ++cle->nbBemols;
    if (lue.alt.alteration == ALTERATION_BECARRE) ++cle->nbBecarres;
    if (static_cast<int>(lues.size()) >= kNbAltCleMax) {
      Alerte("Trop d'alterations a la clef portee %d", portee);
    } else {
      CalculePosInterligne(portee, t.pos.h, t.pos.v, &lue.alt.interligne, false);
      lues.push_back(lue);
    }
    if (genre == 0 && t.car != SONATA_BECARRE) genre = t.car;

    // Naturals come before the sharps or flats of a key: once these have begun only their kind is
    // looked for, in a zone reaching kEcartAlterationSuivanteCle past the last one.
    if (genre == 0) {
      zone.right = static_cast<int16_t>(zone.right + 2.0 * i);
      t = Cherche(true, zone, seuil, kListeAlterations);
    } else {
      zone.right = static_cast<int16_t>(
          std::max<int>(static_cast<int>(zone.right + 2.0 * i),
                        static_cast<int>(BordDroit(staff, t) + kEcartAlterationSuivanteCle * i)));
      const int16_t liste[] = {genre, 0};
      t = Cherche(true, zone, seuil, liste);
    }
    // The time signature ends the key.
    if (t.car != 0 && PieceDeMetrique(staff, i, t)) break;
  }
  std::stable_sort(lues.begin(), lues.end(), [](const AltLue& a, const AltLue& b) { return a.colonne < b.colonne; });
  for (size_t k = 0; k < lues.size(); ++k) cle->tabAltCle[k] = lues[k].alt;
  const int nbLues = static_cast<int>(lues.size());
  if (cle->nbDieses > 0) {
    cle->nbDieses = NombreAlterationsSelonPositions(cle->tabAltCle, nbLues, ALTERATION_DIESE, cle->typeCle, cle->nbDieses);
  }
  if (cle->nbBemols > 0) {
    cle->nbBemols = NombreAlterationsSelonPositions(cle->tabAltCle, nbLues, ALTERATION_BEMOL, cle->typeCle, cle->nbBemols);
  }
  return true;
}

/// The clef in force at column x of the staff: the opening clef, or the last clef left of x among
/// those of the boundaries and the clef candidates inside the staff strong enough to be read as
/// clef changes (those are read once every bar line is known, after this search).
int16_t TypeCleEnVigueur(const PorteeScan& staff, int16_t x) {
  int16_t type = staff.clef.typeCle;
  int16_t colonne = -1;
  const MesureScan* mesures = TabMesures(staff);
  for (int16_t m = 0; mesures != nullptr && m < staff.nbMesures; ++m) {
    if (mesures[m].x < x && mesures[m].x > colonne && mesures[m].clef.typeCle != TYPE_CLE_INCONNU) {
      colonne = mesures[m].x;
      type = mesures[m].clef.typeCle;
    }
  }
  const ProbCar* cars = TabProbCar(pageScan);
  for (int16_t c = 0; cars != nullptr && c < pageScan.nbProbCar; ++c) {
    const ProbCar& car = cars[c];
    const int16_t typeCar = TypeDeCle(car.car);
    if (typeCar == TYPE_CLE_INCONNU || car.actif == 0 || car.utiliseParNote != 0 || car.prob < kProbChangementClefMin ||
        car.pos.h <= staff.clef.limiteDroite || car.pos.h >= x || car.pos.h <= colonne) {
      continue;
    }
    colonne = car.pos.h;
    type = typeCar;
  }
  return type;
}

/// Reads one number of a time signature in `zone` with the kinds `liste`. In the complex mode a
/// leading 1 is looked for first, and a digit to its right makes a number from 10 to 19;
/// otherwise the best digit of the zone is the number (the lone 1 itself, or a digit that the
/// 1 was only a second reading of). The candidates used go to `utilises` and their right edge to
/// *droite. \return the number, 0 when none.
int16_t RechercheNombre(const PorteeScan& staff, const Rect& zone, const int16_t* liste, bool complexe,
                        Trouve utilises[2], int* droite) {
  const int16_t seuil = Seuil(listeFichiers.paramCalcul.SeuilReconnaissanceChiffre);
  if (complexe) {
    const Trouve un = Cherche(false, zone, seuil, kListeUn);
    if (un.car != 0) {
      Rect suite = zone;
      suite.left = static_cast<int16_t>(un.pos.h + 1);
      const Trouve second = suite.left < suite.right ? Cherche(false, suite, seuil, kListeChiffres) : Trouve{};
      if (second.car != 0) {
        utilises[0] = un;
        utilises[1] = second;
        *droite = std::max(BordDroit(staff, un), BordDroit(staff, second));
        return static_cast<int16_t>(10 + second.car - SONATA_0);
      }
    }
    liste = kListeChiffres;
  }
  const Trouve chiffre = Cherche(false, zone, seuil, liste);
  if (chiffre.car == 0) return 0;
  utilises[0] = chiffre;
  *droite = BordDroit(staff, chiffre);
  return static_cast<int16_t>(chiffre.car - SONATA_0);
}

/// Reads a time signature in digits to the right of cle->limiteDroite. \return true when both
/// numbers were found.
bool RechercheChiffresMesure(const PorteeScan& staff, double i, CleScan* cle) {
  const bool complexe = listeFichiers.configCalcul.modeArmature == MODE_ARMATURE_COMPLEXE;
  const int L = cle->limiteDroite;
  const int y1 = static_cast<int>(CalculePremiereLignePortee(staff, static_cast<int16_t>(L)));
  const int droiteZone = static_cast<int>(L + 4.0 * i);
  Trouve utilises[4];
  int droite = L;

  const Rect zoneHaut = Zone(static_cast<int>(y1 - i), L, static_cast<int>(y1 + 1.5 * i), droiteZone);
  const int16_t numerateur = RechercheNombre(staff, zoneHaut, kListeNumerateurSimple, complexe, &utilises[0], &droite);
  if (numerateur == 0) return false;
  cle->numerateur = numerateur;
  cle->diviseur = numerateur;
  cle->limiteDroite = static_cast<int16_t>(std::max<int>(cle->limiteDroite, droite));

  const Rect zoneBas = Zone(static_cast<int>(y1 + 2.0 * i), L, static_cast<int>(y1 + 4.0 * i), droiteZone);
  const int16_t diviseur = RechercheNombre(staff, zoneBas, kListeDiviseurSimple, complexe, &utilises[2], &droite);
  if (diviseur == 0) return false;
  cle->diviseur = diviseur;
  cle->limiteDroite = static_cast<int16_t>(std::max<int>(cle->limiteDroite, droite));
  for (const Trouve& t : utilises) {
    if (t.car != 0) Depense(t);
  }
  return true;
}

/// Reads a C or cut-C sign between the clef's column and 4 staff spaces right of
/// cle->limiteDroite. \return true when one was found.
bool RechercheNotationAbregee(const PorteeScan& staff, double i, CleScan* cle) {
  const int L = cle->limiteDroite;
  const int y1 = static_cast<int>(CalculePremiereLignePortee(staff, static_cast<int16_t>(L)));
  const Rect zone = Zone(static_cast<int>(y1 - 0.25 * i), cle->posCle.h, static_cast<int>(y1 + 4.0 * i),
                         static_cast<int>(L + 4.0 * i));
  const int16_t seuil = static_cast<int16_t>(
      std::min<float>(listeFichiers.paramCalcul.SeuilReconnaissanceNotationAbregee, kSeuilNotationAbregeeMax));
  // A cut C holds a C: where its stroke is seen too the sign is the cut C, whichever scores more.
  static constexpr int16_t kListeCBarre[] = {SONATA_C_BARRE, 0};
  Trouve t = Cherche(false, zone, seuil, kListeCBarre);
  if (t.car == 0) t = Cherche(false, zone, seuil, kListeNotationAbregee);
  if (t.car == 0) return false;
  Depense(t);
  cle->notationAbregee = 1;
  cle->numerateur = t.car == SONATA_C ? 4 : 2;
  cle->diviseur = cle->numerateur;
  cle->limiteDroite = static_cast<int16_t>(std::max(L, BordDroit(staff, t)));
  return true;
}

}  // namespace

DialogueSaisieTonalite FixeSaisieTonalite(DialogueSaisieTonalite dialogue) {
  return std::exchange(dialogueTonalite, std::move(dialogue));
}

bool SaisieTonalite(TonaliteSaisie& saisie) {
  if (!dialogueTonalite) return false;
  TonaliteSaisie copie = saisie;
  if (!dialogueTonalite(copie)) return false;
  saisie = copie;
  return true;
}

bool TraiteArmatureGenerale() {
  if (listeFichiers.configCalcul.modeArmature != MODE_ARMATURE_MANUELLE) return true;
  if (!dialogueTonalite) return true;
  TonaliteSaisie saisie{listeFichiers.tonalite, listeFichiers.NbNoteRefParMesure, listeFichiers.NbNoteRefParRonde};
  if (!SaisieTonalite(saisie)) return false;
  if (saisie.tonalite != listeFichiers.tonalite || saisie.numerateur != listeFichiers.NbNoteRefParMesure ||
      saisie.diviseur != listeFichiers.NbNoteRefParRonde) {
    listeFichiers.tonalite = saisie.tonalite;
    listeFichiers.NbNoteRefParMesure = saisie.numerateur;
    listeFichiers.NbNoteRefParRonde = saisie.diviseur;
    FixeListeModifie();
  }
  return true;
}

namespace {

/// TraiteArmaturePortee, with `cleFaible` for the second walk over a staff's start where no clef
/// scored the threshold: an F clef candidate from kPartSeuilCleFaible of the threshold on is then
/// taken when its two dots stand around the staff's second line.
bool LitArmature(int16_t portee, int16_t x, int16_t largeur, OffscreenPtr bande, bool cleObligatoire, bool cleFaible,
                 CleScan* cle) {
  *cle = CleScan{};
  cle->limiteDroite = x;
  if (portee < 0 || portee >= pageScan.nbPortees) return false;
  const PorteeScan& staff = PorteeScanIndex(portee);
  const double i = staff.interligne;

  // The clef, its candidate somewhere between 6 spaces above the bottom line and 2 below it.
  const int yB = static_cast<int>(CalculePremiereLignePortee(staff, x) + 4.0 * i);
  const Rect zoneCle = Zone(static_cast<int>(yB - 6.0 * i), x, static_cast<int>(yB + 2.0 * i), x + largeur);
  const float seuil = listeFichiers.paramCalcul.SeuilReconnaissanceClef;
  Trouve clef = cleFaible ? Cherche(false, zoneCle, Seuil(kPartSeuilCleFaible * seuil), kListeClesFa)
                          : Cherche(true, zoneCle, Seuil(seuil), kListeCles);
  if (cleFaible && clef.car != 0 && !PointsCleFa(VueOffscreen(bande), staff, clef.pos.h, true)) clef = Trouve{};
  bool trouve = clef.car != 0;
  if (trouve) {
    Depense(clef);
    cle->posCle = clef.pos;
    cle->car = LitOctaveCle(staff, VueOffscreen(bande), clef);
    cle->probPresence = clef.prob;
    cle->typeCle = TypeDeCle(cle->car);
    cle->limiteDroite = static_cast<int16_t>(
        std::max<int>(cle->limiteDroite, static_cast<int>(clef.pos.h + CalculeLargeurCar(staff, clef.car) - i)));
  } else {
    cle->posCle = Point{static_cast<int16_t>(yB), x};
    if (cleObligatoire) return false;
  }

  const int16_t typeCleEnVigueur = trouve ? cle->typeCle : TypeCleEnVigueur(staff, x);
  if (RechercheAlterationsCle(portee, staff, i, cle, !cleObligatoire, typeCleEnVigueur)) trouve = true;
  if (RechercheChiffresMesure(staff, i, cle) ||
      (listeFichiers.configCalcul.notationAbregee && RechercheNotationAbregee(staff, i, cle))) {
    trouve = true;
  }
  return trouve;
}

}  // namespace

bool TraiteArmaturePortee(int16_t portee, int16_t x, int16_t largeur, OffscreenPtr bande, bool cleObligatoire,
                          CleScan* cle) {
  return LitArmature(portee, x, largeur, bande, cleObligatoire, false, cle);
}

void TraiteArmatureDebutPortee(int16_t portee, OffscreenPtr bande) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  const ConfigCalcul& config = listeFichiers.configCalcul;
  if (config.rechercheChangementClef == MODE_RECHERCHE_CLE_PAGE && portee != 0) return;

  PorteeScan& staff = PorteeScanIndex(portee);
  const double i = staff.interligne;
  // Columns of the strip are page columns less the strip's left edge.
  const int gauche = staff.airePortee.left - staff.airePorteeDansOffscreenGeneral.left;
  const int pas = static_cast<int>(4.0 * i);
  const double fin = gauche + 12.0 * i;
  int x = static_cast<int>(gauche - 4.0 * i);
  const int debut = x;
  CleScan cle;
  bool trouve = false;
  // The walk from the left, then again for a weaker F clef when no clef scored the threshold: a
  // staff without its clef would have no pitch of its own.
  for (const bool faible : {false, true}) {
    for (x = debut; !trouve;) {
      trouve = LitArmature(portee, static_cast<int16_t>(x), static_cast<int16_t>(pas), bande, true, faible, &cle);
      if (trouve) break;
      x += pas;
      if (x >= fin || pas <= 0) break;
    }
    if (trouve) break;
  }

  if (config.modeArmature != MODE_ARMATURE_MANUELLE) {
    if (trouve) staff.clef = cle;
    return;
  }
  if (trouve) {
    staff.clef = cle;
  } else {
    staff.clef.typeCle = TYPE_CLE_SOL;
    staff.clef.car = SONATA_CLE_SOL;
    staff.clef.posCle = Point{static_cast<int16_t>(staff.yDerniereLigne - staff.airePorteeDansOffscreenGeneral.top),
                              static_cast<int16_t>(x)};
  }
  staff.clef.numerateur = listeFichiers.NbNoteRefParMesure;
  staff.clef.diviseur = listeFichiers.NbNoteRefParRonde;
  const int16_t t = listeFichiers.tonalite;
  staff.clef.nbDieses = t < kPremiereTonaliteBemols ? t : int16_t{0};
  staff.clef.nbBemols = t < kPremiereTonaliteBemols ? int16_t{0} : static_cast<int16_t>(t - 7);
}
