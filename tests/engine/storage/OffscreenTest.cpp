/*
 * Tests offscreen bitmaps and the memory helpers beneath them. CreeOffscreen registers each bitmap
 * it makes, and DisposeOffscreen unregisters it and nulls the pointer. InitEnvironnement publishes
 * a bitmap's area and row bytes in globals that GetPix and PutPix check against. Bitmaps are
 * swapped to temporary files as a header plus padded rows, then read back whole, into an existing
 * bitmap, or as clipped strips.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/Memory.h"
#include "engine/storage/Offscreen.h"
#include "engine/storage/File.h"
#include "support/TestSupport.h"

namespace {

class OffscreenTest : public ::testing::Test {
 protected:
  // Runs before each test, ahead of any use of the idxCouleur indexes.
  void SetUp() override { InitCouleurs(); }

  /// A bitmap whose pixel (x, y) holds (x + 3y) & 0x7F, padding included.
  static OffscreenPtr Motif(int16_t width, int16_t height) {
    // The fill runs up to rowBytes, so padding is written too and round trips compare it. For
    // example, (2, 1) holds 5 and (997, 2) holds 1003 & 0x7F = 107.
    OffscreenPtr offscreen = CreeOffscreen(width, height, 8);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < offscreen->rowBytes; ++x) offscreen->pixels[y * offscreen->rowBytes + x] = (x + 3 * y) & 0x7F;
    }
    return offscreen;
  }
};

TEST_F(OffscreenTest, SevenDistinctColourIndexes) {
  const uint8_t indexes[] = {idxCouleurBlanc, idxCouleurNoir, idxCouleurRouge, idxCouleurBleu,
                             idxCouleurVert,  idxCouleurGris, idxCouleurJaune};
  for (size_t i = 0; i < std::size(indexes); ++i) {
    for (size_t j = i + 1; j < std::size(indexes); ++j) EXPECT_NE(indexes[i], indexes[j]) << i << " " << j;
  }
}

TEST_F(OffscreenTest, CreateRegistersAndDisposeTwiceAlerts) {
  AlertRecorder alerts;
  const int before = NombreOffscreensEnregistres();
  OffscreenPtr offscreen = CreeOffscreen(1001, 3, 8);
  ASSERT_NE(offscreen, nullptr);
  // Rows are padded to a multiple of four bytes: width 1001 gives 1004, and width 6 gives 8
  // further on.
  EXPECT_EQ(offscreen->rowBytes, 1004);
  EXPECT_EQ(NombreOffscreensEnregistres(), before + 1);
  DisposeOffscreen(&offscreen);
  EXPECT_EQ(offscreen, nullptr);
  EXPECT_EQ(NombreOffscreensEnregistres(), before);
  EXPECT_TRUE(alerts.messages().empty());
  // The pointer is already null, so the call only alerts and the count stays put.
  DisposeOffscreen(&offscreen);
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"DisposeOffscreen:erreur"});
  EXPECT_EQ(NombreOffscreensEnregistres(), before);
}

TEST_F(OffscreenTest, UnregisteredBitmapIsReleasedWithAlert) {
  AlertRecorder alerts;
  // NewSurface bypasses the registry; disposal still nulls the pointer but alerts that the bitmap
  // was not found.
  OffscreenPtr stranger = NewSurface(4, 4, 8);
  DisposeOffscreen(&stranger);
  EXPECT_EQ(stranger, nullptr);
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"DisposeOffscreen:not found"});
}

TEST_F(OffscreenTest, RefusesSizesBeyondSignedSixteenBitRows) {
  // Width 32767 would round to 32768 row bytes, which is past the signed 16-bit range.
  EXPECT_EQ(CreeOffscreen(32767, 2, 8), nullptr);
  EXPECT_EQ(CreeOffscreen(0, 2, 8), nullptr);
  EXPECT_EQ(CreeOffscreen(2, -2, 8), nullptr);
}

TEST_F(OffscreenTest, CloneIsWhiteAndDuplicateCopies) {
  OffscreenPtr source = Motif(5, 4);
  OffscreenPtr clone = CloneOffscreen(source);
  OffscreenPtr copy = DupliqueOffscreen(source);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(clone->width, 5);
  EXPECT_EQ(clone->height, 4);
  // Padding included, the clone is all white while the duplicate matches the source byte for byte.
  for (int i = 0; i < 4 * clone->rowBytes; ++i) EXPECT_EQ(clone->pixels[i], idxCouleurBlanc);
  EXPECT_EQ(std::memcmp(copy->pixels, source->pixels, 4 * source->rowBytes), 0);
  DisposeOffscreen(&source);
  DisposeOffscreen(&clone);
  DisposeOffscreen(&copy);
}

TEST_F(OffscreenTest, ThumbnailIsGrey) {
  OffscreenPtr page = CreeOffscreen(40, 40, 8);
  EraseSurface(*page, idxCouleurNoir);
  OffscreenPtr icon = CreeIconeOffscreen(page, 10, 10);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->palette, &GreyPalette());
  EXPECT_EQ(icon->pixels[0], 255);  // black in the grey palette
  DisposeOffscreen(&page);
  DisposeOffscreen(&icon);
}

TEST_F(OffscreenTest, PixelAccessOutsideIsWhiteAndIgnored) {
  OffscreenPtr offscreen = CreeOffscreen(6, 5, 8);
  EraseSurface(*offscreen, idxCouleurNoir);
  // Column 6 exists only as row padding (rowBytes 8), so the area check makes it read white.
  uint8_t* pixels = InitEnvironnement(offscreen);
  EXPECT_EQ(GeneralAireOffscreen.bottom, 5);
  EXPECT_EQ(GeneralAireOffscreen.right, 6);
  EXPECT_EQ(rowByteOffscreen, 8);
  EXPECT_EQ(GetPix(pixels, 5, 4), idxCouleurNoir);
  EXPECT_EQ(GetPix(pixels, 6, 0), idxCouleurBlanc);
  EXPECT_EQ(GetPix(pixels, 0, 5), idxCouleurBlanc);
  EXPECT_EQ(GetPix(pixels, -1, 0), idxCouleurBlanc);
  PutPix(pixels, 6, 0, idxCouleurRouge);  // lands in padding if unchecked
  // EraseSurface also blackened the padding, so pixels[6] still being black shows the write was
  // dropped.
  EXPECT_EQ(pixels[6], idxCouleurNoir);
  PutPix(pixels, 2, 3, idxCouleurRouge);
  EXPECT_EQ(GetPix(pixels, 2, 3), idxCouleurRouge);
  DisposeOffscreen(&offscreen);
}

TEST_F(OffscreenTest, SwapFileRoundTripWithPaddedRows) {
  OffscreenPtr page = Motif(1001, 7);
  std::FILE* file = PutOffscreenToFile(page);
  ASSERT_NE(file, nullptr);
  const std::string bytes = ReadWholeFile(NomFichierTemporaire(file));
  // Ten header bytes plus 7 rows of 1004 bytes make 7048 in all. Width is stored little-endian at
  // bytes 4 and 5 and row bytes at 8 and 9, both after four fixed bytes.
  ASSERT_EQ(bytes.size(), 10u + 7u * 1004u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x99\x15\x62\x15", 4));
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8, 1001);
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8, 1004);

  OffscreenPtr back = PopOffscreen(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back->pixels, page->pixels, 7 * 1004), 0);

  // A strip is found through the stored row bytes, not the width.
  OffscreenPtr strip = DupliquePartieOffscreenFromFile(file, Rect{2, 997, 5, 1001});
  ASSERT_NE(strip, nullptr);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(strip->pixels[y * strip->rowBytes + x], (997 + x + 3 * (y + 2)) & 0x7F);
  }
  EffaceFichierTemporaire(file);
  DisposeOffscreen(&page);
  DisposeOffscreen(&back);
  DisposeOffscreen(&strip);
}

TEST_F(OffscreenTest, StripReachingPastThePageIsClippedAndWhiteOutside) {
  AlertRecorder alerts;
  OffscreenPtr page = Motif(8, 4);
  std::FILE* file = PutOffscreenToFile(page);
  // The strip keeps the requested 4 by 8 size. Rows -2 and -1 lie above the page and columns 8 and
  // 9 lie past its width of 8, so those pixels stay white.
  OffscreenPtr strip = DupliquePartieOffscreenFromFile(file, Rect{-2, 6, 6, 10});
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width, 4);
  EXPECT_EQ(strip->height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int pageX = 6 + x, pageY = y - 2;
      const bool inside = pageX < 8 && pageY >= 0 && pageY < 4;
      EXPECT_EQ(strip->pixels[y * strip->rowBytes + x], inside ? (pageX + 3 * pageY) & 0x7F : idxCouleurBlanc)
          << x << "," << y;
    }
  }
  EXPECT_EQ(DupliquePartieOffscreenFromFile(file, Rect{3, 3, 3, 5}), nullptr);  // empty rectangle
  EXPECT_TRUE(alerts.messages().empty());
  EffaceFichierTemporaire(file);
  DisposeOffscreen(&page);
  DisposeOffscreen(&strip);
}

TEST_F(OffscreenTest, BadMagicAndWrongSizeReadNothing) {
  AlertRecorder alerts;
  OffscreenPtr page = Motif(8, 4);
  std::FILE* file = PutOffscreenToFile(page);
  OffscreenPtr other = CreeOffscreen(9, 4, 8);
  EraseSurface(*other, idxCouleurBlanc);
  // The stored bitmap is 8 wide and this one is 9, so the read stops with a size alert and leaves
  // other untouched.
  EXPECT_FALSE(GetOffscreenFromFile(file, other));
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"GetOffscreenFromFile: Bad Size"});
  EXPECT_EQ(other->pixels[1], idxCouleurBlanc);

  alerts.Clear();
  std::fseek(file, 0, SEEK_SET);
  // Overwriting the first header byte breaks the fixed header, so both later reads fail, with two
  // alerts in all.
  std::fputc(0, file);
  std::fflush(file);
  EXPECT_EQ(PopOffscreen(file), nullptr);
  EXPECT_EQ(DupliquePartieOffscreenFromFile(file, Rect{0, 0, 2, 2}), nullptr);
  EXPECT_EQ(alerts.messages().size(), 2u);
  EXPECT_TRUE(alerts.Contains("ReadEnteteOffscreenFromFile:Bad temporay file"));
  EffaceFichierTemporaire(file);
  DisposeOffscreen(&page);
  DisposeOffscreen(&other);
}

TEST_F(OffscreenTest, ShortSwapFileGivesNoBitmap) {
  AlertRecorder alerts;
  OffscreenPtr page = Motif(8, 4);
  std::FILE* file = PutOffscreenToFile(page);
  const std::string path = NomFichierTemporaire(file);
  // Width 8 gives 8 row bytes, so a length of 10 + 3 * 8 keeps the header and three of the four
  // rows.
  ASSERT_EQ(truncate(path.c_str(), 10 + 3 * 8), 0);  // last row missing
  const int before = NombreOffscreensEnregistres();
  EXPECT_EQ(PopOffscreen(file), nullptr);
  EXPECT_EQ(NombreOffscreensEnregistres(), before);
  EXPECT_TRUE(alerts.Contains("GetOffscreenFromFile: Read error"));

  alerts.Clear();
  // The strip covers rows 2 and 3 across all 8 columns. Row 2 is on file and row 3 is not, so the
  // strip is still returned, with one alert.
  OffscreenPtr strip = DupliquePartieOffscreenFromFile(file, Rect{2, 0, 4, 8});
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->pixels[strip->rowBytes], idxCouleurBlanc);  // the unread row stays white
  EXPECT_EQ(alerts.messages(), std::vector<std::string>{"DupliquePartieOffscreenFromFile: pas assez de donnees"});
  EffaceFichierTemporaire(file);
  DisposeOffscreen(&page);
  DisposeOffscreen(&strip);
}

TEST_F(OffscreenTest, NestedLocksAndResize) {
  Handle handle = NewHandleClear(16);
  // LockHandle returns the state from before the call, so undoing the inner lock restores the
  // locked state and only the outer unlock clears it.
  const uint8_t outer = LockHandle(handle);
  const uint8_t inner = LockHandle(handle);
  UnLockHandle(handle, inner);
  EXPECT_TRUE(HGetState(handle) & kHandleLockedBit);
  UnLockHandle(handle, outer);
  EXPECT_FALSE(HGetState(handle) & kHandleLockedBit);

  std::memcpy(*handle, "orvella", 8);
  HLock(handle);
  // Growing the handle to 65536 bytes while it is locked keeps both the lock bit and the first
  // bytes.
  ASSERT_TRUE(RetailleHandle(handle, 1 << 16));
  EXPECT_TRUE(HGetState(handle) & kHandleLockedBit);
  EXPECT_STREQ(*handle, "orvella");
  Handle copy = DupHandle(handle);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetHandleSize(copy), 1u << 16);
  EXPECT_STREQ(*copy, "orvella");
  EXPECT_EQ(DupHandle(nullptr), nullptr);
  LibereHandle(&copy);
  LibereHandle(&copy);  // harmless the second time
  EXPECT_EQ(copy, nullptr);
  LibereHandle(&handle);
}

TEST_F(OffscreenTest, MemoryDisplayShowsGroupsOfThousands) {
  std::string shown;
  // The displayer captures shown by reference, which is why it and the memory override are both
  // set back before the test ends.
  FixeAfficheurMemoire([&shown](const std::string& text) { shown = text; });
  SetAvailableMemoryOverride(1234567890);
  AfficheMemLibre();
  // The last six digits are grouped in threes, leaving 1234 in front.
  EXPECT_EQ(shown, "Memoire libre  1234 567 890 octets");
  EXPECT_EQ(MemLibre(), 1234567890);
  SetAvailableMemoryOverride(-1);
  FixeAfficheurMemoire({});
}

}  // namespace
