// PDF decoder of page images, through Poppler: every page of a PDF file is a page of the project.
//
// Public functions: IsPdfFile, NombrePagesPdf, LoadPdfScanFile, LoadPdfScanMemoire,
// EstimeInterligneGris.
//
// How a page becomes pixels:
// - a page that draws one raster image and nothing else visible (a scan; an invisible text layer
//   is allowed) is rendered at the image's own resolution, so its pixels come out one for one,
//   not resampled;
// - any other page (engraved music drawn as vectors) is first rendered small to measure its staff
//   space, then at the resolution that gives the staff space kInterlignePdfCible pixels;
// - a scale forced for the page (the page entry's `forceEchellePdf`, pixels per point) wins over
//   both.
// The page size at that resolution is checked against the page budget before it is rendered, and
// the resolution is kept with the page for the staff search's resolution advice.
//
// Which images a page draws is not told by Poppler's C++ interface: the page's content is run
// through Poppler's own content interpreter with an output device that only records what is drawn
// (images with their placement, text, strokes and fills), the way Poppler's own image lister
// does. The rendering itself goes through the C++ interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/storage/Offscreen.h"

/// Staff space (pixels) a vector page is rendered at: the staff space the staff search rates best
/// (quality 1000, and no resolution advice, which starts above 16 pixels). Engraved pages rendered
/// at forced scales read as well at 14 to 16 pixels as at any size, and clearly worse from 18
/// pixels up.
inline constexpr double kInterlignePdfCible = 14.0;
/// Resolution of the small rendering that measures a vector page's staff space: a staff space of
/// ordinary music (1.5 to 2 mm) is 9 to 12 pixels there, enough to measure it within a few percent.
inline constexpr double kDpiSondePdf = 150.0;
/// Resolution of a vector page on which no staff space can be measured (text, a title page).
inline constexpr double kDpiPdfSansPortee = 200.0;
/// Bounds of a chosen resolution: below, a page is too coarse to read; above, a tiny drawing would
/// be blown up past any use.
inline constexpr double kDpiPdfMin = 36.0;
inline constexpr double kDpiPdfMax = 1200.0;

/// True when the file's first kilobyte holds the PDF header "%PDF-".
bool IsPdfFile(const char* nom);

/// Number of pages of a PDF file.
/// \return -1 after the alert "PDF error %s: %s" when the file is damaged past repair, encrypted
///         (a password is needed) or holds no page.
int32_t NombrePagesPdf(const char* nom);

/// Renders page `numPage` (from 1) of a PDF file into a new page bitmap (caller owns it), at the
/// resolution chosen as above (`echelle` > 0 forces `echelle` x 72 dpi); `*resolution` receives
/// that resolution in dots per inch (0 when nothing was rendered).
/// \return null after the alert "PDF error %s: %s" when the file cannot be read, is encrypted, has
///         no such page, or the page at that resolution is over the page budget.
OffscreenPtr LoadPdfScanFile(const char* nom, int numPage, float echelle, int16_t* resolution);

/// The same from `taille` bytes in memory; `nom` only names the file in messages.
OffscreenPtr LoadPdfScanMemoire(const uint8_t* octets, size_t taille, const char* nom, int numPage, float echelle,
                                int16_t* resolution);

/// Staff space (pixels, fractional) of a grey page (`pas` bytes a row, 0 black, 255 white): the
/// most frequent distance between the tops of successive thin dark runs down the columns, which on
/// a page of music is the distance between staff lines; 0 when too few such runs agree.
double EstimeInterligneGris(const uint8_t* gris, int largeur, int hauteur, size_t pas);
