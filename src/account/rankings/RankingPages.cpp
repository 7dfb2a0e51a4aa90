/*
 * Drives the leaderboard pages from opening to sharing. Revealing a page or pressing a window
 * button resets the list and gives it a new fetch function; when the list calls it, the page
 * requests the ranking for that window, passes the reply to the list and then fills the user's own
 * row. The request handle is shared by these steps and is aborted before it is replaced, so that
 * two windows do not mix. The derived pages supply the request and the wording of the own row.
 */
#include "account/rankings/RankingPages.h"

#include <ctime>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/behaviours/Toggles.h"

namespace {

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// An empty reference is skipped. The two pages fill different note labels, so callers can write to
// a label their page lacks without checking first.
void SetText(const engine::Weak<engine::Text>& weak, const std::string& text) {
    if (auto* t = weak.Get()) t->set_text(text);
}

void Show(const engine::Weak<engine::Text>& weak, bool shown) {
    if (auto* t = weak.Get()) t->gameObject()->SetActive(shown);
}

std::string RecordTime(std::chrono::local_seconds t) { return Brakmoor::Tool::FormatDate(t, "yyyy-MM-dd HH:mm:ss"); }
std::string ShareDay(std::chrono::local_seconds t) { return Brakmoor::Tool::FormatDate(t, "yyyy-MM-dd"); }

// The same moment `months` calendar months (or years x 12) earlier; a day
// past the target month's end becomes its last day.
std::chrono::local_seconds MonthsBefore(std::chrono::local_seconds t, int months) {
    using namespace std::chrono;
    // Calendar arithmetic works on whole days, so the time of day is split off here and added back
    // at the end.
    const auto day = floor<days>(t);
    const auto timeOfDay = t - day;
    year_month_day ymd{day};
    // Subtracting months leaves the day number alone, which can give a date that does not exist:
    // 31 March 2024 less one month is 31 February. ok() catches this and the result becomes 29
    // February.
    year_month_day target = ymd - std::chrono::months{months};
    if (!target.ok()) target = year_month_day_last{target.year(), month_day_last{target.month()}};
    return local_days{target} + timeOfDay;
}

}  // namespace

// ---- RankingParentData ----

void RankingParentData::set_ranking(const std::string& text) {
    SetText(rankingText, text);
    // Must come after the text is set, because it reads the rank back from the label.
    ChangeRankingBG();
}

// The label is the only place where the rank is kept; without a label the result is empty.
std::string RankingParentData::ranking() const {
    auto* t = rankingText.Get();
    return t ? t->text() : std::string();
}

// Compares the whole text, so "10" or a phrase such as "No ranking" gets no medal. Medal and
// number are both switched on every call, which also puts right a recycled row that showed a medal
// for its previous user.
void RankingParentData::ChangeRankingBG() {
    const std::string text = ranking();
    auto* medal = rankingBG.Get();
    const engine::Color* colour = text == "1" ? &topOne : text == "2" ? &topTow : text == "3" ? &topThree : nullptr;
    if (medal) {
        medal->gameObject()->SetActive(colour != nullptr);
        if (colour) medal->set_color(*colour);
    }
    Show(rankingText, colour == nullptr);
}

void RankingParentData::set_headPortraitURL(const std::string& url) {
    headPortraitURL_ = url;
    LoadPhoto(url);
}

void RankingParentData::LoadPhoto(const std::string& url) {
    if (url.empty()) return;
    BrakmoorExtension::SetWebImage(headPortrait.Get(), url);
}

// ---- F02_1OSARankingItem ----

void F02_1OSARankingItem::SetData(const std::any& model, int) {
    // The pointer form of any_cast gives null for a record of another type instead of throwing,
    // and the row is then left as it was.
    const auto* item = std::any_cast<backend::UserRankListItem>(&model);
    auto* row = data.Get();
    if (!item || !row) return;
    // LoadPhoto returns early on an empty address and would leave the previous user's photo in a
    // recycled row, so that case is cleared here first.
    if (item->absUrl.empty()) {
        // The placeholder, and no late photo of the user the row showed
        // before lands on it.
        if (auto* photo = row->headPortrait.Get()) {
            if (auto* pending = photo->gameObject()->GetComponent<WebImageRequest>()) {
                pending->url.clear();
                ++pending->serial;
            }
            photo->set_sprite(nullptr);
        }
    }
    row->set_headPortraitURL(item->absUrl);
    row->set_ranking(std::to_string(item->rank));
    SetText(row->usrName, item->name);
    SetText(row->timeOrScore, std::to_string(item->total));
}

// ---- RankingPageBase ----

