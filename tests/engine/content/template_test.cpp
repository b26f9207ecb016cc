// Templates and content: the file format (docs/content.md), error texts with defaults
// kept, declared fields and methods (rule 22), live copies (rule 23).

#include "engine/content/template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/event_binding.h"
#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"
#include "tests/support/test_runtime.h"

namespace {
// ContentFields::alert has this type. Content may give it by name or by number, so "Alarmed" and 2
// mean the same value.
enum class ContentAlert : int32_t { Calm = 0, Suspicious = 1, Alarmed = 2 };
}  // namespace

// The specialization has to stand outside the unnamed namespace, in a scope that encloses engine,
// and ahead of the registration of ContentFields, which is the first use of the enum as a field
// type.
template <>
struct engine::EnumNames<ContentAlert> {
  // Names are matched against this list when content is read. A text that is not in it, such as
  // 'Panicked', is an error and the field keeps its default.
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Calm", 0}, {"Suspicious", 1}, {"Alarmed", 2}};
  }
};

namespace {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

// A plain record rather than a component: it is registered with ENGINE_REGISTER_RECORD and appears
// as a nested value inside ContentFields.
struct ContentPatrol {
  std::string route;
  int32_t laps = 1;
};
ENGINE_REGISTER_RECORD(ContentPatrol) {
  t.Field("route", &ContentPatrol::route);
  t.Field("laps", &ContentPatrol::laps);
}

// One field of every kind content can set.
class ContentFields : public engine::Behaviour {
 public:
  bool flag = false;
  // The default is deliberately not zero in value terms: a rejected number must leave exactly 7
  // here, which neither a cleared nor a truncated field would show.
  int32_t count = 7;
  int64_t big = 0;
  float speed = 1.5f;
  double precise = 0;
  std::string title = "untitled";
  engine::Vector2 v2;
  Vector3 v3;
  engine::Vector4 v4;
  Quaternion turn;
  Color tint = Color::white();
  ContentAlert alert = ContentAlert::Calm;
  std::vector<int32_t> numbers;
  std::vector<std::string> words;
  ContentPatrol patrol;
  // Copies of the component point to the same template as the original; the template itself is not
  // duplicated.
  engine::TemplatePtr spawn;
  // The three references cover a whole object, a component of a registered type and the built-in
  // Transform. Each is resolved to a live object when the template is built, or left empty with an
  // error.
  Ref<GameObject> target;
  Ref<ContentFields> peer;
  Ref<engine::Transform> anchor;
  int scratch = 0;  // not declared: a copy does not carry it
};
// The strings are the keys content uses and the names error texts print. A member that is not
// listed here cannot be set from content and is not carried into a copy, which is what scratch is
// there to show.
ENGINE_REGISTER_COMPONENT(ContentFields) {
  t.Field("flag", &ContentFields::flag);
  t.Field("count", &ContentFields::count);
  t.Field("big", &ContentFields::big);
  t.Field("speed", &ContentFields::speed);
  t.Field("precise", &ContentFields::precise);
  t.Field("title", &ContentFields::title);
  t.Field("v2", &ContentFields::v2);
  t.Field("v3", &ContentFields::v3);
  t.Field("v4", &ContentFields::v4);
  t.Field("turn", &ContentFields::turn);
  t.Field("tint", &ContentFields::tint);
  t.Field("alert", &ContentFields::alert);
  t.Field("numbers", &ContentFields::numbers);
  t.Field("words", &ContentFields::words);
  t.Field("patrol", &ContentFields::patrol);
  t.Field("spawn", &ContentFields::spawn);
  t.Field("target", &ContentFields::target);
  t.Field("peer", &ContentFields::peer);
  t.Field("anchor", &ContentFields::anchor);
}

// Base for ContentGuard, used to show that inherited fields and methods are reachable through the
// derived type. The awakes counter is not declared, so a copied component starts it at 0 and
// counts its own Awake calls.
class ContentBase : public engine::Behaviour {
 public:
  int32_t health = 100;
  int awakes = 0;
  void Awake() override { ++awakes; }
  void Heal(int32_t amount) { health += amount; }
};
ENGINE_REGISTER_COMPONENT(ContentBase) {
  t.Field("health", &ContentBase::health);
  // The argument kind is taken from the signature, so content must supply an integer that fits 32
  // bits.
  t.Method("Heal", &ContentBase::Heal);
}

// Declares methods content can bind to, and an event content can wire up.
class ContentGuard : public ContentBase {
 public:
  float alertness = 0;
  // Neither pressed nor lastWord is declared, so a copy starts with 0 and an empty word whatever
  // the original holds. Tests can therefore tell which guard a call reached.
  int pressed = 0;
  std::string lastWord;
  // Holds the calls wired up by content as well as listeners added by code; Invoke runs the
  // content calls first.
  engine::EventBinding onAlarm;
  void Press() { ++pressed; }
  void Say(const std::string& word) { lastWord = word; }
  void SetAlert(float level) { alertness = level; }
};
ENGINE_REGISTER_COMPONENT(ContentGuard) {
  // Brings in health and Heal from the base. They are listed ahead of the fields and methods
  // declared below.
  t.Base<ContentBase>();
  t.Field("alertness", &ContentGuard::alertness);
  t.Field("onAlarm", &ContentGuard::onAlarm);
  t.Method("Press", &ContentGuard::Press);
  t.Method("Say", &ContentGuard::Say);
  t.Method("SetAlert", &ContentGuard::SetAlert);
}

// Runs a runtime over the fixture content folder. Make loads a template by its path without the
// extension and instantiates it, while File builds the full file name that error texts begin with,
// so expected messages can be compared word for word.
class TemplateTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};

  // Gives null when the template cannot be loaded, so that a test can stop at an ASSERT_NE instead
  // of dereferencing nothing.
  static GameObject* Make(const std::string& path) {
    engine::TemplatePtr t = engine::Resources::Load(path);
    if (!t) return nullptr;
    return engine::Instantiate(*t);
  }
  // The child must exist, since the result of Find is dereferenced unchecked. Tests that ask
  // whether a child is there call Find themselves.
  static GameObject& Child(GameObject& go, const char* path) {
    return go.transform().Find(path)->gameObject();
  }
  static std::string File(const std::string& path) {
    return testing_support::FixtureDir("engine") + "/" + path + ".json";
  }
};

