#include "engine/staff/RechercheLignesVert.h"

#include <algorithm>

#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/Memory.h"
#include "toolbox/Alert.h"

namespace {

/// What a trace in one direction found: the row it ended on, the sum of the row widths it met and
/// the smallest and largest columns it reached.
struct Trace {
  int fin = 0;
  int64_t sommeLargeurs = 0;
  int xMin = 0;
  int xMax = 0;
};

/// Width of the black run through (x, y): counted right from x and left from x - 1, each side
/// stopping at the first pixel that is not ink or at the edge of the view. The count stops past
/// `plafond`: a wider run only needs to be known as too wide (every pixel of a beam or a head
/// starts a trace, and counting its whole width each time made the search quadratic in it).
int LargeurRangee(const VueImage& image, int x, int y, int plafond) {
  if (!image.Contient(x, y)) return 0;
  const uint8_t* ligne = image.Ligne(y);
  int largeur = 0;
  for (int xx = x; xx < image.largeur && ligne[xx] == idxCouleurNoir && largeur <= plafond; ++xx) ++largeur;
  for (int xx = x - 1; xx >= 0 && ligne[xx] == idxCouleurNoir && largeur <= plafond; --xx) ++largeur;
  return largeur;
}

/// Follows the ink from (x, y) upward (sens -1) or downward (sens +1). A row wider than
/// `epaisseurMax` ends the trace on that row without adding its width; otherwise the next ink
/// within `ecartMax` rows (straight on, else one column left, else one column right) continues it.
Trace TraceDansUnSens(const VueImage& image, int x, int y, int sens, int epaisseurMax, int ecartMax) {
  Trace trace;
  trace.xMin = x;
  trace.xMax = x;
  for (;;) {
    const int largeur = LargeurRangee(image, x, y, epaisseurMax);
    if (largeur == 0 || largeur > epaisseurMax) break;
    trace.sommeLargeurs += largeur;
    bool suite = false;
    for (int k = 1; k <= ecartMax && !suite; ++k) {
      const int r = y + sens * k;
      if (r < 0 || r >= image.hauteur) break;
      int xSuite = x;
      if (image.Noir(x, r)) {
        xSuite = x;
      } else if (image.Noir(x - 1, r)) {
        xSuite = x - 1;
      } else if (image.Noir(x + 1, r)) {
        xSuite = x + 1;
      } else {
        continue;
      }
      x = xSuite;
      y = r;
      trace.xMin = std::min(trace.xMin, x);
      trace.xMax = std::max(trace.xMax, x);
      suite = true;
    }
    if (!suite) break;
  }
  trace.fin = y;
  return trace;
}

/// Tolerance zone of the line at column x from row haut over longueur rows (bottom and right
/// exclusive, as every rectangle).
struct Zone {
  int haut, gauche, bas, droite;
};
Zone ZoneLigne(int x, int haut, int longueur, float toleranceX, float toleranceY) {
  return Zone{static_cast<int>(haut - toleranceY), static_cast<int>(x - toleranceX),
              static_cast<int>(haut + longueur + toleranceY), static_cast<int>(x + toleranceX)};
}
bool ZonesSeCoupent(const Zone& a, const Zone& b) {
  return a.gauche < b.droite && b.gauche < a.droite && a.haut < b.bas && b.haut < a.bas;
}

bool AjouteLigne(PorteeScan& portee, const LigneVertScan& ligne) {
  const size_t taille = sizeof(LigneVertScan) * static_cast<size_t>(portee.nbLignesVerticales + 1);
  if (portee.tabLignesVert == nullptr) {
    portee.tabLignesVert = NewHandleClear(taille);
    if (portee.tabLignesVert == nullptr) return false;
  } else if (!RetailleHandle(portee.tabLignesVert, taille)) {
    return false;
  }
  TabLignesVert(portee)[portee.nbLignesVerticales++] = ligne;
  return true;
}

/// Paints columns x .. x + largeur - 1 of rows haut .. haut + longueur - 1 white, clipped to `image`.
void PeintBlanc(const VueImage& image, int x, int haut, int largeur, int longueur) {
  const int x0 = std::max(x, 0);
  const int x1 = std::min(x + largeur, static_cast<int>(image.largeur));
  const int y0 = std::max(haut, 0);
  const int y1 = std::min(haut + longueur, static_cast<int>(image.hauteur));
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) std::fill(image.Ligne(y) + x0, image.Ligne(y) + x1, idxCouleurBlanc);
}

int16_t VersInt16(int64_t valeur) {
  return static_cast<int16_t>(std::clamp<int64_t>(valeur, INT16_MIN, INT16_MAX));
}

}  // namespace

