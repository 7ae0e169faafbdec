// From a page result file to MusicXML: the formatting pass writes the score exchange file and the
// converter library turns it into MusicXML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MetEnFormeTest.h"
#include "engine/output/MetEnForme.h"
#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

using namespace page;

class SxfScorebridgeTest : public MiseEnFormeTest {
 protected:
  /// Formats `texte` and converts the score; the MusicXML text.
  std::string MusicXml(const std::string& texte) {
    EXPECT_TRUE(Formate(texte));
    const std::string xml = JoinPath(dossier_, "doc.musicxml");
    EXPECT_EQ(Scorebridge(sxf_.c_str(), xml.c_str()), 1);
    return ReadWholeFile(xml);
  }
};

/// Eighths on the given beams, from staff position `position` down the scale.
std::string Croches(int mesure, int premierId, const std::vector<int>& beams, int position) {
  std::string notes;
  for (size_t i = 0; i < beams.size(); ++i) {
    const int k = static_cast<int>(i);
    notes += Note(premierId + k, mesure, k, 100 + 60 * k, "Noire",
                  {"DivDuree 1", "QueueNormale", "Accroche " + std::to_string(beams[i])}, position - k);
  }
  return notes;
}

/// The text of each <measure> element in order.
std::vector<std::string> Mesures(const std::string& xml) {
  std::vector<std::string> mesures;
  for (size_t a = xml.find("<measure"); a != std::string::npos; a = xml.find("<measure", a + 1)) {
    mesures.push_back(xml.substr(a, xml.find("</measure>", a) - a));
  }
  return mesures;
}

TEST_F(SxfScorebridgeTest, NotesBeamsAndKeyReachMusicXml) {
  // D major, 2/4: E F# G A as 2 + 2 eighths; then 6/8: six eighths as 3 + 3.
  const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef({"DivTemp 608"}))});
  const std::string notes = Croches(0, 1, {1, 1, 2, 2}, 8) + Croches(1, 10, {3, 3, 3, 4, 4, 4}, 8);
  const std::string xml = MusicXml(Simple({"Type Sol", "DivTemp 204", "NbDiese 2"}, mesures, notes));
  ASSERT_FALSE(xml.empty());
  EXPECT_NE(xml.find("<fifths>2</fifths>"), std::string::npos);
  const std::vector<std::string> parMesure = Mesures(xml);
  ASSERT_EQ(parMesure.size(), 2u);

  const std::string& premiere = parMesure[0];
  EXPECT_NE(premiere.find("<beats>2</beats>"), std::string::npos);
  EXPECT_EQ(Compte(premiere, "<note>"), 4u);
  EXPECT_EQ(Compte(premiere, ">begin</beam>"), 2u);
  EXPECT_EQ(Compte(premiere, ">end</beam>"), 2u);
  EXPECT_EQ(Compte(premiere, ">continue</beam>"), 0u);
  EXPECT_EQ(Compte(premiere, "<type>eighth</type>"), 4u);
  const std::vector<std::string> pas = {"E", "F", "G", "A"};
  size_t depuis = 0;
  for (const std::string& p : pas) {
    depuis = premiere.find("<step>" + p + "</step>", depuis);
    ASSERT_NE(depuis, std::string::npos) << p;
  }
  EXPECT_NE(premiere.find("<alter>1</alter>"), std::string::npos);  // F sharp from the key
  EXPECT_NE(premiere.find("<octave>4</octave>"), std::string::npos);

  const std::string& seconde = parMesure[1];
  EXPECT_NE(seconde.find("<beats>6</beats>"), std::string::npos);
  EXPECT_NE(seconde.find("<beat-type>8</beat-type>"), std::string::npos);
  EXPECT_EQ(Compte(seconde, "<note>"), 6u);
  EXPECT_EQ(Compte(seconde, ">begin</beam>"), 2u);
  EXPECT_EQ(Compte(seconde, ">continue</beam>"), 2u);
  EXPECT_EQ(Compte(seconde, ">end</beam>"), 2u);
}

// A key change to no accidentals reaches the MusicXML as a key of 0, so later F's are naturals.
TEST_F(SxfScorebridgeTest, NaturalsCancelTheKey) {
  const std::string mesures = TabMesures({Mesure(0), Mesure(1, Clef({"NbBecarre 2"}))});
  const std::string notes = Note(1, 0, 0, 100, "Blanche", {}, 7) + Note(2, 1, 0, 100, "Blanche", {}, 7);
  const std::vector<std::string> parMesure =
      Mesures(MusicXml(Simple({"Type Sol", "DivTemp 204", "NbDiese 2"}, mesures, notes)));
  ASSERT_EQ(parMesure.size(), 2u);
  EXPECT_NE(parMesure[0].find("<alter>1</alter>"), std::string::npos);
  EXPECT_NE(parMesure[1].find("<fifths>0</fifths>"), std::string::npos);
  EXPECT_EQ(parMesure[1].find("<alter>1</alter>"), std::string::npos);
}

}  // namespace
