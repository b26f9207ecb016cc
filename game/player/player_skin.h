#pragma once
// PlayerSkin: one look of the parasite. Every skin model sits under the player from the
// start and only the worn one is active. A skin carries its own animator and renderer
// and, under its arm, one weapon piece per weapon skill; SetWeaponType shows the pieces
// of one skill (Default is the bare look).
//
// The seven skins share one model: `tint` recolours every part drawn in `bodyColor`
// (the model's own green) and, a shade darker, every part in `limbColor`; so a skin is the
// model, a colour and an accessory.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/combat/weapon.h"
#include "game/core/data/main_skill.h"
#include "game/core/data/skin_type.h"

class PlayerSkin : public engine::Behaviour {
 public:
  SkinType skinType = SkinType::skin1;
  // Every weapon piece under this skin, inactive ones included (collected at creation).
  std::vector<engine::Ref<Weapon>> weapons;
  // The skill the last attack-effect event used.
  MainSkill mainSkill = MainSkill::Default;
  engine::Ref<engine::Animator> animator;
  // The object whose renderers draw the skin; hiding the parasite turns them off.
  engine::Ref<engine::GameObject> renderer;
  engine::Color bodyColor{0, 0, 0, 0};
  // Parts drawn in limbColor (arms and legs) take the tint a shade darker.
  engine::Color limbColor{0, 0, 0, 0};
  engine::Color tint{0, 0, 0, 0};  // alpha 0: keep the model's colours

  // Shows exactly the pieces whose weaponType is `skill`.
  void SetWeaponType(MainSkill skill);
  engine::Animator* GetAnimator() const { return animator.get(); }
  engine::GameObject* GetRenderer() const { return renderer.get(); }
  // Animation events of the skin's clips: the current skill's weapon flashes; a step.
  void GetCurrentWeapon();
  void Foot();

  // Shows or hides every renderer below `root`.
  static void SetRenderersVisible(engine::GameObject& root, bool visible);

  void Awake() override;
};
