/*
 * Turns the current page record into a flat list of drawable elements, and answers hit tests on
 * that list. Construit walks each staff of pageScan in turn. For each staff it emits the staff
 * frame, then the clef, key and time signature, the bar lines, the notes with their stems, flags,
 * accidentals, dots and tuplet numbers, the beams gathered by group, and the slurs. It ends with
 * one frame per system, the union of its staves. Positions are kept in page-record pixels, so
 * NoteSous and PorteeSous divide the shown-page point by echelle_ first. ImageCaractere renders
 * and caches glyphs, both for Construit, which needs head widths, and for the view.
 */
#include "gui/Superposition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/records/CleScan.h"
#include "engine/records/MesureScan.h"
#include "engine/records/NoteScan.h"
#include "engine/records/PageScan.h"
#include "engine/records/PorteeScan.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/CaractereFonte.h"
#include "toolbox/Surface.h"

namespace {

/// Probability of a character forced by a command area.
constexpr int16_t kProbForcee = 32000;

/// Character of a note's accidental, 0 for none.
int16_t CaractereAlteration(int16_t alteration) {
  // Callers test the result against 0, so an accidental code outside these five draws nothing.
  switch (alteration) {
    case ALTERATION_BECARRE: return SONATA_BECARRE;
    case ALTERATION_DIESE: return SONATA_DIESE;
    case ALTERATION_BEMOL: return SONATA_BEMOL;
    case ALTERATION_DOUBLE_DIESE: return SONATA_DBL_DIESE;
    case ALTERATION_DOUBLE_BEMOL: return SONATA_DBL_BEMOL;
    default: return 0;
  }
}

// An empty string for no or unknown accidental; NomHauteur tests its first character to leave out
// the bracketed name.
const char* NomAlteration(int16_t alteration) {
  switch (alteration) {
    case ALTERATION_BECARRE: return "natural";
    case ALTERATION_DIESE: return "sharp";
    case ALTERATION_BEMOL: return "flat";
    case ALTERATION_DOUBLE_DIESE: return "double sharp";
    case ALTERATION_DOUBLE_BEMOL: return "double flat";
    default: return "";
  }
}

/// Diatonic step (C0 = 0) of the top line under the clef `type`.
int PasLigneHaute(int16_t type) {
  // A note position counts half staff spaces downward from the top line, so NomHauteur subtracts
  // it from this step.
  switch (type) {
    case TYPE_CLE_FA: return 3 * 7 + 5;               // A3
    case TYPE_CLE_FA_OCTAVA: return 4 * 7 + 5;        // A4
    case TYPE_CLE_FA_OCTAVA_BASSA: return 2 * 7 + 5;  // A2
    case TYPE_CLE_UT: return 4 * 7 + 4;               // G4 (alto clef)
    case TYPE_CLE_SOL_OCTAVA: return 6 * 7 + 3;       // F6
    case TYPE_CLE_SOL_OCTAVA_BASSA: return 4 * 7 + 3; // F4
    default: return 5 * 7 + 3;                        // F5 (G clef, and a clef not known)
  }
}

QString NomHauteur(int16_t typeCle, int16_t position, int16_t alteration) {
  // Worked example under the G clef (step 38): position 0 gives 38, octave 5, degree 3, "F5";
  // position 2 gives 36, "D5". For negative steps the division rounds down, so -1 gives octave -1
  // and degree 6 ("B-1"), keeping the degree within 0..6.
  const int pas = PasLigneHaute(typeCle) - position;
  const int octave = pas >= 0 ? pas / 7 : (pas - 6) / 7;
  const int degre = pas - octave * 7;
  static const char kNoms[] = "CDEFGAB";
  QString texte = QString(QChar(kNoms[degre])) + QString::number(octave);
  const char* alt = NomAlteration(alteration);
  if (alt[0] != '\0') texte += QString(" (") + alt + ")";
  return texte;
}

QString NomDuree(const NoteScan& n) {
  // Any other head reads its division count here, clamped to 0..4: 0 is "quarter", 1 "eighth", and
  // 5 or more all read as "64th".
  static const char* kValeurs[] = {"quarter", "eighth", "16th", "32nd", "64th"};
  QString valeur;
  switch (n.typeCorps) {
    case TYPE_CORPS_RONDE: valeur = "whole"; break;
    case TYPE_CORPS_BLANCHE: valeur = "half"; break;
    case TYPE_CORPS_PAUSE: valeur = "whole rest"; break;
    case TYPE_CORPS_DEMI_PAUSE: valeur = "half rest"; break;
    case TYPE_CORPS_SOUPIR: valeur = "quarter rest"; break;
    case TYPE_CORPS_DEMI_SOUPIR: valeur = "eighth rest"; break;
    case TYPE_CORPS_QUART_SOUPIR: valeur = "16th rest"; break;
    case TYPE_CORPS_HUITIEME_SOUPIR: valeur = "32nd rest"; break;
    case TYPE_CORPS_SEIZIEME_SOUPIR: valeur = "64th rest"; break;
    default: valeur = kValeurs[std::clamp<int>(n.nbDivDuree, 0, 4)]; break;
  }
  // Dots become a prefix and a tuplet a suffix, for example "dotted eighth (tuplet 3)".
  if (n.typePointe == TYPE_POINTE_SIMPLE) valeur = "dotted " + valeur;
  if (n.typePointe == TYPE_POINTE_DOUBLE) valeur = "double-dotted " + valeur;
  if (n.tuplet > 0) valeur += QString(" (tuplet %1)").arg(n.tuplet);
  return valeur;
}

// Rejection is checked first, so a rejected note with a forced probability still reads as
// rejected.
EtatNote EtatDe(const NoteScan& n) {
  if (n.valide == kNoteRejetee) return EtatNote::Rejetee;
  if (n.probPresence >= kProbForcee) return EtatNote::Corrigee;
  return EtatNote::Reconnue;
}

}  // namespace

