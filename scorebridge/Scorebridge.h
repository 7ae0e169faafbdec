// Scorebridge: converts a score exchange file (Sxf) into a signed MusicXML 1.0 partwise file.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>

#include "notaform/MusicXmlTypes.h"
#include "scorebridge/ScorebridgeApi.h"

/// One conversion per call of Convert.
class SCOREBRIDGE_API CScorebridge {
 public:
  /// Product name written as the encoding software and used as the signature key.
  static constexpr const char* kProductName = "Orvella Scan";

  /// 1 on success; -32 the Sxf file does not exist, -30 it cannot be opened, -33 it does not
  /// begin with "DebutDocument", -34 it holds no staff, -35 it ends before "FinDocument", -31 the
  /// MusicXML file cannot be created or written (a target that is not a regular file is refused).
  /// The target is replaced whole on success and left as it was on any failure.
  EError Convert(const std::string& sxfPath, const std::string& xmlPath);
  /// Converts Sxf text held in memory to signed MusicXML text; the codes of Convert that are not
  /// about files.
  EError ConvertInMemory(const std::string& sxf, std::string& xml);
  /// Why the last conversion failed, on one line: the file, the line:column where there is one,
  /// and the cause; empty after a success.
  const std::string& Reason() const { return reason_; }

  /// The message of an EError code of the converter ("unknown failure" for others).
  static const char* ErrorText(int code);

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

 private:
  SCOREBRIDGE_LOCAL EError ConvertStream(std::istream& in, const std::string& name, std::string& xml);

  std::string reason_;
};

extern "C" {
/// Converts sxfPath to xmlPath; returns the EError code of CScorebridge::Convert.
SCOREBRIDGE_API int Scorebridge(const char* sxfPath, const char* xmlPath);
/// Scorebridge, and on failure the one-line reason (CScorebridge::Reason) in the caller's buffer
/// of reasonSize bytes, cut to fit and ended by a zero; reason may be null.
SCOREBRIDGE_API int ScorebridgeWithReason(const char* sxfPath, const char* xmlPath, char* reason, size_t reasonSize);
/// The message of an EError code of the converter; a static text.
SCOREBRIDGE_API const char* ScorebridgeErrorText(int code);

/// Starts the installed program of a company's product with the given arguments; true when it
/// started. The program is looked up in the file "Applications.cfg" of the Orvella home folder
/// (lines "company<TAB>product<TAB>install folder<TAB>program file"), then on PATH under the
/// product's name.
SCOREBRIDGE_API bool ExecuteStandardApplication(const char* company, const char* product, const char* arguments);
}
