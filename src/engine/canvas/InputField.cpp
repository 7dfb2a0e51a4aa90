/*
 * Keeps an editable string as UTF-8 in text_ with a caret counted in code points, so each edit
 * decodes the text, changes it and encodes it again. While the field has focus, typed characters
 * go from OnTextInput through Append and ValidateOne to Changed, which refreshes the label and
 * then tells listeners. SetText puts whole strings through the same validation. A left click,
 * submit or select gives focus; ending the edit through DeactivateInputField reports the final
 * text with onEndEdit.
 */
#include "engine/canvas/InputField.h"

#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/TextGenerator.h"

namespace engine {
namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Beyond ASCII this is a range test, not a Unicode table: 0xC0 to 0x1FFF without the
// multiplication and division signs, and everything from 0x3040. So U+00E9 counts as a letter and
// the curly apostrophe U+2019 does not.
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000) || c >= 0x3040; }

}  // namespace

// Judges ch against the text as it stands before insertion at pos; the result is the character to
// insert, or 0 to reject it. Unfinished input has to pass, since text arrives one character at a
// time: Decimal accepts "-" and "1." on the way to "-1.5".
char32_t InputField::Validate(CharacterValidation validation, const std::u32string& text, int pos, char32_t ch) {
    if (validation == CharacterValidation::None) return ch;
    int len = static_cast<int>(text.size());
    pos = std::clamp(pos, 0, len);
    switch (validation) {
        case CharacterValidation::Integer:
        case CharacterValidation::Decimal: {
            // A leading minus must stay first. With "-5" and pos 0, digits, separators and a
            // second minus are refused; with "5" and pos 0, a minus is accepted and gives "-5".
            bool dash = !text.empty() && text[0] == U'-';
            if (IsDigit(ch)) return (dash && pos == 0) ? 0 : ch;
            if (ch == U'-' && pos == 0 && !dash) return ch;
            if (validation == CharacterValidation::Decimal && (ch == U'.' || ch == U',')) {
                // Point and comma count as the same separator, so "1.5" refuses a comma too.
                if (text.find(U'.') == std::u32string::npos && text.find(U',') == std::u32string::npos &&
                    !(dash && pos == 0))
                    return ch;
            }
            return 0;
        }
        case CharacterValidation::Alphanumeric:
            return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
        case CharacterValidation::Name: {
            char32_t prev = pos > 0 ? text[static_cast<size_t>(pos - 1)] : U' ';
            if (IsLetter(ch)) return ch;
            // A space or apostrophe must follow some other kind of character: after "Ann " both
            // are refused, as they are at the start.
            if (ch == U' ' || ch == U'\'') return prev != U' ' && prev != U'\'' && pos > 0 ? ch : 0;
            return 0;
        }
        case CharacterValidation::EmailAddress: {
            if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
            if (ch == U'@') return text.find(U'@') == std::u32string::npos ? ch : 0;
            static const std::u32string specials = U"!#$%&'*+-/=?^_`{|}~";
            if (specials.find(ch) != std::u32string::npos) return ch;
            if (ch == U'.') {
                char32_t prev = pos > 0 ? text[static_cast<size_t>(pos - 1)] : U' ';
                char32_t next = pos < len ? text[static_cast<size_t>(pos)] : U'\n';
                return prev != U'.' && next != U'.' ? ch : 0;
            }
            return 0;
        }
        case CharacterValidation::None:
            break;
    }
    return ch;
}

// A hook replaces the built-in rule entirely and may return a different character from the one
// typed. It gets the text as UTF-8, but pos still counts code points.
char32_t InputField::ValidateOne(const std::u32string& text, int pos, char32_t ch) const {
    if (onValidateInput) {
        std::string utf8 = EncodeUtf8(text);
        try {
            return onValidateInput(utf8, pos, ch);
        } catch (...) {
            // A throwing hook rejects the character rather than the field.
            return 0;
        }
    }
    return Validate(validation_, text, pos, ch);
}

