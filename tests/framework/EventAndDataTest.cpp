/*
 * Drives the event bus, the data node tree and the settings store through a headless application.
 * Each test boots the framework and steps it once before it touches a component. Event arguments
 * and variables come from a reference pool, so some tests compare addresses to see that an object
 * went back and came out again. Events fired by a test reach their handlers in a later step, and
 * settings reach the disk at Save, so the order of calls matters throughout.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/HeadlessApp.h"

using testing_support::HeadlessApp;

namespace {

// Clear puts the value back to 0, so a pooled object doesn't carry its last number into the next
// use.
class PingEvent : public fw::GameEventArgs {
public:
    static int EventId() { return fw::EventIdOf<PingEvent>(); }
    int Id() const override { return EventId(); }
    void Clear() override { value = 0; }
    // The value is set after Acquire because the object may have been used before. An event that
    // isn't fired has to be released by its holder.
    static PingEvent* Create(int v) {
        auto* e = fw::ReferencePool::Acquire<PingEvent>();
        e->value = v;
        return e;
    }
    int value = 0;
};

struct Listener {
    std::vector<int> seen;
    // Kept for comparing addresses only: after delivery these objects are back in the pool and may
    // already serve another event.
    std::vector<const PingEvent*> objects;
    void OnPing(const void*, PingEvent& e) {
        seen.push_back(e.value);
        objects.push_back(&e);
    }
};

}  // namespace

TEST(EventBus, DeliversAtTheNextUpdateInFiringOrderAndReusesPooledArgs) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    Listener l;
    auto handler = fw::EventHandler::Bind(&l, &Listener::OnPing);
    h.Event()->Subscribe(PingEvent::EventId(), handler);
    EXPECT_TRUE(h.Event()->Check(PingEvent::EventId(), handler));
    h.Event()->Fire(nullptr, PingEvent::Create(1));
    // The same value twice shows that equal events aren't merged: both must arrive.
    h.Event()->Fire(nullptr, PingEvent::Create(1));
    h.Event()->Fire(nullptr, PingEvent::Create(2));
    EXPECT_TRUE(l.seen.empty()) << "firing queues";
    h.Step();
    EXPECT_EQ(l.seen, (std::vector<int>{1, 1, 2}));
    // The delivered args went back to the pool, cleared, and come out again.
    auto* reused = PingEvent::Create(7);
    // Which of the three pooled objects comes out first is left open, so each one is accepted.
    EXPECT_TRUE(reused == l.objects[0] || reused == l.objects[1] || reused == l.objects[2]);
    EXPECT_EQ(reused->value, 7);
    // This one was never fired, so the test gives it back itself.
    fw::ReferencePool::Release(reused);
    h.Event()->Unsubscribe(PingEvent::EventId(), handler);
    EXPECT_FALSE(h.Event()->Check(PingEvent::EventId(), handler));
}

TEST(EventBus, FireFromAnotherThreadIsDeliveredOnTheMainThread) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    std::thread::id deliveredOn;
    int count = 0;
    int key = 0;
    h.Event()->Subscribe(PingEvent::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs&) {
                             deliveredOn = std::this_thread::get_id();
                             ++count;
                         }));
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) h.Event()->Fire(nullptr, PingEvent::Create(i));
    });
    // Joining first means all 50 Fire calls have returned before the step that delivers them, so
    // the count is exact.
    worker.join();
    h.Step();
    EXPECT_EQ(count, 50);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(EventBus, HandlersMayUnsubscribeThemselvesAndOthersDuringDelivery) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    auto* bus = h.Event();
    int id = PingEvent::EventId();
    int a = 0, b = 0, c = 0;
    int ka = 0, kb = 0, kc = 0;
    fw::EventHandler hb(&kb, [&](const void*, fw::GameEventArgs&) { ++b; });
    // Declared empty and assigned afterwards, because the lambda captures ha by reference to
    // unsubscribe it.
    fw::EventHandler ha;
    ha = fw::EventHandler(&ka, [&](const void*, fw::GameEventArgs&) {
        ++a;
        bus->Unsubscribe(id, ha);  // itself
        bus->Unsubscribe(id, hb);  // the next one
    });
    fw::EventHandler hc(&kc, [&](const void*, fw::GameEventArgs&) { ++c; });
    bus->Subscribe(id, ha);
    bus->Subscribe(id, hb);
    bus->Subscribe(id, hc);
    // With two events queued, the first handler runs once, the second not at all and the third
    // twice.
    bus->Fire(nullptr, PingEvent::Create(1));
    bus->Fire(nullptr, PingEvent::Create(2));
    h.Step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "unsubscribed before its turn";
    EXPECT_EQ(c, 2);
}

TEST(DataNode, NeverSetReadsNullAndReplacingReleasesToThePool) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    auto* nodes = h.DataNode();
    EXPECT_EQ(nodes->GetData<fw::VarInt32>("CurrentCourseDetailsInfoVideoIndex"), nullptr);
    nodes->SetData("CurrentCourseDetailsInfoVideoIndex", fw::MakeVar<fw::VarInt32>(0));
    auto* v = nodes->GetData<fw::VarInt32>("CurrentCourseDetailsInfoVideoIndex");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Value, 0);
    EXPECT_EQ(nodes->GetData<fw::VarString>("CurrentCourseDetailsInfoVideoIndex"), nullptr) << "wrong type reads null";
    // Writing 9 makes the later check for 0 meaningful: without it the value would have been 0
    // anyway.
    v->Value = 9;
    nodes->SetData("CurrentCourseDetailsInfoVideoIndex", fw::MakeVar<fw::VarInt32>(3));
    EXPECT_EQ(nodes->GetData<fw::VarInt32>("CurrentCourseDetailsInfoVideoIndex")->Value, 3);
    auto* again = fw::ReferencePool::Acquire<fw::VarInt32>();
    EXPECT_EQ(again, v) << "the replaced variable went back to the pool";
    EXPECT_EQ(again->Value, 0) << "and was cleared";
    fw::ReferencePool::Release(again);
    nodes->SetData("a.b", fw::MakeVar<fw::VarString>(std::string("x")));
    // Only the parent is removed; its child must go with it.
    nodes->RemoveNode("a");
    EXPECT_EQ(nodes->GetData("a.b"), nullptr);
}

TEST(Settings, WritesAreHeldUntilSaveAndSurviveAReopen) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    auto* s = h.Setting();
    s->SetString("UserInfoLanguage", "en-US");
    s->SetObject("SysConfigData", nlohmann::json{{"reviewMode", true}});
    {
        // A second store on the same file sees what is on disk, not what the component holds in
        // memory. The block ends its life before Save runs.
        engine::KeyValueStore other;
        ASSERT_TRUE(other.OpenInDataFolder(fw::SettingComponent::kDefaultFile));
        EXPECT_FALSE(other.HasKey("UserInfoLanguage")) << "not saved yet";
    }
    ASSERT_TRUE(s->Save());
    engine::KeyValueStore reopened;
    ASSERT_TRUE(reopened.OpenInDataFolder(fw::SettingComponent::kDefaultFile));
    EXPECT_EQ(reopened.GetString("UserInfoLanguage"), "en-US");
    EXPECT_EQ(s->GetObject("SysConfigData")->at("reviewMode"), true);
    // Text that isn't JSON is stored as a string without complaint; reading it as an object gives
    // an empty optional instead of throwing.
    s->SetString("Broken", "{not json");
    EXPECT_FALSE(s->GetObject("Broken").has_value());
}
