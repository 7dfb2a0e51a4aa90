#include "engine/popup/UIButtonMessage.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

UiEvent<const UIButtonMessage&>& Subscribers() {
    static UiEvent<const UIButtonMessage&> event;
    return event;
}

// The toolkit's broadcast lives for the whole process; hook it once.
void EnsureHooked() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    Button::broadcast().AddListener([](Button& button, ButtonEventType type) {
        if (Subscribers().listenerCount() == 0) return;
        UIButtonMessage message;
        message.Type = static_cast<int>(type);
        message.ButtonName = button.gameObject() ? button.gameObject()->name() : button.name();
        message.Button.Reset(&button);
        Subscribers().Invoke(message);
    });
}

}  // namespace

GameObject* UIButtonMessage::buttonObject() const {
    engine::Button* b = Button.Get();
    return b ? b->gameObject() : nullptr;
}

ListenerId UIButtonMessages::Subscribe(Handler handler) {
    EnsureHooked();
    if (!handler) return 0;
    // A subscriber that throws must not break the click of the button or
    // the delivery to the other subscribers.
    return Subscribers().AddListener([handler = std::move(handler)](const UIButtonMessage& message) {
        try {
            handler(message);
        } catch (const std::exception& e) {
            Log::Error("button message handler threw on \"" + message.ButtonName + "\": " + e.what(), "ui");
        }
    });
}

void UIButtonMessages::Unsubscribe(ListenerId id) { Subscribers().RemoveListener(id); }

size_t UIButtonMessages::SubscriberCount() { return Subscribers().listenerCount(); }

void UIButtonMessages::Broadcast(const UIButtonMessage& message) { Subscribers().Invoke(message); }

}  // namespace engine
