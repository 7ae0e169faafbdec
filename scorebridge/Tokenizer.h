// CTokenizer: reads a file as words separated by white space and reports the words that are
// keywords of TToken as tokens. Each token takes up to n following words as its values; a keyword
// met among them ends the collection and becomes the next token. Other words are skipped.
#pragma once
#include <cctype>
#include <fstream>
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
    in_.close();
    in_.clear();
    current_ = lookAhead_ = static_cast<TToken>(-1);
    valueCount_ = 0;
    values_.clear();
    blocks_.clear();
    in_.open(path, std::ios::binary);
    return in_.is_open() ? eErrorSuccess : eErrorOpenFile;
  }

  void SetValueCount(unsigned count) { valueCount_ = count; }

  /// Moves to the next token; false at the end of the input.
  bool Next() {
    if (lookAhead_ != static_cast<TToken>(-1)) {
      current_ = lookAhead_;
      lookAhead_ = static_cast<TToken>(-1);
    } else {
      std::string word;
      for (;;) {
        if (!ReadWord(word)) {
          current_ = static_cast<TToken>(-1);
          return false;
        }
        const int token = Lookup(word);
        if (token >= 0) {
          current_ = static_cast<TToken>(token);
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
          break;
        }
        values_.push_back(word);
      }
    }
    return true;
  }

  TToken Token() const { return current_; }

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
  static int Lookup(const std::string& word) {
    if (word.size() > 24) return -1;
    for (int token = 0; token < STokenKeywords<TToken>::kCount; ++token) {
      if (word == STokenKeywords<TToken>::Word(token)) return token;
    }
    return -1;
  }

  bool ReadWord(std::string& word) {
    word.clear();
    std::streambuf* buffer = in_.rdbuf();
    if (buffer == nullptr || !in_.is_open()) return false;
    int c = buffer->sbumpc();
    while (c != std::char_traits<char>::eof() && std::isspace(c)) c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    while (c != std::char_traits<char>::eof() && !std::isspace(c)) {
      if (word.size() < kMaxWordLength) word.push_back(static_cast<char>(c));
      c = buffer->sbumpc();
    }
    return true;
  }

  std::ifstream in_;
  TToken current_ = static_cast<TToken>(-1);
  TToken lookAhead_ = static_cast<TToken>(-1);
  unsigned valueCount_ = 0;
  std::vector<std::string> values_;
  std::vector<int> blocks_;
};
