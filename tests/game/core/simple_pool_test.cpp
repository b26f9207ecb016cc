// The bullet pool: copies named "<template> (n)", a copy parked once however often it is
// despawned, parked copies reused oldest first and skipped once destroyed, and foreign
// objects destroyed with the fixed log line.

#include "game/core/simple_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

class SimplePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test")); }

  // Each call parses a new template. Tests that want copies from one pool keep the result and pass
  // it again. The name goes into the JSON unescaped, so it must not contain quotes or backslashes.
  engine::TemplatePtr Bullet(const char* name = "Bullet") {
    return engine::ParseTemplateText(std::string("{\"name\": \"") + name + "\"}", "bullet.json",
                                     false);
  }

  engine::Runtime rt_{testing_support::QuietOptions()};
};

TEST_F(SimplePoolTest, FirstSpawnMakesThePoolAndNumbersCopiesFromOne) {
  engine::TemplatePtr bullet = Bullet();
  // Looking for a pool does not create one; the first Spawn does.
  EXPECT_EQ(SimplePool::Find(*bullet), nullptr);
  engine::GameObject* a = SimplePool::Spawn(bullet, {1, 2, 3}, engine::Quaternion::Euler(0, 90, 0));
  engine::GameObject* b = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  ASSERT_NE(SimplePool::Find(*bullet), nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), "Bullet (1)");
  EXPECT_EQ(b->name(), "Bullet (2)");
  EXPECT_EQ(a->transform().position(), engine::Vector3(1, 2, 3));
  // The angle has been through a quaternion and back, so it is compared with a tolerance and not
  // exactly.
  EXPECT_NEAR(a->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_TRUE(a->activeSelf());
  // Another template has its own numbering.
  EXPECT_EQ(SimplePool::Spawn(Bullet("Grenade"), {}, engine::Quaternion::identity())->name(),
            "Grenade (1)");
}

TEST_F(SimplePoolTest, DespawnParksOnceAndSpawnReusesTheOldestParkedCopy) {
  engine::TemplatePtr bullet = Bullet();
  engine::GameObject* a = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  engine::GameObject* b = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  SimplePool::Despawn(a);
  // If the second despawn parked A again, the queue would be A, A, B, and two later spawns would
  // hand the same object to two users. The count of 2 below rules that out.
  SimplePool::Despawn(a);
  SimplePool::Despawn(b);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(SimplePool::Find(*bullet)->parkedCount(), 2u);

  EXPECT_EQ(SimplePool::Spawn(bullet, {5, 0, 0}, engine::Quaternion::identity()), a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->transform().position(), engine::Vector3(5, 0, 0));
  EXPECT_EQ(SimplePool::Spawn(bullet, {}, engine::Quaternion::identity()), b);
  // A and B are both in use again, so a copy has to be made. Its number continues from the copies
  // made so far, not from those parked, which gives 3.
  engine::GameObject* c = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  EXPECT_EQ(c->name(), "Bullet (3)") << "a new copy only once nothing is parked";
}

TEST_F(SimplePoolTest, DestroyedParkedCopiesAreSkipped) {
  engine::TemplatePtr bullet = Bullet();
  engine::GameObject* a = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  engine::GameObject* b = SimplePool::Spawn(bullet, {}, engine::Quaternion::identity());
  SimplePool::Despawn(a);
  SimplePool::Despawn(b);
  // A was parked first and would be next in line. Destroying it leaves a dead entry at the front,
  // which Spawn has to pass over to reach B.
  engine::Destroy(a);
  rt_.Frame();
  EXPECT_EQ(SimplePool::Spawn(bullet, {}, engine::Quaternion::identity()), b);
}

TEST_F(SimplePoolTest, AnObjectNoPoolMadeIsDestroyedWithTheLogLine) {
  // Makes sure a pool exists, so the stray is turned away because it is not one of the pool's
  // copies and not because there are no pools.
  SimplePool::Spawn(Bullet(), {}, engine::Quaternion::identity());
  engine::GameObject* stray = engine::GameObject::Create("Stray");
  // The handle turns false once the object is destroyed, so it can be tested after the frame, when
  // the raw pointer must no longer be used.
  engine::Ref<engine::GameObject> ref = stray;
  // Capturing starts after the setup, so the single expected entry has to come from the despawn or
  // the frame after it.
  engine::LogCapture cap;
  SimplePool::Despawn(stray);
  rt_.Frame();
  EXPECT_FALSE(ref);
  ASSERT_EQ(cap.Entries().size(), 1u);
  EXPECT_EQ(cap.Entries()[0].text,
            "Object 'Stray' wasn't spawned from a pool. Destroying it instead.");
}

}  // namespace
