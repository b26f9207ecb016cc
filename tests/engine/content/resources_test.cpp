// Conformance tests for stable identities (rule 6): templates are loaded once per path
// for the whole run, and instance ids are never handed out twice.

#include "engine/content/resources.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;

class ResourcesTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
};

using Rule06_StableIdentities = ResourcesTest;

TEST_F(Rule06_StableIdentities, SamePathGivesTheSameTemplateAcrossSceneLoads) {
  engine::TemplatePtr first = engine::Resources::Load("Templates/Map");
  ASSERT_NE(first, nullptr);
  const int64_t id = first->id();
  rt.scenes().LoadScene("SwapA");
  rt.RunFrames(2);
  rt.scenes().LoadScene("SwapB");
  engine::TemplatePtr again = engine::Resources::Load("Templates/Map");
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->id(), id);
  EXPECT_EQ(again->path(), "Templates/Map");
  EXPECT_EQ(again->rootName(), "Map");
  engine::TemplatePtr other = engine::Resources::Load("Templates/Sleeper");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->id(), id);
}

TEST_F(Rule06_StableIdentities, PoolKeyedByTemplateIdFindsItsEntryAfterASceneSwap) {
  std::map<int64_t, int> pool;  // template id -> objects made
  auto spawn = [&] {
    engine::TemplatePtr t = engine::Resources::Load("Templates/Map");
    engine::Instantiate(*t);
    ++pool[t->id()];
  };
  spawn();
  rt.scenes().LoadScene("SwapA");
  spawn();
  EXPECT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool.begin()->second, 2);
}

TEST_F(Rule06_StableIdentities, InstanceIdsAreUniqueAcrossTemplatesScenesAndDestruction) {
  std::set<engine::InstanceId> seen;
  size_t made = 0;
  auto collect = [&](GameObject& root) {
    root.VisitSubtree(true, [&](const GameObject& go) {
      seen.insert(go.GetInstanceID());
      ++made;
      for (auto& c : go.components()) {
        seen.insert(c->GetInstanceID());
        ++made;
      }
      return false;
    });
  };
  for (int round = 0; round < 3; ++round) {
    rt.scenes().LoadScene(round % 2 ? "SwapB" : "SwapA");
    for (GameObject* root : rt.scenes().GetActiveScene()->GetRootGameObjects()) collect(*root);
    GameObject* map = engine::Instantiate(*engine::Resources::Load("Templates/Map"));
    collect(*map);
    engine::Destroy(map);
    rt.Frame();
  }
  EXPECT_EQ(seen.size(), made);
}

TEST_F(Rule06_StableIdentities, MissingOrEscapingPathsAreErrorsAndNothingIsCached) {
  struct Case {
    const char* path;
    std::string error;
  } cases[] = {
      {"Templates/Nope", "Resources.Load: no resource at 'Templates/Nope' (" +
                             testing_support::FixtureDir("engine") + "/Templates/Nope.json)"},
      {"../secrets", "Resources.Load: resource path '../secrets' leaves the content folder"},
      {"Templates/../../secrets",
       "Resources.Load: resource path 'Templates/../../secrets' leaves the content folder"},
      {"/etc/passwd", "Resources.Load: resource path '/etc/passwd' is absolute"},
      {"", "Resources.Load: empty resource path"},
  };
  for (auto& c : cases) {
    engine::LogCapture cap;
    EXPECT_EQ(engine::Resources::Load(c.path), nullptr) << c.path;
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, c.error)) << c.path;
    EXPECT_FALSE(rt.resources().Exists(c.path));
  }
  EXPECT_TRUE(rt.resources().Exists("Templates/Map"));
}

TEST_F(Rule06_StableIdentities, TemplatesOfAnEarlierRuntimeKeepTheirIdsDistinct) {
  int64_t earlier = 0;
  {
    engine::Runtime other(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
    earlier = engine::Resources::Load("Templates/Map")->id();
  }
  EXPECT_NE(engine::Resources::Load("Templates/Map")->id(), earlier);
}

}  // namespace
