#include "game/world/game_factories.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeindex>

#include "game/world/record_file.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/object.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

class GameFactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry[properties::common_property_manager_id] = std::make_shared<properties::PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
  }
  void TearDown() override { properties::set_property_manager_registry(nullptr); }

  properties::PropertyManagerRegistry registry;
};

// The class an object was made as; typeid of a reference, since a pointer
// dereferenced inside typeid is evaluated there, which clang warns of.
std::type_index made_as(const io::Object& object) { return std::type_index(typeid(object)); }

std::shared_ptr<io::Object> made_by(const std::string& name) {
  AbstractFactory* factory = find_factory(name);
  if (!factory) return nullptr;
  return std::shared_ptr<io::Object>(static_cast<io::Object*>(factory->create_obj()));
}

std::string object_bytes(const std::shared_ptr<io::Object>& object) {
  return record_bytes([&](io::OStream& out) { io::write_shared(out, object); });
}

// Every class is made by its own factory, registered once under its fixed
// name, and an object read back writes the same bytes again.
TEST_F(GameFactoriesTest, EveryClassRoundTripsUnderItsOneName) {
  const auto table = game_factories();
  ASSERT_EQ(table.size(), 31u);
  std::set<std::string> names;
  for (const GameFactoryEntry& entry : table) {
    const std::string name = entry.name;
    SCOPED_TRACE(name);
    EXPECT_EQ(name.rfind("class orvan::velmora::", 0), 0u);
    EXPECT_TRUE(names.insert(name).second) << "listed twice";
    AbstractFactory* factory = find_factory(name);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->older(), nullptr) << "registered twice";
    EXPECT_STREQ(factory_name_of(*entry.type), entry.name);

    const std::shared_ptr<io::Object> made = made_by(name);
    ASSERT_TRUE(made);
    EXPECT_EQ(made_as(*made), std::type_index(*entry.type));
    // A first read may settle what a fresh object leaves open (a plant
    // without a kind, a controller not yet started); from then on the
    // stored fields come back as they were written.
    std::string bytes = object_bytes(made);
    for (int round = 0; round < 2; ++round) {
      std::shared_ptr<io::Object> read;
      ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { io::read_shared(in, read); }));
      ASSERT_TRUE(read);
      EXPECT_EQ(made_as(*read), std::type_index(*entry.type));
      const std::string again = object_bytes(read);
      if (round == 1) {
        EXPECT_EQ(again, bytes);
      }
      bytes = again;
    }
  }
}

class Vanished : public io::Object {
 public:
  void write(io::OStream& out) const override { io::write_int32(out, std::int32_t{5}); }
  void read(io::IStream& in) override {
    std::int32_t value = 0;
    io::read_int32(in, value);
  }
};

// A saved game naming a class this program does not know reads on past it.
TEST_F(GameFactoriesTest, AnUnknownNameIsSkipped) {
  const std::shared_ptr<io::Object> known = made_by(game_factories()[1].name);
  std::string bytes;
  {
    Factory<Vanished> gone("class orvan::velmora::Vanished");
    const std::shared_ptr<io::Object> lost = std::make_shared<Vanished>();
    bytes = record_bytes([&](io::OStream& out) {
      io::write_shared(out, lost);
      io::write_shared(out, known);
      io::write_int32(out, std::int32_t{77});
    });
  }
  std::shared_ptr<io::Object> first;
  std::shared_ptr<io::Object> second;
  std::int32_t after = 0;
  EXPECT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) {
    io::read_shared(in, first);
    io::read_shared(in, second);
    io::read_int32(in, after);
  }));
  EXPECT_EQ(first, nullptr);
  ASSERT_TRUE(second);
  EXPECT_EQ(made_as(*second), made_as(*known));
  EXPECT_EQ(after, 77);
}

}  // namespace
}  // namespace orvan::velmora
