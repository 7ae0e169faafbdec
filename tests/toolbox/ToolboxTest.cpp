/*
 * Unit tests of the toolbox layer: relocatable handles and their locking, the available-memory
 * override, palette lookups, surface row sizes and scaling, alert delivery to a sink, folder
 * helpers and the byte layout of 8-bit BMP encoding.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/TestSupport.h"
#include "toolbox/Alert.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"
#include "toolbox/Memory.h"
#include "toolbox/Surface.h"

TEST(Memory, ResizeKeepsContentsAndLockedBlockDoesNotGrow) {
  Handle handle = NewHandleClear(8);
  ASSERT_NE(handle, nullptr);
  // Copies eight bytes including the terminating NUL, so the string comparison after growth checks
  // all of it.
  std::memcpy(*handle, "abcdefg", 8);
  SetHandleSize(handle, 4096);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_STREQ(*handle, "abcdefg");
  EXPECT_EQ(GetHandleSize(handle), 4096u);

  HLock(handle);
  char* before = *handle;
  // Growing a locked block is refused with memLockedErr, and the pointer stays where it was.
  SetHandleSize(handle, 1 << 20);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(*handle, before);
  SetHandleSize(handle, 16);  // shrinking never moves
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*handle, before);
  HUnlock(handle);
  DisposeHandle(handle);
}

TEST(Memory, AvailableMemoryOverride) {
  SetAvailableMemoryOverride(12345);
  EXPECT_EQ(SystemAvailableMemory(), 12345);
  // -1 turns the override off, so the real figure is reported again.
  SetAvailableMemoryOverride(-1);
  EXPECT_GT(SystemAvailableMemory(), 0);
}

TEST(Palette, DefaultPaletteEndsWhiteAndBlackAndMapsExactColours) {
  const Palette& palette = DefaultPalette();
  EXPECT_EQ(Color2Index(palette, RGBColor{65535, 65535, 65535}), 0);
  EXPECT_EQ(Color2Index(palette, RGBColor{0, 0, 0}), 255);
  for (int index = 0; index < 256; ++index) {
    // Every entry is distinct, so each one maps back to itself.
    EXPECT_EQ(Color2Index(palette, palette[static_cast<size_t>(index)]), index) << "index " << index;
  }
  const Palette& grey = GreyPalette();
  EXPECT_EQ(Color2Index(grey, RGBColor{65535, 65535, 65535}), 0);
  EXPECT_EQ(Color2Index(grey, RGBColor{0, 0, 0}), 255);
  // 32896 is 128 × 257, the 16-bit form of level 128. With white at 0 and black at 255, the test
  // expects this level at index 127.
  EXPECT_EQ(Color2Index(grey, RGBColor{32896, 32896, 32896}), 127);
}

TEST(Surface, RowBytesAndSizeLimits) {
  struct Case {
    int width, depth, rowBytes;
  } cases[] = {{1, 8, 4}, {4, 8, 4}, {1001, 8, 1004}, {13, 1, 16}, {3, 24, 12}, {32767, 8, -1}, {32764, 8, 32764},
               {0, 8, -1}, {-5, 8, -1}, {16384, 16, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceRowBytes(c.width, c.depth), c.rowBytes) << "width " << c.width << " depth " << c.depth;
  }
  EXPECT_EQ(NewSurface(0, 10, 8), nullptr);
  EXPECT_EQ(NewSurface(10, -1, 8), nullptr);
  EXPECT_EQ(NewSurface(32767, 1, 8), nullptr);
}

TEST(Surface, AveragingScaleGivesGreyForHalfBlack) {
  Surface* source = NewSurface(4, 4, 8);
  ASSERT_NE(source, nullptr);
  EraseSurface(*source, 0);
  for (int y = 0; y < 4; ++y) {
    // Columns 0 and 2 of each row get 255 and columns 1 and 3 stay 0, so 8 of the 16 pixels are
    // set.
    for (int x = 0; x < 4; x += 2) source->pixels[y * source->rowBytes + x] = 255;
  }
  Surface* thumb = NewSurface(1, 1, 1);
  ASSERT_NE(thumb, nullptr);
  ScaleSurface(*source, *thumb, true);
  // Averaging 8 pixels at 255 with 8 at 0 gives 127.5, hence 128 within 1.
  EXPECT_NEAR(thumb->pixels[0], 128, 1);
  ScaleSurface(*source, *thumb, false);
  // Without averaging, the single pixel kept is one of the 255 ones.
  EXPECT_EQ(thumb->pixels[0], 255);
  DisposeSurface(source);
  DisposeSurface(thumb);
}

TEST(Alerts, SinkReceivesFormattedText) {
  AlertRecorder recorder;
  Alerte("File '%s', not found", "a.bmp");
  Collapse("%s: %d", "Fonction", 7);
  MessageDebug("never shown %d", 1);
  // MessageDebug does nothing, so only the two alerts reach the recorder.
  ASSERT_EQ(recorder.messages().size(), 2u);
  EXPECT_EQ(recorder.messages()[0], "File 'a.bmp', not found");
  EXPECT_EQ(recorder.messages()[1], "Fonction: 7");
}

TEST(Folders, CreateEnterAndJoin) {
  const std::string root = MakeTestFolder("folders");
  const std::string sub = CreateSubfolder(root, "Results");
  ASSERT_FALSE(sub.empty());
  EXPECT_TRUE(FolderExists(sub));
  // Asking again for an existing folder returns the same path instead of failing.
  EXPECT_EQ(CreateSubfolder(root, "Results"), sub);  // existing folder is fine
  const std::string previous = GetCurrentFolder();
  ASSERT_TRUE(SetCurrentFolder(sub));
  EXPECT_EQ(GetCurrentFolder(), sub);
  EXPECT_FALSE(SetCurrentFolder(JoinPath(root, "missing")));
  ASSERT_TRUE(SetCurrentFolder(previous));
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  // -1 stands for a file that does not exist.
  EXPECT_EQ(FileModificationTime(JoinPath(root, "none")), -1);
}

TEST(BmpWriter, HeaderAndRowOrder) {
  Surface* surface = NewSurface(3, 2, 8);
  ASSERT_NE(surface, nullptr);
  EraseSurface(*surface, 0);
  surface->pixels[0] = 7;                      // top-left
  surface->pixels[surface->rowBytes + 2] = 9;  // bottom-right
  for (bool topDown : {false, true}) {
    const std::string bytes = EncodeBmp8(*surface, topDown);
    // A 14-byte file header, a 40-byte info header, 256 four-byte colours and two rows of 3 pixels
    // padded to 4 bytes make 1086 bytes.
    ASSERT_EQ(bytes.size(), 14u + 40u + 1024u + 2u * 4u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    int32_t height = 0;
    // The height sits at offset 22: 14 bytes of file header, then the size and width fields of the
    // info header.
    std::memcpy(&height, bytes.data() + 22, 4);
    EXPECT_EQ(height, topDown ? -2 : 2);
    const size_t data = 14 + 40 + 1024;
    // Bottom-up files store the bottom row first, so the top row comes 4 bytes after the start of
    // the pixel data.
    const size_t topRow = topDown ? data : data + 4;
    const size_t bottomRow = topDown ? data + 4 : data;
    EXPECT_EQ(static_cast<uint8_t>(bytes[topRow]), 7);
    EXPECT_EQ(static_cast<uint8_t>(bytes[bottomRow + 2]), 9);
  }
  DisposeSurface(surface);
}
