// Every content format reads through the one record loader, so a broken file of any kind
// fails the same way: an unknown field and a value of the wrong type are each reported
// naming the file, the record and the field, and the defaults are kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/sound_definition.h"
#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/ui/sprite.h"
#include "tests/support/test_runtime.h"

namespace format_test {

// A component for the template case.
class FormatProbe : public engine::Behaviour {
 public:
  float speed = 1;
};
// Scene data names this component plainly as FormatProbe, but the report is expected to carry the
// qualified name format_test::FormatProbe, so the template case uses both spellings.
ENGINE_REGISTER_COMPONENT(FormatProbe) { t.Field("speed", &FormatProbe::speed); }

// A catalogue entry for the catalogue case.
struct FormatEntry {
  std::string id;
  int32_t hp = 10;
};
ENGINE_REGISTER_RECORD(FormatEntry) {
  t.Field("id", &FormatEntry::id);
  t.Field("hp", &FormatEntry::hp);
}

}  // namespace format_test

namespace {

struct Case {
  const char* format;
  const char* file;  // under the content folder
  const char* text;  // one unknown field 'bogus' and one wrongly typed field
  const char* record;
  const char* wrongField;
  const char* expected;  // what the wrongly typed field wanted
  // Loads the file in the runtime; problems are logged or returned.
  std::function<std::vector<std::string>(const std::string& path)> load;
};

// Runs the load with a capture already in place, so nothing reported during the call is missed.
// Warnings and lower levels are dropped, which means a problem reported below Error fails the
// case. The texts are copied out because the capture ends with this function.
std::vector<std::string> Logged(const std::function<void()>& load) {
  engine::LogCapture cap;
  load();
  std::vector<std::string> out;
  for (auto& e : cap.Entries())
    if (e.level == engine::LogLevel::Error) out.push_back(e.text);
  return out;
}

// Both parts must sit in the same line. A path in one report and the matching message in another
// do not count, which is what ties each problem to its file.
bool AnyHas(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
  for (auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

TEST(ContentFormats, EveryFormat_ReportsUnknownFieldsAndWrongTypesTheSameWay) {
  // Each text holds exactly one 'bogus' and one badly typed field, with the rest there to fill out
  // the format. The physics row has no load call of its own: reading gravity is what brings the
  // settings file in.
  const Case cases[] = {
      {"clip", "Animations/Broken.json", R"({"bogus": 1, "loop": "yes"})",
       "engine::AnimationClipFile", "loop", "a bool",
       [](const std::string&) { return Logged([] { engine::AnimationClip::Load("Broken"); }); }},
      {"controller", "Animators/Broken.json",
       R"({"bogus": 1, "name": 3, "layers": [{"name": "L", "states": [{"name": "S"}]}]})",
       "engine::AnimatorControllerFile", "name", "a string",
       [](const std::string&) {
         return Logged([] { engine::AnimatorController::Load("Broken"); });
       }},
      {"override controller", "Animators/BrokenSet.json",
       R"({"controller": "Broken", "bogus": 1, "name": []})", "engine::AnimatorOverrideFile",
       "name", "a string",
       [](const std::string&) {
         // This row writes only BrokenSet.json, so the base controller "Broken" is not on disk
         // here. Further errors about it do no harm, since the checks look for a matching line and
         // do not count lines.
         return Logged([] { engine::AnimatorController::Load("BrokenSet"); });
       }},
      {"sound definition", "Sounds/Broken.json",
       R"({"bogus": 1, "tempo": "fast", "layers": [{"wave": "sine", "frequency": 440, "duration": 0.1}]})",
       "engine::SoundDefinitionFile", "tempo", "a number",
       [](const std::string& path) {
         // This loader takes the full path and hands its problems back in a list, so no log
         // capture is needed.
         engine::SoundDefinition def;
         std::vector<std::string> errors;
         engine::LoadSoundDefinitionFile(path, def, errors);
         return errors;
       }},
      {"sprite", "Sprites/Broken.json",
       R"({"bogus": 1, "pixelsPerUnit": "many", "shapes": [{"type": "circle"}]})",
       "engine::SpriteFile", "pixelsPerUnit", "a number",
       [](const std::string&) { return Logged([] { engine::Sprites::Load("Sprites/Broken"); }); }},
      {"physics settings", "Settings/Physics.json", R"({"bogus": 1, "queriesHitTriggers": 1})",
       "engine::PhysicsSettingsFile", "queriesHitTriggers", "a bool",
       [](const std::string&) { return Logged([] { engine::Physics::gravity(); }); }},
      {"template", "Templates/Broken.json",
       R"({"name": "Broken", "components": [{"type": "FormatProbe", "bogus": 1, "speed": "x"}]})",
       "format_test::FormatProbe", "speed", "a number",
       [](const std::string&) {
         return Logged([] {
           // Loading and instantiating both run inside the capture, so a report from either step
           // counts. A failed load skips the instantiation.
           if (auto t = engine::Resources::Load("Templates/Broken")) engine::Instantiate(*t);
         });
       }},
      {"catalogue", "Data/Broken.json", R"({"bogus": 1, "hp": "lots"})", "format_test::FormatEntry",
       "hp", "an integer",
       [](const std::string&) {
         return Logged([] {
           engine::Runtime::Current().resources().LoadRecord<format_test::FormatEntry>(
               "Data/Broken");
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Most rows reuse the name Broken, so each gets its own folder and its own runtime and cannot
    // see another row's file.
    std::string dir = testing_support::MakeTempDir("content-formats");
    std::string path = dir + "/" + c.file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // runtime starts.
    std::ofstream(path) << c.text;
    engine::Runtime rt{testing_support::QuietOptions(dir)};
    std::vector<std::string> problems = c.load(path);
    EXPECT_TRUE(AnyHas(problems, path + ": ", std::string("unknown field 'bogus' of ") + c.record))
        << ::testing::PrintToString(problems);
    // For the clip row this looks for "field 'loop': expected a bool, got ". It ends at "got ",
    // leaving the description of the actual value free to differ between formats.
    EXPECT_TRUE(
        AnyHas(problems, path + ": ",
               std::string("field '") + c.wrongField + "': expected " + c.expected + ", got "))
        << ::testing::PrintToString(problems);
    EXPECT_TRUE(AnyHas(problems, path + ": ", "; keeping the default"))
        << ::testing::PrintToString(problems);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