// Poses that pass through rotations or parent transforms pick up rounding errors, so they are
// compared by distance. Values stored straight from content are compared exactly.
bool NearV(Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-4f; }

// ---- the format -----------------------------------------------------------------------

TEST_F(TemplateTest, ObjectKeysSetNameTagLayerPoseAndActive) {
  engine::LogCapture cap;
  GameObject* go = Make("Templates/AllFields");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  EXPECT_EQ(go->name(), "Everything");
  EXPECT_EQ(go->tag(), "Enemy");
  EXPECT_EQ(go->layer(), 9);
  EXPECT_TRUE(NearV(go->transform().localPosition(), {1, 2, 3}));
  EXPECT_TRUE(NearV(go->transform().localEulerAngles(), {0, 90, 0}));
  EXPECT_TRUE(NearV(go->transform().localScale(), {2, 2, 2}));  // a number scales all axes
  GameObject& eyes = Child(*go, "Eyes");
  EXPECT_EQ(eyes.tag(), "Untagged");
  EXPECT_FALSE(eyes.activeSelf());
  EXPECT_TRUE(NearV(eyes.transform().localScale(), {1, 2, 3}));
  EXPECT_TRUE(NearV(eyes.transform().localPosition(), {0, 1.5f, 0}));
  EXPECT_EQ(eyes.transform().localRotation(), Quaternion::identity());
}

TEST_F(TemplateTest, FieldValuesOfEveryKindAreRead) {
  GameObject* go = Make("Templates/AllFields");
  ASSERT_NE(go, nullptr);
  auto* f = go->GetComponent<ContentFields>();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->count, -4);
  // The number is 2^53 + 1. Read through a double it would become 9007199254740992 and this
  // comparison would fail.
  EXPECT_EQ(f->big, 9007199254740993);  // past double precision: read as an integer
  // 2.25 here and 0.125 below are exact in binary, so plain equality is enough.
  EXPECT_EQ(f->speed, 2.25f);
  EXPECT_EQ(f->precise, 0.125);
  EXPECT_EQ(f->title, "Guard Post");
  EXPECT_EQ(f->v2, (engine::Vector2{1, 2}));
  EXPECT_EQ(f->v3, (Vector3{1, 2, 3}));  // the {"x", "y", "z"} form
  EXPECT_EQ(f->v4, (engine::Vector4{1, 2, 3, 4}));
  EXPECT_TRUE(NearV(f->turn.eulerAngles(), {0, 0, 90}));  // [x, y, z, w]
  EXPECT_EQ(f->tint, (Color{1, 0, 0, 128.0f / 255.0f}));
  EXPECT_EQ(f->alert, ContentAlert::Alarmed);
  EXPECT_EQ(f->numbers, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(f->words, (std::vector<std::string>{"left", "right"}));
  EXPECT_EQ(f->patrol.route, "North");
  EXPECT_EQ(f->patrol.laps, 3);
  ASSERT_NE(f->spawn, nullptr);
  // Pointer equality: loading the same path again has to give the same template, not a second
  // parse of the file.
  EXPECT_EQ(f->spawn, engine::Resources::Load("Templates/Map"));

  // Eyes carries the same component with the alternative spellings of several values, plus fields
  // left at their defaults.
  auto* e = Child(*go, "Eyes").GetComponent<ContentFields>();
  EXPECT_FALSE(e->enabled());
  EXPECT_EQ(e->alert, ContentAlert::Suspicious);          // by number
  EXPECT_EQ(e->tint, (Color{0, 1, 0, 1}));                // [r, g, b]
  EXPECT_TRUE(NearV(e->turn.eulerAngles(), {90, 0, 0}));  // Euler angles
  EXPECT_EQ(e->title, "untitled");                        // absent: the default
}

TEST_F(TemplateTest, ReferencesAreRelativeToTheTemplateRoot) {
  GameObject* go = Make("Templates/AllFields");
  auto* f = go->GetComponent<ContentFields>();
  GameObject& eyes = Child(*go, "Eyes");
  EXPECT_EQ(f->target.get(), &eyes);
  // A component reference has to land on the component itself, not just on the object that owns
  // it.
  EXPECT_EQ(f->peer.get(), eyes.GetComponent<ContentFields>());
  EXPECT_EQ(f->anchor.get(), &go->transform());  // "." is the root
}

