/*
 * A page's lifecycle calls run the framework's base version first and then go to the child parts.
 * Awake looks for an optional UIView; showing and hiding then go through that view or, without
 * one, through the object's active flag. While open, a page is entered in one process-wide
 * dispatcher that hands button messages to the visible pages: OnOpen enters it, and OnClose or
 * OnDestroy takes it out. A click reaches the child parts, then the back action, then analytics,
 * whose static fields are shared by all pages and so are filled right before each send.
 */
#include "shell/UIViewForm.h"

#include <algorithm>

#include "engine/canvas/RectTransform.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "services/analytics/UniversalPageButton.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/SafeAreaFitter.h"
#include "shell/UIStack.h"

namespace {

// The open forms listening to the kit's button broadcast. One subscription
// serves them all, so a click goes to the forms that were visible when it
// happened: a click that closes the top page does not reach the page it
// reveals.
struct ButtonDispatch {
    // Weak entries, so a page destroyed without being removed reads as null instead of leaving a
    // dangling pointer.
    std::vector<engine::Weak<UIViewForm>> forms;
    // 0 means not subscribed; Add and Remove both rely on it.
    engine::ListenerId subscription = 0;

    // Only the first page subscribes. The callback keeps a plain `this`, so the dispatcher must
    // stay at one address, as the static in Dispatch() does.
    void Add(UIViewForm* form) {
        forms.emplace_back(form);
        if (subscription == 0)
            subscription = engine::UIButtonMessages::Subscribe([this](const engine::UIButtonMessage& m) { Deliver(m); });
    }
    // Sweeps out dead entries together with `form`, so a vanished page cannot keep the
    // subscription going. With two live pages the first Remove keeps it and the second ends it.
    void Remove(UIViewForm* form) {
        std::erase_if(forms, [form](const engine::Weak<UIViewForm>& w) { return !w.Get() || w.Get() == form; });
        if (forms.empty() && subscription != 0) {
            engine::UIButtonMessages::Unsubscribe(subscription);
            subscription = 0;
        }
    }
    bool Has(const UIViewForm* form) const {
        return std::any_of(forms.begin(), forms.end(), [form](const auto& w) { return w.Get() == form; });
    }
    // The visible pages are collected before any of them is called, because a handler may open or
    // close pages and so change `forms` during the loop. Each page is looked up again before its
    // turn: one that an earlier handler destroyed or closed is skipped.
    void Deliver(const engine::UIButtonMessage& message) {
        std::vector<engine::Weak<UIViewForm>> visible;
        for (auto& w : forms)
            if (UIViewForm* f = w.Get(); f && f->Visible()) visible.push_back(w);
        for (auto& w : visible) {
            UIViewForm* f = w.Get();
            if (f && Has(f)) f->OnButtonMessage(message);
        }
    }
};

ButtonDispatch& Dispatch() {
    static ButtonDispatch dispatch;
    return dispatch;
}

}  // namespace

template <class Fn>
void UIViewForm::ForEachChild(Fn&& fn) {
    // Works on a copy, so a child that adds another part during the call does not upset the loop;
    // the new part first hears the next call.
    auto children = _childForm;
    for (auto& w : children)
        if (UIViewChildForm* c = w.Get()) fn(*c);
}

void UIViewForm::Awake() {
    // The rectangle has to be in place before ResetUIRect runs below, which does nothing for
    // another kind of transform.
    auto* rect = gameObject()->ReplaceTransform<engine::RectTransform>();
    (void)rect;
    _safeArea = gameObject()->GetComponent<SafeAreaFitter>() ? gameObject()->GetComponent<SafeAreaFitter>()
                                                              : gameObject()->AddComponent<SafeAreaFitter>();
    UIView = gameObject()->GetComponent<engine::UIView>();
    if (auto* view = UIView.Get()) {
        // The view's listeners hold the page weakly, so a show or hide event that comes after the
        // page is gone does nothing.
        engine::Weak<UIViewForm> self(this);
        view->onShowStart.AddListener([self] { if (auto* me = self.Get()) me->OnStartShowUI(); });
        view->onShowFinished.AddListener([self] { if (auto* me = self.Get()) me->OnFinishedShowUI(); });
        view->onHideStart.AddListener([self] { if (auto* me = self.Get()) me->OnStartHideUI(); });
        view->onHideFinished.AddListener([self] { if (auto* me = self.Get()) me->OnFinishedHideUI(); });
    } else {
        ResetUIRect();
    }
}

// Covers a page destroyed while still open; after a normal OnClose the flag is already false.
void UIViewForm::OnDestroy() {
    if (listening_) Dispatch().Remove(this);
    listening_ = false;
}

void UIViewForm::ResetUIRect() {
    if (auto* rect = dynamic_cast<engine::RectTransform*>(transform())) {
        rect->set_offsetMin({0, 0});
        rect->set_offsetMax({0, 0});
    }
}

void UIViewForm::OnInit(const std::any& userData) {
    fw::UIFormLogic::OnInit(userData);
    ForEachChild([&](UIViewChildForm& c) { c.OnInit(userData); });
}

void UIViewForm::OnRecycle() {
    fw::UIFormLogic::OnRecycle();
    ForEachChild([](UIViewChildForm& c) { c.OnRecycle(); });
}

void UIViewForm::OnOpen(const std::any& userData) {
    fw::UIFormLogic::OnOpen(userData);
    // Without this check a second OnOpen before a close would enter the page twice, and each click
    // would be delivered twice.
    if (!listening_) {
        Dispatch().Add(this);
        listening_ = true;
    }
    ForEachChild([&](UIViewChildForm& c) { c.OnOpen(userData); });
    SendBuryingBMP();
}

