// The messaging wrapper on the in-process room service: channel join and
// leave, room messages, and the attribute caches.

#include "battle/room/AgoraEngineRTM.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "platform/room/FakeRoomHub.h"
#include "support/HeadlessApp.h"

namespace {

using battle::AgoraEngineRTM;
using platform::FakeRoomHub;

// Drives the messaging wrapper through clients of the in-process hub, with one wrapper for each
// user id. Calls return a code at once, while answers, messages and other members' changes arrive
// through the hub as Run steps the app. The tests therefore check the caches twice: right after a
// write, for what the wrapper stores itself, and after a Run, for what the hub brought to the
// other side.
class AgoraEngineRTMTest : public ::testing::Test {
protected:
    std::unique_ptr<AgoraEngineRTM> Make(int userId) {
        // The client reads the app's clock and the wrapper gets the user id from a function. The
        // login is only accepted here; its outcome needs a Run.
        auto rtm = std::make_unique<AgoraEngineRTM>(
            hub.MakeRtmClient([this] { return h.app().time().realtimeSinceStartup; }), [userId] { return userId; });
        EXPECT_EQ(rtm->Login(FakeRoomHub::RtmToken(std::to_string(userId)), std::to_string(userId)), 0);
        return rtm;
    }
    void Run(double seconds) {
        const double end = h.app().time().realtimeSinceStartup + seconds;
        while (h.app().time().realtimeSinceStartup < end) h.Step(0.05f);
    }

