// Conformance tests for stable identities (rule 6): templates are loaded once per path
// for the whole run, and instance ids are never handed out twice. Also: record assets
// cached by path and type, and paths the file system cannot look up.

#include "engine/content/resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/settings.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;

// Two record types whose files look nothing alike.
struct CrewSheet {
  std::string captain;
  int32_t crew = 0;
};
// Ties JSON keys to members. A key that is not listed here is reported as an unknown field when
// the file is read as this type.
ENGINE_REGISTER_RECORD(CrewSheet) {
  t.Field("captain", &CrewSheet::captain);
  t.Field("crew", &CrewSheet::crew);
}
// Shares no field name with CrewSheet, so a crew file read as this type leaves both lists empty.
struct PriceList {
  std::vector<std::string> items;
  std::vector<int32_t> prices;
};
ENGINE_REGISTER_RECORD(PriceList) {
  t.Field("items", &PriceList::items);
  t.Field("prices", &PriceList::prices);
}

// Gives each test a fresh runtime on the "engine" fixture folder, so nothing cached by one test's
// runtime is used by the next.
class ResourcesTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
};

using StableIdentities = ResourcesTest;

TEST_F(StableIdentities, SamePathGivesTheSameTemplateAcrossSceneLoads) {
  engine::TemplatePtr first = engine::Resources::Load("Templates/Map");
  ASSERT_NE(first, nullptr);
  // Taken before the scene changes, so that the later comparison is with the old value and not
  // with whatever the template says afterwards.
  const int64_t id = first->id();
  rt.scenes().LoadScene("SwapA");
  rt.RunFrames(2);
  rt.scenes().LoadScene("SwapB");
  engine::TemplatePtr again = engine::Resources::Load("Templates/Map");
  // Compares pointers: the same template object must come back, not an equal copy.
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->id(), id);
  EXPECT_EQ(again->path(), "Templates/Map");
  EXPECT_EQ(again->rootName(), "Map");
  engine::TemplatePtr other = engine::Resources::Load("Templates/Sleeper");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->id(), id);
}

TEST_F(StableIdentities, PoolKeyedByTemplateIdFindsItsEntryAfterASceneSwap) {
  std::map<int64_t, int> pool;  // template id -> objects made
  // Loads the template again on each call instead of keeping the pointer, as pooling code in a
  // game would. A new id after the scene change would split the pool into two entries of one
  // object each.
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

TEST_F(StableIdentities, InstanceIdsAreUniqueAcrossTemplatesScenesAndDestruction) {
  // Each object and component adds its id to the set and one to the counter. A repeated id grows
  // only the counter, so the two sizes differ at the end.
  std::set<engine::InstanceId> seen;
  size_t made = 0;
  auto collect = [&](GameObject& root) {
    root.VisitSubtree(true, [&](const GameObject& go) {
      seen.insert(go.GetInstanceID());
      ++made;
      // Components are counted along with game objects because no id may be shared between the two
      // kinds either.
      for (auto& c : go.components()) {
        seen.insert(c->GetInstanceID());
        ++made;
      }
      return false;
    });
  };
  // Loads SwapA, SwapB and SwapA again, so the same scene content is created twice and must get
  // new ids the second time.
  for (int round = 0; round < 3; ++round) {
    rt.scenes().LoadScene(round % 2 ? "SwapB" : "SwapA");
    for (GameObject* root : rt.scenes().GetActiveScene()->GetRootGameObjects()) collect(*root);
    GameObject* map = engine::Instantiate(*engine::Resources::Load("Templates/Map"));
    collect(*map);
    engine::Destroy(map);
    // Runs a frame after the destruction, before the next round creates more objects whose ids
    // could clash with the destroyed ones.
    rt.Frame();
  }
  EXPECT_EQ(seen.size(), made);
}

TEST_F(StableIdentities, MissingOrEscapingPathsAreErrorsAndNothingIsCached) {
  struct Case {
    const char* path;
    // A std::string and not a plain pointer, because the first message contains the fixture
    // folder, which is only known at run time.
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
    // A new capture for each case, so a message from an earlier path cannot satisfy a later check.
    engine::LogCapture cap;
    EXPECT_EQ(engine::Resources::Load(c.path), nullptr) << c.path;
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, c.error)) << c.path;
    EXPECT_FALSE(rt.resources().Exists(c.path));
  }
  // The counterpart to the loop: without it, an Exists that refused all paths would pass too.
  EXPECT_TRUE(rt.resources().Exists("Templates/Map"));
}

TEST_F(StableIdentities, TemplatesOfAnEarlierRuntimeKeepTheirIdsDistinct) {
  int64_t earlier = 0;
  {
    engine::Runtime other(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
    // Only the number is kept, since the runtime that loaded the template ends with this block.
    // The ids must therefore go on counting from one runtime to the next instead of starting over.
    earlier = engine::Resources::Load("Templates/Map")->id();
  }
  EXPECT_NE(engine::Resources::Load("Templates/Map")->id(), earlier);
}

// ---- record assets ---------------------------------------------------------------------

TEST_F(ResourcesTest, OnePathReadAsTwoRecordTypesGivesEachItsOwnTypeAndNamesBoth) {
  std::shared_ptr<const CrewSheet> crew = rt.resources().LoadRecord<CrewSheet>("Data/Crew");
  ASSERT_NE(crew, nullptr);
  EXPECT_EQ(crew->captain, "Ada");

  // Starts after the first load, so it sees only what the second read of the file logs.
  engine::LogCapture cap;
  // Reading a file as the wrong type is not fatal: it yields a record with default values, and the
  // log explains the mistake.
  std::shared_ptr<const PriceList> prices = rt.resources().LoadRecord<PriceList>("Data/Crew");
  ASSERT_NE(prices, nullptr);
  // The two types are unrelated, so the addresses are compared as void pointers. They must differ,
  // or one record would be used as if it had the other type.
  EXPECT_NE(static_cast<const void*>(prices.get()), static_cast<const void*>(crew.get()));
  EXPECT_TRUE(prices->items.empty());
  EXPECT_TRUE(prices->prices.empty());
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "Resources.Load: 'Data/Crew' is read as PriceList but was read as "
                           "CrewSheet before; a field that names it names the wrong file"));
  const std::string file = testing_support::FixtureDir("engine") + "/Data/Crew.json";
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + ": PriceList: unknown field 'captain' of PriceList"));

  // Each type keeps its own cached record.
  cap.Clear();
  EXPECT_EQ(rt.resources().LoadRecord<CrewSheet>("Data/Crew"), crew);
  EXPECT_EQ(rt.resources().LoadRecord<PriceList>("Data/Crew"), prices);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

