#include "engine/music/RechercheLiaisons.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/frame/Status.h"
#include "engine/records/PageScan.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"

void LibereTabLiaisonPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) return;
  PorteeScan& p = PorteeScanIndex(portee);
  LibereTable(&p.liaisons, &p.nbLiaisons);
}

namespace {

/// Identifier of the next slur tied to notes; one counter for the whole run.
int32_t idLiaison = 1;

/// What one trace covered.
struct Trace {
  int16_t xFin = 0;          // column after the last run
  int16_t yFin = 0;          // top of the last run
  int hautMin = INT_MAX;     // highest run top
  int hautMax = INT_MIN;     // lowest run top
  int basMax = INT_MIN;      // lowest painted row
};

/// Longest stretch, in staff spaces, of a trace's columns whose run is only staff line (white in
/// the strip without lines): a slur crossing a line at a slant keeps ink off the line within it,
/// a trace running on longer has left its curve and follows the line.
constexpr double kMaxColonnesSurLigne = 0.5;

/// True when one of the rows haut .. haut + t - 1 of column x is black in `sansLignes`.
bool EncreHorsLigne(const VueImage& sansLignes, int x, int haut, int t) {
  if (x < 0 || x >= sansLignes.largeur) return false;
  for (int r = std::max(haut, 0); r < haut + t && r < sansLignes.hauteur; ++r) {
    if (sansLignes.Noir(x, r)) return true;
  }
  return false;
}

/// Follows a thin curve to the right from the black pixel (x, y) of `copie`, painting each column
/// run it takes in idxCouleurVert. A run must be at least one and less than `tol` pixels tall;
/// the next run is the first black pixel of the next column within `tol` rows starting half a
/// tolerance above the current top (never above the first row), and the trace stops at the right
/// edge. `sansLignes` is the same strip without its staff lines: the trace ends after its last
/// column with ink off the lines, and stops once more than kMaxColonnesSurLigne spaces of its runs
/// lie on lines only (so a curve meeting a line, a flag at the top of a stem for one, is not
/// carried along the line into a long slur).
Trace TraceLiaison(const VueImage& copie, const VueImage& sansLignes, int x, int y, double tol, double interligne) {
  Trace trace;
  trace.yFin = static_cast<int16_t>(y);
  Trace retenue = trace;  // the trace up to its last column with ink off the lines
  retenue.xFin = static_cast<int16_t>(x);
  const double maxSurLigne = kMaxColonnesSurLigne * interligne;
  int surLigne = 0;
  int cx = x;
  int cy = y;
  for (;;) {
    int16_t haut = 0;
    const int t = CalculeEpaisseurVerticaleBornee(copie, cx, cy, static_cast<int>(std::ceil(tol)), &haut);
    if (t < 1 || t >= tol) break;
    trace.hautMin = std::min<int>(trace.hautMin, haut);
    trace.hautMax = std::max<int>(trace.hautMax, haut);
    trace.basMax = std::max(trace.basMax, haut + t - 1);
    trace.yFin = haut;
    for (int r = haut; r < haut + t; ++r) copie.Ligne(r)[cx] = idxCouleurVert;
    if (EncreHorsLigne(sansLignes, cx, haut, t)) {
      surLigne = 0;
      retenue = trace;
      retenue.xFin = static_cast<int16_t>(cx + 1);
    } else if (++surLigne > maxSurLigne) {
      break;
    }
    ++cx;
    if (cx >= copie.largeur) break;
    const int debut = static_cast<int>(haut - 0.5 * tol);
    int suivant = -1;
    for (int r = std::max(debut, 0); r - debut < tol && r < copie.hauteur; ++r) {
      if (copie.Noir(cx, r)) {
        suivant = r;
        break;
      }
    }
    if (suivant < 0) break;
    cy = suivant;
  }
  return retenue;
}

bool AjouteRecordLiaison(PorteeScan& portee, const LiaisonScan& liaison) {
  const size_t taille = sizeof(LiaisonScan) * static_cast<size_t>(portee.nbLiaisons + 1);
  if (portee.liaisons == nullptr) {
    portee.liaisons = NewHandleClear(taille);
    if (portee.liaisons == nullptr) return false;
  } else if (!RetailleHandle(portee.liaisons, taille)) {
    return false;
  }
  TabLiaisons(portee)[portee.nbLiaisons++] = liaison;
  return true;
}

/// Whitens in `bande` every pixel the trace painted in `copie` (inside the box of its runs) and
/// appends the slur to the staff.
bool AjouteLiaison(const VueImage& copie, const VueImage& bande, PorteeScan& portee, int x, int y,
                   const Trace& trace, uint8_t auDessus) {
  const int x1 = std::min<int>({trace.xFin, copie.largeur, bande.largeur});
  const int y1 = std::min<int>({trace.basMax + 1, copie.hauteur, bande.hauteur});
  for (int r = std::max(trace.hautMin, 0); r < y1; ++r) {
    const uint8_t* source = copie.Ligne(r);
    uint8_t* cible = bande.Ligne(r);
    for (int c = std::max(x, 0); c < x1; ++c) {
      if (source[c] == idxCouleurVert) cible[c] = idxCouleurBlanc;
    }
  }
  LiaisonScan liaison;
  liaison.auDessus = auDessus;
  liaison.ptDep = Point{static_cast<int16_t>(y), static_cast<int16_t>(x)};
  liaison.ptFin = Point{trace.yFin, trace.xFin};
  return AjouteRecordLiaison(portee, liaison);
}

/// Index of the note whose slur start (`debut`) or end is free and that lies nearest below the end
/// point `pt` of a slur above (above it for a slur below), within three spaces across and between
/// one pixel and two spaces vertically; the first of equals; -1 when none.
int RechercheNoteLiaison(const PorteeScan& portee, Point pt, uint8_t auDessus, bool debut) {
  const NoteScan* notes = TabNotes(portee);
  if (notes == nullptr) return -1;
  const double i = portee.interligne;
  int meilleure = -1;
  int meilleurEcart = INT_MAX;
  for (int n = 0; n < portee.nbNotes; ++n) {
    const NoteScan& note = notes[n];
    if (note.valide != kNoteValide) continue;
    if ((debut ? note.liaisonDebut : note.liaisonFin).idLiaison != 0) continue;
    if (std::abs(note.ptPos.h - pt.h) >= 3.0 * i) continue;
    const int ecart = auDessus ? note.ptPos.v - pt.v : pt.v - note.ptPos.v;
    if (ecart < 1 || ecart >= 2.0 * i) continue;
    if (ecart < meilleurEcart) {
      meilleurEcart = ecart;
      meilleure = n;
    }
  }
  return meilleure;
}

}  // namespace

