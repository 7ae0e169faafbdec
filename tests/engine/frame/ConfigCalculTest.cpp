/*
 * Tests of the computation configuration. They cover the tag block between DebutConfig and
 * FinConfig, written into a project and into the standard preferences file, and the readers that
 * fill a ConfigCalcul from either. They also cover the window helpers that act on a copy or after
 * a yes/no question, and the view over the numeric parameters in listeFichiers.paramCalcul. Those
 * parameters, the modifie and bOutputFilesUpToDate flags and the parameter view are shared
 * globals, so the fixture resets them around each test. Tag reading and writing go through a
 * current file set by TagSetFile, which returns the file it replaces so each test can put it back.
 */
#include "engine/frame/ConfigCalcul.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/project/ListeScan.h"
#include "engine/storage/Path.h"
#include "engine/storage/TagFile.h"
#include "support/TestHome.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace {

/// Each test gets its own home with its folders set up, default parameters and a closed view.
class ConfigCalculTest : public ::testing::Test {
 protected:
  // InitChemins must succeed before any path is asked for. The flags are set to 0 and 1 so the
  // window test can see them flip.
  void SetUp() override {
    ASSERT_TRUE(InitChemins());
    listeFichiers.paramCalcul = ParamCalcul{};
    listeFichiers.modifie = 0;
    listeFichiers.bOutputFilesUpToDate = 1;
    // Closing the view here gives every test a closed view unless it calls OuvreViewParamCalcul
    // itself; ClosedParameterViewChangesNothing depends on that.
    FermeViewParamCalcul();
  }
  void TearDown() override { FermeViewParamCalcul(); }

  // The standard configuration file, found in the preferences folder under kNomFichierConfigStd.
  static std::string Std() { return CheminFichierPref(kNomFichierConfigStd); }

  TestHome home_{"config"};
  // Declared after home_ because members initialise in declaration order, so home_ is already
  // built when its path is read.
  const std::string maison_ = home_.path();
};

// Compares every byte of the two structs, so a test fails on any field that differs.
bool MemeConfig(const ConfigCalcul& a, const ConfigCalcul& b) { return std::memcmp(&a, &b, sizeof(ConfigCalcul)) == 0; }

/// A configuration with every field away from its default.
ConfigCalcul ConfigModifiee() {
  // Each assignment below sets the opposite of the value shown in kBlocDefautNiveau1, so a reader
  // or writer that skips one field is caught by MemeConfig.
  ConfigCalcul config;
  config.modeArmature = MODE_ARMATURE_COMPLEXE;
  config.rechercheChangementClef = MODE_RECHERCHE_CLE_PORTEE;
  config.notationAbregee = 0;
  config.tigesObligatoires = 0;
  config.autoriserAppogiatures = 0;
  config.autoriserTuplets = 0;
  config.autoriserFinger = 1;
  config.autoriserVolume = 0;
  config.autoriserCorpsInverse = 1;
  config.autoriserEffets = 0;
  config.autoriserLiaisons = 0;
  config.autoriserRondes = 0;
  config.autoriserRuptures = 0;
  config.calculerTailleTige = 1;
  // A negative value, to show the grace-note percentage keeps its sign through a save and a load.
  config.pourcentGraceNote = -300;
  return config;
}

// The bytes SauveConfigCalculDocument writes for a default configuration one level deep. Each tag
// starts a new line indented by "\t " per level, the fields sit one level below the block, and
// every value is followed by a space.
const char* const kBlocDefautNiveau1 =
    "\n\t DebutConfig \n\t \t ModeArmature 1 \n\t \t RechercherClef 2 \n\t \t NotationAbregee 1 "
    "\n\t \t TigeObligatoire 1 \n\t \t AutoriserAppogiatures 1 \n\t \t AutoriserTuplets 1 "
    "\n\t \t AutoriserFinger 0 \n\t \t AutoriserVolume 1 \n\t \t AutoriserCorpsInverse 0 "
    "\n\t \t AutoriserEffets 1 \n\t \t AutoriserLiaisons 1 \n\t \t AutoriserRondes 1 "
    "\n\t \t AutoriserRuptures 1 \n\t \t calculerTailleTige 0 \n\t \t PourcentGraceNote 4 \n\t FinConfig ";

