/*
 * Listens for failed web requests and answers the first 401 or 403 with the logout pop-up. Start
 * subscribes one frame later, and the subscription ends with that first hit or with the component,
 * whichever comes first.
 */
#include "account/login/LogoutListen.h"

#include "account/login/LoginCtrl.h"
#include "backend/api/WebRequestFailEvent.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/EventComponent.h"
#include "shell/GameEntry.h"

namespace {
// Subscribe and Unsubscribe both build their handler here, so that the two describe the same
// object and method.
fw::EventHandler Handler(LogoutListen* self) { return fw::EventHandler::Bind(self, &LogoutListen::OnWebRequestFail); }
}  // namespace

void LogoutListen::Start() { StartCoroutine(SubscribeNextFrame()); }

engine::Routine LogoutListen::SubscribeNextFrame() {
    co_await engine::WaitFrame();
    if (auto* bus = GameEntry::Event.Get()) {
        bus->Subscribe(WebRequestFailEvent::EventId(), Handler(this));
        subscribed_ = true;
    }
}

void LogoutListen::Unsubscribe() {
    // Makes a second call harmless: OnDestroy also runs after a pop-up has already ended the
    // subscription, or before the subscription was made.
    if (!subscribed_) return;
    subscribed_ = false;
    if (auto* bus = GameEntry::Event.Get()) bus->Unsubscribe(WebRequestFailEvent::EventId(), Handler(this));
}

void LogoutListen::OnDestroy() { Unsubscribe(); }

void LogoutListen::OnWebRequestFail(const void*, fw::GameEventArgs& e) {
    auto& fail = static_cast<WebRequestFailEvent&>(e);
    std::string message, caption;
    if (fail.ResopnCode == 401) {
        message = GameEntry::GetLocalText("logout.Offline");
        caption = GameEntry::GetLocalText("logout.confirm");
    } else if (fail.ResopnCode == 403) {
        message = GameEntry::GetLocalText("CancelAccount.CancelAccount");
        caption = GameEntry::GetLocalText("CancelAccount.confirm");
    } else {
        return;
    }
    // Comes before the pop-up, so further failures from requests still running cannot open a
    // second one.
    Unsubscribe();
    engine::UIPopup* pop = engine::PopupKit::Create(PopupName);
    if (!pop) return;
    pop->SetTexts({message, caption});
    if (auto* behaviour = pop->gameObject()->GetComponent<LogoutPopup>())
        if (auto* b = behaviour->button.Get()) b->onClick.AddListener([] { LoginCtrl::LogOut(); });
    pop->Show();
}
