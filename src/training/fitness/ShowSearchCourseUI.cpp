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
    if (auto* go = _loadingUI.Get()) go->SetActive(state == FormWebState::Loading);
    if (auto* go = _notFindDataUI.Get())
        go->SetActive(state == FormWebState::SuccessNotData || state == FormWebState::Fail);
}

void ShowSearchCourseUI::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
}

void ShowSearchCourseUI::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    if (auto* trigger = _dragEnd.Get(); trigger && !dragAttached_) {
        engine::Weak<ShowSearchCourseUI> self(this);
        dragListener_ = trigger->OnDragToEnd.AddListener([self] {
            if (auto* page = self.Get()) page->OnDragToEnd();
        });
        dragAttached_ = true;
    }
    SetState(FormWebState::None);
    BrakmoorExtension::ResetVerticalPosition(scroll.Get());
    _courseToShowListInfo.reset();
    retry_.Succeeded();
    if (rearm_) rearm_->Cancel();
    if (auto* list = content.Get()) MorvexaObjectPool::Instance()->UnSpawnAllChild(FitnessPrefabName::CourseToShowItem, list);
    const auto* message = std::any_cast<SearchUIMessage>(&userData);
    if (!message) {
        _searchMessage.reset();
        ++query_;  // a reply of an earlier open must not fill this one
        SetState(FormWebState::Fail);
        return;
    }
    _searchMessage = *message;
    if (auto* t = _title.Get()) t->set_text(message->Title);
    if (auto* b = _viewAllBtn.Get()) b->SetActive(message->ShowViewAllCourseBtn);
    RequestCourse(1);
}

void ShowSearchCourseUI::OnClose(bool isShutdown, const std::any& userData) {
    if (auto* trigger = _dragEnd.Get(); trigger && dragAttached_) trigger->OnDragToEnd.RemoveListener(dragListener_);
    dragAttached_ = false;
    if (rearm_) rearm_->Cancel();
    ++query_;
    UIViewForm::OnClose(isShutdown, userData);
}

void ShowSearchCourseUI::RequestCourse(int page) {
    if (!_searchMessage) return;
    before_ = state_;
    SetState(FormWebState::Loading);
    _currentPageNum = page;
    if (page == 1) ++query_;
    const int query = query_;
    engine::Weak<ShowSearchCourseUI> self(this);
    auto ok = [self, query, page](const backend::CourseToShowListInfo& reply) {
        auto* form = self.Get();
        if (form && query == form->query_) form->OnReply(reply, page);
    };
    auto fail = [self, query, page](const backend::ResponseData&) {
        auto* form = self.Get();
        if (form && query == form->query_) form->OnFailed(page);
    };
    const auto& m = *_searchMessage;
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
    retry_.Succeeded();
    _courseToShowListInfo = reply;
    AddCourseInfoToShow(reply, page == 1);
    if (auto* trigger = _dragEnd.Get()) trigger->SetCanTriggerEnd();
    if (page == 1 && _searchMessage) {
        BuriedPointManagement bpm;
        bpm.keywWordType = TypeName(_searchMessage->SearchType);
        bpm.keyWord = _searchMessage->Title;
        bpm.allResultCount = reply.total;
        bpm.ResultReceivedsearch();
    }
}

void ShowSearchCourseUI::OnFailed(int page) {
    // The page was not loaded: ask for it again later, not at once.
    _currentPageNum = page - 1;
    SetState(page == 1 ? FormWebState::Fail : before_);
    const float wait = retry_.NextFailure();
    engine::Weak<ShowSearchCourseUI> self(this);
    if (rearm_) rearm_->Cancel();
    rearm_ = engine::Timer::Register(
        wait,
        [self, page] {
            auto* form = self.Get();
            if (!form) return;
            // A failed first page has no end to drag to: ask again directly.
            if (page == 1)
                form->RequestCourse(1);
            else if (auto* trigger = form->_dragEnd.Get())
                trigger->SetCanTriggerEnd();
        },
        false, false, gameObject());
}

void ShowSearchCourseUI::OnDragToEnd() {
    if (!_courseToShowListInfo || _currentPageNum >= _courseToShowListInfo->totalPage) return;
    RequestCourse(_currentPageNum + 1);
}

void ShowSearchCourseUI::AddCourseInfoToShow(const backend::CourseToShowListInfo& reply, bool replace) {
    auto* list = content.Get();
    if (!list) return;
    auto* pool = MorvexaObjectPool::Instance();
    if (replace) pool->UnSpawnAllChild(FitnessPrefabName::CourseToShowItem, list);
    if (reply.data.empty()) {
        SetState(FormWebState::SuccessNotData);
        if (auto* b = _viewAllBtn.Get()) b->SetActive(false);
        return;
    }
    SetState(FormWebState::None);
    for (const auto& info : reply.data) {
        auto* card = pool->Spawn(FitnessPrefabName::CourseToShowItem, list);
        if (auto* ui = card ? card->GetComponent<CourseToShowItemUI>() : nullptr) ui->SetCourseToShowInfo(info);
    }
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