TEST_F(TemplateTest, NestedTemplateInstanceTakesOverridesAndKeepsItsOwnReferences) {
  GameObject* outer = Make("Templates/Outer");
  ASSERT_NE(outer, nullptr);
  GameObject& wing = Child(*outer, "Wing");
  EXPECT_TRUE(NearV(wing.transform().localPosition(), {5, 0, 0}));
  auto guards = wing.GetComponents<ContentGuard>();
  ASSERT_EQ(guards.size(), 1u);  // the entry overrides the instance's component
  // 50 replaces the default health of 100 on the one guard that is there.
  EXPECT_EQ(guards[0]->health, 50);
  EXPECT_EQ(guards[0]->alertness, 0.5f);
  EXPECT_NE(wing.transform().Find("Extra"), nullptr);
  GameObject& core = Child(*outer, "Wing/Core");
  // "." inside the nested template is the nested root.
  EXPECT_EQ(core.GetComponent<ContentFields>()->target.get(), &wing);
  // A reference in the outer template can reach into the nested instance, so it must be resolved
  // once the nested objects exist.
  EXPECT_EQ(outer->GetComponent<ContentFields>()->peer.get(), core.GetComponent<ContentFields>());
}

// The pose passed to Instantiate is in world space, even with a parent. The parent stands at (10,
// 0, 0), so the world position (10, 0, 5) becomes the local position (0, 0, 5). Half a turn about
// y takes forward from (0, 0, 1) to (0, 0, -1).
TEST_F(TemplateTest, InstantiateAtAPoseUnderAParent) {
  GameObject* parent = GameObject::Create("Holder");
  parent->transform().SetPosition({10, 0, 0});
  GameObject* go = engine::Instantiate(*engine::Resources::Load("Templates/Map"), Vector3{10, 0, 5},
                                       Quaternion::Euler(0, 180, 0), &parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->transform().parent(), &parent->transform());
  EXPECT_TRUE(NearV(go->transform().position(), {10, 0, 5}));
  EXPECT_TRUE(NearV(go->transform().localPosition(), {0, 0, 5}));
  EXPECT_TRUE(NearV(go->transform().forward(), {0, 0, -1}));
}

// ---- errors name the file, the object and the field; the default stays -------------

TEST_F(TemplateTest, ContentErrorsNameFileObjectAndFieldAndKeepTheDefaults) {
  engine::LogCapture cap;
  GameObject* go = Make("Templates/Broken");
  ASSERT_NE(go, nullptr);
  const std::string file = File("Templates/Broken") + ": ";
  const std::string comp = file + "object 'Broken', component 'ContentFields'";
  // Full texts, since file, object path, component and field are all part of what is promised.
  // Objects below the root are named by their path, as in 'Broken/Kid'.
  const std::string expected[] = {
      file + "object 'Broken': unknown key 'colour'",
      file + "object 'Broken': unknown component type 'NoSuchComponent'",
      comp + ", field 'speed': expected a number, got a string; keeping the default",
      comp + ", field 'count': expected an integer, got a number; keeping the default",
      comp + ": unknown field 'nosuch' of ContentFields",
      comp + ", field 'alert': unknown ContentAlert value 'Panicked'; keeping the default",
      comp + ", field 'v3': expected [x, y, z], got an array; keeping the default",
      comp + ", field 'target': reference {\"ref\":\"Missing\"} names no object; left empty",
      file +
          "object 'Broken/Kid': layer: expected a layer number 0-31 or a layer name, got "
          "\"NoLayer\"",
      file +
          "object 'Broken/Kid', component 'ContentFields', field 'count': integer 99999999999 out "
          "of the "
          "32-bit range; keeping the default",
      file +
          "object 'Broken/Kid', component 'ContentFields', field 'peer': object 'Broken' has no "
          "ContentGuard; left empty",
  };
  for (const auto& text : expected)
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, text)) << text;
  // Together with the loop above this rules out extra errors: each expected text is present, and
  // there are no more errors than texts.
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), std::size(expected));

  // Loading went on: what was valid is read, the rest kept its default.
  auto* f = go->GetComponent<ContentFields>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->title, "still read");
  EXPECT_EQ(f->speed, 1.5f);
  EXPECT_EQ(f->count, 7);
  EXPECT_EQ(f->alert, ContentAlert::Calm);
  EXPECT_EQ(f->v3, Vector3{});
  // A reference that names no object ends up empty rather than pointing at something else.
  EXPECT_FALSE(f->target);
  GameObject& kid = Child(*go, "Kid");
  EXPECT_EQ(kid.layer(), 0);
  EXPECT_EQ(kid.GetComponent<ContentFields>()->count, 7);
  EXPECT_FALSE(kid.GetComponent<ContentFields>()->peer);
}

