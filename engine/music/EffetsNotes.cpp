#include "engine/music/EffetsNotes.h"

#include <algorithm>

#include "engine/frame/Status.h"
#include "engine/music/TupletsNotes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/symbols/DetermineCaractere.h"
#include "toolbox/Alert.h"

namespace {

/// Threshold of every mark searched around a note here.
constexpr int16_t kSeuilMarque = 200;

/// A character of the candidate table and the value a note stores for it.
struct Correspondance {
  int16_t car;
  uint8_t valeur;
};

constexpr Correspondance kEffets[] = {
    {SONATA_MORDANT_SUP, MORDANT_SUPERIEUR},
    {SONATA_MORDANT_INF, MORDANT_INFERIEUR},
    {SONATA_DOUBLE_MORDANT_SUP, DOUBLE_MORDANT_SUPERIEUR},
    {SONATA_DOUBLE_MORDANT_INF, DOUBLE_MORDANT_INFERIEUR},
    {SONATA_PONT, PONT},
    {SONATA_TRILLE, TRILLE},
    {SONATA_POINT_ORGUE_HAUT, POINT_ORGUE_HAUT},
    {SONATA_POINT_ORGUE_BAS, POINT_ORGUE_BAS},
    {SONATA_AKZENT, AKZENT},
    {SONATA_TRIANGLE_MONTANT, TRIANGLE_MONTANT},
    {SONATA_TRIANGLE_DESCENDANT, TRIANGLE_DESCENDANT},
    {SONATA_TRIANGLE_MONTANT_POINT, TRIANGLE_MONTANT_POINT},
    {SONATA_TRIANGLE_DESCENDANT_POINT, TRIANGLE_DESCENDANT_POINT},
    {SONATA_GROUPETTO_MONTANT, GROUPETTO_MONTANT},
    {SONATA_GROUPETTO_DESCENDANT, GROUPETTO_DESCENDANT},
};

constexpr Correspondance kStaccato[] = {{SONATA_POINTE, STACCATO}};

constexpr Correspondance kGroupettos[] = {
    {SONATA_GROUPETTO_MONTANT, GROUPETTO_MONTANT},
    {SONATA_GROUPETTO_DESCENDANT, GROUPETTO_DESCENDANT},
};

constexpr Correspondance kVolumes[] = {
    {SONATA_P, PIANO}, {SONATA_PP, PP}, {SONATA_PPP, PPP}, {SONATA_F, FORTE}, {SONATA_FF, FF},
    {SONATA_FFF, FFF}, {SONATA_MP, MP}, {SONATA_MF, MF},   {SONATA_SF, SF},
};

/// The best candidate among the characters of `table` above the threshold inside `zone` (consumed),
/// mapped to its stored value; `aucun` when nothing is found, and also, after the alert `erreur`
/// (when given), for a character outside the table.
template <size_t N>
uint8_t RechercheMarque(const Rect& zone, const Correspondance (&table)[N], uint8_t aucun, const char* erreur) {
  int16_t liste[N + 1];
  for (size_t k = 0; k < N; ++k) liste[k] = table[k].car;
  liste[N] = 0;
  Point pos;
  int16_t prob = 0;
  const int16_t car = RechercheCaractereDansZoneSelonFormes(true, zone, &pos, &prob, nullptr, kSeuilMarque, liste);
  if (car == 0) return aucun;
  for (const Correspondance& c : table) {
    if (c.car == car) return c.valeur;
  }
  if (erreur != nullptr) Alerte("%s", erreur);
  return aucun;
}

Rect Zone(double gauche, double haut, double droite, double bas) {
  return Rect{static_cast<int16_t>(haut), static_cast<int16_t>(gauche), static_cast<int16_t>(bas),
              static_cast<int16_t>(droite)};
}

/// Row above which a mark over the note stands: the staff's first line, or one space over the
/// head (over the stem end with the stem up) when that is higher.
int BaseAuDessus(const PorteeScan& portee, const NoteScan& note, double i) {
  const int yT = static_cast<int>(CalculePremiereLignePortee(portee, note.ptPos.h));
  const int yN = static_cast<int>((QueueEnHaut(note) ? BoutQueue(note) : note.ptPos.v) - i);
  return std::min(yT, yN);
}

uint8_t CalculeEffetNote(const PorteeScan& portee, const NoteScan& note) {
  const double x = note.ptPos.h;
  const double y = note.ptPos.v;
  const double i = CalculeInterlignePortee(portee, note.ptPos.h);
  // Below the head with the stem up, above it otherwise.
  const bool enHaut = QueueEnHaut(note);
  const Rect zone = enHaut ? Zone(x, y + i, x + 2.0 * i, y + 5.0 * i)
                           : Zone(x, static_cast<int>(y - i) - 2.0 * i, x + 2.0 * i, y - i);
  const uint8_t effet = RechercheMarque(zone, kEffets, AUCUN_EFFET, "Fehler beim Berechnen der Effekte");
  if (effet != AUCUN_EFFET) return effet;
  // A staccato is a dot next to the head on the side away from the stem. The dots that lengthen
  // notes are taken before this pass, so a dot still free there marks the note short.
  const Rect pres = enHaut ? Zone(x, y + 0.5 * i, x + 1.5 * i, y + 2.0 * i) : Zone(x, y - 2.0 * i, x + 1.5 * i, y - 0.5 * i);
  return RechercheMarque(pres, kStaccato, AUCUN_EFFET, nullptr);
}

uint8_t CalculeGroupetto(const PorteeScan& portee, const NoteScan& note) {
  const double x = note.ptPos.h;
  const double i = CalculeInterlignePortee(portee, note.ptPos.h);
  const int yB = BaseAuDessus(portee, note, i);
  return RechercheMarque(Zone(x, yB - 2.0 * i, x + 2.0 * i, yB), kGroupettos, AUCUN_GROUPETTO, "GroupettoFehler");
}

uint8_t CalculeVolume(const PorteeScan& portee, const NoteScan& note) {
  const double x = note.ptPos.h;
  const double i = CalculeInterlignePortee(portee, note.ptPos.h);
  // The strip's top lies six spaces above the staff: the search never starts above the middle
  // of the staff.
  const int yB = std::max(BaseAuDessus(portee, note, i), static_cast<int>(9.0 * i));
  return RechercheMarque(Zone(x - 2.5 * i, yB - i, x + 2.0 * i, yB + 5.0 * i), kVolumes, AUCUN_VOLUME, nullptr);
}

/// Stores calcule(note) in the field `champ` of every note of the current staff that is neither a
/// grace note nor a rest.
bool ParcourtNotes(uint8_t (*calcule)(const PorteeScan&, const NoteScan&), uint8_t NoteScan::*champ) {
  const int16_t s = pageScan.indexPortee;
  if (s < 0 || s >= pageScan.nbPortees) return true;
  PorteeScan& portee = PorteeScanIndex(s);
  for (int n = 0; n < portee.nbNotes; ++n) {
    NoteScan& note = TabNotes(portee)[n];
    if (note.valide == kNoteValide && note.typeCorps != TYPE_CORPS_APPOGIATURE && !note.isSilence) {
      note.*champ = calcule(portee, note);
    }
    if (BreakUtilisateur()) return false;
  }
  return true;
}

}  // namespace

bool TraiteGroupetto() { return ParcourtNotes(CalculeGroupetto, &NoteScan::groupetto); }

bool TraiteEffetsNotes() { return ParcourtNotes(CalculeEffetNote, &NoteScan::effet); }

bool TraiteVolume(int16_t /*mode*/) {
  if (!listeFichiers.configCalcul.autoriserVolume) return true;
  return ParcourtNotes(CalculeVolume, &NoteScan::volume);
}
