/*
 * Builds the requests for battle rooms and real-time tokens and passes them to HttpRequest. Send
 * covers the calls with query fields and the PUT calls without a body, SendJson the POST calls
 * with a record, and the two detail calls hand their ids over as path segments. Each request takes
 * its headers from TokenHeader at the moment of the call, so a login record should exist by then.
 * No room or token is remembered here: callers pass the room's uuid every time and receive the
 * results through their callbacks.
 */
#include "backend/api/MorvexaWebAPIBattle.h"

#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/core/Log.h"

namespace {

using Method = platform::HttpMethod;
namespace battle = backend::battle;

constexpr const char* kGetRtmToken = "/vask-pk/buildRtmToken";
constexpr const char* kGetRtcToken = "/vask-pk/interactiveLive/buildRtcToken";
constexpr const char* kGetRtcRtmToken = "/vask-pk/agora/buildToken";
constexpr const char* kCreateRoom = "/vask-pk/room";
// Ends with a slash because JoinRoom appends the uuid directly: "abc" gives
// "/vask-pk/room/join/abc". kUpdateRoom and kLeaveRoom depend on their last slash in the same way.
constexpr const char* kJoinRoom = "/vask-pk/room/join/";
constexpr const char* kGetRoomList = "/vask-pk/room/list";
constexpr const char* kGetRoomDetail = "/vask-pk/room/";
constexpr const char* kGetRoomMemberDetail = "/vask-pk/room/member";
constexpr const char* kUpdateRoom = "/vask-pk/room/";
constexpr const char* kLeaveRoom = "/vask-pk/room/leave/";

// Passed as the last argument of each request here, where the account calls pass true. False is
// the value that selects the full reader, so do not flip it to match the name.
constexpr bool kFullReader = false;

std::string Url(const char* path) { return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(path); }

// `form` may be null, as in the PUT calls, which carry their values in the path. Form and headers
// are handed on as pointers to objects that live no longer than the call.
template <class T>
void Send(const std::string& url, Method method, const WWWForm* form, HttpRequest::Success<T> ok,
          HttpRequest::Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<T>(url, method, form, &headers, std::move(ok), std::move(fail), kFullReader);
}

// T comes first in the template list so that callers name just the reply type and leave Body to be
// deduced. The record becomes text before the request is made, so the caller need not keep it
// alive afterwards.
template <class T, class Body>
void SendJson(const std::string& url, const Body& body, HttpRequest::Success<T> ok, HttpRequest::Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendJsonRequest<T>(url, Method::Post, backend::ToJsonText(body), &headers, std::move(ok),
                                    std::move(fail), kFullReader);
}

// Shared by GetRtcToken and GetRtcRtmToken, which differ in endpoint and reply type but send the
// same four fields; a field added here reaches both.
WWWForm TokenForm(const std::string& channelName, int roleCode, int uid, int privilegeExpiredTs) {
    WWWForm form;
    form.AddField("channelName", channelName);
    form.AddField("roleCode", roleCode);
    form.AddField("uid", uid);
    form.AddField("privilegeExpiredTs", privilegeExpiredTs);
    return form;
}

// Returned by value and not const, so that the list calls can add their "status" field before
// sending.
WWWForm PageForm(int pageNum, int pageSize) {
    WWWForm form;
    form.AddField("pageNum", pageNum);
    form.AddField("pageSize", pageSize);
    return form;
}

}  // namespace

// ---- tokens ----

std::string MorvexaWebAPIBattle::GetRtmTokenURL() { return Url(kGetRtmToken); }

