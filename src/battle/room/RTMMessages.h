#pragma once

// The text format of room messages: "RTMMSG", the type as 4 decimal digits,
// then the body record as compact JSON (members in declaration order).

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backend/records/JsonBinding.h"
#include "shell/RTMMessageScore.h"

namespace battle {

enum class ERTM_Message_Type : int {
    None = 0,
    Socre = 1,
    MuteAllRemoteAudio = 2,
    StartRoom = 3,
    StopRoom = 4,
    StartBattle = 5,
    StartBattleCountDown = 6,
    SyncOnlineBattleCountDownTime = 7,
    MuteUser = 8,
    UserMuteInfo = 9,
};

inline constexpr std::string_view Message_Flag = "RTMMSG";
inline constexpr int Message_Type_Length = 4;

class RTMMessageMuteAllRemoteAudio : public RTMMessage {
public:
    bool Mute = false;
    RTMMessageMuteAllRemoteAudio() = default;
    explicit RTMMessageMuteAllRemoteAudio(bool mute) : Mute(mute) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Mute", self.Mute);
    }
};

class RTMMessageStartBattle : public RTMMessage {
public:
    bool Start = false;
    RTMMessageStartBattle() = default;
    explicit RTMMessageStartBattle(bool start) : Start(start) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Start", self.Start);
    }
};

class RTMMessageStartBattleCountDown : public RTMMessage {
public:
    int CountDownTime = 0;  // seconds
    RTMMessageStartBattleCountDown() = default;
    explicit RTMMessageStartBattleCountDown(int countDownTime) : CountDownTime(countDownTime) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("CountDownTime", self.CountDownTime);
    }
};

class RTMMessageBattleCountDownTime : public RTMMessage {
public:
    int Second = 0;  // seconds left
    RTMMessageBattleCountDownTime() = default;
    explicit RTMMessageBattleCountDownTime(int second) : Second(second) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Second", self.Second);
    }
};

class RTMMessageMuteUser : public RTMMessage {
public:
    int SrcUserID = 0;
    int DstUserID = 0;  // 0 with AllMute
    bool Mute = false;
    bool AllMute = false;
    RTMMessageMuteUser() = default;
    RTMMessageMuteUser(int srcUserID, int dstUserID, bool mute, bool allMute)
        : SrcUserID(srcUserID), DstUserID(dstUserID), Mute(mute), AllMute(allMute) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("SrcUserID", self.SrcUserID);
        v("DstUserID", self.DstUserID);
        v("Mute", self.Mute);
        v("AllMute", self.AllMute);
    }
};

class RTMMessageUserMuteInfo : public RTMMessage {
public:
    bool Mute = false;
    RTMMessageUserMuteInfo() = default;
    explicit RTMMessageUserMuteInfo(bool mute) : Mute(mute) {}
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Mute", self.Mute);
    }
};

// "RTMMSG" + the type with 4 digits + the record's JSON.
std::string MakeRTMMessageText(ERTM_Message_Type type, std::string_view bodyJson);

template <backend::JsonRecord T>
std::string MakeRTMMessage(ERTM_Message_Type type, const T& message) {
    return MakeRTMMessageText(type, backend::ToJsonText(message));
}

struct UnpackedMessage {
    int type = 0;  // any number a well-formed envelope carries, not only known types
    std::string body;
};

// Anything that is not a well-formed envelope reads as type 0 with the whole
// text as its body.
UnpackedMessage UnPackMessage(std::string_view message);

// Subscribers read bodies leniently: unknown members ignored, missing ones at
// zero or false; a body that is no JSON object gives nothing.
template <backend::JsonRecord T>
std::optional<T> ReadMessageBody(std::string_view body) {
    return backend::ParseRecord<T>(body, backend::JsonReader::Full);
}

}  // namespace battle

namespace battle {

// A user id as the messaging service spells it, read as a number; none for
// text that is not a whole 32-bit decimal number (never read as 0).
std::optional<int> ParseUserId(const std::string& text);

// The reader's side effects of one received room message: a type 9 body
// sets the sender's entry in `playersMuteInfo` (a body that is no JSON or a
// sender that is no number changes nothing), a type 0 text is logged.
// Returns the unpacked message, which goes to the subscribers whatever its type.
UnpackedMessage ReceiveRoomMessage(std::map<int, bool>& playersMuteInfo, const std::string& sender,
                                   std::string_view text);

}  // namespace battle
