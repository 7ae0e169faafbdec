/*
 * Reads and writes the tagged text format: lines made of a tag word followed by values separated
 * by spaces, indented by nesting level. Only one file is active at a time. TagSetFile chooses it
 * and resets the nesting level; every writer appends to it and every reader consumes from it.
 * Numbers are written with to_chars and read with from_chars or a C-locale strtof, so the text
 * does not depend on the process locale. TagWaitPtr scans words up to an end tag and passes every
 * other word to a handler, which reads that tag's values.
 */
#include "engine/storage/TagFile.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

// State shared by all functions: the active file, and the number of open blocks, which sets the
// indentation of each new line.
std::FILE* fichierTag = nullptr;
int16_t niveauTag = 0;

/// Bytes up to this value separate words.
constexpr int kFinSeparateurs = 32;
/// Inside a word, bytes below this value end it ('.').
constexpr int kDebutOctetsMot = 46;

// ---- Writing --------------------------------------------------------------------------------

bool EcritOctets(const char* octets, size_t longueur) {
  // With no active file, every write fails; a zero length succeeds without touching the file.
  if (fichierTag == nullptr) return false;
  if (longueur == 0) return true;
  return std::fwrite(octets, 1, longueur, fichierTag) == longueur;
}

// Null text counts as written.
bool EcritTexte(const char* texte) { return texte == nullptr || EcritOctets(texte, std::strlen(texte)); }

bool EcritOctet(char octet) { return EcritOctets(&octet, 1); }

/// A number written by std::to_chars, which never depends on the locale.
template <typename T, typename... Options>
bool EcritNombre(T valeur, Options... options) {
  char tampon[64];
  const std::to_chars_result resultat = std::to_chars(tampon, tampon + sizeof(tampon), valeur, options...);
  // A value that does not fit in 64 characters fails and writes nothing; a fixed-format 1e100, for
  // example, needs over 100 characters.
  if (resultat.ec != std::errc()) return false;
  // Every number is followed by a space, the separator the reader expects.
  return EcritOctets(tampon, static_cast<size_t>(resultat.ptr - tampon)) && EcritOctet(' ');
}

// ---- Reading --------------------------------------------------------------------------------

int LitOctet() { return fichierTag == nullptr ? EOF : std::getc(fichierTag); }

/// Reads one value word of at most kTailleMotTag bytes.
void LitMotValeur(char (&mot)[kTailleMotTag + 1]) {
  // At the end of the input the word is empty, which converts to 0.
  if (!TagReadMotScan(mot, kTailleMotTag)) mot[0] = '\0';
}

/// Converts the leading decimal integer of `mot` (an optional sign, then digits, as "%d" reads
/// it), saturated to [minimum, maximum]; 0 when the word does not start with a number.
long long ConvertitEntier(const char* mot, long long minimum, long long maximum) {
  const char* debut = mot;
  const char* fin = mot + std::strlen(mot);
  bool negatif = false;
  if (debut < fin && (*debut == '+' || *debut == '-')) {
    negatif = *debut == '-';
    ++debut;
  }
  if (debut == fin || *debut < '0' || *debut > '9') return 0;
  unsigned long long grandeur = 0;
  // from_chars stops at the first non-digit, so "12abc" gives 12.
  const std::from_chars_result resultat = std::from_chars(debut, fin, grandeur);
  const bool tropGrand = resultat.ec == std::errc::result_out_of_range;
  if (negatif) {
    // Gets the size of minimum without overflowing even when minimum is the lowest long long. For
    // int16_t the limit is 32768, so "-40000" gives -32768.
    const unsigned long long limite = static_cast<unsigned long long>(-(minimum + 1)) + 1;
    return (tropGrand || grandeur >= limite) ? minimum : -static_cast<long long>(grandeur);
  }
  return (tropGrand || grandeur > static_cast<unsigned long long>(maximum)) ? maximum
                                                                            : static_cast<long long>(grandeur);
}

