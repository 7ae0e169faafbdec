// The result of a page as the window draws it over the page: one element per thing drawn (a staff,
// a system, a note head or rest with its stem, beams, accidental and dots, a clef, a key
// accidental, a time signature, a bar line, a slur), positioned in the pixels of the page the
// window shows. The elements are built once from the page record after a run or when a page is
// made current, so that drawing never reads the engine's records while a run changes them.
//
// Positions: the records hold staff-strip pixels of the page the recognition worked on, which may
// be a reduction of the shown page (the page reading brings large staff spaces down and keeps the
// factor, image pixels per page pixel). Every element is stored in page-record pixels with that
// factor beside it; the view scales by it.
//
// The music characters are drawn by the engine's own font code (FreeType and the same Emmentaler
// file), at each staff's font size, into small 8-bit images that become coloured Qt images kept in
// a cache: the window and the recognisers then agree on every glyph's shape and origin.
#pragma once
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

/// What an element of the drawing is.
enum class GenreElement {
  Portee,      // a staff's lines, outlined
  Systeme,     // a system, outlined
  Tete,        // a note head (one per note record that is not a rest)
  Silence,     // a rest
  Tige,        // a stem
  Poutre,      // a beam or flag
  Alteration,  // an accidental of a note
  Point,       // a dot of a note
  Cle,         // a clef
  Armature,    // an accidental of a key signature
  Metrique,    // a time signature digit or sign
  Barre,       // a bar line
  Liaison,     // a slur
  Tuplet,      // a tuplet number
};

/// How a note stands: recognised, corrected by the user (a forced character) or rejected.
enum class EtatNote { Reconnue, Corrigee, Rejetee };

struct ElementDessin {
  GenreElement genre = GenreElement::Portee;
  EtatNote etat = EtatNote::Reconnue;
  int16_t portee = -1;  // staff index, -1 for a system
  int16_t note = -1;    // note index in the staff's table, -1 when not a note's
  int16_t car = 0;      // character drawn (0: a line or a frame)
  int16_t taille = 0;   // font size
  QPoint origine;       // origin of the character, page-record pixels
  QLineF ligne;         // stems, beams, bar lines, slurs (ends)
  QRect cadre;          // frame of a staff or system, or ink box of a character
};

/// What a click on a note tells.
struct InfoNote {
  int16_t portee = -1;
  int16_t note = -1;
  QString texte;  // kind, pitch, duration, measure, probability
};

class Superposition {
 public:
  /// Rebuilds the elements from the page record (pageScan); `echelle` is image pixels per
  /// page-record pixel.
  void Construit(float echelle);
  void Vide();
  const std::vector<ElementDessin>& Elements() const { return elements_; }
  float Echelle() const { return echelle_; }
  /// Heads (note records that are not rests) of the drawing.
  int NombreTetes() const;
  /// The note whose head or rest is nearest to `pointImage` (shown-page pixels) within one staff
  /// space; portee -1 when none.
  InfoNote NoteSous(QPointF pointImage) const;
  /// The text shown for note `note` of staff `portee` of the built drawing.
  QString TexteNote(int16_t portee, int16_t note) const;
  /// The staff whose frame contains `pointImage`; -1 when none.
  int16_t PorteeSous(QPointF pointImage) const;

 private:
  std::vector<ElementDessin> elements_;
  struct NoteRetenue {
    int16_t portee;
    int16_t note;
    QPoint pos;
    int interligne;
    QString texte;
  };
  std::vector<NoteRetenue> notes_;
  float echelle_ = 1.0f;
};

/// The character `car` at font size `taille` in `couleur`, and its origin inside the image
/// (from the engine's font code; cached). A null image when the font draws nothing.
const QImage& ImageCaractere(int16_t car, int16_t taille, QColor couleur, QPoint* origine);
/// The colour of palette index `index` of the engine's default palette (the preference colours).
QColor CouleurPalette(int16_t index);
