/*
 * Runs a small chat client and shows its traffic as coloured lines. Button methods in
 * MessageManager read the input fields and send requests to the client or the joined channel;
 * results come back later through handlers that log them and mostly pass them to MessageDisplay by
 * way of Show. Start makes the client and Update drives it on each frame, so no chat message can
 * be sent before Start. Without a client the buttons still respond but send nothing. Start also
 * posts a sample room to a test service, apart from the chat.
 */
#include "devtests/Messaging.h"

#include <nlohmann/json.hpp>

#include "backend/api/HttpRequest.h"
#include "backend/records/BattleRecords.h"
#include "backend/records/JsonBinding.h"
#include "backend/records/ResponseData.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/Log.h"
#include "engine/io/PlayerPrefs.h"
#include "platform/room/protocol/RoomProtocol.h"

namespace io::agora::rtm::quickstart {

namespace {
// The log channel of these messages, not a chat channel; the two keys below name the saved field
// texts.
constexpr const char* kChannel = "devtests";
constexpr const char* kUserKey = "RTM_USER";
constexpr const char* kChannelKey = "RTM_CHANNEL";

// A field that is unset or destroyed reads as empty text, so callers need no check of their own.
std::string Field(const engine::Weak<engine::InputField>& field) { return field ? field->text() : std::string(); }

void Store(const char* key, const std::string& value) {
    auto& prefs = engine::PlayerPrefs::Store();
    prefs.SetString(key, value);
    // Saved at once: a developer scene is often ended by killing the app.
    prefs.Save();
}

// The test room service answers with the room record as it read it.
struct RoomEcho : backend::ResponseData {
    static constexpr const char* kTypeName = "RoomEcho";
    backend::battle::CreateRoomInfo room;

    // Hands the visitor the room's own fields, so the answer is read as a bare room record and not
    // as an object with a "room" key.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        backend::battle::CreateRoomInfo::Fields(self.room, v);
    }
};
}  // namespace

std::string ErrorName(int code) { return platform::room::CodeName(code); }

// ---- MessageDisplay ----

engine::Color MessageDisplay::MessageTypeColor(MessageType type) const {
    switch (type) {
        case MessageType::Error: return MessageColors.errorColor;
        case MessageType::PlayerMessage: return MessageColors.playerColor;
        case MessageType::ChannelMessage: return MessageColors.channelColor;
        case MessageType::PeerMessage: return MessageColors.peerColor;
        default: return MessageColors.infoColor;
    }
}

// Removes the oldest line before adding, so with maxMessages at 3 the fourth text pushes out the
// first. A maxMessages of 0 or less sets no limit. Without a prefab or panel the text is still
// kept in messageList, but with no textObj.
void MessageDisplay::AddTextToDisplay(const std::string& text, MessageType type) {
    if (maxMessages > 0 && static_cast<int>(messageList.size()) >= maxMessages) {
        if (auto* old = messageList.front().textObj.Get()) engine::GameObject::Destroy(old->gameObject());
        messageList.erase(messageList.begin());
    }
    Message message;
    message.text = text;
    if (textPrefab && chatPanel) {
        engine::GameObject* line = engine::InstantiateUi(*textPrefab, chatPanel.Get());
        line->SetActive(true);
        if (auto* t = line->GetComponent<engine::Text>()) {
            t->set_text(text);
            t->set_color(MessageTypeColor(type));
            message.textObj = t;
        }
    }
    messageList.push_back(std::move(message));
}

void MessageDisplay::Clear() {
    for (auto& message : messageList)
        if (auto* t = message.textObj.Get()) engine::GameObject::Destroy(t->gameObject());
    messageList.clear();
}

// ---- MessageManager ----

void MessageManager::SetUserName(const std::string& name) {
    userName_ = name;
    Store(kUserKey, name);
}

void MessageManager::SetChannelName(const std::string& name) {
    channelName_ = name;
    Store(kChannelKey, name);
}

// Restores the text of the fields and nothing else; userName_ and channelName_ stay as they are
// until Login and JoinChannel read the fields.
void MessageManager::Awake() {
    auto& prefs = engine::PlayerPrefs::Store();
    if (userNameInput) userNameInput->set_text(prefs.GetString(kUserKey, ""));
    if (channelNameInput) channelNameInput->set_text(prefs.GetString(kChannelKey, ""));
}

// The factory may be empty or return null, which leaves client_ null; the button methods check for
// that. Handlers are attached here, before a login can be asked for, so a login result finds them
// in place.
void MessageManager::Start() {
    if (makeClient) client_ = makeClient(appId);
    if (client_) AttachClientHandlers();
    const std::string path = "asdf/";
    engine::Log::Info(std::string("\"asdf/\" ends with \"/\": ") + (path.ends_with('/') ? "True" : "False"), kChannel);
    PostSampleRoom();
}