// Only the two lists are cleared; echelle_ keeps its last value.
void Superposition::Vide() {
  elements_.clear();
  notes_.clear();
}

void Superposition::Construit(float echelle) {
  // Clearing first keeps repeated builds from piling up elements; a scale of zero or below falls
  // back to 1.
  Vide();
  echelle_ = echelle > 0.0f ? echelle : 1.0f;
  const PorteeScan* portees = TabPortees(pageScan);
  if (portees == nullptr) return;
  // Keyed by group number, and ordered, so the system frames are appended in group order once all
  // the staves are done.
  std::map<int16_t, QRect> systemes;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) {
    const PorteeScan& p = portees[s];
    // A staff with no lines or no spacing is skipped whole, so none of its notes reach notes_ and
    // clicks cannot find them.
    if (p.nbLignes <= 0 || p.interligne <= 0.0f) continue;
    // The staff's lines: from the top line's row to the bottom line's, across the lines' columns.
    const int haut = p.yPremiereLigne;
    // The max keeps the frame at least one row tall when the last line's row is not below the
    // first's.
    const int bas = std::max<int>(p.yPremiereLigne, p.yDerniereLigne - 1);
    const QRect cadre(QPoint(p.airePortee.left, haut), QPoint(p.airePortee.right - 1, bas));
    elements_.push_back({GenreElement::Portee, EtatNote::Reconnue, s, -1, 0, 0, {}, {}, cadre});
    if (pageScan.nbGroupesPortees > 0) {
      QRect& systeme = systemes[p.numGroupe];
      // A default QRect is null, so the group's first staff seeds the frame and later ones are
      // united into it.
      systeme = systeme.isNull() ? cadre : systeme.united(cadre);
    }
    const int16_t taille = p.hauteurFonte > 0 ? p.hauteurFonte : DetermineHauteurFonte(p.interligne);
    // Records hold positions inside the staff strip; adding the strip's offset in the general
    // offscreen turns them into page-record pixels.
    const int dx = p.airePorteeDansOffscreenGeneral.left;
    const int dy = p.airePorteeDansOffscreenGeneral.top;
    const double i = p.interligne;
    // Half a staff space per position downward from the top line: with i = 12, position 4 lands 24
    // pixels down, on the middle line.
    auto positionY = [&](int16_t position) { return static_cast<int>(std::lround(haut + position * i / 2.0)); };

    // Clef, key and time at the start of the staff.
    const CleScan& cle = p.clef;
    // Without a clef the key starts at the strip's left edge; after one it starts two staff spaces
    // right of the clef's origin.
    int xArmature = dx + 0;
    if (cle.car != 0) {
      const QPoint o(cle.posCle.h + dx, cle.posCle.v + dy);
      elements_.push_back({GenreElement::Cle, EtatNote::Reconnue, s, -1, cle.car, taille, o, {}, {}});
      xArmature = o.x() + static_cast<int>(2.0 * i);
    }
    int nbAlt = 0;
    for (const AltCle& alt : cle.tabAltCle) {
      // Key accidentals of zero probability are skipped and don't advance nbAlt; anything other
      // than a sharp or a flat is drawn as a natural.
      if (alt.probPresence <= 0) continue;
      const int16_t car = alt.alteration == ALTERATION_DIESE  ? SONATA_DIESE
                          : alt.alteration == ALTERATION_BEMOL ? SONATA_BEMOL
                                                               : SONATA_BECARRE;
      const QPoint o(xArmature + static_cast<int>(nbAlt * i), positionY(alt.interligne));
      elements_.push_back({GenreElement::Armature, EtatNote::Reconnue, s, -1, car, taille, o, {}, {}});
      ++nbAlt;
    }
    if (cle.numerateur > 0 || cle.notationAbregee) {
      // The time signature sits 0.9 staff space left of the clef's right limit when that limit is
      // known. Otherwise it sits one space past the last key accidental: with i = 10 and two
      // accidentals, that is xArmature + 30.
      const int x = cle.limiteDroite > 0 ? dx + cle.limiteDroite - static_cast<int>(0.9 * i)
                                         : xArmature + static_cast<int>((nbAlt + 1) * i);
      if (cle.notationAbregee) {
        // A numerator of 2 selects the barred C, anything else the plain C; both sit on the middle
        // line.
        const int16_t car = cle.numerateur == 2 ? SONATA_C_BARRE : SONATA_C;
        elements_.push_back({GenreElement::Metrique, EtatNote::Reconnue, s, -1, car, taille, QPoint(x, positionY(4)), {}, {}});
      } else {
        // The numerator goes on position 2 and the denominator on 6. Each digit's character code
        // is its own text code, and the digits are centred on x 1.1 spaces apart: "12" puts its
        // digits 0.55 space left and right.
        for (const auto& [nombre, position] : {std::pair<int, int16_t>{cle.numerateur, 2}, {cle.diviseur, 6}}) {
          const QString chiffres = QString::number(nombre);
          for (int k = 0; k < chiffres.size(); ++k) {
            const int16_t car = static_cast<int16_t>(chiffres[k].unicode());
            const QPoint o(x + static_cast<int>((k - (chiffres.size() - 1) / 2.0) * i * 1.1), positionY(position));
            elements_.push_back({GenreElement::Metrique, EtatNote::Reconnue, s, -1, car, taille, o, {}, {}});
          }
        }
      }
    }

    // Bar lines: the boundaries of the measure table.
    const MesureScan* mesures = TabMesures(p);
    // Only x is shifted, by the strip's left offset; each line spans the staff frame from top row
    // to bottom row.
    for (int16_t k = 0; mesures != nullptr && k < p.nbMesures; ++k) {
      const double x = mesures[k].x + dx;
      elements_.push_back({GenreElement::Barre, EtatNote::Reconnue, s, -1, 0, 0, {}, QLineF(x, haut, x, bas), {}});
    }

    // Notes and rests.
    const NoteScan* notes = TabNotes(p);
    std::map<int16_t, std::vector<int16_t>> groupes;  // beam group -> notes
    for (int16_t k = 0; notes != nullptr && k < p.nbNotes; ++k) {
      const NoteScan& n = notes[k];
      const EtatNote etat = EtatDe(n);
      const QPoint o(n.ptPos.h + dx, n.ptPos.v + dy);
      // Every note record, rejected ones included, gets an element and a notes_ entry whose click
      // text is built now.
      elements_.push_back({n.isSilence ? GenreElement::Silence : GenreElement::Tete, etat, s, k, n.typeCorps, taille, o, {}, {}});
      notes_.push_back({s, k, o, static_cast<int>(i), TexteNote(s, k)});
      // Rests stop here: no stem, accidental, dot or tuplet number.
      if (n.isSilence) continue;
      // Stem.
      double xTige = o.x();
      double yBout = o.y();
      // The head's ink, from its glyph's origin: stems stand at its right or left side.
      QPoint origineTete;
      // The head glyph's origin inside its ink image gives the ink's left side; without an image,
      // the head is taken as 0.6 staff space on each side.
      const QImage& tete = ImageCaractere(n.typeCorps, taille, Qt::black, &origineTete);
      const double gaucheTete = tete.isNull() ? o.x() - 0.6 * i : o.x() - origineTete.x();
      const double droiteTete = tete.isNull() ? o.x() + 0.6 * i : gaucheTete + tete.width() - 1;
      // With no stem, yBout stays at the head, and a beam group or flags are never started even
      // when divisions are set.
      if (n.posQueue != PAS_DE_QUEUE && n.hauteurQueue > 0) {
        const bool monte = n.posQueue == QUEUE_HAUT_DROITE || n.posQueue == QUEUE_HAUT_GAUCHE;
        const bool droite = n.posQueue == QUEUE_HAUT_DROITE || n.posQueue == QUEUE_BAS_DROITE;
        xTige = droite ? droiteTete : gaucheTete;
        yBout = monte ? o.y() - n.hauteurQueue : o.y() + n.hauteurQueue;
        elements_.push_back({GenreElement::Tige, etat, s, k, 0, 0, {}, QLineF(xTige, o.y(), xTige, yBout), {}});
        // Beamed notes are collected by their beam identifier and drawn after the loop; unbeamed
        // notes get flags.
        if (n.nbDivDuree > 0) {
          if (n.idAccroche != 0) {
            groupes[n.idAccroche].push_back(k);
          } else {
            // A flag: short strokes down (up) from the end of an upward (downward) stem.
            for (int f = 0; f < n.nbDivDuree; ++f) {
              // Flag f starts f × 0.8 space back from the stem tip and slants 0.9 space right and
              // 1.2 spaces toward the head. With an upward stem and i = 10, flag 1 runs from yBout
              // + 8 to (xTige + 9, yBout + 20).
              const double y = yBout + (monte ? 1 : -1) * f * 0.8 * i;
              elements_.push_back({GenreElement::Poutre, etat, s, k, 0, 0, {},
                                   QLineF(xTige, y, xTige + 0.9 * i, y + (monte ? 1.2 : -1.2) * i), {}});
            }
          }
        }
      }
      // Accidentals are centred 0.9 staff space left of the head's left side.
      const int16_t carAlt = CaractereAlteration(n.alteration);
      if (carAlt != 0) {
        elements_.push_back({GenreElement::Alteration, etat, s, k, carAlt, taille,
                             QPoint(static_cast<int>(gaucheTete - 0.9 * i), o.y()), {}, {}});
      }
      // typePointe is used as the dot count. Dots are 0.6 space apart, starting 0.6 space right of
      // the head; on an even position the dot rises half a space.
      for (int d = 0; d < n.typePointe; ++d) {
        elements_.push_back({GenreElement::Point, etat, s, k, SONATA_POINTE, taille,
                             QPoint(static_cast<int>(droiteTete + (0.6 + 0.6 * d) * i), o.y() - (n.posInterligne % 2 == 0 ? static_cast<int>(i / 2) : 0)),
                             {}, {}});
      }
      if (n.tuplet > 0) {
        // Numbers above 9 are clamped to 9. The digit is drawn at 60% of the font size, 0.8 space
        // above the stem tip, or above the head when there is no stem.
        const int16_t car = static_cast<int16_t>('0' + std::min<int>(n.tuplet, 9));
        elements_.push_back({GenreElement::Tuplet, etat, s, k, car, static_cast<int16_t>(taille * 6 / 10),
                             QPoint(static_cast<int>(xTige), static_cast<int>(yBout - 0.8 * i)), {}, {}});
      }
    }
    // Beams: from the stem end of the first note of a group to that of its last, one per division.
    for (const auto& [groupe, membres] : groupes) {
      (void)groupe;
      // A one-note group draws neither a beam nor a flag.
      if (membres.size() < 2) continue;
      // bout repeats the stem-tip computation of the note loop, from the note's own record.
      auto bout = [&](int16_t k) {
        const NoteScan& n = notes[k];
        const bool monte = n.posQueue == QUEUE_HAUT_DROITE || n.posQueue == QUEUE_HAUT_GAUCHE;
        const bool droite = n.posQueue == QUEUE_HAUT_DROITE || n.posQueue == QUEUE_BAS_DROITE;
        QPoint origineTete;
        const QImage& tete = ImageCaractere(n.typeCorps, taille, Qt::black, &origineTete);
        const double gaucheTete = n.ptPos.h + dx - (tete.isNull() ? 0.6 * i : origineTete.x());
        const double droiteTete = tete.isNull() ? n.ptPos.h + dx + 0.6 * i : gaucheTete + tete.width() - 1;
        return std::tuple<double, double, bool>(droite ? droiteTete : gaucheTete,
                                                n.ptPos.v + dy + (monte ? -n.hauteurQueue : n.hauteurQueue), monte);
      };
      // The beam joins the first and last members' stem tips only; the middle notes are ignored,
      // and the direction comes from the first note.
      auto [x0, y0, m0] = bout(membres.front());
      auto [x1, y1, m1] = bout(membres.back());
      (void)m1;
      int nb = 0;
      // One beam per division of the most divided member; each further beam moves 0.75 space back
      // toward the first note's head.
      for (int16_t k : membres) nb = std::max<int>(nb, notes[k].nbDivDuree);
      for (int f = 0; f < nb; ++f) {
        const double decale = (m0 ? 1 : -1) * f * 0.75 * i;
        // Every beam of a group carries the first note's state and index.
        elements_.push_back({GenreElement::Poutre, EtatDe(notes[membres.front()]), s, membres.front(), 0, 0, {},
                             QLineF(x0, y0 + decale, x1, y1 + decale), {}});
      }
    }
    // Slurs.
    const LiaisonScan* liaisons = TabLiaisons(p);
    for (int16_t k = 0; liaisons != nullptr && k < p.nbLiaisons; ++k) {
      const LiaisonScan& l = liaisons[k];
      // car carries the above flag, which the view reads to bow the curve up or down.
      elements_.push_back({GenreElement::Liaison, EtatNote::Reconnue, s, -1, l.auDessus, 0, {},
                           QLineF(l.ptDep.h + dx, l.ptDep.v + dy, l.ptFin.h + dx, l.ptFin.v + dy), {}});
    }
  }
  // System frames come after all staff elements and are grown 6 pixels on each side, so they sit
  // outside their staves' frames.
  for (const auto& [groupe, cadre] : systemes) {
    (void)groupe;
    elements_.push_back({GenreElement::Systeme, EtatNote::Reconnue, -1, -1, 0, 0, {}, {}, cadre.adjusted(-6, -6, 6, 6)});
  }
}

