#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/HomeRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "shell/UIViewForm.h"
#include "training/fitness/CoursePaging.h"

class DragEnd;

// A tickable label chip (pooled as "SearchLable"); any number of a row's
// chips can be ticked.
class SearchLable : public engine::Component {
public:
    engine::Weak<engine::Text> _lable;
    engine::Weak<engine::Toggle> _toggle;
    backend::CourseLabelSub CourseLabelInfo;
    std::function<void(bool isOn, SearchLable* chip)> _onValueChange;

    void SetData(const backend::CourseLabelSub& info, std::function<void(bool, SearchLable*)> onValueChange);
    bool IsOn() const;

private:
    bool wired_ = false;
};

// One parent label: its title over a wrapping row of its child labels
// (pooled as "FitnessC03LableGroupItem").
class FitnessC03LableGroupItem : public engine::Component {
public:
    engine::Weak<engine::Text> _title;
    engine::Weak<engine::GameObject> _lableGroupRoot;
    std::vector<engine::Weak<SearchLable>> SearchLables;
    backend::CourseLabel CourseLabels;

    void SetData(const backend::CourseLabel& label, std::function<void(bool)> onChange);
};

// The server's label tree as rows of chips.
class LabelTreeUI : public engine::Component {
public:
    std::vector<engine::Weak<FitnessC03LableGroupItem>> _labelTrees;
    std::function<void(bool)> OnLabelTreeValueChange;
    engine::Weak<engine::RectTransform> _rectTransform;

    // Rebuilds the rows, then raises OnLabelTreeValueChange(true).
    void InitLabelTreeUI(const backend::CourseLabelList& reply);
    // The `uuid`s of the ticked labels, row by row.
    std::vector<std::string> SelectedUuids() const;
    // Unticks every chip without telling them, then raises
    // OnLabelTreeValueChange(false).
    void ClearSelection();
};

// The sort toggles in sort-code order (date, popularity, duration,
// calories): the code sent is the index of the first one that is on.
class SortGroupUI : public engine::Component {
public:
    std::vector<engine::Weak<engine::Toggle>> SortGroups;
    std::function<void(bool)> OnValueChange;

    void Start() override;
    // -1 when none is on.
    int SortCode() const;

private:
    bool wired_ = false;
};

// How many filters apply (the ticked labels and the sort) and the button
// that unticks the labels.
class FitnessC03ClearTag : public engine::Component {
public:
    engine::Weak<engine::Text> _selectNumberText;
    engine::Weak<engine::GameObject> _ClearBtn;
    engine::Weak<engine::RectTransform> _rectTransform;

    // The tag shows for n above 0, the clear button for n above 1.
    void SetSelectedNumber(int n);
};

// The course list "View_CourseList": the courses of one label group (or of
// all), filtered by the ticked labels and ordered by the sort choice, by
// pages of 6.
class FitnessC03UIForm : public UIViewForm {
public:
    static constexpr int kPageSize = 6;

    engine::Weak<engine::Text> _title;
    engine::Weak<engine::ScrollRect> scroll;
    engine::Weak<engine::GameObject> _courseToShowRoot;
    engine::Weak<SortGroupUI> _sortGroup;
    engine::Weak<LabelTreeUI> _labelTree;
    engine::Weak<DragEnd> _dragEnd;
    engine::Weak<engine::GameObject> NullDataUI;
    engine::Weak<engine::GameObject> loadingUI;
    engine::Weak<FitnessC03ClearTag> ClearTag;
    std::optional<std::string> _labUID;
    // The last reply (`_courseToShowListInfo`) and `currentPageNum` live in the pager.
    CoursePager pager{this};

    FormWebState state() const { return state_; }
    void SetState(FormWebState state);

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    // The title for a group's "AreaName" (none: it could not be read).
    static std::string TitleOf(const std::optional<std::string>& areaName);

private:
    void OnLabelTreeValueChange(bool state);
    void RequestCourseShow(int page);
    void OnReply(const backend::CourseToShowListInfo& reply, int page);

    FormWebState state_ = FormWebState::None;
    FormWebState before_ = FormWebState::None;
    int treeRequest_ = 0;  // only the latest open's label tree builds
};

// Registers the search page, the course list and their chips and rows.
void RegisterCourseFinderTemplates();
