// Battle rooms and media tokens, end to end against the stand-in backend.

#include <nlohmann/json.hpp>

#include "backend/api/RecordsApiFixture.h"
#include "engine/core/Log.h"
#include "servers/backend/MediaTokens.h"
#include "servers/backend/ProfileRoutes.h"

namespace records_test {
namespace {

namespace battle = backend::battle;
using RoomReply = battle::ResponseDataV2<battle::RoomDataItem>;
using BoolReply = battle::ResponseDataV2<bool>;
using RoomList = MorvexaWebAPIBattle::RoomList;

// Extends the records fixture with the profile routes and the numeric ids of three users. The
// acting user is whatever `token` holds when a call is made, so a test changes user by assigning
// it between calls.
class BattleApiTest : public RecordsApiTest {
protected:
    // Rooms bind members to the users' own numeric ids, which the profile
    // module hands out.
    void RegisterOverrides(servers::BackendServer& s) override {
        // The lambda reads serverNow on each call, so the profile routes follow later changes to
        // the test's clock instead of keeping the value from registration.
        servers::RegisterProfileRoutes(s, {[this] { return serverNow.load(); }, {}});
    }
    // The base SetUp has to come first, because the id lookup needs the server's database. A user
    // without an id gets -1, which then shows up as a wrong uid in the checks. Just the first pair
    // spells out its type; the other two are converted to it.
    void SetUp() override {
        RecordsApiTest::SetUp();
        for (auto [user, uid] : {std::pair{"user-a", &uidA}, {"user-b", &uidB}, {"user-c", &uidC}})
            *uid = servers::UserIdOfAccount(*server->Db(), user, serverNow).value_or(-1);
    }
    int uidA = 0, uidB = 0, uidC = 0;

    // Builds a room whose one member is its creator, with roleCode 1, which the create test reads
    // back as the room owner. No room code or uuid is filled in here; the test takes both from the
    // reply. Status 1 is the value that List(1) later finds.
    static battle::CreateRoomInfo NewRoom(const std::string& owner, int uid) {
        battle::CreateRoomInfo info;
        info.course.name = "Morning stretch";
        info.course.uuid = "course-7";
        info.course.totalDuration = 12;
        info.course.video = {"Part one", "video-7"};
        battle::MemberListItem me;
        me.nickName = owner;
        me.roleCode = 1;
        me.uid = uid;
        me.userUuid = owner;
        info.memberList.push_back(me);
        info.name = "Stretch with me";
        info.status = 1;
        return info;
    }
    // Uses the same string for nickname and user uuid. The role goes in unchanged, so the caller
    // picks the member's role.
    static battle::JoinRoomInfo Joiner(const std::string& user, int uid, int role) {
        battle::JoinRoomInfo j;
        j.nickName = user;
        j.roleCode = role;
        j.uid = uid;
        j.userUuid = user;
        return j;
    }
    // The key may be the room's short code or its uuid; the room test looks the same room up both
    // ways.
    Outcome<RoomReply> Detail(const std::string& key) {
        return Run<RoomReply>([&](auto ok, auto fail) { MorvexaWebAPI::GetRoomDetail(key, ok, fail); });
    }
    // Asks for page 1 with six rooms to a page; the status is the one thing a caller varies.
    Outcome<RoomList> List(int status) {
        return Run<RoomList>([&](auto ok, auto fail) { MorvexaWebAPI::GetRoomList_WithStatus(1, 6, status, ok, fail); });
    }
};

// One scenario in which each step relies on the room state left by the step before it, so the
// blocks can't be reordered. It begins as user A, which the token header check confirms.
TEST_F(BattleApiTest, RoomIsCreatedFoundByCodeJoinedListedChangedAndLeft) {
    const auto info = NewRoom("user-a", uidA);
    auto created = Run<RoomReply>([&](auto ok, auto fail) { MorvexaWebAPI::CreateRoom(&info, ok, fail); });
    ASSERT_TRUE(created.ok) << (created.fail ? created.fail->msg : "");
    // Copied out because client->Last() moves on with the next request.
    const auto sent = client->Last();
    EXPECT_EQ(HeaderOf(sent, "Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(HeaderOf(sent, "token"), userA);
    // ordered_json keeps the keys as they were written. The default json type sorts them, and
    // since the expected list happens to be alphabetical, it would pass for any order sent. Note
    // that scoreList is sent although NewRoom leaves it alone.
    auto body = nlohmann::ordered_json::parse(sent.body.raw);
    std::vector<std::string> keys;
    for (const auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"course", "memberList", "name", "scoreList", "status"}));
    const auto room = created.ok->data;
    // The code is text: its leading zeros would be lost in a number.
    EXPECT_EQ(room.code, "0042");
    EXPECT_EQ(room.status, 1);
    EXPECT_EQ(room.course.video.uuid, "video-7");
    ASSERT_EQ(room.memberList.size(), 1u);
    EXPECT_TRUE(room.memberList[0].IsRoomOwner());

    // Another user finds it by its code, then joins by uuid.
    token = userB;
    auto found = Detail("0042");
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.ok->data.uuid, room.uuid);
    EXPECT_EQ(client->Last().url, MorvexaWebAPI::GetRoomDetailURL() + "0042");
    auto joined = Run<BoolReply>(
        [&](auto ok, auto fail) { MorvexaWebAPI::JoinRoom(room.uuid, Joiner("user-b", uidB, 2), ok, fail); });
    ASSERT_TRUE(joined.ok);
    EXPECT_TRUE(joined.ok->data);
    EXPECT_EQ(client->Last().url, MorvexaWebAPI::JoinRoomURL() + room.uuid);
    auto members = Detail(room.uuid);
    ASSERT_TRUE(members.ok);
    ASSERT_EQ(members.ok->data.memberList.size(), 2u);
    EXPECT_EQ(members.ok->data.memberList[1].uid, uidB);
    // The joiner has roleCode 2 but GetRTCRole gives 1, so the member role and the video role are
    // separate numberings and must not be swapped.
    EXPECT_EQ(members.ok->data.memberList[1].GetRTCRole(), 1);

