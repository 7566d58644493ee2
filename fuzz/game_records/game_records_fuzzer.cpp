// Reads the input as one of the farm's saved records (chosen by its first
// byte; the rest is an object stream with its header), uses what was read
// the way the farm does and writes it again.
//
// With VELMORA_RECORDS_SEEDS naming a folder, the start-up writes one valid
// input per record there (how the seed corpus was made).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "fuzz/support/input_buf.h"
#include "game/objects/controller.h"
#include "game/objects/drop_bug_item_controller.h"
#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/world/flying_product.h"
#include "game/world/obstacle.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "game/world/world_test_support.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/message_box.h"

namespace {

using orvan::io::IStream;
using orvan::io::OStream;
using orvan::math::Point2;
using namespace orvan::velmora;
using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

// The node count is registered under this name, so plants that are to have product nodes must be
// given the same one.
constexpr const char* plant_kind = "fuzz_plant";

// Empty property managers, a plant kind with three product nodes, plants
// that bear products, and message boxes answered at once.
struct World {
  // The members exist before this body runs, so the sink and the registry can be handed out by
  // address. That address stays in use, which is why the only instance is a static one.
  World() {
    orvan::set_log_sink(&sink);
    registry[orvan::properties::common_property_manager_id] =
        std::make_shared<orvan::properties::PropertyManager>();
    registry[orvan::properties::lang_property_manager_id] =
        std::make_shared<orvan::properties::PropertyManager>();
    orvan::properties::set_property_manager_registry(&registry);
    test::set_common_property(std::string(Vegetation::definitions_group) + plant_kind + "/nodes",
                              "nodes_count", "3");
    ::platform::SetMessageBoxResponder(
        [](const auto&) { return static_cast<int>(::platform::IdOk); });
    ProductOnVegetation::install();
  }
  fuzzing::QuietSink sink;
  orvan::properties::PropertyManagerRegistry registry;
};

// Built on the first call and kept for the rest of the process; later calls only return it, so
// both entry points may call it freely.
World& world() {
  static World instance;
  return instance;
}

// Puts the stream header before whatever the callback writes, matching the read_header() call made
// on each input.
template <class Write>
std::string written(Write&& write) {
  std::stringbuf buffer;
  {
    // The inner scope destroys the stream before the buffer's text is taken, so anything it still
    // writes on its way out is included.
    OStream out(&buffer);
    out.exceptions(0);
    out.write_header();
    write(out);
  }
  return buffer.str();
}

// The kind goes first as a raw byte and the object stream follows, the same layout the entry point
// takes apart.
void write_seed(const std::string& folder, const char* name, char kind, const std::string& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file.put(kind);
  file << bytes;
}

// Kinds 0 to 3 here must agree with the cases of the switch in the entry point, or a seed would be
// read as the wrong record.
void write_seeds(const std::string& folder) {
  auto prize = std::make_shared<DroppedItem>();
  prize->set_name("coin");
  // One controller carries an item and another a null pointer, so both forms of the stored pointer
  // are in the seed.
  const ControllerList list{
      std::make_shared<DropProductController>(Point2<int>(10, 20), Point2<int>(40, 60)),
      std::make_shared<DropBugPrizeController>(Point2<int>(5, 5), Point2<int>(90, 70), prize),
      std::make_shared<DropBugItemController>(Point2<int>(1, 2), Point2<int>(3, 4), nullptr)};
  write_seed(folder, "controllers", 0,
             written([&](OStream& out) { write_controller_list(out, list); }));

  auto plant = std::make_shared<Vegetation>();
  // Naming the plant ties it to the registered kind; its products are fetched further down.
  plant->set_name(plant_kind);
  write_seed(folder, "plant", 1, written([&](OStream& out) { plant->write(out); }));

  auto product = std::make_shared<Product>();
  product->set_name("plum");
  auto flight = std::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(50, 80));
  const FlyingProduct flying(4, flight, product, plant);
  write_seed(folder, "flying_product", 2, written([&](OStream& out) { flying.write(out); }));

  auto* nodes = dynamic_cast<ProductOnVegetation*>(plant->products());
  if (nodes) {
    // The product is added only now, after the plant and the flying product were written, so those
    // two seeds hold a plant without it.
    nodes->products().push_back(product);
    write_seed(folder, "plant_products", 3, written([&](OStream& out) { nodes->write(out); }));
  }
}

}  // namespace

// libFuzzer calls this once before the first input. Seeds are written only if the variable is set,
// as getenv returns null otherwise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world();
  if (const char* folder = std::getenv("VELMORA_RECORDS_SEEDS")) write_seeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  world();
  // Without a first byte there is no record to choose, and size - 1 would wrap around.
  if (size == 0) return 0;
  InputBuf input(data + 1, size - 1);
  IStream in(&input);
  in.exceptions(0);
  // Exceptions are off and the state is not tested, so after a bad header or record the code below
  // still runs on whatever the objects hold.
  in.read_header();
  // Any byte selects a record: 6 leaves remainder 2 and reads a flying product.
  switch (data[0] % 4) {
    case 0: {
      ControllerList list;
      read_controller_list(in, list);
      for (int i = 0; i < 3; ++i) update_controllers(list, 0.05f);
      // The returned bytes are dropped; the point is that a list can be written after its
      // controllers have moved on.
      written([&](OStream& out) { write_controller_list(out, list); });
      break;
    }
    case 1: {
      // On a ridge of no farm, so the saved water and timers are used.
      Ridge ridge(Point2<int>(100, 100), orvan::math::Dimensions2<int>(40, 20),
                  std::make_shared<Obstacle>(), "root/fuzz_ridge");
      // Declared after the ridge, whose address it is given below, so this handle is released
      // first.
      auto plant = std::make_shared<Vegetation>();
      plant->read(in);
      // Set after the read, so the plant is already restored when it meets its ridge.
      plant->set_ridge(&ridge);
      for (int i = 0; i < 4; ++i) plant->advance(0.5f);
      plant->draw_priority();
      plant->has_products();
      plant->product_delay();
      std::string name;
      plant->take_degrade(name);
      written([&](OStream& out) { plant->write(out); });
      break;
    }
    case 2: {
      FlyingProduct flying;
      flying.read(in);
      flying.update_position();
      flying.draw_priority();
      flying.has_landed();
      written([&](OStream& out) { flying.write(out); });
      break;
    }
    case 3: {
      auto plant = std::make_shared<Vegetation>();
      // The name has to be set before the nodes are built on this plant, so that they start from
      // the kind with a node count.
      plant->set_name(plant_kind);
      ProductOnVegetation nodes(*plant);
      nodes.read(in);
      nodes.has_free_node();
      nodes.has_storable_product();
      nodes.update(0.5f);
      nodes.grow("plum");
      nodes.hit_test(Point2<int>(0, 0), Point2<int>(0, 0));
      // The second update comes after growing and the hit test, so it also covers a product that
      // was not in the stream.
      nodes.update(0.5f);
      written([&](OStream& out) { nodes.write(out); });
      break;
    }
  }
  return 0;
}
