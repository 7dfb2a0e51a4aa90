#pragma once

#include <functional>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

// One button event anywhere in the UI, as the pop-up kit broadcasts it.
// Type is the event kind (ButtonEventType as a number: 0 is a click; pages
// act on clicks only), ButtonName the name of the button's object, Button
// the button (reads as null once it is destroyed).
struct UIButtonMessage {
    static constexpr int kClick = 0;

    int Type = kClick;
    std::string ButtonName;
    Weak<engine::Button> Button;

    bool isClick() const { return Type == kClick; }
    // The button's object, or null when the button is gone.
    GameObject* buttonObject() const;
};

// The broadcast of button messages: every event of every button (through
// the toolkit's process-wide button broadcast) goes to each subscriber,
// in the order they subscribed. Subscribers may subscribe or unsubscribe
// (themselves included) while a message is being delivered.
class UIButtonMessages {
public:
    using Handler = std::function<void(const UIButtonMessage&)>;

    static ListenerId Subscribe(Handler handler);
    static void Unsubscribe(ListenerId id);
    static size_t SubscriberCount();

    // Delivers a message as if a button had sent it.
    static void Broadcast(const UIButtonMessage& message);
};

}  // namespace engine
