/*
 * Runs one particle effect from its declared modules. Awake registers the system with the
 * ParticleWorld and seeds its generator; PlaySelf then opens a cycle, and each Step moves the live
 * particles, works out how many are due and has EmitOne create them. The playing, emitting and
 * paused flags steer this, and FinishIfDone ends the run once emission is off and no particle is
 * left.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/time_window.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_world.h"

namespace engine {

namespace {

constexpr Vector3 kGravity{0, -9.81f, 0};
// Bursts and rate emission never add more than this many particles in one step, whatever
// the content says, so a broken template cannot stall a frame.
constexpr int kMaxEmitPerStep = 100000;

}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Awake() {
  Runtime::Current().Global<ParticleWorld>().Add(this);
  // Seeding here as well as in PlaySelf covers Emit on a system that was never played.
  Reseed();
}

void ParticleSystem::OnEnable() {
  // PlaySelf rather than Play, so a child system's own playOnAwake decides for it.
  if (main.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
  // An inactive effect does not simulate; activating it again starts it afresh.
  particles_.clear();
  // Clearing the flags directly, not through FinishIfDone, keeps deactivation from running the
  // stop action.
  playing_ = emitting_ = paused_ = false;
}

void ParticleSystem::Reseed() {
  // The cast through uint32_t avoids sign extension: a randomSeed of -1 becomes 4294967295.
  uint64_t seed =
      useAutoRandomSeed ? Runtime::Current().random().NextU64() : uint64_t(uint32_t(randomSeed));
  rng_.Seed(seed);
}

// The IsDestroyed test is needed because fn can reach FinishIfDone, whose Destroy action may hit
// objects still ahead in the list.
template <class Fn>
void ParticleSystem::ForSelfAndChildren(Fn&& fn) {
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
    if (!ps->IsDestroyed()) fn(*ps);
}

void ParticleSystem::Play() {
  ForSelfAndChildren([](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::PlaySelf() {
  if (paused_) {
    paused_ = false;
    return;
  }
  if (playing_ && emitting_) return;
  // A system still waiting for its last particles keeps its random sequence; only a full restart
  // reseeds, so a fixed randomSeed repeats the same draws.
  if (!playing_) Reseed();
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0;
  emitCarry_ = 0;
  freshCycle_ = true;
}

void ParticleSystem::Stop(bool clear) {
  ForSelfAndChildren([clear](ParticleSystem& ps) {
    ps.emitting_ = false;
    // Step returns early while paused, so the remaining particles could not die out if this stayed
    // set.
    ps.paused_ = false;
    if (clear) ps.particles_.clear();
    ps.FinishIfDone();
  });
}

void ParticleSystem::Pause() {
  ForSelfAndChildren([](ParticleSystem& ps) {
    // An idle system is left unpaused; otherwise the next Play would only resume it and start no
    // cycle.
    if (ps.playing_ || !ps.particles_.empty()) ps.paused_ = true;
  });
}

void ParticleSystem::Clear() {
  ForSelfAndChildren([](ParticleSystem& ps) {
    ps.particles_.clear();
    ps.FinishIfDone();
  });
}

// Leaves playing_ alone: Step ages these particles anyway, and their death triggers no stop action
// unless the system was playing.
void ParticleSystem::Emit(int count) {
  const size_t cap = size_t(std::max(0, main.maxParticles));
  for (int i = 0; i < count && particles_.size() < cap; ++i) EmitOne();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (playing_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(false))
    if (ps != this && (ps->playing_ || !ps->particles_.empty())) return true;
  return false;
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out = particles_;
  return int(out.size());
}

void ParticleSystem::SetParticles(const std::vector<Particle>& in, int size) {
  size_t n = size < 0 ? in.size() : std::min(in.size(), size_t(size));
  // The cut comes before dead entries are dropped, so they use up places: size 3 with one dead
  // among the first three leaves two.
  n = std::min(n, size_t(std::max(0, main.maxParticles)));
  particles_.assign(in.begin(), in.begin() + std::ptrdiff_t(n));
  std::erase_if(particles_, [](const Particle& p) { return !(p.remainingLifetime > 0); });
  FinishIfDone();
}

void ParticleSystem::FinishIfDone() {
  if (!playing_ || emitting_ || !particles_.empty()) return;
  // Cleared before the stop action, so a nested call returns at once and the action runs once per
  // play.
  playing_ = false;
  paused_ = false;
  switch (main.stopAction) {
    case ParticleSystemStopAction::None:
      break;
    case ParticleSystemStopAction::Disable:
      gameObject().SetActive(false);
      break;
    case ParticleSystemStopAction::Destroy:
      engine::Destroy(&gameObject());
      break;
  }
}

// Callers check maxParticles. The order of the draws is part of what a seed reproduces, so
// reordering them changes existing effects.
void ParticleSystem::EmitOne() {
  Particle p;
  p.startLifetime = std::max(1e-4f, main.startLifetime.Evaluate(rng_));
  p.remainingLifetime = p.startLifetime;
  float speed = main.startSpeed.Evaluate(rng_);
  p.size = main.startSize.Evaluate(rng_);
  p.color = main.startColor.Evaluate(rng_);

  Vector3 pos{}, dir{0, 0, 1};
  if (shape.enabled) {
    const float thick = Mathf::Clamp01(shape.radiusThickness);
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Sphere:
      case ParticleSystemShapeType::Hemisphere: {
        Vector3 u = rng_.InsideUnitSphere();
        float m = u.magnitude();
        dir = m > 1e-6f ? u / m : Vector3{0, 0, 1};
        if (shape.shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
        // Thickness blends from the surface to the drawn distance: m = 0.4, thickness 0.5 and
        // radius 2 give 0.7 * 2 = 1.4.
        pos = dir * (shape.radius * Mathf::LerpUnclamped(1.0f, m, thick));
        break;
      }
      case ParticleSystemShapeType::Cone:
      case ParticleSystemShapeType::Circle: {
        Vector2 u = rng_.InsideUnitCircle();
        float m = u.magnitude();
        Vector2 d = m > 1e-6f ? u / m : Vector2{0, 0};
        float rr = Mathf::LerpUnclamped(1.0f, m, thick);
        pos = Vector3{d.x, d.y, 0} * (rr * shape.radius);
        if (shape.shapeType == ParticleSystemShapeType::Cone) {
          // The tilt grows with distance from the axis: at 45 degrees, rr = 0.5 gives a slope of
          // 0.5, about 27 degrees. The clamp stays short of 90, where the tangent blows up.
          float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad) * rr;
          dir = Vector3{d.x * spread, d.y * spread, 1}.normalized();
        } else {
          dir = m > 1e-6f ? Vector3{d.x, d.y, 0} : Vector3{0, 1, 0};
        }
        break;
      }
      case ParticleSystemShapeType::Box:
        pos = {rng_.Range(-0.5f, 0.5f) * shape.boxSize.x, rng_.Range(-0.5f, 0.5f) * shape.boxSize.y,
               rng_.Range(-0.5f, 0.5f) * shape.boxSize.z};
        break;
    }
  }
  if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
    const Transform& t = transform();
    p.position = t.TransformPoint(pos);
    p.velocity = t.TransformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::Step(float deltaTime) {
  if (paused_) return;
  const double dt = std::max(0.0, double(deltaTime) * double(main.simulationSpeed));
  const float fdt = float(dt);

  // Live particles: age, gravity, movement; the dead leave, the order of the rest stays.
  if (!particles_.empty()) {
    Vector3 g = kGravity * main.gravityModifier;
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local)
      g = transform().InverseTransformDirection(g);
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      Particle p = particles_[i];
      p.remainingLifetime -= fdt;
      if (!(p.remainingLifetime > 0)) continue;
      p.velocity += g * fdt;
      p.position += p.velocity * fdt;
      // w never passes i, so compacting in place overwrites only entries already read.
      particles_[w++] = p;
    }
    particles_.resize(w);
  }

  // Emission.
  if (playing_ && emitting_) {
    const double duration = std::max(1e-3, double(main.duration));
    const double prev = cycleTime_;
    const double cur = prev + dt;
    int64_t count = 0;
    if (emission.enabled) {
      // A non-looping system emits only up to its end: duration 1, prev 0.75 and dt 0.5 leave 0.25
      // s, or 2.5 particles at rate 10.
      double span = main.looping ? dt : std::max(0.0, std::min(cur, duration) - prev);
      float rate = std::max(0.0f, emission.rateOverTime.Evaluate(rng_));
      emitCarry_ += double(rate) * span;
      double whole = std::floor(emitCarry_);
      // The fraction carries over, so 10 per second at 0.02 s steps yields a particle about every
      // fifth step. Whole particles above the step limit are dropped, not carried.
      emitCarry_ -= whole;
      count += int64_t(std::min(whole, double(kMaxEmitPerStep)));
      TimeWindow window{prev, cur, freshCycle_};
      for (const ParticleBurst& b : emission.bursts) {
        int cycles = std::max(1, b.cycles);
        for (int c = 0; c < cycles; ++c) {
          double at = double(b.time) + double(c) * double(std::max(0.0f, b.repeatInterval));
          // The interval is never negative, so later repeats cannot come back inside the duration.
          if (at > duration) break;
          int64_t passes = CountPasses(at, main.looping ? duration : 0.0, window);
          for (int64_t k = 0; k < passes && count < kMaxEmitPerStep; ++k) {
            int lo = std::max(0, std::min(b.minCount, b.maxCount));
            int hi = std::max(0, std::max(b.minCount, b.maxCount));
            // The upper bound is exclusive, hence hi + 1: counts 30 and 30 give Range(30, 31),
            // which is 30. The last burst may overshoot the limit; the emit loop below trims it.
            count += rng_.Range(lo, hi + 1);
          }
        }
      }
    }
    cycleTime_ = cur;
    freshCycle_ = false;
    // Particles already counted for this final step are still emitted below.
    if (!main.looping && cur >= duration) emitting_ = false;
    const size_t cap = size_t(std::max(0, main.maxParticles));
    for (int64_t i = 0; i < std::min<int64_t>(count, kMaxEmitPerStep) && particles_.size() < cap;
         ++i)
      EmitOne();
  }
  // Comes last because the stop action may deactivate or destroy the object.
  FinishIfDone();
}

}  // namespace engine

// Only settings are declared as fields; live particles, flags and cycle time are not.
ENGINE_REGISTER_COMPONENT(engine::ParticleSystem) {
  using engine::ParticleSystem;
  t.Field("main", &ParticleSystem::main);
  t.Field("emission", &ParticleSystem::emission);
  t.Field("shape", &ParticleSystem::shape);
  t.Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed);
  t.Field("randomSeed", &ParticleSystem::randomSeed);
  t.Method("Play", &ParticleSystem::Play);
  t.Method("Clear", &ParticleSystem::Clear);
  t.Method("Stop", &ParticleSystem::Stop);
}