RankingPageBase::LocalTime RankingPageBase::LocalNow() {
    using namespace std::chrono;
    // localtime_r applies the phone's time zone, including summer time, and the parts are then put
    // together again as a local time without a zone.
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    const local_days day{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return day + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

std::pair<RankingPageBase::LocalTime, RankingPageBase::LocalTime> RankingPageBase::AllWindow(LocalTime now) {
    // Counted in months, so the end-of-month rule applies here too: 29 February 2024 leads back to
    // 28 February 1925.
    return {MonthsBefore(now, 99 * 12), now};
}

std::pair<RankingPageBase::LocalTime, RankingPageBase::LocalTime> RankingPageBase::MonthWindow(LocalTime now) {
    // The window rolls with the clock and does not start on the first: at 10:00 on 15 May it
    // begins at 10:00 on 15 April.
    return {MonthsBefore(now, 1), now};
}

void RankingPageBase::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // A page can be opened repeatedly, and without this flag each opening would add another
    // listener and one press would show several pop-ups.
    if (boundSmart_) return;
    boundSmart_ = true;
    if (auto* row = myData.Get())
        if (auto* button = row->participationButton.Get())
            button->onClick.AddListener([] {
                if (auto* popup = engine::PopupKit::Create("Smart")) popup->Show();
            });
}

void RankingPageBase::OnReveal() {
    UIViewForm::OnReveal();
    ShowAll();
    // Each reveal starts again with the full window, so the first button is highlighted to match;
    // the page must therefore list its "AllButton" first.
    if (auto* tabs = gameObject()->GetComponentInChildren<ButtonChangeColor>(true)) tabs->ShowFirst();
}

void RankingPageBase::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // A closed page has no use for the answer. The handle is emptied afterwards so that nothing
    // old is left to abort at the next opening.
    if (request_.IsPending()) request_.Abort();
    request_ = {};
}

void RankingPageBase::ShowAll() { ShowWindow(true); }
void RankingPageBase::ShowMonth() { ShowWindow(false); }

void RankingPageBase::ShowWindow(bool all) {
    // The window left behind must not answer into the new one.
    if (request_.IsValid()) request_.Abort();
    request_ = {};
    auto* list = oSAListAdapter.Get();
    if (!list) return;
    // Only a list that is already initialised is reset. In either case StartFeach is then
    // replaced, so later fetches use the newly chosen window.
    if (list->IsInitialized()) list->ReSetOSA();
    // The list keeps this function and may call it after the page has gone, hence the weak
    // reference and the window copied by value.
    engine::Weak<RankingPageBase> self(this);
    list->StartFeach = [self, all](MorvexaOSAListAdapter::FetchDone done) {
        if (auto* me = self.Get()) me->Fetch(all, std::move(done));
    };
}

void RankingPageBase::Fetch(bool all, MorvexaOSAListAdapter::FetchDone done) {
    // A late reply of the window before must never land.
    if (request_.IsValid()) request_.Abort();
    request_ = {};
    // The window is worked out at the moment of fetching, not when the button was pressed, and
    // both of its ends come from the same reading of the clock.
    const auto [start, end] = all ? AllWindow(LocalNow()) : MonthWindow(LocalNow());
    engine::Weak<RankingPageBase> self(this);
    request_ = Request(RecordTime(start), RecordTime(end), [self, done, all](const backend::SelectUserRank& reply) {
        // The server's list is the whole leaderboard: one page, complete.
        done(&reply.data.userRankList, true);
        // The list has been served by now; only the part that touches the page itself depends on
        // the page still being there.
        auto* me = self.Get();
        if (!me) return;
        // Set on arrival of the data and not on the press. Both flags are false until the first
        // reply, and from then on exactly one is true.
        me->isALL = all;
        me->isMonth = !all;
        me->SetMyData(reply.data.userRank, reply.data.userRankList);
    });
}

void RankingPageBase::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName != "share") return;
    if (!isALL && !isMonth) return;  // no reply yet: nothing to share
    // Worked out afresh, so the shared dates end on the day of sharing, even if the list was
    // loaded earlier.
    const auto [start, end] = isALL ? AllWindow(LocalNow()) : MonthWindow(LocalNow());
    GameEntry::SharePictureByUserTimeRankingData(ShareDay(start), ShareDay(end));
}

// ---- F02_Ranking ----

platform::HttpRequestHandle F02_Ranking::Request(const std::string& start, const std::string& end,
                                                 std::function<void(const backend::SelectUserRank&)> onOK) {
    // The type is read from pageType on each request, so a change to that field takes effect with
    // the next fetch.
    return MorvexaWebAPI::SelectUserRank(start, end, GetRankingType(), std::move(onOK), nullptr);
}

