#pragma once

#include <string>

// Page-view and click events. The fields keep their values between events:
// a click sends no referrer, and the next page view sets all four page
// fields again.
class UniversalPageButton {
public:
    static inline std::string currentPpageId;
    static inline std::string currentPageTitle;
    static inline std::string clickButtonName;
    static inline std::string referrerPageId;
    static inline std::string referrerPageTitle;

    // "main_pageview": current_page_id, referrer_page_id, current_page_title, referrer_page_title.
    static void SendBuryingPointData();
    // "main_click": current_page_id, current_page_title, click_button_name.
    static void SendBuryingBtnData();
};
