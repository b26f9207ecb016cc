// The level map: the win point, the guide arrow, and the home screen's progress strip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/data/level_database.h"
#include "game/core/map_manager.h"
#include "game/core/map_progress.h"
#include "tests/support/enemy_world.h"

using enemy_test::EnemyWorld;
using engine::Vector3;

namespace {

// Boss levels are given by their 1-based number and stored at index b - 1, so {5, 10} flags
// records 4 and 9. The numbers must lie between 1 and count, because the index is not checked.
LevelDatabase Levels(int count, std::vector<int> bosses) {
  LevelDatabase db;
  db.levelDataObjects.resize(size_t(count));
  for (int b : bosses) db.levelDataObjects[size_t(b - 1)].fightBoss = true;
  for (int i = 0; i < count; ++i)
    db.levelDataObjects[size_t(i)].iconBoss = "Boss" + std::to_string(i + 1);
  return db;
}

std::vector<MapProgress::Mark> Marks(const LevelDatabase& db, int current) {
  const MapProgress::Strip s = MapProgress::StripFor(db, current);
  std::vector<MapProgress::Mark> marks;
  for (int level = s.first; level <= s.last; ++level)
    marks.push_back(MapProgress::MarkFor(db, level, current));
  return marks;
}

// The observer lambda captures this and appends to ends, so the struct has to stay at one address
// while its subscription can still be called. The any_cast needs the exact payload type
// engine::Transform* and throws std::bad_any_cast for another type.
struct MapWorld : EnemyWorld {
  MapWorld() {
    engine::GameObject* go = engine::GameObject::Create("Map");
    map = go->AddComponent<MapManager>();
    map->winPoint = Point({0, 0, 20});
    map->endPoint = Point({0, 0, 24});
    arrow = engine::GameObject::Create("Arrow");
    map->arrow = arrow;
    Observer::Instance().AddObserver(ObserverName::MOVE_TO_END_POINT,
                                     CallBackObserver::FromFunction([this](const std::any& data) {
                                       ends.push_back(std::any_cast<engine::Transform*>(data));
                                     }));
  }
  MapManager* map = nullptr;
  engine::GameObject* arrow = nullptr;
  std::vector<engine::Transform*> ends;
};

}  // namespace

TEST(MapProgressStrip, ShowsTheStretchFromTheLastBossToTheNext) {
  using M = MapProgress::Mark;
  const LevelDatabase db = Levels(12, {5, 10});
  MapProgress::Strip s = MapProgress::StripFor(db, 7);
  EXPECT_EQ(s.first, 6);
  EXPECT_EQ(s.last, 10);
  EXPECT_EQ(s.bossIcon, 10);
  EXPECT_EQ(Marks(db, 7), (std::vector<M>{M::UnLock, M::Current, M::Lock, M::Lock, M::StarLock}));

  // A current level that is itself a boss closes its own stretch: level 5 gives slots 1 to 5, not
  // 6 to 10.
  s = MapProgress::StripFor(db, 5);
  EXPECT_EQ(s.first, 1);
  EXPECT_EQ(s.last, 5);
  EXPECT_EQ(Marks(db, 5),
            (std::vector<M>{M::UnLock, M::UnLock, M::UnLock, M::UnLock, M::StarCurrent}));

  // Past the last boss: no slots, and the icon index clamps to the first record.
  s = MapProgress::StripFor(db, 11);
  // An end below the start is how an empty strip is expressed, and the loop in Marks then runs
  // zero times.
  EXPECT_LT(s.last, s.first);
  EXPECT_TRUE(Marks(db, 11).empty());
  EXPECT_EQ(db.GetLevelDataObject(s.bossIcon)->iconBoss, "Boss1");
}

TEST(MapManagerWin, TheWinPointFiresOnceAndTheExitClosesLater) {
  MapWorld w;
  auto* p = w.Player({0, 0, 0});
  w.Frames(2);
  EXPECT_FALSE(w.map->win);
  // The win point is at z = 20, so z = 16 leaves 4 units and is near enough, whereas the start at
  // z = 0 was 20 away.
  p->transform().SetPosition({0, 0, 16});
  w.Frames(1);
  EXPECT_TRUE(w.map->win);
  ASSERT_EQ(w.ends.size(), 1u);
  EXPECT_EQ(w.ends[0], w.map->endPoint.get());
  // Walking off and coming back to within 1 unit would publish a second time if the first win did
  // not latch.
  p->transform().SetPosition({0, 0, 0});
  w.Frames(2);
  p->transform().SetPosition({0, 0, 19});
  w.Frames(2);
  EXPECT_EQ(w.ends.size(), 1u) << "reaching the win point again does nothing";
}

TEST(MapManagerArrow, ShowsWithTheLastGuardGoneAlsoWhenTakenAsHost) {
  MapWorld w;
  Enemy* a = w.Guard("A", {0, 0, 5});
  Enemy* b = w.Guard("B", {4, 0, 5});
  auto* p = w.Player({0, 0, 0});
  w.Frames(1);
  EXPECT_FALSE(w.arrow->activeSelf());
  a->TakeDamage(1000);
  EXPECT_FALSE(w.arrow->activeSelf());
  // B is not killed but taken over by the player. That also leaves no guard, and the arrow shows
  // at once, with no frame run in between.
  b->OnChange(&p->transform());
  EXPECT_TRUE(w.arrow->activeSelf());
}
