/*
 * Follows records from their bytes in memory to files on the disk and back. A small record of
 * names serves the trailer and damage tests, which read through read_record_data and take any text
 * it returns as a refusal. The tests that need real files work in a temporary folder. The leftover
 * tests first judge names alone, then check that removal also respects the caller's choice of
 * files and spares folders.
 */
#include "game/world/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/world/record_checks.h"
#include "game/world/record_trailer.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/atomic_file.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

// A small record: a count and that many names.
struct Names {
  std::set<std::string> names;
  // The set writes its own count, so the reader knows where the record ends and any bytes after it
  // can be noticed.
  void write(io::OStream& out) const { out << names; }
  void read(io::IStream& in) { in >> names; }
};

std::string names_file(const std::set<std::string>& names) {
  const Names record{names};
  // Capturing by reference is fine here because the function is called before record_file_bytes
  // returns.
  return record_file_bytes([&](io::OStream& out) { record.write(out); });
}

// Passes on the reason from read_record_data, so an empty string means the names were read whole.
std::string read_names(const std::string& bytes, Names& into) {
  return read_record_data(bytes, [&](io::IStream& in) { into.read(in); });
}

TEST(RecordTrailer, EndsEveryFileAndIsCutOffWhenItMatches) {
  const std::string with = names_file({"Anna", "Boris"});
  const std::string without = record_bytes([](io::OStream& out) {
    out << std::set<std::string>{"Anna", "Boris"};
  });
  ASSERT_EQ(with.size(), without.size() + record_trailer_size);
  EXPECT_EQ(with.substr(0, without.size()), without);
  // The tag comes first in the eight added bytes, directly after the record; the check sum fills
  // the other four.
  EXPECT_EQ(with.substr(without.size(), 4), "VCRC");

  std::string bytes = with;
  // This call shortens its argument, so it works on a copy and "with" stays whole.
  EXPECT_EQ(take_record_trailer(bytes), RecordTrailer::good);
  EXPECT_EQ(bytes, without);
  // An older file without the trailer reads as it always did.
  bytes = without;
  EXPECT_EQ(take_record_trailer(bytes), RecordTrailer::absent);
  Names back;
  EXPECT_EQ(read_names(without, back), "");
  EXPECT_EQ(back.names, (std::set<std::string>{"Anna", "Boris"}));
}

// The damage is found in different ways. A flip in the record or the check sum gives a mismatch; a
// flip in the tag makes the trailer count as absent, and its eight bytes are then refused as bytes
// after the record.
TEST(RecordTrailer, EveryFlippedBitAndEveryCutIsRefused) {
  const std::string good = names_file({"Anna", "Boris", "Clara"});
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = good;
      // The XOR turns over exactly one bit; its result is an int, hence the cast back to char.
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
      Names back;
      EXPECT_NE(read_names(bytes, back), "") << "byte " << at << " bit " << bit;
    }
  }
  // A cut inside the trailer leaves one to seven of its bytes behind the record, and a shorter cut
  // leaves the record itself unfinished. Length 0 lacks even the stream header.
  for (std::size_t length = 0; length < good.size(); ++length) {
    // Cut just before its trailer the record is whole, as an older file.
    if (length == good.size() - record_trailer_size) continue;
    Names back;
    EXPECT_NE(read_names(good.substr(0, length), back), "") << "cut at " << length;
  }
}

