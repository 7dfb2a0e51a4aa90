#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "training/fitness/CoursePaging.h"

class DragEnd;

// A word chip of the search page (pooled as "SearchLableHistory").
class SearchLableHistory : public engine::Component {
public:
    static constexpr int kWholeUpTo = 9;  // characters (code points), not bytes

    engine::Weak<engine::Text> _lable;
    engine::Weak<engine::Button> _btn;

    // A click calls `onClick(word)`, then sends "submit_search" (keyword
    // type "0", the word).
    void SetLable(const std::string& word, std::function<void(const std::string&)> onClick);
    // The word when it has at most 9 characters, else its first 8 and "…".
    static std::string ChipText(const std::string& word);

private:
    std::string word_;
};

// The search page "View_Search": the text field, the server's suggested
// words, the user's recent searches and the popular courses by pages of 6.
class FitnessC02 : public UIViewForm {
public:
    static constexpr int kPageSize = 6;
    static constexpr int kTitlePlaces = 14;

    engine::Weak<engine::InputField> _inputField;
    engine::Weak<engine::Button> _searchButton;
    engine::Weak<engine::GameObject> _searchHistory;  // the user's word chips
    engine::Weak<engine::GameObject> _searchHot;      // the suggested word chips
    engine::Weak<engine::GameObject> _hotCourse;      // the popular course cards
    engine::Weak<DragEnd> _dragEnd;
    engine::Weak<engine::ScrollRect> scroll;
    // The last popular-course reply and `currentPageNum` live in the pager.
    CoursePager pager{this};

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    // Opens the results page for `text` (blank: the field's placeholder).
    void OnSearchLabelClick(const std::string& text);
    // The results title of a trimmed text: past 14 places cut and "...".
    static std::string DisplayTitle(const std::string& trimmed);
    static std::string Trim(const std::string& text);

private:
    void OnSearchButton();
    void RequestCourse(int page);
    void ShowCourses(const backend::CourseToShowListInfo& reply, int page);
    void FillChips(engine::GameObject* list, const std::vector<std::string>& words);
    std::string Placeholder() const;

    int historyRequest_ = 0;  // only the latest show's search log fills the chips
};