// Writes the ordinary texts first and then overrides them case by case. A total of 0 reads "No
// time", a rank of 0 means unranked, and a rank beyond 100 brings up the note on the distance to
// the list.
void F02_Ranking::SetMyData(const backend::UserRank& userRank, const std::vector<backend::UserRankListItem>& list) {
    auto* row = myData.Get();
    if (!row) return;
    SetText(row->usrName, userRank.name);
    SetText(row->timeOrScore, std::to_string(userRank.total));
    row->set_headPortraitURL(userRank.absUrl);
    // Hidden first, since the window shown before may have left the note on.
    Show(row->outTop100, false);
    if (userRank.total == 0) SetText(row->timeOrScore, L("No time"));
    if (userRank.rank > 100) {
        Show(row->outTop100, true);
        row->set_ranking(L("No ranking"));
        // list[99] is the 100th entry and exists only in a list of at least 100. If that entry has
        // 340 and the user 290, the note names 50 minutes.
        if (list.size() >= 100)
            SetText(row->outTop100,
                    L("To be on the list") + std::to_string(list[99].total - userRank.total) + L("minute"));
        else
            SetText(row->outTop100, L("cumulative time"));
        return;
    }
    // Rank 0 also arrives here, as it is not above 100, and is shown as words instead of a number.
    row->set_ranking(userRank.rank != 0 ? std::to_string(userRank.rank) : L("No ranking"));
}

// ---- F02_4_1_Ranking ----

void F02_4_1_Ranking::OnOpen(const std::any& userData) {
    // Opening without a string clears the id, so the video of an earlier opening is not asked for
    // again. Only a std::string matches; a plain character pointer would count as no id.
    if (const auto* text = std::any_cast<std::string>(&userData)) uuid = *text;
    else uuid.clear();
    RankingPageBase::OnOpen(userData);
}

platform::HttpRequestHandle F02_4_1_Ranking::Request(const std::string& start, const std::string& end,
                                                     std::function<void(const backend::SelectUserRank&)> onOK) {
    return MorvexaWebAPI::SelectVideoRank(start, end, uuid, std::move(onOK), nullptr);
}

// The bestScoreText label has three uses: "Best Score" for a rank up to 100, nothing without a
// score or rank, and the distance to the 100th entry beyond that.
void F02_4_1_Ranking::SetMyData(const backend::UserRank& userRank,
                                const std::vector<backend::UserRankListItem>& list) {
    auto* row = myData.Get();
    if (!row) return;
    SetText(row->usrName, userRank.name);
    SetText(row->timeOrScore, std::to_string(userRank.total));
    row->set_headPortraitURL(userRank.absUrl);
    SetText(row->bestScoreText, L("Best Score"));
    // Does not return: the rank below still decides what the rank column shows.
    if (userRank.total == 0) {
        SetText(row->timeOrScore, L("No score"));
        SetText(row->bestScoreText, "");
    }
    if (userRank.rank == 0) {
        row->set_ranking(L("No ranking"));
        SetText(row->bestScoreText, "");
        return;
    }
    if (userRank.rank <= 100) {
        row->set_ranking(std::to_string(userRank.rank));
        return;
    }
    row->set_ranking(L("No ranking"));
    // Without a 100th entry there is no gap to tell: the label stays.
    if (list.size() >= 100)
        SetText(row->bestScoreText,
                L("To be on the list") + std::to_string(list[99].total - userRank.total) + L("Score"));
}

// ---- F02_1SelectButtonCtrl ----

void F02_1SelectButtonCtrl::Start() {
    engine::Weak<F02_1SelectButtonCtrl> self(this);
    for (auto& weak : buttons) {
        auto* button = weak.Get();
        if (!button) continue;
        // The name is copied when the listener is added, so renaming the button afterwards has no
        // effect.
        const std::string name = button->gameObject()->name();
        button->onClick.AddListener([self, name] {
            auto* me = self.Get();
            if (!me) return;
            const bool all = name == "AllButton";
            if (!all && name != "MonthButton") return;
            // Casting an empty pointer gives a null pointer again, so the check inside the loop
            // covers a page that was not linked.
            for (RankingPageBase* page : {static_cast<RankingPageBase*>(me->f02_Ranking.Get()),
                                          static_cast<RankingPageBase*>(me->f02_4_1_Ranking.Get())}) {
                if (!page) continue;
                if (all) page->ShowAll();
                else page->ShowMonth();
            }
        });
    }
}
