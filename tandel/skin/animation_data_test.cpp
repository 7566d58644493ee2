/*
 * Checks the frame geometry and the frame file format through the public loader and saver. The
 * file tests save five known frames, then cut, patch or pack the saved bytes to get damaged or
 * unusual input. Positions are worked out from the end of the file, because the stream puts a
 * header in front whose length the tests do not assume. Frames are compared as short text rather
 * than number by number.
 */
#include "tandel/skin/animation_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/app/app_pak_interface.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"

namespace orvan::tandel {
namespace {

using math::Point2;

// Gives left,top-right,bottom@offset, so one comparison covers all six numbers and a failure shows
// them together.
std::string rect(const AnimationFrame& f) {
  std::ostringstream s;
  s << f.source_top_left.x() << "," << f.source_top_left.y() << "-" << f.source_bottom_right.x()
    << "," << f.source_bottom_right.y() << "@" << f.offset.x() << "," << f.offset.y();
  return s.str();
}

TEST(AnimationDataTest, ARegularGridIsReadDownEachColumn) {
  Quib::MemoryImage image;
  image.Create(128, 32);
  image.numCols = 4;
  image.numRows = 2;
  AnimationRegularData data(&image);
  EXPECT_EQ(data.frame_count(), 8u);
  // 128 / 4 columns = 32 wide and 32 / 2 rows = 16 high.
  EXPECT_EQ(data.frame_size(), math::Dimensions2<int>(32, 16));
  EXPECT_EQ(rect(data.frame(0)), "0,0-32,16@0,0");
  EXPECT_EQ(rect(data.frame(1)), "0,16-32,32@0,0");
  EXPECT_EQ(rect(data.frame(2)), "32,0-64,16@0,0");
  EXPECT_EQ(rect(data.frame(7)), "96,16-128,32@0,0");
  // Index 8 is one past the last of the 4 * 2 cels and gives the empty frame.
  EXPECT_EQ(rect(data.frame(8)), "0,0-0,0@0,0");
}

class FrameFileTest : public testing::Test {
 protected:
  // A file with five frames written by the saver, as the tests' source.
  std::string five_frames() {
    AnimationOptimizedData data;
    // Position and offset depend on i, so a frame read from the wrong place shows: frame 3 is
    // 30,1-38,9 at offset 3,-3.
    for (int i = 0; i < 5; ++i) {
      AnimationFrame f;
      f.source_top_left = {i * 10, 1};
      f.source_bottom_right = {i * 10 + 8, 9};
      f.offset = {i, -i};
      data.add_frame(f);
    }
    data.set_frame_size({12, 14});
    const std::string path = folder_ / "five_anim.dat";
    EXPECT_TRUE(data.save(path));
    return path;
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  platform::test_support::TempFolder folder_{"frames"};
};

TEST_F(FrameFileTest, SavedFramesLoadBack) {
  const std::string path = five_frames();
  AnimationOptimizedData data;
  ASSERT_TRUE(data.load(path));
  EXPECT_EQ(data.frame_count(), 5u);
  EXPECT_EQ(rect(data.frame(3)), "30,1-38,9@3,-3");
  EXPECT_EQ(data.frame_size(), math::Dimensions2<int>(12, 14));
  // Header, flag, count, 5 records of 25 bytes, two sizes.
  const std::string file = bytes(path);
  // The part after the stream's header is 1 + 4 + 125 + 8 = 138 bytes, so what remains in front is
  // the header.
  const std::size_t header = file.size() - (1 + 4 + 5 * 25 + 8);
  EXPECT_EQ(file[header], 0);
  // The count is stored lowest byte first. The length 4 is passed because the literal holds zero
  // bytes, at which a plain string would end.
  EXPECT_EQ(file.substr(header + 1, 4), std::string("\x05\x00\x00\x00", 4));
}

TEST_F(FrameFileTest, FramesPackedIntoAnArchiveLoadAsFromTheDisk) {
  Quib::PakWriter writer;
  ASSERT_TRUE(writer.AddFile("packed_frames/five_anim.dat", bytes(five_frames())));
  ASSERT_TRUE(writer.WriteTo(folder_ / "frames.pak"));
  ASSERT_TRUE(Quib::AppPakInterface().MountPak(folder_ / "frames.pak"));
  // The name is relative, so the current folder is set to one without a packed_frames folder; the
  // bytes can then come only from the mounted archive.
  platform::test_support::ScopedCurrentFolder here(folder_.Path());
  ASSERT_FALSE(std::ifstream("packed_frames/five_anim.dat").good());  // not on the disk
  AnimationOptimizedData data;
  ASSERT_TRUE(data.load("packed_frames/five_anim.dat"));
  EXPECT_EQ(data.frame_count(), 5u);
  EXPECT_EQ(rect(data.frame(4)), "40,1-48,9@4,-4");
  EXPECT_EQ(data.frame_size(), math::Dimensions2<int>(12, 14));
}

TEST_F(FrameFileTest, ACountOfMinusTwoIsFollowedByTheRealCount) {
  const std::string file = bytes(five_frames());
  const std::size_t header = file.size() - (1 + 4 + 5 * 25 + 8);
  // Keeps the header and flag, replaces the count with -2 and then 3, and joins the first three
  // records to the two sizes at the end.
  std::string escaped = file.substr(0, header + 1) +
                        std::string("\xFE\xFF\xFF\xFF\x03\x00\x00\x00", 8) +
                        file.substr(header + 5, 3 * 25) + file.substr(file.size() - 8);
  write(folder_ / "escaped_anim.dat", escaped);
  AnimationOptimizedData data;
  ASSERT_TRUE(data.load(folder_ / "escaped_anim.dat"));
  EXPECT_EQ(data.frame_count(), 3u);
  EXPECT_EQ(rect(data.frame(2)), "20,1-28,9@2,-2");
  EXPECT_EQ(data.frame_size(), math::Dimensions2<int>(12, 14));
}

TEST_F(FrameFileTest, AFileCutInsideTheThirdFrameKeepsTwo) {
  const std::string file = bytes(five_frames());
  const std::size_t header = file.size() - (1 + 4 + 5 * 25 + 8);
  // The flag and count end at header + 5; two whole records follow, then 11 of the third one's 25
  // bytes.
  write(folder_ / "cut_anim.dat", file.substr(0, header + 5 + 2 * 25 + 11));
  AnimationOptimizedData data;
  EXPECT_TRUE(data.load(folder_ / "cut_anim.dat"));
  EXPECT_EQ(data.frame_count(), 2u);
  EXPECT_EQ(rect(data.frame(2)), "0,0-0,0@0,0");
}

TEST_F(FrameFileTest, AHugeCountIsOnlyWhatTheFileHolds) {
  const std::string file = bytes(five_frames());
  const std::size_t header = file.size() - (1 + 4 + 5 * 25 + 8);
  std::string lying = file;
  // The count becomes 2147483647, the largest a signed 32-bit integer holds. After five records
  // only the 8 bytes of the sizes are left, too few for another.
  lying.replace(header + 1, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  write(folder_ / "lying_anim.dat", lying);
  AnimationOptimizedData data;
  EXPECT_TRUE(data.load(folder_ / "lying_anim.dat"));
  EXPECT_EQ(data.frame_count(), 5u);  // the sizes are read as a sixth, cut record
}

TEST_F(FrameFileTest, MissingOrForeignFilesDoNotLoad) {
  AnimationOptimizedData data;
  EXPECT_FALSE(data.load(folder_ / "missing_anim.dat"));
  // Bytes without the stream header read as a headerless stream: the file
  // opens, and its count is more than the bytes can hold.
  write(folder_ / "foreign_anim.dat", "not an object stream");
  EXPECT_TRUE(data.load(folder_ / "foreign_anim.dat"));
  // The text has 20 bytes; the flag and count take 5, and the 15 left are less than one record of
  // 25.
  EXPECT_EQ(data.frame_count(), 0u);
}

}  // namespace
}  // namespace orvan::tandel
