/*
 * Runs a two-way choice between toggles and builds its widgets. The man toggle's state is the
 * answer that is read back; the woman side is set to its opposite, and a change on either side
 * recolours that side's label. The builder fills in the toggles and labels before it binds,
 * because binding both attaches the listeners and paints the first colours.
 */
#include "account/settings/SelectSex.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "ui/theme/PageKit.h"

void SelectSex::Awake() { Bind(); }

void SelectSex::Bind() {
    // An id of 0 means not attached. If Awake runs before the toggles are assigned, both ids stay
    // 0 and the builder's later call still binds; after that, repeat calls stop here.
    if (manListener_ || womanListener_) return;
    engine::Weak<SelectSex> self(this);
    if (auto* t = man.Get())
        manListener_ = t->onValueChanged.AddListener([self](bool on) {
            if (auto* s = self.Get()) s->OnManChange(on);
        });
    if (auto* t = woman.Get())
        womanListener_ = t->onValueChanged.AddListener([self](bool on) {
            if (auto* s = self.Get()) s->OnWomanChange(on);
        });
    // The listeners report changes only, so the state the toggles already have is painted here.
    OnManChange(GetSex());
    OnWomanChange(!GetSex());
}

void SelectSex::OnDestroy() {
    if (auto* t = man.Get(); t && manListener_) t->onValueChanged.RemoveListener(manListener_);
    if (auto* t = woman.Get(); t && womanListener_) t->onValueChanged.RemoveListener(womanListener_);
    manListener_ = womanListener_ = 0;
}

void SelectSex::SetSex(bool isman) {
    // Both set with their listeners, so the labels follow in either case
    // (the group alone would leave a toggle already on unannounced).
    if (auto* t = man.Get()) t->set_isOn(isman);
    if (auto* t = woman.Get()) t->set_isOn(!isman);
    OnManChange(isman);
    OnWomanChange(!isman);
}

// Without a man toggle the answer is false, the same as for woman.
bool SelectSex::GetSex() const {
    auto* t = man.Get();
    return t && t->isOn();
}

void SelectSex::OnManChange(bool on) {
    if (auto* text = manText.Get()) text->set_color(GetColor(on));
}

void SelectSex::OnWomanChange(bool on) {
    if (auto* text = womanText.Get()) text->set_color(GetColor(on));
}

namespace {

engine::Toggle* AddChoice(engine::GameObject& parent, const std::string& name, const std::string& label,
                          float x, engine::ToggleGroup* group, engine::Weak<engine::Text>& text) {
    auto* go = engine::GameObject::Create(name, &parent);
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    // Boxes 280 wide centred at -170 and 170 cover -310 to -30 and 30 to 310, which leaves a gap
    // of 60.
    rect->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {280, 240}, {x, 0});
    auto* bg = theme::MakeRounded(*go, theme::color::SurfaceHigh, theme::radius::Large);
    auto* toggle = go->AddComponent<engine::Toggle>();
    toggle->targetGraphic = bg;
    toggle->graphic = theme::AddOutline(*go, "Ring", theme::color::Primary, theme::radius::Large, 4);
    toggle->set_group(group);
    // The object name also picks the icon, so renaming "man" would change the picture.
    theme::AddIcon(*go, "Icon", name == "man" ? "male" : "female", 96, theme::color::TextPrimary, {0, 30});
    auto* t = theme::AddLabel(*go, "Text", label, theme::TextRole::Button, theme::color::TextPrimary,
                              engine::TextAnchor::MiddleCenter);
    t->rectTransform()->SetPlacement({0, 0}, {1, 0}, {0, 64}, {0, 48});
    text = t;
    return toggle;
}

}  // namespace

SelectSex* BuildSelectSex(engine::GameObject& parent, const std::string& manLabel, const std::string& womanLabel) {
    auto* group = parent.AddComponent<engine::ToggleGroup>();
    auto* select = parent.AddComponent<SelectSex>();
    select->man = AddChoice(parent, "man", manLabel, -170, group, select->manText);
    select->woman = AddChoice(parent, "woman", womanLabel, 170, group, select->womanText);
    select->man->SetIsOnWithoutNotify(true);
    select->Bind();
    return select;
}
