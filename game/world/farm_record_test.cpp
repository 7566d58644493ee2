/*
 * Checks the saved-game record of a farm by writing one to bytes in memory, reading those bytes
 * into another farm and comparing the two. Some cases patch or cut the bytes first, or lay out an
 * older record by hand. The fixture installs property managers and a lookup for two location
 * documents, which farms reach through process-wide setters, so it has to run before a farm is
 * made. A load also merges data from the location's document, which is why several cases repeat it
 * or compare against the document's values.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "game/objects/controller.h"
#include "game/objects/inventory_manager.h"
#include "game/world/farm.h"
#include "game/world/record_file.h"
#include "game/world/world_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/container_io.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

std::string farm_bytes(const Farm& farm) {
  return record_bytes([&](io::OStream& out) { farm.write(out); });
}

// False means the read failed. The farm may then be partly filled, because Farm::read returns at
// the first bad field and keeps what it had already assigned.
bool read_farm(const std::string& bytes, Farm& farm) {
  return read_record_bytes(bytes, [&](io::IStream& in) { farm.read(in); });
}

// A well that keeps its record's numbers.
class RecordedWell : public FarmWell {
 public:
  void update(float) override {}
  void start_new_day() override {}
  // The order and widths must match skip_well_control, which reads past these same bytes when no
  // host can make a well. Only the fill time varies; the other values are fixed.
  void write(io::OStream& out) const override {
    out << std::int32_t{0} << std::string("pail_1") << std::int32_t{2} << fill_time
        << std::int32_t{3} << std::int32_t{4} << 0.5f << 1.5f;
  }
  // Consumes the whole record although only the fill time is kept. The farm's well level follows
  // directly, so a field left unread here would shift everything after it.
  void read(io::IStream& in) override {
    std::int32_t version = 0, delay = 0, capacity = 0, height = 0;
    std::string name;
    float delay_left = 0, filled = 0;
    in >> version >> name >> delay >> fill_time >> capacity >> height >> delay_left >> filled;
  }
  std::int32_t fill_time = 0;
};

class FarmRecordTest : public ::testing::Test {
 protected:
  // The registry is installed by address and the lookup captures the fixture, so both stay tied to
  // this object until TearDown takes them out.
  void SetUp() override {
    registry[properties::common_property_manager_id] = common;
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    ASSERT_TRUE(documents["location_1"].load(TESTDATA_DIR "/location_1.xml"));
    ASSERT_TRUE(documents["location_2"].load(TESTDATA_DIR "/location_2.xml"));
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      auto found = documents.find(name);
      // An unknown location gives null, which Farm::read accepts by skipping the steps that need
      // the document.
      return found == documents.end() ? nullptr : &found->second;
    });
  }
  // The host is cleared here as well, since a test that stops at a failed ASSERT would otherwise
  // leave its well factory installed for the next one.
  void TearDown() override {
    Farm::set_host({});
    Farm::set_location_documents(nullptr);
    properties::set_property_manager_registry(nullptr);
  }

  properties::PropertyManagerRegistry registry;
  std::shared_ptr<properties::PropertyManager> common = std::make_shared<properties::PropertyManager>();
  std::map<std::string, tandel::xml::Document> documents;
};

TEST_F(FarmRecordTest, AFarmReadBackKeepsItsFields) {
  // Set before the farm is made so that it has uninstalled ridges; front() below needs a list that
  // is not empty.
  test::set_property_value(*common, "root/locations/location_1/farm/ridges/not_installed",
                           "ridges_count", "2");
  Farm farm(nullptr, "location_1");
  farm.update(7.0f);
  farm.set_well_level(3);
  farm.set_bug_time_k(0.5f);
  farm.set_buy_water_enabled(false);
  farm.disable_buy_vegetation("rose");
  farm.install_ridge(farm.uninstalled_ridges().front());
  // Farm::read reads dynamic obstacles again from the document but puts back only those shown in
  // the record, so an obstacle removed before saving must not return.
  farm.remove_obstacle("box_1");

  Farm loaded(nullptr);
  ASSERT_TRUE(read_farm(farm_bytes(farm), loaded));
  EXPECT_EQ(loaded.location_name(), "location_1");
  EXPECT_FLOAT_EQ(loaded.day_length(), farm.day_length());
  EXPECT_FLOAT_EQ(loaded.time_left(), farm.time_left());
  EXPECT_FLOAT_EQ(loaded.min_day_length(), farm.min_day_length());
  EXPECT_FLOAT_EQ(loaded.max_day_length(), farm.max_day_length());
  EXPECT_EQ(loaded.weather(), farm.weather());
  EXPECT_EQ(loaded.weather_chosen(), farm.weather_chosen());
  EXPECT_EQ(loaded.well_level(), 3);
  EXPECT_FLOAT_EQ(loaded.bug_time_k(), 0.5f);
  EXPECT_FALSE(loaded.is_buy_water_enabled());
  EXPECT_TRUE(loaded.is_buy_well_enabled());
  EXPECT_EQ(loaded.buy_vegetation_set(), farm.buy_vegetation_set());
  EXPECT_EQ(loaded.ridges().size(), farm.ridges().size());
  EXPECT_EQ(loaded.uninstalled_ridges().size(), farm.uninstalled_ridges().size());
  EXPECT_EQ(loaded.days_finished(), farm.days_finished());
  EXPECT_FLOAT_EQ(loaded.combo_time(), farm.combo_time());
  EXPECT_FLOAT_EQ(loaded.combo_timer(), farm.combo_timer());
  EXPECT_EQ(loaded.obstacles().size(), farm.obstacles().size());
  EXPECT_EQ(loaded.product_storage().box_count(), farm.product_storage().box_count());
  // This name is not in the record. It comes from the document's well_object element, so it shows
  // that the second stage of the load ran.
  EXPECT_EQ(loaded.well_item_name(), "well_1");
  // Written again, the loaded farm gives the same bytes.
  EXPECT_TRUE(farm_bytes(loaded) == farm_bytes(farm)) << "written again, the same record";
}

TEST_F(FarmRecordTest, LoadingAgainAndAgainAddsNoCopiesOfTheStaticObstacles) {
  Farm farm(nullptr, "location_1");
  const std::size_t obstacles = farm.obstacles().size();
  std::string bytes = farm_bytes(farm);
  for (int round = 0; round < 3; ++round) {
    Farm loaded(nullptr);
    ASSERT_TRUE(read_farm(bytes, loaded));
    EXPECT_EQ(loaded.obstacles().size(), obstacles) << "round " << round;
    // The fence blocks its nodes once.
    EXPECT_EQ(loaded.way_map().block_count(4, 7), farm.way_map().block_count(4, 7));
    // Each round loads what the previous one saved, so a static obstacle that failed to match its
    // saved copy would pile up: one extra in round 0, two in round 1.
    bytes = farm_bytes(loaded);
  }
}

TEST_F(FarmRecordTest, AShownMarkObstacleBlocksItsCellsOnceOverManyLoads) {
  Farm farm(nullptr, "location_1");
  farm.marks_obstacle().show(1);  // the tower at 300,300
  const WayMap::Cell tower = farm.way_map().point_to_cell(310, 305);
  const int blocked = farm.way_map().block_count(tower.column, tower.row);
  // Without a blocked cell to start from, the comparisons below would hold even if the mark were
  // lost.
  ASSERT_GT(blocked, 0);
  const std::string first = farm_bytes(farm);
  std::string bytes = first;
  for (int round = 0; round < 10; ++round) {
    Farm loaded(nullptr);
    ASSERT_TRUE(read_farm(bytes, loaded)) << "round " << round;
    EXPECT_EQ(loaded.marks_obstacle().current(), 1);
    EXPECT_TRUE(loaded.marks_obstacle().is_marked(1));
    // Refreshing after a load must not block the cells again. Block counts add up, so a second
    // marking would show as a higher count.
    loaded.marks_obstacle().refresh();
    EXPECT_EQ(loaded.way_map().block_count(tower.column, tower.row), blocked) << "round " << round;
    bytes = farm_bytes(loaded);
    // Compared with the first record, not the previous one, so that a small drift over the rounds
    // cannot go unnoticed.
    ASSERT_TRUE(bytes == first) << "round " << round << ": a load and a save write what was read";
  }
}

TEST_F(FarmRecordTest, TheLocationsDayLengthWinsUnlessTheSavedTimeLeftIsLonger) {
  Farm farm(nullptr, "location_1");  // "time" 120
  // Saved with a day length of 50 and 30 s left: the file's 120 wins.
  const std::string bytes = farm_bytes(farm);
  Farm loaded(nullptr);
  ASSERT_TRUE(read_farm(bytes, loaded));
  EXPECT_FLOAT_EQ(loaded.day_length(), 120);

  // A saved time left of 200 s is longer than the file's day.
  std::string longer = bytes;
  // The offset just past the name, where the floats begin. At four bytes each, day length is at
  // +0, min at +4, max at +8, step at +12 and time left at +16.
  const std::size_t at = longer.find("location_1") + std::string("location_1").size();
  const float time_left = 200;
  // Day length, min, max, step, then the time left.
  longer.replace(at + 16, 4, reinterpret_cast<const char*>(&time_left), 4);
  Farm stretched(nullptr);
  ASSERT_TRUE(read_farm(longer, stretched));
  EXPECT_FLOAT_EQ(stretched.time_left(), 200);
  // The document sets 120 first; as that is less than the 200 left, Farm::read raises the day
  // length to 200.
  EXPECT_FLOAT_EQ(stretched.day_length(), 200);
}

TEST_F(FarmRecordTest, TheWellIsRestoredOnlyWhenTheFarmHadOne) {
  FarmHost host;
  host.make_well = [](Farm&) { return std::make_shared<RecordedWell>(); };
  Farm::set_host(host);

  Farm without(nullptr, "location_1");
  without.set_well_level(2);
  Farm loaded(nullptr);
  ASSERT_TRUE(read_farm(farm_bytes(without), loaded));
  // The well level is stored apart from the control, so it survives even though the record says
  // there is no well.
  EXPECT_EQ(loaded.well_control(), nullptr);
  EXPECT_EQ(loaded.well_level(), 2);

  auto well = std::make_shared<RecordedWell>();
  well->fill_time = 9;
  // From here on this farm does own a well, whatever its variable is called, and both later loads
  // read a record that contains one.
  without.set_well_control(well);
  Farm with(nullptr);
  ASSERT_TRUE(read_farm(farm_bytes(without), with));
  auto* restored = dynamic_cast<RecordedWell*>(with.well_control().get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->fill_time, 9);
  EXPECT_EQ(with.well_level(), 2);

  // Without the controls layer the well's record is read past.
  Farm::set_host({});
  Farm bare(nullptr);
  ASSERT_TRUE(read_farm(farm_bytes(without), bare));
  EXPECT_EQ(bare.well_control(), nullptr);
  // The level sits right after the well's record, so reading 2 here shows that exactly the right
  // number of bytes was skipped.
  EXPECT_EQ(bare.well_level(), 2);
}

// A farm record of an older version, laid out field by field: version 0
// has no auto-bouquet level, no owned products, no days finished and no
// combo fields.
std::string old_farm_bytes(Farm& farm, std::int32_t version) {
  // Several parts are written as fixed empty forms, so the result equals Farm::write only for a
  // farm without bouquet orders, waves, flying products, quest items, prizes, owned products, bugs
  // or a well.
  return record_bytes([&](io::OStream& out) {
    out << version << farm.location_name() << farm.day_length() << farm.min_day_length()
        << farm.max_day_length() << farm.day_length_step() << farm.time_left() << std::int32_t{0}
        << std::int32_t{0};
    farm.way_map().write(out);
    out << std::uint32_t{0} << std::int32_t{0};  // bouquet orders, next index
    // The bug waves: version 2, an empty wave of version 2, indices and key.
    out << std::int32_t{2} << std::int32_t{2} << std::uint32_t{0} << std::string()
        << std::int32_t{0} << std::string() << std::int32_t{0} << std::int32_t{0};
    write_inventory(out, farm.inventory());
    write_controller_list(out, farm.controllers());
    out << std::uint32_t{0};  // flying products
    farm.water_storage().write(out);
    farm.product_storage().write(out);
    out << std::int32_t{1} << std::int32_t{0} << 1.0f;  // the owl
    // Two zeros for each of the altar, the neptun, the horn and the clock, in the order
    // Farm::write takes them.
    for (int i = 0; i < 4; ++i) out << std::int32_t{0} << std::int32_t{0};
    out << farm.bug_time_k() << std::uint32_t{0} << std::uint32_t{0} << farm.weather_chosen()
        << static_cast<std::uint32_t>(farm.weather()) << farm.buy_vegetation_set()
        << farm.is_buy_well_enabled() << farm.is_buy_water_enabled()
        << farm.is_manual_work_enabled();
    if (version > 0) farm.auto_bouquet_level().write(out);
    farm.marks_obstacle().write(out);
    if (version > 2) out << std::uint32_t{0};
    // No well, then the well level, then a bug count of zero.
    out << false << farm.well_level() << std::int32_t{0};
    // Same form as write_record_list, a signed count and then the records, but without its
    // skipping of nulls, so the lists passed in must hold none.
    auto list = [&](auto& records) {
      out << static_cast<std::int32_t>(records.size());
      for (const auto& record : records) record->write(out);
    };
    list(farm.obstacles());
    list(farm.ridges());
    list(farm.uninstalled_ridges());
    list(farm.spare_ridges());
    if (version > 1) out << farm.days_finished();
    if (version > 3) out << farm.combo_timer() << farm.combo_time() << farm.combo_count();
  });
}

TEST_F(FarmRecordTest, TheHandBuiltCurrentLayoutIsWhatTheFarmWrites) {
  Farm farm(nullptr, "location_2");
  // Ties the hand-built layout to the real writer, which the version 0 case relies on. A new
  // record version needs its own branch in old_farm_bytes and a new number here.
  EXPECT_TRUE(old_farm_bytes(farm, 4) == farm_bytes(farm));
}

TEST_F(FarmRecordTest, AVersionZeroRecordLeavesTheLaterFieldsAtTheirStart) {
  test::set_property_value(*common, "root/bugs", "combo_time", "4");
  Farm farm(nullptr, "location_2");
  farm.update(1.0f);
  // The last field before the first one that depends on the version, so reading it back as false
  // shows the old record was still in step there.
  farm.set_manual_work_enabled(false);
  // Supplies the starting values to compare with, so the expectations follow the constructor
  // instead of repeating its numbers.
  const Farm fresh(nullptr);

  Farm loaded(nullptr);
  ASSERT_TRUE(read_farm(old_farm_bytes(farm, 0), loaded));
  EXPECT_EQ(loaded.location_name(), "location_2");
  EXPECT_FALSE(loaded.is_manual_work_enabled());
  EXPECT_FLOAT_EQ(loaded.time_left(), farm.time_left());
  EXPECT_EQ(loaded.auto_bouquet_level().level(), 0);
  EXPECT_EQ(loaded.days_finished(), fresh.days_finished());
  EXPECT_FLOAT_EQ(loaded.combo_time(), fresh.combo_time());
  EXPECT_FLOAT_EQ(loaded.combo_timer(), fresh.combo_timer());
  EXPECT_EQ(loaded.combo_count(), fresh.combo_count());
}

TEST_F(FarmRecordTest, ANewerFarmRecordIsRefused) {
  Farm farm(nullptr, "location_1");
  std::string bytes = farm_bytes(farm);
  // An empty body leaves just what the wrapper adds, so its size is the offset of the farm's
  // version number.
  const std::size_t header = record_bytes([](io::OStream&) {}).size();
  // One above farm_record_version, which is 4; it has to be raised along with that constant.
  const std::int32_t newer = 5;
  bytes.replace(header, 4, reinterpret_cast<const char*>(&newer), 4);
  Farm loaded(nullptr);
  EXPECT_FALSE(read_farm(bytes, loaded));
}

TEST_F(FarmRecordTest, AFarmOfNoLocationNameIsRefusedBeforeItTouchesTheTree) {
  for (const std::string& location : {std::string("../location_1"), std::string("location 1"), std::string(65, 'l')}) {
    SCOPED_TRACE(location);
    Farm farm(nullptr, location);
    const std::string bytes = farm_bytes(farm);
    // Counted after the saving farm exists, so only groups added by the load itself would change
    // it.
    const std::size_t groups = common->groups().size();
    Farm loaded(nullptr);
    const std::string error = read_record_data(bytes, [&](io::IStream& in) { loaded.read(in); });
    EXPECT_NE(error.find("farm: location"), std::string::npos) << error;
    EXPECT_EQ(common->groups().size(), groups);
  }
}

TEST_F(FarmRecordTest, EveryCutOfARecordFailsCleanly) {
  Farm farm(nullptr, "location_1");
  const std::string bytes = farm_bytes(farm);
  const std::size_t header = record_bytes([](io::OStream&) {}).size();
  // Starts at the end of the header and stops one byte short of the full record, so even a cut
  // inside the final combo count must be reported as a failure.
  for (std::size_t size = header; size < bytes.size(); ++size) {
    Farm loaded(nullptr);
    EXPECT_FALSE(read_farm(bytes.substr(0, size), loaded)) << size;
  }
}

}  // namespace
}  // namespace orvan::velmora
