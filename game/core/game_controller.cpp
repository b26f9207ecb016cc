#include "game/core/game_controller.h"

#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/frame/never_sleep.h"

ENGINE_REGISTER_COMPONENT(GameController) {
  t.Field("gameState", &GameController::gameState);
  t.Field("characterDatabase", &GameController::characterDatabase);
  t.Field("levelDatabase", &GameController::levelDatabase);
  t.Field("shopDatabase", &GameController::shopDatabase);
  t.Field("soundDatabase", &GameController::soundDatabase);
  t.Field("coinNextPos", &GameController::coinNextPos);
}

namespace {
struct GameControllerState {
  engine::Ref<GameController> instance;
};
engine::Ref<GameController>& InstanceRef() {
  return engine::Runtime::Current().Global<GameControllerState>().instance;
}

// True when every object below `go` carries nothing but its transform.
bool OnlyBarePoints(const engine::GameObject& go) {
  for (auto& child : go.children())
    if (child->components().size() != 1 || !OnlyBarePoints(*child)) return false;
  return true;
}
}  // namespace

GameController* GameController::Instance() { return InstanceRef().get(); }

void GameController::Awake() {
  engine::Ref<GameController>& instance = InstanceRef();
  if (instance && instance.get() != this) {
    // The duplicate's own object would otherwise pile up in the kept scene, one per level
    // load: when the controller is all it carries (its children, like the coin anchor,
    // are bare points), it goes with it.
    if (gameObject().components().size() == 2 && OnlyBarePoints(gameObject())) {
      engine::Destroy(&gameObject());
      return;
    }
    engine::Destroy(this);
  } else {
    instance = this;
  }
  // Also for a duplicate on an object that carries more: its object (with whatever hangs
  // under it) is kept like the first one's, only its controller goes.
  engine::DontDestroyOnLoad(&gameObject());
}

void GameController::Start() {
  // A duplicate is still alive until the end of the frame that destroys it.
  if (Instance() != this) return;
  engine::Runtime& rt = engine::Runtime::Current();
  rt.targetFrameRate = kTargetFrameRate;
  rt.sleepTimeout = NeverSleep::kNeverSleep;
  skinUnlock = shopDatabase ? DataManager::GetSkinUnlockSave(*shopDatabase)
                            : DataManager::GetSkinUnlockSave();
}
