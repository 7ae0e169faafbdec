/*
 * A widget that shows the current page image at a zoom, paints the recognition overlay and the
 * command areas over it, and turns mouse and key input into edits of those areas. ChargePage
 * converts the general offscreen into a Qt image, and the widget's fixed size follows the image
 * size times the zoom. Three spaces meet here: widget pixels, page-image pixels and page-record
 * pixels, which differ from image pixels by the overlay's scale. Pointer positions are converted
 * by VersImage. A press then drags an existing area, a release creates one through the engine's
 * click handler, and clicks report the note beneath them through signals.
 */
#include "gui/VuePage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "engine/project/AireCommande.h"
#include "engine/project/ListeScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Surface.h"

namespace {

/// The bitmap as an RGB image, through its palette (the default palette when it has none).
QImage ImageDeSurface(const Surface* surface) {
  // Only 8-bit surfaces of positive size are converted; anything else gives a null image, and the
  // view paints just its grey background.
  if (surface == nullptr || surface->width <= 0 || surface->height <= 0 || surface->depth != 8) return {};
  const Palette& palette = surface->palette != nullptr ? *surface->palette : DefaultPalette();
  QRgb couleurs[256];
  // A 256-entry lookup is built from the palette; each 16-bit channel keeps its high byte.
  for (int k = 0; k < 256; ++k) couleurs[k] = qRgb(palette[k].red >> 8, palette[k].green >> 8, palette[k].blue >> 8);
  QImage image(surface->width, surface->height, QImage::Format_RGB32);
  for (int y = 0; y < surface->height; ++y) {
    // Rows are rowBytes apart, which may exceed the width, so each row start is computed from it.
    const uint8_t* ligne = surface->pixels + static_cast<ptrdiff_t>(y) * surface->rowBytes;
    auto* sortie = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < surface->width; ++x) sortie[x] = couleurs[ligne[x]];
  }
  return image;
}

QColor CouleurEtat(EtatNote etat) {
  switch (etat) {
    // Colours come from the preferences at each paint, so a changed preference shows on the next
    // repaint.
    case EtatNote::Corrigee: return CouleurPalette(VeskPref.couleurNoteModifiee);
    case EtatNote::Rejetee: return CouleurPalette(VeskPref.couleurNoteSupprimee);
    default: return CouleurPalette(VeskPref.couleurNoteOk);
  }
}

Point PointEngine(QPoint p) {
  // The engine's Point takes v (y) before h (x); coordinates are clamped into the int16 range
  // rather than wrapped.
  return Point{static_cast<int16_t>(std::clamp(p.y(), -32768, 32767)), static_cast<int16_t>(std::clamp(p.x(), -32768, 32767))};
}

}  // namespace

VuePage::VuePage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VuePage::ChargePage() {
  // The cached reduction and the selected area belong to the previous page, so both are dropped.
  page_ = ImageDeSurface(listeFichiers.offscreenGeneral);
  reduite_ = QImage();
  aireSelectionnee_ = -1;
  MetAJourTaille();
  update();
}

void VuePage::FixeZoom(double zoom) {
  // The zoom is clamped to 0.05..8. An unchanged value returns without a repaint; a new one
  // invalidates the cached reduction and resizes the widget.
  zoom = std::clamp(zoom, 0.05, 8.0);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  reduite_ = QImage();
  MetAJourTaille();
  update();
}

void VuePage::FixeSuperpositionVisible(bool visible) {
  superpositionVisible_ = visible;
  update();
}

void VuePage::FixeSurlignage(QRect aire, float echelle) {
  surlignage_ = aire;
  // The highlight keeps its own scale; zero or below falls back to 1.
  echelleSurlignage_ = echelle > 0.0f ? echelle : 1.0f;
  update();
}

void VuePage::FixeAireSelectionnee(int16_t index) {
  aireSelectionnee_ = index;
  update();
}

void VuePage::MetAJourTaille() {
  // With no page the widget is a 200 × 200 placeholder. Otherwise it rounds up, so a 1000-pixel
  // page at zoom 0.3335 (333.5) gives 334.
  const QSize taille = page_.isNull() ? QSize(200, 200) : QSize(static_cast<int>(std::ceil(page_.width() * zoom_)),
                                                                  static_cast<int>(std::ceil(page_.height() * zoom_)));
  setFixedSize(taille);
}

