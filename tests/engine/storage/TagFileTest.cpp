/*
 * Exercises the tag-file layer, whose writers and readers work on one current stream chosen by
 * TagSetFile, along with an indentation level. Writers put a newline, one tab-and-space pair per
 * level, the tag, and each value followed by a space. Readers split words and convert numbers
 * within bounds. TagWait or TagWaitPtr read tags in a loop, handing each to a callback until a
 * closing tag. FichierTagTest makes a temporary stream current for its lifetime.
 */
#include "engine/storage/TagFile.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

/// A temporary stream made current for the test's lifetime.
class FichierTagTest {
 public:
  explicit FichierTagTest(const std::string& contenu = "") : fichier_(std::tmpfile()) {
    if (!contenu.empty()) std::fwrite(contenu.data(), 1, contenu.size(), fichier_);
    // Without the rewind, readers would start after the bytes just written and see end of input.
    std::rewind(fichier_);
    // TagSetFile returns the stream it replaces; the destructor restores it before closing this
    // one.
    precedent_ = TagSetFile(fichier_);
  }
  ~FichierTagTest() {
    TagSetFile(precedent_);
    std::fclose(fichier_);
  }
  FichierTagTest(const FichierTagTest&) = delete;
  FichierTagTest& operator=(const FichierTagTest&) = delete;

  /// Every byte written so far.
  std::string Contenu() {
    // Flush before reading back; the saved position lets later writes continue after the last
    // byte, not at the start.
    std::fflush(fichier_);
    const long position = std::ftell(fichier_);
    std::rewind(fichier_);
    std::string octets;
    for (int octet = std::getc(fichier_); octet != EOF; octet = std::getc(fichier_)) octets.push_back(static_cast<char>(octet));
    std::fseek(fichier_, position, SEEK_SET);
    return octets;
  }
  /// Goes back to the start for reading what was written.
  void Rembobine() { std::rewind(fichier_); }

 private:
  std::FILE* fichier_;
  std::FILE* precedent_ = nullptr;
};

std::string Ecrit(const std::function<bool()>& ecriture) {
  FichierTagTest fichier;
  EXPECT_TRUE(ecriture());
  return fichier.Contenu();
}

std::vector<std::string> Mots(const std::string& contenu) {
  FichierTagTest fichier(contenu);
  std::vector<std::string> mots;
  // One byte more than kTailleMotTag for the terminator. The loop ends when the reader returns
  // false at end of input or gives an empty word, as it does when only separators remain.
  char mot[kTailleMotTag + 1];
  while (TagReadMotScan(mot, kTailleMotTag) && mot[0] != '\0') mots.emplace_back(mot);
  return mots;
}

// ---- Writing ---------------------------------------------------------------------------------

struct CasEcriture {
  const char* nom;
  std::function<bool()> ecriture;
  std::string attendu;
};

TEST(TagFileTest, WritersProduceTheExactBytes) {
  // A tag is newline, tag, space, but the empty tag is only the newline. Floats keep three
  // decimals, so -1.2346 rounds to -1.235, and a rectangle is written left, top, right, bottom.
  // TagWriteShort and TagWriteString add no newline. TagIncTabShort writes and then raises the
  // level, while TagDecTabShort lowers it first, so B lands at level zero.
  const CasEcriture cas[] = {
      {"tag", [] { return TagWriteTag("Mot"); }, "\nMot "},
      {"empty tag", [] { return TagWriteTag(""); }, "\n"},
      {"short", [] { return TagWriteShortTag("S", -32768); }, "\nS -32768 "},
      {"long", [] { return TagWriteLongTag("L", -2147483647 - 1); }, "\nL -2147483648 "},
      {"float half", [] { return TagWriteFloatTag("F", 0.5f); }, "\nF 0.500 "},
      {"float rounded", [] { return TagWriteFloatTag("F", -1.2346); }, "\nF -1.235 "},
      {"float big", [] { return TagWriteFloatTag("F", 700.0f); }, "\nF 700.000 "},
      {"rect", [] { return TagWriteRectTag("R", Rect{10, 20, 30, 40}); }, "\nR 20 10 40 30 "},
      {"string", [] { return TagWriteStringTag("T", "abc"); }, "\nT abc "},
      {"empty string", [] { return TagWriteStringTag("T", ""); }, "\nT "},
      {"quoted", [] { return TagWriteStringGuillemetTag("Q", "a b"); }, "\nQ \"a b\" "},
      {"quoted empty", [] { return TagWriteStringGuillemetTag("Q", ""); }, "\nQ \"\" "},
      {"short value", [] { return TagWriteShort(7); }, "7 "},
      {"text", [] { return TagWriteString("banner\n"); }, "banner\n "},
      {"empty text", [] { return TagWriteString(""); }, ""},
      {"inc short", [] { return TagIncTabShort("Bloc", 3) && TagWriteTag("x"); }, "\nBloc 3 \n\t x "},
      {"dec short", [] { return TagIncTab("A") && TagDecTabShort("B", -1); }, "\nA \nB -1 "},
  };
  for (const CasEcriture& c : cas) {
    EXPECT_EQ(Ecrit(c.ecriture), c.attendu) << c.nom;
  }
}

