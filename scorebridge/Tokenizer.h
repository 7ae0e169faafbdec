// CTokenizer: reads a file (or any stream) as words separated by white space and reports the
// words that are keywords of TToken as tokens. Each token takes up to n following words as its
// values; a keyword met among them ends the collection and becomes the next token. Other words are
// skipped. Every token carries the line and column (both from 1, columns in bytes) of its word.
#pragma once
#include <cctype>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "notaform/MusicXmlTypes.h"
#include "scorebridge/SxfToken.h"

template <typename TToken>
class CTokenizer {
 public:
  /// Words longer than this keep only their beginning (no keyword or value is that long).
  static constexpr size_t kMaxWordLength = 1024;

  /// 1, or -13 when the file cannot be opened. Resets the tokens and the value count.
  int Open(const std::string& path) {
    Reset();
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) return eErrorOpenFile;
    in_ = &file_;
    return eErrorSuccess;
  }

  /// Reads from `in` instead of a file (the caller keeps it alive while reading). Resets as Open.
  void Attach(std::istream& in) {
    Reset();
    in_ = &in;
  }

  void SetValueCount(unsigned count) { valueCount_ = count; }

  /// Moves to the next token; false at the end of the input.
  /// Moves to the next token; false at the end of the input, and Line and Column then give the
  /// place just after the last byte.
  bool Next() {
    if (lookAhead_ != static_cast<TToken>(-1)) {
      current_ = lookAhead_;
      lookAhead_ = static_cast<TToken>(-1);
      tokenLine_ = lookAheadLine_;
      tokenColumn_ = lookAheadColumn_;
    } else {
      std::string word;
      for (;;) {
        if (!ReadWord(word)) {
          current_ = static_cast<TToken>(-1);
          tokenLine_ = line_;
          tokenColumn_ = column_;
          return false;
        }
        const int token = Lookup(word);
        if (token >= 0) {
          current_ = static_cast<TToken>(token);
          tokenLine_ = wordLine_;
          tokenColumn_ = wordColumn_;
          break;
        }
      }
    }
    if (valueCount_ > 0) {
      values_.clear();
      std::string word;
      while (values_.size() < valueCount_ && ReadWord(word)) {
        const int token = Lookup(word);
        if (token >= 0) {
          lookAhead_ = static_cast<TToken>(token);
          lookAheadLine_ = wordLine_;
          lookAheadColumn_ = wordColumn_;
          break;
        }
        values_.push_back(word);
      }
    }
    return true;
  }

  TToken Token() const { return current_; }
  /// Line and column of the current token's word (from 1).
  long Line() const { return tokenLine_; }
  long Column() const { return tokenColumn_; }

  /// 1 and the text of value `index` of the current token, or -3 and an empty text.
  int Value(size_t index, std::string& text) const {
    if (index >= values_.size()) {
      text.clear();
      return eErrorMissingValue;
    }
    text = values_[index];
    return eErrorSuccess;
  }

  int Push(int block) {
    blocks_.push_back(block);
    return block;
  }

  int Pop() {
    if (blocks_.empty()) return -1;
    const int block = blocks_.back();
    blocks_.pop_back();
    return block;
  }

 private:
  void Reset() {
    file_.close();
    file_.clear();
    in_ = nullptr;
    current_ = lookAhead_ = static_cast<TToken>(-1);
    valueCount_ = 0;
    values_.clear();
    blocks_.clear();
    line_ = tokenLine_ = wordLine_ = lookAheadLine_ = 1;
    column_ = tokenColumn_ = wordColumn_ = lookAheadColumn_ = 1;
  }

  static int Lookup(const std::string& word) {
    if (word.size() > 24) return -1;
    for (int token = 0; token < STokenKeywords<TToken>::kCount; ++token) {
      if (word == STokenKeywords<TToken>::Word(token)) return token;
    }
    return -1;
  }

  /// The next byte, or eof; keeps line_ and column_ at the place of the byte after it.
  int Bump(std::streambuf* buffer) {
    const int c = buffer->sbumpc();
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c != std::char_traits<char>::eof()) {
      ++column_;
    }
    return c;
  }

  bool ReadWord(std::string& word) {
    word.clear();
    std::streambuf* buffer = in_ != nullptr ? in_->rdbuf() : nullptr;
    if (buffer == nullptr) return false;
    long line = line_;
    long column = column_;
    int c = Bump(buffer);
    while (c != std::char_traits<char>::eof() && std::isspace(c)) {
      line = line_;
      column = column_;
      c = Bump(buffer);
    }
    if (c == std::char_traits<char>::eof()) return false;
    wordLine_ = line;
    wordColumn_ = column;
    while (c != std::char_traits<char>::eof() && !std::isspace(c)) {
      if (word.size() < kMaxWordLength) word.push_back(static_cast<char>(c));
      c = Bump(buffer);
    }
    return true;
  }

  std::ifstream file_;
  std::istream* in_ = nullptr;
  long line_ = 1, column_ = 1;                  // place of the next byte to read
  long wordLine_ = 1, wordColumn_ = 1;          // first byte of the last word read
  long tokenLine_ = 1, tokenColumn_ = 1;        // word of the current token
  long lookAheadLine_ = 1, lookAheadColumn_ = 1;
  TToken current_ = static_cast<TToken>(-1);
  TToken lookAhead_ = static_cast<TToken>(-1);
  unsigned valueCount_ = 0;
  std::vector<std::string> values_;
  std::vector<int> blocks_;
};
