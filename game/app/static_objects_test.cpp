#include "game/app/static_objects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeindex>

#include "libs/io/factory.h"
#include "libs/io/object.h"

namespace orvan::velmora {
namespace {

// Saved games name each object's class; the program must read back every
// class it writes, under the very name written, without any registration
// run by the entry routine.
TEST(SavedGameClassesTest, EachNameMakesAnObjectOfItsClassAndTheClassWritesUnderIt) {
  std::set<std::string> names;
  std::set<std::type_index> types;
  for (const SavedGameClass& saved : saved_game_classes()) {
    SCOPED_TRACE(saved.name);
    EXPECT_TRUE(names.insert(saved.name).second);
    EXPECT_TRUE(types.insert(*saved.type).second);
    EXPECT_EQ(std::string(saved.name).rfind("class orvan::velmora::", 0), 0u);

    AbstractFactory* factory = find_factory(saved.name);
    ASSERT_NE(factory, nullptr);
    // One factory per name: no second registration chained behind it.
    EXPECT_EQ(factory->older(), nullptr);
    auto* object = static_cast<io::Object*>(factory->create_obj());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::type_index(typeid(*object)), std::type_index(*saved.type));
    EXPECT_STREQ(factory_name_of(object), saved.name);
    factory->destroy(object);
  }
  EXPECT_FALSE(names.empty());
}

}  // namespace
}  // namespace orvan::velmora
