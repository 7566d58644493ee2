// Start-up cost of property reads: every holder links its group to a style
// whose values sit three links down (style -> family -> base), and reads them
// with updaters, as buttons do when the screens are built.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "libs/properties/property_holder.h"
#include "libs/properties/tandel_property_holder.h"

namespace {

using namespace orvan;
using properties::Property;
using properties::PropertyManager;

// Buttons read colour, scale, offset and font through a chain of linked style groups, with
// updaters that point into Button fields. fill_style_chain builds the chain: the values sit in the
// base group, and family and menu only lead to it. Two benchmarks time the whole build and
// teardown of many buttons, once with plain holders and an explicit manager, once with bound
// holders that work through a global registry. The third builds the buttons once and times a
// single style change spreading to them.
void fill_style_chain(PropertyManager& manager) {
  auto put = [&](const std::string& group, const std::string& name, const std::string& value) {
    properties::Properties* g = manager.find_group(group);
    // Groups are created on first use, so several properties can be put into the same one.
    if (!g) g = manager.add_group(group);
    g->add_property(std::make_shared<Property>(name, value));
  };
  put("root/styles/base", "color", "255; 128; 0; 255");
  put("root/styles/base", "scale", "1.5");
  put("root/styles/base", "offset", "2; 3");
  put("root/styles/base", "font", "menu_font");
  put("root/styles/family", "base", "root/styles/base");
  put("root/styles/menu", "family", "root/styles/family");
  // find_group is dereferenced unchecked here, which relies on the put calls above having created
  // these groups.
  manager.find_group("root/styles/family")->link("root/styles/base");
  manager.find_group("root/styles/menu")->link("root/styles/family");
}

struct Button {
  Quib::Color color;
  float scale = 0;
  math::Vector2<int> offset{0, 0};
  std::string font;
};

void BM_PlainHolderReadsThroughLinkChain(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    PropertyManager manager;
    fill_style_chain(manager);
    // Sized in full before any updater is made, since the updaters hold addresses of fields in its
    // elements. Growing the vector later would move the buttons and leave those addresses
    // dangling.
    std::vector<Button> buttons(count);
    std::vector<std::unique_ptr<properties::PropertyHolder>> holders;
    holders.reserve(count);
    for (int i = 0; i < count; ++i) {
      auto holder = std::make_unique<properties::PropertyHolder>(
          &manager, "root/buttons/b" + std::to_string(i));
      properties::Properties* style = holder->link_or_create("button_style", "root/styles/menu");
      // A short-lived holder for the style group, with the button's own holder as its parent. It
      // ends with this pass of the loop, while the parent is kept in holders.
      properties::PropertyHolder linked(&manager, holder.get(), style);
      Button& b = buttons[i];
      // The defaults differ from the values in the base style, so a button tells which one it got:
      // black and scale 1 by default, 255; 128; 0 and scale 1.5 through the links.
      linked.value("color", "0; 0; 0; 255", properties::make_value_updater(&b.color));
      linked.value_float("scale", 1.0f, properties::make_value_updater(&b.scale));
      linked.value("offset", "0; 0", properties::make_value_updater(&b.offset));
      linked.value("font", "", properties::make_value_updater(&b.font));
      holders.push_back(std::move(holder));
    }
    benchmark::DoNotOptimize(buttons.data());
    // Tearing down the holders belongs to the measured time, as does building the manager and the
    // chain.
    holders.clear();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainHolderReadsThroughLinkChain)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BoundHolderReadsThroughLinkChain(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    properties::PropertyManagerRegistry registry;
    registry[properties::common_property_manager_id] = std::make_shared<PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<PropertyManager>();
    // The registry is a local of this iteration and is published by address. It has to be set
    // before the lang manager is fetched on the next line.
    properties::set_property_manager_registry(&registry);
    fill_style_chain(*properties::lang_property_manager());
    std::vector<Button> buttons(count);
    std::vector<std::unique_ptr<tandel::TandelPropertyHolder>> holders;
    holders.reserve(count);
    for (int i = 0; i < count; ++i) {
      auto holder = std::make_unique<tandel::TandelPropertyHolder>(
          "root/buttons/b" + std::to_string(i), false);
      auto linked = holder->make_linked_holder("button_style", "root/styles/menu");
      Button& b = buttons[i];
      // Here the returned value is stored as well as an updater being passed; font below relies on
      // its updater alone.
      b.color =
          linked->value_color("color", Quib::Color(), properties::make_value_updater(&b.color));
      b.scale = linked->value_float("scale", 1.0f, properties::make_value_updater(&b.scale));
      b.offset = linked->value_offset("offset", {0, 0}, properties::make_value_updater(&b.offset));
      linked->value("font", "", properties::make_value_updater(&b.font));
      holders.push_back(std::move(holder));
    }
    benchmark::DoNotOptimize(buttons.data());
    // The holders go while the registry and its managers are still in place.
    holders.clear();
    // Resets the global pointer before the local registry is destroyed at the end of the
    // iteration, so it never points to a dead object.
    properties::set_property_manager_registry(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BoundHolderReadsThroughLinkChain)->Arg(10000)->Unit(benchmark::kMillisecond);

// One property change reaching every button through the chain.
void BM_StyleChangeReachesAllButtons(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PropertyManager manager;
  fill_style_chain(manager);
  std::vector<Button> buttons(count);
  // Declared after the manager and the buttons, so it is destroyed first and no holder outlives
  // what it refers to.
  std::vector<std::unique_ptr<properties::PropertyHolder>> holders;
  for (int i = 0; i < count; ++i) {
    auto holder = std::make_unique<properties::PropertyHolder>(
        &manager, "root/buttons/b" + std::to_string(i));
    properties::Properties* style = holder->link_or_create("button_style", "root/styles/menu");
    properties::PropertyHolder linked(&manager, holder.get(), style);
    linked.value("color", "0; 0; 0; 255", properties::make_value_updater(&buttons[i].color));
    holders.push_back(std::move(holder));
  }
  // The colour is looked up in the base group itself, where it is stored; the groups above reach
  // it only through their links.
  Property* color = manager.find_group("root/styles/base")->find_own_property("color");
  int flip = 0;
  for (auto _ : state) {
    // flip alternates between 1 and 0, so each pass sets a value different from the last: 1; 2; 3
    // first, then 4; 5; 6. Setting the same text again would not be a change.
    color->set_value((flip ^= 1) ? "1; 2; 3; 255" : "4; 5; 6; 255");
    benchmark::DoNotOptimize(buttons.data());
  }
  // One change counts as one item per button, so the rate is button updates per second.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StyleChangeReachesAllButtons)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
