/*
 * Tests CTokenizer over Sxf keywords. The Tokens helper writes text to a file, opens it, asks for
 * one value word per keyword, and records the token, the value result and the value of each Next
 * call. The tests cover which word becomes a keyword's value, the order of the keyword table, a
 * failed open and the block stack, the cutting of long words, and the line and column of each
 * token read from an attached stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "scorebridge/Tokenizer.h"
#include "support/TestSupport.h"

namespace {

// A single record per token, comparable with == so that a whole run can be checked against an
// expected list at once.
struct Read {
  ESxfToken token;
  int result;
  std::string value;
  bool operator==(const Read& other) const {
    return token == other.token && result == other.result && value == other.value;
  }
};

std::vector<Read> Tokens(const std::string& content) {
  const std::string path = MakeTestFolder("tokenizer") + "/input.sxf";
  EXPECT_TRUE(WriteWholeFile(path, content));
  CTokenizer<ESxfToken> tokens;
  EXPECT_EQ(tokens.Open(path), 1);
  tokens.SetValueCount(1);
  std::vector<Read> read;
  while (tokens.Next()) {
    std::string value;
    // From the expectations below, the result is 1 when a plain word followed the keyword and -3
    // when the next word was a keyword or the input ended.
    const int result = tokens.Value(0, value);
    read.push_back({tokens.Token(), result, value});
  }
  return read;
}

}  // namespace

TEST(SxfTokenizer, KeywordsTakeTheNextWordUnlessItIsAKeyword) {
  const std::vector<Read> read = Tokens(
      "Orvella Music File\n (banner)\nDebutDocument \n\t NomDocument \"Tonalite\" \n\t Tonalite 3 \n"
      "\t QueueNormale \n\t DebutLiaison 2 \n\t Accroche \n\t HauteurQueue 250 \n\t tonalite 4 FinDocument");
  // Trace: the banner words before DebutDocument give no tokens. NomDocument, the quoted
  // "Tonalite", 250 and "tonalite 4" are not keywords, so they are either taken as values or
  // skipped, which shows that matching is case-sensitive. QueueNormale gets -3 because
  // DebutLiaison follows it, and FinDocument gets -3 because the input ends.
  const std::vector<Read> expected = {{eSxfDebutDocument, 1, "NomDocument"},
                                      {eSxfTonalite, 1, "3"},
                                      {eSxfQueueNormale, -3, ""},
                                      {eSxfDebutLiaison, 1, "2"},
                                      {eSxfAccroche, 1, "HauteurQueue"},
                                      {eSxfFinDocument, -3, ""}};
  EXPECT_EQ(read, expected);
}

// The 34 keywords of the format, then the later ones: a note's tuplet count, a tuplet whose digit
// is not printed, a note's voice, a time signature not printed.
TEST(SxfTokenizer, AllKeywordsAreTokensInOrder) {
  std::string content;
  for (int token = 0; token < eSxfTokenCount; ++token) content += std::string(STokenKeywords<ESxfToken>::Word(token)) + "\n";
  const std::vector<Read> read = Tokens(content);
  // 34 format keywords plus the 4 later ones give 38 tokens.
  ASSERT_EQ(read.size(), 38u);
  EXPECT_EQ(eSxfFinDocument, 33);
  EXPECT_STREQ(STokenKeywords<ESxfToken>::Word(eSxfTuplet), "Tuplet");
  EXPECT_STREQ(STokenKeywords<ESxfToken>::Word(eSxfTupletImplicite), "TupletImplicite");
  EXPECT_STREQ(STokenKeywords<ESxfToken>::Word(eSxfVoix), "Voix");
  EXPECT_STREQ(STokenKeywords<ESxfToken>::Word(eSxfTempsCache), "TempsCache");
  // Each token's value equals its index in the word table, so the table and the enum stay in the
  // same order.
  for (int token = 0; token < eSxfTokenCount; ++token) EXPECT_EQ(read[token].token, token);
}

TEST(SxfTokenizer, OpenFailsForAMissingFileAndBlocksStack) {
  CTokenizer<ESxfToken> tokens;
  // -13 marks a file that cannot be opened; Next then reports no tokens.
  EXPECT_EQ(tokens.Open(MakeTestFolder("tokenizer-missing") + "/none.sxf"), -13);
  EXPECT_FALSE(tokens.Next());
  // The block stack works without an open file: Push returns the pushed value, Pop returns values
  // last-in first-out, and an empty stack gives -1.
  EXPECT_EQ(tokens.Push(3), 3);
  EXPECT_EQ(tokens.Push(6), 6);
  EXPECT_EQ(tokens.Pop(), 6);
  EXPECT_EQ(tokens.Pop(), 3);
  EXPECT_EQ(tokens.Pop(), -1);
}

TEST(SxfTokenizer, LongWordsAreCutAndEmptyInputEnds) {
  // The 100000-byte word is cut to kMaxWordLength and its tail is dropped, not split into more
  // words, so DivTemp is still read next with 404.
  const std::vector<Read> read = Tokens("Tonalite " + std::string(100000, 'x') + " DivTemp 404");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].value.size(), CTokenizer<ESxfToken>::kMaxWordLength);
  EXPECT_EQ(read[1].value, "404");
  EXPECT_TRUE(Tokens("").empty());
  EXPECT_TRUE(Tokens(" \n\t\r ").empty());
}

// Each token carries the line and column of its word; at the end, the place after the last byte.
TEST(SxfTokenizer, TokensCarryTheirLineAndColumn) {
  // Lines and columns count from 1 and a tab counts as one column. DivTemp is at column 12: two
  // spaces, then Tonalite in columns 3 to 10, then the tab in column 11. The \r before the line
  // feed does not add a line.
  std::istringstream in("Orvella\n\tDebutDocument 1\r\n  Tonalite\tDivTemp 404\n\nFinDocument\n x");
  CTokenizer<ESxfToken> tokens;
  tokens.Attach(in);
  tokens.SetValueCount(1);
  const std::vector<std::tuple<ESxfToken, long, long>> expected = {
      {eSxfDebutDocument, 2, 2}, {eSxfTonalite, 3, 3}, {eSxfDivTemp, 3, 12}, {eSxfFinDocument, 5, 1}};
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(tokens.Next()) << i;
    EXPECT_EQ(std::make_tuple(tokens.Token(), tokens.Line(), tokens.Column()), expected[i]) << i;
  }
  EXPECT_FALSE(tokens.Next());
  EXPECT_EQ(tokens.Line(), 6);
  EXPECT_EQ(tokens.Column(), 3);
}
