#pragma once

#include <any>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "backend/records/RecordStatsRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "platform/http/HttpClient.h"
#include "shell/UIViewForm.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

// One leaderboard line (a list row, or the user's own row): rank text or
// medal, photo, name, total, and on the own row the note on the distance
// to the list.
class RankingParentData : public engine::Component {
public:
    engine::Weak<engine::Text> bestScoreText, rankingText, usrName, timeOrScore, outTop100;
    engine::Weak<engine::Text> rankingBG;  // the medal glyph
    engine::Weak<engine::Image> headPortrait;
    engine::Weak<engine::Button> participationButton;
    engine::Color topOne, topTow, topThree;  // the medals' colours

    // Sets the text, then the medal: "1" to "3" show their medal instead of
    // the number.
    void set_ranking(const std::string& text);
    std::string ranking() const;
    // Stores the address and loads the photo; an empty one keeps the photo.
    void set_headPortraitURL(const std::string& url);
    const std::string& headPortraitURL() const { return headPortraitURL_; }
    void LoadPhoto(const std::string& url);
    void ChangeRankingBG();

private:
    std::string headPortraitURL_;
};

// A list row of the leaderboards.
class F02_1OSARankingItem : public engine::Component, public IOSAListItem {
public:
    engine::Weak<RankingParentData> data;
    // A recycled row shows the placeholder for a user without a photo and
    // takes only the photo it asked for last.
    void SetData(const std::any& model, int index) override;
};

// What both leaderboards share: the list, the own row, the two windows,
// one request at a time.
class RankingPageBase : public UIViewForm {
public:
    engine::Weak<RankingParentData> myData;
    engine::Weak<MorvexaOSAListAdapter> oSAListAdapter;
    engine::Weak<engine::GameObject> child, parent;
    bool isALL = false;
    bool isMonth = false;

    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void ShowAll();
    void ShowMonth();

    // The windows, from the phone's local time now: all is the last 99
    // years, month the last calendar month.
    using LocalTime = std::chrono::local_seconds;
    static std::pair<LocalTime, LocalTime> AllWindow(LocalTime now);
    static std::pair<LocalTime, LocalTime> MonthWindow(LocalTime now);
    static LocalTime LocalNow();

protected:
    virtual platform::HttpRequestHandle Request(const std::string& start, const std::string& end,
                                                std::function<void(const backend::SelectUserRank&)> onOK) = 0;
    virtual void SetMyData(const backend::UserRank& userRank, const std::vector<backend::UserRankListItem>& list) = 0;

private:
    void ShowWindow(bool all);
    void Fetch(bool all, MorvexaOSAListAdapter::FetchDone done);
    platform::HttpRequestHandle request_;
    bool boundSmart_ = false;
};

// The time (or score) ranking of every user.
class F02_Ranking : public RankingPageBase {
public:
    enum class PageType { PlayTime = 0, Score = 1 };
    PageType pageType = PageType::PlayTime;

    std::string GetRankingType() const { return pageType == PageType::Score ? "score" : "playTime"; }
    void SetMyData(const backend::UserRank& userRank, const std::vector<backend::UserRankListItem>& list) override;

protected:
    platform::HttpRequestHandle Request(const std::string& start, const std::string& end,
                                        std::function<void(const backend::SelectUserRank&)> onOK) override;
};

// The score leaderboard of one video (opened with its uuid, or with a
// play's id, which the server ranks by that play's video).
class F02_4_1_Ranking : public RankingPageBase {
public:
    std::string uuid;

    void OnOpen(const std::any& userData) override;
    void SetMyData(const backend::UserRank& userRank, const std::vector<backend::UserRankListItem>& list) override;

protected:
    platform::HttpRequestHandle Request(const std::string& start, const std::string& end,
                                        std::function<void(const backend::SelectUserRank&)> onOK) override;
};

// The window buttons above a leaderboard, recognised by their names.
class F02_1SelectButtonCtrl : public engine::Component {
public:
    std::vector<engine::Weak<engine::Button>> buttons;
    engine::Weak<F02_Ranking> f02_Ranking;
    engine::Weak<F02_4_1_Ranking> f02_4_1_Ranking;  // either may be empty
    void Start() override;
};

// The two pages, their row and the pop-up "Smart" on how the lists count.
void RegisterRankingTemplates();
