#include "framework/ddimage/image_handle.h"

#include <gtest/gtest.h>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"

namespace Quib {
namespace {

TEST(ImageHandle, CountsAndRaisesTheCleanUpFlagOnce) {
  ImageHost host;
  DDImage* image = new DDImage();
  SharedImageEntry entry{image, 0};
  {
    ImageHandle a(&entry);
    ImageHandle b(a);
    ImageHandle c;
    c = &entry;
    EXPECT_EQ(entry.refCount, 3);
    EXPECT_EQ(a.GetImage(), image);
    EXPECT_EQ(b.GetSharedDDImage(), image);
    EXPECT_EQ(c.GetMemoryImage(), image);
    a.Release();
    b.Release();
    EXPECT_FALSE(host.cleanSharedImages);
    const ImageHandle& same = c;
    c = same;    // self-assignment keeps the reference
    c = &entry;  // and so does assigning the entry it holds
    EXPECT_EQ(entry.refCount, 1);
    EXPECT_FALSE(host.cleanSharedImages);
  }
  EXPECT_EQ(entry.refCount, 0);
  EXPECT_TRUE(host.cleanSharedImages);
  host.cleanSharedImages = false;
  ImageHandle empty;
  empty.Release();
  ImageHandle nothing(nullptr);
  EXPECT_EQ(nothing.GetImage(), nullptr);
  EXPECT_EQ(nothing.GetSharedDDImage(), nullptr);
  EXPECT_FALSE(host.cleanSharedImages);
  delete image;
}

TEST(ImageHandle, OwnImagesAreNeverOwnedByCopies) {
  ImageHost host;
  DDImage* image = new DDImage();
  {
    ImageHandle owner;
    owner.ownsImage = true;
    owner = image;
    owner = image;  // the same image again is kept, not deleted
    {
      ImageHandle copy(owner);
      EXPECT_FALSE(copy.ownsImage);
      EXPECT_EQ(copy.GetImage(), image);
    }
    EXPECT_TRUE(host.HasMemoryImage(image));  // the copy left it alive
    ImageHandle target;
    target = owner;  // an own image is not taken over
    EXPECT_EQ(target.GetImage(), nullptr);
  }
  // The owner deleted its image.
  EXPECT_FALSE(host.HasMemoryImage(image));
}

TEST(DDImage, SkeletonWithoutSurface) {
  ImageHost host;
  DDInterface display(&host);
  display.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
  {
    DDImage image(&display);
    EXPECT_EQ(image.app, &host);
    EXPECT_TRUE(display.HasDDImage(&image));
    EXPECT_EQ(image.EnsureSurface(), nullptr);
    EXPECT_FALSE(image.Is3DTarget());
    const uint32_t pixels[] = {0xFF102030};
    image.SetBits(pixels, 1, 1, true);
    image.DropSoftwareCopies();  // no surface: the bits are the only copy
    EXPECT_EQ(image.GetBits()[0], 0xFF102030u);
    display.is3DMode = true;
    EXPECT_FALSE(IsImage3DTarget(&image));  // the plain host knows no surface images
  }
  DDImage loose;
  EXPECT_EQ(loose.display, nullptr);
  EXPECT_EQ(loose.app, &host);
}

}  // namespace
}  // namespace Quib