TEST_F(ConfigCalculTest, BlockWrittenAtLevelOneHasTheExactLayout) {
  std::FILE* fichier = std::tmpfile();
  // TagSetFile makes the temporary file current and hands back the previous one, which is restored
  // before the bytes are read back so later tests write where they expect.
  std::FILE* precedent = TagSetFile(fichier);
  // Opening DebutDocument raises the indentation by one, which is why the block sits at level one.
  ASSERT_TRUE(TagIncTab("DebutDocument"));
  ASSERT_TRUE(SauveConfigCalculDocument(ConfigCalcul{}));
  TagSetFile(precedent);
  std::rewind(fichier);
  std::string octets;
  // Reads byte by byte up to EOF so the comparison sees every tab, space and newline exactly.
  for (int octet = std::getc(fichier); octet != EOF; octet = std::getc(fichier)) octets.push_back(static_cast<char>(octet));
  std::fclose(fichier);
  EXPECT_EQ(octets, std::string("\nDebutDocument ") + kBlocDefautNiveau1);
}

TEST_F(ConfigCalculTest, WritingToAStreamThatRefusesBytesFails) {
  // With no current file the writer reports failure rather than writing nowhere.
  TagSetFile(nullptr);
  EXPECT_FALSE(SauveConfigCalculDocument(ConfigCalcul{}));
}

TEST_F(ConfigCalculTest, StandardFileSetsOnlyTheTagsItHolds) {
  ConfigCalcul attendue;
  attendue.autoriserTuplets = 0;
  ConfigCalcul lue = ConfigModifiee();
  ASSERT_TRUE(WriteWholeFile(Std(), "AutoriserTuplets 0"));
  // The loader first resets every field to its default and then applies only the tags present. lue
  // started as ConfigModifiee and ends as the defaults with tuplets off.
  ChargeConfigStd(lue);
  EXPECT_TRUE(MemeConfig(lue, attendue));
  // Reading the file must leave the current folder as the home set it.
  EXPECT_EQ(GetCurrentFolder(), maison_);
}

// Tag names match exactly. Wrong case, a missing letter or an extra one are all ignored, so the
// first case gives all defaults.
TEST_F(ConfigCalculTest, TagReaderIsExactAndTruncatesBytes) {
  const struct {
    const char* texte;
    ConfigCalcul (*attendue)();
  } cas[] = {
      {"\nautorisertuplets 1 \nAUTORISERTUPLETS 1 \nAutoriserTuplet 1 \nAutoriserTupletsX 1 \nFinConfig ",
       [] { return ConfigCalcul{}; }},
      {"\nModeArmature 258 \nPourcentGraceNote 300 \nFinConfig ",
       [] {
         ConfigCalcul c;
         // 258 does not fit the byte field and wraps to 258 - 256 = 2, while PourcentGraceNote
         // holds 300 unchanged.
         c.modeArmature = 2;
         c.pourcentGraceNote = 300;
         return c;
       }},
      {"\nAutoriserRondes -1 \nPourcentGraceNote 99999 \nFinConfig ",
       [] {
         ConfigCalcul c;
         // -1 wraps to 255 in the byte field, but 99999 is clamped to 32767 rather than wrapped.
         c.autoriserRondes = 255;
         c.pourcentGraceNote = 32767;
         return c;
       }},
      {"\nInconnu 1 2 3 \nAutoriserFinger 1 \nFinConfig \nAutoriserVolume 0 ",
       [] {
         ConfigCalcul c;
         // The unknown tag and its three values are skipped. Reading stops at FinConfig, so the
         // AutoriserVolume 0 after it has no effect.
         c.autoriserFinger = 1;
         return c;
       }},
      {"\nAutoriserEffets abc \nFinConfig ",
       [] {
         ConfigCalcul c;
         // A value that is not a number reads as 0.
         c.autoriserEffets = 0;
         return c;
       }},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(WriteWholeFile(Std(), c.texte));
    ConfigCalcul lue;
    ChargeConfigStd(lue);
    // On a mismatch the failing case's text is printed.
    EXPECT_TRUE(MemeConfig(lue, c.attendue())) << c.texte;
  }
}

TEST_F(ConfigCalculTest, MissingStandardFileLeavesTheDefaults) {
  ConfigCalcul lue = ConfigModifiee();
  // A missing file still resets the struct to its defaults, wiping what it held.
  ChargeConfigStd(lue);
  EXPECT_TRUE(MemeConfig(lue, ConfigCalcul{}));
}

