#pragma once

#include <optional>
#include <string>

#include "backend/records/CourseRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "training/fitness/CoursePaging.h"

class DragEnd;

// The course results page "View_SearchResults": pages of 6 courses for a
// word, an area, labels, the user's history or favourites, as cards.
class ShowSearchCourseUI : public UIViewForm {
public:
    static constexpr int kPageSize = 6;
    using SearchType = SearchUIMessage::Kind;

    engine::Weak<DragEnd> _dragEnd;
    engine::Weak<engine::ScrollRect> scroll;
    engine::Weak<engine::GameObject> content;  // the card list
    engine::Weak<engine::Text> _title;
    engine::Weak<engine::GameObject> _notFindDataUI;
    engine::Weak<engine::GameObject> _loadingUI;
    engine::Weak<engine::GameObject> _viewAllBtn;
    // The kept reply and the page number (`_courseToShowListInfo`,
    // `_currentPageNum`) live in the pager.
    CoursePager pager{this};
    std::optional<SearchUIMessage> _searchMessage;

    FormWebState state() const { return state_; }
    void SetState(FormWebState state);

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void RequestCourse(int page);
    static const char* TypeName(SearchType type);

private:
    void Send(int page, CoursePager::Ok ok, CoursePager::Fail fail);
    void OnReply(const backend::CourseToShowListInfo& reply, int page);
    void AddCourseInfoToShow(const backend::CourseToShowListInfo& reply, bool replace);

    FormWebState state_ = FormWebState::None;
    FormWebState before_ = FormWebState::None;
};

// The catalogue, the results page, the "View_AreaNotExists" page, the
// search page and the course list.
void RegisterFitnessTemplates();