int16_t VuePage::TailleFontePres(QPoint point) const {
  const PorteeScan* portees = TabPortees(pageScan);
  const float echelle = dessin_.Echelle();
  int16_t meilleure = 0;
  int distance = 1 << 30;
  for (int16_t s = 0; portees != nullptr && s < pageScan.nbPortees; ++s) {
    const Rect& a = portees[s].airePortee;
    // Each staff's middle, in record pixels, is scaled into image pixels before it is compared
    // with the point's y.
    const int milieu = static_cast<int>((a.top + a.bottom) / 2 * echelle);
    const int d = std::abs(milieu - point.y());
    if (d < distance && portees[s].hauteurFonte > 0) {
      distance = d;
      // The nearest staff with a known font size wins, and its size is scaled to image pixels.
      meilleure = static_cast<int16_t>(portees[s].hauteurFonte * echelle);
    }
  }
  // With no such staff, the fallback is four mean staff spaces times the scale, and never less
  // than 20: a spacing of 10 at scale 1.5 gives 60.
  if (meilleure == 0) meilleure = static_cast<int16_t>(std::max(20.0f, pageScan.interligneMoyenne * 4.0f * echelle));
  return meilleure;
}

// A one-click character area is a square whose side is a quarter of that font size, but never
// under kCoteMinimalAire.
int VuePage::CoteAireClic(QPoint point) const { return std::max<int>(kCoteMinimalAire, TailleFontePres(point) / 4); }