// Counts Tete elements: every non-rest note of the staves that were drawn, rejected ones included.
int Superposition::NombreTetes() const {
  return static_cast<int>(std::count_if(elements_.begin(), elements_.end(),
                                        [](const ElementDessin& e) { return e.genre == GenreElement::Tete; }));
}

// An out-of-range staff or note gives an empty string. The text has the form "<name> (<code>),
// pitch F5 (sharp), dotted eighth, measure 3, probability 100 (staff 1, note 4)", where the
// measure is the staff's first played measure plus the note's, and staff and note count from 1.
QString Superposition::TexteNote(int16_t portee, int16_t note) const {
  const PorteeScan* portees = TabPortees(pageScan);
  if (portees == nullptr || portee < 0 || portee >= pageScan.nbPortees) return {};
  const PorteeScan& p = portees[portee];
  const NoteScan* notes = TabNotes(p);
  if (notes == nullptr || note < 0 || note >= p.nbNotes) return {};
  const NoteScan& n = notes[note];
  QString texte = QString("%1 (%2)").arg(NomCaractere(n.typeCorps)).arg(n.typeCorps);
  if (!n.isSilence) texte += ", pitch " + NomHauteur(p.clef.typeCle, n.posInterligne, n.alteration);
  texte += ", " + NomDuree(n);
  texte += QString(", measure %1").arg(p.numMesureJouee + n.numMesure);
  texte += QString(", probability %1").arg(n.probPresence);
  if (n.valide == kNoteRejetee) texte += ", rejected";
  texte += QString(" (staff %1, note %2)").arg(portee + 1).arg(note + 1);
  return texte;
}

