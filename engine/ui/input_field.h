#pragma once
// InputField: a one-line (or multi-line) text box. A tap focuses it and starts text input
// (the on-screen keyboard on phones); typed text is appended, Backspace removes the last
// character, Return ends the edit (a new line in MultiLineNewline fields), Escape ends it
// restoring the text it had, and a press anywhere else ends it too. onValueChanged runs
// on every change, onEndEdit once when editing ends, both with the text. The field shows
// its text in `textComponent` and `placeholder` while the text is empty.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/value_event.h"

namespace engine {

template <class T>
class TypeBuilder;
class Graphic;
class Text;

enum class LineType : int32_t { SingleLine = 0, MultiLineNewline = 1 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<LineType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class InputField : public Selectable, public IPointerClickHandler {
 public:
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int32_t characterLimit = 0;  // characters (not bytes); 0: no limit
  LineType lineType = LineType::SingleLine;
  ValueEvent<std::string> onValueChanged{onValueChangedCalls_};
  ValueEvent<std::string> onEndEdit{onEndEditCalls_};

  const std::string& text() const { return text_; }
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  bool isFocused() const { return focused_; }

  void ActivateInputField();
  // Ends editing (runs onEndEdit when it was focused).
  void DeactivateInputField();
  // Takes the frame's typed text and editing keys (the UI system calls it while focused).
  void ProcessTextInput();

  void OnPointerClick(PointerEventData& eventData) override;
  void OnDisable() override;
  void LateUpdate() override;

  static void DeclareFields(TypeBuilder<InputField>& t);

 private:
  void Set(std::string text, bool notify);
  void EndEdit(bool restore);
  void UpdateLabel();

  std::string text_;
  std::string textBeforeEdit_;
  bool focused_ = false;
  EventBinding onValueChangedCalls_;
  EventBinding onEndEditCalls_;
};

}  // namespace engine
