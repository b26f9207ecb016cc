// The level compiler: what bad sources are told (file, line, column, reason), and what a
// good source becomes once the engine builds the compiled map.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/scene_manager.h"
#include "game/enemies/boss.h"
#include "game/enemies/boss_camera.h"
#include "game/traps/camera_object.h"
#include "game/traps/laser_door_object.h"
#include "game/traps/mesh_destroy.h"
#include "game/traps/rotate_camera_object.h"
#include "tests/support/test_runtime.h"
#include "tools/levelc/level_compiler.h"
#include "tools/levelc/level_source.h"

namespace {

// Reads and checks a source; every diagnostic as text.
std::vector<std::string> Problems(const std::string& text, levelc::LevelSource* out = nullptr) {
  levelc::LevelSource level;
  std::vector<levelc::Diagnostic> diags;
  // Cross-checks run only on a source that the parser accepted; both stages add to the same list,
  // so the result mixes their reports.
  if (levelc::ParseLevelSource(text, "level_09.txt", level, diags))
    levelc::CheckLevel(level, diags);
  std::vector<std::string> lines;
  for (auto& d : diags) lines.push_back(d.ToString());
  if (out) *out = level;
  return lines;
}

// An empty list gives an empty string, so comparing with "" both asserts a source without problems
// and prints every unwanted report on failure.
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

// A small good level; the cases below change one thing in it.
const std::string kGood =
    "title Good\n"           // 1
    "map\n"                  // 2
    "#######\n"              // 3
    "#..X..#\n"              // 4
    "#..W..#\n"              // 5
    "#.....#\n"              // 6
    "#.a1..#\n"              // 7
    "#.....#\n"              // 8
    "#..S..#\n"              // 9
    "#######\n"              // 10
    "end\n"                  // 11
    "1 enemy D rewind a\n";  // 12

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(Levelc_Source, GoodSource_HasNoProblems) { EXPECT_EQ(Join(Problems(kGood)), ""); }

TEST(Levelc_Source, BadSources_AreToldWithFileLineAndColumn) {
  struct Case {
    const char* what;
    std::string source;
    const char* expected;  // a line of the report
  };
  const Case cases[] = {
      {"unknown kind", Replace(kGood, "1 enemy D rewind a", "1 ghost"),
       "level_09.txt:12:3: error: unknown kind 'ghost' (enemy, boss, camera, turn, hint, point)"},
      {"the parasite as an enemy", Replace(kGood, "enemy D", "enemy A"),
       "level_09.txt:12:9: error: kind A is the parasite itself, not an enemy"},
      {"bad direction", Replace(kGood, "rewind a", "face up"),
       "level_09.txt:12:16: error: unknown direction 'up' (n, ne, e, se, s, sw, w, nw)"},
      {"label nobody uses", Replace(kGood, "#.....#\n#..S", "#..q..#\n#..S"),
       "level_09.txt:8:4: error: label 'q' is in the map but nothing defines or uses it"},
      {"label defined, not placed", kGood + "2 enemy B\n",
       "level_09.txt:13:1: error: label '2' is defined but not placed in the map"},
      {"label twice in the map", Replace(kGood, "#.....#\n#..S", "#..a..#\n#..S"),
       "level_09.txt:8:4: error: label 'a' appears twice in the map (also at line 7, column 3)"},
      {"a piece where a point belongs", Replace(kGood, "rewind a", "rewind a 1"),
       "level_09.txt:12:20: error: '1' names the piece itself, not a point"},
      {"tab in the map", Replace(kGood, "#.....#\n#..S", "#..\t..#\n#..S"),
       "level_09.txt:8:4: error: a tab in the map; use spaces so that columns line up"},
      {"no player start", Replace(kGood, "#..S..#", "#.....#"),
       "level_09.txt:3: error: the map has no player start 'S'"},
      {"two win points", Replace(kGood, "#.....#\n#.a1", "#..W..#\n#.a1"),
       "level_09.txt:6:4: error: a second win point 'W'"},
      {"floor at the edge", Replace(kGood, "#.....#\n#..S", "#......\n#..S"),
       "level_09.txt:8:7: error: floor at the edge of the level: close it with a wall '#'"},
      {"boss level with an exit", Replace(kGood, "1 enemy D rewind a", "1 boss U\na point"),
       "level_09.txt:5:4: error: a boss level has no win point 'W': killing the boss wins it"},
      {"patrol through a wall",
       Replace(Replace(kGood, "#.a1..#", "#a#1..#"), "rewind a", "rewind a"),
       "level_09.txt:12:1: error: enemy '1' cannot walk straight from '1' to 'a': something blocks "
       "the way (add a corner point)"},
      {"locked door without a key", Replace(kGood, "#.....#\n#.a1", "##LLL##\n#.a1"),
       "level_09.txt:5:4: error: the win point 'W' cannot be reached from the player start (count "
       "the keys 'K' for the locked doors 'L')"},
      {"door cells not in a line",
       Replace(Replace(kGood, "#.....#\n#.a1", "##LL###\n#.a1"), "#..W..#", "#.LW..#"),
       "level_09.txt:5:3: error: the 'L' cells touching here are not one straight row or column"},
      {"tutorial on a point", "tutorial a\n" + kGood,
       "level_09.txt:1: error: the tutorial points at 'a', which is not an enemy or a boss"},
      {"unknown header", "colour red\n" + kGood,
       "level_09.txt:1:1: error: unknown line starting with 'colour' (expected title, teaches, "
       "cell, tutorial, map, or a one-character label)"},
      {"no map", "title Nothing\n", "level_09.txt: error: no 'map' section"},
      {"map never ended", Replace(kGood, "end\n", ""),
       "level_09.txt:11: error: the map has no 'end' line"},
      {"camera with one point", kGood + "c camera a\n",
       "level_09.txt:13:11: error: missing the camera's two sweep points"},
      {"turn without an angle", kGood + "t turn a\n",
       "level_09.txt:13:3: error: a turn needs 'to <degrees>': the camera angle at its end"},
  };
  for (const Case& c : cases) {
    // The report may hold further problems caused by the same change; the expected one must be
    // there up to its line end, so a message with extra words after it does not match.
    std::string report = Join(Problems(c.source));
    EXPECT_NE(report.find(std::string(c.expected) + "\n"), std::string::npos)
        << c.what << "\nwanted: " << c.expected << "\ngot:\n"
        << report;
  }
}

TEST(Levelc_Source, EveryProblemIsReported_NotJustTheFirst) {
  // One mistake is in a piece line, the other in the map, so the test fails if either one hides
  // the other.
  std::string source =
      Replace(Replace(kGood, "enemy D", "enemy A"), "#.....#\n#..S", "#..q..#\n#..S");
  std::string report = Join(Problems(source));
  EXPECT_NE(report.find("level_09.txt:12:9: error: kind A is the parasite"), std::string::npos)
      << report;
  EXPECT_NE(report.find("level_09.txt:8:4: error: label 'q' is in the map"), std::string::npos)
      << report;
  // The bad line still defines its label.
  EXPECT_EQ(report.find("label '1'"), std::string::npos) << report;
}

TEST(Levelc_Source, KeysAreTriedOnEveryDoor_ADoorToNowhereDoesNotBlockTheLevel) {
  // One key, two locked doors: the left one leads to a dead end. Opening it first would
  // spend the key, so a checker that takes doors in order would call this level broken.
  const std::string source =
      "map\n"
      "#########\n"
      "#...X...#\n"
      "#...W...#\n"
      "####L####\n"
      "#.L.....#\n"
      "#.#..K..#\n"
      "#.#.....#\n"
      "#.#.S...#\n"
      "#########\n"
      "end\n";
  // Counting from 0, the key at column 5, row 5 is within reach of the start. Spent on the left
  // door it opens just column 1, a dead end; spent on the door at column 4, row 3 it leads to the
  // win point, so one working choice is enough.
  EXPECT_EQ(Join(Problems(source)), "");
  // Without the key neither door opens.
  EXPECT_NE(Join(Problems(Replace(source, "K", "."))).find("cannot be reached"), std::string::npos);
}

TEST(Levelc_Source, LaserAndSlidingDoors_DoNotBlockTheWay_GlassAndTntDo) {
  auto with = [&](char c) {
    // Row 3 becomes wall, three cells of c, wall, so the one way from the start to the win point
    // leads through c. The string on the left makes each + append a character; c + c + c by itself
    // would add up character codes.
    return Replace(kGood, "#.....#\n#.a1", std::string("##") + c + c + c + "##\n#.a1");
  };
  EXPECT_EQ(Join(Problems(with('~'))), "");
  EXPECT_EQ(Join(Problems(with('D'))), "");
  EXPECT_NE(Join(Problems(with('G'))).find("the win point 'W' cannot be reached"),
            std::string::npos);
  EXPECT_NE(Join(Problems(with('T'))).find("the win point 'W' cannot be reached"),
            std::string::npos);
}

TEST(Levelc_Source, Pieces_KeepTheirLabelsCellsAndPatrols) {
  levelc::LevelSource level;
  ASSERT_EQ(Join(Problems(kGood, &level)), "");
  const levelc::Piece* enemy = level.Find('1');
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->kind, levelc::PieceKind::Enemy);
  EXPECT_EQ(enemy->letter, 'D');
  EXPECT_EQ(enemy->mode, levelc::PatrolMode::Rewind);
  EXPECT_EQ(enemy->cell, (levelc::Cell{3, 4}));
  ASSERT_EQ(enemy->points.size(), 1u);
  EXPECT_EQ(level.Find('a')->kind, levelc::PieceKind::Point);
  EXPECT_EQ(level.Find('a')->cell, (levelc::Cell{2, 4}));
}

