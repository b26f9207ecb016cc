#pragma once
// ParticleSystem: a particle effect on an object, made from a template's declared modules
// (see particle_modules.h and docs/animation.md). The simulation runs once per frame in the
// animation phase, after animators and clip players, systems in creation order.
//
// A step, for a playing (not paused) system: every live particle ages, dies when its
// lifetime is over, falls by the gravity modifier and moves by its velocity; then the
// emission adds particles (rate over time, and bursts whose time the cycle passed; a burst
// at time 0 fires on the first step after Play), up to maxParticles. New particles start at
// the shape with the start speed, size, colour and lifetime. A non-looping system stops
// emitting at the end of its duration.
//
// isPlaying stays true from Play until emission is over (Stop, or the duration of a
// non-looping system) and the last particle has died; so "no longer playing" means "all
// particles gone". Play, Stop, Pause and Clear also act on the particle systems of child
// objects. Every random draw comes from the system's own generator, seeded from the
// runtime's random source when the system is created (and again at each fresh Play when
// useAutoRandomSeed is on), so a run with the same seed repeats exactly.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/particles/particle_modules.h"

namespace engine {

// One live particle, as the renderer and game code read and write it. Positions and
// velocities are in the simulation space (world, or the system's local space).
struct Particle {
  Vector3 position{};
  Vector3 velocity{};
  Color color = Color::white();
  float size = 1;
  float remainingLifetime = 0;  // seconds; 0 or less removes the particle
  float startLifetime = 0;
};

class ParticleSystem : public Component {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  // Declared fields.
  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShapeModule shape;
  bool useAutoRandomSeed = true;
  int32_t randomSeed = 0;  // used when useAutoRandomSeed is off

  // Starts (or resumes) emission; a stopped system starts a new cycle.
  void Play();
  // Stops emission; live particles play out unless `clear`, which removes them at once.
  void Stop(bool clear = false);
  void Pause();
  // Removes every live particle (emission state is unchanged).
  void Clear();
  // Adds `count` particles at once (even while stopped), within maxParticles.
  void Emit(int count);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  int particleCount() const { return int(particles_.size()); }
  // Seconds into the current cycle.
  float time() const { return float(cycleTime_); }
  // True while this system (or a child's) still plays or has live particles.
  bool IsAlive(bool withChildren = true) const;

  // Copies the live particles into `out` (resized to the count); returns the count.
  int GetParticles(std::vector<Particle>& out) const;
  // Replaces the live particles with the first `size` of `in` (all when size < 0), up to
  // maxParticles; those with no lifetime left are dropped.
  void SetParticles(const std::vector<Particle>& in, int size = -1);
  // Read access for the renderer.
  const std::vector<Particle>& particles() const { return particles_; }

  // One simulation step of `deltaTime` seconds (before simulationSpeed). The particle
  // phase calls it; tools and tests may call it directly.
  void Step(float deltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class Fn>
  void ForSelfAndChildren(Fn&& fn);
  void PlaySelf();
  void EmitOne();
  void Reseed();
  void FinishIfDone();

  std::vector<Particle> particles_;
  RandomSource rng_;
  double cycleTime_ = 0;
  double emitCarry_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  bool freshCycle_ = false;  // no step since the cycle started
};

}  // namespace engine
