/*
 * Shows paged course results for whichever kind of search the opening message describes. Opening
 * clears the old cards, keeps a copy of the message and asks the pager for page 1; the pager calls
 * back into Send, which picks the backend call, and into OnReply, which adds cards and sets the
 * state. The message must be stored before a request, since without it nothing is sent.
 */
#include "training/fitness/ShowSearchCourseUI.h"

#include "backend/api/MorvexaWebAPI.h"
#include "services/analytics/BuriedPointManagement.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/coursewidgets/CourseWidgets.h"

// These strings go into the analytics record as the keyword type, so changing one changes the
// reported data.
const char* ShowSearchCourseUI::TypeName(SearchType type) {
    switch (type) {
        case SearchType::SearchWord: return "SearchWord";
        case SearchType::AreaUuid: return "AreaUuid";
        case SearchType::CourseLabUUIDs: return "CourseLabUUIDs";
        case SearchType::History: return "History";
        case SearchType::Collect: return "Collect";
    }
    return "";
}

void ShowSearchCourseUI::SetState(FormWebState state) {
    state_ = state;
    ShowFormWebState(state, _loadingUI.Get(), _notFindDataUI.Get());
}

void ShowSearchCourseUI::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // The callbacks are set on the first open and kept, as they capture only this page, which owns
    // the pager.
    if (!pager.send) {
        pager.send = [this](int page, CoursePager::Ok ok, CoursePager::Fail fail) { Send(page, ok, fail); };
        pager.onRequest = [this](int) {
            // Saved before Loading overwrites it. If page 3 fails while cards are showing, the
            // state goes None, Loading, None and the cards stay usable.
            before_ = state_;
            SetState(FormWebState::Loading);
        };
        pager.onReply = [this](const backend::CourseToShowListInfo& reply, int page) { OnReply(reply, page); };
        // A failed first page shows the failure; a later one the state before.
        pager.onFailed = [this](int page) { SetState(page == 1 ? FormWebState::Fail : before_); };
    }
    pager.Attach(_dragEnd.Get());
    pager.Reset();  // a reply of an earlier open must not fill this one
    SetState(FormWebState::None);
    BrakmoorExtension::ResetVerticalPosition(scroll.Get());
    // Done before the message is checked, so an open with unusable data doesn't leave the previous
    // search's cards behind.
    if (auto* list = content.Get()) MorvexaObjectPool::Instance()->UnSpawnAllChild(FitnessPrefabName::CourseToShowItem, list);
    // The pointer form of any_cast gives null for empty data or another type instead of throwing.
    const auto* message = std::any_cast<SearchUIMessage>(&userData);
    if (!message) {
        _searchMessage.reset();
        SetState(FormWebState::Fail);
        return;
    }
    // Copied because later pages are requested long after this call's userData is gone.
    _searchMessage = *message;
    if (auto* t = _title.Get()) t->set_text(message->Title);
    if (auto* b = _viewAllBtn.Get()) b->SetActive(message->ShowViewAllCourseBtn);
    RequestCourse(1);
}

void ShowSearchCourseUI::OnClose(bool isShutdown, const std::any& userData) {
    pager.Detach();
    pager.Reset();
    UIViewForm::OnClose(isShutdown, userData);
}

void ShowSearchCourseUI::RequestCourse(int page) {
    if (_searchMessage) pager.Request(page);
}

void ShowSearchCourseUI::Send(int page, CoursePager::Ok ok, CoursePager::Fail fail) {
    if (!_searchMessage) return;
    const auto& m = *_searchMessage;
    // The calls differ in argument order: the first three take the page size first, the history
    // and favourites calls take the page first. Both values are ints, so a swap could go unnoticed
    // by the compiler.
    switch (m.SearchType) {
        case SearchType::SearchWord:
            MorvexaWebAPI::GetCourseListBySearchTerms(kPageSize, page, m.WordOrID, ok, fail);
            break;
        case SearchType::AreaUuid:
            MorvexaWebAPI::GetHomePageCourse(kPageSize, m.WordOrID, page, ok, fail);
            break;
        case SearchType::CourseLabUUIDs:
            MorvexaWebAPI::GetCourseListByCourseLabeslUuid(kPageSize, page, 0, m.CourseLabUUID, ok, fail);
            break;
        case SearchType::History:
            MorvexaWebAPI::GetUserHistoryCourse(page, kPageSize, ok, fail);
            break;
        case SearchType::Collect:
            MorvexaWebAPI::GetUserCollectCourse(page, kPageSize, ok, fail);
            break;
    }
}

void ShowSearchCourseUI::OnReply(const backend::CourseToShowListInfo& reply, int page) {
    // Page 1 replaces the cards, later pages add to them.
    AddCourseInfoToShow(reply, page == 1);
    // Reported once per search, not per page. The count is the server's total: with 20 matches, 20
    // is reported although the first page holds at most 6.
    if (page == 1 && _searchMessage) {
        BuriedPointManagement bpm;
        bpm.keywWordType = TypeName(_searchMessage->SearchType);
        bpm.keyWord = _searchMessage->Title;
        bpm.allResultCount = reply.total;
        bpm.ResultReceivedsearch();
    }
}

void ShowSearchCourseUI::AddCourseInfoToShow(const backend::CourseToShowListInfo& reply, bool replace) {
    SpawnCourseCards(content.Get(), reply.data, replace);
    if (reply.data.empty()) {
        SetState(FormWebState::SuccessNotData);
        // Overrides the message's ShowViewAllCourseBtn, which OnOpen applied.
        if (auto* b = _viewAllBtn.Get()) b->SetActive(false);
        return;
    }
    SetState(FormWebState::None);
}

void ShowSearchCourseUI::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == ButtonJumpUtility::kCourseCardButton) {
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    } else if (msg.ButtonName == "ViewAllCourse") {
        if (auto* stack = GameEntry::UIStack.Get())
            stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList));
    }
}