void InputField::SetText(const std::string& value, bool sendCallback) {
    std::u32string in = DecodeUtf8(value);
    // 0 means "rejected" in the validators, so it cannot also be a character of the text.
    std::erase(in, U'\0');
    if (lineType_ == LineType::SingleLine) {
        std::erase(in, U'\n');
        std::erase(in, U'\r');
        std::erase(in, U'\t');
    }
    std::u32string out;
    size_t limit = characterLimit_ > 0 ? static_cast<size_t>(characterLimit_) : in.size();
    if (onValidateInput || validation_ != CharacterValidation::None) {
        for (size_t i = 0; i < in.size() && i < limit; ++i) {
            // Each character is judged against what has been accepted so far, not against the raw
            // input: Integer turns "1a2-" into "12".
            char32_t c = ValidateOne(out, static_cast<int>(out.size()), in[i]);
            if (c != 0) out.push_back(c);
        }
    } else {
        out = in.size() > limit ? in.substr(0, limit) : in;
    }
    std::string next = EncodeUtf8(out);
    caret_ = static_cast<int>(out.size());
    // Setting the same text still moves the caret to the end but notifies nobody, so a listener
    // that writes the value back does not loop.
    if (next == text_) return;
    text_ = next;
    Changed(sendCallback);
}

void InputField::Changed(bool sendCallback) {
    UpdateLabel();
    if (sendCallback) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
    std::u32string shown = DecodeUtf8(text_);
    // Only the displayed copy is masked, one asteriskChar per code point; text_ keeps the real
    // characters.
    if (inputType_ == InputType::Password) shown.assign(shown.size(), asteriskChar);
    if (Text* t = textComponent.Get()) t->set_text(EncodeUtf8(shown));
    if (Graphic* p = placeholder.Get()) p->set_enabled(text_.empty());
}

bool InputField::Append(char32_t c) {
    if (readOnly || !isActiveAndEnabled() || !IsInteractable()) return false;
    std::u32string cps = DecodeUtf8(text_);
    if (characterLimit_ > 0 && static_cast<int>(cps.size()) >= characterLimit_) return false;
    int pos = std::clamp(caret_, 0, static_cast<int>(cps.size()));
    Weak<InputField> self(this);
    char32_t accepted = ValidateOne(cps, pos, c);
    // The validation hook may destroy this field, so the handle is tested before any member is
    // touched again.
    if (!self.Get() || accepted == 0) return false;
    // Tested after validation because a hook can turn an ordinary character into a line break.
    if (lineType_ == LineType::SingleLine && (accepted == U'\n' || accepted == U'\r')) return false;
    cps.insert(cps.begin() + pos, accepted);
    text_ = EncodeUtf8(cps);
    caret_ = pos + 1;
    Changed(true);
    return true;
}

void InputField::set_caretPosition(int position) {
    caret_ = std::clamp(position, 0, static_cast<int>(CodePointCount(text_)));
}

void InputField::set_characterLimit(int limit) {
    // 0 means no limit, and negative values become 0. Lowering the limit below the current length
    // cuts the text and notifies listeners.
    characterLimit_ = std::max(0, limit);
    if (characterLimit_ > 0 && static_cast<int>(CodePointCount(text_)) > characterLimit_)
        SetText(Utf8Prefix(text_, static_cast<size_t>(characterLimit_)), true);
}

// Types that break out of the switch share the plain single-line settings at the end. Password and
// Pin return early to keep their masking, Standard and Autocorrected to leave the line type as it
// was set, and Custom to change nothing.
void InputField::EnforceContentType() {
    switch (contentType_) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
            inputType_ = contentType_ == ContentType::Standard ? InputType::Standard : InputType::AutoCorrect;
            validation_ = CharacterValidation::None;
            return;
        case ContentType::IntegerNumber: validation_ = CharacterValidation::Integer; break;
        case ContentType::DecimalNumber: validation_ = CharacterValidation::Decimal; break;
        case ContentType::Alphanumeric: validation_ = CharacterValidation::Alphanumeric; break;
        case ContentType::Name: validation_ = CharacterValidation::Name; break;
        case ContentType::EmailAddress: validation_ = CharacterValidation::EmailAddress; break;
        case ContentType::Password:
            inputType_ = InputType::Password;
            validation_ = CharacterValidation::None;
            lineType_ = LineType::SingleLine;
            return;
        case ContentType::Pin:
            inputType_ = InputType::Password;
            validation_ = CharacterValidation::Integer;
            lineType_ = LineType::SingleLine;
            return;
        case ContentType::Custom:
            return;
    }
    inputType_ = InputType::Standard;
    lineType_ = LineType::SingleLine;
}

void InputField::set_contentType(ContentType type) {
    contentType_ = type;
    EnforceContentType();
    // The text stays as it is, but masking may have changed, so the label is rebuilt.
    UpdateLabel();
}