TEST_F(ConfigCalculTest, StandardFileRoundTrip) {
  ASSERT_TRUE(SauveConfigStd(ConfigModifiee()));
  // The standard file holds the block at top level with fields one tab deep. The 28 bytes are the
  // newline, "DebutConfig ", "\n\t " and the first tag name.
  EXPECT_EQ(ReadWholeFile(Std()).substr(0, 28), "\nDebutConfig \n\t ModeArmature");
  ConfigCalcul lue;
  ChargeConfigStd(lue);
  EXPECT_TRUE(MemeConfig(lue, ConfigModifiee()));
}

TEST_F(ConfigCalculTest, DocumentReaderStopsAfterFinConfigAndRestoresTheCurrentFile) {
  std::FILE* projet = std::tmpfile();
  // Laid out as a project holds it: the block, then the next section's tag, which must still be
  // unread after the block is loaded.
  std::fputs("\nDebutConfig \n\t AutoriserTuplets 0 \n\t PourcentGraceNote 9 \nFinConfig \nDebutPage ", projet);
  std::rewind(projet);
  std::FILE* autre = std::tmpfile();
  std::FILE* precedent = TagSetFile(autre);

  ConfigCalcul lue;
  {
    std::FILE* courant = TagSetFile(projet);
    // DebutConfig is consumed here, as a project reader would do, before the stream is handed
    // over.
    ASSERT_TRUE(TagWait("DebutConfig", nullptr));
    // Puts autre back so the reader's restoring of the caller's file can be checked.
    TagSetFile(courant);
  }
  // ChargeConfigCalculDocument makes projet current, reads up to FinConfig and then restores
  // whichever file was current before.
  EXPECT_TRUE(ChargeConfigCalculDocument(projet, lue));
  EXPECT_EQ(lue.autoriserTuplets, 0);
  EXPECT_EQ(lue.pourcentGraceNote, 9);
  // The returned previous file proves autre was current again; the call also leaves projet current
  // for the next read.
  EXPECT_EQ(TagSetFile(projet), autre);  // the caller's file was current again
  char mot[kTailleMotTag + 1];
  // The reader stopped right after FinConfig, so the next word is the following section's tag.
  ASSERT_TRUE(TagReadMotScan(mot, kTailleMotTag));
  EXPECT_STREQ(mot, "DebutPage");

  std::FILE* coupe = std::tmpfile();
  std::fputs("\n\t AutoriserTuplets 1 ", coupe);  // the block is never closed: false at the end
  std::rewind(coupe);
  // Fields read before the stream ends are kept, even though the call reports the block as
  // unclosed.
  EXPECT_FALSE(ChargeConfigCalculDocument(coupe, lue));
  EXPECT_EQ(lue.autoriserTuplets, 1);
  std::fclose(coupe);

  TagSetFile(precedent);
  std::fclose(autre);
  std::fclose(projet);
}

TEST_F(ConfigCalculTest, WindowWorksOnACopy) {
  ConfigCalcul config;
  // The callback edits a copy. Returning false drops the copy, leaving config and both flags
  // untouched.
  EXPECT_FALSE(SaisieConfigCalculDocument(config, [](ConfigCalcul& copie) {
    copie.autoriserTuplets = 0;
    return false;
  }));
  EXPECT_EQ(config.autoriserTuplets, 1);
  EXPECT_EQ(listeFichiers.modifie, 0);
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 1);

  EXPECT_TRUE(SaisieConfigCalculDocument(config, [](ConfigCalcul& copie) {
    copie.autoriserTuplets = 0;
    return true;
  }));
  // Returning true copies the edit back, marks the list modified and marks its output files out of
  // date.
  EXPECT_EQ(config.autoriserTuplets, 0);
  EXPECT_EQ(listeFichiers.modifie, 1);
  EXPECT_EQ(listeFichiers.bOutputFilesUpToDate, 0);
}

