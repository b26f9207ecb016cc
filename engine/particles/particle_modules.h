#pragma once
// The settings of a particle system, grouped as the effect designers think of them: the
// main module (lifetime, speed, size, colour, gravity, space, limits, looping), emission
// (rate over time and bursts) and the emitter shape. All are plain records declared to the
// type registry, so particle templates set them in content:
//
//   {"type": "engine::ParticleSystem",
//    "main": {"duration": 1, "looping": false, "maxParticles": 50,
//             "startLifetime": {"mode": "TwoConstants", "constantMin": 1, "constantMax": 2}},
//    "emission": {"rateOverTime": {"constant": 0}, "bursts": [{"time": 0, "minCount": 30,
//    "maxCount": 30}]}, "shape": {"shapeType": "Cone", "angle": 25, "radius": 0.5}}

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class RandomSource;

enum class ParticleSystemCurveMode : int32_t { Constant, TwoConstants };
enum class ParticleSystemGradientMode : int32_t { Color, TwoColors };
enum class ParticleSystemSimulationSpace : int32_t { Local, World };
enum class ParticleSystemShapeType : int32_t { Sphere, Hemisphere, Cone, Box, Circle };
// What happens once a system has stopped and its last particle died.
enum class ParticleSystemStopAction : int32_t { None, Disable, Destroy };

template <class T>
struct EnumNames;
template <>
struct EnumNames<ParticleSystemCurveMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<ParticleSystemGradientMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<ParticleSystemSimulationSpace> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<ParticleSystemShapeType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct EnumNames<ParticleSystemStopAction> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

// A number that is either fixed or drawn between two bounds for each particle.
struct MinMaxCurve {
  ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
  float constant = 0;
  float constantMin = 0;
  float constantMax = 0;

  MinMaxCurve() = default;
  MinMaxCurve(float c)
      : constant(c), constantMin(c), constantMax(c) {}  // NOLINT: implicit on purpose
  MinMaxCurve(float min, float max)
      : mode(ParticleSystemCurveMode::TwoConstants),
        constant(max),
        constantMin(min),
        constantMax(max) {}

  // Draws from `rng` only in TwoConstants mode.
  float Evaluate(RandomSource& rng) const;
};

// A colour that is either fixed or picked between two colours for each particle.
struct MinMaxGradient {
  ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
  Color color = Color::white();
  Color colorMin = Color::white();
  Color colorMax = Color::white();

  MinMaxGradient() = default;
  MinMaxGradient(Color c) : color(c), colorMin(c), colorMax(c) {}  // NOLINT: implicit on purpose
  MinMaxGradient(Color min, Color max)
      : mode(ParticleSystemGradientMode::TwoColors), color(max), colorMin(min), colorMax(max) {}

  Color Evaluate(RandomSource& rng) const;
};

struct ParticleMainModule {
  float duration = 5;  // seconds of one emission cycle
  bool looping = true;
  MinMaxCurve startLifetime{5.0f};
  MinMaxCurve startSpeed{5.0f};
  MinMaxCurve startSize{1.0f};
  MinMaxGradient startColor{Color::white()};
  float gravityModifier = 0;  // times the world's gravity (0, -9.81, 0)
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  float simulationSpeed = 1;
  bool useUnscaledTime = false;
  int32_t maxParticles = 1000;
  bool playOnAwake = true;
  ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
};

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int32_t minCount = 30;
  int32_t maxCount = 30;
  int32_t cycles = 1;            // how many times it fires per cycle
  float repeatInterval = 0.01f;  // seconds between those

  ParticleBurst() = default;
  ParticleBurst(float t, int32_t count) : time(t), minCount(count), maxCount(count) {}
  ParticleBurst(float t, int32_t min, int32_t max) : time(t), minCount(min), maxCount(max) {}
};

struct ParticleEmissionModule {
  bool enabled = true;
  MinMaxCurve rateOverTime{10.0f};  // particles per second (drawn each step in TwoConstants)
  std::vector<ParticleBurst> bursts;

  void SetBursts(std::vector<ParticleBurst> b) { bursts = std::move(b); }
  int burstCount() const { return int(bursts.size()); }
};

// Where particles are born and which way they start, in the system's own space (the
// cone and the box emit along +z, the circle in the x-y plane).
struct ParticleShapeModule {
  bool enabled = true;
  ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
  float radius = 1;
  // 0: born on the surface (rim) only; 1: anywhere inside.
  float radiusThickness = 1;
  float angle = 25;  // cone half-angle, degrees
  Vector3 boxSize{1, 1, 1};
};

}  // namespace engine