// Each rejected number is one that a careless conversion would hide. 4294967304 is 2^32 + 8, so
// cutting it to 32 bits would give 8, a valid layer and a plausible count. 3.5e38 lies just above
// the largest float, about 3.4028e38.
TEST_F(TemplateTest, NumbersThatDoNotFitTheirFieldAreErrorsAndDefaultsStay) {
  engine::LogCapture cap;
  GameObject* go = Make("Templates/TooBig");
  ASSERT_NE(go, nullptr);
  const std::string file = File("Templates/TooBig") + ": ";
  const std::string root = file + "object 'TooBig'";
  const std::string fields = root + ", component 'ContentFields', field ";
  const std::string alarm = root + ", component 'ContentGuard', field 'onAlarm'";
  const std::string tooBig = " is out of the float range; keeping the default";
  // A bad array element is named by its index after the field, a bad event call by its index in
  // the event followed by "arg". For calls the text ends differently, because there is no default
  // argument to fall back on.
  const std::string expected[] = {
      root + ": position: number 1e+39" + tooBig,
      root + ": rotation: number -1e+39" + tooBig,
      root + ": scale: number 1e+39" + tooBig,
      root + ": layer: expected a layer number 0-31 or a layer name, got 4294967304",
      fields + "'speed': number 1e+39" + tooBig,
      fields + "'v2': number 1e+39" + tooBig,
      fields + "'v3': number -1e+39" + tooBig,
      fields + "'v4': number 3.5e+38" + tooBig,
      fields + "'turn': number 1e+39" + tooBig,
      fields + "'tint': number 1e+39" + tooBig,
      fields + "'count': integer 4294967304 out of the 32-bit range; keeping the default",
      fields + "'numbers'[1]: integer 4294967304 out of the 32-bit range; keeping the default",
      alarm + "[0]: arg: integer 4294967304 out of the 32-bit range; the call is left out",
      alarm + "[1]: arg: number 1e+39 is out of the float range; the call is left out",
      file + "object 'TooBig/Kid': scale: number 1e+39" + tooBig,
      file + "object 'TooBig/Kid': position: number 1e+39" + tooBig,
  };
  for (const auto& text : expected)
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, text)) << text;
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), std::size(expected));

  EXPECT_EQ(go->transform().localPosition(), Vector3{});
  EXPECT_EQ(go->transform().localScale(), Vector3::one());
  EXPECT_EQ(go->transform().localRotation(), Quaternion{});
  EXPECT_EQ(go->layer(), 0);
  auto* f = go->GetComponent<ContentFields>();
  EXPECT_EQ(f->title, "still read");
  EXPECT_EQ(f->speed, 1.5f);
  EXPECT_EQ(f->v2, engine::Vector2{});
  EXPECT_EQ(f->v3, Vector3{});
  EXPECT_EQ(f->v4, engine::Vector4{});
  EXPECT_EQ(f->turn, Quaternion{});
  EXPECT_EQ(f->tint, Color::white());
  EXPECT_EQ(f->count, 7);
  EXPECT_EQ(f->precise, 1e39);  // a double holds it
  // A rejected element does not shorten the list: its slot stays, holding the element type's
  // default of 0.
  EXPECT_EQ(f->numbers, (std::vector<int32_t>{1, 0}));
  GameObject& kid = Child(*go, "Kid");
  EXPECT_EQ(kid.transform().localScale(), Vector3::one());
  EXPECT_EQ(kid.transform().localPosition(), Vector3{});
  // Only the call whose argument fits was kept.
  auto* guard = go->GetComponent<ContentGuard>();
  guard->onAlarm.Invoke();
  // The call that was kept adds 5 to the starting health of 100. Alertness stays 0 because the
  // call whose float argument was out of range was never added.
  EXPECT_EQ(guard->health, 105);
  EXPECT_EQ(guard->alertness, 0.0f);
}

TEST_F(TemplateTest, RecordFieldsThatDoNotFitAreErrorsNamingTheSourceAndTheField) {
  const engine::RecordType* type = engine::TypeRegistry::Instance().Find<ContentFields>();
  ASSERT_NE(type, nullptr);
  // The component is used as a bare record here, without a GameObject. Its constructor's defaults
  // are what rejected fields must keep.
  ContentFields record;
  std::string error;
  std::vector<std::string> fieldErrors;
  // Keys are read in name order.
  ASSERT_TRUE(engine::RecordFromJson(R"({"count": 4294967304, "speed": -1e39, "title": "kept"})",
                                     *type, &record, "save.json", error, &fieldErrors))
      << error;
  EXPECT_EQ(fieldErrors,
            (std::vector<std::string>{
                "save.json: ContentFields, field 'count': integer 4294967304 out of the 32-bit "
                "range; keeping the default",
                "save.json: ContentFields, field 'speed': number -1e+39 is out of the float "
                "range; keeping the default"}));
  EXPECT_EQ(record.speed, 1.5f);
  EXPECT_EQ(record.count, 7);
  EXPECT_EQ(record.title, "kept");
}

// The template remembers that its errors were reported, so spawning a faulty template many times
// does not flood the log.
TEST_F(TemplateTest, ErrorsAreReportedOnTheFirstBuildOnly) {
  engine::LogCapture cap;
  ASSERT_NE(Make("Templates/Broken"), nullptr);
  const size_t first = cap.Count(engine::LogLevel::Error);
  // Without this check the test would also pass if no errors were logged at all.
  EXPECT_GT(first, 0u);
  ASSERT_NE(Make("Templates/Broken"), nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), first);
}

TEST_F(TemplateTest, MalformedInternalReferenceFormsNameNoObjectInsteadOfThrowing) {
  engine::LogCapture cap;
  // Declared outside the macro because EXPECT_NO_THROW wraps its statement in a block of its own,
  // and the result is needed afterwards.
  GameObject* go = nullptr;
  EXPECT_NO_THROW(go = Make("Templates/HashRef"));
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->GetComponent<ContentFields>()->target);
  const std::string comp =
      File("Templates/HashRef") + ": object 'Hashes', component 'ContentFields'";
  // The reference has a "#" key whose text is no number. It goes down the same path as a missing
  // name: an error that quotes the reference, and an empty field.
  EXPECT_TRUE(cap.Contains(
      engine::LogLevel::Error,
      comp + ", field 'target': reference {\"#\":\"zz\"} names no object; left empty"));
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   comp + ", field 'peer': reference {\"live\":0} names no object; left empty"));
}

