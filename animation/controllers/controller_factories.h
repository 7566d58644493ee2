#pragma once
#include "animation/controllers/transformation_controller.h"
#include "animation/interpolators/cubic_interpolator.h"
#include "animation/interpolators/discrete_interpolator.h"
#include "animation/interpolators/linear_interpolator.h"
#include "libs/io/factory.h"

namespace orvan::g {

// The factories of the generic animation classes that travel through object
// streams on their own, registered while this object lives (a factory of the
// same name registered earlier comes back when it goes). Readers of files
// that hold these classes keep one on the stack for the duration of a read.
class ControllerFactories {
 public:
  ControllerFactories() = default;
  ControllerFactories(const ControllerFactories&) = delete;
  ControllerFactories& operator=(const ControllerFactories&) = delete;

 private:
  Factory<LinearFloatInterpolator> float_keys_{LinearFloatInterpolator::factory_name};
  Factory<LinearVector3Interpolator> vector_keys_{LinearVector3Interpolator::factory_name};
  Factory<LinearQuaternionInterpolator> rotation_keys_{LinearQuaternionInterpolator::factory_name};
  Factory<LinearIntInterpolator> int_keys_{LinearIntInterpolator::factory_name};
  Factory<DiscreteInterpolator> discrete_{DiscreteInterpolator::factory_name};
  Factory<CubicInterpolator> cubic_{CubicInterpolator::factory_name};
  Factory<TransformationController> transformation_{TransformationController::factory_name};
};

}  // namespace orvan::g
