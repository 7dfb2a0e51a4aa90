/*
 * Fills the static component handles from the framework registry and builds the links and pictures
 * the user shares. Start publishes the handles and OnDestroy resets them. A picture request opens
 * the loading pop-up and passes two callbacks to the hook in Share; ShareImage or GetImageFail
 * then closes the pop-up. Links skip that round trip and go straight to the text-sharing hook.
 * Hooks are tested before use, as they may be unset.
 */
#include "shell/GameEntry.h"

#include <cctype>
#include <vector>

#include "backend/records/MessageRecords.h"
#include "backend/records/ResponseData.h"
#include "engine/core/Log.h"
#include "framework/BaseComponent.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SettingComponent.h"
#include "framework/WebRequestComponent.h"
#include "platform/crypto/Crypto.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"

namespace {

// Percent-encodes byte by byte, so a UTF-8 letter of two bytes becomes two escapes: "é" gives
// "%C3%A9". The unsigned char keeps bytes above 127 positive, which both isalnum and the table
// index need.
std::string EscapeDataString(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first: '&' is 0x26, so the digits are 2 and 6, giving "%26".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The hook has to answer through one of the two callbacks, since nothing here closes the pop-up
// otherwise. A missing hook is answered at once as a failure, which takes the same closing path.
void RequestPicture(const std::string& call, std::vector<std::string> args) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowLoadingPop("Loading...");
    if (!GameEntry::Share.requestSharePicture) {
        backend::ResponseData none;
        none.code = -1;
        none.msg = "Request Fail!";
        GameEntry::GetImageFail(none);
        return;
    }
    GameEntry::Share.requestSharePicture(call, args, &GameEntry::ShareImage, &GameEntry::GetImageFail);
}

}  // namespace

void GameEntry::PublishAll() {
    Base = fw::Registry::Get<fw::BaseComponent>();
    DataNode = fw::Registry::Get<fw::DataNodeComponent>();
    Event = fw::Registry::Get<fw::EventComponent>();
    Procedure = fw::Registry::Get<fw::ProcedureComponent>();
    Resource = fw::Registry::Get<fw::ResourceComponent>();
    Setting = fw::Registry::Get<fw::SettingComponent>();
    UI = fw::Registry::Get<MorvexaUIComponent>();
    WebRequest = fw::Registry::Get<fw::WebRequestComponent>();
    BuiltinData = fw::Registry::Get<BuiltinDataComponent>();
    // The leading :: picks the global class; inside GameEntry the plain name means the static
    // handle.
    UIStack = fw::Registry::Get<::UIStack>();
    // Runs last, so the hook can already use the handles set above.
    if (PublishAppComponents) PublishAppComponents();
}

void GameEntry::ClearAll() {
    Base = nullptr;
    DataNode = nullptr;
    Event = nullptr;
    Procedure = nullptr;
    Resource = nullptr;
    Setting = nullptr;
    UI = nullptr;
    WebRequest = nullptr;
    BuiltinData = nullptr;
    UIStack = nullptr;
    // PublishAll does not itself assign the handles from here down, but they are reset too, so
    // none outlives the entry.
    Video = nullptr;
    UserData = nullptr;
    BlueTooth = nullptr;
    WebSocket = nullptr;
    PoseControl = nullptr;
    ReplayCamera = nullptr;
    MobileCallBack = nullptr;
    AgoraEngineComponent = nullptr;
}

void GameEntry::Start() { PublishAll(); }

void GameEntry::OnDestroy() { ClearAll(); }

// Without a text source the key itself is shown, so keys are written as readable English.
std::string GameEntry::GetLocalText(const std::string& key) {
    return LocalTextSource ? LocalTextSource(key) : key;
}

void GameEntry::ShareCourse(const std::string& courseName, const std::string& courseUuid) {
    std::string base = Share.courseDetailsShareURL ? Share.courseDetailsShareURL() : std::string();
    if (Share.shareURLWithText) Share.shareURLWithText(courseName, base + "?courseUuid=" + courseUuid);
}

// The link is returned even when no sharing hook is set. Only the inviter is encoded, so "A&B"
// travels as "A%26B" and cannot start a new parameter; the other values go in as given and must
// already suit a URL.
std::string GameEntry::SharePkRoom(const std::string& roomCode, const std::string& inviter,
                                   const std::string& inviterUuid, const std::string& inviterRole) {
    std::string base = Share.pkRoomShareURL ? Share.pkRoomShareURL() : std::string();
    std::string url = base + "?roomCode=" + roomCode + "&inviter=" + EscapeDataString(inviter) +
                      "&inviterUuid=" + inviterUuid + "&inviterRole=" + inviterRole;
    engine::Log::Error(url);
    if (Share.shareURLWithText) Share.shareURLWithText(GetLocalText("Receive a match invite"), url);
    return url;
}

void GameEntry::SharePictureBySettleIntelligentModelData(const std::string& videoPlayUuid, const std::string& shareKey) {
    RequestPicture("SharePictureBySettleIntelligentModelData", {videoPlayUuid, shareKey});
}
void GameEntry::SharePictureByUserData() { RequestPicture("SharePictureByUserData", {}); }
void GameEntry::SharePictureByUserHistoryData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd) {
    RequestPicture("SharePictureByUserHistoryData", {scopeTimeStr, scopeTimeEnd});
}
void GameEntry::SharePictureByUserTimeRankingData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd) {
    RequestPicture("SharePictureByUserTimeRankingData", {scopeTimeStr, scopeTimeEnd});
}

// The pop-up is closed first, so it is gone whether decoding fails or the share hook throws.
void GameEntry::ShareImage(const backend::ImageResponseData& reply) {
    if (auto* stack = UIStack.Get()) stack->HideLoadingPop();
    auto bytes = platform::crypto::Base64Decode(reply.data);
    if (!bytes.Ok()) return;  // not a picture: nothing to share
    try {
        // Building the string from a byte range keeps zero bytes inside the picture.
        if (Share.shareImage) Share.shareImage(std::string(bytes.Value().begin(), bytes.Value().end()));
    } catch (...) {
        // The share sheet's own errors are not the user's concern.
    }
}

// The reply is ignored: every failure shows the same message, including the one RequestPicture
// makes up itself.
void GameEntry::GetImageFail(const backend::ResponseData&) {
    if (auto* stack = UIStack.Get()) {
        stack->HideLoadingPop();
        stack->ShowToastPop(GetLocalText("Sharing failed!"));
    }
}
