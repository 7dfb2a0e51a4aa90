#pragma once

#include <string>
#include <string_view>

#include "engine/canvas/Text.h"

// A text control that shows escapes of a backslash, the letter u and
// hexadecimal digits as the character they name, so server texts can carry
// emoji and symbols in plain ASCII. Only the drawn mesh uses the decoded
// text; text() and the layout sizes keep the stored text.
class UnicodeInlineText : public engine::Text {
public:
    // Replaces every escape by its character (low 16 bits of the number).
    // A high and a low surrogate escape in a row make one character; a lone
    // surrogate becomes U+FFFD. Escapes that are not a hexadecimal number
    // or do not fit 32 bits stay as written.
    static std::string Decode(std::string_view text);

    void SetLayoutDirty() override;
    void SetVerticesDirty() override;
    void SetMaterialDirty() override;

    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    bool _disableDirty = false;
};
