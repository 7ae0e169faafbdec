// Note-level regression check on real engraved pages: `recognize` reads each page and the notes it
// writes are compared with the score the page was engraved from. A change in any stage that costs
// notes on these pages fails here, whichever stage it was made in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LanceProgramme.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/storage/File.h"
#include "engine/storage/Path.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"

namespace {

/// The text between `<balise>` and `</balise>` inside `xml` from `debut` on (empty when absent
/// before `fin`).
std::string Contenu(const std::string& xml, const std::string& balise, size_t debut, size_t fin) {
  const std::string ouvre = "<" + balise + ">";
  const size_t a = xml.find(ouvre, debut);
  if (a == std::string::npos || a >= fin) return {};
  const size_t b = xml.find("</" + balise + ">", a);
  if (b == std::string::npos || b > fin) return {};
  return xml.substr(a + ouvre.size(), b - a - ouvre.size());
}

/// Every printed note and rest of every part of a MusicXML document, in order, as one text each:
/// pitch (step, alter, octave, or "rest") and written value (type and dots), with a mark for a
/// chord member. Grace and cue notes are left out. One list per part.
std::vector<std::vector<std::string>> NotesParPartie(const std::string& xml) {
  std::vector<std::vector<std::string>> parties;
  size_t partie = xml.find("<part ");
  while (partie != std::string::npos) {
    const size_t finPartie = std::min(xml.find("</part>", partie), xml.size());
    std::vector<std::string> notes;
    for (size_t n = xml.find("<note", partie); n != std::string::npos && n < finPartie; n = xml.find("<note", n + 1)) {
      if (xml.compare(n, 6, "<note>") != 0 && xml.compare(n, 6, "<note ") != 0) continue;
      const size_t fin = xml.find("</note>", n);
      if (fin == std::string::npos) break;
      const std::string note = xml.substr(n, fin - n);
      if (note.find("<grace") != std::string::npos || note.find("<cue") != std::string::npos) continue;
      std::string texte = note.find("<chord") != std::string::npos ? "+" : "";
      if (note.find("<rest") != std::string::npos) {
        texte += "rest";
      } else {
        const std::string alter = Contenu(note, "alter", 0, note.size());
        texte += Contenu(note, "step", 0, note.size()) + (alter.empty() ? "0" : alter) +
                 Contenu(note, "octave", 0, note.size());
      }
      texte += " " + Contenu(note, "type", 0, note.size());
      for (size_t p = note.find("<dot"); p != std::string::npos; p = note.find("<dot", p + 1)) texte += ".";
      notes.push_back(texte);
    }
    parties.push_back(notes);
    partie = xml.find("<part ", finPartie);
  }
  return parties;
}

/// Length of the longest common subsequence of two note lists.
size_t PlusLongueSuiteCommune(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<size_t> ligne(b.size() + 1, 0);
  for (const std::string& na : a) {
    size_t diagonale = 0;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t dessus = ligne[j];
      ligne[j] = na == b[j - 1] ? diagonale + 1 : std::max(ligne[j], ligne[j - 1]);
      diagonale = dessus;
    }
  }
  return ligne[b.size()];
}

/// F1 of pitch and value together over all parts, the parts matched by order: twice the common
/// notes over the notes of both documents.
double F1Notes(const std::string& verite, const std::string& lu) {
  const auto attendues = NotesParPartie(verite);
  const auto trouvees = NotesParPartie(lu);
  size_t communes = 0;
  size_t total = 0;
  for (size_t p = 0; p < std::max(attendues.size(), trouvees.size()); ++p) {
    const std::vector<std::string> vide;
    const auto& a = p < attendues.size() ? attendues[p] : vide;
    const auto& b = p < trouvees.size() ? trouvees[p] : vide;
    communes += PlusLongueSuiteCommune(a, b);
    total += a.size() + b.size();
  }
  return total == 0 ? 0.0 : 2.0 * static_cast<double>(communes) / static_cast<double>(total);
}

TEST(NotesComparees, TheComparisonCountsCommonNotesInOrder) {
  const std::string verite =
      "<part id=\"P1\"><note><pitch><step>C</step><octave>4</octave></pitch><type>quarter</type></note>"
      "<note><pitch><step>D</step><octave>4</octave></pitch><type>quarter</type></note>"
      "<note><rest/><type>half</type></note></part>";
  EXPECT_DOUBLE_EQ(F1Notes(verite, verite), 1.0);
  // One value misread (a quarter as an eighth): 2 of 3 notes in common on each side.
  const std::string lu =
      "<part id=\"P1\"><note><pitch><step>C</step><octave>4</octave></pitch><type>eighth</type></note>"
      "<note><pitch><step>D</step><octave>4</octave></pitch><type>quarter</type></note>"
      "<note><rest/><type>half</type></note></part>";
  EXPECT_NEAR(F1Notes(verite, lu), 2.0 * 2 / 6, 1e-9);
  EXPECT_DOUBLE_EQ(F1Notes(verite, "<part id=\"P1\"></part>"), 0.0);
}

struct PageReelle {
  const char* image;
  const char* verite;
  /// F1 of pitch and value the recognition reaches today, less a small margin for rounding.
  double f1Minimal;
};

/// The sample page (piano, two staves a system, 1-bit at 300 dpi).
const PageReelle kPages[] = {
    {"samples/clementi-sonatina.bmp", "samples/clementi-sonatina.truth.musicxml", 0.98},
};

TEST(NotesPagesReelles, TheNotesOfRealPagesDoNotGetWorse) {
  if (!PoliceMusiqueDisponible(nullptr)) GTEST_SKIP() << "no music font on this machine";
  const std::string dossier = MakeTestFolder("notes-pages-reelles");
  for (const PageReelle& page : kPages) {
    const std::string sortie = JoinPath(dossier, "out.musicxml");
    const Sortie execution = Lance(std::string("recognize --quiet '") + ORVELLA_SOURCE_DIR + "/" + page.image +
                                   "' -o '" + sortie + "'");
    ASSERT_EQ(execution.code, 0) << page.image;
    const double f1 = F1Notes(ReadWholeFile(std::string(ORVELLA_SOURCE_DIR) + "/" + page.verite), ReadWholeFile(sortie));
    EXPECT_GE(f1, page.f1Minimal) << page.image;
  }
}

}  // namespace
