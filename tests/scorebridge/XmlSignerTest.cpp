/*
 * Tests CXmlSigner. Sign inserts the comment "<!-- APP." + a 25-character signature + " -->" right
 * after the first '>', on a line of its own that uses the file's line ending. WasSigned checks a
 * file against a key, and CalculateSignature gives the signature for the file's content. From the
 * byte-sum test, the signature depends on the sum of the content bytes and not on their order.
 * FindSignature is tested directly as the scanner that finds a stored comment.
 */
#include <gtest/gtest.h>

#include <string>

#include "scorebridge/XmlSigner.h"
#include "support/TestSupport.h"

namespace {

const std::string kKey = "Orvella Scan";
// The characters a signature may contain.
const std::string kAlphabet = "AB0CD1EF2GH3IJ4KL5MN6OP7QR8ST9UVWXYZ";

std::string Write(const std::string& name, const std::string& bytes) {
  const std::string path = MakeTestFolder("signer") + "/" + name;
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  return path;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Unlike CountOf in the converter support, this advances by one byte, so overlapping matches are
  // counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(XmlSigner, SignedFileWithLineFeedsVerifiesAndKeepsItsLines) {
  const std::string original = "<?xml version=\"1.0\"?>\n<score>\n  <a>1</a>\n</score>\n";
  const std::string path = Write("lf.xml", original);
  EXPECT_FALSE(CXmlSigner().WasSigned(path, kKey));
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  const std::string bytes = ReadWholeFile(path);
  // The inserted bytes are one line break, 9 for "<!-- APP.", 25 for the signature and 4 for "
  // -->": 39 in all.
  ASSERT_EQ(bytes.size(), original.size() + 1 + 9 + 25 + 4);
  EXPECT_EQ(bytes.substr(0, 22), "<?xml version=\"1.0\"?>\n");
  EXPECT_EQ(bytes.substr(22, 9), "<!-- APP.");
  EXPECT_EQ(bytes.substr(56), " -->\n<score>\n  <a>1</a>\n</score>\n");
  for (char c : bytes.substr(31, 25)) EXPECT_NE(kAlphabet.find(c), std::string::npos);
  EXPECT_TRUE(CXmlSigner().WasSigned(path, kKey));
  EXPECT_FALSE(CXmlSigner().WasSigned(path, "Another Key"));
}

TEST(XmlSigner, CarriageReturnLineFeedFilesGetTheSignatureOfTheirContent) {
  const std::string original = "<?xml version=\"1.0\"?>\r\n<score/>\r\n";
  const std::string path = Write("crlf.xml", original);
  // The signature computed before signing is the one stored, and it is still computed after
  // signing, so the inserted comment does not change what is signed.
  const std::string before = CXmlSigner().CalculateSignature(path, kKey);
  ASSERT_EQ(before.size(), 25u);
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  EXPECT_EQ(ReadWholeFile(path), "<?xml version=\"1.0\"?>\r\n<!-- APP." + before + " -->\r\n<score/>\r\n");
  EXPECT_TRUE(CXmlSigner().WasSigned(path, kKey));
  EXPECT_EQ(CXmlSigner().CalculateSignature(path, kKey), before);
}

TEST(XmlSigner, SecondSignAddsACommentThatStillVerifies) {
  const std::string path = Write("twice.xml", "<?xml version=\"1.0\"?>\n<score/>\n");
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  const std::string once = ReadWholeFile(path);
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  const std::string twice = ReadWholeFile(path);
  EXPECT_EQ(Count(twice, "<!-- APP."), 2u);
  // once.substr(21) starts at the line feed after the declaration's '>'. In the twice-signed text
  // it begins 39 bytes later, after the new comment and its line break.
  EXPECT_EQ(twice.find(once.substr(21)), 21u + 1 + 9 + 25 + 4);  // the new comment comes first
  EXPECT_TRUE(CXmlSigner().WasSigned(path, kKey));
}

TEST(XmlSigner, ChangedContentFailsUnlessItsByteSumIsUnchanged) {
  const std::string path = Write("changed.xml", "<?xml version=\"1.0\"?>\n<score><a>12</a></score>\n");
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  const std::string signedBytes = ReadWholeFile(path);

  std::string changed = signedBytes;
  // "12"→"13" changes the byte sum by one, so verification fails; "21" holds the same bytes in
  // another order, so it still verifies.
  changed.replace(changed.find("12"), 2, "13");
  ASSERT_TRUE(WriteWholeFile(path, changed));
  EXPECT_FALSE(CXmlSigner().WasSigned(path, kKey));

  std::string swapped = signedBytes;
  swapped.replace(swapped.find("12"), 2, "21");
  ASSERT_TRUE(WriteWholeFile(path, swapped));
  EXPECT_TRUE(CXmlSigner().WasSigned(path, kKey));
}

TEST(XmlSigner, FileWithoutClosingBracketIsRewrittenUnchanged) {
  const std::string path = Write("plain.txt", "no markup here\n");
  // With no '>' there is nowhere to insert, so Sign reports success but leaves the bytes as they
  // were and no signature is found.
  EXPECT_TRUE(CXmlSigner().Sign(path, kKey));
  EXPECT_EQ(ReadWholeFile(path), "no markup here\n");
  EXPECT_FALSE(CXmlSigner().WasSigned(path, kKey));
}

TEST(XmlSigner, MarkupRightAfterTheBracketGoesOnItsOwnLine) {
  const std::string path = Write("tight.xml", "<a><b/></a>");
  ASSERT_TRUE(CXmlSigner().Sign(path, kKey));
  const std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(bytes.substr(0, 4), "<a>\n");
  // A line break is added after "<a>" and after the comment: 4 + 1 + 8 = 13 bytes at the end.
  EXPECT_EQ(bytes.substr(bytes.size() - 13), " -->\n<b/></a>");
  EXPECT_TRUE(CXmlSigner().WasSigned(path, kKey));
}

TEST(XmlSigner, UnreadableOrSpecialFilesAreRefused) {
  const std::string folder = MakeTestFolder("signer-missing");
  EXPECT_FALSE(CXmlSigner().Sign(folder + "/none.xml", kKey));
  EXPECT_EQ(CXmlSigner().CalculateSignature(folder + "/none.xml", kKey), "");
  EXPECT_FALSE(CXmlSigner().WasSigned(folder + "/none.xml", kKey));
  // A folder and a device file are refused, just like a missing file.
  EXPECT_FALSE(CXmlSigner().Sign(folder, kKey));
  EXPECT_FALSE(CXmlSigner().Sign("/dev/zero", kKey));
}

TEST(XmlSigner, FindSignatureStopsAtTheFirstByteThatBreaksTheMarker) {
  const std::string bytes = "<!-x<!-- APP.ABCDEFGHIJKLMNOPQRSTUVWXY -->\nrest";
  size_t position = 0;
  std::string stored;
  std::string consumed;
  // The scan fails at the 'x' that breaks "<!--", having used the 4 bytes "<!-x" and moved
  // position past them. The second call starts there, stores the 25-character signature and uses
  // the marker through " -->\n", which leaves position at "rest".
  EXPECT_FALSE(CXmlSigner::FindSignature(bytes, position, &stored, &consumed));
  EXPECT_EQ(consumed, "<!-x");
  consumed.clear();
  EXPECT_TRUE(CXmlSigner::FindSignature(bytes, position, &stored, &consumed));
  EXPECT_EQ(stored, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(consumed, bytes.substr(4, bytes.size() - 8));
  EXPECT_EQ(bytes.substr(position), "rest");
}
