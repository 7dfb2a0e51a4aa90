#pragma once

#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/BattleRecords.h"
#include "backend/records/ResponseData.h"

// Battle rooms and the tokens of the real-time video/voice and messaging
// services, under "/vask-pk/". Every call sends the login token and reads
// the reply with the full reader. A base of MorvexaWebAPI, so callers write
// MorvexaWebAPI::CreateRoom(...).
class MorvexaWebAPIBattle {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;
    template <class T>
    using ResponseDataV2 = backend::battle::ResponseDataV2<T>;
    using RoomList = backend::battle::ResponsePageData<std::vector<backend::battle::RoomDataItem>>;

    // ---- tokens ----
    // `userAccount`: the user's numeric id.
    static void GetRtmToken(int userAccount, Success<ResponseDataV2<backend::battle::RTMToken>> ok, Failure fail);
    static std::string GetRtmTokenURL();
    // `roleCode` is the video role (1 broadcaster, 2 audience), not the room
    // role; `privilegeExpiredTs` 0 asks for a token without expiry.
    static void GetRtcToken(const std::string& channelName, int roleCode, int uid, int privilegeExpiredTs,
                            Success<ResponseDataV2<backend::battle::RTCToken>> ok, Failure fail);
    static std::string GetRtcTokenURL();
    static void GetRtcRtmToken(const std::string& channelName, int roleCode, int uid, int privilegeExpiredTs,
                               Success<ResponseDataV2<backend::battle::RtcRtmToken>> ok, Failure fail);
    static std::string GetRtcRtmTokenURL();

    // ---- rooms ----
    // The record goes as a JSON body. Without one nothing is sent: the error
    // line "createRoominfo is null" is logged and `fail` gets
    // {-1, "createRoominfo is null"} at once, with no WebRequestFailEvent.
    static void CreateRoom(const backend::battle::CreateRoomInfo* roomInfo,
                           Success<ResponseDataV2<backend::battle::RoomDataItem>> ok, Failure fail);
    static std::string CreateRoomURL();
    // `data` of the reply tells whether the join was accepted.
    static void JoinRoom(const std::string& roomUuid, const backend::battle::JoinRoomInfo& joinRoomInfo,
                         Success<ResponseDataV2<bool>> ok, Failure fail);
    static std::string JoinRoomURL();

    // Room status 1 waiting, 2 started; pageNum from 1.
    static void GetRoomList_WithStatus(int pageNum, int pageSize, int status, Success<RoomList> ok, Failure fail);
    static void GetRoomList_Waiting(int pageNum, int pageSize, Success<RoomList> ok, Failure fail);
    static void GetRoomList_Started(int pageNum, int pageSize, Success<RoomList> ok, Failure fail);
    static void GetRoomList(int pageNum, int pageSize, Success<RoomList> ok, Failure fail);
    static std::string GetRoomListURL();

    // `roomUuid` is the room's uuid or its four-digit code.
    static void GetRoomDetail(const std::string& roomUuid, Success<ResponseDataV2<backend::battle::RoomDataItem>> ok,
                              Failure fail);
    static std::string GetRoomDetailURL();
    static void GetRoomMemberDetail(const std::string& roomUuid, int uid,
                                    Success<ResponseDataV2<backend::battle::MemberListItem>> ok, Failure fail);
    static std::string GetRoomMemberDetailURL();

    // PUT without body to .../room/<roomUuid>/<status>.
    static void UpdateRoom(const std::string& roomUuid, int status, Success<ResponseDataV2<bool>> ok, Failure fail);
    static std::string UpdateRoomURL();
    // PUT without body to .../room/leave/<roomUuid>/<userID>.
    static void LeaveRoom(const std::string& roomUuid, const std::string& userID, Success<backend::ResponseData> ok,
                          Failure fail);
    static std::string LeaveRoomURL();
};