// ---- compiled maps, as the engine builds them -------------------------------------------

class LevelcCompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Scene& scene = rt_.scenes().CreateScene("Test");
    rt_.scenes().SetActiveScene(&scene);
  }
  // Compiles, parses and instantiates; the engine must not complain about anything.
  engine::GameObject* Build(const std::string& source, int number = 9) {
    levelc::LevelSource level;
    std::vector<std::string> problems = Problems(source, &level);
    EXPECT_EQ(Join(problems), "");
    // Centre works from level_, so expected positions mean something only after Build, and then
    // for the source built last.
    level_ = level;
    // Capturing starts before the text is parsed, so messages of the template parser count as well
    // as those of instantiation.
    engine::LogCapture cap;
    // The layer table of these tests names no Wall or Ground layer: leave them out.
    levelc::CompileOptions options;
    options.floorLayer.clear();
    options.wallLayer.clear();
    engine::TemplatePtr t = engine::ParseTemplateText(levelc::CompileLevel(level, number, options),
                                                      "compiled.json", false);
    if (!t) return nullptr;
    engine::GameObject* root = engine::Instantiate(*t, t->rootPosition(), t->rootRotation());
    // Each captured entry fails the test, whatever its level, but the root is still returned so
    // that later checks can report too.
    for (auto& e : cap.Entries()) ADD_FAILURE() << "engine: " << e.text;
    return root;
  }
  // Expected positions come from the compiler's own CellCentre, so these tests check that objects
  // sit on their cells; where the grid lies in the world is pinned by the literal numbers in the
  // Points test.
  engine::Vector3 Centre(int col, int row) {
    levelc::Point2 p = levelc::CellCentre(level_, {col, row});
    return {p.x, 0, p.z};
  }
  static void ExpectNear(engine::Vector3 a, engine::Vector3 b, const char* what) {
    EXPECT_LT(engine::Vector3::Distance(a, b), 1e-3f)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
        << ", " << b.z << ")";
  }

  engine::Runtime rt_{testing_support::QuietOptions()};
  levelc::LevelSource level_;
};