TEST_F(TemplateTest, TemplateThatContainsItselfIsLeftOutWithAnError) {
  engine::LogCapture cap;
  GameObject* loop = Make("Templates/Loop");
  ASSERT_NE(loop, nullptr);
  // The one child is Fine. The entry that would instance Loop again is dropped whole, leaving no
  // empty object in its place.
  EXPECT_EQ(loop->transform().childCount(), 1);
  EXPECT_NE(loop->transform().Find("Fine"), nullptr);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           File("Templates/Loop") +
                               ": object 'Loop': template \"Templates/Loop\" contains "
                               "itself; left out"));
  // Through another template too.
  GameObject* a = Make("Templates/LoopA");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->transform().Find("LoopB"), nullptr);
  // LoopB is built, but its entry for LoopA is left out because LoopA is already being built
  // around it.
  EXPECT_EQ(a->transform().Find("LoopB")->childCount(), 0);
  // The file named is LoopB's, where the offending entry stands, while the object path starts at
  // the outermost root, LoopA.
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           File("Templates/LoopB") +
                               ": object 'LoopA/LoopB': template \"Templates/LoopA\" "
                               "contains itself; left out"));
}

// Chains of templates, each instancing the next, written to a fresh content folder.
class TemplateChainTest : public ::testing::Test {
 protected:
  TemplateChainTest() : dir_(testing_support::MakeTempDir("chain")) {}
  // Runs before the members are destroyed, so the folder goes while the runtime still exists.
  ~TemplateChainTest() override { std::filesystem::remove_all(dir_); }

  // Chain/0 .. Chain/<links - 1>; in each, the entry instancing the next sits under
  // `depth` plain children.
  void WriteChain(int links, int depth) {
    std::filesystem::create_directories(dir_ + "/Chain");
    for (int i = 0; i < links; ++i) {
      // The last link instances nothing, so its entry is empty and the chain ends there.
      std::string next =
          i + 1 < links ? "{\"template\": \"Chain/" + std::to_string(i + 1) + "\"}" : "";
      std::string node = next;
      // Wraps from the inside out, so each pass adds one parent. With links 2 and depth 1, Chain/0
      // holds Link 0 / d / an entry for Chain/1, and Chain/1 holds Link 1 / d, where d has no
      // children.
      for (int d = 0; d < depth; ++d)
        node = "{\"name\": \"d\"" + (node.empty() ? "" : ", \"children\": [" + node + "]") + "}";
      // The stream closes at the end of this statement, so each file is complete before any test
      // loads the chain.
      std::ofstream(dir_ + "/Chain/" + std::to_string(i) + ".json")
          << "{\"name\": \"Link " << i << "\""
          << (node.empty() ? "" : ", \"children\": [" + node + "]") << "}";
    }
  }
  std::string File(int link) const { return dir_ + "/Chain/" + std::to_string(link) + ".json"; }

  // Must stay declared before rt: members are initialized in declaration order, and the runtime's
  // options are built from this path.
  std::string dir_;
  engine::Runtime rt{testing_support::QuietOptions(dir_)};
};

TEST_F(TemplateChainTest, ChainAsDeepAsAllowedIsBuiltWhole) {
  WriteChain(engine::kMaxTemplateNesting, 0);
  engine::LogCapture cap;
  GameObject* go = engine::Instantiate(*engine::Resources::Load("Chain/0"));
  ASSERT_NE(go, nullptr);
  // Find searches below the object it is called on, so the path leaves out the root, Link 0. The
  // entries give no name of their own, so each instance is called what its template's root is
  // called.
  std::string path = "Link 1";
  for (int i = 2; i < engine::kMaxTemplateNesting; ++i) path += "/Link " + std::to_string(i);
  EXPECT_NE(go->transform().Find(path), nullptr) << path;
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

TEST_F(TemplateChainTest, ChainDeeperThanAllowedIsCutWithAnErrorNamingTheEntry) {
  // One link more than the limit, so exactly one entry, the one for the final file, has to be
  // refused.
  WriteChain(engine::kMaxTemplateNesting + 1, 0);
  engine::LogCapture cap;
  GameObject* go = engine::Instantiate(*engine::Resources::Load("Chain/0"));
  ASSERT_NE(go, nullptr);
  const int last = engine::kMaxTemplateNesting - 1;  // the deepest link built
  std::string path = "Link 0";
  for (int i = 1; i <= last; ++i) path += "/Link " + std::to_string(i);
  // The error text needs the path including the root, but Find needs it without, hence the cut
  // after "Link 0/".
  Transform* deepest = go->transform().Find(path.substr(std::string("Link 0/").size()));
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->childCount(), 0);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           File(last) + ": object '" + path + "': template \"Chain/" +
                               std::to_string(last + 1) + "\" would nest templates more than " +
                               std::to_string(engine::kMaxTemplateNesting) + " deep; left out"));
  // The links above the cut are built without complaint, and the cut itself is reported once.
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1u);
}