TEST(RecordFile, BytesAfterTheRecordAreRefused) {
  const std::string older =
      record_bytes([](io::OStream& out) { out << std::set<std::string>{"Anna"}; });
  struct Case {
    const char* what;
    std::string bytes;
  };
  // In the first case the last eight bytes are all 'x', so no tag is found there; the record reads
  // well and 8 + 64 = 72 bytes remain. The other two leave 64 and 1.
  const Case cases[] = {
      {"appended to a file with its trailer", names_file({"Anna"}) + std::string(64, 'x')},
      {"appended to an older file", older + std::string(64, '\0')},
      {"one byte appended", older + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Names back;
    EXPECT_NE(read_names(c.bytes, back).find("unexpected bytes"), std::string::npos);
  }
}

TEST(RecordFile, AReadersRefusalNamesTheRecordAndTheFile) {
  platform::test_support::TempFolder folder;
  const std::string path = folder / "numbers.dat";
  // Writing -5 succeeds because the range is checked by the reader, not by the stream or the file.
  ASSERT_TRUE(write_record_file(path, [](io::OStream& out) { out << std::int32_t{-5}; }));
  const RecordRead result = read_record(path, [](io::IStream& in) {
    std::int32_t value = 0;
    in >> value;
    // The answer can be ignored here: the check also fails the stream, and that is what
    // read_record_data looks at after the reader returns.
    check_range(in, "storage", "installed level", value, -1, 1000);
  });
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.missing);
  EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("storage: installed level -5 is outside -1..1000"), std::string::npos)
      << result.error;

  // The reader can be empty because a missing file is answered before it would be called.
  const RecordRead missing = read_record(folder / "none.dat", [](io::IStream&) {});
  EXPECT_TRUE(missing.missing);
  EXPECT_FALSE(missing.ok);
}

TEST(RecordFile, LeftoversOfInterruptedWritesAreTold) {
  struct Case {
    std::string name;
    const char* base;
    bool leftover;
  };
  const std::string mark = platform::kTemporaryMark;
  // A leftover is the base name, the mark and exactly six letters or digits; each refused case
  // breaks one of these parts.
  const Case cases[] = {
      {"autosave.game" + mark + "a1B2c3", "autosave.game", true},
      {"slot_0.game" + mark + "XyZ123", "slot_0.game", true},
      {"autosave.game", "autosave.game", false},
      {"autosave.game" + mark + "a1B2c", "autosave.game", false},    // five characters
      {"autosave.game" + mark + "a1B2c34", "autosave.game", false},  // seven
      {"autosave.game" + mark + "a1-2c3", "autosave.game", false},   // not a letter or digit
      {"autosave.gamex" + mark + "a1B2c3", "autosave.game", false},  // another name
      {"autosave.game.a1B2c3", "autosave.game", false},  // the player's, or an older form
      {"autosave.game.tmp", "autosave.game", false},
      {"autosave.game.damaged", "autosave.game", false},  // the kept copy
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_temporary_leftover(c.name, c.base), c.leftover) << c.name;
}

TEST(RecordFile, OnlyTheGamesOwnLeftoversAreRemoved) {
  platform::test_support::TempFolder folder;
  const std::string mark = platform::kTemporaryMark;
  const std::string leftovers[] = {"autosave.game" + mark + "Ab12Cd",
                                   "slot_3.game" + mark + "000000"};
  // The notes file has the full temporary form and is kept only because the function below does
  // not accept its base name.
  const std::string kept[] = {"autosave.game",         "notes.txt" + mark + "Ab12Cd",
                              "autosave.game.damaged", "slot_3.game",
                              "autosave.game.Ab12Cd",  "slot_3.game.backup"};
  // The stream is a temporary object, so the file is closed at the end of the statement, before
  // anything is removed.
  for (const std::string& name : leftovers) std::ofstream(folder / name) << "x";
  for (const std::string& name : kept) std::ofstream(folder / name) << "x";
  fs::create_directories(folder / ("slot_4.game" + mark + "Ab12Cd"));  // a folder is never removed

  // The function is given the base name, without the mark and the six characters. It accepts
  // slot_4.game too, so only being a folder protects that entry.
  const int removed = remove_temporary_leftovers(folder.Path(), [](const std::string& base) {
    return base == "autosave.game" || base == "slot_3.game" || base == "slot_4.game";
  });
  EXPECT_EQ(removed, 2);
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / ("slot_4.game" + mark + "Ab12Cd")));
}

}  // namespace
}  // namespace orvan::velmora
