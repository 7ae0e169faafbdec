// A page engraved in code with the music font, for the tests that run the whole page pipeline on
// real glyphs: five-line staves, clefs, keys, times, notes with stems, beams, dots, slurs, tuplet
// numbers, bar lines, repeat signs and system braces, written as an 8-bit BMP.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/frame/PoliceMusique.h"
#include "engine/records/Sonata.h"
#include "engine/storage/Offscreen.h"
#include "engine/symbols/CaractereFonte.h"
#include "support/PoliceEssai.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Surface.h"

class PageGravee {
 public:
  static constexpr int kInterligne = 20;  // a 7 mm staff scanned at 300 dpi
  static constexpr int kEpaisseurTige = 2;
  static constexpr int kEpaisseurBarre = 10;    // beams: half a staff space
  static constexpr int kLongueurTige = 70;      // three and a half staff spaces

  /// A blank page; staff lines `epaisseurLigne` rows thick (2: a 0.1-space line at 300 dpi).
  PageGravee(int largeur, int hauteur, int epaisseurLigne = 2) : epaisseurLigne_(epaisseurLigne) {
    InitCouleurs();
    page_ = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
    EraseSurface(*page_, idxCouleurBlanc);
    taille_ = DetermineHauteurFonte(static_cast<float>(kInterligne));
  }
  ~PageGravee() { DisposeOffscreen(&page_); }
  PageGravee(const PageGravee&) = delete;
  PageGravee& operator=(const PageGravee&) = delete;

  /// A staff whose top line is row `haut`, its lines from column `gauche` to `droite`.
  /// \return its index.
  int Portee(int haut, int gauche, int droite) {
    for (int k = 0; k < 5; ++k) Noircit(gauche, haut + k * kInterligne, droite, haut + k * kInterligne + epaisseurLigne_);
    portees_.push_back({haut, gauche, droite});
    return static_cast<int>(portees_.size()) - 1;
  }
  /// Row of staff position `p` (half staff spaces from the top line, downwards) on staff `s`.
  int Y(int s, int p) const { return portees_[s].haut + p * kInterligne / 2 + epaisseurLigne_ / 2; }
  int Haut(int s) const { return portees_[s].haut; }
  int Gauche(int s) const { return portees_[s].gauche; }
  int Bas(int s) const { return portees_[s].haut + 4 * kInterligne + epaisseurLigne_; }

  /// Draws character `car` with its origin at (h, v) as the font module defines it. \return its ink.
  Rect Car(int16_t car, int h, int v) {
    Rect boite{};
    EXPECT_TRUE(DessineCaractereMusique(VueOffscreen(page_), car, taille_, static_cast<int16_t>(h),
                                        static_cast<int16_t>(v), &boite));
    return boite;
  }
  /// Draws `car` with its ink centred on row v (time digits, C signs). \return its ink.
  Rect CarCentre(int16_t car, int h, int v) {
    Rect boite{};
    OffscreenPtr seul = GetOffscreenCar(car, taille_, &boite);
    if (seul != nullptr) DisposeOffscreen(&seul);
    const int centre = (boite.top + boite.bottom) / 2 - kOrigineOffscreenCar;
    return Car(car, h, v - centre);
  }

  /// The G clef on staff s from column h. \return the column after it.
  int CleSol(int s, int h) { return Car(SONATA_CLE_SOL, h, Y(s, 4)).right; }
  int CleFa(int s, int h) { return Car(SONATA_CLE_FA, h, Y(s, 4)).right; }
  /// A key of `car` at staff positions `positions` from column h. \return the column after it.
  int Armature(int s, int16_t car, const std::vector<int>& positions, int h) {
    for (const int p : positions) h = Car(car, h, Y(s, p)).right + kInterligne / 3;
    return h;
  }
  /// A time signature of two digits from column h. \return the column after it.
  int Metrique(int s, int16_t haut, int16_t bas, int h) {
    const Rect a = CarCentre(haut, h, Y(s, 2));
    const Rect b = CarCentre(bas, h, Y(s, 6));
    return std::max(a.right, b.right);
  }

