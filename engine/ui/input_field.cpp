/*
 * Holds the text of an editable field and drives its editing, from gaining focus to the end of the
 * edit. Each frame of typing goes through ProcessTextInput, which builds the next string and hands
 * it to Set, where it is filtered, stored, shown and announced. Focus is shared through UISystem,
 * so activating one field ends the edit in another. Every end of an edit passes through EndEdit.
 */
#include "engine/ui/input_field.h"

#include "engine/content/type_registry.h"
#include "engine/input/input.h"
#include "engine/input/text_input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<LineType>::Get() {
  return {{"SingleLine", 0}, {"MultiLineNewline", 1}};
}

namespace {

// Writes one codepoint as one to four bytes: U+00E9 becomes 0xC3 0xA9.
void EncodeUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void InputField::SetText(const std::string& text) { Set(text, true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Set(text, false); }

void InputField::Set(std::string text, bool notify) {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  // One line fields drop line breaks; the limit counts characters.
  std::string clean;
  size_t count = 0;
  for (uint32_t c : cps) {
    if (lineType == LineType::SingleLine && (c == '\n' || c == '\r')) continue;
    // Drops tabs and other control characters. In a multi-line field, "\r\n" becomes a plain "\n".
    if (c < 0x20 && c != '\n') continue;
    // Tested after the filters, so dropped characters do not use up the limit.
    if (characterLimit > 0 && count >= size_t(characterLimit)) break;
    EncodeUtf8(c, clean);
    ++count;
  }
  // Unchanged text raises no event, which lets ProcessTextInput call Set each frame.
  if (clean == text_) return;
  text_ = std::move(clean);
  // The label is updated before the event, so listeners see field and label agree.
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.get(); t && t->text != text_) t->text = text_;
  if (Graphic* p = placeholder.get()) {
    bool show = text_.empty();
    if (p->enabled() != show) p->SetEnabled(show);
  }
}

void InputField::ActivateInputField() {
  if (focused_ || !isActiveAndEnabled() || !IsInteractable()) return;
  UISystem& ui = UISystem::Get();
  // The other field ends first; its Stop would otherwise shut off the text input started below.
  if (InputField* other = ui.focusedInput(); other && other != this) other->DeactivateInputField();
  focused_ = true;
  textBeforeEdit_ = text_;
  ui.SetFocusedInput(this);
  TextInput::State().Start();
}

void InputField::DeactivateInputField() { EndEdit(false); }

void InputField::EndEdit(bool restore) {
  if (!focused_) return;
  // Cleared before any callback runs, so a listener that ends the edit again returns at once.
  focused_ = false;
  UISystem& ui = UISystem::Get();
  if (ui.focusedInput() == this) ui.SetFocusedInput(nullptr);
  TextInput::State().Stop();
  // Restoring comes before onEndEdit, so its listeners receive the text from before the edit.
  if (restore) Set(textBeforeEdit_, true);
  onEndEdit.Invoke(text_);
}

void InputField::ProcessTextInput() {
  if (!focused_) return;
  if (!IsInteractable()) {
    EndEdit(false);
    return;
  }
  if (Input::GetKeyDown(KeyCode::Escape)) {
    EndEdit(true);
    return;
  }
  std::string next = text_;
  const std::string& typed = TextInput::State().frameText();
  if (!typed.empty()) next += typed;
  if (Input::GetKeyDown(KeyCode::Backspace) && !next.empty()) {
    // Remove one whole UTF-8 character.
    size_t end = next.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(next[end]) & 0xC0) == 0x80) --end;
    next.erase(end);
  }
  bool submit = Input::GetKeyDown(KeyCode::Return);
  if (submit && lineType == LineType::MultiLineNewline) {
    next += '\n';
    submit = false;
  }
  // Typing, backspace and newline are applied together, giving at most one change event per frame.
  // This precedes EndEdit, so the final text includes characters typed along with Return.
  Set(next, true);
  if (submit) EndEdit(false);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  ActivateInputField();
}

void InputField::OnDisable() {
  EndEdit(false);
  Selectable::OnDisable();
}

// Refreshing each frame also catches changes made without Set, such as a label assigned later.
void InputField::LateUpdate() {
  Selectable::LateUpdate();
  UpdateLabel();
}

void InputField::DeclareFields(TypeBuilder<InputField>& t) {
  t.Base<Selectable>();
  t.Field("text", &InputField::text_);
  t.Field("textComponent", &InputField::textComponent);
  t.Field("placeholder", &InputField::placeholder);
  t.Field("characterLimit", &InputField::characterLimit);
  t.Field("lineType", &InputField::lineType);
  t.Field("onValueChanged", &InputField::onValueChangedCalls_);
  t.Field("onEndEdit", &InputField::onEndEditCalls_);
}

ENGINE_REGISTER_COMPONENT(InputField) { InputField::DeclareFields(t); }

}  // namespace engine
