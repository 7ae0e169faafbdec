/*
 * Turns what the music assembly left in a page's staff records into JSON, and turns that JSON back
 * into readable lines. The JSON builders add the staff area's origin to every stored position, so
 * coordinates come out in page pixels. The text builders read only the JSON, so the readable form
 * shows exactly what the JSON holds and depends on its key names. Small helpers format a clef,
 * key, time signature or integer list, and the clef, time and list helpers write "-" for an absent
 * or empty value.
 */
#include "app/SortieStaves.h"

#include <cstdarg>
#include <cstdio>

#include "engine/records/Sonata.h"

namespace {

/// Accidentals a key record holds at most.
constexpr int kNbAltCle = sizeof(CleScan::tabAltCle) / sizeof(AltCle);

/// Appends one formatted line to `texte`.
__attribute__((format(printf, 2, 3))) void AjouteLigne(std::string& texte, const char* format, ...) {
  // vsnprintf cuts anything longer than 511 characters, so an over-long line also loses its
  // trailing newline.
  char ligne[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(ligne, sizeof ligne, format, arguments);
  va_end(arguments);
  texte += ligne;
}

/// A clef character as {"code", "name", "type"}, or null when the record holds no clef.
nlohmann::json CaractereCleEnJson(const CleScan& cle) {
  // A record counts as empty only when the character is 0 and the type is unknown. Either one
  // being set yields an object.
  if (cle.car == 0 && cle.typeCle == TYPE_CLE_INCONNU) return nullptr;
  return {{"code", cle.car}, {"name", NomCaractere(cle.car)}, {"type", cle.typeCle}};
}

/// The break types in the used slots of a boundary, in slot order.
nlohmann::json RupturesEnJson(const MesureScan& borne) {
  nlohmann::json ruptures = nlohmann::json::array();
  // Zero slots are skipped and the rest keep their order, so slots {3, 0, 5} give [3, 5]. Slot
  // positions are not kept.
  for (uint8_t type : borne.typeRupture) {
    if (type != 0) ruptures.push_back(type);
  }
  return ruptures;
}

// Code 5 with an empty name and type 2 reads "5 (unnamed) type 2". A null clef reads "-".
std::string TexteCle(const nlohmann::json& cle) {
  if (cle.is_null()) return "-";
  const std::string nom = cle["name"].get<std::string>();
  char texte[128];
  std::snprintf(texte, sizeof texte, "%d %s type %d", cle["code"].get<int>(), nom.empty() ? "(unnamed)" : nom.c_str(),
                cle["type"].get<int>());
  return texte;
}

// Expects the object from ArmatureEnJson. Only the three counts are printed, not the accidentals
// list.
std::string TexteArmature(const nlohmann::json& armature) {
  char texte[128];
  std::snprintf(texte, sizeof texte, "%d sharps %d flats %d naturals", armature["sharps"].get<int>(),
                armature["flats"].get<int>(), armature["naturals"].get<int>());
  return texte;
}

// Numerator 3 and denominator 4 read "3/4", or "3/4 as symbol" when the symbol flag is set.
std::string TexteMetrique(const nlohmann::json& metrique) {
  if (metrique.is_null()) return "-";
  char texte[64];
  std::snprintf(texte, sizeof texte, "%d/%d%s", metrique["numerator"].get<int>(), metrique["denominator"].get<int>(),
                metrique["symbol"].get<bool>() ? " as symbol" : "");
  return texte;
}

// [2, 5, 7] reads "2,5,7" and an empty list reads "-". Each value must be an integer.
std::string TexteListe(const nlohmann::json& valeurs) {
  if (valeurs.empty()) return "-";
  std::string texte;
  for (const nlohmann::json& v : valeurs) texte += (texte.empty() ? "" : ",") + std::to_string(v.get<int>());
  return texte;
}

}  // namespace

nlohmann::json ArmatureEnJson(const CleScan& cle) {
  nlohmann::json alterations = nlohmann::json::array();
  // The list stops at the first entry whose alteration is 0, or after kNbAltCle entries. The
  // sharp, flat and natural counts come from the record's own fields, not from this list.
  for (int k = 0; k < kNbAltCle && cle.tabAltCle[k].alteration != 0; ++k) {
    const AltCle& alt = cle.tabAltCle[k];
    alterations.push_back(
        {{"accidental", alt.alteration}, {"position", alt.interligne}, {"probability", alt.probPresence}});
  }
  return {{"sharps", cle.nbDieses},
          {"flats", cle.nbBemols},
          {"naturals", cle.nbBecarres},
          {"accidentals", alterations}};
}

nlohmann::json MetriqueEnJson(const CleScan& cle) {
  // Only the numerator decides absence; the denominator is passed through unchecked.
  if (cle.numerateur == 0) return nullptr;
  return {{"numerator", cle.numerateur}, {"denominator", cle.diviseur}, {"symbol", cle.notationAbregee != 0}};
}

// The clef position and right limit are stored relative to the staff area. With posCle.h 40 and
// aire.left 200, x is 240. right_limit is horizontal, so it gets only the left offset.
nlohmann::json CleEnJson(const CleScan& cle, const Rect& aire) {
  return {{"x", cle.posCle.h + aire.left},
          {"y", cle.posCle.v + aire.top},
          {"code", cle.car},
          {"name", NomCaractere(cle.car)},
          {"type", cle.typeCle},
          {"probability", cle.probPresence},
          {"measure", cle.numMesure},
          {"key", ArmatureEnJson(cle)},
          {"time", MetriqueEnJson(cle)},
          {"right_limit", cle.limiteDroite + aire.left}};
}

nlohmann::json NotesEnJson(const PorteeScan& portee) {
  nlohmann::json notes = nlohmann::json::array();
  const NoteScan* table = TabNotes(portee);
  const Rect& aire = portee.airePorteeDansOffscreenGeneral;
  // A null table yields an empty array whatever nbNotes says. "valid" is false only for
  // kNoteRejetee, and any other value counts as valid.
  for (int16_t k = 0; k < portee.nbNotes && table != nullptr; ++k) {
    const NoteScan& n = table[k];
    notes.push_back({{"code", n.typeCorps},
                     {"name", NomCaractere(n.typeCorps)},
                     {"valid", n.valide != kNoteRejetee},
                     {"x", n.ptPos.h + aire.left},
                     {"y", n.ptPos.v + aire.top},
                     {"probability", n.probPresence},
                     {"pitch_position", n.posInterligne},
                     {"rest", n.isSilence != 0},
                     {"stem", n.posQueue},
                     {"stem_length", n.hauteurQueue},
                     {"beams", n.nbDivDuree},
                     {"beam_group", n.idAccroche},
                     {"accidental", n.alteration},
                     {"dots", n.typePointe},
                     {"measure", n.numMesure},
                     {"measure_position", n.posMesure},
                     {"slur_start", n.liaisonDebut.idLiaison},
                     {"slur_end", n.liaisonFin.idLiaison},
                     {"tuplet", n.tuplet},
                     {"effect", n.effet},
                     {"dynamic", n.volume}});
  }
  return notes;
}

nlohmann::json MesuresEnJson(const PorteeScan& portee) {
  nlohmann::json mesures = nlohmann::json::array();
  const MesureScan* bornes = TabMesures(portee);
  const int16_t gauche = portee.airePorteeDansOffscreenGeneral.left;
  // Each measure lies between two adjacent boundaries. With nbMesures 4 and numMesureJouee 17, the
  // measures are indexes 0, 1 and 2, numbered 17, 18 and 19. Clef, key, time and repeat come from
  // the opening boundary; breaks come from both boundaries.
  for (int16_t k = 0; k + 1 < portee.nbMesures && bornes != nullptr; ++k) {
    const MesureScan& debut = bornes[k];
    const MesureScan& fin = bornes[k + 1];
    mesures.push_back({{"index", k},
                       {"number", portee.numMesureJouee + k},
                       {"x_start", debut.x + gauche},
                       {"x_end", fin.x + gauche},
                       {"clef", CaractereCleEnJson(debut.clef)},
                       {"key", ArmatureEnJson(debut.clef)},
                       {"time", MetriqueEnJson(debut.clef)},
                       {"repeat", debut.repetePrecedente != 0},
                       {"break", {{"start", RupturesEnJson(debut)}, {"end", RupturesEnJson(fin)}}}});
  }
  return mesures;
}

nlohmann::json SystemesEnJson(const PageScan& page) {
  nlohmann::json systemes = nlohmann::json::array();
  const PorteeScan* portees = TabPortees(page);
  for (int16_t g = 0; g < page.nbGroupesPortees; ++g) {
    nlohmann::json indexes = nlohmann::json::array();
    nlohmann::json rangs = nlohmann::json::array();
    nlohmann::json accolades = nlohmann::json::array();
    int premiereMesure = 0;
    // Every staff is scanned for each group. Staves whose numGroupe equals g join in page order,
    // and the first one sets first_measure. A group with no staff gets empty arrays and
    // first_measure 0, and a staff whose group is outside 0..nbGroupesPortees-1 appears in no
    // system.
    for (int16_t s = 0; s < page.nbPortees && portees != nullptr; ++s) {
      const PorteeScan& p = portees[s];
      if (p.numGroupe != g) continue;
      if (indexes.empty()) premiereMesure = p.numMesureJouee;
      indexes.push_back(s);
      rangs.push_back(p.indexDansGroupe);
      accolades.push_back(p.accolade != 0);
    }
    systemes.push_back({{"group", g},
                        {"staves", indexes},
                        {"index_in_group", rangs},
                        {"brace", accolades},
                        {"first_measure", premiereMesure}});
  }
  return systemes;
}

std::string TexteMusiquePortee(const nlohmann::json& portee) {
  std::string texte;
  const nlohmann::json& cle = portee["clef"];
  // A clef whose code and type are both 0 is printed as "-", while its position, key and time are
  // still shown. "music from x" is the right limit.
  AjouteLigne(texte, "  clef: %s at %d,%d probability %d, key %s, time %s, music from x %d\n",
              TexteCle(cle["code"] == 0 && cle["type"] == 0 ? nlohmann::json() : cle).c_str(), cle["x"].get<int>(),
              cle["y"].get<int>(), cle["probability"].get<int>(), TexteArmature(cle["key"]).c_str(),
              TexteMetrique(cle["time"]).c_str(), cle["right_limit"].get<int>());
  for (const nlohmann::json& m : portee["measures"]) {
    AjouteLigne(texte, "  measure %d (%d): x %d..%d, clef %s, key %s, time %s, breaks %s|%s%s\n",
                m["index"].get<int>(), m["number"].get<int>(), m["x_start"].get<int>(), m["x_end"].get<int>(),
                TexteCle(m["clef"]).c_str(), TexteArmature(m["key"]).c_str(), TexteMetrique(m["time"]).c_str(),
                TexteListe(m["break"]["start"]).c_str(), TexteListe(m["break"]["end"]).c_str(),
                m["repeat"].get<bool>() ? ", repeats the previous one" : "");
  }
  // k counts notes by their place in the list, and a rejected note is still printed, ending in ",
  // rejected".
  int k = 0;
  for (const nlohmann::json& n : portee["notes"]) {
    const std::string nom = n["name"].get<std::string>();
    AjouteLigne(texte,
                "  note %d: %d %s at %d,%d probability %d, %s %d, stem %d length %d, beams %d group %d, "
                "accidental %d, dots %d, measure %d at %d, slur %d-%d, tuplet %d, effect %d, dynamic %d%s\n",
                k++, n["code"].get<int>(), nom.empty() ? "(unnamed)" : nom.c_str(), n["x"].get<int>(),
                n["y"].get<int>(), n["probability"].get<int>(), n["rest"].get<bool>() ? "rest" : "pitch",
                n["pitch_position"].get<int>(), n["stem"].get<int>(), n["stem_length"].get<int>(),
                n["beams"].get<int>(), n["beam_group"].get<int>(), n["accidental"].get<int>(), n["dots"].get<int>(),
                n["measure"].get<int>(), n["measure_position"].get<int>(), n["slur_start"].get<int>(),
                n["slur_end"].get<int>(), n["tuplet"].get<int>(), n["effect"].get<int>(), n["dynamic"].get<int>(),
                n["valid"].get<bool>() ? "" : ", rejected");
  }
  return texte;
}

std::string TexteSystemes(const nlohmann::json& systemes) {
  std::string texte;
  for (const nlohmann::json& s : systemes) {
    std::string accolades;
    // Brace flags print as 1 or 0, so [true, false] reads "1,0". Staves and index lists go through
    // TexteListe.
    for (const nlohmann::json& a : s["brace"]) accolades += (accolades.empty() ? "" : ",") + std::string(a ? "1" : "0");
    AjouteLigne(texte, "system %d: staves %s, index in group %s, brace %s, first measure %d\n", s["group"].get<int>(),
                TexteListe(s["staves"]).c_str(), TexteListe(s["index_in_group"]).c_str(),
                accolades.empty() ? "-" : accolades.c_str(), s["first_measure"].get<int>());
  }
  return texte;
}