  /// A head of `car` (SONATA_CORPS_NOIRE, SONATA_CORPS_BLANCHE, SONATA_RONDE) at position p with its
  /// left edge at h. \return its ink.
  Rect Tete(int s, int16_t car, int p, int h) { return Car(car, h, Y(s, p)); }
  /// A stem beside `tete`: up on its right edge or down on its left edge, from the head's middle
  /// row to `bout`. \return the stem's column.
  int Tige(const Rect& tete, bool montante, int bout) {
    const int milieu = (tete.top + tete.bottom) / 2;
    const int x = montante ? tete.right - kEpaisseurTige : tete.left;
    Noircit(x, std::min(milieu, bout), x + kEpaisseurTige, std::max(milieu, bout));
    return x;
  }
  /// A beam from the stem at x0 to the stem at x1, its outer edge from row v0 to row v1 (a beam of
  /// stems up hangs below that edge, one of stems down sits above it).
  void Barre(int x0, int v0, int x1, int v1, bool montante) {
    for (int x = x0; x < x1 + kEpaisseurTige; ++x) {
      const double t = x1 == x0 ? 0.0 : static_cast<double>(x - x0) / (x1 - x0);
      const int v = static_cast<int>(std::lround(v0 + t * (v1 - v0)));
      if (montante) {
        Noircit(x, v, x + 1, v + kEpaisseurBarre);
      } else {
        Noircit(x, v - kEpaisseurBarre, x + 1, v);
      }
    }
  }
  /// A dot in the space at position p (odd positions are spaces), its left edge at h.
  void Point(int s, int p, int h) { Car(SONATA_POINTE, h, Y(s, p)); }
  /// A slur from (x0, v0) to (x1, v1) bulging by `fleche` rows (negative: upwards), thickest in
  /// its middle.
  void Liaison(int x0, int v0, int x1, int v1, int fleche) {
    for (int x = x0; x <= x1; ++x) {
      const double t = static_cast<double>(x - x0) / std::max(1, x1 - x0);
      const double milieu = v0 + t * (v1 - v0) + 4.0 * fleche * t * (1.0 - t);
      const double epaisseur = 1.0 + 3.0 * 4.0 * t * (1.0 - t);
      Noircit(x, static_cast<int>(milieu - epaisseur / 2), x + 1, static_cast<int>(milieu + epaisseur / 2) + 1);
    }
  }
  /// A thin bar line through the staves `s0` to `s1` at column h.
  void BarreMesure(int s0, int s1, int h, int epaisseur = 3) { Noircit(h, Haut(s0), h + epaisseur, Bas(s1)); }
  /// A repeat start at column h over staff s: a thick line of 0.6 staff space, a thin line, two
  /// dots. \return the column after it.
  int DebutRepetition(int s, int h) {
    Noircit(h, Haut(s), h + 12, Bas(s));
    Noircit(h + 18, Haut(s), h + 21, Bas(s));
    for (const int p : {3, 5}) {
      const int cx = h + 30;
      const int cy = Y(s, p);
      for (int y = cy - 4; y <= cy + 4; ++y) {
        for (int x = cx - 4; x <= cx + 4; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 16) Noircit(x, y, x + 1, y + 1);
        }
      }
    }
    return h + 34;
  }
  /// A brace left of column h from the top of staff s0 to the bottom of staff s1, drawn like an
  /// engraved one: two thin arms, at most 0.3 staff space thick, curving out to a point between
  /// the staves.
  void Accolade(int s0, int s1, int h) {
    const int y0 = Haut(s0);
    const int y1 = Bas(s1);
    const double demi = (y1 - y0) / 2.0;
    int precedent = -1;
    for (int y = y0; y < y1; ++y) {
      const double t = std::abs(y - y0 - demi) / demi;  // 1 at the ends, 0 at the point
      const int centre = h - 10 - static_cast<int>(10 * std::pow(1.0 - t, 4)) + static_cast<int>(4 * std::pow(t, 6));
      const int epaisseur = 2 + static_cast<int>(4 * std::sin(t * M_PI));
      const int gauche = std::min(centre, precedent < 0 ? centre : precedent) - epaisseur / 2;
      const int droite = std::max(centre, precedent < 0 ? centre : precedent) - epaisseur / 2 + epaisseur;
      Noircit(gauche, y, droite, y + 1);
      precedent = centre;
    }
  }
  void Noircit(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min<int>(x1, page_->width);
    y1 = std::min<int>(y1, page_->height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) page_->pixels[static_cast<size_t>(y) * page_->rowBytes + x] = idxCouleurNoir;
    }
  }

  /// Writes the page into a test folder of that name. \return its path.
  std::string Ecrit(const std::string& nom) const {
    const std::string chemin = MakeTestFolder(nom) + "/page.bmp";
    EXPECT_TRUE(WriteBmp8(chemin, *page_));
    return chemin;
  }
  int16_t taille() const { return taille_; }
  OffscreenPtr page() const { return page_; }

 private:
  struct Lignes {
    int haut, gauche, droite;
  };
  int epaisseurLigne_ = 2;
  OffscreenPtr page_ = nullptr;
  int16_t taille_ = 0;
  std::vector<Lignes> portees_;
};
