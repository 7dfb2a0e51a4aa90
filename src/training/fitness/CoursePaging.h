#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "backend/records/CourseRecords.h"
#include "backend/records/ResponseData.h"
#include "engine/anim/Timer.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class DragEnd;

// The wait before a failed page is asked again: 1 s, doubling up to 30 s,
// back to 1 s after a success. Without it the end-of-list trigger, re-armed
// at once, would ask again at every scroll step against a failing server.
class PageRetryDelay {
public:
    static constexpr float kFirst = 1;
    static constexpr float kMost = 30;

    // The wait for this failure; the next one waits twice as long.
    float NextFailure() {
        const float wait = next_;
        next_ = std::min(next_ * 2, kMost);
        return wait;
    }
    void Succeeded() { next_ = kFirst; }

private:
    float next_ = kFirst;
};

// Page states of the course list pages.
enum class FormWebState { None = 0, Loading = 1, SuccessNotData = 2, Fail = 3, Success = 4 };

// Shows `loading` only while loading, `empty` only for no data or a failure.
void ShowFormWebState(FormWebState state, engine::GameObject* loading, engine::GameObject* empty);
// One pooled course card per course under `list`; `replace` first gives the
// cards already there back to the pool.
void SpawnCourseCards(engine::GameObject* list, const std::vector<backend::CourseToShowInfo>& courses, bool replace);

// The paging of a course list page: the page asked last, the kept reply, the
// end-of-list trigger asking for the next page while the reply announces
// more. Each page-1 request starts a query and replies of older queries are
// dropped, so a late reply of an earlier sort or open never fills the list.
// A failed page puts the page number back and is asked again only after a
// growing delay: a later page by re-arming the trigger (the user's next drag
// asks), the first page directly (there is no end to drag to yet).
class CoursePager {
public:
    using Reply = backend::CourseToShowListInfo;
    using Ok = std::function<void(const Reply&)>;
    using Fail = std::function<void(const backend::ResponseData&)>;

    // Sends the request of `page` with its two callbacks.
    std::function<void(int page, Ok ok, Fail fail)> send;
    // A reply of the current query, after it is kept as `reply`.
    std::function<void(const Reply& reply, int page)> onReply;
    // Just before a page is sent (the end of the list included).
    std::function<void(int page)> onRequest;
    // A failed request of the current query, after the page number went back.
    std::function<void(int page)> onFailed;

    int currentPageNum = 1;
    std::optional<Reply> reply;

    // Replies and retries are bound to `owner` (the page holding the pager):
    // once it is gone they do nothing.
    explicit CoursePager(engine::Component* owner) : owner_(owner) {}
    CoursePager(const CoursePager&) = delete;
    CoursePager& operator=(const CoursePager&) = delete;

    // The end of the list asks for the next page (Detach stops it).
    void Attach(DragEnd* trigger);
    void Detach();
    // Forgets the reply, the pending retry and every request under way.
    void Reset();
    // Asks for `page`; page 1 starts a new query.
    void Request(int page);
    // The next page, when a reply is kept and it announces more pages.
    void RequestNext();

private:
    void Succeeded(const Reply& r, int page);
    void Failed(int page);

    engine::Weak<engine::Component> owner_;
    engine::Weak<DragEnd> trigger_;
    engine::ListenerId listener_ = 0;
    int query_ = 0;
    PageRetryDelay retry_;
    engine::TimerPtr retryTimer_;
};
