/*
 * PlayControlledParticles clones a coin template, sets up a single burst and starts the Fountain
 * coroutine, which steers the particles to the goal by hand. Each arrival is valued by
 * CreditOfArrival and written to the stored gold by Credit, so the balance rises as coins land.
 * The progress data (distances, reached, firstComplete, timer) belongs to the component and not to
 * a launch. UIParticles is the drawing side: it turns a particle system's live particles into UI
 * quads.
 */
#include "game/ui/particle_control.h"

#include <string>
#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/vertex_helper.h"
#include "game/core/data/data_manager.h"
#include "game/core/my_strings.h"

ENGINE_REGISTER_COMPONENT(ParticleControl) {
  t.Field("goldText", &ParticleControl::goldText);
  t.Field("levelCompleteCoinRect", &ParticleControl::levelCompleteCoinRect);
  t.Field("particleCoin", &ParticleControl::particleCoin);
  t.Field("releaseCoinsSound", &ParticleControl::releaseCoinsSound);
  t.Field("coinSound", &ParticleControl::coinSound);
  t.Field("waitBeforeMove", &ParticleControl::waitBeforeMove);
  t.Field("pTime", &ParticleControl::pTime);
}

ENGINE_REGISTER_COMPONENT(UIParticles) {
  t.Base<engine::Graphic>();
  t.Field("sprite", &UIParticles::sprite);
}

void UIParticles::PopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& /*ctx*/) const {
  const auto* system = GetComponent<engine::ParticleSystem>();
  if (!system) return;
  const bool world = system->main.simulationSpace == engine::ParticleSystemSimulationSpace::World;
  const engine::Vector2 uvMin = sprite ? sprite->uvMin() : engine::Vector2{0, 0};
  const engine::Vector2 uvMax = sprite ? sprite->uvMax() : engine::Vector2{1, 1};
  const engine::Color tint = drawColor();
  for (const engine::Particle& p : system->particles()) {
    // Quads are built in this element's local space, so world-simulated positions are converted
    // first, while others are used as they are.
    const engine::Vector3 at = world ? transform().InverseTransformPoint(p.position) : p.position;
    const float half = p.size * 0.5f;
    // Channels multiply, so a particle whose alpha was set to 0 on arrival draws fully
    // transparent.
    const engine::Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                          p.color.a * tint.a};
    vh.AddQuad({at.x - half, at.y - half}, {at.x + half, at.y + half}, uvMin, uvMax, c);
  }
}

// From 100 particles up, an arrival is worth the whole-number share, and the first one also takes
// the remainder, so kParticleShares arrivals add up to exactly particleCount. Below 100 an arrival
// is worth 1, again with the remainder on the first.
int32_t ParticleControl::CreditOfArrival(int32_t particleCount, bool first) {
  int32_t coins = particleCount >= 100 ? particleCount / kParticleShares : 1;
  if (first) coins += particleCount % kParticleShares;
  return coins;
}

void ParticleControl::PlayControlledParticles(engine::Vector2 pos, int32_t particleCount,
                                              std::function<void()> /*actionComplete*/) {
  if (!particleCoin || particleCount <= 0) return;
  engine::GameObject* go = engine::Instantiate(*particleCoin, &transform());
  engine::ParticleSystem* system = go ? go->GetComponent<engine::ParticleSystem>() : nullptr;
  if (!system) {
    engine::Log::Error("ParticleControl: the coin template '" + particleCoin->path() +
                       "' carries no ParticleSystem");
    if (go) engine::Destroy(go);
    return;
  }
  // The clone is stopped while its emission is rewritten; Fountain starts it. With a zero rate and
  // one burst at time 0 whose minimum and maximum are equal, the requested count comes out at once
  // and nothing trickles after it.
  system->Stop(true);
  system->emission.rateOverTime = 0.0f;
  system->emission.SetBursts({engine::ParticleBurst(0, particleCount, particleCount)});
  // This component's own transform moves to the launch point, and the clone, being its child, is
  // then centred on it.
  transform().SetPosition({pos.x, pos.y, 0});
  go->transform().SetLocalPosition(engine::Vector3::zero());
  StartCoroutine(Fountain(engine::Ref<engine::ParticleSystem>(system), particleCount));
}

