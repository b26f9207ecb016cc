// Every character and weapon model under content/Models builds cleanly, and the characters
// carry the parts, in the rest pose, that the shipped animation clips move.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "tests/support/test_runtime.h"

namespace models_test {
namespace {

enum class Kind { Character, Weapon };

struct ModelCase {
  const char* path;    // resource path under the content folder
  Kind kind;
  const char* holds;   // part path of the held weapon ("" for none)
};

const ModelCase kModels[] = {
    {"Models/Parasite", Kind::Character, ""},
    {"Models/Enemies/Thug", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Enemies/Brute", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Enemies/Guard", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Enemies/Sniper", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Enemies/LaserTrooper", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Enemies/Rocketeer", Kind::Character, "Body/Launcher"},
    {"Models/Enemies/Shotgunner", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Bosses/Butcher", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Bosses/Warden", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Bosses/Prism", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Bosses/Bombardier", Kind::Character, "Body/LauncherL"},
    {"Models/Bosses/Juggernaut", Kind::Character, "Body/ArmR/Weapon"},
    {"Models/Bosses/Overseer", Kind::Character, "Body/ArmR/Weapon"},
    // weapon skills
    {"Models/Weapons/Sword", Kind::Weapon, ""},
    {"Models/Weapons/Kunai", Kind::Weapon, ""},
    {"Models/Weapons/SpikedMace", Kind::Weapon, ""},
    {"Models/Weapons/LaserSword", Kind::Weapon, ""},
    {"Models/Weapons/Axe", Kind::Weapon, ""},
    {"Models/Weapons/Baseball_bat", Kind::Weapon, ""},
    {"Models/Weapons/Hammer", Kind::Weapon, ""},
    {"Models/Weapons/Helmet", Kind::Weapon, ""},
    {"Models/Weapons/Knife", Kind::Weapon, ""},
    {"Models/Weapons/Nhu_y_stick", Kind::Weapon, ""},
    // enemy and boss arms
    {"Models/Weapons/Pistol", Kind::Weapon, ""},
    {"Models/Weapons/Rifle", Kind::Weapon, ""},
    {"Models/Weapons/Shotgun", Kind::Weapon, ""},
    {"Models/Weapons/LaserGun", Kind::Weapon, ""},
    {"Models/Weapons/RocketLauncher", Kind::Weapon, ""},
    {"Models/Weapons/Club", Kind::Weapon, ""},
    {"Models/Weapons/Cleaver", Kind::Weapon, ""},
    {"Models/Weapons/Minigun", Kind::Weapon, ""},
    {"Models/Weapons/LaserStaff", Kind::Weapon, ""},
};

// The parts the shipped character clips animate.
const char* const kCharacterParts[] = {"Body", "Body/Head", "Body/ArmL", "Body/ArmR", "LegL", "LegR"};

std::string ErrorsOf(const engine::LogCapture& cap) {
  std::string out;
  for (const engine::LogEntry& e : cap.Entries())
    if (e.level == engine::LogLevel::Error) out += "\n  " + e.text;
  return out;
}

class ModelsTest : public ::testing::TestWithParam<ModelCase> {
 protected:
  // Loads and builds the case's model; fails the test (and returns null) on any error.
  engine::GameObject* Build() {
    engine::LogCapture cap;
    engine::TemplatePtr tmpl = engine::Resources::Load(GetParam().path);
    if (!tmpl) {
      ADD_FAILURE() << GetParam().path << " did not load:" << ErrorsOf(cap);
      return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*tmpl);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u) << GetParam().path << ErrorsOf(cap);
    return go;
  }

  engine::Runtime rt_{testing_support::QuietOptions()};
};

std::string CaseName(const ::testing::TestParamInfo<ModelCase>& info) {
  std::string name = std::filesystem::path(info.param.path).filename().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

TEST_P(ModelsTest, Instantiate_BuildsEveryMeshWithoutErrors) {
  engine::GameObject* go = Build();
  ASSERT_NE(go, nullptr);
  std::vector<engine::MeshFilter*> filters = go->GetComponentsInChildren<engine::MeshFilter>();
  EXPECT_GE(filters.size(), 2u) << "a model is a few named parts, not one shape";
  for (engine::MeshFilter* f : filters) {
    EXPECT_NE(f->mesh, nullptr) << f->gameObject().name() << ": primitive '" << f->primitive
                                << "' built no mesh";
    EXPECT_NE(f->gameObject().GetComponent<engine::MeshRenderer>(), nullptr)
        << f->gameObject().name() << " has a mesh but nothing draws it";
  }
}

// The rows of kModels that are characters: only they carry the animated parts.
std::vector<ModelCase> CharacterModels() {
  std::vector<ModelCase> out;
  for (const ModelCase& m : kModels)
    if (m.kind == Kind::Character) out.push_back(m);
  return out;
}

class CharacterModelsTest : public ModelsTest {};

TEST_P(CharacterModelsTest, HasTheAnimatedPartsInTheClipsRestPose) {
  engine::GameObject* go = Build();
  ASSERT_NE(go, nullptr);
  engine::Transform& root = go->transform();
  for (const char* p : kCharacterParts)
    EXPECT_NE(root.Find(p), nullptr) << GetParam().path << " lacks part '" << p << "'";
  engine::Transform* body = root.Find("Body");
  engine::Transform* head = root.Find("Body/Head");
  engine::Transform* armL = root.Find("Body/ArmL");
  engine::Transform* armR = root.Find("Body/ArmR");
  engine::Transform* legL = root.Find("LegL");
  engine::Transform* legR = root.Find("LegR");
  ASSERT_TRUE(body && head && armL && armR && legL && legR);

  // The clips key Body's position at (0, 0.6, 0); any other rest height pops on play.
  engine::Vector3 b = body->localPosition();
  EXPECT_NEAR(b.x, 0.0f, 1e-4f);
  EXPECT_NEAR(b.y, 0.6f, 1e-4f);
  EXPECT_NEAR(b.z, 0.0f, 1e-4f);
  // Arms and legs hang with no rest rotation; left parts sit on +x so the clips' positive
  // z roll (idle, victory) swings the left arm outwards, and the right arm on -x.
  EXPECT_GT(armL->localPosition().x, 0.05f);
  EXPECT_LT(armR->localPosition().x, -0.05f);
  EXPECT_GT(legL->localPosition().x, 0.0f);
  EXPECT_LT(legR->localPosition().x, 0.0f);
  EXPECT_GT(head->localPosition().y, 0.0f) << "the head sits above the hips";
  EXPECT_GT(armL->localPosition().y, -0.05f) << "arms pivot at the shoulders";

  if (*GetParam().holds) {
    EXPECT_NE(root.Find(GetParam().holds), nullptr)
        << GetParam().path << " should carry '" << GetParam().holds << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ModelsTest, ::testing::ValuesIn(kModels), CaseName);
INSTANTIATE_TEST_SUITE_P(Models, CharacterModelsTest, ::testing::ValuesIn(CharacterModels()),
                         CaseName);

// A model file added without a row above would go untested; a row without a file is stale.
TEST(ModelsCatalogue, Table_ListsEveryModelFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing_support::ContentDir()) / "Models";
  std::vector<std::string> onDisk;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    fs::path rel = fs::relative(e.path(), testing_support::ContentDir());
    onDisk.push_back(rel.replace_extension().generic_string());
  }
  std::vector<std::string> listed;
  for (const ModelCase& m : kModels) listed.push_back(m.path);
  std::sort(onDisk.begin(), onDisk.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(onDisk, listed);
}

}  // namespace
}  // namespace models_test