    testing_support::HeadlessApp h;
    // Declared after the app because it is built with the app's queue. Members are destroyed in
    // reverse order, so the hub goes first.
    FakeRoomHub hub{h.app().Queue()};
};

TEST_F(AgoraEngineRTMTest, ChannelAttributeCallsBeforeAnyJoinAnswerMinusSevenAndTouchNothing) {
    auto a = Make(7);
    Run(0.2);
    const AgoraEngineRTM::AttributeMap empty, one{{"RoomOwnerUserID", "7"}};
    EXPECT_EQ(a->AddOrUpdateChannelAttribute("RoomOwnerUserID", "7"), AgoraEngineRTM::kNoChannel);
    EXPECT_EQ(a->AddOrUpdateChannelAttributes(&one), AgoraEngineRTM::kNoChannel);
    EXPECT_EQ(a->GetChannelAttributes(), AgoraEngineRTM::kNoChannel);
    EXPECT_EQ(a->GetChannelAttributesByKey("RoomOwnerUserID"), AgoraEngineRTM::kNoChannel);
    // The refused writes left nothing in the cache: the entries are stored only when there is a
    // channel to address.
    EXPECT_TRUE(a->ChannelAttributes().empty());

    a->JoinChannel("room-1");
    Run(0.2);
    // A missing or empty map is refused even with a channel.
    EXPECT_EQ(a->AddOrUpdateChannelAttributes(nullptr), AgoraEngineRTM::kNoChannel);
    EXPECT_EQ(a->AddOrUpdateChannelAttributes(&empty), AgoraEngineRTM::kNoChannel);
    EXPECT_EQ(a->AddOrUpdateChannelAttributes(&one), 0);
    EXPECT_EQ(a->ChannelAttributes().at("RoomOwnerUserID"), "7");  // cached before the service answers
}

TEST_F(AgoraEngineRTMTest, MessagesAndChannelAttributesReachTheOtherMemberAndSurviveALeave) {
    auto a = Make(7);
    auto b = Make(8);
    std::vector<std::string> got;
    b->OnChannelMessageReceived.Add([&](const std::string& channel, const std::string& user, const std::string& text) {
        got.push_back(channel + "|" + user + "|" + text);
    });
    std::vector<std::string> joined;
    a->OnMemberJoined.Add([&](const platform::RtmMember& m) { joined.push_back(m.userId); });
    Run(0.2);
    // The first user has to be in the channel before the second joins, or it would have no join to
    // hear of. Its own join is not reported, so the list below holds just "8".
    a->JoinChannel("room-1");
    Run(0.2);
    b->JoinChannel("room-1");
    Run(0.2);
    EXPECT_EQ(joined, std::vector<std::string>{"8"});

    a->SendMessageToChannel("RTMMSG0001{\"Score\":3}");
    ASSERT_EQ(a->AddOrUpdateChannelAttribute("VideoStartUtcTimeTicks", "638000000000000000"), 0);
    Run(0.2);
    EXPECT_EQ(got, std::vector<std::string>{"room-1|7|RTMMSG0001{\"Score\":3}"});
    // The second user never asked for the attributes; the change made by the other member was
    // pushed into its cache.
    EXPECT_EQ(b->ChannelAttributes().at("VideoStartUtcTimeTicks"), "638000000000000000");

    a->LeaveChannel();
    Run(0.2);
    // The name and the cache stay, so attribute calls still address the room.
    EXPECT_EQ(a->LastChannelName(), "room-1");
    EXPECT_EQ(a->ChannelAttributes().at("VideoStartUtcTimeTicks"), "638000000000000000");
    EXPECT_NE(a->GetChannelAttributes(), AgoraEngineRTM::kNoChannel);
}

TEST_F(AgoraEngineRTMTest, SendingWithoutAChannelIsLoggedAndDropped) {
    engine::LogCapture log;
    auto a = Make(7);
    Run(0.2);
    // The call returns nothing, so the log line is the only sign that the text was dropped.
    a->SendMessageToChannel("RTMMSG0001{}");
    EXPECT_TRUE(log.Contains("RTM Channel is Null!!!"));
}

TEST_F(AgoraEngineRTMTest, UserAttributesCacheOwnWritesAndMembersAnswers) {
    auto a = Make(7);
    auto b = Make(8);
    Run(0.2);
    ASSERT_EQ(b->AddOrUpdateLocalUserAttribute("DevicePlatform", "0"), 0);
    ASSERT_EQ(b->AddOrUpdateLocalUserAttributes({{"NickName", "Bo"}, {"UserID", "8"}}), 0);
    // Read before any time has passed, so the cache is filled by the call and does not wait for
    // the service.
    EXPECT_EQ(b->UserAttributesGetData(8, "NickName"), "Bo");  // own writes cached under the own id
    Run(0.2);

    std::vector<std::string> answers;
    a->OnGetUserAttributesResult.Add([&](int64_t, const std::string& user, int) { answers.push_back(user); });
    // Attributes of another user are not pushed, so they are asked for. The event names the user
    // they belong to once the answer is cached.
    ASSERT_EQ(a->GetUserAttributes("8"), 0);
    Run(0.2);
    EXPECT_EQ(answers, std::vector<std::string>{"8"});
    EXPECT_EQ(a->UserAttributesGetData(8, "DevicePlatform"), "0");
    EXPECT_EQ(a->UserAttributesGetData(8, "NickName"), "Bo");
    EXPECT_FALSE(a->UserAttributesContainsData(8, "UserIcon"));
    // Three of the four member-info attributes are not enough.
    EXPECT_EQ(a->GetMemberInfo(8), AgoraEngineRTM::MemberInfo{});
    // So far the cache holds NickName and UserID but neither UserIcon nor UserUuid. These two
    // calls change only the local cache and complete the record.
    a->UserAttributesAddData(8, "UserIcon", "http://pic/8.png");
    a->UserAttributesAddData(8, "UserUuid", "u-8");
    EXPECT_EQ(a->GetMemberInfo(8), (AgoraEngineRTM::MemberInfo{"http://pic/8.png", "8", "Bo", "u-8"}));
    a->UserAttributesRemoveData(8, "UserUuid");
    // One missing attribute empties the whole record: the picture, id and name are still cached
    // but are not handed out in part.
    EXPECT_EQ(a->GetMemberInfo(8), AgoraEngineRTM::MemberInfo{});
    a->UserAttributesRemoveData(8, "NickName");
    EXPECT_FALSE(a->UserAttributesGetData(8, "NickName"));
}

TEST(ParseUserId, OnlyWholeDecimalNumbersAreIds) {
    EXPECT_EQ(battle::ParseUserId("1001"), 1001);
    EXPECT_EQ(battle::ParseUserId("-5"), -5);
    // "12x" is refused rather than read as 12, and so is a leading space. 99999999999 is above
    // 2147483647, the largest 32-bit int, and is refused rather than wrapped to some other user's
    // id.
    for (const char* bad : {"", "abc", "12x", " 12", "99999999999"}) EXPECT_FALSE(battle::ParseUserId(bad)) << bad;
}

}  // namespace
