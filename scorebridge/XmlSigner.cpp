/*
 * Computes and checks a keyed checksum of 25 characters carried in an XML comment.
 * SignatureOfBytes walks the bytes with FindSignature and leaves the first marker line out. It
 * adds every other byte as a signed char into a wrapping 32-bit sum, then mixes in the byte sum of
 * the key to pick one alphabet character per position. SignBytes inserts a placeholder comment
 * before computing, so the line break before the marker is counted just as WasSigned will later
 * see it.
 */
#include "scorebridge/XmlSigner.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "scorebridge/ReplaceFile.h"

namespace {

constexpr char kMarker[] = "<!-- APP.";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
// Holds 36 characters, so any remainder of a division by 36, made non-negative, is a valid index.
constexpr char kAlphabet[] = "AB0CD1EF2GH3IJ4KL5MN6OP7QR8ST9UVWXYZ";

/// The whole content of a regular file; false for anything else (devices, folders, pipes).
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::error_code error;
  // The error_code overload makes a missing or unreachable path return false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty regular file gives true with empty bytes.
  return !in.bad();
}

// 32-bit arithmetic with wrap-around.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

bool CXmlSigner::FindSignature(const std::string& bytes, size_t& position, std::string* stored, std::string* consumed) {
  size_t matched = 0;
  while (matched < kMarkerLength) {
    if (position >= bytes.size()) return false;
    const char c = bytes[position++];
    if (consumed != nullptr) consumed->push_back(c);
    // The mismatching byte stays consumed, so the caller resumes scanning after it.
    if (c != kMarker[matched]) return false;
    ++matched;
  }
  // A file that ends inside the stored characters yields fewer than 25 of them, which WasSigned
  // rejects.
  const size_t end = std::min(bytes.size(), position + kSignatureLength);
  if (stored != nullptr) stored->assign(bytes, position, end - position);
  if (consumed != nullptr) consumed->append(bytes, position, end - position);
  position = end;
  while (position < bytes.size()) {
    const char c = bytes[position++];
    if (consumed != nullptr) consumed->push_back(c);
    if (c == '\n') break;
  }
  return true;
}

std::string CXmlSigner::SignatureOfBytes(const std::string& bytes, const std::string& key) {
  int32_t sum = 0;
  size_t position = 0;
  bool found = false;
  while (position < bytes.size()) {
    if (found) {
      sum = Wrap(int64_t{sum} + static_cast<signed char>(bytes[position++]));
      continue;
    }
    std::string consumed;
    // Bytes of a failed match are summed below, while a match and the rest of its line are left
    // out of the sum.
    if (FindSignature(bytes, position, nullptr, &consumed)) {
      found = true;
    } else {
      for (char c : consumed) sum = Wrap(int64_t{sum} + static_cast<signed char>(c));
    }
  }
  sum = Wrap(int64_t{sum} - 1);  // the end-of-input indication

  int32_t k = 0;
  for (char c : key) k = Wrap(int64_t{k} + static_cast<signed char>(c));
  std::string signature;
  for (int i = 0; i < static_cast<int>(kSignatureLength); ++i) {
    // Example: for i = 0 nothing is subtracted and the index is |sum % 36|, so a sum of -40 gives
    // -4, index 4, character 'D'.
    sum = Wrap(int64_t{sum} - Wrap(int64_t{i} * 2 * k));
    const int32_t product = Wrap(int64_t{i + 1} * sum);
    int index = product % 36;
    // The % operator keeps the dividend's sign, so the remainder lies in -35..35 and its negation
    // always fits.
    if (index < 0) index = -index;
    signature.push_back(kAlphabet[index]);
  }
  return signature;
}

// The comment goes on a line of its own after the first ">", with the file's own line break
// (CR LF or LF), and the checksum is computed over the file as it will be written, so that a
// signed file always verifies, also when it was signed before.
std::string CXmlSigner::SignBytes(const std::string& bytes, const std::string& key) {
  const size_t close = bytes.find('>');
  if (close == std::string::npos) return bytes;

  const size_t after = close + 1;
  const bool crlf = after < bytes.size() && bytes[after] == '\r';
  const std::string lineBreak = crlf ? "\r\n" : "\n";
  // When a line break already follows the ">", that break ends the comment line and no second one
  // is added.
  const bool breakFollows = after >= bytes.size() || bytes[after] == '\r' || bytes[after] == '\n';
  std::string comment = lineBreak + kMarker + std::string(kSignatureLength, 'A') + " -->";
  if (!breakFollows) comment += lineBreak;

  std::string signedBytes = bytes.substr(0, after) + comment + bytes.substr(after);
  const std::string signature = SignatureOfBytes(signedBytes, key);
  // Example: for "<?xml?>\n<a/>", after is 7 and the inserted LF plus the 9 marker bytes put the
  // signature at 17. The placeholder is excluded from the checksum, so replacing it keeps the
  // value.
  signedBytes.replace(after + lineBreak.size() + kMarkerLength, kSignatureLength, signature);
  return signedBytes;
}

bool CXmlSigner::Sign(const std::string& path, const std::string& key) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  std::string reason;
  // The reason ReplaceFile gives is dropped, so the caller only learns success or failure.
  return ReplaceFile(path, SignBytes(bytes, key), reason);
}

std::string CXmlSigner::CalculateSignature(const std::string& path, const std::string& key) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return {};
  return SignatureOfBytes(bytes, key);
}

bool CXmlSigner::WasSigned(const std::string& path, const std::string& key) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  std::string stored;
  size_t position = 0;
  bool found = false;
  while (!found && position < bytes.size()) found = FindSignature(bytes, position, &stored, nullptr);
  if (!found || stored.size() != kSignatureLength) return false;
  return stored == SignatureOfBytes(bytes, key);
}