// The JSON depth works out as 1 for the root object and 2 for each child below it, an array and an
// object. Thirty children reach 61 and the instancing entry 63; one more child would need 65,
// beyond the 64 levels.
TEST_F(TemplateChainTest, DeepestAllowedTreeIsBuiltAndTornDown) {
  // Each link as deep as a file may nest: in 64 levels of JSON, 30 children under the root
  // and the entry instancing the next link under them.
  WriteChain(engine::kMaxTemplateNesting, 30);
  engine::LogCapture cap;
  GameObject* go = engine::Instantiate(*engine::Resources::Load("Chain/0"));
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  int depth = 0;
  // Following the first child is enough to measure the tree, since no object in the chain has more
  // than one.
  for (Transform* t = &go->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  // 31 levels from each link's root to the next one's, 30 under the last.
  EXPECT_EQ(depth, engine::kMaxTemplateNesting * 31 - 1);
  // No expectation follows: the test passes if destroying a tree this deep, and the frame after
  // it, run to completion.
  engine::Destroy(go);
  rt.Frame();
}

// The loop check concerns templates being built around the current one, not those used earlier in
// the same build, so siblings may repeat a template.
TEST_F(TemplateTest, SameTemplateTwiceSideBySideIsNotALoop) {
  engine::LogCapture cap;
  GameObject* twice = Make("Templates/Twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_NE(twice->transform().Find("Left/Exit"), nullptr);
  EXPECT_NE(twice->transform().Find("Right/Exit"), nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

TEST_F(TemplateTest, WrongKindsOfObjectKeysAreErrorsAndDefaultsStay) {
  engine::LogCapture cap;
  GameObject* go = nullptr;
  EXPECT_NO_THROW(go = Make("Templates/BadName"));
  ASSERT_NE(go, nullptr);
  // A name that is not a string is treated as absent, and the object gets the default name.
  EXPECT_EQ(go->name(), "GameObject");
  ASSERT_EQ(go->transform().childCount(), 1);
  GameObject& kid = go->transform().GetChild(0)->gameObject();
  EXPECT_EQ(kid.name(), "GameObject");
  EXPECT_EQ(kid.tag(), "Untagged");
  const std::string file = File("Templates/BadName") + ": ";
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error, file + "object 'GameObject': name: expected a string"));
  // Object paths in messages are made of the names actually in use, so a nameless child of a
  // nameless root reads 'GameObject/GameObject'.
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + "object 'GameObject/GameObject': name: expected a string"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + "object 'GameObject/GameObject': tag: expected a string"));
}

TEST_F(TemplateTest, UnreadableTemplatesAreErrorsNamingTheFile) {
  // A null error marks a text that must parse; otherwise the result must be null and the message
  // must be logged.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[1, 2]", "inline.json: expected a JSON object at the top"},
      {"{\"objects\": 3}", nullptr},  // fine as a template (an unknown key is reported at build)
      {"{\"name\": \"a\", \"name\": \"b\"}",
       "inline.json: line 1, column 15: duplicate key 'name'"},
  };
  for (auto& c : cases) {
    engine::LogCapture cap;
    engine::TemplatePtr t = engine::ParseTemplateText(c.text, "inline.json", false);
    if (c.error) {
      EXPECT_EQ(t, nullptr);
      EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, c.error)) << c.text;
    } else {
      EXPECT_NE(t, nullptr);
    }
  }
  engine::LogCapture cap;
  // The last argument says the text is a scene. The same text passed as a template above, but a
  // scene requires "objects" to be an array, and here it is a number.
  EXPECT_EQ(engine::ParseTemplateText("{\"objects\": 3}", "scene.json", true), nullptr);
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error, "scene.json: a scene file needs an \"objects\" array"));
}

// ---- rule 22 --------------------------------------------------------------------------

using DeclaredFieldsAndMethods = TemplateTest;

// The suite name is an alias of TemplateTest, so it shares that fixture while its tests are listed
// under their own heading.
TEST_F(DeclaredFieldsAndMethods, TypeDeclaresItsFieldsAndMethodsIncludingTheBases) {
  const engine::RecordType* type = engine::TypeRegistry::Instance().Find<ContentGuard>();
  ASSERT_NE(type, nullptr);
  std::vector<std::string> fields, methods;
  for (auto& f : type->AllFields()) fields.push_back(f.name);
  for (auto& m : type->AllMethods()) methods.push_back(m.name);
  // The order matters: the base's members first, then the type's own, each in the order they were
  // registered.
  EXPECT_EQ(fields, (std::vector<std::string>{"health", "alertness", "onAlarm"}));
  EXPECT_EQ(methods, (std::vector<std::string>{"Heal", "Press", "Say", "SetAlert"}));
  EXPECT_EQ(type->FindMethod("Say")->arg, engine::ArgKind::String);
  EXPECT_EQ(type->FindField("health")->type->kind, engine::FieldKind::Int);
  // Looking up an undeclared name gives null, so callers can test for it.
  EXPECT_EQ(type->FindField("nothing"), nullptr);
}