TEST_F(LevelcCompileTest, Points_SitOnTheirCells_FarEndUpTheScreen) {
  engine::GameObject* root = Build(kGood);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Level 9");
  engine::Transform* start = root->transform().Find("PlayerStart");
  engine::Transform* win = root->transform().Find("WinPoint");
  engine::Transform* end = root->transform().Find("EndPoint");
  ASSERT_TRUE(start && win && end);
  ExpectNear(start->position(), Centre(3, 6), "start");
  ExpectNear(win->position(), Centre(3, 2), "win");
  ExpectNear(end->position(), Centre(3, 1), "end");
  // Row 0 is the far end: up the screen is +z, the grid's bottom row touches z = 0.
  EXPECT_GT(win->position().z, start->position().z);
  // Row 7 is the last, and a centre 1 above z = 0 means cells 2 units wide: the start on row 6
  // lies at z = 3, the win point on row 2 at z = 11. Column 3 is the middle one of seven, so x = 0
  // runs through the level's middle.
  EXPECT_FLOAT_EQ(Centre(3, 7).z, 1.0f);
  EXPECT_FLOAT_EQ(Centre(3, 7).x, 0.0f);
}

TEST_F(LevelcCompileTest, Walls_AreStaticSolidBoxesCoveringExactlyTheWallCells) {
  engine::GameObject* root = Build(kGood);
  ASSERT_NE(root, nullptr);
  engine::Transform* walls = root->transform().Find("Walls");
  ASSERT_NE(walls, nullptr);
  int wallCells = 0;
  for (auto& row : level_.grid)
    for (char c : row) wallCells += c == '#';
  float area = 0;
  for (int i = 0; i < walls->childCount(); ++i) {
    engine::GameObject& w = walls->GetChild(i)->gameObject();
    auto* box = w.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr) << w.name();
    EXPECT_FALSE(box->isTrigger()) << w.name();
    EXPECT_EQ(box->attachedRigidbody(), nullptr) << w.name();
    EXPECT_FLOAT_EQ(box->size().y, levelc::kWallHeight);
    area += box->size().x * box->size().z;
  }
  // kGood has 26 wall cells (7 in each end row, 2 in each of the six between), so the area is 26 x
  // 4 = 104. Overlapping boxes would raise the sum and gaps would lower it.
  EXPECT_FLOAT_EQ(area, float(wallCells) * level_.cellSize * level_.cellSize);
  EXPECT_LT(walls->childCount(), wallCells);  // merged, not one box per cell
}

