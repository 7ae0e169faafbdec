// Scorebridge: converts a score exchange file (Sxf) into a signed MusicXML 1.0 partwise file.
#pragma once
#include <string>

#include "notaform/MusicXmlTypes.h"
#include "scorebridge/ScorebridgeApi.h"

/// One conversion per call of Convert.
class SCOREBRIDGE_API CScorebridge {
 public:
  /// Product name written as the encoding software and used as the signature key.
  static constexpr const char* kProductName = "Orvella Scan";

  /// 1 on success; -32 the Sxf file does not exist, -30 it cannot be opened, -33 it does not
  /// begin with "DebutDocument", -31 the MusicXML file cannot be created or written, -40 it cannot
  /// be signed.
  EError Convert(const std::string& sxfPath, const std::string& xmlPath);

  /// Note value and dots of a duration in 1/161280 of a whole; false (a quarter) when unknown.
  static bool GetNoteValue(long long duration, ENoteValue& value, unsigned& dots);
  /// True for a triplet eighth (13440).
  static bool IsTupledDuration(long long duration);
  /// Builder pitch of an Sxf diatonic step.
  static int GetDiatonicMidiPitch(int step);
  /// Key code 0..29 of the text; 0 for anything else.
  static ETonality GetTonality(const std::string& text);
  /// Time code (1000 x symbol + 100 x numerator + denominator) to beats, beat type and symbol.
  static void GetMeter(const std::string& text, int& beats, ENoteValue& beatType, EMeterSymbol& symbol);
  static EClef GetClef(const std::string& word);
};

extern "C" {
/// Converts sxfPath to xmlPath; returns the EError code of CScorebridge::Convert.
SCOREBRIDGE_API int Scorebridge(const char* sxfPath, const char* xmlPath);

/// Starts the installed program of a company's product with the given arguments; true when it
/// started. The program is looked up in the file "Applications.cfg" of the Orvella home folder
/// (lines "company<TAB>product<TAB>install folder<TAB>program file"), then on PATH under the
/// product's name.
SCOREBRIDGE_API bool ExecuteStandardApplication(const char* company, const char* product, const char* arguments);
}