TEST_F(DeclaredFieldsAndMethods, ContentBindsAnEventToMethodsByNameWithArguments) {
  GameObject* panel = Make("Templates/Panel");
  ASSERT_NE(panel, nullptr);
  auto* owner = panel->GetComponent<ContentGuard>();
  auto* button = Child(*panel, "Button").GetComponent<ContentGuard>();
  // The listener records what it sees at the moment it runs. Reading pressed as 1 proves that the
  // content call to Press had already happened; the opposite order would record 0.
  std::vector<std::string> order;
  owner->onAlarm.AddListener(
      [&] { order.push_back("code listener saw " + std::to_string(button->pressed)); });
  owner->onAlarm.Invoke();
  EXPECT_EQ(button->pressed, 1);
  EXPECT_EQ(button->lastWord, "hello");
  // Heal adds 5 to the default 100.
  EXPECT_EQ(owner->health, 105);  // a base class's method
  EXPECT_EQ(button->alertness, 0.75f);
  EXPECT_EQ(order, (std::vector<std::string>{"code listener saw 1"}));  // content calls first
}

// An unknown method is reported twice over: when the template is built, and again on each Invoke
// that reaches the call. Unlike a call whose argument does not fit, it is not dropped from the
// event.
TEST_F(DeclaredFieldsAndMethods, UnknownMethodIsAContentErrorAndTheOtherCallsStillWork) {
  engine::LogCapture cap;
  GameObject* panel = Make("Templates/BadPanel");
  ASSERT_NE(panel, nullptr);
  const std::string where =
      File("Templates/BadPanel") + ": object 'BadPanel', component 'ContentGuard', field 'onAlarm'";
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   where + "[0]: no component of 'BadPanel/Button' declares method 'Explode'"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, where + "[1]: event target names no object"));
  // Drops the errors from the build, so that what is checked next can come from Invoke alone.
  cap.Clear();
  panel->GetComponent<ContentGuard>()->onAlarm.Invoke();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "EventBinding: Button (engine::GameObject) has no method 'Explode'"));
  // A failing call does not stop the event: the working one still reaches the button, once.
  EXPECT_EQ(Child(*panel, "Button").GetComponent<ContentGuard>()->pressed, 1);
}

// ---- rule 23 --------------------------------------------------------------------------

class LiveCopies : public TemplateTest {
 protected:
  // Squad (fields, guard) / Leader (fields, fields, guard); Base (fields, guard) outside the tree.
  GameObject* squad = GameObject::Create("Squad");
  // These initializers run in declaration order after the base fixture is constructed, so the
  // runtime already exists, and squad exists before leader is parented to it.
  GameObject* leader = GameObject::Create("Leader", &squad->transform());
  GameObject* base = GameObject::Create("Base");
  ContentFields* root = squad->AddComponent<ContentFields>();
  ContentGuard* rootGuard = squad->AddComponent<ContentGuard>();
  ContentFields* first = leader->AddComponent<ContentFields>();
  // A second component of the same type on one object, so that a remap that looks up by type alone
  // would pick the wrong one.
  ContentFields* second = leader->AddComponent<ContentFields>();
  ContentGuard* leaderGuard = leader->AddComponent<ContentGuard>();
  ContentFields* outside = base->AddComponent<ContentFields>();
  ContentGuard* outsideGuard = base->AddComponent<ContentGuard>();

  // Gives the original values that differ from the defaults, so a field that was not copied shows
  // up. References are mixed on purpose: some point inside the squad tree, which a copy must
  // redirect, and some to Base, which it must leave alone.
  void SetUp() override {
    squad->transform().SetPosition({3, 0, 4});
    leader->transform().SetLocalPosition({1, 0, 0});
    root->speed = 9;
    root->title = "squad";
    root->numbers = {4, 5};
    root->patrol = {"East", 2};
    root->alert = ContentAlert::Suspicious;
    root->tint = Color{0, 0, 1, 1};
    root->spawn = engine::Resources::Load("Templates/Map");
    root->scratch = 42;
    root->target = leader;
    root->peer = second;  // the second component of its type on Leader
    root->anchor = &squad->transform();
    first->peer = outside;
    first->target = base;
    // Checks that a component's enabled state is copied along with its fields.
    second->SetEnabled(false);
    second->title = "second";
    // The first call targets a component inside the tree, the second one outside it. Neither
    // passes an argument.
    rootGuard->onAlarm.calls.push_back({Ref<engine::Object>(leaderGuard), "Press", {}});
    rootGuard->onAlarm.calls.push_back({Ref<engine::Object>(outsideGuard), "Press", {}});
    engine::MethodArg word;
    word.kind = engine::ArgKind::String;
    word.s = "copy";
    // Targets the object rather than a component, so the method has to be found among the object's
    // components when the event runs.
    rootGuard->onAlarm.calls.push_back({Ref<engine::Object>(leader), "Say", word});
  }
};

