#pragma once
// CreateController: the Main scene's factory for the bite splash and mark, floating health
// bars, laser beams, rockets and flying coins. Each operation places a new copy of its
// template at the given position, unrotated, and returns it (nullptr when the scene set
// no template). The templates are authored content; the code expects each to carry the
// component its later subsystem reads (HealthBar, HealthSystem, Lazer, Grenade, CoinEffect).
//
// Every bite splash draws with one shared material, `bloodBiteMat`: CreateBiteEffect tints
// it, so all splashes on screen take the last bite's colour.

#include <cstdint>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "game/frame/singleton_component.h"

// What a coin template's component does when CreateCoin starts it: fly `amount` coins
// from `from` to `target`.
class ICoinFlight {
 public:
  virtual ~ICoinFlight() = default;
  virtual void StartFlight(int32_t amount, engine::Vector3 from, engine::Transform* target) = 0;
};

class CreateController : public SingletonComponent<CreateController> {
 public:
  engine::Ref<engine::Canvas> canvasWorldSpace;
  engine::TemplatePtr healthBar;
  engine::TemplatePtr healthSystem;
  engine::TemplatePtr lazer;
  engine::TemplatePtr rocket;
  engine::TemplatePtr biteEffect;
  engine::TemplatePtr fx_CanPlayer;
  engine::TemplatePtr coin;
  // Made at creation; shared by every bite splash's renderers.
  engine::MaterialPtr bloodBiteMat;

  engine::GameObject* CreateCoin(int32_t amount, engine::Vector3 pos, engine::Transform* target);
  engine::GameObject* CreateHealbar(engine::Vector3 pos);
  engine::GameObject* CreateHealSytem(engine::Vector3 pos);
  engine::GameObject* CreateLazerBullet(engine::Vector3 pos);
  engine::GameObject* CreateLazerRocket(engine::Vector3 pos);
  engine::GameObject* CreateBiteEffect(engine::Vector3 pos, engine::Color color);
  engine::GameObject* CreateCanEffect(engine::Vector3 pos);

  void Awake() override;

 private:
  engine::GameObject* Place(const engine::TemplatePtr& tmpl, engine::Vector3 pos);
  engine::GameObject* PlaceOnCanvas(const engine::TemplatePtr& tmpl, engine::Vector3 pos);
};
