#pragma once

#include <cstdint>
#include <string>

// Login, banner and search events: the caller makes an object, fills it and
// calls one operation. Only `ifRegister` (the login reply's first-login
// flag) is kept across objects.
class BuriedPointManagement {
public:
    std::string phoneNum;
    static inline bool ifRegister = false;
    bool dlIfSuccess = false;
    std::string dlFailReason;
    std::string bannerTitle;
    std::string bannerId;
    std::string bannerNum;
    std::string keywWordType;
    std::string keyWord;
    int32_t allResultCount = 0;

    // "get_VerificationCode": phone_number.
    void GetVerificationCode() const;
    // "login_Result": phone_number, if_register, if_success, fail_reason.
    void LoginResult() const;
    // "banner_click": banner_title, banner_id, banner_number.
    void BannerClick() const;
    // "submit_search": keyword_type, keyword.
    void SubmitSearch() const;
    // "result_receivedsearch": keyword_type, keyword, all_result_count.
    void ResultReceivedsearch() const;
};