TEST_F(ConfigCalculTest, WindowButtonsAskBeforeActing) {
  std::vector<int> questions;
  // Builds a callback that records the question number it is asked and gives a fixed answer.
  auto repond = [&questions](bool oui) {
    return [&questions, oui](int numero) {
      questions.push_back(numero);
      return oui;
    };
  };
  ConfigCalcul copie = ConfigModifiee();

  // Saving asks first, and answering no writes nothing, so the file is still absent.
  EXPECT_FALSE(SauveStdFenetreConfigCalcul(copie, repond(false)));
  EXPECT_FALSE(FileExists(Std()));
  EXPECT_TRUE(SauveStdFenetreConfigCalcul(copie, repond(true)));
  ConfigCalcul standard;
  ChargeConfigStd(standard);
  EXPECT_TRUE(MemeConfig(standard, ConfigModifiee()));

  // Resetting also asks first, and answering no keeps the copy as it was.
  EXPECT_FALSE(DefautFenetreConfigCalcul(copie, repond(false)));
  EXPECT_TRUE(MemeConfig(copie, ConfigModifiee()));
  EXPECT_TRUE(DefautFenetreConfigCalcul(copie, repond(true)));
  EXPECT_TRUE(MemeConfig(copie, ConfigCalcul{}));
  // Each of the four calls asked exactly one question: saving asks 52 and resetting asks 53.
  EXPECT_EQ(questions, (std::vector<int>{52, 52, 53, 53}));
  EXPECT_STRNE(TexteConfirmationConfigCalcul(52), "");
  EXPECT_STRNE(TexteConfirmationConfigCalcul(53), "");
  // A number with no confirmation text gives an empty string, not null.
  EXPECT_STREQ(TexteConfirmationConfigCalcul(1), "");

  // Loading a user's file reads its block from "DebutConfig" to "FinConfig".
  const std::string chemin = maison_ + "/choisie.cfg";
  // Only the tags between DebutConfig and FinConfig count. The AutoriserRondes before the block
  // and the AutoriserFinger after it leave the copy's values of 1 and 0.
  ASSERT_TRUE(WriteWholeFile(chemin, "\nAutoriserRondes 0 \nDebutConfig \n\t AutoriserTuplets 1 \nFinConfig "
                                     "\nAutoriserFinger 1 "));
  EXPECT_TRUE(ChargeConfigFenetreConfigCalcul(chemin.c_str(), copie));
  EXPECT_EQ(copie.autoriserTuplets, 1);
  EXPECT_EQ(copie.autoriserRondes, 1);
  EXPECT_EQ(copie.autoriserFinger, 0);
  // A missing file, or a file with no DebutConfig, gives false.
  EXPECT_FALSE(ChargeConfigFenetreConfigCalcul((maison_ + "/absente.cfg").c_str(), copie));
  ASSERT_TRUE(WriteWholeFile(chemin, "\nAutoriserTuplets 0 "));
  EXPECT_FALSE(ChargeConfigFenetreConfigCalcul(chemin.c_str(), copie));
}

TEST_F(ConfigCalculTest, EveryParameterHasARangeHoldingItsDefaultAndIsFoundByItsName) {
  ParamCalcul defaut;
  // Checks, for each field, a valid range, the default inside that range, and the field's name
  // mapping back to the same index.
  for (int k = 0; k < kNbChampsParamCalcul; ++k) {
    SCOPED_TRACE(NomChampParamCalcul(k));
    float minimum = -1.0f;
    float maximum = -1.0f;
    ASSERT_TRUE(PlageChampParamCalcul(k, &minimum, &maximum));
    EXPECT_LT(minimum, maximum);
    EXPECT_GE(*ChampParamCalcul(defaut, k), minimum);
    EXPECT_LE(*ChampParamCalcul(defaut, k), maximum);
    EXPECT_EQ(NumeroChampParamCalcul(NomChampParamCalcul(k)), k);
  }
  float minimum = 0.0f;
  float maximum = 0.0f;
  // Indexes outside 0 to kNbChampsParamCalcul - 1 have no range.
  EXPECT_FALSE(PlageChampParamCalcul(kNbChampsParamCalcul, &minimum, &maximum));
  EXPECT_FALSE(PlageChampParamCalcul(-1, &minimum, &maximum));
  ASSERT_TRUE(PlageChampParamCalcul(NumeroChampParamCalcul("SeuilReconnaissanceNote"), &minimum, &maximum));
  EXPECT_EQ(minimum, 0.0f);
  EXPECT_EQ(maximum, 32000.0f);
  // Names are matched exactly and are case-sensitive; an empty or null name gives -1.
  EXPECT_EQ(NumeroChampParamCalcul("TigeToleranceX"), 15);
  EXPECT_EQ(NumeroChampParamCalcul("tigetolerancex"), -1);
  EXPECT_EQ(NumeroChampParamCalcul(""), -1);
  EXPECT_EQ(NumeroChampParamCalcul(nullptr), -1);
}

