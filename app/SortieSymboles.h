// Output of the symbols command: the candidates of a staff as JSON records with page positions,
// and the readable form of every staff's list.
#pragma once
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/records/ProbCar.h"
#include "engine/records/Sonata.h"
#include "toolbox/Types.h"

/// The `nb` candidates of `table` in table order; their strip positions are moved to the page by
/// the origin of the strip's area `aire` (page coordinates).
inline nlohmann::json CandidatsEnJson(const ProbCar* table, int16_t nb, const Rect& aire) {
  nlohmann::json candidats = nlohmann::json::array();
  for (int16_t k = 0; k < nb && table != nullptr; ++k) {
    const ProbCar& c = table[k];
    candidats.push_back({{"code", c.car},
                         {"name", NomCaractere(c.car)},
                         {"x", c.pos.h + aire.left},
                         {"y", c.pos.v + aire.top},
                         {"probability", c.prob},
                         {"graph", c.idGraphe},
                         {"active", c.actif != 0}});
  }
  return candidats;
}

/// One line per staff ("staff N: interline F, K candidates"), one indented line per candidate,
/// and the staff count at the end.
inline std::string TexteSymboles(const nlohmann::json& portees) {
  std::string texte;
  char ligne[512];
  for (const nlohmann::json& portee : portees) {
    const nlohmann::json& candidats = portee["candidates"];
    std::snprintf(ligne, sizeof ligne, "staff %d: interline %.2f, %zu candidates\n", portee["index"].get<int>(),
                  portee["interline"].get<double>(), candidats.size());
    texte += ligne;
    for (const nlohmann::json& c : candidats) {
      const std::string nom = c["name"].get<std::string>();
      std::snprintf(ligne, sizeof ligne, "  %d %s at %d,%d probability %d graph %d%s\n", c["code"].get<int>(),
                    nom.empty() ? "(unnamed)" : nom.c_str(), c["x"].get<int>(), c["y"].get<int>(),
                    c["probability"].get<int>(), c["graph"].get<int>(), c["active"].get<bool>() ? "" : " inactive");
      texte += ligne;
    }
  }
  std::snprintf(ligne, sizeof ligne, "staves: %zu\n", portees.size());
  texte += ligne;
  return texte;
}