    auto waiting = List(1);
    ASSERT_TRUE(waiting.ok);
    ASSERT_EQ(waiting.ok->data.size(), 1u);
    EXPECT_EQ(waiting.ok->data[0].uuid, room.uuid);
    EXPECT_EQ(QueryFields(client->Last().url),
              (std::vector<std::pair<std::string, std::string>>{{"pageNum", "1"}, {"pageSize", "6"}, {"status", "1"}}));
    auto started = List(2);
    ASSERT_TRUE(started.ok) << "an empty list is a success";
    EXPECT_TRUE(started.ok->data.empty());

    // A member starts the battle.
    auto update = Run<BoolReply>([&](auto ok, auto fail) { MorvexaWebAPI::UpdateRoom(room.uuid, 2, ok, fail); });
    ASSERT_TRUE(update.ok);
    // Taken before List(2) below sends another request and replaces it.
    const auto put = client->Last();
    EXPECT_EQ(put.method, platform::HttpMethod::Put);
    // The new status is the last path segment, here 2, which is why the PUT carries no body.
    EXPECT_EQ(put.url, server->BaseUrl() + "/vask-pk/room/" + room.uuid + "/2");
    EXPECT_EQ(put.body.kind, platform::HttpBody::Kind::None);
    EXPECT_EQ(HeaderOf(put, "token"), userB);
    started = List(2);
    ASSERT_TRUE(started.ok);
    ASSERT_EQ(started.ok->data.size(), 1u);
    EXPECT_TRUE(started.ok->data[0].IsRoomStarted());

    // Someone outside the room may not change it, and is not logged out.
    token = userC;
    auto refused = Run<BoolReply>([&](auto ok, auto fail) { MorvexaWebAPI::UpdateRoom(room.uuid, 1, ok, fail); });
    ASSERT_TRUE(refused.fail);
    // The refusal travels inside a normal HTTP reply: 4003 is the code in the body, while the
    // failure event carries the HTTP status 200. As events collects from the start of the test,
    // this also shows that no earlier step raised one.
    EXPECT_EQ(refused.fail->code, 4003);
    EXPECT_EQ(events, std::vector<int>{200});

    // Both leave; the room ends with its last member.
    token = userB;
    // Each member leaves under their own token, with their own uid as the last path segment.
    auto left = Run<backend::ResponseData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::LeaveRoom(room.uuid, std::to_string(uidB), ok, fail); });
    ASSERT_TRUE(left.ok);
    EXPECT_EQ(client->Last().url, MorvexaWebAPI::LeaveRoomURL() + room.uuid + "/" + std::to_string(uidB));
    EXPECT_EQ(client->Last().method, platform::HttpMethod::Put);
    token = userA;
    left = Run<backend::ResponseData>([&](auto ok, auto fail) { MorvexaWebAPI::LeaveRoom(room.uuid, std::to_string(uidA), ok, fail); });
    ASSERT_TRUE(left.ok);
    // The ended room can still be read by uuid, with status 3 and no members, while its short code
    // no longer leads to it.
    auto gone = Detail(room.uuid);
    ASSERT_TRUE(gone.ok);
    EXPECT_EQ(gone.ok->data.status, 3);
    EXPECT_TRUE(gone.ok->data.memberList.empty());
    EXPECT_TRUE(List(2).ok->data.empty());
    auto byCode = Detail("0042");
    ASSERT_TRUE(byCode.fail) << "an ended room's code finds nothing";
    EXPECT_EQ(byCode.fail->code, 404);
}

