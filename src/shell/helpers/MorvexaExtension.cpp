/*
 * Cleans, measures and cuts UTF-8 text, filters typed characters, and rebuilds or empties parts of
 * the object tree. The text functions share one path: Decode turns the bytes into code points, the
 * counting or cutting works on those, and Encode turns the result back, so a cut never splits a
 * multi-byte character. The input filter is a callback chained behind the one the field already
 * has. The layout overloads for transforms and components all end in the one for a game object. No
 * state is kept between calls.
 */
#include "shell/helpers/MorvexaExtension.h"

#include <algorithm>

#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/TextGenerator.h"

namespace {

bool IsWhitespace(char32_t c) {
    switch (c) {
        case U' ': case U'\t': case U'\n': case U'\r': case U'\v': case U'\f':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The first `count` code points (none for a count below 1).
std::u32string Head(const std::u32string& text, int count) {
    if (count <= 0) return {};
    return text.substr(0, std::min(text.size(), static_cast<size_t>(count)));
}

}  // namespace

std::u32string MorvexaExtension::Decode(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    // The lead byte tells how many continuation bytes follow, and each of those adds six bits. For
    // E2 80 A6, extra is 2 and cp starts at 2, then becomes 0x80 and finally 0x2026. A stray
    // continuation byte gets extra 4, which marks it as broken.
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The length test comes before the loop reads ahead, so a sequence cut off by the end of
        // the string is broken rather than read past the end.
        bool ok = extra < 4 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A broken sequence counts as one replacement character.
        if (!ok) {
            out.push_back(0xFFFD);
            // Moves on by one byte only, so a valid character right after the broken byte is still
            // found.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string MorvexaExtension::Encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string MorvexaExtension::SetTextWithEllipsis(const std::string& value, engine::Text* textComponent,
                                                  const std::string& endStr) {
    std::u32string text = Decode(value);
    // Whitespace is replaced one for one, so the number of code points stays the same and can be
    // compared with the visible count below.
    for (auto& c : text)
        if (IsWhitespace(c)) c = U' ';
    std::string cleaned = Encode(text);
    if (!textComponent) return cleaned;
    auto* rect = textComponent->rectTransform();
    engine::Vec2 size = rect ? engine::Vec2(rect->rect().width, rect->rect().height) : engine::Vec2();
    engine::TextGenerator generator;
    // When the generator cannot lay the text out there is no visible count to cut by, and the
    // whole cleaned text is returned.
    if (!generator.Populate(cleaned, textComponent->GetGenerationSettings(size))) return cleaned;
    int visible = generator.characterCountVisible();
    int total = static_cast<int>(text.size());
    if (visible >= total) return cleaned;
    // A box too small for the end text itself keeps no characters of the
    // text rather than asking for a negative count.
    int keep = std::max(0, visible - static_cast<int>(Decode(endStr).size()));
    // With 10 visible characters and an end text of three, the first 7 characters are kept and the
    // result again has 10.
    return Encode(Head(text, keep)) + endStr;
}

std::string MorvexaExtension::SetTextWithEllipsis(const std::string& value, int characterVisibleCount) {
    std::u32string text = Decode(value);
    // A text that fits is returned as it came, without a round trip through Decode, so even broken
    // bytes stay unchanged. For longer text a count of 1 gives the ellipsis alone.
    if (static_cast<int>(text.size()) <= characterVisibleCount) return value;
    if (characterVisibleCount <= 0) return {};
    return Encode(Head(text, characterVisibleCount - 1)) + "\u2026";
}

namespace {

// Weight of one 16-bit character; a code point beyond them is a pair of
// surrogates, each weighing 0.
int Weight(char32_t c) {
    if (c >= 0x4E00 && c <= 0x9FA5) return 2;
    if (c < 0x100) return 1;
    return 0;
}

}  // namespace

int MorvexaExtension::CalculatePlaces(const std::string& mString) {
    int width = 0;
    for (char32_t c : Decode(mString)) width += Weight(c);
    return width;
}

std::string MorvexaExtension::InterceptPlaces(const std::string& _mString, int _mLenght) {
    std::u32string text = Decode(_mString);
    int width = 0;
    // The width is tested before a character is added, so the result can exceed the limit by one:
    // with limit 3, two characters of weight 2 are both taken and reach 4. A limit of 0 or less
    // takes nothing.
    size_t taken = 0;
    while (taken < text.size() && width < _mLenght) width += Weight(text[taken++]);
    return Encode(text.substr(0, taken));
}

char32_t MorvexaExtension::FilterSymbol(char32_t charToValidate) {
    for (char32_t s : std::u32string_view(Symbols))
        if (s == charToValidate) return 0;
    return charToValidate;
}

void MorvexaExtension::AddFilterSymbol(engine::InputField* inputField) {
    if (!inputField) return;
    // The callback is stored in the field and may outlive this call, so it holds a weak reference
    // and looks the field up each time it needs it.
    engine::Weak<engine::InputField> field(inputField);
    auto previous = inputField->onValidateInput;
    inputField->onValidateInput = [field, previous](const std::string& text, int pos, char32_t ch) -> char32_t {
        char32_t c = ch;
        // An earlier callback takes the place of the field's own validation; that validation runs
        // only when there was none. Either way the symbol filter has the last word.
        if (previous) {
            c = previous(text, pos, c);
        } else if (auto* f = field.Get()) {
            c = engine::InputField::Validate(f->characterValidation(), Decode(text), pos, c);
        }
        return c == 0 ? 0 : FilterSymbol(c);
    };
}

void MorvexaExtension::RefreshLayout(engine::GameObject* go) {
    if (!go) return;
    for (auto* group : go->GetComponentsInChildren<engine::LayoutGroup>(false)) {
        // A group can be switched off through a parent above `go`, which this test also catches.
        if (!group->gameObject()->activeInHierarchy()) continue;
        if (auto* rect = dynamic_cast<engine::RectTransform*>(group->transform()))
            engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    }
}

void MorvexaExtension::RefreshLayout(engine::Transform* transform) {
    if (transform) RefreshLayout(transform->gameObject());
}

void MorvexaExtension::RefreshLayout(engine::RectTransform* rectTransform) {
    if (rectTransform) RefreshLayout(rectTransform->gameObject());
}

void MorvexaExtension::RefreshLayout(engine::Component* behaviour) {
    if (behaviour) RefreshLayout(behaviour->gameObject());
}

void MorvexaExtension::ClearClildGameobjects(engine::Transform* transform) {
    if (!transform) return;
    // The loop reads the child count anew each time, so it ends only because DestroyImmediate
    // removes the child at once; a deferred destroy would keep it running forever.
    auto* go = transform->gameObject();
    while (go->childCount() > 0) engine::GameObject::DestroyImmediate(go->GetChild(go->childCount() - 1));
}