TEST(TagFileTest, BlockOpenedAtLevelOneIsIndentedWithTabAndSpacePairs) {
  const std::string octets = Ecrit([] {
    return TagIncTab("Document") && TagIncTab("DebutConfig") && TagWriteShortTag("ModeArmature", 1) &&
           TagWriteShortTag("PourcentGraceNote", 4) && TagDecTab("FinConfig");
  });
  // Each level adds one tab-and-space pair: two inside DebutConfig, one again for FinConfig.
  EXPECT_EQ(octets, "\nDocument \n\t DebutConfig \n\t \t ModeArmature 1 \n\t \t PourcentGraceNote 4 \n\t FinConfig ");
}

TEST(TagFileTest, LevelNeverGoesBelowZeroAndTagSetFileResetsIt) {
  FichierTagTest fichier;
  // Lowering at level zero keeps zero, so B is unindented too.
  EXPECT_TRUE(TagDecTab("A"));
  EXPECT_EQ(TagNiveauCourant(), 0);
  EXPECT_TRUE(TagWriteTag("B"));
  EXPECT_EQ(fichier.Contenu(), "\nA \nB ");

  TagIncTab("C");
  TagIncTab("D");
  EXPECT_EQ(TagNiveauCourant(), 2);
  std::FILE* autre = std::tmpfile();
  // Switching streams resets the level to zero.
  std::FILE* precedent = TagSetFile(autre);
  EXPECT_EQ(TagNiveauCourant(), 0);
  EXPECT_EQ(TagSetFile(precedent), autre);
  std::fclose(autre);
}

