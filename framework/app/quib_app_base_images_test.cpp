/*
 * Checks how the application base loads, shares and copies images. One test swaps in a blocking
 * reader and sends two threads after the same picture, while the others write real PNG files to a
 * temporary folder or build a picture in memory and compare pixels. The blocking reader is a plain
 * function, so it reaches its test's state through a global pointer, which has to be set before
 * the reader is installed and stay valid until the reader is taken out again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/imagelib/image_file.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

// A reader that holds its first load until the test lets it go.
struct HeldReader {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  int reads = 0;
};
HeldReader* gHeld = nullptr;

bool ReadHeld(const std::string&, std::vector<uint32_t>& pixels, int& w, int& h) {
  std::unique_lock<std::mutex> lock(gHeld->mutex);
  ++gHeld->reads;
  gHeld->entered = true;
  gHeld->changed.notify_all();
  // The wait gives the mutex back, so the test can lock it to set release while this load is held.
  gHeld->changed.wait(lock, [] { return gHeld->release; });
  w = 1;
  h = 1;
  pixels = {0xFF010203};
  return true;
}

TEST(QuibAppBaseImages, ASecondRequesterWaitsForTheLoad) {
  QuibAppBase app;
  HeldReader held;
  gHeld = &held;
  QuibAppBase::SetImageFileReader(ReadHeld);
  ImageHandle first;
  ImageHandle second;
  bool firstCreated = false;
  // Starts as true so that the later check for false proves the call wrote to it.
  bool secondCreated = true;
  std::atomic<bool> secondDone{false};

  std::thread a([&] { first = app.GetSharedImage("gfx/tree.png", "", &firstCreated); });
  {
    // Holds the test until the first thread is inside the reader, so the second request is sure to
    // meet a load under way.
    std::unique_lock<std::mutex> lock(held.mutex);
    held.changed.wait(lock, [&] { return held.entered; });
  }
  std::thread b([&] {
    // The path differs only in letter case and must still find the same entry.
    second = app.GetSharedImage("GFX/Tree.PNG", "", &secondCreated);
    secondDone = true;
  });
  // While the load is held, the second request cannot come back.
  for (int i = 0; i < 2000 && !secondDone; ++i) std::this_thread::yield();
  EXPECT_FALSE(secondDone);
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    held.release = true;
  }
  held.changed.notify_all();
  a.join();
  b.join();

  EXPECT_TRUE(firstCreated);
  EXPECT_FALSE(secondCreated);
  ASSERT_NE(first.GetMemoryImage(), nullptr);
  EXPECT_EQ(second.GetImage(), first.GetImage());
  EXPECT_EQ(first.GetMemoryImage()->GetBits()[0], 0xFF010203u);
  EXPECT_EQ(held.reads, 1);
  QuibAppBase::SetImageFileReader(nullptr);
  gHeld = nullptr;
}

TEST(QuibAppBaseImages, FilesLoadThroughTheImageReadersWithTheirAlpha) {
  QuibAppBase app;
  platform::test_support::TempFolder folder("app_images");
  ImageLib::Image picture;
  ASSERT_TRUE(picture.Allocate(2, 1));
  picture.bits[0] = 0xFF112233;
  picture.bits[1] = 0xFF445566;
  ASSERT_TRUE(ImageLib::WritePNGImage(folder / "leaf.png", picture));
  // The low byte of the underscore file becomes the alpha of the picture: 0x80 turns 0xFF112233
  // into 0x80112233, and 0xFF leaves the second pixel opaque.
  picture.bits[0] = 0xFF000080;
  picture.bits[1] = 0xFF0000FF;
  ASSERT_TRUE(ImageLib::WritePNGImage(folder / "_leaf.png", picture));

  DDImage* image = app.LoadImageFile(folder / "leaf", true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->filePath, folder / "leaf");
  ASSERT_EQ(image->width, 2);
  EXPECT_EQ(image->GetBits()[0], 0x80112233u);
  EXPECT_EQ(image->GetBits()[1], 0xFF445566u);
  // The caller owns what LoadImageFile returns.
  delete image;
  EXPECT_EQ(app.LoadImageFile(folder / "none", true), nullptr);

  bool created = false;
  ImageHandle shared = app.GetSharedImage(folder / "leaf.png", "", &created);
  EXPECT_TRUE(created);
  ASSERT_NE(shared.GetMemoryImage(), nullptr);
  EXPECT_EQ(shared.GetMemoryImage()->GetBits()[0], 0x80112233u);
  ImageHandle variant = app.GetSharedImage(folder / "leaf.png", "small", &created);
  EXPECT_TRUE(created);  // another variant is another entry
  EXPECT_NE(variant.GetImage(), shared.GetImage());
}

TEST(QuibAppBaseImages, CopyImageRectTakesThePartAndTheCels) {
  QuibAppBase app;
  MemoryImage source;
  const uint32_t pixels[] = {1, 2, 3, 4, 5, 6, 0x80FFFFFF, 8, 9, 10, 11, 12};
  source.SetBits(pixels, 4, 3, true);
  source.numRows = 3;
  source.numCols = 2;

  struct Case {
    Rect rect;
    std::vector<uint32_t> want;
  };
  // Rows are 4 pixels wide, so Rect(1, 1, 2, 2) starts at index 1 * 4 + 1 = 5, the value 6, and
  // its second row at index 9, the value 10.
  const Case cases[] = {
      {Rect(1, 1, 2, 2), {6, 0x80FFFFFF, 10, 11}},
      {Rect(-1, 2, 3, 2), {0, 9, 10, 0, 0, 0}},  // outside the source: transparent
      {Rect(0, 0, 4, 3), std::vector<uint32_t>(pixels, pixels + 12)},
  };
  for (const Case& c : cases) {
    DDImage* copy = app.CopyImageRect(&source, c.rect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, c.rect.width);
    EXPECT_EQ(copy->height, c.rect.height);
    // The cel counts are carried over unchanged, even when only a part of the picture is copied.
    EXPECT_EQ(copy->numRows, 3);
    EXPECT_EQ(copy->numCols, 2);
    EXPECT_EQ(std::vector<uint32_t>(copy->GetBits(), copy->GetBits() + c.want.size()), c.want);
    delete copy;
  }
  EXPECT_EQ(app.CopyImageRect(nullptr, Rect(0, 0, 1, 1)), nullptr);
}

}  // namespace
}  // namespace Quib
