// The scan view: the current page as prepared, at any zoom, with the page's result drawn over it
// (Superposition), the command areas of the page and, while a run goes, the staff being analysed.
//
// The page is converted once to a Qt image when it changes; at a zoom below 1 a smoothly reduced
// copy is made once per zoom, so that a paint copies only the exposed part of an image of the
// view's own size. Page pixels are image pixels of the prepared page (the command areas' pixels).
//
// The mouse follows the active tool: the selection tool tells what a clicked symbol is and moves or
// resizes a command area by its edges (8-pixel grips, the engine's rules); the erase tool drags an
// erase area; the character tool places the chosen character with one click (an area of one staff
// space around the point) or drags its area.
#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "gui/Superposition.h"

/// The tools of the palette.
enum class Outil { Selection, Effacement, Caractere };

class VuePage : public QWidget {
  Q_OBJECT

 public:
  explicit VuePage(QWidget* parent = nullptr);

  /// Takes the page bitmap the view shows from the engine (the current page), or clears it.
  void ChargePage();
  bool APage() const { return !page_.isNull(); }
  QSize TaillePage() const { return page_.size(); }

  double Zoom() const { return zoom_; }
  void FixeZoom(double zoom);

  Superposition& Dessin() { return dessin_; }
  void FixeSuperpositionVisible(bool visible);
  bool SuperpositionVisible() const { return superpositionVisible_; }

  void FixeOutil(Outil outil) { outil_ = outil; }
  Outil OutilActif() const { return outil_; }
  void FixeCaractere(int16_t car) { caractere_ = car; }
  int16_t Caractere() const { return caractere_; }

  /// The staff under analysis, in page-record pixels of a page reduced by `echelle`; empty: none.
  void FixeSurlignage(QRect aire, float echelle);

  /// Last point of the pointer over the page, image pixels.
  QPoint DernierPoint() const { return dernierPoint_; }
  /// Index of the selected command area, -1 when none.
  int16_t AireSelectionnee() const { return aireSelectionnee_; }
  void FixeAireSelectionnee(int16_t index);

  /// Page pixels of a point of the widget, and back.
  QPointF VersImage(QPointF pointVue) const { return pointVue / zoom_; }
  QPointF VersVue(QPointF pointImage) const { return pointImage * zoom_; }

  /// Side of the area a one-click placement makes: one staff space of the staff under `point`
  /// (at least 8 pixels).
  int CoteAireClic(QPoint point) const;

 signals:
  /// A click of the selection tool on a symbol (empty text: on no symbol).
  void SymboleClique(const QString& texte);
  /// A command area was added, moved, resized or deleted.
  void AiresModifiees();
  /// The pointer moved over the page (image pixels).
  void PointeurDeplace(QPoint point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void MetAJourTaille();
  void DessineSuperposition(class QPainter& peintre, const QRectF& expose);
  void DessineAires(class QPainter& peintre);
  int16_t TailleFontePres(QPoint point) const;

  QImage page_;
  QImage reduite_;  // page_ at zoom_ when zoom_ < 1
  double zoom_ = 1.0;
  Superposition dessin_;
  bool superpositionVisible_ = true;
  Outil outil_ = Outil::Selection;
  int16_t caractere_ = 0;
  QRect surlignage_;
  float echelleSurlignage_ = 1.0f;
  QPoint dernierPoint_;
  // Mouse drag.
  bool glisse_ = false;
  QPoint debutGlisse_;
  QPoint precedentGlisse_;
  int16_t aireGlissee_ = -1;
  int16_t bordsGlisses_ = 0;
  int16_t aireSelectionnee_ = -1;
};
