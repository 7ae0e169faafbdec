// The music font: draws and measures the music characters, whose character codes are the e_sonata
// values, with FreeType and LilyPond's Emmentaler font.
//
// Public functions:
//   font:     CheminPoliceMusique, PoliceMusiqueDisponible
//   glyphs:   CaractereMusiqueDessinable, DessineCaractereMusique, LargeurCaractereMusique,
//             DessineGlypheMusique
//
// Finding the font: the environment variable ORVELLA_FONT, when set and not empty, names the font
// file and nothing else is tried. Otherwise the packaged font of Debian's lilypond-fonts is used:
// <share>/lilypond/<version>/fonts/otf/emmentaler-20.otf under /usr/share and /usr/local/share, the
// highest version first. Emmentaler comes in optical sizes 11 to 26 (the design staff height in
// points; smaller designs have heavier lines so that they stay legible small). Size 20 is LilyPond's
// default staff, the 7 mm staff of most engraved music, whose staff space a 300 dpi scan renders
// at about 20 pixels: it is the design nearest the pages the engine reads.
//
// Font size: a size s is the FreeType pixel size (pixels per em). Emmentaler's em is the height of
// its staff (four staff spaces), so at size s a staff space is s / 4 pixels, a black note head is
// about 1.3 staff spaces wide and the G clef about 1.83 × s pixels (7.3 staff spaces) high.
//
// Origins: a character is drawn with its origin at the given point. The origin is the font's own
// origin of the glyph (note heads: left edge, centred vertically; accidentals and rests: their
// staff position; digits and letters: the baseline), except for the clefs, whose origin is put on
// the middle line of the staff they sit on in their usual place (G clef on the second line from
// the bottom, F clef on the fourth, C clef on the middle line), which keeps the G clef nearly
// centred on its origin. Bar lines and repeat signs span four staff spaces downwards from the
// origin (the top line). Stems and flags without a head start at the origin, where a head would
// meet them.
//
// Glyphs are rendered unhinted with anti-aliasing, and a pixel covered at least half becomes black.
//
// Characters drawn in several pieces: small accidentals and grace notes (the glyphs at 0.65 of the
// size), accidentals in parentheses, dynamics of several letters, notes with stems and flags, bar
// lines and repeat signs. The octave clefs are the clef with a small 8 (0.6 of the size) centred
// above or below it. The small digits (tuplet numbers, fingerings) are the time-signature digits
// at 0.6 of the size. Codes with no drawing (text, tablature diagrams, 8va marks and the signs
// Emmentaler lacks) draw nothing and measure 0.
#pragma once
#include <cstdint>
#include <string>

#include "engine/storage/Offscreen.h"
#include "toolbox/Types.h"

/// The environment variable naming the music font file.
inline constexpr const char* kVariablePoliceMusique = "ORVELLA_FONT";

/// The font file the engine uses now: ORVELLA_FONT when set, else the packaged Emmentaler; ""
/// when neither is set or found.
std::string CheminPoliceMusique();

/// Opens the font (once; it stays open, and is opened again only when ORVELLA_FONT changes).
/// \return true when the font is usable; otherwise false with one English sentence in *message
///         (when message is not null) saying what is missing and how to provide it.
bool PoliceMusiqueDisponible(std::string* message);

/// True when the code has a drawing (whatever the font says); false for the codes that draw
/// nothing.
bool CaractereMusiqueDessinable(int16_t car);

/// Draws character `car` at font size `taille` in idxCouleurNoir into `image`, with the
/// character's origin at column h, row v; pixels outside the image are dropped.
/// \param boite receives the bounding box of the pixels set (bottom and right exclusive); an empty
///        rectangle (all zero) when nothing was set.
/// \return false when the font is not available or the size is not positive; true otherwise,
///         also for a code that draws nothing.
bool DessineCaractereMusique(const VueImage& image, int16_t car, int16_t taille, int16_t h,
                             int16_t v, Rect* boite);

/// Advance width in pixels (truncated) of character `car` at font size `taille`: how far the pen
/// moves past it. 0 for a code that draws nothing, a size that is not positive, or no font.
int16_t LargeurCaractereMusique(int16_t car, int16_t taille);

/// Draws the font's glyph named `nom` (an Emmentaler glyph name such as "clefs.varC") like
/// DessineCaractereMusique, with the glyph's own origin at column h, row v: for the glyphs that no
/// character code draws. Same results; a name the font lacks draws nothing.
bool DessineGlypheMusique(const VueImage& image, const char* nom, int16_t taille, int16_t h,
                          int16_t v, Rect* boite);