void InputField::set_lineType(LineType type) {
    lineType_ = type;
    // Standard and Autocorrected allow any line type. The other content types imply a single line,
    // so a multi-line choice makes them Custom.
    if (type != LineType::SingleLine &&
        contentType_ != ContentType::Standard && contentType_ != ContentType::Autocorrected)
        contentType_ = ContentType::Custom;
}

void InputField::set_characterValidation(CharacterValidation v) {
    validation_ = v;
    contentType_ = ContentType::Custom;
}

void InputField::ActivateInputField() {
    // Select and click can both arrive here for one gesture. The focused_ test keeps the second
    // call from overwriting originalText_, which Escape restores.
    if (focused_ || readOnly || !isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    originalText_ = text_;
    caret_ = static_cast<int>(CodePointCount(text_));
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the callback, so a deselect caused by a listener, or one arriving after
    // Return, does not report the end twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) { ActivateInputField(); }

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused_) return;
    Weak<InputField> self(this);
    for (char32_t c : DecodeUtf8(utf8)) {
        // The previous character may have run a hook or listener that destroyed the field.
        if (!self.Get()) return;
        if (c == U'\r') c = U'\n';
        if (c == U'\n') {
            // Line breaks take the Return path, so the line type decides between inserting one and
            // submitting.
            OnKeyDown(KeyCode::Return);
            continue;
        }
        Append(c);
    }
}

void InputField::OnKeyDown(KeyCode key) {
    if (!focused_) return;
    std::u32string cps = DecodeUtf8(text_);
    int n = static_cast<int>(cps.size());
    caret_ = std::clamp(caret_, 0, n);
    switch (key) {
        case KeyCode::Return:
        case KeyCode::KeypadEnter:
            if (lineType_ == LineType::MultiLineNewline) {
                Append(U'\n');
                return;
            }
            {
                // A submit listener may destroy the field, for example by closing its dialog.
                // onSubmit comes before onEndEdit.
                Weak<InputField> self(this);
                onSubmit.Invoke(text_);
                if (!self.Get()) return;
                DeactivateInputField();
            }
            return;
        case KeyCode::Escape:
            // Goes back to the text held when focus was gained. onValueChanged fires only if that
            // differs, and onEndEdit then reports the restored text.
            if (text_ != originalText_) {
                text_ = originalText_;
                caret_ = static_cast<int>(CodePointCount(text_));
                Changed(true);
            }
            DeactivateInputField();
            return;
        case KeyCode::Backspace:
            if (readOnly || caret_ == 0) return;
            // Removes the code point before the caret: "abc" with the caret at 2 becomes "ac" with
            // the caret at 1. Delete removes the one after it and leaves the caret in place.
            cps.erase(cps.begin() + caret_ - 1);
            --caret_;
            text_ = EncodeUtf8(cps);
            Changed(true);
            return;
        case KeyCode::Delete:
            if (readOnly || caret_ >= n) return;
            cps.erase(cps.begin() + caret_);
            text_ = EncodeUtf8(cps);
            Changed(true);
            return;
        case KeyCode::Left: caret_ = std::max(0, caret_ - 1); return;
        case KeyCode::Right: caret_ = std::min(n, caret_ + 1); return;
        case KeyCode::Home: caret_ = 0; return;
        case KeyCode::End: caret_ = n; return;
        default: return;
    }
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    // Disabling drops focus without onEndEdit; the edited text stays.
    focused_ = false;
    Selectable::OnDisable();
}

void InputField::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    RemapReference(textComponent, map);
    RemapReference(placeholder, map);
}

std::unique_ptr<Component> InputField::Clone() const {
    auto f = std::make_unique<InputField>();
    CopySelectableTo(*f);
    f->textComponent = textComponent;
    f->placeholder = placeholder;
    f->asteriskChar = asteriskChar;
    f->readOnly = readOnly;
    // Fields are written directly because the setters for line type and validation can switch
    // contentType_ to Custom. Focus, caret and originalText_ belong to a running edit and are not
    // copied.
    f->text_ = text_;
    f->characterLimit_ = characterLimit_;
    f->contentType_ = contentType_;
    f->lineType_ = lineType_;
    f->inputType_ = inputType_;
    f->validation_ = validation_;
    return f;
}

}  // namespace engine
