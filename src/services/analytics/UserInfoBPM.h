#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backend/records/UserRecords.h"

// The user's profile properties.
class UserInfoBPM {
public:
    static inline std::string signupTime;
    static inline std::string firstLoginTime;
    static inline std::string gender;
    static inline std::string birthday;
    static inline std::string city;
    static inline std::string height;
    static inline std::string weight;

    // Profile set once: signup_time, first_login_time.
    static void UserInfoOnce();
    // Profile set: gender, birthday, city, height, weight.
    static void UserInfo();
};

// Fills UserInfoBPM from the stored user record and sends the profile.
class BuriedUserInfo {
public:
    static BuriedUserInfo* Instance();

    // The stored user record; none when no user record is stored. The user
    // data store wires it (it arrives with the app shell).
    static inline std::function<std::optional<backend::UserInfoVO>()> GetUserInfo;

    // Does nothing (but log a warning) when no user record is stored.
    void UpdateUserInfoBMP();
    void UpdateUserInfoBMP(const backend::UserInfoVO& user);

    // The profile texts, as sent.
    static std::string FormatBirthday(const std::string& birthday);
    static std::string FormatGender(const std::string& sex);
    static std::string FormatCity(const std::string& area);
    static std::string FormatHeight(int statureMillimetres);  // 1755 -> "175.5cm"
    static std::string FormatWeight(int weightGrams);         // 65500 -> "65.50kg"
};