TEST_F(LevelcCompileTest, Enemy_IsATaggedMarkerFacingItsPathWithPointsOnTheirCells) {
  engine::GameObject* root = Build(kGood);
  ASSERT_NE(root, nullptr);
  std::vector<engine::GameObject*> enemies = engine::GameObject::FindGameObjectsWithTag("Enemy");
  ASSERT_EQ(enemies.size(), 1u);
  engine::GameObject* e = enemies[0];
  EXPECT_EQ(e->name(), "Enemy D");
  ExpectNear(e->transform().position(), Centre(3, 4), "enemy");
  // Its first point is to the west: it starts facing -x.
  ExpectNear(e->transform().forward(), {-1, 0, 0}, "facing");
  // Find follows a path of names: the child named after the patrol mode, then its points numbered
  // from 1. The enemy itself is turned, so comparing the point's world position also shows that
  // the turn does not carry the point off its cell.
  engine::Transform* point = e->transform().Find("Path Rewind/Point 1");
  ASSERT_NE(point, nullptr);
  ExpectNear(point->position(), Centre(2, 4), "patrol point");
}

TEST_F(LevelcCompileTest, RunPieces_LieAcrossTheWayTheyBar) {
  // The first change puts a laser run on columns 2 to 4 of row 3, the second a single glass cell
  // at column 5 of row 5.
  const std::string source =
      Replace(Replace(kGood, "#.....#\n#.a1", "##~~~##\n#.a1"), "#.....#\n#..S", "#....G#\n#..S");
  ASSERT_NE(Build(source), nullptr);
  std::vector<engine::GameObject*> lasers = engine::GameObject::FindGameObjectsWithTag("LaserDoor");
  ASSERT_EQ(lasers.size(), 1u);
  ExpectNear(lasers[0]->transform().position(), Centre(3, 3), "laser");
  ExpectNear(lasers[0]->transform().right(), {1, 0, 0}, "laser along x");
  std::vector<engine::GameObject*> glass = engine::GameObject::FindGameObjectsWithTag("GlassWall");
  ASSERT_EQ(glass.size(), 1u);
  // The pane is centred on its object, which stands half a wall up.
  ExpectNear(glass[0]->transform().position(), Centre(5, 5) + engine::Vector3(0, 1.5f, 0), "glass");
  EXPECT_FLOAT_EQ(glass[0]->transform().localScale().x, level_.cellSize) << "one cell long";
  EXPECT_NE(glass[0]->GetComponent<GlassWall>(), nullptr);
  EXPECT_NE(lasers[0]->GetComponent<LaserDoorObject>(), nullptr);
  // Three cells of 2 units give a length of 6 along the door's own x axis, the one checked above
  // to lie along world x.
  EXPECT_FLOAT_EQ(lasers[0]->transform().localScale().x, 3 * level_.cellSize);
}

