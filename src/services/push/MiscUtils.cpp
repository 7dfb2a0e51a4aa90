/*
 * Small text helpers: an MD5 digest, a plain join and the removal of a fixed marker.
 */
#include "services/push/MiscUtils.h"

#include "platform/crypto/Crypto.h"

std::string MiscUtils::MD5Encrypt32Small(const std::string& encryptContent) {
    return platform::crypto::Md5Hex(std::string_view(encryptContent));
}

std::string MiscUtils::LinkText(const std::vector<std::string>& strings) {
    stringBuilder.clear();
    for (const auto& s : strings) stringBuilder += s;
    return stringBuilder;
}

std::string MiscUtils::RemoveStringBlank(const std::string& str) {
    static const std::string marker = "#false#";
    std::string out;
    out.reserve(str.size());
    size_t at = 0;
    // Copies the text between markers and resumes after each one, so "a#false#b" gives "ab"; the
    // joined result is not searched again.
    for (size_t hit; (hit = str.find(marker, at)) != std::string::npos; at = hit + marker.size())
        out.append(str, at, hit - at);
    out.append(str, at, std::string::npos);
    return out;
}
