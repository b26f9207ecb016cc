// The frame's two small components: StayfastObject and NeverSleep.

#include <gtest/gtest.h>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/frame/never_sleep.h"
#include "game/frame/stayfast_object.h"
#include "tests/support/frame_test_runtime.h"

namespace frame_components_test {
namespace {

class FrameComponentsTest : public ::testing::Test {
 protected:
  // Objects made in a test belong to the scene loaded here, so a second load has something to
  // remove or to keep.
  void SetUp() override { frame_testing::LoadEmptyScene(rt); }
  engine::Runtime rt{frame_testing::FrameOptions()};
};

TEST_F(FrameComponentsTest, StayfastObject_KeepsItsObjectAcrossSceneLoads) {
  engine::GameObject* kept = engine::GameObject::Create("Services");
  kept->AddComponent<StayfastObject>();
  // Held by a Ref because it turns false once its object is destroyed; a raw pointer would be left
  // dangling by the load below.
  engine::Ref<engine::GameObject> plain = engine::GameObject::Create("Scenery");

  frame_testing::LoadEmptyScene(rt);

  EXPECT_EQ(engine::GameObject::Find("Services"), kept);
  // Survival also shows in where the object lives: its scene is marked as one that loads do not
  // clear.
  EXPECT_TRUE(kept->scene()->isKeptAcrossLoads());
  EXPECT_FALSE(plain) << "an object without it goes with its scene";
}

TEST_F(FrameComponentsTest, StayfastObject_OnAChild_KeepsTheRoot) {
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* child = engine::GameObject::Create("Child", &root->transform());
  // The component sits on the child, yet the root has to survive too, since the child hangs under
  // the root's transform.
  child->AddComponent<StayfastObject>();
  frame_testing::LoadEmptyScene(rt);
  EXPECT_EQ(engine::GameObject::Find("Root"), root);
  EXPECT_EQ(engine::GameObject::Find("Child"), child);
}

TEST_F(FrameComponentsTest, NeverSleep_SetsTheNeverSleepTimeoutOnItsFirstFrame) {
  const int before = rt.sleepTimeout;
  // Guards the test itself: if the timeout began at -1, the last check would pass even with a
  // component that did nothing.
  ASSERT_NE(before, -1);
  engine::GameObject::Create("Screen")->AddComponent<NeverSleep>();
  EXPECT_EQ(rt.sleepTimeout, before) << "nothing happens before its first frame";
  rt.Frame();
  EXPECT_EQ(rt.sleepTimeout, -1);
}

TEST_F(FrameComponentsTest, Components_CanBeMadeFromContentByName) {
  for (const char* name : {"StayfastObject", "NeverSleep"}) {
    const engine::ComponentType* type = engine::TypeRegistry::Instance().Find(name);
    ASSERT_NE(type, nullptr) << name;
    engine::GameObject* go = engine::GameObject::Create(name);
    EXPECT_NE(go->AddComponent(*type), nullptr) << name;
  }
  // Finding both by C++ type shows that each registered name leads to its own class and not just
  // to some component.
  EXPECT_NE(engine::FindObjectOfType<StayfastObject>(), nullptr);
  EXPECT_NE(engine::FindObjectOfType<NeverSleep>(), nullptr);
}

}  // namespace
}  // namespace frame_components_test