/// Makes a locale whose decimal separator is a comma current for the test's lifetime; generated
/// from the system's locale sources into the test home when none is installed.
class LocaleVirgule {
 public:
  // Tries installed names first. If none prints 0.5 with a comma, it builds de_DE with localedef
  // into the locales folder of ORVELLA_HOME and points LOCPATH there. Any step that cannot go on
  // returns, leaving Active() false so the test is skipped.
  LocaleVirgule() {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    precedente_ = setlocale(LC_ALL, nullptr);
    for (const char* nom : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
      if (Essaie(nom)) return;
    }
    const char* maison = std::getenv("ORVELLA_HOME");
    if (maison == nullptr || !std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return;
    const std::string dossier = std::string(maison) + "/locales";
    std::filesystem::create_directories(dossier);
    const std::string commande = "localedef -i de_DE -f UTF-8 '" + dossier + "/de_DE.UTF-8' >/dev/null 2>&1";
    // Goes on if localedef succeeded or its output already exists.
    if (std::system(commande.c_str()) != 0 && !std::filesystem::exists(dossier + "/de_DE.UTF-8")) return;
    setenv("LOCPATH", dossier.c_str(), 1);
    Essaie("de_DE.UTF-8");
  }
  ~LocaleVirgule() { setlocale(LC_ALL, precedente_.c_str()); }
  LocaleVirgule(const LocaleVirgule&) = delete;
  LocaleVirgule& operator=(const LocaleVirgule&) = delete;

  bool Active() const { return active_; }

 private:
  bool Essaie(const char* nom) {
    if (setlocale(LC_ALL, nom) == nullptr) return false;
    char texte[16];
    std::snprintf(texte, sizeof(texte), "%.1f", 0.5);
    // A locale counts only if printf really writes 0,5; otherwise the previous one is restored.
    active_ = std::strcmp(texte, "0,5") == 0;
    if (!active_) setlocale(LC_ALL, precedente_.c_str());
    return active_;
  }

  std::string precedente_;
  bool active_ = false;
};

TEST(TagFileTest, NumbersUseThePointWhateverTheLocale) {
  LocaleVirgule locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  FichierTagTest fichier;
  // Even under a decimal-comma locale, numbers are written with a point and read back from it.
  ASSERT_TRUE(TagWriteFloatTag("F", 0.5f));
  ASSERT_TRUE(TagWriteFloatTag("G", 1234.25f));
  EXPECT_EQ(fichier.Contenu(), "\nF 0.500 \nG 1234.250 ");
  fichier.Rembobine();
  char mot[kTailleMotTag + 1];
  ASSERT_TRUE(TagReadMotScan(mot, kTailleMotTag));
  EXPECT_FLOAT_EQ(TagReadFloat(), 0.5f);
  ASSERT_TRUE(TagReadMotScan(mot, kTailleMotTag));
  EXPECT_FLOAT_EQ(TagReadFloat(), 1234.25f);
}

TEST(TagFileTest, WritesReportFailure) {
  // A stream opened for reading only takes no byte.
  const std::string chemin = MakeTestFolder("tag-lecture-seule") + "/f.txt";
  ASSERT_TRUE(WriteWholeFile(chemin, "x"));
  std::FILE* lecture = std::fopen(chemin.c_str(), "r");
  ASSERT_NE(lecture, nullptr);
  // Unbuffered, so each writer fails at its own call rather than at a later flush; the null
  // current stream set below makes writes fail too.
  std::setvbuf(lecture, nullptr, _IONBF, 0);
  std::FILE* precedent = TagSetFile(lecture);
  EXPECT_FALSE(TagWriteTag("A"));
  EXPECT_FALSE(TagWriteShortTag("A", 1));
  EXPECT_FALSE(TagWriteFloatTag("A", 1.0));
  EXPECT_FALSE(TagWriteRectTag("A", Rect{}));
  EXPECT_FALSE(TagWriteStringGuillemetTag("A", "texte"));
  EXPECT_FALSE(TagWriteShort(1));
  EXPECT_FALSE(TagWriteString("x"));
  TagSetFile(nullptr);
  EXPECT_FALSE(TagWriteTag("A"));
  TagSetFile(precedent);
  std::fclose(lecture);
}

TEST(TagFileTest, QuotedStringCutShortIsAFailure) {
  // Room for the tag and part of the text only: the string is not whole, so it is no success.
  char tampon[12] = {};
  // Twelve bytes take the tag and only part of the quoted text; a partial string must count as
  // failure.
  std::FILE* memoire = fmemopen(tampon, sizeof(tampon), "w");
  ASSERT_NE(memoire, nullptr);
  std::setvbuf(memoire, nullptr, _IONBF, 0);
  std::FILE* precedent = TagSetFile(memoire);
  EXPECT_FALSE(TagWriteStringGuillemetTag("Nom", "a rather long text"));
  TagSetFile(precedent);
  std::fclose(memoire);
}

// ---- Reading words ---------------------------------------------------------------------------

TEST(TagFileTest, WordsFollowTheSplittingRule) {
  // Whitespace, commas, plus signs, quotes and closing parentheses end words, while minus signs,
  // points and opening parentheses stay inside them. Control bytes are dropped and bytes above
  // 0x7F kept. The empty entry marks a read that gave an empty word; it is dropped from the
  // expectation because Mots stops there.
  const struct {
    std::string texte;
    std::vector<std::string> mots;
  } cas[] = {
      {"\n\t Mot 12 \r\n", {"Mot", "12"}},
      {"Tag,reste", {"Tag", "reste"}},
      {"-1 -2.5", {"-1", "-2.5"}},
      {"a+b a-b (x)", {"a", "b", "a", "b", "(x", ""}},
      {"Nom\"texte\"", {"Nom", "texte"}},
      {"\x01\x02 \xe9t\xe9", {"\xe9t\xe9"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cas) {
    std::vector<std::string> attendus;
    for (const std::string& mot : c.mots) {
      if (!mot.empty()) attendus.push_back(mot);
    }
    EXPECT_EQ(Mots(c.texte), attendus) << c.texte;
  }
}

TEST(TagFileTest, EndOfInputIsFalseOnlyWhenAlreadyThere) {
  {
    FichierTagTest fichier("");
    // False comes only when end of input is reached before the call; a rest of separators still
    // gives true with an empty word. The word is cleared either way.
    char mot[8] = "x";
    EXPECT_FALSE(TagReadMotScan(mot, 7));
    EXPECT_STREQ(mot, "");
  }
  {
    FichierTagTest fichier("  \n");
    char mot[8] = "x";
    EXPECT_TRUE(TagReadMotScan(mot, 7));
    EXPECT_STREQ(mot, "");
    EXPECT_FALSE(TagReadMotScan(mot, 7));
  }
}

TEST(TagFileTest, LongWordIsCutAndTheByteAfterTheCutConsumed) {
  std::string mot300;
  for (int i = 0; i < 300; ++i) mot300.push_back(static_cast<char>('A' + i % 26));
  // The test expects room for 255 bytes: the word gives its first 255, byte 256 is consumed and
  // lost, and the last 300 - 256 = 44 form the next word.
  const std::vector<std::string> mots = Mots(mot300 + " Suite ");
  ASSERT_EQ(mots.size(), 3u);
  EXPECT_EQ(mots[0], mot300.substr(0, 255));
  EXPECT_EQ(mots[1], mot300.substr(256));
  EXPECT_EQ(mots[1].size(), 44u);
  EXPECT_EQ(mots[2], "Suite");

  // A small buffer never receives more than size + 1 bytes.
  FichierTagTest fichier("abcdefgh ij");
  char tampon[6];
  std::memset(tampon, '#', sizeof(tampon));
  // Size 4 writes four bytes and a terminator, five of six, so tampon[5] keeps its mark; e, just
  // after the cut, is lost.
  ASSERT_TRUE(TagReadMotScan(tampon, 4));
  EXPECT_STREQ(tampon, "abcd");
  EXPECT_EQ(tampon[5], '#');
  ASSERT_TRUE(TagReadMotScan(tampon, 4));
  EXPECT_STREQ(tampon, "fgh");
}

// ---- Reading values --------------------------------------------------------------------------

TEST(TagFileTest, NumbersAreConvertedAndBoundedToTheirType) {
  // Reading stops at the first byte that cannot continue the number, so 12abc gives 12 and 1e999
  // gives 1 to the integer readers; text with no number gives 0. Values beyond a type are pinned
  // to its bounds, so 70000 becomes 32767 as a short. The float reader pins overflow to plus or
  // minus FLT_MAX and reads nan as 0.
  const struct {
    const char* texte;
    int16_t court;
    int32_t long_;
    float flottant;
  } cas[] = {
      {"12", 12, 12, 12.0f},
      {"-7", -7, -7, -7.0f},
      {"+5", 5, 5, 5.0f},
      {"0.500", 0, 0, 0.5f},
      {"12abc", 12, 12, 12.0f},
      {"abc", 0, 0, 0.0f},
      {"-", 0, 0, 0.0f},
      {"70000", 32767, 70000, 70000.0f},
      {"-70000", -32768, -70000, -70000.0f},
      {"2147483648", 32767, 2147483647, 2147483648.0f},
      {"-99999999999999999999999", -32768, -2147483647 - 1, -1e23f},
      {"1e999", 1, 1, FLT_MAX},
      {"-1e999", -1, -1, -FLT_MAX},
      {"nan", 0, 0, 0.0f},
  };
  for (const auto& c : cas) {
    {
      // Each reader gets its own stream, since reading consumes the text.
      FichierTagTest fichier(c.texte);
      EXPECT_EQ(TagReadShort(), c.court) << c.texte;
    }
    {
      FichierTagTest fichier(c.texte);
      EXPECT_EQ(TagReadLong(), c.long_) << c.texte;
    }
    {
      FichierTagTest fichier(c.texte);
      EXPECT_FLOAT_EQ(TagReadFloat(), c.flottant) << c.texte;
    }
  }
  FichierTagTest vide("");
  EXPECT_EQ(TagReadShort(), 0);
  EXPECT_EQ(TagReadLong(), 0);
  EXPECT_EQ(TagReadFloat(), 0.0f);
  EXPECT_FALSE(TagReadBoolean());
}

TEST(TagFileTest, BooleanRectangleAndRoundTripOfEveryKind) {
  FichierTagTest fichier;
  ASSERT_TRUE(TagIncTab("Debut"));
  ASSERT_TRUE(TagWriteShortTag("Court", -123));
  ASSERT_TRUE(TagWriteLongTag("Long", 1234567890));
  ASSERT_TRUE(TagWriteFloatTag("Flottant", 0.25f));
  ASSERT_TRUE(TagWriteShortTag("Vrai", 3));
  ASSERT_TRUE(TagWriteShortTag("Faux", 0));
  ASSERT_TRUE(TagWriteRectTag("Aire", Rect{10, 20, 30, 40}));
  ASSERT_TRUE(TagWriteStringGuillemetTag("Nom", "deux\nlignes"));
  ASSERT_TRUE(TagDecTab("Fin"));
  fichier.Rembobine();

  // TagWait with a null callback passes over words up to the named tag, leaving the stream at its
  // values. Any non-zero short reads as true, and the last wait, at end of input, gives false.
  ASSERT_TRUE(TagWait("Court", nullptr));
  EXPECT_EQ(TagReadShort(), -123);
  ASSERT_TRUE(TagWait("Long", nullptr));
  EXPECT_EQ(TagReadLong(), 1234567890);
  ASSERT_TRUE(TagWait("Flottant", nullptr));
  EXPECT_FLOAT_EQ(TagReadFloat(), 0.25f);
  ASSERT_TRUE(TagWait("Vrai", nullptr));
  EXPECT_TRUE(TagReadBoolean());
  ASSERT_TRUE(TagWait("Faux", nullptr));
  EXPECT_FALSE(TagReadBoolean());
  ASSERT_TRUE(TagWait("Aire", nullptr));
  Rect aire;
  TagReadRect(aire);
  EXPECT_EQ(aire.top, 10);
  EXPECT_EQ(aire.left, 20);
  EXPECT_EQ(aire.bottom, 30);
  EXPECT_EQ(aire.right, 40);
  ASSERT_TRUE(TagWait("Nom", nullptr));
  char nom[32];
  TagReadStringGuillemet(nom, sizeof(nom));
  EXPECT_STREQ(nom, "deux\nlignes");
  EXPECT_TRUE(TagWait("Fin", nullptr));
  EXPECT_FALSE(TagWait("Fin", nullptr));
}

TEST(TagFileTest, QuotedStringsStayInsideTheirField) {
  // For a field of taille bytes, the reader stores at most taille - 1 bytes and a terminator and
  // leaves the bytes from taille on untouched. It consumes the rest of a longer string up to its
  // closing quote. A quote cannot be escaped, so b follows a as the next word; without an opening
  // quote the field is empty.
  const struct {
    const char* texte;
    int taille;
    const char* attendu;
    const char* motSuivant;
  } cas[] = {
      {" \"abc\" Suite", 10, "abc", "Suite"},
      {"\"abcdefgh\" Suite", 4, "abc", "Suite"},      // cut, the rest consumed
      {"\"abc\" Suite", 4, "abc", "Suite"},           // exactly fills the field
      {"\"a\"b\" Suite", 10, "a", "b"},               // no escape: a quote ends the string
      {"\"sans fin", 10, "sans fin", ""},             // unterminated at the end of input
      {"sans guillemet", 10, "", ""},                 // no opening quote
      {"\"\" Suite", 10, "", "Suite"},
      {"\"x\" Suite", 1, "", "Suite"},
  };
  for (const auto& c : cas) {
    FichierTagTest fichier(c.texte);
    char champ[16];
    std::memset(champ, '#', sizeof(champ));
    TagReadStringGuillemet(champ, c.taille);
    EXPECT_STREQ(champ, c.attendu) << c.texte;
    for (int i = c.taille; i < static_cast<int>(sizeof(champ)); ++i) EXPECT_EQ(champ[i], '#') << c.texte;
    char mot[kTailleMotTag + 1];
    TagReadMotScan(mot, kTailleMotTag);
    EXPECT_STREQ(mot, c.motSuivant) << c.texte;
  }
  // A field of size 0 is not touched.
  FichierTagTest fichier("\"abc\"");
  char octet = '#';
  TagReadStringGuillemet(&octet, 0);
  EXPECT_EQ(octet, '#');
}

TEST(TagFileTest, QuotedStringWithAQuoteIsCutThereWhenReadBack) {
  // The writer does not escape the inner quote, so reading back stops there.
  FichierTagTest fichier;
  ASSERT_TRUE(TagWriteStringGuillemetTag("Nom", "avant\"apres"));
  fichier.Rembobine();
  ASSERT_TRUE(TagWait("Nom", nullptr));
  char nom[32];
  TagReadStringGuillemet(nom, sizeof(nom));
  EXPECT_STREQ(nom, "avant");
}

// ---- Scanning ----------------------------------------------------------------------------------

TEST(TagFileTest, EpuiseLigneSkipsExactlyTheValuesOfATag) {
  // TagEpuiseLigne consumes the values of the tag just read, quoted string and float included, up
  // to the next tag; at end of input it consumes nothing.
  FichierTagTest fichier("\nInconnu 1 2 \"trois\" 4.5 \nConnu 7 ");
  char mot[kTailleMotTag + 1];
  ASSERT_TRUE(TagReadMotScan(mot, kTailleMotTag));
  TagEpuiseLigne();
  ASSERT_TRUE(TagReadMotScan(mot, kTailleMotTag));
  EXPECT_STREQ(mot, "Connu");
  EXPECT_EQ(TagReadShort(), 7);
  TagEpuiseLigne();  // at the end: nothing to consume
  EXPECT_FALSE(TagReadMotScan(mot, kTailleMotTag));
}

// TagWait's callback gets only the word, so NoteMot records into this global.
std::vector<std::string> motsVus;

// Consuming the tag's values here makes the loop's next word the following tag.
bool NoteMot(const char* mot) {
  motsVus.emplace_back(mot);
  TagEpuiseLigne();
  return true;
}

// A false return stops TagWait with false.
bool RefuseMot(const char*) { return false; }

struct Contexte {
  int valeur = 0;
  int nbInterieurs = 0;
};

bool LitInterieur(const char* mot, void* contexte) {
  Contexte& c = *static_cast<Contexte*>(contexte);
  if (std::strcmp(mot, "Valeur") == 0) {
    ++c.nbInterieurs;
    c.valeur += TagReadShort();
  } else {
    TagEpuiseLigne();
  }
  return true;
}

// A DebutPage hands its block to a nested TagWaitPtr reading up to FinPage, so the outer loop
// resumes after it; an outer Valeur counts a thousand times.
bool LitExterieur(const char* mot, void* contexte) {
  if (std::strcmp(mot, "DebutPage") == 0) return TagWaitPtr("FinPage", LitInterieur, contexte);
  if (std::strcmp(mot, "Valeur") == 0) static_cast<Contexte*>(contexte)->valeur += 1000 * TagReadShort();
  else TagEpuiseLigne();
  return true;
}

TEST(TagFileTest, ScanningLoopFindsHandsOverAndStops) {
  {
    FichierTagTest fichier("\nA 1 \nB 2 \nFin \nC ");
    motsVus.clear();
    EXPECT_TRUE(TagWait("Fin", NoteMot));
    EXPECT_EQ(motsVus, (std::vector<std::string>{"A", "B"}));
  }
  {
    // Tag matching is case-sensitive, so fin and FIN reach the callback and the wait ends at end
    // of input.
    FichierTagTest fichier("\nA 1 \nfin \nFIN ");
    motsVus.clear();
    EXPECT_FALSE(TagWait("Fin", NoteMot));  // case-sensitive: never found
    EXPECT_EQ(motsVus, (std::vector<std::string>{"A", "fin", "FIN"}));
  }
  {
    FichierTagTest fichier("\nA \nFin ");
    EXPECT_FALSE(TagWait("Fin", RefuseMot));
  }
  {
    FichierTagTest fichier("Fin,");
    EXPECT_TRUE(TagWait("Fin", nullptr));
  }
  {
    FichierTagTest fichier(
        "\nDebutDocument \n\t Valeur 1 \n\t DebutPage \n\t \t Valeur 2 \n\t \t Autre 9 \n\t FinPage "
        "\n\t DebutPage \n\t \t Valeur 3 \n\t FinPage \nFinDocument \nValeur 50 ");
    Contexte contexte;
    ASSERT_TRUE(TagWait("DebutDocument", nullptr));
    EXPECT_TRUE(TagWaitPtr("FinDocument", LitExterieur, &contexte));
    // 1000 from the outer Valeur 1 plus 2 and 3 from the two pages gives 1005; Autre 9 is skipped
    // and Valeur 50 after FinDocument is never read.
    EXPECT_EQ(contexte.valeur, 1005);
    EXPECT_EQ(contexte.nbInterieurs, 2);
  }
}

}  // namespace
