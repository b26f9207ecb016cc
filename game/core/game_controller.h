#pragma once
// GameController: the one component that lives across scene loads and carries the game's
// shared references: the four data catalogues, the player's skin record in memory, the
// anchor that flying coins head for, and the coarse game state.
//
// Main.json places one in every load of the main scene. The first one becomes Instance and
// is kept across loads; every later one (arriving with a reloaded scene) removes its own
// component at once, so Instance, its catalogues and its skinUnlock stay those of the
// first. On its first frame the survivor sets the frame rate to 60, keeps the screen on and
// reads the skin record from the progress store.
//
// Catalogue fields are named in content by their resource paths:
//   {"type": "GameController", "levelDatabase": "Data/LevelDatabase", ...}

#include <memory>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/core/data/character_database.h"
#include "game/core/data/level_database.h"
#include "game/core/data/shop_database.h"
#include "game/core/data/shop_unlock_data.h"
#include "game/core/data/sound_database.h"
#include "game/core/game_state.h"

// A read-only catalogue record held by its resource path. Reads like a pointer:
// `GameController::Instance()->levelDatabase->levelDataObjects`. Empty until content
// names one (or code sets `record`).
template <class T>
struct CatalogueRef {
  std::string path;
  std::shared_ptr<const T> record;

  const T* get() const { return record.get(); }
  const T* operator->() const { return record.get(); }
  const T& operator*() const { return *record; }
  explicit operator bool() const { return record != nullptr; }
};

template <class T>
struct engine::AssetTraits<CatalogueRef<T>> {
  static bool Load(const std::string& path, CatalogueRef<T>& out, std::string& error) {
    out.path = path;
    out.record = engine::Runtime::Current().resources().LoadRecord<T>(path);
    if (!out.record) error = "catalogue '" + path + "' could not be loaded";
    return out.record != nullptr;
  }
  static std::string Path(const CatalogueRef<T>& ref) { return ref.path; }
};

class GameController : public engine::Behaviour {
 public:
  // The surviving controller, or nullptr before the first one wakes (or after it is gone).
  static GameController* Instance();

  GameState gameState = GameState::IDLE;
  CatalogueRef<CharacterDatabase> characterDatabase;
  CatalogueRef<LevelDatabase> levelDatabase;
  CatalogueRef<ShopDatabase> shopDatabase;
  CatalogueRef<SoundDatabase> soundDatabase;
  // Loaded on the first frame; the shop changes it and saves it through DataManager.
  ShopUnlockData skinUnlock;
  // Where flying coins head for. Keep it under the controller's object: anything in the
  // scene is gone after the next load, while the controller stays.
  engine::Ref<engine::Transform> coinNextPos;

  static constexpr int kTargetFrameRate = 60;

  void Awake() override;
  void Start() override;
};
