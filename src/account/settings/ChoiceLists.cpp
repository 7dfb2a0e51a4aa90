/*
 * Turns lists of options into toggles and reads the choice back as option indexes. A setter clears
 * the old entries, copies an inactive template once per option into a container, and switches the
 * stored choice on; GetValue then reports positions among the container's children. That works
 * only while the container holds nothing but entries, so the builders put the template beside it,
 * never inside. A builder has to fill the template and container fields first, since a setter that
 * misses either one returns without adding entries.
 */
#include "account/settings/ChoiceLists.h"

#include <algorithm>

#include "backend/cache/WebTextureManager.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/Templates.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

// Every child of `container` goes now: sibling positions must count only
// the entries made next.
void DestroyChildren(GameObject* container) {
    // A missing container counts as already empty, so the lists can be cleared before their fields
    // are set. The loop ends only because DestroyImmediate lowers childCount at once; a deferred
    // destroy would keep it spinning.
    if (!container) return;
    while (container->childCount() > 0) GameObject::DestroyImmediate(container->GetChild(container->childCount() - 1));
}

// A visible copy of `entry` at the end of `container`, its first label
// showing `name`.
engine::Toggle* AddEntry(GameObject& entry, GameObject& container, const std::string& name) {
    // A UI copy: the toggle's mark must be the copy's own, not the template's.
    GameObject* copy = engine::InstantiateUi(entry, &container);
    // Named by position, so each entry has its own path.
    copy->set_name(entry.name() + std::to_string(container.childCount() - 1));
    // The template is kept inactive so that it never shows itself; the copy has to be switched on
    // here.
    copy->SetActive(true);
    if (auto* label = copy->GetComponentInChildren<engine::Text>(true)) label->set_text(name);
    // Null when the template has no toggle. The copy stays in the container even then, so the
    // entries after it keep the right positions.
    return copy->GetComponent<engine::Toggle>();
}

// A stored index beyond the options simply matches nothing: with three options, {1, 7} switches on
// entry 1 and the 7 is dropped.
bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Null at either step, scroll view or content, gives null, which the clear and fill methods take
// as having no container.
GameObject* ContentOf(const engine::Weak<engine::ScrollRect>& scroll) {
    auto* s = scroll.Get();
    auto* content = s ? s->content() : nullptr;
    return content ? content->gameObject() : nullptr;
}

// Positions, among `container`'s children, of the toggles that are on.
std::vector<int> OnPositions(const std::vector<engine::Weak<engine::Toggle>>& toggles) {
    // Uses the sibling index, not the place in `toggles`, because an entry without a toggle is
    // missing from the vector. If option 1 of three had none, the second toggle would still report
    // 2.
    std::vector<int> out;
    for (const auto& weak : toggles)
        if (auto* t = weak.Get(); t && t->isOn()) out.push_back(t->gameObject()->GetSiblingIndex());
    return out;
}

void ClearList(std::vector<engine::Weak<engine::Toggle>>& toggles, GameObject* container) {
    toggles.clear();
    DestroyChildren(container);
}

}  // namespace

// ---- ExperienceSportsUIComp ----

void ExperienceSportsUIComp::ClearSportItems() { ClearList(toggles, groupParent.Get()); }

// Exactly one entry can match `selectIndex`; a value outside the options, such as -1, leaves them
// all off at this point.
void ExperienceSportsUIComp::SetExperienceSports(const std::optional<backend::ExperienceSports>& options,
                                                 int selectIndex) {
    ClearSportItems();
    auto* entry = item.Get();
    auto* container = groupParent.Get();
    // Clearing came first, so absent options leave an empty list and not the previous one.
    if (!options || !entry || !container) return;
    for (size_t i = 0; i < options->ExperienceNames.size(); ++i) {
        auto* toggle = AddEntry(*entry, *container, options->ExperienceNames[i]);
        if (!toggle) continue;
        toggles.emplace_back(toggle);
        // Set without notifying, so that filling the list is not taken for a choice by the user.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == selectIndex);
    }
    // Joined only now, so that joining does not switch the stored choice off.
    if (auto* group = toggleGroup.Get())
        for (auto& weak : toggles)
            if (auto* t = weak.Get()) t->set_group(group);
}

