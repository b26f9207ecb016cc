// The debug overlay over the Main scene's level 1: shown, one frame gives the vision cone,
// the patrol path and the navigation mesh as segments and each enemy's state as its
// label; hidden, nothing.

#include "game/ui/debug_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/enemies/enemy.h"
#include "game/enemies/vision_cone.h"
#include "tests/support/save_folder_test.h"
#include "tests/support/test_runtime.h"

namespace {

using Kind = DebugOverlay::Kind;

// Fixture that starts level 1 with the overlay installed and counts what the overlay made of it.
// RunLevelOne sets the level, loads the scene, installs the overlay and runs one frame, in that
// order, so segments and labels are ready when it returns. Count reads the overlay's own segment
// list, while ActiveLines looks at the line objects in the scene, and the tests compare the two.
class DebugOverlayTest : public testing_support::SaveFolderTest {
 protected:
  DebugOverlayTest() : SaveFolderTest("debug-overlay") {}
  DebugOverlay* RunLevelOne(bool shown) {
    DataManager::CurrentLevel(1);
    rt_->scenes().LoadScene("Main");
    DebugOverlay* overlay = DebugOverlay::Install(shown);
    rt_->Frame();
    return overlay;
  }
  size_t Count(const DebugOverlay& o, Kind k) const {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& s : o.segments()) n += s.kind == k;
    return n;
  }
  size_t ActiveLines() const {
    size_t n = 0;
    for (auto* line : engine::FindObjectsOfType<engine::LineRenderer>())
      n += line->gameObject().name() == "DebugLine";
    return n;
  }
};

TEST_F(DebugOverlayTest, Shown_DrawsConesPathsMeshAndStates) {
  DebugOverlay* overlay = RunLevelOne(true);
  ASSERT_TRUE(engine::NavMesh::HasData());
  const auto edges = engine::NavMesh::PolygonEdges();
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(Count(*overlay, Kind::Mesh), edges.size());

  std::vector<VisionCone*> cones = engine::FindObjectsOfType<VisionCone>();
  ASSERT_FALSE(cones.empty());
  // Each cone adds arcSteps + 2 segments to each of its two outlines, so both totals grow with the
  // number of cones.
  EXPECT_EQ(Count(*overlay, Kind::ConeNear), cones.size() * size_t(overlay->arcSteps + 2));
  EXPECT_EQ(Count(*overlay, Kind::ConeFar), cones.size() * size_t(overlay->arcSteps + 2));
  // Every far-reach segment lies within its cone's range of one cone.
  for (auto& s : overlay->segments()) {
    if (s.kind != Kind::ConeFar) continue;
    bool inside = false;
    for (VisionCone* c : cones) {
      engine::Vector3 p = c->transform().position();
      // Both ends must be in reach of the same cone; one end in each of two cones would not do.
      // The 0.25 is slack on the range.
      inside |= engine::Vector3::Distance(s.a, p) <= c->vision_range + 0.25f &&
                engine::Vector3::Distance(s.b, p) <= c->vision_range + 0.25f;
    }
    EXPECT_TRUE(inside);
  }

  // Level 1's thug holds its post: give it a route of three points, and put a walking
  // agent on the mesh with a destination across it.
  std::vector<Enemy*> enemies = engine::FindObjectsOfType<Enemy>();
  ASSERT_FALSE(enemies.empty());
  EXPECT_EQ(Count(*overlay, Kind::Patrol), 0u);
  const engine::Vector3 home = enemies[0]->transform().position();
  enemies[0]->path_list = {home, home + engine::Vector3(2, 0, 0), home + engine::Vector3(2, 0, 2)};
  engine::GameObject* walker = engine::GameObject::Create("Walker");
  // Starts on a mesh edge and gets a frame before SetDestination, so the agent is on the mesh when
  // it asks for a path.
  walker->transform().SetPosition(edges.front().first);
  auto* agent = walker->AddComponent<engine::NavMeshAgent>();
  rt_->Frame();
  ASSERT_TRUE(agent->SetDestination(edges.back().second));
  rt_->Frame();
  size_t patrolLinks = 0;
  for (Enemy* e : enemies) {
    const size_t n = e->path_list.size();
    // A route of n points has n - 1 links, and a loop of more than two points has one more back to
    // the start. Three points give 2 links, or 3 when looping; with two points the way back would
    // repeat the only link.
    if (n > 1) patrolLinks += n - 1 + (e->type == EnemyPatrolType::Loop && n > 2);
  }
  // Keeps the next check from passing on zero against zero.
  EXPECT_GE(patrolLinks, 2u);
  EXPECT_EQ(Count(*overlay, Kind::Patrol), patrolLinks);
  ASSERT_TRUE(agent->hasPath());
  const size_t corners = agent->path().corners.size();
  ASSERT_GE(corners, 2u);
  EXPECT_EQ(Count(*overlay, Kind::AgentPath), corners - 1);

  // Labels are matched to enemies by index, so the overlay must list them in the order
  // FindObjectsOfType returns.
  ASSERT_EQ(overlay->labels().size(), enemies.size());
  for (size_t i = 0; i < enemies.size(); ++i) {
    std::string want;
    // Finds the state's name by its number; with no match the wanted text stays empty.
    for (auto& [name, value] : engine::EnumNames<EnemyState>::Get())
      if (value == int32_t(enemies[i]->state)) want = name;
    EXPECT_EQ(overlay->labels()[i].text, want);
    EXPECT_GT(overlay->labels()[i].position.y, enemies[i]->transform().position().y);
  }
  // Every segment of whatever kind has exactly one active line object.
  EXPECT_EQ(ActiveLines(), overlay->segments().size());
}

TEST_F(DebugOverlayTest, Hidden_DrawsNothingAndHidingClearsTheLines) {
  DebugOverlay* overlay = RunLevelOne(false);
  EXPECT_TRUE(overlay->segments().empty());
  EXPECT_TRUE(overlay->labels().empty());
  EXPECT_EQ(ActiveLines(), 0u);

  overlay->shown = true;
  // A change of the flag shows only after a frame, both here and when hiding again.
  rt_->Frame();
  EXPECT_GT(ActiveLines(), 0u);
  overlay->shown = false;
  rt_->Frame();
  EXPECT_TRUE(overlay->segments().empty());
  EXPECT_EQ(ActiveLines(), 0u);
}

// The name is read as "F3" but written back in lower case.
TEST(KeyNames, F3RoundTrips) {
  EXPECT_EQ(engine::KeyCodeFromName("F3"), engine::KeyCode::F3);
  EXPECT_EQ(engine::KeyCodeName(engine::KeyCode::F3), "f3");
}

}  // namespace
