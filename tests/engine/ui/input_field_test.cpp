// Text entry: focus, typed text, editing keys and the end of an edit.

#include <gtest/gtest.h>

#include "engine/input/text_input.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// A field built on a box with a stretched text label is driven through the same queues that real
// input uses, and its callbacks are recorded. A tap gives it focus, Type() and Key() queue input
// and step frames, and the tests then compare the field's text with the values and ends lists.
// Nothing typed counts until a tap has focused the field.
class InputFieldTest : public UIFixture {
 protected:
  InputFieldTest() {
    Canvas* c = MakeCanvas();
    Image* box = MakeImage("Name", &c->gameObject(), {100, 1000, 600, 100});
    RectTransform* label =
        MakeRect("Text", &box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Text* text = label->gameObject().AddComponent<Text>();
    field = box->gameObject().AddComponent<InputField>();
    field->textComponent = text;
    // Every call is kept in order, so comparing the whole list also catches extra or missing
    // notifications.
    field->onValueChanged.AddListener([this](std::string s) { values.push_back(s); });
    field->onEndEdit.AddListener([this](std::string s) { ends.push_back(s); });
    MakeImage("Elsewhere", &c->gameObject(), {100, 100, 200, 200});
  }
  ~InputFieldTest() override {
    // The field ends its edit when the runtime shuts down, after these vectors are gone.
    field->onValueChanged.RemoveAllListeners();
    field->onEndEdit.RemoveAllListeners();
  }
  // Queued text reaches the field only when a frame runs, so each call is one separate change: two
  // calls give two entries in values.
  void Type(const std::string& s) {
    TextInput::State().Queue(s);
    rt.Frame();
  }
  // The press and the release go into separate frames, so the key is up again before the next call
  // and a repeated key counts as a new press.
  void Key(KeyCode k) {
    InputEvent down;
    down.type = InputEvent::Type::KeyDown;
    down.key = k;
    Input::State().Queue(down);
    rt.Frame();
    InputEvent up = down;
    up.type = InputEvent::Type::KeyUp;
    Input::State().Queue(up);
    rt.Frame();
  }
  InputField* field;
  std::vector<std::string> values, ends;
};

TEST_F(InputFieldTest, TapThenType_AppendsAndShowsTheText) {
  Type("ignored");  // not focused yet
  Tap({300, 1050});
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(TextInput::State().active());
  Type("Par");
  // \xC3\xA9 is one accented letter stored as two UTF-8 bytes.
  Type("a\xC3\xA9");
  EXPECT_EQ(field->text(), "Para\xC3\xA9");
  EXPECT_EQ(values, (std::vector<std::string>{"Par", "Para\xC3\xA9"}));
  rt.Frame();
  EXPECT_EQ(field->textComponent->text, "Para\xC3\xA9");
}

TEST_F(InputFieldTest, Backspace_RemovesOneWholeCharacter) {
  Tap({300, 1050});
  Type("a\xC3\xA9");
  // Both bytes of the last letter must go; removing a single byte would leave broken UTF-8 behind
  // the "a".
  Key(KeyCode::Backspace);
  EXPECT_EQ(field->text(), "a");
}

TEST_F(InputFieldTest, Return_EndsTheEditOnce) {
  Tap({300, 1050});
  Type("Bob");
  Key(KeyCode::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(TextInput::State().active());
  // Exactly one entry: the loss of focus that follows Return must not report the end a second
  // time.
  EXPECT_EQ(ends, (std::vector<std::string>{"Bob"}));
  Type("x");
  EXPECT_EQ(field->text(), "Bob");
}

TEST_F(InputFieldTest, Escape_RestoresTheTextItHad) {
  field->SetTextWithoutNotify("Old");
  Tap({300, 1050});
  Type("er");
  // The edit has made the text "Older"; Escape goes back to the text from before the tap, and the
  // end callback gets that restored text.
  Key(KeyCode::Escape);
  EXPECT_EQ(field->text(), "Old");
  EXPECT_EQ(ends, (std::vector<std::string>{"Old"}));
}

TEST_F(InputFieldTest, PressElsewhere_EndsTheEdit) {
  Tap({300, 1050});
  Type("Al");
  // This point lies on the Elsewhere image, well below the field's box, which starts at y 1000.
  Tap({150, 150});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Al"}));
}

TEST_F(InputFieldTest, CharacterLimitAndSingleLine_TrimTheText) {
  field->characterLimit = 4;
  // The literal is split because a hex escape takes in every hex digit after it, so an "f"
  // directly behind \xA9 would become part of the escape. The line break is dropped before the
  // limit of 4 counts; otherwise only "abc" would be left.
  field->SetText(
      "ab\ncd\xC3\xA9"
      "fg");
  EXPECT_EQ(field->text(), "abcd");
  field->lineType = LineType::MultiLineNewline;
  // A limit of 0 means no limit, so the multi-line text stays whole.
  field->characterLimit = 0;
  field->SetText("a\nb");
  EXPECT_EQ(field->text(), "a\nb");
}

}  // namespace
}  // namespace engine::uitest
