/*
 * Sends object graphs through OFStream to a real file and back through IFStream, then covers the
 * failure paths and reuse of a stream. Expected bytes are built by hand with Bytes, so the format
 * is checked apart from the reader. Streams opened with the default mask throw Failure, while
 * those given a mask of 0 only record the failure in their state.
 */
#include "libs/io/ifstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ofstream.h"

namespace orvan::io {
namespace {

using namespace test;
using testing_support::CaptureSink;
using testing_support::read_bytes;
using testing_support::TempFolder;
using testing_support::write_bytes;

// The graph holds a cycle, as the node is its own right child, and a leaf that is written again on
// its own. Reading must restore identity and not just values: the second read_object returns the
// very leaf that the node points to.
TEST(FileStreams, GraphThroughAFile) {
  TempFolder dir;
  const std::string path = dir / "save.dat";
  Node* node = new Node;
  Leaf* leaf = new Leaf;
  leaf->text = "kept";
  node->value = 42;
  node->left = leaf;
  node->right = node;
  {
    OFStream out(path.c_str());
    out.write_object(node, factory_name_of(node));
    out.write_object(leaf, factory_name_of(leaf));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(out.rdstate(), Stream::goodbit);
  }
  free_graph({node});
  const std::string bytes = read_bytes(path);
  // 25 bytes are the 21 of the header plus the 4 of the first key, which is 2.
  ASSERT_GE(bytes.size(), 25u);
  EXPECT_EQ(bytes.substr(0, 21), Bytes().header(2).str());
  EXPECT_EQ(bytes.substr(21, 4), Bytes().u32(2).str());

  IFStream in(path.c_str());
  EXPECT_EQ(in.flags(), Stream::bodylen);
  auto* read = dynamic_cast<Node*>(in.read_object());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value, 42u);
  EXPECT_EQ(read->right, read);
  ASSERT_NE(dynamic_cast<Leaf*>(read->left), nullptr);
  EXPECT_EQ(static_cast<Leaf*>(read->left)->text, "kept");
  EXPECT_EQ(in.read_object(), read->left);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  // Position 0 of the content is the first byte after the header.
  EXPECT_EQ(in.seek(0, 0), 21);
  free_graph({read});
}

TEST(FileStreams, MissingFileNamesThePathAndTheReason) {
  TempFolder dir;
  const std::string path = dir / "missing.dat";
  try {
    IFStream in(path.c_str());
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              std::string(std::strerror(ENOENT)) + " ('" + path + "')");
  }
  // With a mask of 0 the same failed open returns normally, and the caller has to ask fail().
  IFStream quiet(path.c_str(), open_mode::in, 0);
  EXPECT_TRUE(quiet.fail());
  EXPECT_FALSE(quiet.is_open());

  const std::string folder_path = dir / "no/such/folder/out.dat";
  EXPECT_THROW(OFStream out(folder_path.c_str()), Failure);
}

TEST(FileStreams, WriteThatFailsMidwayIsReported) {
  // Every write to this device fails as on a full disk.
  const char* full = "/dev/full";
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "no " << full;
  // The two sizes fail at different moments. The big text has 131072 characters against a buffer
  // of 65536, so data must reach the device during the write; the small one fits in the buffer, so
  // its failure may not show before close().
  Leaf big;
  big.text = std::string(1 << 17, 'x');  // more than the file buffer holds
  Leaf small;
  small.text = "x";
  for (const Leaf* leaf : {&big, &small}) {
    SCOPED_TRACE(leaf->text.size());
    // Under the default mask the write or the close throws.
    EXPECT_THROW(
        {
          OFStream out(full);
          out.write_object(leaf, Leaf::factory_name);
          out.close();
        },
        Failure);
    // Under a mask of 0 the stream fails and closing answers false.
    OFStream out(full, open_mode::out | open_mode::trunc, 0);
    out.write_object(leaf, Leaf::factory_name);
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.fail());
  }
}

// A file without any bytes opens without error and with no flags, unlike the `bodylen` of a
// written file. The end is reported only when an object is asked for.
TEST(FileStreams, EmptyFileIsAnEmptyLegacyStream) {
  TempFolder dir;
  const std::string path = dir / "empty.dat";
  write_bytes(path, "");
  IFStream in(path.c_str());
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  EXPECT_EQ(in.flags(), 0u);
  EXPECT_THROW(in.read_object(), Failure);
  EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
}

TEST(FileStreams, ReopeningForgetsKeysAndIds) {
  TempFolder dir;
  const std::string first = dir / "first.dat";
  const std::string second = dir / "second.dat";
  write_bytes(first, Bytes().header().u32(2).name2(Leaf::factory_name).u32(5).u32(1).text("a"));
  // Key 2 again, naming id 1: both unknown in a file of its own.
  write_bytes(second, Bytes().header().u32(2).u32(1));
  CaptureSink sink;
  IFStream in(first.c_str(), open_mode::in, 0);
  Object* object = in.read_object();
  ASSERT_NE(object, nullptr);
  // Opening again closes the first file, which resets the input. If key 2 were still known, the
  // next read could return the earlier object instead of failing on id 1.
  in.open(second.c_str(), open_mode::in, 0);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  EXPECT_EQ(in.read_object(), nullptr);
  EXPECT_TRUE(in.fail());
  std::vector<std::string> errors;
  for (const auto& e : sink.entries) {
    // Only errors are compared, because successful opens log information entries to the same sink.
    if (e.level == log_error) errors.push_back(e.text);
  }
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid factory id (1) while loading object. There "
                                             "are 0 factories loaded at the time.\n"});
  // The object outlives the reopening of its stream, and the test has to delete it.
  delete object;

  // Closing forgets them as well; writing starts from key 2 again.
  OFStream out(first.c_str());
  Leaf leaf;
  out.write_object(&leaf, Leaf::factory_name);
  out.close();
  out.open(second.c_str());
  out.write_object(&leaf, Leaf::factory_name);
  out.close();
  // The same leaf goes to both files through one stream. A key remembered from the first file
  // would turn the second write into a mere reference, and the bytes would differ.
  EXPECT_EQ(read_bytes(first), read_bytes(second));
}

}  // namespace
}  // namespace orvan::io
