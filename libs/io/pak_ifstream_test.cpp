#include "libs/io/pak_ifstream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "libs/io/refs_test_support.h"

namespace orvan::io::refs_test {
namespace {

namespace fs = std::filesystem;
using tandel::PakIFStream;

// The same stream once inside a mounted archive and once on the disk.
class PakIFStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(TEST_BINARY_DIR) / "pak_ifstream_test";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    {
      Written w;
      RefHandle<Item> handle(new Item);
      handle->value = 31;
      w.out() << handle << handle << std::wstring(L"w\u00fc")
              << std::vector<std::string>{"a", "bc"};
      bytes_ = w.bytes();
    }
    Quib::PakWriter writer;
    ASSERT_TRUE(writer.AddFile("anim/walk.a3d", bytes_));
    ASSERT_TRUE(writer.AddFile("anim/short.bin", "12345"));
    ASSERT_TRUE(writer.WriteTo((folder_ / "test.pak").string()));
    disk_ = (folder_ / "disk_copy.a3d").string();
    std::ofstream(disk_, std::ios::binary) << bytes_;
    ASSERT_EQ(Quib::GetPakInterface(), nullptr);
    pak_ = std::make_unique<Quib::PakInterface>();
    ASSERT_TRUE(pak_->MountPak((folder_ / "test.pak").string()));
  }
  void TearDown() override {
    pak_.reset();
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::string bytes_;
  std::string disk_;
  std::unique_ptr<Quib::PakInterface> pak_;
};

TEST_F(PakIFStreamTest, ReadsTheSameFromTheArchiveAndFromTheDisk) {
  const int before = alive();
  for (const std::string& name : {std::string("anim/walk.a3d"), disk_}) {
    SCOPED_TRACE(name);
    PakIFStream in(name.c_str());
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.base_offset(), Stream::header_size);
    RefHandle<Item> one, two;
    std::wstring text;
    std::vector<std::string> list;
    in >> one >> two >> text >> list;
    EXPECT_EQ(in.rdstate(), Stream::goodbit);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->value, 31);
    EXPECT_EQ(one.get(), two.get());
    EXPECT_EQ(one.block(), two.block());
    EXPECT_EQ(text, L"w\u00fc");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "bc"}));

    EXPECT_EQ(in.seek(0, 0), Stream::header_size);
    // The keys of the file stay known: the record now reads as the same
    // object and block.
    RefHandle<Item> again;
    in >> again;
    EXPECT_EQ(again.get(), one.get());
    EXPECT_EQ(again.block(), one.block());
    // Past the end, a read gets nothing and fails the stream.
    in.exceptions(0);
    EXPECT_EQ(in.seek(0, 2), static_cast<std::int64_t>(bytes_.size()));
    std::int32_t value = 5;
    in >> value;
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(in.fail());
  }
  EXPECT_EQ(alive(), before);
}

TEST_F(PakIFStreamTest, ShortReadsConsumeWhatWasThere) {
  PakIFStream in;
  in.exceptions(0);
  in.open("anim/short.bin");
  ASSERT_TRUE(in.is_open());
  // Not a stream header: read from byte 0 as a legacy stream.
  EXPECT_EQ(in.base_offset(), 0);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  char eight[8];
  EXPECT_EQ(in.read(eight, 8), 0);
  in.clear();
  char one;
  EXPECT_EQ(in.read(&one, 1), 0);
  EXPECT_TRUE(in.fail());
  in.clear();
  // Ten bytes before the start of an archived file is its start.
  EXPECT_EQ(in.seek(-10, 1), 0);
  EXPECT_EQ(in.read(&one, 1), 1);
  EXPECT_EQ(one, '1');
}

TEST_F(PakIFStreamTest, MissingFileChangesNothing) {
  PakIFStream in;
  in.exceptions(0);
  in.setstate(Stream::lossbit);
  in.open("anim/missing.a3d");
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.rdstate(), Stream::lossbit);
  // Reading a stream without a file fails and touches nothing.
  in.clear();
  std::int32_t value = 3;
  in >> value;
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(in.fail());

  // Opening a real file afterwards starts afresh.
  in.open("anim/walk.a3d");
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  RefHandle<Item> handle;
  in >> handle;
  EXPECT_EQ(handle->value, 31);
  in.close();
  EXPECT_FALSE(in.is_open());
}

}  // namespace
}  // namespace orvan::io::refs_test
