// CXmlSigner: marks a MusicXML file as ours with a comment "<!-- APP." + 25 checksum characters
// + " -->" on its own line after the XML declaration, and checks such a mark again. The checksum
// covers every byte of the file except the comment line itself, keyed by a text.
#pragma once
#include <string>

#include "scorebridge/ScorebridgeApi.h"

class SCOREBRIDGE_API CXmlSigner {
 public:
  static constexpr size_t kSignatureLength = 25;

  /// Inserts the signature comment after the first ">" of the file. True when the file was
  /// rewritten (a file without ">" is rewritten unchanged); false when it cannot be read or written.
  /// The file is replaced whole (through a temporary file) or not at all.
  bool Sign(const std::string& path, const std::string& key);
  /// The bytes with the signature comment inserted after their first ">"; unchanged without ">".
  static std::string SignBytes(const std::string& bytes, const std::string& key);
  /// The signature of the file's bytes; empty when the file cannot be read.
  std::string CalculateSignature(const std::string& path, const std::string& key);
  /// True when the file carries a signature comment that matches its content.
  bool WasSigned(const std::string& path, const std::string& key);

  /// Reads bytes from `position` while they begin the marker "<!-- APP."; on the whole marker,
  /// reads the 25 stored characters and the rest of the line (LF included) and returns true.
  /// Every byte read goes to `consumed` when given.
  static bool FindSignature(const std::string& bytes, size_t& position, std::string* stored, std::string* consumed);

 private:
  /// The signature of a byte sequence (the first signature comment line left out).
  SCOREBRIDGE_LOCAL static std::string SignatureOfBytes(const std::string& bytes, const std::string& key);
};
