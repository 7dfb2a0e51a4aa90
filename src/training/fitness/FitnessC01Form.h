#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backend/records/HomeRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"

// One label-group tile of the catalogue.
class FitnessC01Item : public engine::Component {
public:
    engine::Weak<engine::Image> _coverImage;
    engine::Weak<engine::Text> _groupNameText;
    engine::Weak<engine::Button> _btn;
    backend::CourseLabelGroupInfo _courseLabelGroupInfo;
    std::function<void(const std::string& uuid)> OnClick;

    void SetData(const backend::CourseLabelGroupInfo& info, std::function<void(const std::string&)> onClick);
    // "|" joins the words of a group name; each part goes on its own line.
    static std::string DisplayName(const std::string& groupName);
};

// The fitness tab "View_FitnessHome": the server's label groups as tiles,
// an all-courses button and the search button.
class FitnessC01Form : public UIViewForm {
public:
    engine::Weak<engine::GameObject> tileList;
    std::string tileTemplate = "FitnessC01Item";
    engine::Weak<engine::Button> _allCourseBtn;
    std::optional<backend::CourseLabelGroupListInfo> _groupInfo;

    void OnInit(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override {}

    void CreateItem(const backend::CourseLabelGroupListInfo& reply);
    void OnCourseClick(const std::string& uuid);
    void OnAllCourseClick();

private:
    int request_ = 0;
};

// Shown by the deep links when a linked area does not exist; leads to the
// full course list.
class View_AreaNotExists : public UIViewForm {
public:
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
};

// Writes the course list's title and opens the list (of one group, or of
// every course when `groupUuid` is none).
void OpenCourseList(const std::string& areaName, const std::optional<std::string>& groupUuid);