void RazIdLiaison() { idLiaison = 1; }

bool RechercheLiaisons(const VueImage& copie, const VueImage& bande, PorteeScan& portee) {
  if (copie.Vide()) return true;
  const double i = portee.interligne;
  const double tol = 0.5 * i;
  for (int x = 0; x < copie.largeur; ++x) {
    const double y1 = CalculePremiereLignePortee(portee, static_cast<int16_t>(x));
    const int finHaut = std::clamp(static_cast<int>(y1 - 0.5 * i), 0, static_cast<int>(copie.hauteur));
    const int debutBas = std::clamp(static_cast<int>(y1 + 4.5 * i), 0, static_cast<int>(copie.hauteur));
    const struct {
      int debut, fin;
      uint8_t auDessus;
    } zones[2] = {{0, finHaut, 1}, {debutBas, copie.hauteur, 0}};
    for (const auto& zone : zones) {
      for (int y = zone.debut; y < zone.fin; ++y) {
        if (!copie.Noir(x, y)) continue;
        const Trace trace = TraceLiaison(copie, bande, x, y, tol, i);
        if (trace.xFin - x < 1.5 * i || trace.hautMax - trace.hautMin < 0.5 * i) continue;
        if (!AjouteLiaison(copie, bande, portee, x, y, trace, zone.auDessus)) return false;
      }
    }
  }
  return true;
}

bool DoRechercheLiaisons() {
  const int16_t s = pageScan.indexPortee;
  if (s < 0 || s >= pageScan.nbPortees) return true;
  LibereTabLiaisonPortee(s);
  if (!listeFichiers.configCalcul.autoriserLiaisons) return true;
  if (pageScan.offscreenLignes == nullptr) return false;
  OffscreenPtr copie = DupliqueOffscreen(pageScan.offscreenLignes);
  if (copie == nullptr) return false;
  const bool ok = RechercheLiaisons(VueOffscreen(copie), VueOffscreen(pageScan.offscreenPortee), PorteeScanIndex(s));
  DisposeOffscreen(&copie);
  return ok;
}

bool AppliqueLiaisons(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  const LiaisonScan* liaisons = TabLiaisons(portee);
  if (notes == nullptr || liaisons == nullptr) return true;
  for (int k = 0; k < portee.nbLiaisons; ++k) {
    if (BreakUtilisateur()) return false;
    const LiaisonScan& liaison = liaisons[k];
    bool attachee = false;
    for (const bool debut : {true, false}) {
      const Point pt = debut ? liaison.ptDep : liaison.ptFin;
      const int n = RechercheNoteLiaison(portee, pt, liaison.auDessus, debut);
      if (n < 0) continue;
      LiaisonNote& bout = debut ? notes[n].liaisonDebut : notes[n].liaisonFin;
      bout.idLiaison = static_cast<int16_t>(idLiaison);
      bout.pos = pt;
      bout.audessus = liaison.auDessus;
      attachee = true;
    }
    if (attachee) ++idLiaison;
  }
  return true;
}

bool AppliqueLiaisonsPortee() {
  const int16_t s = pageScan.indexPortee;
  if (s < 0 || s >= pageScan.nbPortees) return true;
  return AppliqueLiaisons(PorteeScanIndex(s));
}
