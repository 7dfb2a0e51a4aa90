#pragma once

#include <string>

// The login frame: {"userUuid", "token"} in this order; an absent value is
// written as an empty text.
struct WebSocketConnectData {
    static constexpr const char* kTypeName = "WebSocketConnectData";

    std::string userUuid;
    std::string token;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("userUuid", self.userUuid);
        v("token", self.token);
    }
};

// A server message: `socketMessageType` "1" to "4", `messageInfo` carried
// but not used by the app.
struct WebSocketReceiveData {
    static constexpr const char* kTypeName = "WebSocketReceiveData";

    std::string socketMessageType;
    std::string messageInfo;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("socketMessageType", self.socketMessageType);
        v("messageInfo", self.messageInfo);
    }

    // For logs: "MsgType:" + type + "MsgInfo:" + info.
    std::string ToString() const { return "MsgType:" + socketMessageType + "MsgInfo:" + messageInfo; }
};
