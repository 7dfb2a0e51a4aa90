/*
 * Builds the interface pieces that the record pages are put together from. Labels, cards, rows,
 * figures and switches go through Box, which turns an offset from the parent's top into an
 * anchored position, and then get their theme looks or components. The paged list and the chip
 * make their own rectangles, the first to fill its parent and the second for the caller to place.
 * The functions keep no state of their own.
 */
#include "account/records/RecordViews.h"

#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

namespace record_views {

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

engine::RectTransform* Box(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top,
                           float x) {
    auto* rect = engine::GameObject::Create(name, &parent)->ReplaceTransform<engine::RectTransform>();
    // The position is that of the centre, so half the height is added to the offset: top 20 and
    // height 56 give y = -48.
    rect->SetPlacement({0.5f, 1}, {0.5f, 1}, size, {x, -top - size.y / 2});
    return rect;
}

engine::Text* Label(engine::GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 size,
                    float top, float x, theme::TextRole role, engine::Color colour, engine::TextAnchor anchor) {
    // The text gets a box of its own, so moving a label means moving its parent. It takes no
    // raycasts, which lets taps through to a button beneath.
    auto* go = Box(parent, name + "Box", size, top, x)->gameObject();
    auto* label = theme::AddLabel(*go, name, text, role, colour, anchor);
    label->raycastTarget = false;
    return label;
}

engine::GameObject* RowBox(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top,
                           float spacing) {
    auto* go = Box(parent, name, size, top)->gameObject();
    auto* layout = go->AddComponent<engine::HorizontalLayoutGroup>();
    layout->set_spacing(spacing);
    // Spare width is not shared out among the children. With width control on, each gets its
    // preferred width.
    layout->set_childForceExpandWidth(false);
    layout->set_childControlWidth(true);
    layout->set_childControlHeight(true);
    return go;
}

engine::GameObject* Card(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top) {
    auto* go = Box(parent, name, size, top)->gameObject();
    theme::MakeRounded(*go, theme::color::Surface, theme::radius::Large);
    return go;
}

engine::Text* Figure(engine::GameObject& parent, const std::string& name, const std::string& caption, float x,
                     float top, float width) {
    Label(parent, name + "Caption", caption, {width, 48}, top, x, theme::TextRole::Caption,
          theme::color::TextSecondary, engine::TextAnchor::MiddleCenter);
    // The caption is 48 high, so an offset of 52 leaves a gap of 4. The dashes stand until the
    // page sets a number.
    return Label(parent, name, "--", {width, 80}, top + 52, x, theme::TextRole::Heading,
                 theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
}

engine::Slider* Switch(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top, float x) {
    auto* go = Box(parent, name, size, top, x)->gameObject();
    theme::MakeRounded(*go, theme::color::SurfaceHigh, size.y / 2);
    auto* slider = go->AddComponent<engine::Slider>();
    slider->set_minValue(0);
    slider->set_maxValue(1);
    slider->set_wholeNumbers(true);
    auto* area = engine::GameObject::Create("HandleArea", go)->ReplaceTransform<engine::RectTransform>();
    // Insetting both ends by half the height keeps the knob inside the track. For 120 by 56 the
    // area is 64 wide and the knob 48, so at 0 its centre is 28 from the left and its edge 4.
    area->Stretch(size.y / 2, 0, size.y / 2, 0);
    auto* handle = engine::GameObject::Create("Handle", area->gameObject())->ReplaceTransform<engine::RectTransform>();
    handle->SetPlacement({0, 0}, {0, 1}, {size.y - 8, -8}, {});
    auto* knob = theme::MakeRounded(*handle->gameObject(), theme::color::Primary, (size.y - 8) / 2);
    slider->handleRect = handle;
    slider->targetGraphic = knob;
    return slider;
}

MorvexaOSAListAdapter* PagedList(engine::GameObject& parent, const std::string& name, float top, float rowHeight) {
    auto* rect = engine::GameObject::Create(name, &parent)->ReplaceTransform<engine::RectTransform>();
    rect->Stretch(0, 0, 0, top);
    auto* go = rect->gameObject();
    go->AddComponent<engine::Image>()->set_color(engine::Color(0, 0, 0, 0));  // takes the drags
    go->AddComponent<engine::RectMask2D>();
    auto* content = engine::GameObject::Create("Content", go)->ReplaceTransform<engine::RectTransform>();
    content->SetPlacement({0, 1}, {1, 1}, {0, 0}, {});
    // With the pivot on the top edge, a growing height extends the content downwards and leaves
    // the first row in place.
    content->set_pivot({0.5f, 1});
    auto* list = go->AddComponent<MorvexaOSAListAdapter>();
    list->content = content;
    list->defaultItemSize = rowHeight;
    list->spacing = 4;
    return list;
}

engine::GameObject* RowTemplate(engine::GameObject& parent, const std::string& rowTemplate) {
    auto* row = engine::Templates::Instantiate(rowTemplate, &parent);
    // The instance only serves as a pattern for the rows, so it must not show itself. A null
    // result is handed on to the caller.
    if (row) row->SetActive(false);
    return row;
}

// Sets only the size and leaves the anchors and position to the caller. The text is returned, and
// the tag itself is its parent.
engine::Text* Chip(engine::GameObject& parent, const std::string& name, engine::Color colour, engine::Vec2 size) {
    auto* rect = engine::GameObject::Create(name, &parent)->ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta(size);
    theme::MakeRounded(*rect->gameObject(), colour, size.y / 2)->raycastTarget = false;
    auto* text = theme::AddLabel(*rect->gameObject(), "Text", "", theme::TextRole::Small, theme::color::OnPrimary,
                                 engine::TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    return text;
}

}  // namespace record_views
