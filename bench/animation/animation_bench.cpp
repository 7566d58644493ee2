// The hot paths of the animation library: key look-up and blending, the
// transformation controller's evaluation and the 4x4 inverse it runs every
// time, with Eigen's inverse and quaternion matrix beside ours.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>

#include "animation/controllers/transformation_controller.h"
#include "animation/interpolators/cubic_interpolator.h"
#include "animation/interpolators/linear_interpolator.h"

namespace {

using orvan::math::Matrix4;
using orvan::math::QuaternionF;
using orvan::math::Vector3F;

// Builds a track of `count` keys one unit apart, at times 0 to count - 1, and sets the time range
// to match. The count must be at least 1: with 0 the range would run from 0 to -1.
template <class I, class V>
I make_keys(int count, V (*value)(int)) {
  I interpolator;
  for (int i = 0; i < count; ++i) interpolator.insert({value(i), static_cast<float>(i)});
  interpolator.min_time = 0;
  interpolator.max_time = static_cast<float>(count - 1);
  return interpolator;
}

// Runs from 0 to 6 and starts again, so neighbouring keys differ and there is something to blend.
float float_value(int i) { return static_cast<float>(i % 7); }
// Turns about the z axis by 0, 90 and about 127 degrees in rotation. With w at 1 the length is at
// least 1, so normalize() does not fall back to the identity.
QuaternionF rotation_value(int i) {
  QuaternionF q(0, 0, static_cast<float>(i % 3), 1);
  q.normalize();
  return q;
}
Vector3F vector_value(int i) { return Vector3F(static_cast<float>(i), 1, 2); }

void BM_LinearFloatValueAt(benchmark::State& state) {
  const auto keys =
      make_keys<orvan::g::LinearFloatInterpolator>(static_cast<int>(state.range(0)), float_value);
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(keys.value_at(t));
    // The step does not divide the key spacing, so the look-ups fall at varying places between
    // keys. Wrapping at the count also asks for times past the last key: with 4 keys, 3.33 and
    // 3.70 lie beyond time 3.
    t += 0.37f;
    if (t > static_cast<float>(state.range(0))) t = 0;
  }
}
BENCHMARK(BM_LinearFloatValueAt)->Arg(4)->Arg(64)->Arg(4096);

void BM_QuaternionSlerp(benchmark::State& state) {
  const auto keys = make_keys<orvan::g::LinearQuaternionInterpolator>(
      static_cast<int>(state.range(0)), rotation_value);
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(keys.value_at(t));
    t += 0.37f;
    if (t > static_cast<float>(state.range(0))) t = 0;
  }
}
BENCHMARK(BM_QuaternionSlerp)->Arg(4)->Arg(4096);

void BM_EigenSlerp(benchmark::State& state) {
  // Eigen's constructor takes w first: these are the identity and a quarter turn about z. The ends
  // are fixed, so this loop has no key look-up in it.
  const Eigen::Quaternionf a(1, 0, 0, 0);
  const Eigen::Quaternionf b = Eigen::Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f));
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.slerp(t, b));
    t += 0.01f;
    if (t > 1) t = 0;
  }
}
BENCHMARK(BM_EigenSlerp);

void BM_CubicValueAt(benchmark::State& state) {
  orvan::g::CubicInterpolator curve;
  for (int i = 0; i < 3; ++i)
    curve.add_key({static_cast<float>(i), static_cast<float>(i * i)}, static_cast<float>(i));
  curve.set_start_tangent(1, 0);
  curve.set_end_tangent(0, 1);
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.value_at(t));
    t += 0.01f;
    if (t > 2) t = 0;
  }
}
BENCHMARK(BM_CubicValueAt);

// The seed is fixed, so both inverse benchmarks get the same matrix. Indices divisible by 5 are
// the diagonal; adding 3 puts those elements between 2 and 4, well away from zero.
std::array<float, 16> random_matrix() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::array<float, 16> values;
  for (int i = 0; i < 16; ++i)
    values[static_cast<unsigned>(i)] = unit(random) + (i % 5 == 0 ? 3.0f : 0.0f);
  return values;
}

void BM_Matrix4Inverse(benchmark::State& state) {
  const Matrix4 m(random_matrix());
  Matrix4 inverse;
  for (auto _ : state) {
    // Both the answer and the matrix are kept alive, so the compiler cannot drop part of the work.
    benchmark::DoNotOptimize(m.inverse(inverse));
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_Matrix4Inverse);

void BM_EigenInverse(benchmark::State& state) {
  const auto values = random_matrix();
  Eigen::Matrix4f m;
  for (int i = 0; i < 16; ++i) m(i / 4, i % 4) = values[static_cast<unsigned>(i)];
  for (auto _ : state) {
    Eigen::Matrix4f inverse = m.inverse();
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_EigenInverse);

void BM_TransformationEvaluate(benchmark::State& state) {
  orvan::g::TransformationController c;
  const int count = static_cast<int>(state.range(0));
  c.translation.reset(new orvan::g::LinearVector3Interpolator(
      make_keys<orvan::g::LinearVector3Interpolator>(count, vector_value)));
  c.rotation.reset(new orvan::g::LinearQuaternionInterpolator(
      make_keys<orvan::g::LinearQuaternionInterpolator>(count, rotation_value)));
  // The scale uses the translation's keys, so all three tracks are evaluated at each step.
  c.scale = c.translation;
  c.pivot() = Matrix4::translation(1, 2, 3);
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.evaluate(t));
    t += 0.37f;
    if (t > static_cast<float>(count)) t = 0;
  }
}
BENCHMARK(BM_TransformationEvaluate)->Arg(4)->Arg(256);

}  // namespace
BENCHMARK_MAIN();
