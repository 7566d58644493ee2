#pragma once
// A controlled object with a float member, the controllers the tests drive
// it with, and their factories.
#include <string>
#include <vector>

#include "animation/controllers/controlled_obj.h"
#include "animation/controllers/controller_factories.h"
#include "animation/controllers/linear_controller.h"
#include "libs/io/factory.h"

namespace orvan::g::test {

class Dial : public ControlledObj {
 public:
  static constexpr const char* factory_name = "class orvan::g::test::Dial";
  float level = 0.0f;
  void set_level(float value) { level = value; }
};

using DialController = MethodLinearController<Dial, &Dial::set_level>;

// Writes its name into a shared log when it runs.
class LoggingController : public Controller {
 public:
  static constexpr const char* factory_name = "class orvan::g::test::LoggingController";
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
  std::string name;
  void update(float) override { log().push_back(name); }
};

struct TestFactories {
  ControllerFactories generic;
  Factory<Dial> dial{Dial::factory_name};
  Factory<DialController> dial_controller{
      "class orvan::g::MethodLinearController<class "
      "orvan::g::test::Dial,float,&orvan::g::test::Dial::set_level>"};
  Factory<LoggingController> logging{LoggingController::factory_name};
};

}  // namespace orvan::g::test
