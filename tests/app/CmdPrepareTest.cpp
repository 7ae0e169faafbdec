// The prepare command, run as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/frame/LoadBmp.h"
#include "engine/storage/Offscreen.h"
#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"

namespace {

class CmdPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done in SetUp so every test, including the parameterised ones that derive from this fixture,
    // has it done before a page is built.
    InitCouleurs();
    dossier_ = MakeTestFolder("prepare");
  }

  /// Runs prepare with `arguments`; `avant` is shell text run first (e.g. a ulimit).
  Execution Lance(const std::string& arguments, const std::string& avant = "") {
    // `avant` goes before the quoted program path, so a prefix such as "ulimit -f 1; " acts on the
    // shell that then starts the program; `arguments` must arrive already quoted.
    return RunCaptured(avant + "'" + ORVELLA_PROGRAM + "' prepare " + arguments, dossier_);
  }

  /// A 4 x 3 page, black except its top-left pixel: mostly dark, so an automatic inversion applies.
  std::string PageSombre() {
    // 4 pixels wide, 3 high, 8 bits per pixel.
    OffscreenPtr page = CreeOffscreen(4, 3, 8);
    EraseSurface(*page, idxCouleurNoir);
    page->pixels[0] = idxCouleurBlanc;
    // The file name holds a space, so every use must stay inside the single quotes the callers
    // add.
    const std::string chemin = JoinPath(dossier_, "dark page.bmp");
    EXPECT_TRUE(WriteBmp8(chemin, *page));
    DisposeOffscreen(&page);
    return chemin;
  }

  std::string dossier_;
};

TEST_F(CmdPrepareTest, PreparesAsANewPageAndSaysWhatItDecided) {
  const std::string image = PageSombre();
  const std::string sortie = JoinPath(dossier_, "out.bmp");
  const Execution execution = Lance("'" + image + "' '" + sortie + "' --rotate 1");
  ASSERT_EQ(execution.code, 0) << execution.erreurs;
  // --rotate 1 asks for a quarter turn clockwise, which the program reports in words.
  EXPECT_NE(execution.sortie.find("rotation: a quarter turn clockwise"), std::string::npos) << execution.sortie;
  EXPECT_NE(execution.sortie.find("inversion: page inverted"), std::string::npos) << execution.sortie;
  // Border removal on and thresholding off are what a new page gets when no option changes them.
  EXPECT_NE(execution.sortie.find("border removal: on"), std::string::npos);
  EXPECT_NE(execution.sortie.find("thresholding: off"), std::string::npos);
  EXPECT_EQ(execution.erreurs, "");

  OffscreenPtr page = LoadBmpScanFile(sortie.c_str());
  ASSERT_NE(page, nullptr);
  // The quarter turn swaps the sides: the 4 x 3 page comes back 3 wide and 4 high.
  EXPECT_EQ(page->width, 3);
  EXPECT_EQ(page->height, 4);
  InitEnvironnement(page);
  // A clockwise quarter turn sends the old top-left corner (0, 0) of the 4 x 3 page to x = 2, y =
  // 0 of the 3 x 4 result; it was white and inversion makes it black.
  EXPECT_EQ(GetPix(page->pixels, 2, 0), idxCouleurNoir) << "the old top-left pixel, inverted";
  // The new top-left comes from the old bottom-left (0, 2), which was black and so turns white.
  EXPECT_EQ(GetPix(page->pixels, 0, 0), idxCouleurBlanc);
  DisposeOffscreen(&page);
}

TEST_F(CmdPrepareTest, OptionsOverrideTheNewPageSettings) {
  const std::string image = PageSombre();
  const Execution execution = Lance("'" + image + "' '" + JoinPath(dossier_, "o.bmp") +
                                    "' --invert off --threshold 97536 --margins off --dust 2");
  ASSERT_EQ(execution.code, 0) << execution.erreurs;
  EXPECT_NE(execution.sortie.find("inversion: page kept (as asked)"), std::string::npos) << execution.sortie;
  EXPECT_NE(execution.sortie.find("thresholding: at 97536"), std::string::npos);
  EXPECT_NE(execution.sortie.find("border removal: off"), std::string::npos);
  EXPECT_NE(execution.sortie.find("despeckling: specks of up to 2 pixels"), std::string::npos);
}