void ParticleControl::Credit(int32_t coins) {
  DataManager::Gold(DataManager::Gold() + coins);
  if (goldText) goldText->text = MyStrings::ScoreShow(DataManager::Gold());
}

engine::Routine ParticleControl::Fountain(engine::Ref<engine::ParticleSystem> system,
                                          int32_t particleCount) {
  firstComplete = false;
  fountainSoundPlayed = false;
  // Both arrays hold particleCount entries, which is why the loops below stop at particleCount
  // even if more particles are live.
  distances.assign(size_t(particleCount), engine::Vector3::zero());
  reached.assign(size_t(particleCount), false);
  if (releaseCoinsSound) releaseCoinsSound->Play();
  system->Play();
  co_await engine::WaitForSeconds{waitBeforeMove};

  std::vector<engine::Particle> particles;
  // The clone may be destroyed while the coroutine waits, so the Ref is tested again after each
  // wait.
  if (system) {
    const int live = system->GetParticles(particles);
    // Despite its name, `distances` holds positions: where each coin stood when the spread ended
    // and the flight began.
    for (int k = 0; k < live && k < particleCount; ++k)
      distances[size_t(k)] = particles[size_t(k)].position;
  }
  while (true) {
    // The only way out of the loop. The ended callback runs first, then the clone is removed a
    // frame later.
    if (!system || !system->isPlaying()) {
      if (onControlledParticlesEnded) onControlledParticlesEnded();
      timer = 0;
      co_await engine::NextFrame{};
      if (system) engine::Destroy(&system->gameObject());
      co_return;
    }
    const float dt = engine::Time::deltaTime();
    const int live = system->GetParticles(particles);
    const engine::Vector3 goal3 = levelCompleteCoinRect
                                      ? levelCompleteCoinRect->transform().position()
                                      : transform().position();
    const engine::Vector2 goal{goal3.x, goal3.y};
    for (int k = 0; k < live && k < particleCount; ++k) {
      engine::Particle& p = particles[size_t(k)];
      const engine::Vector2 at{p.position.x, p.position.y};
      const engine::Vector3 start = distances[size_t(k)];
      const float d = engine::Vector2::Distance(goal, at);
      // Speed scales with the starting distance, so near and far coins are timed to land together:
      // with pTime at 0.5, a coin 300 away moves at 600 per second and one 100 away at 200. pTime
      // must be above zero.
      const float speed = engine::Vector2::Distance(goal, {start.x, start.y}) / pTime;
      p.position = engine::Vector3::MoveTowards({at.x, at.y, 0}, {goal.x, goal.y, 0}, speed * dt);
      p.velocity = engine::Vector3::zero();  // the flight alone moves it now
      // `d` was measured before this step's move, so a coin that has just come within range is
      // counted on the next pass.
      if (d < kArrivedDistance) {
        p.color.a = 0;
        // A landed coin stays in range on later passes, and this flag keeps it from being credited
        // again.
        if (!reached[size_t(k)]) {
          if (onCoinAdded) onCoinAdded();
          Credit(CreditOfArrival(particleCount, !firstComplete));
          firstComplete = true;
          reached[size_t(k)] = true;
        }
        if (coinSound && !fountainSoundPlayed) {
          coinSound->Play();
          fountainSoundPlayed = true;
        }
      }
    }
    // The loop edited a copy, so the new positions and colours take effect only once they are
    // written back.
    system->SetParticles(particles, live);
    // Time is added at half rate, so the 0.5 threshold is passed after about one second of summed
    // frame time.
    timer += dt * 0.5f;
    if (timer > 0.5f) {
      system->Stop();
      co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds{dt * 0.5f};
  }
}