void UIViewForm::OnClose(bool isShutdown, const std::any& userData) {
    fw::UIFormLogic::OnClose(isShutdown, userData);
    if (listening_) {
        Dispatch().Remove(this);
        listening_ = false;
    }
    // Works once per request: the flag is cleared so that a pooled page, when used again, does not
    // reset the colour unless it asks anew.
    if (returnToBlueColorOnExit) {
        SetCameraColor(bgBlue);
        returnToBlueColorOnExit = false;
    }
    ForEachChild([&](UIViewChildForm& c) { c.OnClose(isShutdown, userData); });
    // A closed page waits in the pool; one with a view was only faded out,
    // so stop its behaviours and routines as a page without one stops.
    if (UIView.Get() && gameObject()) gameObject()->SetActive(false);
}

void UIViewForm::OnPause() {
    fw::UIFormLogic::OnPause();
    ForEachChild([](UIViewChildForm& c) { c.OnPause(); });
}

void UIViewForm::OnResume() {
    fw::UIFormLogic::OnResume();
    ForEachChild([](UIViewChildForm& c) { c.OnResume(); });
}

// The parts hear OnCover before the page is hidden, and in OnReveal likewise before it is shown
// again.
void UIViewForm::OnCover() {
    fw::UIFormLogic::OnCover();
    ForEachChild([](UIViewChildForm& c) { c.OnCover(); });
    SetVisible(false);
}

void UIViewForm::OnReveal() {
    fw::UIFormLogic::OnReveal();
    ForEachChild([](UIViewChildForm& c) { c.OnReveal(); });
    SetVisible(true);
}

void UIViewForm::OnRefocus(const std::any& userData) {
    fw::UIFormLogic::OnRefocus(userData);
    ForEachChild([&](UIViewChildForm& c) { c.OnRefocus(userData); });
    SetVisible(true);
}

void UIViewForm::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    fw::UIFormLogic::OnUpdate(elapseSeconds, realElapseSeconds);
    ForEachChild([&](UIViewChildForm& c) { c.OnUpdate(elapseSeconds, realElapseSeconds); });
}

void UIViewForm::OnDepthChanged(int uiGroupDepth, int depthInUIGroup) {
    fw::UIFormLogic::OnDepthChanged(uiGroupDepth, depthInUIGroup);
    ForEachChild([&](UIViewChildForm& c) { c.OnDepthChanged(uiGroupDepth, depthInUIGroup); });
}

// Hiding returns before the screen direction is looked at, so only a page being shown can turn the
// screen. Direction None leaves the screen as it is.
void UIViewForm::InternalSetVisible(bool visible) {
    if (auto* view = UIView.Get()) {
        // The framework keeps a new instance inactive until it is shown, and
        // a view only fades and blocks input; without this the page would
        // read visible while none of its children start, update or click.
        if (visible && gameObject() && !gameObject()->activeSelf()) gameObject()->SetActive(true);
        view->SetVisible(visible);
    } else if (gameObject()) {
        gameObject()->SetActive(visible);
    }
    ForEachChild([&](UIViewChildForm& c) { c.InternalSetVisible(visible); });
    if (!visible) return;
    if (auto* ui = GameEntry::UI.Get()) {
        // The `::` is needed because the member UIDirection has the same name as the enum and
        // hides it here.
        if (UIDirection == ::UIDirection::Vertical) ui->VerticalScreen();
        else if (UIDirection == ::UIDirection::Horizontal) ui->HorizontalScreen();
    }
}

// Analytics is sent for each click on a visible page, even one that no child part handles, and for
// back clicks too.
void UIViewForm::OnButtonMessage(const engine::UIButtonMessage& msg) {
    if (!Visible() || !msg.isClick()) return;
    OnButtonClickMessage(msg);
    OnButtonBackClickMessage(msg);
    UniversalPageButton::currentPpageId = "0";
    UniversalPageButton::currentPageTitle = Name();
    UniversalPageButton::clickButtonName = msg.ButtonName;
    UniversalPageButton::SendBuryingBtnData();
}

// Back() is virtual, so a page can put its own action behind the kit's back button; the default
// goes to the stack, which ignores it on the last page.
void UIViewForm::OnButtonBackClickMessage(const engine::UIButtonMessage& msg) {
    if (engine::PopupKit::IsBackButton(msg)) Back();
}

void UIViewForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    ForEachChild([&](UIViewChildForm& c) { c.OnButtonClickMessage(msg); });
}

void UIViewForm::Back() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->Back();
}

void UIViewForm::PushAndOpen(const std::string& formAssetName, const std::any& data) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->PushAndOpen(formAssetName, data);
}

// The colour changes at once, while returnToBlue only takes effect in OnClose. A later call with
// false cancels an earlier request to return to blue.
void UIViewForm::SetCameraBackGroundColor(engine::Color color, bool returnToBlue) {
    engine::Log::Info("SetBgColor");
    returnToBlueColorOnExit = returnToBlue;
    SetCameraColor(color);
}

void UIViewForm::SetCameraColor(engine::Color color) {
    if (auto* camera = engine::Camera::main()) camera->backgroundColor = color;
}

// Sent from OnOpen, so once per opening; a page that is covered and revealed again does not send
// it again.
void UIViewForm::SendBuryingBMP() {
    UniversalPageButton::currentPpageId = "0";
    UniversalPageButton::referrerPageId = "0";
    UniversalPageButton::currentPageTitle = Name();
    UniversalPageButton::referrerPageTitle = "0";
    UniversalPageButton::SendBuryingPointData();
}
