#pragma once

#include <string>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "ui/charts/Charts.h"
#include "ui/lists/MorvexaOSAListAdapter.h"
#include "ui/theme/Theme.h"

// Small builders the record, message and help pages share, in the theme's
// looks. Positions are from the parent's top edge (y down), sizes in the
// portrait page's units (1080 wide).
namespace record_views {

// The localised text of a key.
std::string L(const std::string& key);

// A child rectangle: anchored at the parent's top centre, `size`, its top
// `top` below the parent's top and `x` right of the centre.
engine::RectTransform* Box(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top,
                           float x = 0);
// A label in a box (see Box).
engine::Text* Label(engine::GameObject& parent, const std::string& name, const std::string& text,
                    engine::Vec2 size, float top, float x, theme::TextRole role, engine::Color colour, engine::TextAnchor anchor);
// A box whose children stand in a row (each as wide as it prefers, as high
// as the box), `spacing` apart.
engine::GameObject* RowBox(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top,
                           float spacing);
// A card: a rounded surface box.
engine::GameObject* Card(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top);
// A caption over a big figure inside `parent`, centred on `x`; returns the figure.
engine::Text* Figure(engine::GameObject& parent, const std::string& name, const std::string& caption, float x,
                     float top, float width = 300);
// A two-position switch (a slider of the whole values 0 and 1).
engine::Slider* Switch(engine::GameObject& parent, const std::string& name, engine::Vec2 size, float top, float x);
// A paged recycling list filling `parent` below `top`, clipped to itself,
// rows `rowHeight` high.
MorvexaOSAListAdapter* PagedList(engine::GameObject& parent, const std::string& name, float top, float rowHeight);
engine::GameObject* RowTemplate(engine::GameObject& parent, const std::string& rowTemplate);
// A paged list whose rows are copies of the template at `rowTemplate`
// (an inactive instance kept under `parent`, outside the list), holding
// records of type T.
template <class T>
MorvexaOSAListAdapter* PagedListOf(engine::GameObject& parent, const std::string& rowTemplate, float top,
                                   float rowHeight) {
    auto* list = PagedList(parent, "List", top, rowHeight);
    list->ItemPrefab = RowTemplate(parent, rowTemplate);
    list->template SetRecordType<T>();
    return list;
}
// A chart graphic of kind C in a card.
template <class C>
C* ChartIn(engine::GameObject& card, const std::string& name, engine::Vec2 size, float top) {
    auto* go = Box(card, name, size, top)->gameObject();
    auto* chart = go->AddComponent<C>();
    return chart;
}
// A small rounded tag with a text (a mode tag, a badge).
engine::Text* Chip(engine::GameObject& parent, const std::string& name, engine::Color colour, engine::Vec2 size);

}  // namespace record_views