TEST_F(LevelcCompileTest, CameraAndTurn_CarryTheirPointsAndAngles) {
  // Points b and c go to the ends of row 3, t and u to columns 2 and 4 of row 5, and the later
  // change sets the camera k next to 'W' at column 4, row 2. The appended lines use all five
  // labels: one that was only placed or only defined would be reported as a problem, and Build
  // would fail.
  const std::string source =
      Replace(Replace(kGood, "#.....#\n#.a1", "#b...c#\n#.a1"), "#.....#\n#..S", "#.t.u.#\n#..S") +
      "k camera b c range 2\n" + "t turn u from 0 to 90\n";
  engine::GameObject* root = Build(Replace(source, "#..W..#", "#..Wk.#"));
  ASSERT_NE(root, nullptr);
  std::vector<engine::GameObject*> cams =
      engine::GameObject::FindGameObjectsWithTag("SecurityCamera");
  ASSERT_EQ(cams.size(), 1u);
  ExpectNear(cams[0]->transform().Find("StartPoint")->position(), Centre(1, 3), "sweep start");
  ExpectNear(cams[0]->transform().Find("EndPoint")->position(), Centre(5, 3), "sweep end");
  engine::Transform* circle = cams[0]->transform().Find("CircleCheck");
  ASSERT_NE(circle, nullptr);
  ExpectNear(circle->position(), Centre(1, 3) + engine::Vector3(0, 0.02f, 0),
             "the watched circle starts on the sweep's start");
  auto* camera = cams[0]->GetComponent<CameraObject>();
  ASSERT_NE(camera, nullptr);
  // Compares the objects themselves, not their names: the references written in the compiled map
  // must resolve to the children of this camera.
  EXPECT_EQ(camera->circleCamCheck.get(), circle);
  EXPECT_EQ(camera->startPoint.get(), cams[0]->transform().Find("StartPoint"));
  EXPECT_EQ(camera->endPoint.get(), cams[0]->transform().Find("EndPoint"));
  EXPECT_EQ(camera->camGp.get(), &cams[0]->transform()) << "the camera turns as a whole";
  EXPECT_FLOAT_EQ(camera->rangeCircleCheck, 2);
  std::vector<engine::GameObject*> turns = engine::GameObject::FindGameObjectsWithTag("CameraTurn");
  ASSERT_EQ(turns.size(), 1u);
  engine::Transform* s = turns[0]->transform().Find("StartRotate");
  engine::Transform* e = turns[0]->transform().Find("EndRotate");
  ASSERT_TRUE(s && e);
  ExpectNear(s->position(), Centre(2, 5), "turn start");
  ExpectNear(e->position(), Centre(4, 5), "turn end");
  auto* corridor = turns[0]->GetComponent<RotateCameraObject>();
  ASSERT_NE(corridor, nullptr);
  EXPECT_FLOAT_EQ(corridor->startRo, 0);
  EXPECT_FLOAT_EQ(corridor->toRotate, 90);
  EXPECT_EQ(corridor->startRotateObject.get(), s->gameObject().GetComponent<StartRotateObject>());
  EXPECT_EQ(corridor->endRotateObject.get(), e->gameObject().GetComponent<EndRotateObject>());
}

TEST_F(LevelcCompileTest, BossLevel_HasTheBossAndAnInactiveBossCameraButNoExit) {
  // The boss U is on row 1, the enemy on row 3 and the start on row 4. The map has no 'W', since a
  // win point in a boss level is an error, and the first line points the tutorial at the boss.
  engine::GameObject* root = Build(
      "tutorial U\nmap\n#######\n#..U..#\n#.....#\n#..1..#\n#..S..#\n#######\nend\nU boss U\n1 "
      "enemy B face n\n");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(engine::GameObject::FindGameObjectsWithTag("Boss").size(), 1u);
  EXPECT_EQ(root->transform().Find("WinPoint"), nullptr);
  engine::Transform* cam = root->transform().Find("BossCamera");
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(cam->gameObject().activeSelf());
  engine::Transform* tutorial = root->transform().Find("Tutorial");
  ASSERT_NE(tutorial, nullptr);
  EXPECT_NE(tutorial->Find("FightBossText"), nullptr);
  EXPECT_NE(tutorial->Find("HandTargetBoss"), nullptr);
}

