/*
 * Loads the favourite and trained course lists page by page, and lets a finger pull the panel they
 * sit on. Opening the page or pressing a tab ends in Show, which resets the list and installs a
 * fetch callback; the adapter calls that with a FetchDone, FetchPage sends the request, and the
 * reply goes to the adapter first and then to the empty-list note. The tab buttons find the list
 * through the static Instance. The drag code shares no state with the loading: it moves the panel
 * and resizes the list's rectangle.
 */
#include "account/mypage/F01_1MyClass.h"

#include <algorithm>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/SharedEvents.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/animation/CommonAnimationNew.h"
#include "ui/behaviours/Toggles.h"

// ---- F01_1MyClass ----

void F01_1MyClass::Awake() { Instance = engine::Weak<F01_1MyClass>(this); }

void F01_1MyClass::Start() { ShowCollectData(); }

void F01_1MyClass::OnDestroy() {
    if (subscribed_)
        if (auto* events = GameEntry::Event.Get()) events->Unsubscribe(OnCollectEvent::EventId(), collectHandler_);
    subscribed_ = false;
    // Cleared only if it still points here: a newer page may already have put itself in Instance
    // in its Awake.
    if (Instance.Get() == this) Instance = engine::Weak<F01_1MyClass>();
}

void F01_1MyClass::OnInit() {
    auto* events = GameEntry::Event.Get();
    // Repeated calls subscribe once. Without an event component nothing is recorded, so a later
    // call can still subscribe.
    if (!events || subscribed_) return;
    engine::Weak<F01_1MyClass> self(this);
    // The handler is kept in a member because OnDestroy passes the same one to Unsubscribe.
    collectHandler_ = fw::EventHandler(this, [self](const void*, fw::GameEventArgs& e) {
        if (auto* me = self.Get()) me->CollectEvent(e);
    });
    events->Subscribe(OnCollectEvent::EventId(), collectHandler_);
    subscribed_ = true;
}

void F01_1MyClass::OnOpen() {
    if (auto* list = oSAListAdapter.Get(); list && list->IsInitialized()) list->Refresh();
    // Each opening starts on the favourites, whichever tab was left; ShowFirst then brings the tab
    // buttons in line, as the favourites button is first in their list.
    ShowCollectData();
    if (auto* go = gameObject())
        if (auto* tabs = go->GetComponentInChildren<ButtonChangeColor>(true)) tabs->ShowFirst();
}

void F01_1MyClass::ShowCollectData() { Show(ButtonsAction::Favorites); }
void F01_1MyClass::ShowHistoryData() { Show(ButtonsAction::History); }

void F01_1MyClass::Show(ButtonsAction action) {
    btnsAction = action;
    auto* list = oSAListAdapter.Get();
    if (!list) return;
    // Before the adapter is initialised there is nothing to reset, and installing the callback is
    // enough.
    if (list->IsInitialized()) list->ReSetOSA();
    engine::Weak<F01_1MyClass> self(this);
    // The action is captured by value, so this callback keeps asking for the list it was made for
    // even after btnsAction changes.
    list->StartFeach = [self, action](MorvexaOSAListAdapter::FetchDone done) {
        auto* me = self.Get();
        if (!me) return;
        if (action == ButtonsAction::Favorites) me->GetCollectWebData(std::move(done));
        else me->GetHistoryData(std::move(done));
    };
}

namespace {

// One page of either list: page = rows loaded / 6 + 1. A failed page adds
// nothing and is asked again after the adapter's growing wait, so a server
// hiccup no longer stops the list until the next tab switch.
template <class Request>
void FetchPage(engine::Weak<F01_1MyClass> self, MorvexaOSAListAdapter::FetchDone done, const char* emptyKey,
               Request request) {
    auto* me = self.Get();
    auto* list = me ? me->oSAListAdapter.Get() : nullptr;
    if (!list) return;
    // Only full pages move the number on: 0 rows ask for page 1, 6 for page 2, 12 for page 3. A
    // short page leaves it unchanged, which does no harm at the end of the list because that reply
    // is flagged as the last.
    const int page = list->Data()->Count() / F01_1MyClass::kPageSize + 1;
    request(
        page, F01_1MyClass::kPageSize,
        [self, done, emptyKey](const backend::CourseToShowListInfo& reply) {
            // Runs before the check on the page, so the adapter gets its answer even if this
            // component is gone. Page 3 of 3 ends the list, and so does page 1 of 0.
            done(&reply.data, reply.pageNum >= reply.totalPage);
            auto* part = self.Get();
            if (!part) return;
            auto* user = GameEntry::UserData.Get();
            part->NullMessges(static_cast<int>(reply.data.size()),
                            user ? user->GetLocalization(emptyKey) : std::string(emptyKey));
            if (part->loadOverAction.Count() > 0) part->loadOverAction.Invoke();
        },
        [done](const backend::ResponseData&) { done.Failed(); });
}

}  // namespace

void F01_1MyClass::GetCollectWebData(MorvexaOSAListAdapter::FetchDone done) {
    FetchPage(engine::Weak<F01_1MyClass>(this), std::move(done), "You have not bookmarked the course",
              &MorvexaWebAPI::GetUserCollectCourse);
}