bool EnregistreLigneVerticale(PorteeScan& portee, int16_t x, int16_t haut, int16_t longueur, int16_t epaisseur,
                              float toleranceX, float toleranceY, int16_t derive) {
  const Zone zone = ZoneLigne(x, haut, longueur, toleranceX, toleranceY);
  LigneVertScan* lignes = TabLignesVert(portee);
  for (int16_t k = 0; k < portee.nbLignesVerticales && lignes != nullptr; ++k) {
    LigneVertScan& ancienne = lignes[k];
    if (!ZonesSeCoupent(zone, ZoneLigne(ancienne.pos.h, ancienne.pos.v, ancienne.hauteur, toleranceX, toleranceY))) continue;
    // The union of both one-pixel-wide spans; the older line keeps its width. The drift stays the
    // larger of the two traces' own: two close parallel strokes (a double bar line) do not lean.
    ancienne.derive = std::max(ancienne.derive, derive);
    const int bas = std::max(ancienne.pos.v + ancienne.hauteur, haut + longueur);
    ancienne.pos.h = std::min(ancienne.pos.h, x);
    ancienne.pos.v = std::min(ancienne.pos.v, haut);
    ancienne.hauteur = VersInt16(bas - ancienne.pos.v);
    return true;
  }
  LigneVertScan nouvelle;
  nouvelle.type = PAS_DE_QUEUE;
  nouvelle.pos = Point{haut, x};
  nouvelle.hauteur = longueur;
  nouvelle.epaisseur = std::max<int16_t>(epaisseur, 1);
  nouvelle.derive = std::max<int16_t>(derive, 0);
  return AjouteLigne(portee, nouvelle);
}

bool RechercheLignesVerticales(const VueImage& copie, PorteeScan& portee, const ParamCalcul& param) {
  if (copie.Vide()) return true;
  const float interligne = portee.interligne;
  const int epaisseurMax = static_cast<int>(interligne * param.LigneVertEpaisseurLimite);
  const int ecartMax = static_cast<int>(interligne * param.LigneVertDistanceMaxSansPoint);
  const float longueurMin = interligne * param.LigneVertHauteurMinimale;
  const float toleranceX = interligne * param.LigneVertToleranceLigneConfonduesX;
  const float toleranceY = interligne * param.LigneVertToleranceLigneConfonduesY;

  for (int y = 0; y < copie.hauteur; ++y) {
    const uint8_t* ligne = copie.Ligne(y);
    for (int x = 0; x < copie.largeur; ++x) {
      if (ligne[x] != idxCouleurNoir) continue;
      // A start on a run too wide (a head, a beam) ends both traces at once: no line of positive
      // length starts there.
      if (longueurMin > 0.0f && LargeurRangee(copie, x, y, epaisseurMax) > epaisseurMax) continue;
      const Trace haut = TraceDansUnSens(copie, x, y, -1, epaisseurMax, ecartMax);
      const Trace bas = TraceDansUnSens(copie, x, y, +1, epaisseurMax, ecartMax);
      const int longueur = bas.fin - haut.fin;
      if (static_cast<float>(longueur) < longueurMin) continue;  // too short: left in the copy
      // A minimum length of 0 lets a single row through: its mean width divides by 1.
      const int64_t largeur = (haut.sommeLargeurs + bas.sommeLargeurs) / std::max(longueur, 1);
      const int xLigne = std::min(haut.xMin, bas.xMin);
      const int derive = std::max(haut.xMax, bas.xMax) - xLigne;
      if (!EnregistreLigneVerticale(portee, VersInt16(xLigne), VersInt16(haut.fin), VersInt16(longueur),
                                    VersInt16(largeur), toleranceX, toleranceY, VersInt16(derive))) {
        return false;
      }
      PeintBlanc(copie, xLigne, haut.fin, static_cast<int>(std::max<int64_t>(largeur, 1)), longueur);
    }
  }
  return true;
}

bool DoRechercheLignesVerticales() {
  const int16_t portee = pageScan.indexPortee;
  if (pageScan.offscreenPortee == nullptr || portee < 0 || portee >= pageScan.nbPortees) return false;
  OffscreenPtr copie = DupliqueOffscreen(pageScan.offscreenPortee);
  if (copie == nullptr) return false;
  PorteeScan& staff = PorteeScanIndex(portee);
  LibereTable(&staff.tabLignesVert, &staff.nbLignesVerticales);
  const bool ok = RechercheLignesVerticales(VueOffscreen(copie), staff, listeFichiers.paramCalcul);
  DisposeOffscreen(&copie);
  return ok;
}

void SetTypeLigneVert(int16_t portee, int16_t index, int16_t type) {
  if (portee < 0 || portee >= pageScan.nbPortees) {
    Collapse("SetTypeLigneVert");
    return;
  }
  PorteeScan& staff = PorteeScanIndex(portee);
  LigneVertScan* lignes = TabLignesVert(staff);
  if (lignes == nullptr || index < 0 || index >= staff.nbLignesVerticales) {
    Collapse("SetTypeLigneVert");
    return;
  }
  lignes[index].type = type;
}

void SetTypeLigneVertZoneX(int16_t portee, int16_t xMin, int16_t xMax, int16_t type) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& staff = PorteeScanIndex(portee);
  LigneVertScan* lignes = TabLignesVert(staff);
  for (int16_t k = 0; k < staff.nbLignesVerticales && lignes != nullptr; ++k) {
    if (lignes[k].pos.h >= xMin && lignes[k].pos.h <= xMax) lignes[k].type = type;
  }
}

void LibereTabLigneVertPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereTable(&p.tabLignesVert, &p.nbLignesVerticales);
}
