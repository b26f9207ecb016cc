/*
 * Plays the sounds and spawns the effects of a hit. Sounds go to the music manager's effect
 * channel and are skipped when there is no clip or manager. SpawnHitEffect copies a template at
 * the impact and tints its particle systems from the character that was hit.
 */
#include "game/combat/combat_fx.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"
#include "game/audio/music_manager.h"
#include "game/core/game_controller.h"

ENGINE_REGISTER_COMPONENT(Blood) { t.Field("color", &Blood::color); }

namespace combat {

void PlayEffectSound(const engine::AudioClipPtr& clip) {
  if (!clip) return;
  // The kept manager, without the "== null" line a scene without one would log per shot.
  if (MusicManager* music = MusicManager::instance().get())
    music->PlayOneShot(clip, MusicManager::SourceAudio::Effect);
}

void PlayEffectSound(const std::string& clipPath) {
  if (clipPath.empty()) return;
  if (MusicManager* music = MusicManager::instance().get())
    music->PlayOneShot(clipPath, MusicManager::SourceAudio::Effect);
}

std::string KnifeSoundPath() {
  GameController* game = GameController::Instance();
  return game && game->soundDatabase ? game->soundDatabase->Knife : std::string();
}

engine::GameObject* SpawnHitEffect(const engine::TemplatePtr& effect, engine::Vector3 pos,
                                   const engine::GameObject* hit) {
  if (!effect) return nullptr;
  engine::GameObject* copy = engine::Instantiate(*effect, pos, engine::Quaternion::identity());
  // Without a hit object the copy keeps the template's own colours, as the rocket's explosion
  // does.
  if (!copy || !hit) return copy;
  if (const auto* blood = hit->GetComponentInParent<IBloodColor>()) {
    const engine::Color colour = blood->BloodColor();
    // The start colour ranges from the blood colour darkened by 30 % up to the colour itself: a
    // red of 0.8 gives 0.56 to 0.8.
    for (engine::ParticleSystem* ps : copy->GetComponentsInChildren<engine::ParticleSystem>(true))
      ps->main.startColor =
          engine::MinMaxGradient(engine::Color::Lerp(colour, engine::Color::black(), 0.3f), colour);
  }
  return copy;
}

}  // namespace combat