InfoNote Superposition::NoteSous(QPointF pointImage) const {
  InfoNote info;
  // Shown-page pixels over the scale give record pixels: with a scale of 0.5, (200, 100) becomes
  // (400, 200).
  const QPointF point = pointImage / echelle_;
  double meilleure = 0.0;
  for (const NoteRetenue& n : notes_) {
    const double d = std::hypot(point.x() - n.pos.x(), point.y() - n.pos.y());
    // A note counts within one staff space, or 4 pixels if that is more. The first hit is taken
    // while portee is still -1, and on equal distances the earlier note wins.
    if (d <= std::max(n.interligne, 4) && (info.portee < 0 || d < meilleure)) {
      info = {n.portee, n.note, n.texte};
      meilleure = d;
    }
  }
  return info;
}

int16_t Superposition::PorteeSous(QPointF pointImage) const {
  const QPoint point = (pointImage / echelle_).toPoint();
  for (const ElementDessin& e : elements_) {
    // Each staff frame is grown by half its height above and below, so a point near the outer
    // lines still counts; where grown frames overlap, the first staff in element order wins.
    if (e.genre == GenreElement::Portee && e.cadre.adjusted(0, -e.cadre.height() / 2, 0, e.cadre.height() / 2).contains(point)) {
      return e.portee;
    }
  }
  return -1;
}