// Needs no channel or role, unlike the two calls below, because the messaging token is asked for
// by user alone.
void MorvexaWebAPIBattle::GetRtmToken(int userAccount, Success<ResponseDataV2<battle::RTMToken>> ok, Failure fail) {
    WWWForm form;
    form.AddField("userAccount", userAccount);
    Send<ResponseDataV2<battle::RTMToken>>(GetRtmTokenURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::GetRtcTokenURL() { return Url(kGetRtcToken); }

void MorvexaWebAPIBattle::GetRtcToken(const std::string& channelName, int roleCode, int uid, int privilegeExpiredTs,
                                      Success<ResponseDataV2<battle::RTCToken>> ok, Failure fail) {
    const WWWForm form = TokenForm(channelName, roleCode, uid, privilegeExpiredTs);
    Send<ResponseDataV2<battle::RTCToken>>(GetRtcTokenURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::GetRtcRtmTokenURL() { return Url(kGetRtcRtmToken); }

void MorvexaWebAPIBattle::GetRtcRtmToken(const std::string& channelName, int roleCode, int uid,
                                         int privilegeExpiredTs, Success<ResponseDataV2<battle::RtcRtmToken>> ok,
                                         Failure fail) {
    const WWWForm form = TokenForm(channelName, roleCode, uid, privilegeExpiredTs);
    Send<ResponseDataV2<battle::RtcRtmToken>>(GetRtcRtmTokenURL(), Method::Get, &form, std::move(ok),
                                              std::move(fail));
}

// ---- rooms ----

std::string MorvexaWebAPIBattle::CreateRoomURL() { return Url(kCreateRoom); }

void MorvexaWebAPIBattle::CreateRoom(const battle::CreateRoomInfo* roomInfo,
                                     Success<ResponseDataV2<battle::RoomDataItem>> ok, Failure fail) {
    // The record is dereferenced further down, so null has to end here. `ok` is not called on this
    // path, and `fail` runs before CreateRoom returns, so the caller must be ready for it by then.
    if (!roomInfo) {
        engine::Log::Error("createRoominfo is null", "http");
        // The caller may pass no failure callback, so it is tested before being called.
        if (fail) {
            backend::ResponseData data;
            data.code = -1;
            data.msg = "createRoominfo is null";
            fail(data);
        }
        return;
    }
    SendJson<ResponseDataV2<battle::RoomDataItem>>(CreateRoomURL(), *roomInfo, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::JoinRoomURL() { return Url(kJoinRoom); }

// The uuid selects the room through the path, while the joining details travel in the JSON body.
void MorvexaWebAPIBattle::JoinRoom(const std::string& roomUuid, const battle::JoinRoomInfo& joinRoomInfo,
                                   Success<ResponseDataV2<bool>> ok, Failure fail) {
    SendJson<ResponseDataV2<bool>>(JoinRoomURL() + roomUuid, joinRoomInfo, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::GetRoomListURL() { return Url(kGetRoomList); }

void MorvexaWebAPIBattle::GetRoomList_WithStatus(int pageNum, int pageSize, int status, Success<RoomList> ok,
                                                 Failure fail) {
    WWWForm form = PageForm(pageNum, pageSize);
    form.AddField("status", status);
    Send<RoomList>(GetRoomListURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

// Asks for the same list as GetRoomList_WithStatus with status 1, only with the number written as
// text.
void MorvexaWebAPIBattle::GetRoomList_Waiting(int pageNum, int pageSize, Success<RoomList> ok, Failure fail) {
    WWWForm form = PageForm(pageNum, pageSize);
    form.AddField("status", "1");
    Send<RoomList>(GetRoomListURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

void MorvexaWebAPIBattle::GetRoomList_Started(int pageNum, int pageSize, Success<RoomList> ok, Failure fail) {
    WWWForm form = PageForm(pageNum, pageSize);
    form.AddField("status", "2");
    Send<RoomList>(GetRoomListURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

// Leaves out the "status" field altogether, so no filter is sent and the server decides which
// rooms are listed.
void MorvexaWebAPIBattle::GetRoomList(int pageNum, int pageSize, Success<RoomList> ok, Failure fail) {
    const WWWForm form = PageForm(pageNum, pageSize);
    Send<RoomList>(GetRoomListURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::GetRoomDetailURL() { return Url(kGetRoomDetail); }

void MorvexaWebAPIBattle::GetRoomDetail(const std::string& roomUuid,
                                        Success<ResponseDataV2<battle::RoomDataItem>> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    // The detail calls use SendPathRequest and pass the id as a segment, instead of joining it to
    // the URL as JoinRoom does.
    const std::vector<std::string> segments{roomUuid};
    HttpRequest::SendPathRequest<ResponseDataV2<battle::RoomDataItem>>(GetRoomDetailURL(), &segments, &headers,
                                                                       std::move(ok), std::move(fail), kFullReader);
}

std::string MorvexaWebAPIBattle::GetRoomMemberDetailURL() { return Url(kGetRoomMemberDetail); }

void MorvexaWebAPIBattle::GetRoomMemberDetail(const std::string& roomUuid, int uid,
                                              Success<ResponseDataV2<battle::MemberListItem>> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    // The order counts, room first and then member: uuid "abc" and uid 7 give the segments "abc"
    // and "7".
    const std::vector<std::string> segments{roomUuid, std::to_string(uid)};
    HttpRequest::SendPathRequest<ResponseDataV2<battle::MemberListItem>>(
        GetRoomMemberDetailURL(), &segments, &headers, std::move(ok), std::move(fail), kFullReader);
}

std::string MorvexaWebAPIBattle::UpdateRoomURL() { return Url(kUpdateRoom); }

// Uuid "abc" with status 2, a started room, puts to "/vask-pk/room/abc/2". The new status is in
// the path, which is why the form is null.
void MorvexaWebAPIBattle::UpdateRoom(const std::string& roomUuid, int status, Success<ResponseDataV2<bool>> ok,
                                     Failure fail) {
    Send<ResponseDataV2<bool>>(UpdateRoomURL() + roomUuid + "/" + std::to_string(status), Method::Put, nullptr,
                               std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIBattle::LeaveRoomURL() { return Url(kLeaveRoom); }

// The user id is already text here, unlike the numeric uid of GetRoomMemberDetail, and is appended
// as given: "abc" and "7" end the path with "leave/abc/7". The reply is read as a plain
// ResponseData, not as the ResponseDataV2 of the other room calls.
void MorvexaWebAPIBattle::LeaveRoom(const std::string& roomUuid, const std::string& userID,
                                    Success<backend::ResponseData> ok, Failure fail) {
    Send<backend::ResponseData>(LeaveRoomURL() + roomUuid + "/" + userID, Method::Put, nullptr, std::move(ok),
                                std::move(fail));
}
