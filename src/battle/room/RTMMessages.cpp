/*
 * Builds the text of room messages, takes received texts apart, and applies the one kind that
 * changes state on arrival. ReceiveRoomMessage is the receiving path: it unpacks the text, lets a
 * type 9 body update the caller's mute map, and returns the result for the subscribers. Malformed
 * text is not dropped but travels on as type 0.
 */
#include "battle/room/RTMMessages.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/core/Log.h"

namespace battle {

std::string MakeRTMMessageText(ERTM_Message_Type type, std::string_view bodyJson) {
    char digits[16];
    // Pads with zeros to the fixed width the reader cuts out, so type 3 becomes "0003". A type
    // above 9999 would print wider and push a digit into the body.
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(type));
    std::string text;
    text.reserve(Message_Flag.size() + Message_Type_Length + bodyJson.size());
    text.append(Message_Flag);
    text.append(digits);
    text.append(bodyJson);
    return text;
}

namespace {

// A decimal integer with optional surrounding white space and sign. The type
// text is 4 characters, so it always fits 32 bits.
bool ParseTypeText(std::string_view text, int& out) {
    size_t begin = 0;
    size_t end = text.size();
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (begin < end && space(text[begin])) ++begin;
    while (end > begin && space(text[end - 1])) --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Rejects blank text and a lone sign; " -5 " passes and gives -5.
    if (begin == end) return false;
    int value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

UnpackedMessage UnPackMessage(std::string_view message) {
    UnpackedMessage result{0, std::string(message)};
    const size_t head = Message_Flag.size() + Message_Type_Length;
    // The size must exceed the head, so an envelope without a body is malformed: "RTMMSG0003"
    // comes back whole as type 0, while "RTMMSG0003{}" gives type 3 and "{}".
    if (message.size() > head && message.starts_with(Message_Flag)) {
        int type = 0;
        if (ParseTypeText(message.substr(Message_Flag.size(), Message_Type_Length), type)) {
            result.type = type;
            result.body = std::string(message.substr(head));
        }
    }
    return result;
}

std::optional<int> ParseUserId(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Checking `ptr` refuses trailing characters such as "12a"; overflow shows up in `ec`.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

UnpackedMessage ReceiveRoomMessage(std::map<int, bool>& playersMuteInfo, const std::string& sender,
                                   std::string_view text) {
    UnpackedMessage message = UnPackMessage(text);
    if (message.type == static_cast<int>(ERTM_Message_Type::UserMuteInfo)) {
        auto id = ParseUserId(sender);
        auto body = ReadMessageBody<RTMMessageUserMuteInfo>(message.body);
        if (id && body) playersMuteInfo[*id] = body->Mute;
    } else if (message.type == static_cast<int>(ERTM_Message_Type::None)) {
        engine::Log::Info("Receive Unknow RTM Message:" + std::string(text));
    }
    return message;
}

}  // namespace battle