QColor CouleurPalette(int16_t index) {
  // The index wraps into 0..255, and the 16-bit channels keep their high byte: 0xFFFF gives 255.
  const RGBColor& c = DefaultPalette()[static_cast<uint8_t>(index)];
  return QColor(c.red >> 8, c.green >> 8, c.blue >> 8);
}

const QImage& ImageCaractere(int16_t car, int16_t taille, QColor couleur, QPoint* origine) {
  struct Sprite {
    QImage image;
    QPoint origine;
  };
  // Entries are never removed, and std::map nodes don't move, so returned references stay valid. A
  // glyph that draws nothing is cached as a null image and is not rendered again.
  static std::map<std::tuple<int16_t, int16_t, QRgb>, Sprite> cache;
  const auto cle = std::make_tuple(car, taille, couleur.rgba());
  auto trouve = cache.find(cle);
  if (trouve == cache.end()) {
    Sprite sprite;
    Rect boite;
    // A size of zero or below skips rendering and yields a null image with origin (0, 0).
    OffscreenPtr image = taille > 0 ? GetOffscreenCar(car, taille, &boite) : nullptr;
    if (image != nullptr) {
      const int largeur = boite.right - boite.left;
      const int hauteur = boite.bottom - boite.top;
      // An ink box no more than one pixel in both directions is treated as empty.
      if (largeur > 1 || hauteur > 1) {
        sprite.image = QImage(largeur, hauteur, QImage::Format_ARGB32_Premultiplied);
        sprite.image.fill(Qt::transparent);
        const VueImage vue = VueOffscreen(image);
        const QRgb encre = couleur.rgba();
        for (int y = 0; y < hauteur; ++y) {
          const uint8_t* ligne = vue.Ligne(boite.top + y);
          auto* sortie = reinterpret_cast<QRgb*>(sprite.image.scanLine(y));
          for (int x = 0; x < largeur; ++x) {
            // Only pixels at the black palette index take the ink colour; every other pixel stays
            // transparent.
            if (ligne[boite.left + x] == idxCouleurNoir) sortie[x] = encre;
          }
        }
        // The glyph's origin is fixed in the offscreen, so subtracting the box corner makes it
        // relative to the cropped image.
        sprite.origine = QPoint(kOrigineOffscreenCar - boite.left, kOrigineOffscreenCar - boite.top);
      }
      DisposeOffscreen(&image);
    }
    trouve = cache.emplace(cle, std::move(sprite)).first;
  }
  if (origine != nullptr) *origine = trouve->second.origine;
  return trouve->second.image;
}
