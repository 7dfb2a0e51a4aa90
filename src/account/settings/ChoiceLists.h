#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/records/ProfileRecords.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Component.h"

// The choice lists of the movement information pop-ups and the newcomer
// set-up. Each makes one entry per option from its (inactive) entry
// template, directly under its container, so an entry's sibling position is
// its option's index; rebuilding destroys the old entries at once for the
// same reason (a deferred destroy would leave them counted).

// One choice of the sports experience options.
class ExperienceSportsUIComp : public engine::Component {
public:
    engine::Weak<engine::GameObject> item;         // entry template: a toggle with a "Text" label below it
    engine::Weak<engine::GameObject> groupParent;  // container of the entries
    engine::Weak<engine::ToggleGroup> toggleGroup;
    std::vector<engine::Weak<engine::Toggle>> toggles;

    void SetExperienceSports(const std::optional<backend::ExperienceSports>& options, int selectIndex);
    // The sibling position of the first entry that is on; 0 when none is.
    int GetValue() const;
    void ClearSportItems();
};

// Several training purposes, shown as picture tiles.
class SportPurposeUIComp : public engine::Component {
public:
    engine::Weak<engine::ScrollRect> Sport;  // its content holds the tiles
    engine::Weak<engine::GameObject> item;   // tile template: toggle, "Text", "Bg" image, "On" image (the toggle's mark)
    std::optional<backend::SportPurpose> SportPurposesData;
    std::vector<engine::Weak<engine::Toggle>> toggles;

    void SetSportPurpose(const std::optional<backend::SportPurpose>& options, const std::vector<int>& selectIndexs);
    // The sibling positions of the entries that are on, in list order.
    std::vector<int> GetValue() const;
    void ClearSportItems();
};

// Several body parts not to move.
class DontMovePartsUIComp : public engine::Component {
public:
    engine::Weak<engine::ScrollRect> Sport;
    engine::Weak<engine::GameObject> item;
    std::vector<engine::Weak<engine::Toggle>> toggles;

    void SetSportPurpose(const std::optional<backend::DontMoveParts>& options, const std::vector<int>& selectIndexs);
    std::vector<int> GetValue() const;
    void ClearSportItems();
};

// Builders of the three lists in the theme's looks on `parent` (filling
// it). The experience entries are rows; the purposes tiles in two columns;
// the parts chips in three columns.
ExperienceSportsUIComp* BuildExperienceSportsUIComp(engine::GameObject& parent);
SportPurposeUIComp* BuildSportPurposeUIComp(engine::GameObject& parent);
DontMovePartsUIComp* BuildDontMovePartsUIComp(engine::GameObject& parent);
