#pragma once
// The home screen's progress strip: the levels from the one after the last boss up to the
// next boss, passed, current and ahead, with the next boss's icon.

#include <vector>

#include "engine/content/resources.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"

class LevelDatabase;

class MapProgressSlot : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> image;
  engine::SpritePtr unlockIcon;     // a passed level
  engine::SpritePtr lockIcon;       // a level still ahead
  engine::SpritePtr currentIcon;    // the level being played
  engine::SpritePtr starIcon;       // a passed boss level
  engine::SpritePtr startLockIcon;  // a boss level ahead
  engine::SpritePtr starCurrent;    // the current level when it is a boss level

  void SetUnLock() { Put(unlockIcon); }
  void SetLock() { Put(lockIcon); }
  void SetCurrent() { Put(currentIcon); }
  void SetStarIcon() { Put(starIcon); }
  void SetStarLockIcon() { Put(startLockIcon); }
  void SetStarCurrent() { Put(starCurrent); }

 private:
  void Put(const engine::SpritePtr& sprite);
};

class MapProgress : public engine::Behaviour {
 public:
  // What the strip shows: levels first .. last (empty when no boss lies ahead) and the
  // level whose boss icon it carries.
  struct Strip {
    int first = 0, last = -1, bossIcon = 1;
  };
  enum class Mark { UnLock, Lock, Current, StarIcon, StarLock, StarCurrent };

  engine::Ref<engine::Image> iconBoss;
  engine::TemplatePtr progressSlot;
  engine::Ref<engine::Transform> parentSlot;
  int currentLevel = 1;

  static Strip StripFor(const LevelDatabase& levels, int current);
  static Mark MarkFor(const LevelDatabase& levels, int level, int current);

  void Start() override;
};