void F01_1MyClass::GetHistoryData(MorvexaOSAListAdapter::FetchDone done) {
    FetchPage(engine::Weak<F01_1MyClass>(this), std::move(done), "You have not yet conducted the course training",
              &MorvexaWebAPI::GetUserHistoryCourse);
}

void F01_1MyClass::CollectEvent(const fw::GameEventArgs&) {
    // With the history showing nothing is reloaded; the next switch to the favourites fetches them
    // anew anyway.
    if (btnsAction == ButtonsAction::Favorites) ShowCollectData();
}

void F01_1MyClass::NullMessges(int count, const std::string& message) {
    auto* note = NullMessge.Get();
    if (!note) return;
    note->SetActive(false);
    if (count > 0) return;
    note->SetActive(true);
    if (auto* t = NullMessgeText.Get()) t->set_text(message);
}

// ---- F01_OSACourseItem ----

void F01_OSACourseItem::SetData(const std::any& data, int) {
    // The pointer form of any_cast gives null for another type instead of throwing, and the row
    // then keeps its card as it was.
    const auto* course = std::any_cast<backend::CourseToShowInfo>(&data);
    if (!course) return;
    if (auto* c = card.Get()) c->SetCourseToShowInfo(*course);
}

// ---- F01_1SelectButtonCtrl ----

void F01_1SelectButtonCtrl::Start() {
    for (auto& weak : buttons) {
        auto* button = weak.Get();
        if (!button) continue;
        const std::string name = button->gameObject()->name();
        button->onClick.AddListener([name] {
            // Looked up at each press, not in Start, so the buttons may start before the list
            // exists. The names are those BuildMyPage gives its tabs; a button with another name
            // does nothing.
            auto* list = F01_1MyClass::Instance.Get();
            if (!list) return;
            if (name == "FavoritesButton") list->ShowCollectData();
            else if (name == "HistoryButton") list->ShowHistoryData();
        });
    }
}

// ---- StartDrage ----

namespace {

// The anchored height the panel's parent offers (its rectangle).
float ParentHeight(const engine::RectTransform& rect) {
    auto* parent = dynamic_cast<engine::RectTransform*>(rect.parent());
    return parent ? parent->rect().height : 0;
}

}  // namespace

void StartDrage::OnDrag(engine::PointerEventData& eventData) {
    auto* self = rt.Get();
    auto* top = image.Get();
    auto* parent = self ? dynamic_cast<engine::RectTransform*>(self->parent()) : nullptr;
    if (!self || !top || !parent) return;
    // The lowest position must not lie above the top marker, as std::clamp requires. Without a
    // bottom marker the current position is the limit, and the panel can only go up.
    engine::Vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, eventData.position, local)) return;
    // The panel hangs from its top edge: follow the pointer upwards until it
    // reaches the top marker, and no lower than the bottom marker.
    const float lowest = image1.Get() ? image1->anchoredPosition().y : self->anchoredPosition().y;
    // Turns a height measured from the parent's centre into one measured from its top edge: with a
    // parent 1920 high, 300 becomes 300 - 960 + 3 = -657.
    const float wanted = local.y - ParentHeight(*self) / 2 + 3;
    self->set_anchoredPosition({self->anchoredPosition().x, std::clamp(wanted, lowest, top->anchoredPosition().y)});
}

void StartDrage::OnEndDrag(engine::PointerEventData&) {
    auto* self = rt.Get();
    auto* anim = animationNew.Get();
    if (!self || !anim || anim->pointAnimationList.empty() || !image.Get() || !image1.Get()) return;
    auto& points = anim->pointAnimationList.front()->pointList;
    // Both ends are rewritten on each release, so the track must hold exactly two points, whatever
    // it held before.
    points.resize(2);
    const float x = self->anchoredPosition().x;
    if (IsDownDrag) {
        points[1] = {x, image1->anchoredPosition().y, 0};
        points[0] = {x, self->anchoredPosition().y, 0};
    } else {
        points[0] = {x, self->anchoredPosition().y, 0};
        points[1] = {x, image->anchoredPosition().y, 0};
    }
    // Flipped on each completed release, whatever the drag's direction: the first goes up, the
    // second down.
    IsDownDrag = !IsDownDrag;
    anim->PlayAll();
}

void StartDrage::LateUpdate() {
    // Only the part of the list above the page's bottom edge is its view,
    // so the list loads and shows the rows a user can reach.
    auto* self = rt.Get();
    auto* list = heightRect.Get();
    if (!self || !list) return;
    const float parentHeight = ParentHeight(*self);
    const float panelTop = parentHeight + self->anchoredPosition().y;  // from the parent's bottom edge, up
    const float listTop = panelTop + list->anchoredPosition().y;
    // Example: parent 1920 high, panel at -1000, list at -150 and an inset of 160 give 920, 770
    // and a height of 610. A list top below the inset gives 0, not a negative height.
    const float height = std::max(0.0f, listTop - bottomInset);
    // Half a unit of tolerance avoids setting the size again every frame while the panel rests.
    if (std::abs(list->sizeDelta().y - height) > 0.5f) list->set_sizeDelta({list->sizeDelta().x, height});
}
