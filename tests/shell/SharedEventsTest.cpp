/*
 * Checks the event and variable types that shell pages share, using the real bus, data node and
 * reference pool of a booted framework. Fire only queues an event: subscribers see it at a later
 * step, after which the event goes back to the pool with its fields cleared. Data node entries are
 * found by name and must also match the requested type. A subscription is tied to an owner, and
 * the bus drops it once that owner is destroyed.
 */
#include <gtest/gtest.h>

#include "shell/BattleUserRoleInfo.h"
#include "shell/MorvexaConfig.h"
#include "shell/SharedEvents.h"
#include "support/HeadlessApp.h"

TEST(SharedEvents, DistinctIdsAndClearedWhenReturnedToThePool) {
    EXPECT_NE(OnCollectEvent::EventId(), DeepLinkOpenEvent::EventId());
    EXPECT_NE(DeepLinkOpenEvent::EventId(), DeepLinkActivatedEvent::EventId());

    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    std::string seen;
    int key = 0;
    // The address of key serves only as the owner of this subscription; its value is never read.
    // The text is copied out inside the handler because the event is cleared once it has been
    // delivered.
    h.Event()->Subscribe(DeepLinkOpenEvent::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs& e) {
                             auto& open = static_cast<DeepLinkOpenEvent&>(e);
                             seen = open.DeepLinkFullURL + (open.DeepLinkParam ? "+param" : "");
                         }));
    auto* e = DeepLinkOpenEvent::Create("morvexa://open?page=B01", std::map<std::string, std::string>{{"page", "B01"}});
    h.Event()->Fire(nullptr, e);
    h.Step();
    // The suffix shows that the optional parameter map was present, not merely that the URL
    // arrived.
    EXPECT_EQ(seen, "morvexa://open?page=B01+param");
    // Reading e here relies on the pool keeping the released object allocated. After Fire the
    // event belongs to the bus, so other code must not hold on to it like this.
    EXPECT_TRUE(e->DeepLinkFullURL.empty());
    EXPECT_FALSE(e->DeepLinkParam.has_value());
}

TEST(SharedData, BattleRoleVariableAndKeys) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    h.DataNode()->SetData(VarBattleUserRoleInfo::VarName,
                          new VarBattleUserRoleInfo(BattleUserRoleInfo(1, OnlineBattleUserRole::RoomOwner, 77)));
    // Read with the literal name rather than VarName, so a changed key is noticed here.
    auto* v = h.DataNode()->GetData<VarBattleUserRoleInfo>("VarBattleUserRoleInfo");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Value.UserID, 77);
    EXPECT_EQ(v->Value.roomRole, OnlineBattleUserRole::RoomOwner);
    EXPECT_EQ(MorvexaConfig::PageSize, 6);
}

#include "shell/DataNodeVariables.h"

TEST(SharedData, RecordVariablesRoundTripThroughTheTree) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    backend::CourseDetailsInfo info;
    h.DataNode()->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(info));
    EXPECT_NE(h.DataNode()->GetData<VarCourseDetailsInfo>("CurrentCourseDetailsInfo"), nullptr);
    // Asking for the wrong type under an existing key gives null, not a badly cast pointer.
    EXPECT_EQ(h.DataNode()->GetData<VarVideoUrls>("CurrentCourseDetailsInfo"), nullptr);
    auto* e = CatchPoseEvent::Create(12.349f);
    // The stamp reads hours, minutes, seconds and milliseconds, and keeps only tenths of a second:
    // 12.349 gives 12 and 300, not 349.
    EXPECT_EQ(e->Stamp, "00:00:12:300");
    // This event was never fired, so the test has to return it to the pool itself.
    fw::ReferencePool::Release(e);
    EXPECT_TRUE(e->Stamp.empty());
}

TEST(SharedData, ThePlayLogIsReadUnderTheKeyItIsWrittenUnder) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    backend::TMorvexaUserVideoPlayLog log;
    log.courseUuid = "c-1";
    // The workout page writes with the variable's own key, the results page
    // reads with the shared constant.
    h.DataNode()->SetData(VarTMorvexaUserVideoPlayLog::VarName, fw::MakeVar<VarTMorvexaUserVideoPlayLog>(log));
    auto* read = h.DataNode()->GetData<VarTMorvexaUserVideoPlayLog>(DataNoteConfig::TMorvexaUserVideoPlayLog);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Value.courseUuid, "c-1");
}

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace {

struct CollectListener : engine::Component {
    // Static, so the count can still be read after the component has been destroyed. It outlives a
    // test too, which is why the test sets it to zero first.
    static inline int calls = 0;
    void OnCollect(const void*, OnCollectEvent& e) {
        ++calls;
        last = e.CourseUUID;
    }
    std::string last;
};

}  // namespace

TEST(SharedEvents, ADestroyedSubscriberIsNeverCalledAndAHandlerTakesOnlyItsOwnEvent) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    CollectListener::calls = 0;
    auto* card = engine::GameObject::Create("Card")->AddComponent<CollectListener>();
    auto* keyed = engine::GameObject::Create("Keyed");
    int keyedCalls = 0;
    // Two kinds of owner are covered: a component bound through a member function, and a game
    // object used as the key of a plain lambda.
    h.Event()->Subscribe(OnCollectEvent::EventId(), fw::EventHandler::Bind(card, &CollectListener::OnCollect));
    h.Event()->Subscribe(OnCollectEvent::EventId(),
                         fw::EventHandler(keyed, [&](const void*, fw::GameEventArgs&) { ++keyedCalls; }));
    h.Event()->Fire(nullptr, OnCollectEvent::Create("u1", true));
    h.Step();
    EXPECT_EQ(CollectListener::calls, 1);
    EXPECT_EQ(keyedCalls, 1);

    // Destroyed without unsubscribing: the bus ends their subscriptions.
    engine::GameObject::Destroy(card->gameObject());
    engine::GameObject::Destroy(keyed);
    h.Step();  // gone at the end of the frame
    h.Event()->Fire(nullptr, OnCollectEvent::Create("u2", false));
    h.Step();
    h.Step();
    EXPECT_EQ(CollectListener::calls, 1);
    EXPECT_EQ(keyedCalls, 1);
    // The subscriptions themselves are gone, not just skipped during delivery.
    EXPECT_EQ(h.Event()->Count(OnCollectEvent::EventId()), 0u);

    // A handler of OnCollectEvent cannot be subscribed to another event.
    auto* other = engine::GameObject::Create("Other")->AddComponent<CollectListener>();
    engine::LogCapture log;
    h.Event()->Subscribe(DeepLinkOpenEvent::EventId(), fw::EventHandler::Bind(other, &CollectListener::OnCollect));
    EXPECT_EQ(h.Event()->Count(DeepLinkOpenEvent::EventId()), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    // FireNow delivers within the call, so the count can be checked without a step. Had the
    // subscription been accepted, OnCollect would have received an event of another type.
    h.Event()->FireNow(nullptr, DeepLinkOpenEvent::Create("morvexa://x", std::nullopt));
    EXPECT_EQ(CollectListener::calls, 1);
}
