#pragma once

// The messaging sample scene's classes: a chat panel of coloured lines and
// a controller that logs in to the room service's messaging client under a
// typed user name, joins a typed channel, sends channel and peer messages
// and shows the service's events as lines.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "platform/room/RtmClient.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace io::agora::rtm::quickstart {

enum class MessageType { Info = 0, Error = 1, PlayerMessage = 2, ChannelMessage = 3, PeerMessage = 4 };

struct MessageColorStruct {
    engine::Color infoColor{0.2f, 0.2f, 0.2f, 1};
    engine::Color errorColor{0.85f, 0.1f, 0.1f, 1};
    engine::Color playerColor{0.1f, 0.45f, 0.9f, 1};
    engine::Color peerColor{0.6f, 0.2f, 0.75f, 1};
    engine::Color channelColor{0.1f, 0.6f, 0.25f, 1};
};

struct Message {
    std::string text;
    engine::Weak<engine::Text> textObj;
    MessageType messageType = MessageType::Info;
};

class MessageDisplay : public engine::Component {
public:
    int maxMessages = 25;
    engine::Weak<engine::GameObject> chatPanel;
    // Cloned for each line; it holds a Text.
    engine::Weak<engine::GameObject> textPrefab;
    MessageColorStruct MessageColors;
    std::vector<Message> messageList;

    void AddTextToDisplay(const std::string& text, MessageType type);
    engine::Color MessageTypeColor(MessageType type) const;
    void Clear();
};

class MessageManager : public engine::Component {
public:
    // Makes the messaging client for an App ID and its event receiver's
    // handlers; the app's is the room service's client over WebSockets.
    using ClientFactory = std::function<std::unique_ptr<platform::RtmClient>(const std::string& appId)>;

    // Scene data.
    std::string appId;
    std::string token;  // never logged
    engine::Weak<engine::InputField> userNameInput, channelNameInput, channelMsgInputBox, peerUserBox, peerMessageBox;
    engine::Weak<MessageDisplay> messageDisplay;
    ClientFactory makeClient;
    // Where the sample room goes; "/room" is appended.
    std::string testRoomAddress = "http://127.0.0.1:8108";

    struct SendOptions {
        bool enableOfflineMessaging = true;
        bool enableHistoricalMessaging = true;
    };
    SendOptions _MessageOptions;
    int myint = 2147483647;
    unsigned myuint = 4294967295u;

    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& name);
    const std::string& ChannelName() const { return channelName_; }
    void SetChannelName(const std::string& name);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Login();
    void Logout();
    void JoinChannel();
    void LeaveChannel();
    void ShowCurrentChannelName();
    void SendMessageToChannel();
    void SendPeerMessage();
    void getmembers();
    void QueryPeersOnlineStatus(const std::vector<std::string>& peerIds);

    platform::RtmClient* client() const { return client_.get(); }
    platform::RtmChannel* channel() const { return channel_.get(); }

    // The sample battle room, in the order the test room service reads it.
    static std::string SampleRoomJson();
    void PostSampleRoom();

    // Handlers the scene does not attach (kept for trying out by hand).
    void OnSendMessageResultHandler(int64_t messageId, int errorCode);
    void OnConnectionStateChangedHandler(platform::RtmConnectionState state,
                                         platform::RtmConnectionChangeReason reason);

private:
    void Show(const std::string& text, MessageType type);
    void AttachClientHandlers();
    void AttachChannelHandlers(platform::RtmChannel& channel);

    std::string userName_, channelName_;
    std::unique_ptr<platform::RtmClient> client_;
    std::unique_ptr<platform::RtmChannel> channel_;
};

// The code name of a messaging error ("Ok", "NotReady", ...).
std::string ErrorName(int code);

}  // namespace io::agora::rtm::quickstart
