/*
 * Presses buttons and checks the messages that reach subscribers of the shared button channel. A
 * press turns into a message with the button's name and a weak handle to it, which is handed to
 * each handler in turn. The subscriber list and the back button's name are static and outlive a
 * test, so the fixture records the ids it subscribes and restores both at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIButtonMessage.h"

using namespace engine;

namespace {

class ButtonMessageTest : public ::testing::Test {
protected:
    // The handlers capture locals of the test body by reference, and those are gone by now, so no
    // handler may stay subscribed. An id may already have been removed by its own handler;
    // unsubscribing it again must do no harm.
    void TearDown() override {
        for (ListenerId id : ids) UIButtonMessages::Unsubscribe(id);
        PopupKit::backButtonName = "Back";
    }
    Button* MakeButton(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        EnsureRectTransform(go);
        return go->AddComponent<Button>();
    }
    ListenerId Subscribe(UIButtonMessages::Handler h) {
        // Keeps the id for TearDown and returns it for tests that unsubscribe earlier.
        ids.push_back(UIButtonMessages::Subscribe(std::move(h)));
        return ids.back();
    }

    App app;
    std::vector<ListenerId> ids;
};

}  // namespace

TEST_F(ButtonMessageTest, EveryClickReachesEverySubscriberWithTheButtonsName) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    UIButtonMessage last;
    Subscribe([&](const UIButtonMessage& m) {
        if (m.isClick()) first.push_back(m.ButtonName);
        // The copy outlives the delivery, so the test can look at the button's handle after the
        // button is destroyed.
        last = m;
    });
    Subscribe([&](const UIButtonMessage& m) {
        if (m.Type == UIButtonMessage::kClick) second.push_back(m.ButtonName);
    });
    Button* login = MakeButton("LoginButton");
    Button* back = MakeButton("Back");
    ASSERT_TRUE(login->Press());
    ASSERT_TRUE(back->Press());
    EXPECT_EQ(first, (std::vector<std::string>{"LoginButton", "Back"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(last.Button.Get(), back);
    EXPECT_EQ(last.buttonObject(), back->gameObject());
    EXPECT_TRUE(PopupKit::IsBackButton(last));

    // A button that cannot be clicked sends no click.
    login->set_interactable(false);
    // The login button was pressed once before, so a click sent now would make the count three.
    login->Press();
    EXPECT_EQ(first.size(), 2u);

    // The message's button reads as gone once the button is destroyed.
    GameObject::DestroyImmediate(back->gameObject());
    EXPECT_EQ(last.Button.Get(), nullptr);
    EXPECT_EQ(last.buttonObject(), nullptr);
}

TEST_F(ButtonMessageTest, BackButtonNameIsASetting) {
    UIButtonMessage m;
    // A hand-made message with no button set: the comparison goes by name alone.
    m.ButtonName = "Back";
    EXPECT_TRUE(PopupKit::IsBackButton(m));
    PopupKit::backButtonName = "BtnReturn";
    EXPECT_FALSE(PopupKit::IsBackButton(m));
    m.ButtonName = "BtnReturn";
    EXPECT_TRUE(PopupKit::IsBackButton(m));
}

TEST_F(ButtonMessageTest, SubscribersMayLeaveDuringDeliveryAndAThrowingOneIsContained) {
    LogCapture log;
    int once = 0;
    int always = 0;
    // Declared before the handler, which captures it by reference: the id is known when Subscribe
    // returns, and the handler reads it later, at the first press.
    ListenerId self = 0;
    self = Subscribe([&](const UIButtonMessage&) {
        ++once;
        UIButtonMessages::Unsubscribe(self);
    });
    // Sits between the other two, so the last handler's count shows whether delivery goes on after
    // the exception.
    Subscribe([](const UIButtonMessage&) { throw std::runtime_error("page bug"); });
    Subscribe([&](const UIButtonMessage&) { ++always; });
    Button* b = MakeButton("Ok");
    b->Press();
    b->Press();
    EXPECT_EQ(once, 1);
    // Two presses, two calls: neither the removal during the first delivery nor the two exceptions
    // made this handler miss one.
    EXPECT_EQ(always, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "page bug"));
}

TEST_F(ButtonMessageTest, UnsubscribedHandlersHearNothing) {
    int heard = 0;
    // Subscribes directly instead of through the fixture, because the test removes the handler
    // itself.
    ListenerId id = UIButtonMessages::Subscribe([&](const UIButtonMessage&) { ++heard; });
    size_t count = UIButtonMessages::SubscriberCount();
    UIButtonMessages::Unsubscribe(id);
    // Compared with the earlier count and not with zero, so other subscribers do not matter.
    EXPECT_EQ(UIButtonMessages::SubscriberCount(), count - 1);
    MakeButton("X")->Press();
    EXPECT_EQ(heard, 0);
}
