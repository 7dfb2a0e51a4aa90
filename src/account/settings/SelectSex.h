#pragma once

#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Component.h"

// The man / woman choice (personal data pop-up and newcomer set-up). The two
// toggles share a one-of-many group; the label of the chosen one wears the
// accent colour. The man choice is the state of `man`.
class SelectSex : public engine::Component {
public:
    static constexpr engine::Color SelectColor{0.929f, 0.317f, 0.254f, 1};
    static constexpr engine::Color NotSelectColor{1, 1, 1, 1};

    engine::Weak<engine::Toggle> man, woman;
    engine::Weak<engine::Text> manText, womanText;

    void Awake() override;
    // Listens to the two toggles (once; Awake calls it too).
    void Bind();
    void OnDestroy() override;

    void SetSex(bool isman);
    bool GetSex() const;
    static engine::Color GetColor(bool on) { return on ? SelectColor : NotSelectColor; }
    void OnManChange(bool on);
    void OnWomanChange(bool on);

private:
    int manListener_ = 0, womanListener_ = 0;
};

// Builds the two choices side by side on `parent` (objects "man" and "woman"
// with a "Text" label each) and returns the behaviour on `parent`.
SelectSex* BuildSelectSex(engine::GameObject& parent, const std::string& manLabel, const std::string& womanLabel);
