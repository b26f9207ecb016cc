// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#include "game/ui/particle_control.h"

#include "engine/content/type_registry.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(ParticleControl) {}

void ParticleControl::PlayControlledParticles(engine::Vector2, int particleCount,
                                              std::function<void()>) {
  if (UIManager* hud = UIManager::Instance()) hud->UpdateCoin(particleCount);
}