// A null record is caught before anything reaches the client, and the failure callback runs inside
// the call itself, so the test checks it without pumping.
TEST_F(BattleApiTest, CreateRoomWithoutRecordFailsAtOnceAndSendsNothing) {
    engine::LogCapture log;
    std::optional<backend::ResponseData> failure;
    MorvexaWebAPI::CreateRoom(
        nullptr, [](const RoomReply&) { ADD_FAILURE() << "no success without a record"; },
        [&](const backend::ResponseData& f) { failure = f; });
    ASSERT_TRUE(failure) << "called at once";
    EXPECT_EQ(failure->code, -1);
    EXPECT_EQ(failure->msg, "createRoominfo is null");
    EXPECT_EQ(client->Count(), 0u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "createRoominfo is null"));
    // Events reach their handlers on a step, so the empty list means something only after one.
    h.Step();
    EXPECT_TRUE(events.empty());
    MorvexaWebAPI::CreateRoom(nullptr, nullptr, nullptr);  // no callbacks: nothing to call
}

// Covers the rtc, rtm and combined token calls. Each token is opened with the server's own check,
// so the claims inside it are compared, not just the reply fields around it.
TEST_F(BattleApiTest, MediaTokensAreSignedForTheUserChannelUidAndRole) {
    auto rtc = Run<battle::ResponseDataV2<battle::RTCToken>>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetRtcToken("room-uuid-1", 2, uidA, 0, ok, fail); });
    ASSERT_TRUE(rtc.ok);
    EXPECT_EQ(QueryFields(client->Last().url),
              (std::vector<std::pair<std::string, std::string>>{
                  {"channelName", "room-uuid-1"}, {"roleCode", "2"}, {"uid", std::to_string(uidA)}, {"privilegeExpiredTs", "0"}}));
    EXPECT_EQ(rtc.ok->data.uid, uidA);
    EXPECT_EQ(rtc.ok->data.roleCode, 2);
    // Checked far ahead of the server's clock: a token that took the 0 as a real expiry time would
    // be rejected here.
    auto claims = servers::CheckMediaToken(kSecret, rtc.ok->data.rtcToken, serverNow + 10'000'000);
    ASSERT_TRUE(claims) << "0 means no expiry";
    EXPECT_EQ(claims->kind, "rtc");
    EXPECT_EQ(claims->userUuid, "user-a");
    EXPECT_EQ(claims->channelName, "room-uuid-1");
    EXPECT_EQ(claims->uid, uidA);
    EXPECT_EQ(claims->roleCode, 2);
    // The same token under a different secret has to fail, which shows that the signature is
    // really compared.
    EXPECT_FALSE(servers::CheckMediaToken("another secret", rtc.ok->data.rtcToken, serverNow));

    auto rtm = Run<battle::ResponseDataV2<battle::RTMToken>>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetRtmToken(uidA, ok, fail); });
    ASSERT_TRUE(rtm.ok);
    EXPECT_EQ(rtm.ok->data.userAccount, std::to_string(uidA));
    claims = servers::CheckMediaToken(kSecret, rtm.ok->data.rtmToken, serverNow);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->kind, "rtm");
    // The rtm account is the numeric uid written as text, whereas userUuid is the account name of
    // the signed-in user.
    EXPECT_EQ(claims->userAccount, std::to_string(uidA));
    EXPECT_EQ(claims->userUuid, "user-a");

    auto both = Run<battle::ResponseDataV2<battle::RtcRtmToken>>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetRtcRtmToken("room-uuid-1", 1, uidA, 0, ok, fail); });
    ASSERT_TRUE(both.ok);
    EXPECT_EQ(both.ok->data.rtcToken.roleCode, 1);
    EXPECT_TRUE(servers::CheckMediaToken(kSecret, both.ok->data.rtmToken.rtmToken, serverNow));

    // A member role is no video role.
    auto wrong = Run<battle::ResponseDataV2<battle::RTCToken>>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetRtcToken("room-uuid-1", 3, uidA, 0, ok, fail); });
    ASSERT_TRUE(wrong.fail);
    EXPECT_EQ(wrong.fail->code, 400);

    // Capturing starts here, so the log check covers the one request that follows. It looks for
    // the actual token text from the reply in each captured line.
    engine::LogCapture log;
    auto again = Run<battle::ResponseDataV2<battle::RTMToken>>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetRtmToken(uidA, ok, fail); });
    ASSERT_TRUE(again.ok);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find(again.ok->data.rtmToken), std::string::npos) << "no token in a log line";
}

}  // namespace
}  // namespace records_test