TEST_F(ConfigCalculTest, ClosedParameterViewChangesNothing) {
  // Writing into the closed view's values must not reach the parameters; 10 is field 0's default.
  viewParamCalcul.valeurs[0] = 99.0f;
  SaisieValeursViewParamCalcul();
  InjecteValeursViewParamCalcul();
  DefautViewParamCalcul();
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.RecherchePorteeNbPixelsConsectifs, 10.0f);
  EXPECT_FLOAT_EQ(viewParamCalcul.valeurs[0], 99.0f);
}

TEST_F(ConfigCalculTest, ParameterViewShowsAndTakesTheTwentySixFields) {
  listeFichiers.paramCalcul.SeuilReconnaissanceChiffre = 321.0f;
  // Opening the view copies every field into viewParamCalcul.valeurs by index.
  OuvreViewParamCalcul();
  ASSERT_TRUE(viewParamCalcul.ouverte);
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    EXPECT_FLOAT_EQ(viewParamCalcul.valeurs[numero], *ChampParamCalcul(listeFichiers.paramCalcul, numero)) << numero;
  }
  EXPECT_FLOAT_EQ(viewParamCalcul.valeurs[25], 321.0f);
  EXPECT_STREQ(NomChampParamCalcul(0), "RecherchePorteeNbPixelsConsectifs");
  EXPECT_STREQ(NomChampParamCalcul(25), "SeuilReconnaissanceChiffre");
  EXPECT_EQ(NomChampParamCalcul(26), nullptr);
  EXPECT_EQ(ChampParamCalcul(listeFichiers.paramCalcul, -1), nullptr);

  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) viewParamCalcul.valeurs[numero] = static_cast<float>(numero);
  // Saisie copies the values back by index, so each field receives its own index: field 14 is
  // AccrochePenteLimite and field 25 gets 25.
  SaisieValeursViewParamCalcul();
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.RecherchePorteeNbPixelsConsectifs, 0.0f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.AccrochePenteLimite, 14.0f);
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.SeuilReconnaissanceChiffre, 25.0f);
}

TEST_F(ConfigCalculTest, ResetButtonActsFromTheNextPagePipeline) {
  listeFichiers.paramCalcul.TigeToleranceX = 5.0f;
  OuvreViewParamCalcul();
  // Reset changes only the shown values. Field 15 is TigeToleranceX, whose default is 0.7.
  DefautViewParamCalcul();
  // During the page being computed the parameters stay as they were.
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 5.0f);
  EXPECT_FLOAT_EQ(viewParamCalcul.valeurs[15], 0.7f);
  SaisieValeursViewParamCalcul();  // start of the next page pipeline
  EXPECT_FLOAT_EQ(listeFichiers.paramCalcul.TigeToleranceX, 0.7f);
}

TEST_F(ConfigCalculTest, DebugTogglesFlipTheirSwitchOnly) {
  // Switches 0 to 5 toggle and return true, and 6 is refused. Switch 5 toggled twice ends where it
  // started, so only switch 0 changes, and debugBoules is the one that ends set.
  EXPECT_TRUE(BasculeDebugViewParamCalcul(0));
  EXPECT_TRUE(BasculeDebugViewParamCalcul(5));
  EXPECT_TRUE(BasculeDebugViewParamCalcul(5));
  EXPECT_FALSE(BasculeDebugViewParamCalcul(6));
  EXPECT_EQ(listeFichiers.paramCalcul.debugBoules, 1);
  EXPECT_EQ(listeFichiers.paramCalcul.debugAccroche, 0);
  EXPECT_EQ(listeFichiers.paramCalcul.debugHoriz, 0);
  // Resetting the numbers gives every one of the 26 its default and leaves the switches alone.
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) *ChampParamCalcul(listeFichiers.paramCalcul, numero) = -1.0f;
  // InitDefautParamCalcul restores the numeric fields only; the switch set above stays on.
  InitDefautParamCalcul();
  ParamCalcul defaut;
  for (int numero = 0; numero < kNbChampsParamCalcul; ++numero) {
    EXPECT_FLOAT_EQ(*ChampParamCalcul(listeFichiers.paramCalcul, numero), *ChampParamCalcul(defaut, numero)) << numero;
  }
  EXPECT_EQ(listeFichiers.paramCalcul.debugBoules, 1);
}

}  // namespace
