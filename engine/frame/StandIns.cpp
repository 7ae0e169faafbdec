// TEMPORARY stand-ins for operations built on other branches (staff search and line removal, page
// preparation). This file goes away when those branches are merged; nothing else may define
// temporary code.
#include "engine/frame/Memory.h"
#include "engine/frame/Offscreen.h"
#include "engine/frame/PageScan.h"
#include "engine/frame/Scan.h"
#include "engine/music/RechercheLiaisons.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/staff/GereMesures.h"
#include "engine/staff/RechercheLignesVert.h"
#include "engine/staff/RecherchePortees.h"
#include "toolbox/Alert.h"
#include "toolbox/Folders.h"

// ---- Staff search: finds no staff yet ----

bool DoRecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen) {
  // Releases the caller's bitmap when there is one (a null pointer or null bitmap is accepted) and
  // reports success without adding any staff, so pageScan keeps the staves it had.
  if (offscreen != nullptr && *offscreen != nullptr) DisposeOffscreen(offscreen);
  return true;
}

void LiberePorteesScan() {
  // The loop stops at once when the staff table is null, even if nbPortees is not zero. Each
  // staff's own tables are released before the staff table itself, because PorteeScanIndex reads
  // the staff out of that table.
  for (int16_t s = 0; s < pageScan.nbPortees && pageScan.tabPortees != nullptr; ++s) {
    PorteeScan& portee = PorteeScanIndex(s);
    LibereHandle(&portee.tabPointLigne);
    portee.nbPointLigne = 0;
    LibereHandle(&portee.tabNotes);
    portee.nbNotes = 0;
    LibereTabMesurePortee(s);
    LibereTabLiaisonPortee(s);
    LibereTabLigneVertPortee(s);
  }
  LibereHandle(&pageScan.tabPortees);
  pageScan.nbPortees = 0;
}

Rect DoCalculeAireOffscreenPortee(int16_t portee) {
  PorteeScan& staff = PorteeScanIndex(portee);
  // The analysis area is the staff's area in the general bitmap, copied so that later steps
  // reading airePorteeAnalyse find it set.
  staff.airePorteeAnalyse = staff.airePorteeDansOffscreenGeneral;
  return staff.airePorteeAnalyse;
}

// Reports success without touching the bitmap or the staff.
bool DoElimineLignesPortees(int16_t, OffscreenPtr, int16_t) { return true; }

// ---- Page preparation: only the prepared-page cache can be read yet ----

OffscreenPtr PrepareFichierScan(FichierScan& entree, bool rechargeForcee) {
  // A cached prepared page is returned unless a reload is forced. Otherwise the call only raises
  // an alert (file missing, or present but unreadable) and returns null.
  if (!rechargeForcee && entree.ftemp != nullptr) return PopOffscreen(entree.ftemp);
  const std::string chemin = JoinPath(entree.libPath, entree.nom);
  if (!FileExists(chemin)) {
    Alerte("Datei '%s' nicht gefunden", entree.nom);
  } else {
    Alerte("Page images cannot be read yet: '%s'", entree.nom);
  }
  return nullptr;
}

// Only the black and white indexes are written. White pixels are skipped, so their palette entry
// is never read. For example, colour (30000, 30000, 30000) sums to 90000, which is below 182000,
// so the pixel becomes black.
void SeuilleOffscreen(OffscreenPtr offscreen, int32_t seuil) {
  uint8_t* pixels = InitEnvironnement(offscreen);
  // A bitmap with no palette of its own is read through the default palette.
  const Palette& palette = offscreen->palette ? *offscreen->palette : DefaultPalette();
  for (int16_t y = 0; y < offscreen->height; ++y) {
    // The row offset is computed as long so that y times rowBytes cannot overflow a 16-bit value.
    uint8_t* ligne = pixels + static_cast<long>(y) * offscreen->rowBytes;
    for (int16_t x = 0; x < offscreen->width; ++x) {
      if (ligne[x] == idxCouleurBlanc) continue;
      const RGBColor& c = palette[ligne[x]];
      // The channels are widened to int32_t before adding, and the largest sum (196605) fits.
      ligne[x] = static_cast<int32_t>(c.red) + c.green + c.blue < seuil ? idxCouleurNoir : idxCouleurBlanc;
    }
  }
}

void SetBlackOffscreen(OffscreenPtr offscreen) {
  uint8_t* pixels = InitEnvironnement(offscreen);
  for (int16_t y = 0; y < offscreen->height; ++y) {
    uint8_t* ligne = pixels + static_cast<long>(y) * offscreen->rowBytes;
    for (int16_t x = 0; x < offscreen->width; ++x) {
      if (ligne[x] == idxCouleurGris) ligne[x] = idxCouleurNoir;
    }
  }
}
