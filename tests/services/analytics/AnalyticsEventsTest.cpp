/*
 * Calls the event senders with a recorder in place of the real analytics service and checks the
 * kind, event name, property order and value types they produce. The fixture installs the recorder
 * through AnalyticsSdk::Set, which is how the senders find it, and removes it afterwards. Event
 * data is mostly held in static fields that a test assigns before it calls a sender, so values
 * outlive the test that set them. User profiles take another path: BuriedUserInfo asks the
 * replaceable GetUserInfo for a record and formats it before sending.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/analytics/RecordingAnalytics.h"
#include "services/analytics/AnalyticsSdk.h"
#include "services/analytics/BuriedPointManagement.h"
#include "services/analytics/ChannelB.h"
#include "services/analytics/CourseBPM.h"
#include "services/analytics/DareBPM.h"
#include "services/analytics/GameBPM.h"
#include "services/analytics/UniversalPageButton.h"
#include "services/analytics/UserInfoBPM.h"

namespace {

using Kind = platform::RecordingAnalytics::Kind;
using Names = std::vector<std::string>;

// These lists are compared letter by letter and in order with what is recorded, so a renamed or
// moved property in a sender has to be changed here too. Several events share each list.
const Names kCourse = {"entrance_first",   "entrance_second",   "course_name",   "course_id",
                       "course_time",      "course_equipment",  "course_difficulty", "course_position",
                       "recommend_purpose", "course_type"};
const Names kCourseBar = {"course_bar_name", "course_bar_time"};
const Names kGame = {"entrance_first", "entrance_second", "game_name", "game_id", "game_time", "game_diffculty"};
const Names kGameBar = {"game_bar_name", "game_bar_time"};

// Appends the lists in the order given and keeps duplicates. Join({kCourse, kCourseBar,
// {"train_model"}}) gives 10 + 2 + 1 = 13 names with train_model last.
Names Join(std::initializer_list<Names> parts) {
    Names out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class AnalyticsEventsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture per test, so each test starts with an empty recorder.
    void SetUp() override { AnalyticsSdk::Set(sdk); }
    // Clears the global so that later code does not go on recording into this test's object.
    void TearDown() override { AnalyticsSdk::Set(nullptr); }

    // Finds a property by name and returns the first match. A missing name fails the test but
    // still returns a value, so a std::get that follows may throw when the empty value holds
    // another type.
    const platform::AnalyticsValue& Value(const platform::RecordingAnalytics::Call& call, const std::string& name) {
        for (const auto& [n, v] : call.properties)
            if (n == name) return v;
        ADD_FAILURE() << "no property " << name;
        // Static because the function returns a reference; a local value would be gone by the time
        // the caller reads it.
        static platform::AnalyticsValue none;
        return none;
    }

    std::shared_ptr<platform::RecordingAnalytics> sdk = std::make_shared<platform::RecordingAnalytics>();
};

// One row of the table: what to call and the single record it must leave. A std::function holds
// both the static senders and the lambdas that call a member of BuriedPointManagement. The event
// is empty for profile updates, which carry properties but no event name.
struct OperationCase {
    const char* label;
    std::function<void()> call;
    Kind kind;
    const char* event;
    Names properties;
};

// Checks names and order only; the values are whatever the fields hold at that moment. A timed
// event appears twice under one name: first as TimerStart without properties, then as TimerEnd
// with the full list. course_endtraining, for example, is started by SetStartTimeEvent and ended
// by CourseEndtraining.
TEST_F(AnalyticsEventsTest, EveryOperationSendsItsEventWithPropertiesInOrder) {
    // The lambdas in the table capture this object by reference, so it has to live as long as the
    // table.
    BuriedPointManagement m;
    const std::vector<OperationCase> cases = {
        {"page view", UniversalPageButton::SendBuryingPointData, Kind::Track, "main_pageview",
         {"current_page_id", "referrer_page_id", "current_page_title", "referrer_page_title"}},
        {"click", UniversalPageButton::SendBuryingBtnData, Kind::Track, "main_click",
         {"current_page_id", "current_page_title", "click_button_name"}},
        {"sms code", [&] { m.GetVerificationCode(); }, Kind::Track, "get_VerificationCode", {"phone_number"}},
        {"login", [&] { m.LoginResult(); }, Kind::Track, "login_Result",
         {"phone_number", "if_register", "if_success", "fail_reason"}},
        {"banner", [&] { m.BannerClick(); }, Kind::Track, "banner_click", {"banner_title", "banner_id", "banner_number"}},
        {"search", [&] { m.SubmitSearch(); }, Kind::Track, "submit_search", {"keyword_type", "keyword"}},
        {"search result", [&] { m.ResultReceivedsearch(); }, Kind::Track, "result_receivedsearch",
         {"keyword_type", "keyword", "all_result_count"}},
        {"course click", CourseBPM::CourseClick, Kind::Track, "course_click", kCourse},
        {"course detail", CourseBPM::CourseDetailview, Kind::Track, "course_detailview", kCourse},
        {"course collect", CourseBPM::CourseCollect, Kind::Track, "course_collect", kCourse},
        {"course start", CourseBPM::CourseSarttraining, Kind::Track, "course_starttraining",
         Join({kCourse, kCourseBar, {"train_model"}})},
        {"calibrate timer", CourseBPM::SetCalibrateresultTimeEvent, Kind::TimerStart, "course_calibrateresult", {}},
        {"calibrate result", CourseBPM::CourseCalibrateresult, Kind::TimerEnd, "course_calibrateresult",
         Join({kCourse, kCourseBar, {"train_model", "if_success", "fail_reason", "calibrate_time"}})},
        {"training timer", CourseBPM::SetStartTimeEvent, Kind::TimerStart, "course_endtraining", {}},
        {"training end", CourseBPM::CourseEndtraining, Kind::TimerEnd, "course_endtraining",
         Join({kCourse, kCourseBar, {"train_model", "train_time", "train_progress", "if_finish"}})},
        {"game click", GameBPM::GameClick, Kind::Track, "game_click", kGame},
        {"game detail", GameBPM::GameDetailview, Kind::Track, "game_detailview", kGame},
        {"game start", GameBPM::StartGame, Kind::Track, "start_game", Join({kGame, kGameBar})},
        {"game calibrate timer", GameBPM::SetGameCalibrateresultEvent, Kind::TimerStart, "game_calibrateresult", {}},
        {"game calibrate", GameBPM::GameCalibrateresult, Kind::TimerEnd, "game_calibrateresult",
         Join({kGame, kGameBar, {"if_success", "fail_reason", "calibrate_time"}})},
        {"exit timer", GameBPM::SetExitGame, Kind::TimerStart, "exit_game", {}},
        {"exit game", GameBPM::ExitGame, Kind::TimerEnd, "exit_game",
         Join({kGame, kGameBar, {"exit_game_time", "exit_game_progress"}})},
        {"end game", GameBPM::EndGame, Kind::Track, "end_game", Join({kGame, kGameBar, {"end_score", "end_ranking"}})},
        {"create room", DareBPM::CreateRemoteplay, Kind::Track, "create_remoteplay",
         Join({kCourse, kCourseBar, {"room_number"}})},
        {"join room", DareBPM::JoinRemoteplay, Kind::Track, "join_remoteplay",
         Join({kCourse, kCourseBar, {"room_number", "if_invited", "inviter_id", "inviter_role", "join_type"}})},
        {"start battle", DareBPM::StartRemoteplay, Kind::Track, "start_remoteplay",
         Join({kCourse, kCourseBar,
               {"room_number", "if_invited", "inviter_id", "inviter_role", "join_type", "play_number"}})},
        {"exit battle", DareBPM::ExitRemoteplay, Kind::Track, "exit_remoteplay",
         Join({kCourse, kCourseBar,
               {"room_number", "if_invited", "inviter_id", "inviter_role", "join_type", "play_number", "exit_stage"}})},
        {"end battle", DareBPM::EndRemoteplay, Kind::Track, "end_remoteplay",
         Join({kCourse, kCourseBar,
               {"room_number", "if_invited", "inviter_id", "inviter_role", "join_type", "play_number", "play_time",
                "end_ranking", "end_score"}})},
        {"profile once", UserInfoBPM::UserInfoOnce, Kind::ProfileSetOnce, "", {"signup_time", "first_login_time"}},
        {"profile", UserInfoBPM::UserInfo, Kind::ProfileSet, "", {"gender", "birthday", "city", "height", "weight"}},
    };
    for (const auto& c : cases) {
        // Adds the label to any failure in this round, since all rows share the same assertions.
        SCOPED_TRACE(c.label);
        // Without this the records of earlier rows would pile up and the count of one below would
        // fail from the second row on.
        sdk->Clear();
        c.call();
        // Catches a sender that records nothing or more than once, and guards the index on the
        // next line.
        ASSERT_EQ(sdk->Calls().size(), 1u);
        const auto& call = sdk->Calls()[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.eventName, c.event);
        // Compares whole vectors, so a missing, extra or reordered property fails as well as a
        // misspelt one.
        EXPECT_EQ(platform::RecordingAnalytics::Names(call), c.properties);
    }
}

// Checks that numbers and flags reach the service as float, int32_t and bool instead of text.
// std::get throws if the variant holds another type, so each line below tests the type together
// with the value.
TEST_F(AnalyticsEventsTest, ValuesKeepTheirTypes) {
    // Set from an integer but expected as the float 1800.0f in the record.
    CourseBPM::courseTime = 1800;
    CourseBPM::courseBarTime = 61.5f;
    CourseBPM::courseId = "video-uuid";
    CourseBPM::ifSuccess = true;
    CourseBPM::CourseCalibrateresult();
    GameBPM::endScore = 95;
    GameBPM::endtRanking = 2;
    GameBPM::EndGame();
    // ifRegister is static and shared by all instances, while allResultCount further down is set
    // on this one object.
    BuriedPointManagement::ifRegister = true;
    BuriedPointManagement m;
    m.allResultCount = 12;
    m.LoginResult();
    m.ResultReceivedsearch();

    // The index follows the order of the calls above: 0 is the course calibration, 1 the end of
    // the game, 2 the login and 3 the search result.
    const auto& calls = sdk->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(std::get<float>(Value(calls[0], "course_time")), 1800.0f);
    EXPECT_EQ(std::get<float>(Value(calls[0], "course_bar_time")), 61.5f);
    EXPECT_EQ(std::get<std::string>(Value(calls[0], "course_id")), "video-uuid");
    EXPECT_TRUE(std::get<bool>(Value(calls[0], "if_success")));
    EXPECT_EQ(std::get<int32_t>(Value(calls[1], "end_score")), 95);
    EXPECT_EQ(std::get<int32_t>(Value(calls[1], "end_ranking")), 2);
    EXPECT_TRUE(std::get<bool>(Value(calls[2], "if_register")));
    // The login event has its own success flag: CourseBPM::ifSuccess was set to true above and
    // must not show up here.
    EXPECT_FALSE(std::get<bool>(Value(calls[2], "if_success")));
    EXPECT_EQ(std::get<int32_t>(Value(calls[3], "all_result_count")), 12);
    // Put back because the static would otherwise stay true for tests that run later in the same
    // process.
    BuriedPointManagement::ifRegister = false;
}

// The end event reads the same static fields as the start event, so the course fields set once
// before the start must appear unchanged in both. Only the time, progress and finish fields are
// assigned in between.
TEST_F(AnalyticsEventsTest, EndTrainingRepeatsTheValuesOfStartTraining) {
    CourseBPM::courseName = "Morning stretch";
    CourseBPM::courseBarName = "Warm-up";
    CourseBPM::trainModel = "normal";
    CourseBPM::SetStartTimeEvent();
    CourseBPM::CourseSarttraining();
    CourseBPM::trainTime = 300;
    CourseBPM::trainProgress = "50%";
    CourseBPM::ifFinish = false;
    CourseBPM::CourseEndtraining();

    // Record 0 is the timer start, 1 the start of training and 2 its end.
    const auto& calls = sdk->Calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const char* name : {"course_name", "course_bar_name", "train_model"}) {
        // Comparing the variants checks type and value together.
        EXPECT_EQ(Value(calls[1], name), Value(calls[2], name)) << name;
    }
    EXPECT_EQ(std::get<std::string>(Value(calls[2], "course_name")), "Morning stretch");
    EXPECT_EQ(std::get<float>(Value(calls[2], "train_time")), 300.0f);
}

// A click takes the page id and title left behind by the last page view, so the caller sets only
// the button name. The referrer fields are still filled at that point but must not be sent.
TEST_F(AnalyticsEventsTest, ClickAfterPageViewKeepsPageFieldsAndSendsNoReferrer) {
    UniversalPageButton::currentPpageId = "0";
    UniversalPageButton::referrerPageId = "0";
    UniversalPageButton::currentPageTitle = "HomePageEntry";
    UniversalPageButton::referrerPageTitle = "0";
    UniversalPageButton::SendBuryingPointData();
    UniversalPageButton::clickButtonName = "StartButton";
    UniversalPageButton::SendBuryingBtnData();

    // Record 0 is the page view. at() throws if the click was not recorded, where an index would
    // read past the end.
    const auto& click = sdk->Calls().at(1);
    EXPECT_EQ(std::get<std::string>(Value(click, "current_page_title")), "HomePageEntry");
    EXPECT_EQ(std::get<std::string>(Value(click, "click_button_name")), "StartButton");
    // Three names are the page id, page title and button name; a fourth would mean a referrer
    // slipped in.
    EXPECT_EQ(platform::RecordingAnalytics::Names(click).size(), 3u);
}

// Start does more than the Set in SetUp: it also registers a property meant to go with every
// event. Set leaves no record, so exactly one call is expected here.
TEST_F(AnalyticsEventsTest, ChannelIsRegisteredWhenTheServiceStarts) {
    AnalyticsSdk::Start(sdk);
    ASSERT_EQ(sdk->Calls().size(), 1u);
    const auto& call = sdk->Calls()[0];
    EXPECT_EQ(call.kind, Kind::RegisterSuperProperties);
    ASSERT_EQ(call.properties.size(), 1u);
    EXPECT_EQ(call.properties[0].first, "platform_name");
    EXPECT_EQ(std::get<std::string>(call.properties[0].second), "Quensa- QNS");
}

// Senders have to cope with having no service, since they may run before one is installed. The
// fixture still holds the recorder, so it can be checked for calls that reached it anyway.
TEST_F(AnalyticsEventsTest, WithoutAServiceEventsAreDropped) {
    AnalyticsSdk::Set(nullptr);
    EXPECT_NO_THROW(CourseBPM::CourseClick());
    EXPECT_NO_THROW(UserInfoBPM::UserInfo());
    EXPECT_TRUE(sdk->Calls().empty());
}

// The first five fields go into the user record, the last five are the texts expected in the
// profile. Stature is in tenths of a centimetre and weight in grams.
struct ProfileCase {
    std::string sex, birthday, area;
    int stature, weight;
    std::string gender, birthdayOut, city, height, weightOut;
};

// 1755 becomes "175.5cm" with one decimal and 72345 becomes "72.35kg", rounded to two. Sex "0"
// gives 男, "1" and "2" give 女, and an empty or "null" text gives "null". An empty birthday or area
// also turns into "null", while other text passes through unparsed, as "x" does. Zero measurements
// are still sent, as "0.0cm" and "0.00kg".
TEST_F(AnalyticsEventsTest, UserProfileIsFormattedFromTheUserRecord) {
    const std::vector<ProfileCase> cases = {
        {"0", "1990-05-01", "Taipei", 1755, 65500, "男", "1990-05-01", "Taipei", "175.5cm", "65.50kg"},
        {"1", "null", "null", 0, 0, "女", "null", "null", "0.0cm", "0.00kg"},
        {"", "", "", 1800, 72345, "null", "null", "null", "180.0cm", "72.35kg"},
        {"null", "2001-12-31", "", 1601, 49999, "null", "2001-12-31", "null", "160.1cm", "50.00kg"},
        {"2", "x", "Kaohsiung", 999, 1000, "女", "x", "Kaohsiung", "99.9cm", "1.00kg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sex + "/" + std::to_string(c.stature));
        backend::UserInfoVO user;
        user.userInfo.sex = c.sex;
        user.userInfo.birthday = c.birthday;
        user.userInfo.area = c.area;
        user.userSigns.stature = c.stature;
        user.userSigns.weight = c.weight;
        // Captures a copy, because this static function outlives the loop's local user.
        BuriedUserInfo::GetUserInfo = [user] { return user; };
        sdk->Clear();
        // The update goes through the shared instance, which takes its record from the function
        // just installed.
        BuriedUserInfo::Instance()->UpdateUserInfoBMP();
        ASSERT_EQ(sdk->Calls().size(), 1u);
        const auto& call = sdk->Calls()[0];
        EXPECT_EQ(call.kind, Kind::ProfileSet);
        EXPECT_EQ(std::get<std::string>(Value(call, "gender")), c.gender);
        EXPECT_EQ(std::get<std::string>(Value(call, "birthday")), c.birthdayOut);
        EXPECT_EQ(std::get<std::string>(Value(call, "city")), c.city);
        EXPECT_EQ(std::get<std::string>(Value(call, "height")), c.height);
        EXPECT_EQ(std::get<std::string>(Value(call, "weight")), c.weightOut);
    }
    // No user record must mean no profile update at all, rather than one filled with "null" texts.
    BuriedUserInfo::GetUserInfo = [] { return std::optional<backend::UserInfoVO>(); };
    sdk->Clear();
    BuriedUserInfo::Instance()->UpdateUserInfoBMP();
    EXPECT_TRUE(sdk->Calls().empty());
    // Removes the test's function from the static so that later tests do not get its answer.
    BuriedUserInfo::GetUserInfo = nullptr;
}

}  // namespace
