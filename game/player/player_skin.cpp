/*
 * Collects a skin's weapon pieces and recolours its meshes once on waking, then switches and
 * flashes those pieces as the player's skill changes. SetWeaponType and GetCurrentWeapon both work
 * from the list Awake fills, so before Awake they find no piece to act on.
 */
#include "game/player/player_skin.h"

#include "engine/content/type_registry.h"
#include "engine/render/render_components.h"
#include "game/audio/music_manager.h"
#include "game/core/game_controller.h"
#include "game/player/player_controller.h"

ENGINE_REGISTER_COMPONENT(PlayerSkin) {
  t.Field("skinType", &PlayerSkin::skinType);
  t.Field("animator", &PlayerSkin::animator);
  t.Field("renderer", &PlayerSkin::renderer);
  t.Field("bodyColor", &PlayerSkin::bodyColor);
  t.Field("limbColor", &PlayerSkin::limbColor);
  t.Field("tint", &PlayerSkin::tint);
  t.Method("GetCurrentWeapon", &PlayerSkin::GetCurrentWeapon);
  t.Method("Foot", &PlayerSkin::Foot);
}

namespace {
constexpr float kLimbShade = 0.8f;
}  // namespace

void PlayerSkin::Awake() {
  weapons.clear();
  for (Weapon* w : gameObject().GetComponentsInChildren<Weapon>(true)) weapons.emplace_back(w);
  if (tint.a <= 0) return;
  // Alpha is not shaded: a tint of (0.5, 1, 0, 1) gives limbs (0.4, 0.8, 0, 1).
  const engine::Color limb{tint.r * kLimbShade, tint.g * kLimbShade, tint.b * kLimbShade, tint.a};
  for (engine::MeshRenderer* r : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
    const engine::Color was = r->color;
    // The match is exact, so a part even slightly off either colour keeps its own. If bodyColor
    // and limbColor are equal, the part takes the full tint.
    if (was != bodyColor && was != limbColor) continue;
    r->color = was == bodyColor ? tint : limb;
    r->material().color = r->color;
  }
}

void PlayerSkin::SetWeaponType(MainSkill skill) {
  // A skill that no piece carries leaves them all hidden.
  for (const engine::Ref<Weapon>& w : weapons)
    if (w) w->gameObject().SetActive(w->weaponType == skill);
}

void PlayerSkin::GetCurrentWeapon() {
  // The skill is read afresh at each event; with no player above, the last one stays in use.
  if (PlayerController* player = gameObject().GetComponentInParent<PlayerController>())
    mainSkill = player->skillType;
  for (const engine::Ref<Weapon>& w : weapons)
    if (w && w->weaponType == mainSkill) {
      // Only the first matching piece flashes, even if several share the skill.
      w->AttackEffect();
      return;
    }
}

void PlayerSkin::Foot() {
  GameController* controller = GameController::Instance();
  MusicManager* music = MusicManager::Instance();
  if (controller && controller->soundDatabase && music)
    music->PlayOneShot(controller->soundDatabase->foot, MusicManager::SourceAudio::Effect);
}

void PlayerSkin::SetRenderersVisible(engine::GameObject& root, bool visible) {
  for (engine::MeshRenderer* r : root.GetComponentsInChildren<engine::MeshRenderer>(true))
    r->SetEnabled(visible);
}