void VuePage::paintEvent(QPaintEvent* event) {
  QPainter peintre(this);
  const QRect expose = event->rect();
  // With WA_OpaquePaintEvent Qt doesn't clear the widget, so the exposed part is filled grey
  // first.
  peintre.fillRect(expose, QColor(0x80, 0x80, 0x80));
  if (page_.isNull()) return;
  // Below zoom 1, the whole page is smoothed once to the widget's size and kept until the zoom or
  // page changes. At zoom 1 or more, only the exposed part of the source is drawn, enlarged by the
  // painter.
  if (zoom_ < 1.0) {
    if (reduite_.isNull()) {
      reduite_ = page_.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    peintre.drawImage(expose.topLeft(), reduite_, expose);
  } else {
    const QRectF source(expose.left() / zoom_, expose.top() / zoom_, expose.width() / zoom_, expose.height() / zoom_);
    peintre.drawImage(QRectF(expose), page_, source);
  }
  peintre.setRenderHint(QPainter::Antialiasing);
  peintre.setRenderHint(QPainter::SmoothPixmapTransform);
  // Paint order is page, overlay, areas, then the highlight on top.
  if (superpositionVisible_) DessineSuperposition(peintre, QRectF(expose));
  DessineAires(peintre);
  if (!surlignage_.isNull()) {
    // The highlight is in record pixels of its own scale, so it is multiplied by both the zoom and
    // that scale.
    const double f = zoom_ * echelleSurlignage_;
    const QRectF r(surlignage_.left() * f, surlignage_.top() * f, surlignage_.width() * f, surlignage_.height() * f);
    peintre.fillRect(r, QColor(255, 220, 0, 60));
    peintre.setPen(QPen(QColor(230, 160, 0), 2));
    peintre.drawRect(r);
  }
}

void VuePage::DessineSuperposition(QPainter& peintre, const QRectF& expose) {
  // Scaling the painter by zoom × scale lets elements be drawn in record pixels. Pen widths
  // divided by f keep a constant screen width. The exposed rectangle is converted the same way, to
  // skip elements outside it.
  const double f = zoom_ * dessin_.Echelle();
  peintre.save();
  peintre.scale(f, f);
  const QRectF exposeRecord(expose.left() / f, expose.top() / f, expose.width() / f, expose.height() / f);
  for (const ElementDessin& e : dessin_.Elements()) {
    const QColor couleur = CouleurEtat(e.etat);
    switch (e.genre) {
      case GenreElement::Portee:
        // Only staff frames and characters are skipped outside the exposed part; all other kinds
        // are always drawn.
        if (!e.cadre.intersects(exposeRecord.toAlignedRect())) break;
        peintre.setPen(QPen(QColor(40, 120, 255, 150), 1.5 / f));
        peintre.setBrush(Qt::NoBrush);
        peintre.drawRect(e.cadre);
        break;
      case GenreElement::Systeme:
        peintre.setPen(QPen(QColor(150, 0, 200, 140), 2.0 / f, Qt::DashLine));
        peintre.setBrush(Qt::NoBrush);
        peintre.drawRect(e.cadre);
        break;
      case GenreElement::Tige:
      case GenreElement::Poutre:
        // Beams are 3 and stems 1.5 record pixels wide, but never thinner than one screen pixel.
        peintre.setPen(QPen(couleur, std::max(e.genre == GenreElement::Poutre ? 3.0 : 1.5, 1.0 / f), Qt::SolidLine, Qt::FlatCap));
        peintre.drawLine(e.ligne);
        break;
      case GenreElement::Barre:
        peintre.setPen(QPen(QColor(0, 150, 150), std::max(2.0, 1.5 / f)));
        peintre.drawLine(e.ligne);
        break;
      case GenreElement::Liaison: {
        QPainterPath chemin(e.ligne.p1());
        const QPointF milieu = (e.ligne.p1() + e.ligne.p2()) / 2;
        // The slur is a quadratic curve with its control point a sixth of the chord's length above
        // or below the midpoint, at least 6: a chord 60 long bows by 10.
        const double bombe = std::max(6.0, e.ligne.length() / 6);
        chemin.quadTo(milieu + QPointF(0, e.car ? -bombe : bombe), e.ligne.p2());
        peintre.setPen(QPen(QColor(0, 120, 0), std::max(1.5, 1.0 / f)));
        peintre.setBrush(Qt::NoBrush);
        peintre.drawPath(chemin);
        break;
      }
      default: {
        // A character the page's records place (a head, a rest, a clef) is drawn with the font's
        // origin of its glyph at the record's position, as the recognisers measured it; one the
        // drawing places itself (accidentals, dots, key, time, tuplet numbers) is centred there.
        QPoint origine;
        // Clefs, key and time signatures use a fixed blue, other characters their note state's
        // colour; each colour is a separate cache entry.
        const QImage& image = ImageCaractere(e.car, e.taille, e.genre == GenreElement::Cle || e.genre == GenreElement::Armature ||
                                                                      e.genre == GenreElement::Metrique
                                                                  ? QColor(0, 110, 200)
                                                                  : couleur,
                                             &origine);
        if (image.isNull()) break;
        const bool parOrigine = e.genre == GenreElement::Tete || e.genre == GenreElement::Silence || e.genre == GenreElement::Cle;
        const QPointF coin = parOrigine ? QPointF(e.origine - origine)
                                        : QPointF(e.origine) - QPointF(image.width() / 2.0, image.height() / 2.0);
        const QRectF cible(coin, QSizeF(image.size()));
        if (!cible.intersects(exposeRecord)) break;
        // At 75% opacity the page's own ink shows through the overlay.
        peintre.setOpacity(0.75);
        peintre.drawImage(cible, image);
        peintre.setOpacity(1.0);
        break;
      }
    }
  }
  peintre.restore();
}

void VuePage::DessineAires(QPainter& peintre) {
  // Areas belong to the current file entry; when numPage is out of range, none are drawn.
  const FichierScan* page =
      listeFichiers.numPage >= 0 && listeFichiers.numPage < listeFichiers.nbFichiers ? &EntreeFichierScan(listeFichiers.numPage) : nullptr;
  if (page == nullptr) return;
  const AireCommande* aires = TabAiresCommande(*page);
  const int16_t nb = NombreAiresCommande(*page);
  const QColor couleur = CouleurPalette(VeskPref.couleurAire);
  for (int16_t k = 0; aires != nullptr && k < nb; ++k) {
    const Rect& a = aires[k].aire;
    // Areas are kept in page-image pixels, so only the zoom scales them, not the overlay's scale.
    const QRectF r(a.left * zoom_, a.top * zoom_, (a.right - a.left) * zoom_, (a.bottom - a.top) * zoom_);
    peintre.setPen(QPen(couleur, k == aireSelectionnee_ ? 3 : 1.5));
    if (aires[k].commande == CMD_ERASE) {
      peintre.setBrush(QBrush(couleur, Qt::BDiagPattern));
    } else {
      peintre.setBrush(Qt::NoBrush);
    }
    peintre.drawRect(r);
    if (aires[k].commande == CMD_CARACTERE) {
      // A character area previews its glyph at the font size of the staff nearest its centre,
      // centred in the area and enlarged by the zoom.
      const int16_t taille = static_cast<int16_t>(TailleFontePres(QPoint((a.left + a.right) / 2, (a.top + a.bottom) / 2)));
      QPoint origine;
      const QImage& image = ImageCaractere(static_cast<int16_t>(aires[k].param), taille, couleur, &origine);
      if (!image.isNull()) {
        const QSizeF taillePeinte(image.width() * zoom_, image.height() * zoom_);
        peintre.drawImage(QRectF(r.center() - QPointF(taillePeinte.width() / 2, taillePeinte.height() / 2), taillePeinte), image);
      }
    }
    if (k == aireSelectionnee_) {
      // The grips: the 8-pixel band along each edge moves that edge.
      peintre.setBrush(couleur);
      // Each grip is a square of side g centred on a corner.
      const double g = kMargeAireCommande * zoom_ / 2;
      for (const QPointF& coin : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        peintre.drawRect(QRectF(coin - QPointF(g / 2, g / 2), QSizeF(g, g)));
      }
    }
  }
}

void VuePage::mousePressEvent(QMouseEvent* event) {
  // Only the left button acts, and only when a page is loaded.
  if (event->button() != Qt::LeftButton || page_.isNull()) return;
  setFocus();
  const QPoint point = VersImage(event->position()).toPoint();
  dernierPoint_ = point;
  glisse_ = true;
  debutGlisse_ = point;
  precedentGlisse_ = point;
  aireGlissee_ = -1;
  if (outil_ == Outil::Selection) {
    int16_t index = -1;
    int16_t bords = 0;
    // With the selection tool, a hit on an area gives its index and the edges grabbed, and starts
    // a drag of those edges.
    if (LocaliseAireCommande(PointEngine(point), &index, &bords)) {
      // A move or a resize: the undo copy and the modified mark once, when the drag starts.
      PreserveListeFichierScan(kPreserveAiresCommande);
      FixeListeModifie();
      aireGlissee_ = index;
      bordsGlisses_ = bords;
      aireSelectionnee_ = index;
      update();
      emit AiresModifiees();
      return;
    }
    // A press off every area clears the selection and reports the nearest note's text, which is
    // empty when no note is near.
    aireSelectionnee_ = -1;
    const InfoNote info = dessin_.NoteSous(QPointF(point));
    emit SymboleClique(info.texte);
    update();
  }
}

void VuePage::mouseMoveEvent(QMouseEvent* event) {
  if (page_.isNull()) return;
  const QPoint point = VersImage(event->position()).toPoint();
  dernierPoint_ = point;
  emit PointeurDeplace(point);
  // Moves only carry on a drag while the left button stays down.
  if (!glisse_ || !(event->buttons() & Qt::LeftButton)) return;
  if (aireGlissee_ >= 0 && point != precedentGlisse_) {
    // The area moves by the change since the last applied point, y first in the engine's order;
    // precedentGlisse_ advances only when the point has changed.
    DeplaceAireCommande(aireGlissee_, bordsGlisses_, static_cast<int16_t>(point.y() - precedentGlisse_.y()),
                        static_cast<int16_t>(point.x() - precedentGlisse_.x()));
    precedentGlisse_ = point;
    update();
  } else if (outil_ != Outil::Selection) {
    precedentGlisse_ = point;
    update();
  }
}

void VuePage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !glisse_) return;
  glisse_ = false;
  const QPoint point = VersImage(event->position()).toPoint();
  dernierPoint_ = point;
  // The end of an area drag signals once more, so listeners see its final place.
  if (aireGlissee_ >= 0) {
    aireGlissee_ = -1;
    emit AiresModifiees();
    return;
  }
  if (outil_ == Outil::Selection) return;
  const int16_t commande = outil_ == Outil::Effacement ? CMD_ERASE : CMD_CARACTERE;
  QPoint coin1 = debutGlisse_;
  QPoint coin2 = point;
  // Movement under 3 pixels on each axis counts as a click. The erase tool ignores clicks, while
  // the character tool makes a square around the point: a side of 12 at (100, 50) gives (94, 44)
  // to (106, 56).
  const bool clic = std::abs(point.x() - debutGlisse_.x()) < 3 && std::abs(point.y() - debutGlisse_.y()) < 3;
  if (clic) {
    if (outil_ != Outil::Caractere) return;
    // One click places the character: an area of one staff space around the point.
    const int cote = CoteAireClic(point);
    coin1 = point - QPoint(cote / 2, cote / 2);
    coin2 = coin1 + QPoint(cote, cote);
  }
  // With no character chosen, the character tool adds nothing.
  if (commande == CMD_CARACTERE && caractere_ == 0) return;
  // The engine's mouse handler adds the area spanned from the press to the release.
  Point fin = PointEngine(coin2);
  bool rendu = false;
  // The callback stands in for the mouse: it reports the end corner once, then returns false to
  // end the engine's tracking.
  const bool ajoute = DoClickAireCommande(PointEngine(coin1), MODE_AJOUTE, commande, caractere_, [&](Point& souris) {
    if (rendu) return false;
    souris = fin;
    rendu = true;
    return true;
  });
  if (ajoute) {
    const FichierScan& page = EntreeFichierScan(listeFichiers.numPage);
    // The new area is taken to be the last in the page's list, and is selected.
    aireSelectionnee_ = static_cast<int16_t>(NombreAiresCommande(page) - 1);
    emit AiresModifiees();
  }
  update();
}

void VuePage::keyPressEvent(QKeyEvent* event) {
  // Delete or Backspace removes the selected area; the selection is cleared only when the engine
  // reports the removal, and other keys go to QWidget.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && aireSelectionnee_ >= 0) {
    if (DeleteAireCommande(aireSelectionnee_)) {
      aireSelectionnee_ = -1;
      emit AiresModifiees();
      update();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}