void MessageManager::Update() {
    if (client_) client_->Update();
    using engine::Input;
    using engine::KeyCode;
    // The keys show integer conversion: after D, A logs 2147483647, which is the same as unsigned,
    // and S logs -1, because 4294967295 wraps in an int.
    if (Input::GetKeyDown(KeyCode::A)) engine::Log::Info(std::to_string(static_cast<unsigned>(myint)), kChannel);
    if (Input::GetKeyDown(KeyCode::S)) engine::Log::Info(std::to_string(static_cast<int>(myuint)), kChannel);
    if (Input::GetKeyDown(KeyCode::D)) {
        myint = 2147483647;
        myuint = 4294967295u;
    }
}

void MessageManager::OnDestroy() {
    // The channel belongs to the client: it goes first.
    channel_.reset();
    client_.reset();
}

void MessageManager::Show(const std::string& text, MessageType type) {
    if (messageDisplay) messageDisplay->AddTextToDisplay(text, type);
}

// Needs a non-null client_. The handlers hold a plain this, which relies on OnDestroy dropping the
// client together with the manager.
void MessageManager::AttachClientHandlers() {
    client_->OnLoginSuccess = [this] {
        engine::Log::Info("client login successful! id = 0", kChannel);
        Show("client login successful! id = 0", MessageType::Info);
    };
    client_->OnLoginFailure = [this](int code) {
        std::string line = "client login unsuccessful! id = 0 errorCode = " + ErrorName(code);
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Error);
    };
    client_->OnMessageReceivedFromPeer = [this](const std::string& peerId, const std::string& text) {
        engine::Log::Info("client OnMessageReceivedFromPeer id = 0, from user:" + peerId + " text:" + text, kChannel);
        Show(peerId + ": " + text, MessageType::PeerMessage);
    };
    client_->OnQueryPeersOnlineStatusResult = [this](int64_t requestId,
                                                     const std::vector<platform::RtmPeerOnlineStatus>& list, int) {
        engine::Log::Info("client OnQueryPeersOnlineStatusResult id = " + std::to_string(requestId), kChannel);
        // An empty answer is logged but not shown; of a longer one, the display gets the first
        // peer alone.
        if (list.empty()) return;
        Show("User " + list.front().peerId + " online status = " + (list.front().online ? "Online" : "Offline"),
             MessageType::Info);
    };
}

// JoinChannel calls this before Join, so a result of the join finds its handler. channelName_ is
// read when the handler runs, not when it is attached.
void MessageManager::AttachChannelHandlers(platform::RtmChannel& channel) {
    channel.OnJoinSuccess = [this] {
        std::string line = "channel:" + channelName_ + " OnJoinSuccess id = 0";
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Info);
    };
    channel.OnJoinFailure = [this](int code) {
        std::string line = "channel OnJoinFailure  id = 0 errorCode = " + ErrorName(code);
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Error);
    };
    channel.OnLeave = [this](int code) {
        std::string line = "client onleave id = 0 errorCode = " + ErrorName(code);
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Info);
    };
    channel.OnMessageReceived = [this](const std::string& userId, const std::string& text) {
        engine::Log::Info("client OnChannelMessageReceived id = 0, from user:" + userId + " text:" + text, kChannel);
        Show(userId + ": " + text, MessageType::ChannelMessage);
    };
    channel.OnMemberJoined = [this](const platform::RtmMember& member) {
        std::string line = "channel OnMemberJoinedHandler member ID=" + member.userId + " channelId = " + member.channelId;
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Info);
    };
    channel.OnMemberLeft = [this](const platform::RtmMember& member) {
        std::string line = "channel OnMemberLeftHandler member ID=" + member.userId + " channelId = " + member.channelId;
        engine::Log::Info(line, kChannel);
        Show(line, MessageType::Info);
    };
    // The count goes to the log; nothing appears on the display.
    channel.OnGetMembers = [](const std::vector<platform::RtmMember>& members, int) {
        engine::Log::Info("channel members: " + std::to_string(members.size()), kChannel);
    };
}

void MessageManager::OnSendMessageResultHandler(int64_t messageId, int errorCode) {
    std::string line = "Sent message with id:0 MessageId:" + std::to_string(messageId) +
                       " errorCode:" + std::to_string(errorCode);
    Show(line, errorCode != 0 ? MessageType::Error : MessageType::Info);
}

void MessageManager::OnConnectionStateChangedHandler(platform::RtmConnectionState state,
                                                     platform::RtmConnectionChangeReason reason) {
    Show("connection state changed id:0 state:" + std::to_string(static_cast<int>(state)) +
             " reason:" + std::to_string(static_cast<int>(reason)),
         MessageType::Info);
}

// The name is saved before the checks, so it is remembered even if the login is not sent. An empty
// token is let through. A code of 0 says that the request was taken; the outcome arrives in
// OnLoginSuccess or OnLoginFailure.
void MessageManager::Login() {
    SetUserName(Field(userNameInput));
    if (userName_.empty() || appId.empty() || !client_) {
        engine::Log::Info("We need a username and appId to login", kChannel);
        return;
    }
    int code = client_->Login(token, userName_);
    if (code != 0) engine::Log::Warning("login request refused: " + ErrorName(code), kChannel);
}

