#pragma once

#include <string>

#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// Text fitting, the input fields' symbol filter and layout refresh.
class MorvexaExtension {
public:
    // The symbol characters the filter rejects, in its order.
    static constexpr char32_t Symbols[] = U"!#$%&'*+-/=?^_`{|}~@()<>\\,.";

    // The text to show in `textComponent` (not set): whitespace becomes
    // blanks; when the control's rectangle shows fewer characters than the
    // text has, the first (visible - length of endStr) characters and endStr.
    static std::string SetTextWithEllipsis(const std::string& value, engine::Text* textComponent,
                                           const std::string& endStr);
    // At most `characterVisibleCount` characters: longer texts keep count - 1
    // characters and end in U+2026.
    static std::string SetTextWithEllipsis(const std::string& value, int characterVisibleCount);
    // Display width: 2 for U+4E00..U+9FA5, 1 below U+0100, 0 otherwise,
    // summed over the text's 16-bit characters.
    static int CalculatePlaces(const std::string& mString);
    // Leading characters while the width so far is below the limit (the
    // character that reaches it is still taken).
    static std::string InterceptPlaces(const std::string& _mString, int _mLenght);
    // The character, or 0 (rejected) for a symbol character.
    static char32_t FilterSymbol(char32_t charToValidate);
    static void AddFilterSymbol(engine::InputField* inputField);
    // Rebuilds at once every layout group of the object and its active descendants.
    static void RefreshLayout(engine::GameObject* go);
    static void RefreshLayout(engine::Transform* transform);
    static void RefreshLayout(engine::RectTransform* rectTransform);
    static void RefreshLayout(engine::Component* behaviour);
    static void ClearClildGameobjects(engine::Transform* transform);
    static bool IsOne(float v) { return v == 1; }

    // UTF-8 helpers (code points).
    static std::u32string Decode(const std::string& utf8);
    static std::string Encode(const std::u32string& text);
};
