#pragma once

#include <string>
#include <vector>

class MiscUtils {
public:
    // MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
    static std::string MD5Encrypt32Small(const std::string& encryptContent);
    // The texts joined with nothing between them (one shared builder: main
    // thread only).
    static std::string LinkText(const std::vector<std::string>& strings);
    // `str` with every "#false#" removed.
    static std::string RemoveStringBlank(const std::string& str);

private:
    static inline std::string stringBuilder;
};
