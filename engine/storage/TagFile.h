// Tagged text files: the one light syntax shared by every text file of the program (project files,
// configuration and preference files, page results, score exchange files).
//
// A file is a sequence of tag words, each followed by its values. The writer puts every tag on a
// new line: a line feed, one tab and one space per indentation level, the tag word and a space;
// every value follows on the same line with one space after it. The reader splits the text into
// words: bytes up to 32 are skipped, a word starts at the first byte above 32 and goes on while
// bytes are 46 (".") or more; the first byte below 46 ends it and is consumed.
//
// Numbers are always written and read in the C locale ("0.500", never "0,500"), whatever the
// locale of the process.
//
// There is one current file at a time (set with TagSetFile); readers and writers act on it.
//
// Public functions: TagSetFile, TagNiveauCourant, TagWriteTag, TagIncTab, TagDecTab,
// TagIncTabShort, TagDecTabShort, TagWriteShortTag, TagWriteLongTag, TagWriteFloatTag,
// TagWriteRectTag, TagWriteStringTag, TagWriteStringGuillemetTag, TagWriteShort, TagWriteString,
// TagReadMotScan, TagReadShort, TagReadLong, TagReadFloat, TagReadBoolean, TagReadRect,
// TagReadStringGuillemet, TagEpuiseLigne, TagWait, TagWaitPtr.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolbox/Types.h"

/// Longest word kept by the scanning loop and the value readers; longer words are cut.
inline constexpr int kTailleMotTag = 255;

/// Handler of the scanning loop: receives each word that is not the awaited one; false stops
/// the loop (TagWait then returns false).
using TagHandler = bool (*)(const char* mot);
using TagHandlerPtr = bool (*)(const char* mot, void* contexte);

// ---- File selection --------------------------------------------------------------------------

/// Makes `fichier` the current tagged file and resets the indentation level to 0.
/// \return the previously current file, so that a caller can restore it.
std::FILE* TagSetFile(std::FILE* fichier);

/// Current indentation level (0 after TagSetFile).
int16_t TagNiveauCourant();

// ---- Writing: each returns true when every byte was written ---------------------------------

/// Line feed, indentation, the word and a space; an empty word writes only the line feed and
/// the indentation.
bool TagWriteTag(const char* mot);
/// TagWriteTag, then one level deeper (opens a block).
bool TagIncTab(const char* mot);
/// One level shallower (never below 0), then TagWriteTag (closes a block).
bool TagDecTab(const char* mot);
bool TagIncTabShort(const char* mot, int16_t valeur);
bool TagDecTabShort(const char* mot, int16_t valeur);
/// Tag, then the value in decimal and a space.
bool TagWriteShortTag(const char* mot, int16_t valeur);
bool TagWriteLongTag(const char* mot, int32_t valeur);
/// Tag, then the value with three decimals ("0.500") and a space.
bool TagWriteFloatTag(const char* mot, double valeur);
/// The text TagWriteFloatTag writes for `valeur` ("0.500"), without the space; "" when it
/// cannot be written.
std::string TexteFloatEcrit(double valeur);
/// Tag, then left, top, right and bottom separated by single spaces, and a space.
bool TagWriteRectTag(const char* mot, const Rect& rectangle);
/// Tag, then the text and a space; nothing after the tag when the text is empty.
bool TagWriteStringTag(const char* mot, const char* texte);
/// Tag, then a double quote, the text, a double quote and a space.
bool TagWriteStringGuillemetTag(const char* mot, const char* texte);
/// A short integer and a space, on the current line.
bool TagWriteShort(int16_t valeur);
/// The text and a space; an empty text writes nothing (and succeeds).
bool TagWriteString(const char* texte);

// ---- Reading ---------------------------------------------------------------------------------

/// Reads one word: at most `taille` bytes, then a terminating zero (`buffer` holds taille + 1
/// bytes). A longer word is cut after `taille` bytes; the byte after the cut is consumed and the
/// rest of the word is read as the next word.
/// \return false when the input is already at its end; true otherwise, with an empty word when
///         the end is reached while skipping.
bool TagReadMotScan(char* buffer, int taille);

/// Read one word and convert it. A word that is not a number gives 0 (false for a boolean);
/// a number beyond the type's range gives the nearest value of the range.
int16_t TagReadShort();
int32_t TagReadLong();
float TagReadFloat();
/// True when the number read is not 0.
bool TagReadBoolean();
/// Reads four words into left, top, right and bottom.
void TagReadRect(Rect& rectangle);

/// Reads a quoted string into a field of `tailleChamp` bytes: consumes everything up to and
/// including the next double quote, then takes bytes up to the following double quote (consumed)
/// or the end of input. At most tailleChamp - 1 bytes are stored and the field is always
/// terminated; further bytes are consumed and dropped. A field of size 0 is left untouched.
void TagReadStringGuillemet(char* buffer, int tailleChamp);

/// Consumes bytes up to and including the next line feed, or to the end of input.
void TagEpuiseLigne();

/// Scanning loop: reads words until `mot` (byte-exact, case-sensitive) is met, handing every other
/// word to `handler` when one is given. True when the word was found; false at the end of the
/// input or when the handler returns false.
bool TagWait(const char* mot, TagHandler handler);
bool TagWaitPtr(const char* mot, TagHandlerPtr handler, void* contexte);
