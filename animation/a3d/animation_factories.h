/*
 * Ties the class names stored in animation files to the C++ classes that are created for them. One
 * set is made at the start of a read or write and kept until it ends, so the names are known only
 * for that long.
 */
#pragma once
#include "animation/a3d/material.h"
#include "animation/a3d/mesh_morph.h"
#include "animation/a3d/texture_animation.h"
#include "animation/a3d/texture_controllers.h"
#include "animation/controllers/linear_controller.h"
#include "animation/interpolators/linear_interpolator.h"
#include "libs/io/factory.h"

namespace orvan::tandel::a3d {

using AlphaController = g::MethodLinearController<Material, &Material::set_alpha>;
using MorphTimeController = g::MethodLinearController<MeshMorph, &MeshMorph::set_morph_time>;

// This text is file data, not just a label: it has to match what existing files hold character for
// character, so renaming the class or method must leave it as it is.
inline constexpr const char* alpha_controller_name =
    "class orvan::g::MethodLinearController<class orvan::tandel::a3d::Material,float,"
    "&orvan::tandel::a3d::Material::set_alpha>";
inline constexpr const char* morph_time_controller_name =
    "class orvan::g::MethodLinearController<class orvan::tandel::a3d::MeshMorph,float,"
    "&orvan::tandel::a3d::MeshMorph::set_morph_time>";

// The classes an animation file holds as objects, registered while this set
// lives (on the stack of one read or write); earlier factories of the same
// names come back when it goes.
class AnimationFactories {
 public:
  // Copying is ruled out because each registration belongs to the lifetime of one member. Sets may
  // nest, provided the inner one goes first, which scopes on the stack ensure.
  AnimationFactories() = default;
  AnimationFactories(const AnimationFactories&) = delete;
  AnimationFactories& operator=(const AnimationFactories&) = delete;

 private:
  // A class that is to be stored as an object in animation files needs an entry here.
  Factory<AlphaController> alpha_{alpha_controller_name};
  Factory<Material> material_{Material::factory_name};
  Factory<g::LinearFloatInterpolator> float_keys_{g::LinearFloatInterpolator::factory_name};
  Factory<MeshMorph> morph_{MeshMorph::factory_name};
  Factory<MorphTimeController> morph_time_{morph_time_controller_name};
  Factory<TextureTransformationController> texture_transformation_{
      TextureTransformationController::factory_name};
  Factory<TextureAnimationController> texture_animation_{TextureAnimationController::factory_name};
  Factory<TextureSequence> sequence_{TextureSequence::factory_name};
  Factory<TextureSwitcher> switcher_{TextureSwitcher::factory_name};
  Factory<g::LinearVector3Interpolator> vector_keys_{g::LinearVector3Interpolator::factory_name};
  Factory<g::LinearQuaternionInterpolator> rotation_keys_{
      g::LinearQuaternionInterpolator::factory_name};
};

}  // namespace orvan::tandel::a3d
