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
    h.Event()->Subscribe(DeepLinkOpenEvent::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs& e) {
                             auto& open = static_cast<DeepLinkOpenEvent&>(e);
                             seen = open.DeepLinkFullURL + (open.DeepLinkParam ? "+param" : "");
                         }));
    auto* e = DeepLinkOpenEvent::Create("morvexa://open?page=B01", std::map<std::string, std::string>{{"page", "B01"}});
    h.Event()->Fire(nullptr, e);
    h.Step();
    EXPECT_EQ(seen, "morvexa://open?page=B01+param");
    EXPECT_TRUE(e->DeepLinkFullURL.empty());
    EXPECT_FALSE(e->DeepLinkParam.has_value());
}

TEST(SharedData, BattleRoleVariableAndKeys) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    h.Step();
    h.DataNode()->SetData(VarBattleUserRoleInfo::VarName,
                          new VarBattleUserRoleInfo(BattleUserRoleInfo(1, OnlineBattleUserRole::RoomOwner, 77)));
    auto* v = h.DataNode()->GetData<VarBattleUserRoleInfo>("VarBattleUserRoleInfo");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Value.UserID, 77);
    EXPECT_EQ(v->Value.roomRole, OnlineBattleUserRole::RoomOwner);
    EXPECT_STREQ(DataNoteConfig::TMorvexaUserVideoPlayLog, "TMorvexaUserVideoPlayLog");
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
    EXPECT_EQ(h.DataNode()->GetData<VarVideoUrls>("CurrentCourseDetailsInfo"), nullptr);
    auto* e = CatchPoseEvent::Create(12.349f);
    EXPECT_EQ(e->Stamp, "00:00:12:300");
    fw::ReferencePool::Release(e);
    EXPECT_TRUE(e->Stamp.empty());
}