template <typename T>
T LitEntier() {
  char mot[kTailleMotTag + 1];
  LitMotValeur(mot);
  return static_cast<T>(
      ConvertitEntier(mot, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// Returns the previous file so that callers can make it active again.
std::FILE* TagSetFile(std::FILE* fichier) {
  std::FILE* precedent = fichierTag;
  fichierTag = fichier;
  niveauTag = 0;
  return precedent;
}

int16_t TagNiveauCourant() { return niveauTag; }

// Each tag starts a new line, indented by two bytes ("\t ") per open level. A null or empty tag
// writes only the line break and the indentation.
bool TagWriteTag(const char* mot) {
  bool ok = EcritOctet('\n');
  for (int16_t niveau = 0; niveau < niveauTag; ++niveau) ok = EcritOctets("\t ", 2) && ok;
  if (mot != nullptr && mot[0] != '\0') ok = EcritTexte(mot) && EcritOctet(' ') && ok;
  return ok;
}

bool TagIncTab(const char* mot) {
  const bool ok = TagWriteTag(mot);
  // The level rises after the opening tag is written, so the opening tag sits at the outer level
  // and the tags inside sit one level deeper. TagDecTab lowers the level first, so the closing tag
  // lines up with its opening.
  if (niveauTag < std::numeric_limits<int16_t>::max()) ++niveauTag;
  return ok;
}

bool TagDecTab(const char* mot) {
  if (niveauTag > 0) --niveauTag;
  return TagWriteTag(mot);
}

bool TagIncTabShort(const char* mot, int16_t valeur) {
  const bool ok = TagWriteShortTag(mot, valeur);
  if (niveauTag < std::numeric_limits<int16_t>::max()) ++niveauTag;
  return ok;
}

bool TagDecTabShort(const char* mot, int16_t valeur) {
  if (niveauTag > 0) --niveauTag;
  return TagWriteShortTag(mot, valeur);
}

bool TagWriteShortTag(const char* mot, int16_t valeur) {
  return TagWriteTag(mot) && EcritNombre(static_cast<int>(valeur));
}

bool TagWriteLongTag(const char* mot, int32_t valeur) {
  return TagWriteTag(mot) && EcritNombre(static_cast<long>(valeur));
}

bool TagWriteFloatTag(const char* mot, double valeur) {
  // Three decimals, so 1.23456 is written "1.235 ".
  return TagWriteTag(mot) && EcritNombre(valeur, std::chars_format::fixed, 3);
}

// The same text as TagWriteFloatTag, without the trailing space; empty when the value does not
// fit.
std::string TexteFloatEcrit(double valeur) {
  char tampon[64];
  const std::to_chars_result resultat =
      std::to_chars(tampon, tampon + sizeof(tampon), valeur, std::chars_format::fixed, 3);
  if (resultat.ec != std::errc()) return {};
  return std::string(tampon, resultat.ptr);
}

bool TagWriteRectTag(const char* mot, const Rect& rectangle) {
  return TagWriteTag(mot) && EcritNombre(static_cast<int>(rectangle.left)) &&
         EcritNombre(static_cast<int>(rectangle.top)) && EcritNombre(static_cast<int>(rectangle.right)) &&
         EcritNombre(static_cast<int>(rectangle.bottom));
}

bool TagWriteStringTag(const char* mot, const char* texte) {
  return TagWriteTag(mot) && TagWriteString(texte);
}

bool TagWriteStringGuillemetTag(const char* mot, const char* texte) {
  // The reader takes every byte up to the next quote, so spaces and line breaks inside the text
  // are kept.
  return TagWriteTag(mot) && EcritOctet('"') && EcritTexte(texte) && EcritOctet('"') && EcritOctet(' ');
}

bool TagWriteShort(int16_t valeur) { return EcritNombre(static_cast<int>(valeur)); }

bool TagWriteString(const char* texte) {
  // Empty text writes nothing, not even the separating space.
  if (texte == nullptr || texte[0] == '\0') return true;
  return EcritTexte(texte) && EcritOctet(' ');
}

// First skips bytes up to 32, then keeps bytes from 46 up; the byte that ends the word is
// consumed. So "-12" reads whole, but "1-2" gives "1". It returns false only when the very first
// byte is the end of the input. With taille 3 and input "  ABCDE", the word is "ABC", D is dropped
// and the next read starts at E.
bool TagReadMotScan(char* buffer, int taille) {
  if (taille < 0) taille = 0;
  int octet = LitOctet();
  if (octet == EOF) {
    buffer[0] = '\0';
    return false;
  }
  while (octet != EOF && octet <= kFinSeparateurs) octet = LitOctet();
  int longueur = 0;
  // With taille 0 the first byte of the word is the byte after the cut: consumed, not kept.
  if (octet != EOF && taille > 0) {
    buffer[longueur++] = static_cast<char>(octet);
    while (longueur < taille) {
      octet = LitOctet();
      if (octet == EOF || octet < kDebutOctetsMot) break;
      buffer[longueur++] = static_cast<char>(octet);
    }
    // Cut after taille bytes: the byte after the cut is consumed.
    if (longueur == taille) LitOctet();
  }
  buffer[longueur] = '\0';
  return true;
}

int16_t TagReadShort() { return LitEntier<int16_t>(); }

int32_t TagReadLong() { return LitEntier<int32_t>(); }

float TagReadFloat() {
  char mot[kTailleMotTag + 1];
  LitMotValeur(mot);
  // strtof in the C locale reads what "%f" reads there; a word that is not a number gives 0.
  static const locale_t localeC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (localeC == static_cast<locale_t>(nullptr)) return 0.0f;
  char* fin = nullptr;
  const float valeur = strtof_l(mot, &fin, localeC);
  // NaN and words that are not numbers read as 0.
  if (fin == mot || std::isnan(valeur)) return 0.0f;
  // Infinities (spelled out or from an overflow) would poison every size computed from them.
  if (std::isinf(valeur)) return valeur > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
  return valeur;
}

bool TagReadBoolean() { return TagReadShort() != 0; }

void TagReadRect(Rect& rectangle) {
  // Read in the order left, top, right, bottom, which is the order TagWriteRectTag writes.
  rectangle.left = TagReadShort();
  rectangle.top = TagReadShort();
  rectangle.right = TagReadShort();
  rectangle.bottom = TagReadShort();
}

// Skips to the opening quote, then reads to the closing one. Bytes past the field are read and
// dropped, so the input always ends up just after the closing quote. The end of the input before
// any quote gives an empty field; a field size of 0 stores nothing.
void TagReadStringGuillemet(char* buffer, int tailleChamp) {
  int octet = LitOctet();
  while (octet != EOF && octet != '"') octet = LitOctet();
  int longueur = 0;
  if (octet != EOF) {
    for (octet = LitOctet(); octet != EOF && octet != '"'; octet = LitOctet()) {
      if (longueur < tailleChamp - 1) buffer[longueur++] = static_cast<char>(octet);
    }
  }
  if (tailleChamp > 0) buffer[longueur] = '\0';
}

void TagEpuiseLigne() {
  int octet = LitOctet();
  while (octet != EOF && octet != '\n') octet = LitOctet();
}

// True when the end word is found. False at the end of the input or when the handler returns
// false. Words are compared exactly, and the handler must consume the values of the word it is
// given.
bool TagWaitPtr(const char* mot, TagHandlerPtr handler, void* contexte) {
  char lu[kTailleMotTag + 1];
  for (;;) {
    // An empty word only comes at the end of the input.
    if (!TagReadMotScan(lu, kTailleMotTag) || lu[0] == '\0') return false;
    if (std::strcmp(lu, mot) == 0) return true;
    if (handler != nullptr && !handler(lu, contexte)) return false;
  }
}

namespace {
// The context holds a pointer to the plain handler, which is called with the word alone.
bool AppelleHandlerSimple(const char* mot, void* contexte) { return (*static_cast<TagHandler*>(contexte))(mot); }
}  // namespace

bool TagWait(const char* mot, TagHandler handler) {
  if (handler == nullptr) return TagWaitPtr(mot, nullptr, nullptr);
  // The parameter handler lives until TagWaitPtr returns, so passing its address as the context
  // holds for the whole scan.
  return TagWaitPtr(mot, AppelleHandlerSimple, &handler);
}
