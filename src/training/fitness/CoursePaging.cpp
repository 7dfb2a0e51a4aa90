#include "training/fitness/CoursePaging.h"

#include "engine/canvas/RectTransform.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/coursewidgets/CourseWidgets.h"

void ShowFormWebState(FormWebState state, engine::GameObject* loading, engine::GameObject* empty) {
    if (loading) loading->SetActive(state == FormWebState::Loading);
    if (empty) empty->SetActive(state == FormWebState::SuccessNotData || state == FormWebState::Fail);
}

void SpawnCourseCards(engine::GameObject* list, const std::vector<backend::CourseToShowInfo>& courses, bool replace) {
    if (!list) return;
    auto* pool = MorvexaObjectPool::Instance();
    if (replace) pool->UnSpawnAllChild(FitnessPrefabName::CourseToShowItem, list);
    for (const auto& info : courses) {
        auto* card = pool->Spawn(FitnessPrefabName::CourseToShowItem, list);
        if (auto* ui = card ? card->GetComponent<CourseToShowItemUI>() : nullptr) ui->SetCourseToShowInfo(info);
    }
}

void CoursePager::Attach(DragEnd* trigger) {
    Detach();
    if (!trigger) return;
    trigger_.Reset(trigger);
    engine::Weak<engine::Component> owner = owner_;
    listener_ = trigger->OnDragToEnd.AddListener([this, owner] {
        if (owner.Get()) RequestNext();
    });
}

void CoursePager::Detach() {
    if (auto* trigger = trigger_.Get()) trigger->OnDragToEnd.RemoveListener(listener_);
    trigger_.Reset(nullptr);
}

void CoursePager::Reset() {
    ++query_;
    reply.reset();
    currentPageNum = 1;
    retry_.Succeeded();
    if (retryTimer_) retryTimer_->Cancel();
}

void CoursePager::Request(int page) {
    if (!send) return;
    if (page == 1) {
        ++query_;
        reply.reset();  // the reply of an earlier query announces no page of this one
    }
    currentPageNum = page;
    if (onRequest) onRequest(page);
    const int query = query_;
    engine::Weak<engine::Component> owner = owner_;
    auto live = [this, owner, query] { return owner.Get() && query == query_; };
    send(
        page,
        [this, live, page](const Reply& r) {
            if (live()) Succeeded(r, page);
        },
        [this, live, page](const backend::ResponseData&) {
            if (live()) Failed(page);
        });
}

void CoursePager::RequestNext() {
    if (!reply || currentPageNum >= reply->totalPage) return;
    Request(currentPageNum + 1);
}

void CoursePager::Succeeded(const Reply& r, int page) {
    retry_.Succeeded();
    reply = r;
    if (onReply) onReply(r, page);
    if (auto* trigger = trigger_.Get()) trigger->SetCanTriggerEnd();
}

void CoursePager::Failed(int page) {
    currentPageNum = page - 1;
    if (onFailed) onFailed(page);
    if (retryTimer_) retryTimer_->Cancel();
    engine::Weak<engine::Component> owner = owner_;
    const int query = query_;
    retryTimer_ = engine::Timer::Register(
        retry_.NextFailure(),
        [this, owner, query, page] {
            if (!owner.Get() || query != query_) return;
            if (page == 1)
                Request(1);
            else if (auto* trigger = trigger_.Get())
                trigger->SetCanTriggerEnd();
        },
        false, false, owner_.Get() ? owner_.Get()->gameObject() : nullptr);
}
