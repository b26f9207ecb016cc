// Conformance tests for readable type names and the text forms built from them (rule 24).

#include "engine/core/type_name.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace GameMessages {
// Sits in a named namespace, whose prefix must survive in the type name, unlike the anonymous one
// around the types below.
struct InternetMessage {};
}  // namespace GameMessages

namespace {

using engine::GameObject;

class NamedProbe : public engine::Behaviour {
 public:
  int spins = 0;
};
// Registration is what lets the registry test look the type up by its name.
ENGINE_REGISTER_COMPONENT(NamedProbe) { t.Field("spins", &NamedProbe::spins); }

// A type of its own, so the log test can tell whether the thrown type is named or its standard
// base.
struct DoorJammed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class JammedDoor : public engine::Behaviour {
 public:
  void Update() override { throw DoorJammed("the door is stuck"); }
};

// Used just for its name, to show that the anonymous namespace is removed inside template
// arguments too.
template <class T>
struct Box {};

class TypeNameTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
};

using ReadableTypeNames = TypeNameTest;

TEST_F(ReadableTypeNames, NamesAreTheSourceSpellingWithoutTheAnonymousNamespace) {
  struct Case {
    std::string_view actual;
    const char* expected;
  } cases[] = {
      {engine::TypeName<NamedProbe>(), "NamedProbe"},
      {engine::TypeName<engine::Transform>(), "engine::Transform"},
      {engine::TypeName<GameMessages::InternetMessage>(), "GameMessages::InternetMessage"},
      {engine::TypeName<Box<NamedProbe>>(), "Box<NamedProbe>"},
      {engine::TypeName<std::runtime_error>(), "std::runtime_error"},
  };
  // A string_view compared with a C string compares the characters, not the addresses.
  for (auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(ReadableTypeNames, ShortNameDropsTheNamespacesButNotTemplateArguments) {
  EXPECT_EQ(engine::ShortTypeName("engine::Transform"), "Transform");
  EXPECT_EQ(engine::ShortTypeName("GameMessages::InternetMessage"), "InternetMessage");
  EXPECT_EQ(engine::ShortTypeName("Enemy"), "Enemy");
  // Cutting at the last "::" would leave "Enemy>"; the qualifier has to be looked for before the
  // template bracket.
  EXPECT_EQ(engine::ShortTypeName("engine::Ref<game::Enemy>"), "Ref<game::Enemy>");
}

TEST_F(ReadableTypeNames, NamesAreStableForTheWholeProcess) {
  std::string_view first = engine::TypeName<NamedProbe>();
  std::string_view again = engine::TypeNameOf(typeid(NamedProbe));
  // Comparing data() checks that both lookups return the same storage, not merely equal text.
  EXPECT_EQ(first.data(), again.data());  // one cached text, never rebuilt
  {
    // A second runtime comes and goes inside the block while the first one lives; the name must
    // not depend on either.
    engine::Runtime other(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
    EXPECT_EQ(engine::TypeName<NamedProbe>(), "NamedProbe");
  }
}

TEST_F(ReadableTypeNames, RegisteredTypesAreFoundByFullOrShortName) {
  const engine::RecordType* byName = engine::TypeRegistry::Instance().Find("NamedProbe");
  // Stops the test on null, because the name is read through this pointer below.
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, engine::TypeRegistry::Instance().Find<NamedProbe>());
  EXPECT_EQ(byName->name, "NamedProbe");
}

TEST_F(ReadableTypeNames, ObjectTextIsNameThenTypeInBrackets) {
  GameObject* go = engine::GameObject::Create("Front Door");
  auto* probe = go->AddComponent<NamedProbe>();
  EXPECT_EQ(go->ToString(), "Front Door (engine::GameObject)");
  // A component has no name of its own in this text: it shows its object's name, then its own
  // type.
  EXPECT_EQ(probe->ToString(), "Front Door (NamedProbe)");
  EXPECT_EQ(go->transform().ToString(), "Front Door (engine::Transform)");
  EXPECT_EQ(probe->GetTypeName(), "NamedProbe");
  // The singleton convention names the holder object after the type.
  GameObject* holder =
      engine::GameObject::Create("(singleton) " + std::string(engine::TypeName<NamedProbe>()));
  EXPECT_EQ(holder->name(), "(singleton) NamedProbe");
}

TEST_F(ReadableTypeNames, FailureTextIsTypeColonMessage) {
  // The capture must exist before the frame that throws. The exception from Update is expected to
  // end up as a log entry, so Frame() returns normally and the check below is reached.
  engine::LogCapture cap;
  engine::GameObject::Create("Door")->AddComponent<JammedDoor>();
  rt.Frame();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "DoorJammed: the door is stuck"));
}

}  // namespace