// Walks the container and not `toggles`, so an entry without a toggle still counts towards the
// position. The search stops at the first entry that is on.
int ExperienceSportsUIComp::GetValue() const {
    auto* container = groupParent.Get();
    if (!container) return 0;
    for (size_t i = 0; i < container->childCount(); ++i) {
        auto* t = container->GetChild(i)->GetComponent<engine::Toggle>();
        if (t && t->isOn()) return static_cast<int>(i);
    }
    return 0;
}

// ---- SportPurposeUIComp ----

void SportPurposeUIComp::ClearSportItems() { ClearList(toggles, ContentOf(Sport)); }

void SportPurposeUIComp::SetSportPurpose(const std::optional<backend::SportPurpose>& options,
                                         const std::vector<int>& selectIndexs) {
    ClearSportItems();
    auto* entry = item.Get();
    auto* container = ContentOf(Sport);
    if (!options || !entry || !container) return;
    // The component keeps its own copy of the options, so it stays valid after the caller's record
    // is gone.
    SportPurposesData = options;
    for (size_t i = 0; i < options->sportPurposeItems.size(); ++i) {
        const auto& option = options->sportPurposeItems[i];
        auto* toggle = AddEntry(*entry, *container, option.name);
        if (!toggle) continue;
        toggles.emplace_back(toggle);
        // There is no toggle group here, so any number of tiles can be on together.
        toggle->SetIsOnWithoutNotify(Contains(selectIndexs, static_cast<int>(i)));
        // The pictures come later; a tile gone by then (the list rebuilt)
        // reads as null and its picture is dropped.
        auto setPicture = [](engine::Weak<engine::Image> image, const std::string& url) {
            // Without an address the image keeps the plain tint given by the builder.
            if (!image.Get() || url.empty()) return;
            WebTextureManager::GetSprite(url, [image](engine::SpritePtr sprite) {
                if (auto* target = image.Get(); target && sprite) {
                    target->set_sprite(sprite);
                    // An image's colour multiplies its sprite, so the builder's tint is reset to
                    // white; otherwise the "On" picture would be drawn in the accent colour at 35%
                    // opacity.
                    target->set_color(engine::Color::White());
                }
            });
        };
        auto* tile = toggle->gameObject();
        auto* on = tile->FindChild("On");
        auto* bg = tile->FindChild("Bg");
        // Both images are looked up by name, so "On" and "Bg" must match the names used in the
        // tile template. A template without one of them just goes without that picture.
        setPicture(on ? on->GetComponent<engine::Image>() : nullptr, option.selectedUrl);
        setPicture(bg ? bg->GetComponent<engine::Image>() : nullptr, option.bgUrl);
    }
}

std::vector<int> SportPurposeUIComp::GetValue() const { return OnPositions(toggles); }

// ---- DontMovePartsUIComp ----

void DontMovePartsUIComp::ClearSportItems() { ClearList(toggles, ContentOf(Sport)); }

// Works like the purposes list, but without pictures and without keeping the options.
void DontMovePartsUIComp::SetSportPurpose(const std::optional<backend::DontMoveParts>& options,
                                          const std::vector<int>& selectIndexs) {
    ClearSportItems();
    auto* entry = item.Get();
    auto* container = ContentOf(Sport);
    if (!options || !entry || !container) return;
    for (size_t i = 0; i < options->PartNames.size(); ++i) {
        auto* toggle = AddEntry(*entry, *container, options->PartNames[i]);
        if (!toggle) continue;
        toggles.emplace_back(toggle);
        toggle->SetIsOnWithoutNotify(Contains(selectIndexs, static_cast<int>(i)));
    }
}

std::vector<int> DontMovePartsUIComp::GetValue() const { return OnPositions(toggles); }

// ---- Builders ----