void MessageManager::Logout() {
    Show(userName_ + " logged out of the rtm", MessageType::Info);
    if (client_) client_->Logout();
}

void MessageManager::JoinChannel() {
    SetChannelName(Field(channelNameInput));
    if (!client_) return;
    // The old channel is destroyed before the new one is made; plain assignment would keep both
    // alive for a moment.
    channel_.reset();
    channel_ = client_->CreateChannel(channelName_);
    if (!channel_) {
        Show("channel " + channelName_ + " could not be made", MessageType::Error);
        return;
    }
    AttachChannelHandlers(*channel_);
    ShowCurrentChannelName();
    int code = channel_->Join();
    // A request refused at once is shown with the text that the OnJoinFailure handler uses for a
    // later failure; channel_ stays set.
    if (code != 0) Show("channel OnJoinFailure  id = 0 errorCode = " + ErrorName(code), MessageType::Error);
}

// Reads the field into channelName_ again but, unlike SetChannelName, does not save it. The joined
// channel does not change.
void MessageManager::ShowCurrentChannelName() {
    channelName_ = Field(channelNameInput);
    engine::Log::Info("Channel name is " + channelName_, kChannel);
}

// channel_ is kept after leaving, so the OnLeave handler can still run; JoinChannel or OnDestroy
// drops it.
void MessageManager::LeaveChannel() {
    Show(userName_ + " left the chat", MessageType::Info);
    if (channel_) channel_->Leave();
}

// The line appears as soon as the button is pressed, whether or not there is a channel to take the
// message, and the input box keeps its text.
void MessageManager::SendMessageToChannel() {
    const std::string text = Field(channelMsgInputBox);
    Show(userName_ + "->" + "[channel:" + channelName_ + "]" + ": " + text, MessageType::PlayerMessage);
    if (channel_) channel_->SendMessage(text);
}

void MessageManager::SendPeerMessage() {
    const std::string peer = Field(peerUserBox);
    const std::string text = Field(peerMessageBox);
    Show(userName_ + "->" + peer + ": " + text, MessageType::PlayerMessage);
    // The room service keeps no offline or history messages: the options
    // are part of the request in spirit only.
    if (client_) client_->SendMessageToPeer(peer, text);
    // The message box alone is emptied; the peer stays for the next message.
    if (peerMessageBox) peerMessageBox->set_text("");
}

void MessageManager::getmembers() {
    if (channel_) channel_->GetMembers();
}

void MessageManager::QueryPeersOnlineStatus(const std::vector<std::string>& peerIds) {
    if (client_) client_->QueryPeersOnlineStatus(peerIds);
}

// ordered_json keeps the keys in the order they are added, where plain json would sort them. The
// same digits serve twice: uid is the number 1234567890 and userUuid the string. array() makes
// memberList and scoreList arrays even with one entry.
std::string MessageManager::SampleRoomJson() {
    using nlohmann::ordered_json;
    const std::string courseTitle = "晨间拉伸";
    const std::string number = "1234567890";  // below 2^31, so it fits the member's int uid
    const std::string videoUuid = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const std::string headUrl = "http://127.0.0.1:8080/static/pictures/avatar.png";
    ordered_json room;
    room["course"] = ordered_json{{"name", courseTitle},
                                  {"uuid", number},
                                  {"video", ordered_json{{"name", courseTitle + " 视频"}, {"uuid", videoUuid}}}};
    room["memberList"] = ordered_json::array({ordered_json{{"headUrl", headUrl},
                                                           {"nickName", "昵称A"},
                                                           {"roleCode", 1},
                                                           {"uid", std::stoll(number)},
                                                           {"userUuid", number}}});
    room["name"] = courseTitle + "Pk房间";
    room["scoreList"] = ordered_json::array({ordered_json{{"courseUuid", videoUuid},
                                                          {"headUrl", headUrl},
                                                          {"nickName", "昵称A"},
                                                          {"uid", std::stoll(number)},
                                                          {"userUuid", number},
                                                          {"order", 1},
                                                          {"score", 96},
                                                          {"version", 0},
                                                          {"videoUuid", videoUuid}}});
    room["status"] = 1;
    return room.dump();
}

// The path is joined straight on, so an address ending in a slash would give a double one. The
// callbacks capture nothing, so an answer that comes after the manager is destroyed does not touch
// it. The log line is written from the parsed record, which shows what was read rather than the
// raw answer.
void MessageManager::PostSampleRoom() {
    HttpRequest::SendJsonRequest<RoomEcho>(
        testRoomAddress + "/room", HttpRequest::Method::Post, SampleRoomJson(), nullptr,
        [](const RoomEcho& echo) {
            engine::Log::Info("test room: " + backend::WriteJsonValue(echo.room).dump(), kChannel);
        },
        [](const backend::ResponseData& failure) {
            engine::Log::Error("test room failed: " + failure.ToString(), kChannel);
        },
        false);
}

}  // namespace io::agora::rtm::quickstart