TEST_F(LiveCopies, CopyCarriesDeclaredFieldsOnly) {
  GameObject* copy = engine::Instantiate(*squad);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Squad(Clone)");
  // A copy made without a parent stands at the top of the scene.
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_TRUE(NearV(copy->transform().position(), {3, 0, 4}));
  auto* c = copy->GetComponent<ContentFields>();
  EXPECT_EQ(c->speed, 9.0f);
  EXPECT_EQ(c->title, "squad");
  EXPECT_EQ(c->numbers, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(c->patrol.route, "East");
  EXPECT_EQ(c->patrol.laps, 2);
  EXPECT_EQ(c->alert, ContentAlert::Suspicious);
  EXPECT_EQ(c->tint, (Color{0, 0, 1, 1}));
  EXPECT_EQ(c->spawn, root->spawn);
  // The original holds 42, but scratch is not declared, so the copy has the constructor's 0.
  EXPECT_EQ(c->scratch, 0);
  auto copies = copy->transform().Find("Leader")->gameObject().GetComponents<ContentFields>();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_FALSE(copies[1]->enabled());
  EXPECT_EQ(copies[1]->title, "second");
  // Awake ran inside the call.
  EXPECT_EQ(copy->GetComponent<ContentGuard>()->awakes, 1);
}

TEST_F(LiveCopies, ReferencesInsideTheTreeAreRemappedAndOutsideOnesKept) {
  GameObject* copy = engine::Instantiate(*squad);
  ASSERT_NE(copy, nullptr);
  GameObject* copyLeader = &copy->transform().Find("Leader")->gameObject();
  auto copies = copyLeader->GetComponents<ContentFields>();
  ASSERT_EQ(copies.size(), 2u);
  auto* c = copy->GetComponent<ContentFields>();
  EXPECT_EQ(c->target.get(), copyLeader);
  // Matching must go by position among the components, because Leader has two of this type.
  EXPECT_EQ(c->peer.get(), copies[1]) << "the second component, not the first of its type";
  EXPECT_EQ(c->anchor.get(), &copy->transform());
  // Base is not part of the copied tree, so the copy refers to the same Base as the original does.
  EXPECT_EQ(copies[0]->peer.get(), outside);
  EXPECT_EQ(copies[0]->target.get(), base);
  // The original is untouched.
  EXPECT_EQ(root->target.get(), leader);
  EXPECT_EQ(root->peer.get(), second);
}

TEST_F(LiveCopies, EventBindingTargetsAreRemappedLikeFields) {
  engine::LogCapture cap;
  GameObject* copy = engine::Instantiate(*squad);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  GameObject* copyLeader = &copy->transform().Find("Leader")->gameObject();
  auto* copyGuard = copyLeader->GetComponent<ContentGuard>();
  const auto& calls = copy->GetComponent<ContentGuard>()->onAlarm.calls;
  // All calls are copied in order, including the one whose target lies outside the tree.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].target.get(), copyGuard);
  EXPECT_EQ(calls[1].target.get(), outsideGuard);
  EXPECT_EQ(calls[2].target.get(), copyLeader);

  // Invoking the copy's event must press the copy's leader and leave the original leader at 0. The
  // outside guard is shared, so it is pressed as well.
  copy->GetComponent<ContentGuard>()->onAlarm.Invoke();
  EXPECT_EQ(copyGuard->pressed, 1);
  EXPECT_EQ(leaderGuard->pressed, 0);
  EXPECT_EQ(outsideGuard->pressed, 1);
  // Say was aimed at the Leader object, so this also shows that the string argument came across
  // with the call.
  EXPECT_EQ(copyGuard->lastWord, "copy");
  EXPECT_EQ(leaderGuard->lastWord, "");
}

TEST_F(LiveCopies, CopyOfAComponentReturnsTheMatchingComponentOfTheCopy) {
  // Copying a component copies the object it sits on, with all its components, and returns the
  // counterpart of the one passed in: the second of its type here, at index 1.
  ContentFields* copied = engine::Instantiate(*second, Vector3{0, 0, 0}, Quaternion::identity());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, second);
  EXPECT_EQ(copied->title, "second");
  EXPECT_EQ(copied->gameObject().name(), "Leader(Clone)");
  EXPECT_EQ(copied->gameObject().GetComponents<ContentFields>()[1], copied);
}

// Awake is put off until the copy is first activated, and then runs once. Running it during
// Instantiate would wake an object that its owner had switched off.
TEST_F(LiveCopies, CopyOfAnInactiveObjectStaysInactiveAndAsleep) {
  squad->SetActive(false);
  GameObject* copy = engine::Instantiate(*squad);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->GetComponent<ContentGuard>()->awakes, 0);
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<ContentGuard>()->awakes, 1);
}

TEST_F(LiveCopies, CopyUnderAParentKeepsTheLocalPose) {
  GameObject* holder = GameObject::Create("Holder");
  holder->transform().SetPosition({0, 10, 0});
  // With a parent but no pose, the local pose is what is carried over. Leader's (1, 0, 0) under a
  // holder at (0, 10, 0) gives the world position (1, 10, 0), although the original stands at (4,
  // 0, 4).
  GameObject* copy = engine::Instantiate(*leader, &holder->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  EXPECT_TRUE(NearV(copy->transform().localPosition(), {1, 0, 0}));
  EXPECT_TRUE(NearV(copy->transform().position(), {1, 10, 0}));
}

// ---- dumps ----------------------------------------------------------------------------

TEST_F(TemplateTest, DumpShowsDeclaredFieldsAndReadableReferences) {
  GameObject* go = Make("Templates/AllFields");
  std::string dump = engine::DumpObject(*go);
  EXPECT_NE(dump.find("\"title\": \"Guard Post\""), std::string::npos) << dump;
  // A reference is written as the target's path and type, which stays readable and the same from
  // run to run.
  EXPECT_NE(dump.find("\"target\": \"Everything/Eyes (engine::GameObject)\""), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"type\": \"ContentFields\""), std::string::npos);
  // No memory address may appear in a dump, since addresses change between runs.
  EXPECT_EQ(dump.find("0x"), std::string::npos);
}

}  // namespace
