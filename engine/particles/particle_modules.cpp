/*
 * Ties the particle settings to content and turns ranged settings into single values. The name
 * tables pair enum spellings with numbers, and the registrations at the end bind field names to
 * record members. During play, the Evaluate methods read those records and draw from a generator
 * the caller passes in, so nothing here holds state of its own.
 */
#include "engine/particles/particle_modules.h"

#include "engine/content/type_registry.h"
#include "engine/core/random.h"

namespace engine {

// In these tables the numbers are written by hand and must equal the enumerators' values in the
// header, which count from 0.
std::vector<std::pair<std::string, int32_t>> EnumNames<ParticleSystemCurveMode>::Get() {
  return {{"Constant", 0}, {"TwoConstants", 1}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<ParticleSystemGradientMode>::Get() {
  return {{"Color", 0}, {"TwoColors", 1}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<ParticleSystemSimulationSpace>::Get() {
  return {{"Local", 0}, {"World", 1}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<ParticleSystemShapeType>::Get() {
  return {{"Sphere", 0}, {"Hemisphere", 1}, {"Cone", 2}, {"Box", 3}, {"Circle", 4}};
}
std::vector<std::pair<std::string, int32_t>> EnumNames<ParticleSystemStopAction>::Get() {
  return {{"None", 0}, {"Disable", 1}, {"Destroy", 2}};
}

// Constant mode returns before touching the generator, so changing a curve's mode also shifts the
// later draws from that generator.
float MinMaxCurve::Evaluate(RandomSource& rng) const {
  if (mode == ParticleSystemCurveMode::Constant) return constant;
  return rng.Range(constantMin, constantMax);
}

// One draw serves all four channels, so the result lies on the straight blend between the two
// colours: t = 0.25 from black to white gives 0.25 in red, green and blue alike.
Color MinMaxGradient::Evaluate(RandomSource& rng) const {
  if (mode == ParticleSystemGradientMode::Color) return color;
  float t = rng.Value();
  return {colorMin.r + (colorMax.r - colorMin.r) * t, colorMin.g + (colorMax.g - colorMin.g) * t,
          colorMin.b + (colorMax.b - colorMin.b) * t, colorMin.a + (colorMax.a - colorMin.a) * t};
}

}  // namespace engine

// The bounds count only when mode is TwoConstants; otherwise Evaluate reads constant alone.
ENGINE_REGISTER_RECORD(engine::MinMaxCurve) {
  using engine::MinMaxCurve;
  t.Field("mode", &MinMaxCurve::mode);
  t.Field("constant", &MinMaxCurve::constant);
  t.Field("constantMin", &MinMaxCurve::constantMin);
  t.Field("constantMax", &MinMaxCurve::constantMax);
}

ENGINE_REGISTER_RECORD(engine::MinMaxGradient) {
  using engine::MinMaxGradient;
  t.Field("mode", &MinMaxGradient::mode);
  t.Field("color", &MinMaxGradient::color);
  t.Field("colorMin", &MinMaxGradient::colorMin);
  t.Field("colorMax", &MinMaxGradient::colorMax);
}

ENGINE_REGISTER_RECORD(engine::ParticleMainModule) {
  using engine::ParticleMainModule;
  t.Field("duration", &ParticleMainModule::duration);
  t.Field("looping", &ParticleMainModule::looping);
  t.Field("startLifetime", &ParticleMainModule::startLifetime);
  t.Field("startSpeed", &ParticleMainModule::startSpeed);
  t.Field("startSize", &ParticleMainModule::startSize);
  t.Field("startColor", &ParticleMainModule::startColor);
  t.Field("gravityModifier", &ParticleMainModule::gravityModifier);
  t.Field("simulationSpace", &ParticleMainModule::simulationSpace);
  t.Field("simulationSpeed", &ParticleMainModule::simulationSpeed);
  t.Field("useUnscaledTime", &ParticleMainModule::useUnscaledTime);
  t.Field("maxParticles", &ParticleMainModule::maxParticles);
  t.Field("playOnAwake", &ParticleMainModule::playOnAwake);
  t.Field("stopAction", &ParticleMainModule::stopAction);
}

ENGINE_REGISTER_RECORD(engine::ParticleBurst) {
  using engine::ParticleBurst;
  t.Field("time", &ParticleBurst::time);
  t.Field("minCount", &ParticleBurst::minCount);
  t.Field("maxCount", &ParticleBurst::maxCount);
  t.Field("cycles", &ParticleBurst::cycles);
  t.Field("repeatInterval", &ParticleBurst::repeatInterval);
}

ENGINE_REGISTER_RECORD(engine::ParticleEmissionModule) {
  using engine::ParticleEmissionModule;
  t.Field("enabled", &ParticleEmissionModule::enabled);
  t.Field("rateOverTime", &ParticleEmissionModule::rateOverTime);
  t.Field("bursts", &ParticleEmissionModule::bursts);
}

// Values are stored as written; ParticleSystem::EmitOne clamps radiusThickness to 0..1 and angle
// to 0..89 degrees.
ENGINE_REGISTER_RECORD(engine::ParticleShapeModule) {
  using engine::ParticleShapeModule;
  t.Field("enabled", &ParticleShapeModule::enabled);
  t.Field("shapeType", &ParticleShapeModule::shapeType);
  t.Field("radius", &ParticleShapeModule::radius);
  t.Field("radiusThickness", &ParticleShapeModule::radiusThickness);
  t.Field("angle", &ParticleShapeModule::angle);
  t.Field("boxSize", &ParticleShapeModule::boxSize);
}