TEST_F(LevelcCompileTest, BossLevel_TheBossOfItsKindRetreatsAlongItsRowAndTheCameraRigWatchesIt) {
  // Row 1 is open from column 1 to 9: each waypoint stops one cell short of the wall.
  // On row 3, the boss has a crate two cells to its west: that side keeps the last open
  // cell before the crate.
  struct Case {
    const char* what;
    std::string source;
    // Columns and rows count from 0, as in Centre; the waypoints are on the boss's own row, so
    // they need no row field.
    int bossCol, bossRow, westCol, eastCol;
  };
  // In the open row the boss at column 5 has columns 1 to 9 free, giving waypoints 2 and 8. In the
  // second map the crate is at column 2, so columns 3 and 4 are free to the west and the waypoint
  // takes 3, right beside the crate; the east side still gives 8.
  const Case cases[] = {
      {"an open row",
       "map\n###########\n#....V....#\n#.........#\n#....1....#\n#....S....#\n###########\nend\n"
       "V boss V\n1 enemy D\n",
       5, 1, 2, 8},
      {"a crate in the way",
       "map\n###########\n#.........#\n#.........#\n#.=..Z....#\n#....S....#\n###########\nend\n"
       "Z boss Z\n",
       5, 3, 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* root = Build(c.source);
    ASSERT_NE(root, nullptr);
    std::vector<engine::GameObject*> bosses = engine::GameObject::FindGameObjectsWithTag("Boss");
    ASSERT_EQ(bosses.size(), 1u);
    Boss* boss = bosses[0]->GetComponent<Boss>();
    ASSERT_NE(boss, nullptr) << "the marker is the boss template of its kind";
    ExpectNear(bosses[0]->transform().position(), Centre(c.bossCol, c.bossRow), "boss");
    // A fatal check, since the lines below index both entries and follow their references. West
    // comes first in the path.
    ASSERT_EQ(boss->movePath.size(), 2u);
    ASSERT_TRUE(boss->movePath[0] && boss->movePath[1]);
    ExpectNear(boss->movePath[0]->position(), Centre(c.westCol, c.bossRow), "first retreat");
    ExpectNear(boss->movePath[1]->position(), Centre(c.eastCol, c.bossRow), "second retreat");
    EXPECT_FALSE(boss->victoryAnims.empty());
    engine::Transform* cam = root->transform().Find("BossCamera");
    ASSERT_NE(cam, nullptr);
    auto* rig = cam->gameObject().GetComponent<BossCamera>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->boss.get(), &bosses[0]->transform());
    // Both cases share one runtime, so the first level has to be gone before the second is built,
    // or the search by tag would find two bosses. The frame after Destroy lets the removal take
    // effect.
    engine::Destroy(root);
    rt_.Frame();
  }
}

TEST(Levelc_Layers, NamedLayersAreWrittenOnlyWhenGiven) {
  levelc::LevelSource level;
  std::vector<levelc::Diagnostic> diags;
  ASSERT_TRUE(levelc::ParseLevelSource(kGood, "x.txt", level, diags));
  levelc::CompileOptions none;
  none.floorLayer.clear();
  none.wallLayer.clear();
  // Looks for the key alone: an empty name must leave out the whole entry, not write an empty
  // string.
  EXPECT_EQ(levelc::CompileLevel(level, 1, none).find("\"layer\""), std::string::npos);
  std::string named = levelc::CompileLevel(level, 1);
  // The default options name both layers. The search expects no space after the colon, so it
  // depends on the compiler writing compact JSON.
  EXPECT_NE(named.find("\"layer\":\"Wall\""), std::string::npos);
  EXPECT_NE(named.find("\"layer\":\"Ground\""), std::string::npos);
}

}  // namespace
