// Cleaned staff strips drawn in code for the recogniser tests: a strip of known interline whose
// staff's first line lies at a known row (the lines themselves are already removed), shapes drawn
// in black (filled ellipses, rings, bars, characters of the music font), cut into shape graphs,
// and the per-kind search loop that calls one recogniser on one graph until it has nothing more
// to report.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/GraphElt.h"
#include "engine/records/PorteeScan.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/CaractereFonte.h"
#include "engine/symbols/ExtraitFormes.h"
#include "toolbox/Memory.h"
#include "toolbox/Surface.h"

/// One occurrence a recogniser reported.
struct Occurrence {
  int16_t prob = 0;
  Point pos;
};

using Recogniseur = int16_t (*)(GraphElt*, float, Point*);

/// The per-kind search on one graph: activate it, then call the recogniser until it reports 0 or
/// the graph becomes inactive. The loop stops after 64 calls in case a recogniser never ends.
inline std::vector<Occurrence> RechercheSurGraphe(Recogniseur recogniseur, GraphElt* graphe, float interligne) {
  std::vector<Occurrence> occurrences;
  if (graphe == nullptr) return occurrences;
  SetActiviteGraphe(graphe, 1);
  for (int appel = 0; appel < 64; ++appel) {
    Occurrence o;
    o.prob = recogniseur(graphe, interligne, &o.pos);
    if (o.prob != 0) occurrences.push_back(o);
    if (o.prob == 0 || !graphe->actif) return occurrences;
  }
  ADD_FAILURE() << "the recogniser never stopped reporting";
  return occurrences;
}

/// A staff strip of `largeur` x `hauteur` pixels, white, whose staff has five lines `interligne`
/// apart, the first at strip row `yPremiereLigne`, the same across the strip. The strip is the
/// staff's area of the page, cut at page row `hautBande` and page column `gaucheBande`; everything
/// drawn and measured is in strip coordinates.
class BandeDessinee {
 public:
  BandeDessinee(int16_t largeur, int16_t hauteur, float interligne, double yPremiereLigne, int16_t hautBande = 0,
                int16_t gaucheBande = 0)
      : interligne_(interligne) {
    InitCouleurs();
    offscreen_ = CreeOffscreen(largeur, hauteur, 8);
    if (offscreen_ != nullptr) EraseSurface(*offscreen_, idxCouleurBlanc);
    const Rect aire{hautBande, gaucheBande, static_cast<int16_t>(hautBande + hauteur),
                    static_cast<int16_t>(gaucheBande + largeur)};
    const double yPage = hautBande + yPremiereLigne;
    portee_.airePorteeDansOffscreenGeneral = aire;
    portee_.airePorteeAnalyse = aire;
    portee_.airePortee = Rect{static_cast<int16_t>(yPage), aire.left, static_cast<int16_t>(yPage + 4 * interligne),
                              aire.right};
    portee_.nbLignes = 5;
    portee_.interligne = interligne;
    portee_.nbPointLigne = 2;
    portee_.tabPointLigne = NewHandleClear(2 * sizeof(PointLigne));
    auto* points = TabPointLigne(portee_);
    points[0] = PointLigne{1, static_cast<float>(aire.left), static_cast<float>(yPage), interligne};
    points[1] = PointLigne{1, static_cast<float>(aire.right), static_cast<float>(yPage), interligne};
  }
  ~BandeDessinee() {
    LibereTableauGraphes(table_);
    if (offscreen_ != nullptr) DisposeOffscreen(&offscreen_);
    LiberePorteeScan(portee_);
  }
  BandeDessinee(const BandeDessinee&) = delete;
  BandeDessinee& operator=(const BandeDessinee&) = delete;

  float Interligne() const { return interligne_; }
  const PorteeScan& Portee() const { return portee_; }
  TableGraphes& Table() { return table_; }

  void Pixel(int x, int y) {
    if (x >= 0 && y >= 0 && x < offscreen_->width && y < offscreen_->height) {
      offscreen_->pixels[static_cast<size_t>(y) * offscreen_->rowBytes + x] = idxCouleurNoir;
    }
  }
  void Efface(int x, int y) {
    if (x >= 0 && y >= 0 && x < offscreen_->width && y < offscreen_->height) {
      offscreen_->pixels[static_cast<size_t>(y) * offscreen_->rowBytes + x] = idxCouleurBlanc;
    }
  }
  /// Fills columns x0..x1-1 of rows y0..y1-1.
  void Rectangle(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) Pixel(x, y);
    }
  }
  /// Fills the ellipse of centre (cx, cy), half-axes a (along the axis rising at `angle` degrees
  /// from the horizontal, towards the upper right) and b.
  void Ellipse(double cx, double cy, double a, double b, double angle) { Trace(cx, cy, a, b, angle, true); }
  /// Clears the same ellipse.
  void EffaceEllipse(double cx, double cy, double a, double b, double angle) { Trace(cx, cy, a, b, angle, false); }

  /// Copies the black pixels of `image` onto the strip, its pixel (0, 0) at strip (x, y).
  void Colle(OffscreenPtr image, int x, int y) {
    for (int yy = 0; yy < image->height; ++yy) {
      const uint8_t* ligne = image->pixels + static_cast<size_t>(yy) * image->rowBytes;
      for (int xx = 0; xx < image->width; ++xx) {
        if (ligne[xx] == idxCouleurNoir) Pixel(x + xx, y + yy);
      }
    }
  }

  /// Draws character `car` of the music font at font size `taille` (a staff space is a quarter of
  /// it) with its origin at strip (x, y). False when the music font is missing.
  bool Glyphe(int16_t car, int16_t taille, int x, int y) {
    std::string message;
    if (!PoliceMusiqueDisponible(&message)) return false;
    Rect boite;
    OffscreenPtr glyphe = GetOffscreenCar(car, taille, &boite);
    if (glyphe == nullptr) return false;
    Colle(glyphe, x - kOrigineOffscreenCar, y - kOrigineOffscreenCar);
    DisposeOffscreen(&glyphe);
    return true;
  }

  /// Cuts the strip into graphs.
  bool Coupe() { return ConstruitTableauGraphes(VueOffscreen(offscreen_), portee_, table_); }
  /// The first graph whose bound holds (x, y), null when none.
  GraphElt* Graphe(int x, int y) {
    return RechercheGrapheSelonPoint(table_, static_cast<int16_t>(x), static_cast<int16_t>(y));
  }

 private:
  void Trace(double cx, double cy, double a, double b, double angle, bool noir) {
    const double t = angle * std::numbers::pi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double r = std::max(a, b) + 1;
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y) {
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
        const double dx = x - cx;
        const double dy = y - cy;
        const double u = dx * c - dy * s;
        const double v = dx * s + dy * c;
        if ((u * u) / (a * a) + (v * v) / (b * b) > 1.0) continue;
        if (noir) {
          Pixel(x, y);
        } else {
          Efface(x, y);
        }
      }
    }
  }

  float interligne_;
  OffscreenPtr offscreen_ = nullptr;
  PorteeScan portee_;
  TableGraphes table_;
};
