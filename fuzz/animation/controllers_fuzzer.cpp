// Reads the input as an object stream of controllers, controller lists,
// interpolators and transformation controllers, in an order the stream
// chooses, with and without exceptions; then runs everything read at a few
// times. Nothing may leak, crash or produce a non-finite matrix from finite
// data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>

#include "animation/controllers/controlled_obj.h"
#include "animation/controllers/controller_factories.h"
#include "animation/controllers/linear_controller.h"
#include "animation/controllers/transformation_controller.h"
#include "animation/interpolators/cubic_interpolator.h"
#include "animation/interpolators/discrete_interpolator.h"
#include "fuzz/support/input_buf.h"
#include "libs/core/log_channel.h"
#include "libs/io/boost_registry.h"
#include "libs/io/istream.h"
#include "libs/io/stream_primitives.h"

namespace {

using orvan::RefHandle;
using orvan::g::ControlledObj;
using orvan::io::IStream;
using orvan::io::Object;
using orvan::io::Stream;

// A small controlled object whose single setter is the target of DialController, so a stream can
// attach a controller to something concrete and an update has a value to change.
class Dial : public ControlledObj {
 public:
  float level = 0.0f;
  void set_level(float value) { level = value; }
};

using DialController = orvan::g::MethodLinearController<Dial, &Dial::set_level>;

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

// Holds everything one pass reads. The lists keep their elements in place as they grow, so an
// address taken of a dial or transform during a read stays valid when later ones are added.
struct Loaded {
  std::list<RefHandle<Object>> objects;
  std::list<Dial> dials;
  std::list<orvan::g::TransformationController> transforms;
  std::list<orvan::g::CubicInterpolator> curves;
  std::list<orvan::g::DiscreteInterpolator> steps;
};

// Applies the same five times to everything loaded: one before zero, zero itself, two ordinary
// ones and one far beyond them. Nothing is reset between times, so each update starts from the
// state the previous one left.
void run(Loaded& loaded) {
  for (float t : {-1.0f, 0.0f, 0.37f, 5.0f, 1e9f}) {
    for (Dial& dial : loaded.dials) dial.update(t);
    for (auto& transform : loaded.transforms) transform.update(t);
    for (auto& curve : loaded.curves) curve.value_at(t);
    for (auto& step : loaded.steps) step.value_at(t);
    for (auto& object : loaded.objects) {
      // Objects from the stream are known only by their base type. The casts pick out the two
      // kinds that can be run, and any other kind yields null and is passed over.
      if (auto* dial = dynamic_cast<Dial*>(object.get())) dial->update(t);
      if (auto* transform = dynamic_cast<orvan::g::TransformationController*>(object.get()))
        transform->evaluate(t);
    }
  }
}

// With a mask of 0 a bad read only sets the stream's state and the loop ends on fail(); with the
// default mask it may throw, and the catch ends the reading. Either way, what was loaded by then
// is still run.
void read_all(const std::uint8_t* data, std::size_t size, Stream::State mask) {
  Loaded loaded;
  {
    fuzzing::InputBuf<std::streambuf> buf(data, size);
    IStream in(&buf);
    in.exceptions(mask);
    try {
      in.read_header();
      // The limit of 32 operations bounds the work for long inputs.
      for (int i = 0; i < 32 && !in.fail(); ++i) {
        unsigned char op = 0;
        in >> op;
        // The remainder maps every byte to a case: 7 gives 2, a transformation controller, and 9
        // gives 4, a discrete interpolator.
        switch (op % 5) {
          case 0: {
            Object* object = in.read_object();
            // A back-reference belongs to whoever read it first.
            if (object && in.last_object_new() &&
                !orvan::io::stream::boost_registry(in).block_of(object)) {
              loaded.objects.emplace_back(object);
            }
            break;
          }
          case 1:
            // The element joins its list before it is read, so one left half read by an exception
            // is run as well.
            loaded.dials.emplace_back();
            loaded.dials.back().read(in);
            break;
          case 2:
            loaded.transforms.emplace_back();
            loaded.transforms.back().read(in);
            break;
          case 3:
            loaded.curves.emplace_back();
            loaded.curves.back().read(in);
            break;
          default:
            loaded.steps.emplace_back();
            loaded.steps.back().read(in);
            break;
        }
      }
    } catch (const orvan::Exception&) {
    }
    // Objects that came back from the stream are run while it still holds
    // the count blocks it made.
    run(loaded);
  }
  // By now the stream and its buffer are destroyed, so this run shows whether the loaded objects
  // can stand without them.
  run(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietSink sink;
  // The comma expression makes the installation part of a static's initialiser, so it happens on
  // the first input only. The sink is static too, as its address stays registered.
  static bool installed = (orvan::set_log_sink(&sink), true);
  static orvan::g::ControllerFactories generic;
  static orvan::Factory<Dial> dial_factory("class orvan::fuzz::Dial");
  static orvan::Factory<DialController> controller_factory("class orvan::fuzz::DialController");
  (void)installed;
  read_all(data, size, 0);
  read_all(data, size, Stream::default_exceptions);
  return 0;
}
