// Output of the staves command beyond the staff geometry: what the music assembly left in a staff's
// records (its clef record, its measures and its notes) and the page's systems, as JSON with page
// positions and as readable lines made from that JSON.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/records/CleScan.h"
#include "engine/records/PageScan.h"
#include "engine/records/PorteeScan.h"
#include "toolbox/Types.h"

/// A key signature: {"sharps", "flats", "naturals", "accidentals": [{"accidental", "position",
/// "probability"}]}, the accidentals in table order up to the first empty entry.
nlohmann::json ArmatureEnJson(const CleScan& cle);

/// A time signature {"numerator", "denominator", "symbol"} (symbol: given by the C or cut-C sign),
/// or null when the record has none (numerator 0).
nlohmann::json MetriqueEnJson(const CleScan& cle);

/// A staff's clef record: {"x", "y"} of the clef character moved to the page by the origin of the
/// staff's area `aire`, "code", "name", "type", "probability", "measure", "key", "time" and
/// "right_limit" (first column of music, page pixels).
nlohmann::json CleEnJson(const CleScan& cle, const Rect& aire);

/// The notes of `portee` in table order, positions in page pixels.
nlohmann::json NotesEnJson(const PorteeScan& portee);

/// The measures of `portee`: measure k runs from boundary k to boundary k + 1 of its measure
/// table, so a table of n boundaries gives n - 1 measures (none for fewer than two).
nlohmann::json MesuresEnJson(const PorteeScan& portee);

/// The systems of `page` (nbGroupesPortees of them), each with its staves in page order.
nlohmann::json SystemesEnJson(const PageScan& page);

/// The indented lines of one staff object holding "clef", "measures" and "notes".
std::string TexteMusiquePortee(const nlohmann::json& portee);

/// One line per system.
std::string TexteSystemes(const nlohmann::json& systemes);