// One failing invocation: `nom` names the test case, `code` is the expected exit status and
// `message` a piece of text stderr must contain.
struct CasErreur {
  const char* nom;
  std::string arguments;  // after "prepare"; IMAGE stands for a valid page, TEXT for a text file,
                          // RLE4 for a BMP in a compression that is refused
  int code;
  const char* message;
};

// Makes gtest print the case by its name instead of dumping the struct's bytes in failure
// messages.
void PrintTo(const CasErreur& cas, std::ostream* os) { *os << cas.nom; }

// Deriving from the fixture gives every parameter its own test folder, Lance and PageSombre.
class CmdPrepareErreurTest : public CmdPrepareTest, public ::testing::WithParamInterface<CasErreur> {};

TEST_P(CmdPrepareErreurTest, FailsWithOneClearLine) {
  std::string arguments = GetParam().arguments;
  const size_t position = arguments.find("IMAGE");
  // Only the first IMAGE is replaced; 5 is the length of the marker, just as 4 and 9 are for TEXT
  // and CRASHERS/ below.
  if (position != std::string::npos) arguments.replace(position, 5, "'" + PageSombre() + "'");
  const size_t texte = arguments.find("TEXT");
  if (texte != std::string::npos) {
    const std::string chemin = JoinPath(dossier_, "notes.txt");
    ASSERT_TRUE(WriteWholeFile(chemin, "a few words, no picture"));
    arguments.replace(texte, 4, "'" + chemin + "'");
  }
  const size_t rle4 = arguments.find("RLE4");
  if (rle4 != std::string::npos) {
    // The valid page with its header saying 4 bits per pixel, RLE4 compressed.
    std::string octets = ReadWholeFile(PageSombre());
    // Six bytes are overwritten in place, so the file keeps its length and pixel data and only the
    // header fields the comment above names change.
    octets.replace(28, 6, std::string("\x04\x00\x02\x00\x00\x00", 6));
    const std::string chemin = JoinPath(dossier_, "packed.bmp");
    ASSERT_TRUE(WriteWholeFile(chemin, octets));
    arguments.replace(rle4, 4, "'" + chemin + "'");
  }
  const size_t crashers = arguments.find("CRASHERS/");
  if (crashers != std::string::npos) {
    arguments.replace(crashers, 9, std::string(ORVELLA_SOURCE_DIR) + "/tests/engine/frame/data/crashers/");
  }
  const Execution execution = Lance(arguments);
  // Across the cases, bad input or usage exits with 2, while a failed write of the output exits
  // with 1.
  EXPECT_EQ(execution.code, GetParam().code);
  EXPECT_NE(execution.erreurs.find(GetParam().message), std::string::npos) << execution.erreurs;
  // Exactly one newline on stderr: the failure must be a single line.
  EXPECT_EQ(std::count(execution.erreurs.begin(), execution.erreurs.end(), '\n'), 1) << execution.erreurs;
  // A run under AddressSanitizer that crashes fails here even if its exit status and message
  // happen to match.
  EXPECT_EQ(execution.erreurs.find("AddressSanitizer"), std::string::npos);
}