// ---- paths the file system cannot look up --------------------------------------------

class UnreachablePathsTest : public ::testing::Test {
 protected:
  // The members, rt among them, are built before this body runs, so the runtime starts before the
  // scene file and the link exist. Content is looked up when it is asked for, which is why "Start"
  // can still be loaded.
  UnreachablePathsTest() : dir_(testing_support::MakeTempDir("unreachable")) {
    std::filesystem::create_directories(dir_ + "/Scenes");
    std::ofstream(dir_ + "/Scenes/Start.json") << R"({"objects": []})";
    std::filesystem::create_symlink("Loop.json", dir_ + "/Loop.json");  // points at itself
  }
  ~UnreachablePathsTest() override { std::filesystem::remove_all(dir_); }

  // Must be declared before rt, whose options are built from it.
  std::string dir_;
  engine::Runtime rt{testing_support::QuietOptions(dir_)};
};

TEST_F(UnreachablePathsTest, TooLongNamesAndSymlinkLoopsAreErrorsNotExceptions) {
  // Longer than the 255 bytes that common file systems allow for a name, so the lookup itself
  // fails instead of finding nothing.
  const std::string longName(300, 'n');
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {longName,
       "Resources.Load: resource path '" + longName + "' cannot be looked up: File name too long"},
      {"Loop",
       "Resources.Load: resource path 'Loop' cannot be looked up: Too many levels of "
       "symbolic links"},
  };
  for (auto& c : cases) {
    engine::LogCapture cap;
    engine::TemplatePtr t;
    // Assigns inside the macro, so an exception is reported as a failure and the remaining checks
    // of this path still run.
    EXPECT_NO_THROW(t = engine::Resources::Load(c.path)) << c.path;
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, c.error)) << c.path;
    // Starts as true, so a false below can only come from the call.
    bool exists = true;
    EXPECT_NO_THROW(exists = rt.resources().Exists(c.path));
    EXPECT_FALSE(exists);
    std::shared_ptr<const CrewSheet> record;
    EXPECT_NO_THROW(record = rt.resources().LoadRecord<CrewSheet>(c.path));
    EXPECT_EQ(record, nullptr);
  }
}

TEST_F(UnreachablePathsTest, SceneWithATooLongNameIsAnUnknownSceneAndTheOldOneStays) {
  // Gives the test a scene that can be lost; the failed load must leave it active.
  rt.scenes().LoadScene("Start");
  ASSERT_EQ(rt.scenes().GetActiveScene()->name(), "Start");
  // 255 characters would just fit, but the extension makes it 260. The error is the ordinary one
  // for an unknown scene and does not mention the length.
  const std::string name(255, 's');  // with ".json", too long for a file name
  engine::LogCapture cap;
  EXPECT_NO_THROW(rt.scenes().LoadScene(name));
  EXPECT_EQ(rt.scenes().GetActiveScene()->name(), "Start");
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Scene '" + name +
                                                        "' couldn't be loaded: there is no "
                                                        "content/Scenes/" +
                                                        name + ".json"));
}

// Uses no fixture, because the links must be in place before the runtime starts and reads its
// settings.
TEST(UnreachableSettingsTest, SettingsFilesBehindSymlinkLoopsAreSkippedNotThrown) {
  const std::string dir = testing_support::MakeTempDir("settings-loop");
  std::filesystem::create_directories(dir + "/Settings");
  for (const char* name : {"BuildSettings", "Layers", "Game"})
    std::filesystem::create_symlink(std::string(name) + ".json",
                                    dir + "/Settings/" + name + ".json");
  // The runtime is created inside the macro so that exceptions from its constructor are caught
  // too. With all three files skipped, a setting falls back to the default passed in, 3, and no
  // scene has a build index, which gives -1.
  EXPECT_NO_THROW({
    engine::Runtime rt(testing_support::QuietOptions(dir));
    EXPECT_EQ(engine::Settings::Current().GetInt("anything", 3), 3);
    EXPECT_EQ(rt.scenes().BuildIndexOf("Main"), -1);
  });
  std::filesystem::remove_all(dir);
}

TEST_F(UnreachablePathsTest, JsonFileBehindASymlinkLoopCannotBeRead) {
  nlohmann::json out;
  std::string error;
  EXPECT_FALSE(engine::ParseJsonFile(dir_ + "/Loop.json", out, error));
  // Names the full path and the system's reason, so this failure can be told from a file that
  // holds broken JSON.
  EXPECT_EQ(error, "could not read '" + dir_ + "/Loop.json': Too many levels of symbolic links");
}

}  // namespace