namespace {

engine::RectTransform* Rect(GameObject& parent, const std::string& name) {
    auto* go = GameObject::Create(name, &parent);
    return go->ReplaceTransform<engine::RectTransform>();
}

// An inactive entry: rounded surface, accent ring while on, centred label.
GameObject* MakeChip(GameObject& parent, const std::string& name, engine::Vec2 chipSize) {
    auto* rect = Rect(parent, name);
    rect->set_sizeDelta(chipSize);
    auto* go = rect->gameObject();
    auto* bg = theme::MakeRounded(*go, theme::color::SurfaceHigh, theme::radius::Medium);
    auto* toggle = go->AddComponent<engine::Toggle>();
    toggle->targetGraphic = bg;
    toggle->graphic = theme::AddOutline(*go, "Ring", theme::color::Primary, theme::radius::Medium, 4);
    // The label is made empty because AddEntry writes the option's name into the first text it
    // finds in the copy.
    theme::AddLabel(*go, "Text", "", theme::TextRole::Body, theme::color::TextPrimary,
                    engine::TextAnchor::MiddleCenter);
    go->SetActive(false);
    return go;
}

// A scroll view over `parent` whose content lays its entries in a grid.
engine::ScrollRect* GridScroll(GameObject& parent, engine::Vec2 cell, int columns) {
    auto column = theme::AddScrollColumn(parent, "Sport", 0, 0);
    // The scroll column brings its own vertical layout. It is destroyed at once, before the grid
    // is added, so that two layouts never place the same entries.
    if (auto* vertical = column.content->GetComponent<engine::VerticalLayoutGroup>())
        GameObject::DestroyImmediate(vertical);
    auto* grid = column.content->AddComponent<engine::GridLayoutGroup>();
    grid->set_cellSize(cell);
    grid->set_spacing({theme::space::S, theme::space::S});
    grid->set_constraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->set_constraintCount(columns);
    grid->set_childAlignment(engine::TextAnchor::UpperCenter);
    return column.scroll;
}

}  // namespace

ExperienceSportsUIComp* BuildExperienceSportsUIComp(GameObject& parent) {
    auto* comp = parent.AddComponent<ExperienceSportsUIComp>();
    auto* container = Rect(parent, "Group");
    container->Stretch();
    auto* layout = container->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    layout->set_spacing(theme::space::S);
    layout->set_childControlWidth(true);
    // Height is left to the entries while width is set by the layout. That is why the row template
    // below is 0 wide and 112 high: it is stretched across but keeps its height.
    layout->set_childControlHeight(false);
    layout->set_childForceExpandWidth(true);
    layout->set_childForceExpandHeight(false);
    comp->groupParent = container->gameObject();
    // The group only exists here; the entries join it in SetExperienceSports.
    comp->toggleGroup = container->gameObject()->AddComponent<engine::ToggleGroup>();
    comp->item = MakeChip(parent, "Item", {0, 112});
    return comp;
}

SportPurposeUIComp* BuildSportPurposeUIComp(GameObject& parent) {
    auto* comp = parent.AddComponent<SportPurposeUIComp>();
    comp->Sport = GridScroll(parent, {400, 260}, 2);
    // The tile: background picture, the "on" picture over it while chosen,
    // the name along the bottom.
    auto* tile = Rect(parent, "Item");
    tile->set_sizeDelta({400, 260});
    auto* go = tile->gameObject();
    auto* hit = theme::MakeRounded(*go, theme::color::SurfaceHigh, theme::radius::Large);
    auto* bgRect = Rect(*go, "Bg");
    bgRect->Stretch();
    bgRect->gameObject()->AddComponent<engine::Image>()->set_color(theme::color::SurfaceHigh);
    // Made after "Bg", so it is drawn over it; the label comes last and stays on top of both.
    auto* onRect = Rect(*go, "On");
    onRect->Stretch();
    auto* onImage = onRect->gameObject()->AddComponent<engine::Image>();
    onImage->set_color(engine::Color(theme::color::Primary.r, theme::color::Primary.g, theme::color::Primary.b, 0.35f));
    // Lets presses pass through to the tile, whose toggle handles them.
    onImage->raycastTarget = false;
    auto* label = theme::AddLabel(*go, "Text", "", theme::TextRole::Button, theme::color::TextPrimary,
                                  engine::TextAnchor::MiddleCenter);
    label->rectTransform()->SetPlacement({0, 0}, {1, 0}, {0, 72}, {0, 44});
    auto* toggle = go->AddComponent<engine::Toggle>();
    toggle->targetGraphic = hit;
    // As the toggle's graphic, this image is shown only while the tile is on, so no other code has
    // to switch it.
    toggle->graphic = onImage;
    go->SetActive(false);
    comp->item = go;
    return comp;
}

DontMovePartsUIComp* BuildDontMovePartsUIComp(GameObject& parent) {
    auto* comp = parent.AddComponent<DontMovePartsUIComp>();
    comp->Sport = GridScroll(parent, {260, 112}, 3);
    // The grid sets the size of the copies, so this size should stay equal to the cell size passed
    // to GridScroll.
    comp->item = MakeChip(parent, "Item", {260, 112});
    return comp;
}