TEST_F(CmdPrepareTest, AWriteThatFailsHalfWayKeepsTheOldOutput) {
  const std::string image = PageSombre();
  const std::string sortie = JoinPath(dossier_, "out.bmp");
  // The old output is text, not an image, so any rewrite, even a partial one, would show in the
  // comparison below.
  const std::string ancien = "the previous output, which must survive";
  ASSERT_TRUE(WriteWholeFile(sortie, ancien));
  // A file size limit of 512 bytes stands for a full disk: the 1090-byte page cannot be written.
  const Execution execution = Lance("'" + image + "' '" + sortie + "'", "ulimit -f 1; ");
  EXPECT_EQ(execution.code, 1) << execution.erreurs;
  // The whole stderr is compared: one line, with the system's reason for the failed write.
  EXPECT_EQ(execution.erreurs, "orvella-scan: prepare: cannot write '" + sortie + "': File too large\n");
  EXPECT_EQ(ReadWholeFile(sortie), ancien);
  // rfind at position 0 matches only a prefix, so any entry whose name begins with ".out.bmp"
  // counts as a leftover temporary.
  for (const auto& entree : std::filesystem::directory_iterator(dossier_)) {
    EXPECT_NE(entree.path().filename().string().rfind(".out.bmp", 0), 0u) << "temporary file left: " << entree.path();
  }
}

// The lambda turns each `nom` into the test name, so names must be unique and made only of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cas, CmdPrepareErreurTest,
    ::testing::Values(
        CasErreur{"MissingImage", "/nonexistent/page.bmp /tmp/never.bmp", 2, "File 'page.bmp' not found"},
        CasErreur{"NotAnImage", "TEXT /tmp/never.bmp", 2, "'notes.txt' is not a valid image format"},
        CasErreur{"Rle4Image", "RLE4 /tmp/never.bmp", 2,
                  "prepare: 'packed.bmp' is not a valid image format (Codage RLE4 not tested: abort)"},
        CasErreur{"PathWithoutAFileName", "/tmp/ /tmp/never.bmp", 2, "the path '/tmp/' is not a usable file name"},
        CasErreur{"BadRotation", "IMAGE /tmp/never.bmp --rotate 4", 2, "--rotate"},
        CasErreur{"BadInversion", "IMAGE /tmp/never.bmp --invert maybe", 2, "--invert"},
        CasErreur{"MissingOutput", "IMAGE", 2, "OUT"},
        CasErreur{"UnwritableOutput", "IMAGE /nonexistent/out.bmp", 1,
                  "cannot write '/nonexistent/out.bmp': No such file or directory"},
        // Only a regular file is ever replaced: a device or a folder is refused and left alone.
        CasErreur{"OutputIsADevice", "IMAGE /dev/full", 1, "prepare: cannot write '/dev/full': not a regular file"},
        CasErreur{"OutputIsAFolder", "IMAGE /tmp", 1, "prepare: cannot write '/tmp': Is a directory"},
        // Files that once took gigabytes or loaded as blank pages.
        CasErreur{"TiffOfHugeSamplesPerPixel", "CRASHERS/tiff-huge-samples-per-pixel.tif /tmp/never.bmp", 2,
                  "(TIFF error 65535 samples per pixel not supported (1 to 5)"},
        CasErreur{"TiffOfCorruptData", "CRASHERS/tiff-corrupt-deflate-strip.tif /tmp/never.bmp", 2,
                  "(TIFF error ZIPDecode: "},
        CasErreur{"BmpWithoutPixelData", "CRASHERS/bmp-16384-square-header-only.bmp /tmp/never.bmp", 2,
                  "(BMP: no pixel data.)"},
        CasErreur{"BmpOfOneByteForAHugePage", "CRASHERS/bmp-16384-square-one-byte.bmp /tmp/never.bmp", 2,
                  "prepare: 'bmp-16384-square-one-byte.bmp' is not a valid image format (BMP: damaged file, it "
                  "holds only 1 of the 268435456 bytes of pixel data its rows need)"},
        CasErreur{"Rle8BmpOfOnlyTheEndCode", "CRASHERS/bmp-16384-square-rle8-end-only.bmp /tmp/never.bmp", 2,
                  "(BMP: damaged file, its compressed pixel data ends before the first row)"}),
    [](const ::testing::TestParamInfo<CasErreur>& info) { return std::string(info.param.nom); });

}  // namespace
