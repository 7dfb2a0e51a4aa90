#pragma once

#include <functional>
#include <string>

#include "engine/canvas/Selectable.h"
#include "engine/canvas/UiEvent.h"

namespace engine {

class Text;
class Graphic;

// A one- or multi-line text entry. Tapping it focuses it; typed text goes
// in at the caret, one character at a time through the validation (the
// content type's rule, or onValidateInput when set, whose answer 0 rejects
// the character), up to characterLimit characters (0: no limit; counted in
// code points). Enter submits a single-line or multi-line-submit field
// (onSubmit, then the field loses focus and raises onEndEdit); in a
// multi-line-newline field it types a line feed, which passes the
// validation like any character. Escape cancels the edit (the text goes
// back to what it was when focused) and ends editing. onValueChanged is
// raised on every change of the text. The text shows in textComponent
// (stars for passwords); the placeholder shows while the text is empty.
class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler, public ISubmitHandler {
public:
    enum class ContentType { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress,
                             Password, Pin, Custom };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
    enum class InputType { Standard, AutoCorrect, Password };
    enum class CharacterValidation { None, Integer, Decimal, Alphanumeric, Name, EmailAddress };
    // (text so far, insertion index in code points, added character) ->
    // the character to insert, or 0 to reject it.
    using OnValidateInput = std::function<char32_t(const std::string& text, int charIndex, char32_t addedChar)>;

    Weak<Text> textComponent;
    Weak<Graphic> placeholder;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    UiEvent<const std::string&> onSubmit;
    OnValidateInput onValidateInput;
    char32_t asteriskChar = U'*';
    bool readOnly = false;

    const std::string& text() const { return text_; }
    // Applies the line type, validation and limit, then raises onValueChanged
    // when the result differs.
    void set_text(const std::string& value) { SetText(value, true); }
    void SetTextWithoutNotify(const std::string& value) { SetText(value, false); }

    int characterLimit() const { return characterLimit_; }
    void set_characterLimit(int limit);
    ContentType contentType() const { return contentType_; }
    void set_contentType(ContentType type);
    LineType lineType() const { return lineType_; }
    void set_lineType(LineType type);
    InputType inputType() const { return inputType_; }
    CharacterValidation characterValidation() const { return validation_; }
    void set_characterValidation(CharacterValidation v);
    bool multiLine() const { return lineType_ != LineType::SingleLine; }

    bool isFocused() const { return focused_; }
    int caretPosition() const { return caret_; }
    void set_caretPosition(int position);
    void ActivateInputField();
    void DeactivateInputField();

    // Types one character as the keyboard would; returns whether it went in.
    bool Append(char32_t c);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnTextInput(const std::string& utf8) override;
    void OnKeyDown(KeyCode key) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const ReferenceMap& map) override;
    std::unique_ptr<Component> Clone() const override;

    // The built-in validation of a content type.
    static char32_t Validate(CharacterValidation validation, const std::u32string& text, int pos, char32_t ch);

private:
    void SetText(const std::string& value, bool sendCallback);
    char32_t ValidateOne(const std::u32string& text, int pos, char32_t ch) const;
    void UpdateLabel();
    void Changed(bool sendCallback);
    void EnforceContentType();

    std::string text_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    LineType lineType_ = LineType::SingleLine;
    InputType inputType_ = InputType::Standard;
    CharacterValidation validation_ = CharacterValidation::None;
    bool focused_ = false;
    int caret_ = 0;
    std::string originalText_;
};

}  // namespace engine
