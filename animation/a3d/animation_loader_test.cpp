/*
 * Tests how animation files are found, read and written back, and where their textures are looked
 * up. Most cases build a scene or raw bytes, write them to a temporary folder and load them
 * through load_animation, with a recording image source in place of real images. Message boxes are
 * answered by a log, so a missing texture can be counted and does not stop the run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "animation/a3d/a3d_test_support.h"
#include "animation/a3d/animation.h"
#include "animation/a3d/animation_factories.h"
#include "animation/math/animation_test_support.h"
#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"
#include "tools/a3d/a3d_writer.h"

namespace orvan::tandel::a3d {
namespace {

using animation_test::Bytes;
using animation_test::read_bytes;
using animation_test::write_bytes;

// Names may contain folders, so these are made first. The stream is a temporary and closes at the
// end of its statement, which puts the bytes on disk before the load that follows.
void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of one mesh without the stream header, so that they can be joined behind a hand-made
// head or measured to find an offset in a file.
std::string mesh_bytes(const Mesh& mesh) {
  return write_bytes(
      [&](io::OStream& out) {
        AnimationFactories factories;
        out << mesh;
      },
      false);
}

// Only the last dot counts, so "a.b.png" keeps "a.b", and a dot in first place starts a name, so
// ".png" stays whole. The directory is put in front unchanged, backslashes included.
TEST(TextureLookup, NamesLoseOnlyTheirLastExtension) {
  const struct {
    const char* name;
    const char* directory;
    const char* path;
  } cases[] = {
      {"sky.png", "data/bg/", "data/bg/sky"},
      {"sky", "data/bg/", "data/bg/sky"},
      {"a.b.png", "d/", "d/a.b"},
      {".png", "d/", "d/.png"},
      {"x.", "", "x"},
      {"sky.png", "", "sky"},
      {"dir\\sky.png", "data\\bg/", "data\\bg/dir\\sky"},
  };
  for (const auto& c : cases) EXPECT_EQ(texture_path(c.name, c.directory), c.path) << c.name;
}

// The texture that is found shows nothing; the missing one is reported by the path asked for,
// without its extension.
TEST(TextureLookup, MissingTexturesShowOneBoxEach) {
  test::MessageBoxLog boxes;
  test::MapImageSource source;
  source.images["d/here"] = test::solid_texture(0xFFFFFFFF);
  EXPECT_TRUE(find_texture(source, "here.png", "d/"));
  EXPECT_FALSE(find_texture(source, "gone.png", "d/"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "File :d/gone not found!");
  EXPECT_EQ(boxes.boxes[0].caption, "Error");
  EXPECT_EQ(boxes.boxes[0].buttons, platform::MessageBoxButtons::Ok);
}

class LoaderTest : public ::testing::Test {
 protected:
  std::shared_ptr<Animation> load(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ / name;
    write_file(path, bytes);
    return load_animation(path, source_);
  }
  platform::test_support::TempFolder folder_{"a3d_loader"};
  test::MapImageSource source_;
  test::MessageBoxLog boxes_;
};

// The load returns before any texture is looked up, so no box can appear.
TEST_F(LoaderTest, MissingFileGivesNothingAndNoMessage) {
  EXPECT_EQ(load_animation(folder_ / "none.a3d", source_), nullptr);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(LoaderTest, TexturesAreLookedUpBesideTheFile) {
  Animation scene;
  scene.meshes.push_back(a3d_tool::quad_mesh(0, 0, 10, 10, 0, "sky.png"));
  scene.meshes.push_back(a3d_tool::quad_mesh(0, 0, 10, 10, 0, "sub\\wall.tga"));
  // The list assigned next replaces the single name, so "ignored.png" must not turn up among the
  // paths asked.
  Mesh listed = a3d_tool::quad_mesh(0, 0, 10, 10, 0, "ignored.png");
  listed.material.texture_names = {"one.png", "two"};
  scene.meshes.push_back(std::move(listed));
  const std::string bytes = a3d_tool::a3d_bytes(scene);
  const std::string dir = folder_.Path() + "/data/bg";
  source_.images[dir + "/sky"] = test::solid_texture(0xFFFF0000);
  source_.images[dir + "/two"] = test::solid_texture(0xFF00FF00);
  auto animation = load("data/bg/intro.a3d", bytes);
  ASSERT_NE(animation, nullptr);
  // One lookup for each name, in mesh order and then list order. A backslash within a texture name
  // is kept.
  EXPECT_EQ(source_.asked, (std::vector<std::string>{dir + "/sky", dir + "/sub\\wall", dir + "/one",
                                                     dir + "/two"}));
  ASSERT_EQ(animation->meshes.size(), 3u);
  EXPECT_TRUE(animation->meshes[0].material.current_texture);
  EXPECT_FALSE(animation->meshes[1].material.current_texture);
  EXPECT_FALSE(animation->meshes[2].material.current_texture);  // the first of the list is missing
  // The two misses are "sub\wall" and "one", in that order, so the second box names "one".
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].text, "File :" + dir + "/one not found!");

  // A directory written with backslashes keeps them; a bare name has none.
  source_.asked.clear();
  const std::string backslashed = folder_.Path() + "\\data\\bg\\intro.a3d";
  ASSERT_NE(load_animation(backslashed, source_), nullptr);
  // The folder keeps its backslashes, but the separator added before the texture name is a forward
  // slash.
  EXPECT_EQ(source_.asked.front(), folder_.Path() + "\\data\\bg/sky");
  platform::test_support::ScopedCurrentFolder here(folder_.Path() + "/data/bg");
  source_.asked.clear();
  ASSERT_NE(load_animation("intro.a3d", source_), nullptr);
  EXPECT_EQ(source_.asked.front(), "sky");
}

TEST_F(LoaderTest, VersionZeroHasNoTracks) {
  Animation scene;
  scene.tracks.emplace("walk", g::TransformationController());
  std::string bytes = a3d_tool::a3d_bytes(scene);
  auto one = load("v1.a3d", bytes);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->tracks.size(), 1u);
  // The version is the first number after the header, and its low byte comes first, so clearing
  // this byte turns 1 into 0. The track's bytes are still in the file but are not read.
  bytes[io::Stream::header_size] = 0;  // the version
  auto zero = load("v0.a3d", bytes);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->tracks.empty());
}

TEST_F(LoaderTest, DuplicateTrackNamesKeepTheLater) {
  g::TransformationController first, second;
  first.default_translation.set(1, 0, 0);
  second.default_translation.set(2, 0, 0);
  // Written by hand because the track map cannot hold one name twice: version 1, no meshes, then
  // two tracks.
  const std::string bytes = write_bytes([&](io::OStream& out) {
    AnimationFactories factories;
    io::write_int32(out, 1);
    io::write_int32(out, 0);
    io::write_int32(out, 2);
    out << std::string("walk");
    first.write(out);
    out << std::string("walk");
    second.write(out);
  });
  auto animation = load("tracks.a3d", bytes);
  ASSERT_EQ(animation->tracks.size(), 1u);
  EXPECT_EQ(animation->tracks.at("walk").default_translation.x(), 2.0f);
}

// A count of -2 says that the real count follows, here 3. A count of 0 gives no meshes although
// the bytes of one come after it.
TEST_F(LoaderTest, MeshCountEscapeAndZero) {
  const Mesh mesh = a3d_tool::quad_mesh(0, 0, 1, 1, 0, "sky.png");
  const std::string one = mesh_bytes(mesh);
  // Version 0, so the read ends with the meshes and no track count is needed.
  const std::string head = Bytes().header().i32(0).str();
  auto escaped = load("escaped.a3d", head + Bytes().i32(-2).i32(3).str() + one + one + one);
  EXPECT_EQ(escaped->meshes.size(), 3u);
  auto none = load("none.a3d", head + Bytes().i32(0).str() + one);
  EXPECT_TRUE(none->meshes.empty());
  // The huge count reads the one mesh present and stops when the data runs out; -7 is no escape
  // and gives none.
  for (std::int32_t count : {0x7FFFFFFF, -7}) {
    auto lying = load("lying.a3d", head + Bytes().i32(count).str() + one);
    EXPECT_EQ(lying->meshes.size(), count > 0 ? 1u : 0u);
  }
}

TEST_F(LoaderTest, FileCutInsideAMeshKeepsTheMeshesBefore) {
  Animation scene;
  for (int i = 0; i < 3; ++i)
    scene.meshes.push_back(a3d_tool::quad_mesh(0, 0, 1, 1, static_cast<float>(i), "sky.png"));
  // Makes the third mesh longer than the others, with controller objects among its data for a cut
  // to fall into.
  a3d_tool::add_alpha_keys(scene.meshes[2].material, {{0.0f, 1.0f}, {1.0f, 0.0f}});
  const std::string bytes = a3d_tool::a3d_bytes(scene);
  // The offset of the third mesh: the header, 8 bytes for the version and the mesh count, then two
  // meshes of equal size, which differ only in their depth.
  const std::size_t third = io::Stream::header_size + 8 + 2 * mesh_bytes(scene.meshes[0]).size();
  // The last four bytes are the track count.
  for (std::size_t cut : {third + 3, third + 40, bytes.size() - 5}) {
    // The cuts fall inside the mesh's version, further on in its data, and on its last byte: 5
    // bytes off the end are the 4 of the track count and 1 of the mesh. Each time the unfinished
    // mesh must be dropped.
    auto animation = load("cut.a3d", bytes.substr(0, cut));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->meshes.size(), 2u) << cut;
  }
  EXPECT_EQ(load("whole.a3d", bytes)->meshes.size(), 3u);
  // Without even a header the result is still an animation, not a null pointer, because the file
  // exists and opens.
  auto empty = load("empty.a3d", "");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->meshes.empty());
}

TEST_F(LoaderTest, LoadsFromAPakArchive) {
  const std::string bytes = a3d_tool::a3d_bytes(a3d_tool::sample_scene());
  Quib::PakWriter writer;
  ASSERT_TRUE(writer.AddFile("anim/scene.a3d", bytes));
  ASSERT_TRUE(writer.WriteTo(folder_ / "test.pak"));
  // The folder holds the archive but no loose "anim/scene.a3d", so a successful load can only have
  // come from the archive.
  platform::test_support::ScopedCurrentFolder here(folder_.Path());
  std::unique_ptr<Quib::PakInterface> pak;
  ASSERT_TRUE(test::mount_pak(folder_ / "test.pak", pak));
  auto animation = load_animation("anim/scene.a3d", source_);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->meshes.size(), a3d_tool::sample_scene().meshes.size());
  EXPECT_EQ(source_.asked.front(), "anim/sky");
  EXPECT_EQ(load_animation("anim/other.a3d", source_), nullptr);
}

// The first rewrite is the reference, not the original bytes, as the ranges may differ there. The
// sizes must still agree, because changed ranges alter values but not the layout.
TEST(AnimationRecords, RoundTrip) {
  // A loaded animation writes what it read: the second load writes the
  // bytes of the first (the first load replaces the stored time ranges by
  // the key ranges).
  const std::string bytes = a3d_tool::a3d_bytes(a3d_tool::sample_scene());
  Animation once, twice;
  EXPECT_EQ(read_bytes(bytes, [&](io::IStream& in) { read_animation(in, once); }), 0u);
  const std::string rewritten = a3d_tool::a3d_bytes(once);
  EXPECT_EQ(read_bytes(rewritten, [&](io::IStream& in) { read_animation(in, twice); }), 0u);
  // Compared inside EXPECT_TRUE, so a failure does not print both binary strings.
  EXPECT_TRUE(a3d_tool::a3d_bytes(twice) == rewritten);
  EXPECT_EQ(rewritten.size(), bytes.size());
  ASSERT_EQ(twice.meshes.size(), once.meshes.size());
  EXPECT_EQ(twice.meshes[1].material.texture_names,
            (std::vector<std::string>{"red.png", "green.png", "blue.png"}));
  EXPECT_EQ(twice.meshes[1].material.controllers.size(), 3u);
  EXPECT_EQ(twice.meshes[2].morph.frames.size(), 2u);
  // The reader's factories are gone again.
  EXPECT_EQ(find_factory(Material::factory_name), nullptr);
}

}  // namespace
}  // namespace orvan::tandel::a3d
