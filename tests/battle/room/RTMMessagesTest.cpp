/*
 * Checks the text envelope of room messages in both directions. MakeRTMMessage writes the flag
 * RTMMSG, a type of four characters and a JSON body; UnPackMessage splits such a text again and
 * ReadMessageBody turns the body into a record. ReceiveRoomMessage joins the last two and keeps a
 * map of mute states by sender id. Text that is no envelope comes back as type 0 with nothing cut
 * off.
 */
#include "battle/room/RTMMessages.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

using battle::ERTM_Message_Type;

TEST(RTMMessages, MakeWritesFlagFourDigitTypeAndCompactBodyInFieldOrder) {
    EXPECT_EQ(battle::MakeRTMMessage(ERTM_Message_Type::Socre, RTMMessageScore(87)), "RTMMSG0001{\"Score\":87}");
    EXPECT_EQ(battle::MakeRTMMessage(ERTM_Message_Type::MuteUser, battle::RTMMessageMuteUser(1001, 1002, true, false)),
              "RTMMSG0008{\"SrcUserID\":1001,\"DstUserID\":1002,\"Mute\":true,\"AllMute\":false}");
    EXPECT_EQ(battle::MakeRTMMessage(ERTM_Message_Type::SyncOnlineBattleCountDownTime,
                                     battle::RTMMessageBattleCountDownTime(-3)),
              "RTMMSG0007{\"Second\":-3}");
}

TEST(RTMMessages, UnpackTable) {
    // The flag takes 6 characters and the type 4, so the body starts at index 10. In "RTMMSG 12 x"
    // the type text is " 12 ", which reads as 12, and the body is "x".
    struct Case {
        std::string text;
        int type;
        std::string body;
    } cases[] = {
        {"RTMMSG0001", 0, "RTMMSG0001"},               // exactly 10 characters: no body, not an envelope
        {"RTMMSGab12{}", 0, "RTMMSGab12{}"},           // type text not a number
        {"RTMMSG0042{}", 42, "{}"},                    // unknown number still passes
        {"RTMMSG0009{\"Mute\":true}", 9, "{\"Mute\":true}"},
        {"RTMMSG 12 x", 12, "x"},                      // white space around the number
        {"RTMMSG-001x", -1, "x"},                      // a sign
        {"RTMMSG+  x", 0, "RTMMSG+  x"},               // a sign and no digits
        {"hello RTMMSG0001{}", 0, "hello RTMMSG0001{}"},
        {"rtmmsg0001{}", 0, "rtmmsg0001{}"},           // the flag is case-sensitive
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        auto got = battle::UnPackMessage(c.text);
        EXPECT_EQ(got.type, c.type) << c.text;
        EXPECT_EQ(got.body, c.body) << c.text;
    }
}

TEST(RTMMessages, BodiesRoundTripAndReadLeniently) {
    auto text = battle::MakeRTMMessage(ERTM_Message_Type::MuteUser, battle::RTMMessageMuteUser(7, 0, true, true));
    auto unpacked = battle::UnPackMessage(text);
    ASSERT_EQ(unpacked.type, static_cast<int>(ERTM_Message_Type::MuteUser));
    auto body = battle::ReadMessageBody<battle::RTMMessageMuteUser>(unpacked.body);
    // The body is an optional, so the test stops here rather than read from an empty one.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->SrcUserID, 7);
    EXPECT_EQ(body->DstUserID, 0);
    EXPECT_TRUE(body->Mute);
    EXPECT_TRUE(body->AllMute);

    // Unknown members are ignored, missing ones stay at zero or false.
    auto partial = battle::ReadMessageBody<battle::RTMMessageMuteUser>("{\"Extra\":1,\"Mute\":true}");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->SrcUserID, 0);
    EXPECT_TRUE(partial->Mute);
    EXPECT_FALSE(partial->AllMute);

    // Text that is not JSON gives no record at all, which keeps it apart from a valid body whose
    // members are missing.
    EXPECT_FALSE(battle::ReadMessageBody<battle::RTMMessageUserMuteInfo>("not json"));
}

}  // namespace

namespace {

TEST(RTMMessages, ReceivingSetsMuteInfoOnlyForANumericSenderAndLogsUnknownTexts) {
    engine::LogCapture log;
    std::map<int, bool> mute;
    const auto muted = battle::MakeRTMMessage(ERTM_Message_Type::UserMuteInfo, battle::RTMMessageUserMuteInfo(true));

    auto got = battle::ReceiveRoomMessage(mute, "1002", muted);
    EXPECT_EQ(got.type, 9);
    EXPECT_EQ(mute, (std::map<int, bool>{{1002, true}}));

    // Still unpacked for the subscribers, but no mute state changes.
    EXPECT_EQ(battle::ReceiveRoomMessage(mute, "guest", muted).type, 9);
    // The sender is a number this time but the body can't be read, so 1003 gets no entry. The type
    // is known, so the text is not logged as unknown either.
    EXPECT_EQ(battle::ReceiveRoomMessage(mute, "1003", "RTMMSG0009not json").type, 9);
    EXPECT_EQ(mute.size(), 1u);
    EXPECT_FALSE(log.Contains("Receive Unknow RTM Message:"));

    got = battle::ReceiveRoomMessage(mute, "1002", "hello");
    // Type 0 is what sends a text to the log as unknown. The body is still returned whole for the
    // subscribers.
    EXPECT_EQ(got.type, 0);
    EXPECT_EQ(got.body, "hello");
    EXPECT_TRUE(log.Contains("Receive Unknow RTM Message:hello"));
}

}  // namespace
