// The main road as a user walks it: the stand-in servers started as their
// own program, the app booted by the composition the app itself runs, and
// every step taken through taps and typed text on the pages' objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ServersProcess.h"
#include "WalkSupport.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/audio/AudioOutput.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/io/Resources.h"
#include "engine/popup/PopupKit.h"
#include "framework/BaseComponent.h"
#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "services/crypto/SymmetryEncrypt.h"
#include "shell/UIFormAssetNames.h"
#include "shell/startup/AppStartup.h"
#include "support/HeadlessApp.h"

namespace {

namespace fs = std::filesystem;
using e2e::OnPage;
using e2e::TopPageName;

constexpr const char* kNumber = "0912345678";
constexpr const char* kCourseTitle = "Sample Moves";

fs::path SampleCourse() { return engine::Resources::DefaultRoot() / "courses/sample"; }

// Screenshots go next to the test's log (the test's working folder).
fs::path ShotFolder() {
    fs::path dir = fs::current_path() / "e2e-screens";
    fs::create_directories(dir);
    return dir;
}

class MainRoad : public ::testing::Test {
protected:
    void SetUp() override {
        servers = std::make_unique<e2e::ServersProcess>(data.Path() / "servers", data.Path() / "servers/backend.db");
        fs::create_directories(data.Path() / "servers");
        std::string error;
        ASSERT_TRUE(servers->Start({}, &error)) << error;
        ::setenv("MORVEXA_SERVER_ADDRESS_FILE", servers->addressFile().c_str(), 1);
        ::setenv("MORVEXA_ROOM_SERVICE_FILE", servers->roomFile().c_str(), 1);
        // The sample course's camera video stands in for the camera.
        ::setenv("MORVEXA_CAMERA_VIDEO", (SampleCourse() / "course.mp4").c_str(), 1);
        ::setenv("MORVEXA_VIDEOS", (data.Path() / "videos").c_str(), 1);
        engine::WebCamDevices::Reset();
    }
    void TearDown() override {
        if (app) Quit();
        servers.reset();
        ::unsetenv("MORVEXA_SERVER_ADDRESS_FILE");
        ::unsetenv("MORVEXA_ROOM_SERVICE_FILE");
        ::unsetenv("MORVEXA_CAMERA_VIDEO");
        ::unsetenv("MORVEXA_VIDEOS");
        engine::WebCamDevices::Reset();
    }

    // A start of the app as `morvexa --headless --detector=replay` does it,
    // on the test's data folder.
    void Boot() {
        engine::Screen::Reset();
        services::SymmetryEncrypt::Reset();
        app = std::make_unique<testing_support::HeadlessApp>(data.Path() / "app");
        engine::Audio::Start(app->app(), engine::Audio::Options{true, {}});
        AppStartupOptions options;
        options.detector = Morvexa::DetectorKind::Replay;
        options.replayTrack = SampleCourse() / "user_landmarks.json";
        ComposeApp(app->app(), options);
    }
    // The app's own quit: framework shutdown, settings saved.
    void Quit() {
        if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
        app->app().Quit();
        app->Step();
        engine::PlayerPrefs::Save();
        engine::Audio::Stop();
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        app.reset();
    }

    // Real sockets and workers on the virtual clock, a thirtieth of a
    // second a frame.
    bool Pump(const std::function<bool()>& done, double wallSeconds = 30) {
        return app->PumpUntil(done, wallSeconds, 1.0f / 30);
    }
    bool OnPageNamed(const std::string& asset, double wallSeconds = 30) {
        return Pump([&] { return TopPageName() == asset; }, wallSeconds);
    }
    std::string ActiveScene() {
        auto* scene = app->app().Scenes().GetActiveScene();
        return scene ? scene->name() : std::string();
    }

    engine::TexturePtr Shot(const std::string& name) {
        engine::Canvas::ForceUpdateCanvases();
        engine::OffscreenRenderer r(engine::Screen::width(), engine::Screen::height());
        r.Render(engine::Color::Black());
        std::string error;
        EXPECT_TRUE(r.SavePng(ShotFolder() / (name + ".png"), &error)) << error;
        return r.ReadPixels();
    }
    // Something is drawn where that text object sits.
    void ExpectDrawn(const engine::TexturePtr& picture, engine::Component* shown, const std::string& what) {
        ASSERT_NE(shown, nullptr) << what << " is not shown";
        EXPECT_GT(e2e::InkIn(picture, testing_support::BoxOf(shown->gameObject())), 0.02) << what << " is not drawn";
    }

    // The main scene's loading pop-up takes the taps until its chain of
    // requests ends; a user taps again.
    bool TapUntil(const std::string& path, const std::function<bool()>& done) {
        return Pump([&] {
            if (done()) return true;
            ui.Tap(path);
            app->Step();
            return done();
        }, 10);
    }

    // Step 1: from the start screen to "Main" through both login forms.
    void SignIn(const std::string& prefix = "") {
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_Login, 60)) << "the login form never came; scene " << ActiveScene() << ", top: " << TopPageName();
        Shot(prefix + "01-login");
        ASSERT_TRUE(ui.Type(OnPage("phoneNumber/Field"), kNumber));
        ASSERT_TRUE(ui.Tap(OnPage("agreeToggle")));
        app->Step();
        ASSERT_TRUE(ui.Tap(OnPage("nextPage")));
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_GetVerificationCode));
        std::string code;
        ASSERT_TRUE(Pump([&] { return !(code = servers->SmsCode(std::string("+886 ") + kNumber)).empty(); }))
            << "no [sms outbox] line";
        ASSERT_EQ(code.size(), 6u);
        Shot(prefix + "02-code");
        // The sixth digit submits.
        ASSERT_TRUE(ui.Type(OnPage("VerificationCode/Field"), code));
        ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; })) << "still in " << ActiveScene();
    }

    static std::string FormatClock(int seconds) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return text;
    }

    // The records call (the records pages have not come yet), answered.
    std::optional<backend::SelectUserPlayLogData> FetchRecords() {
        // Shared with the callbacks: an answer may come after a timeout.
        struct Asked {
            std::optional<backend::SelectUserPlayLogData> records;
            bool done = false;
        };
        auto asked = std::make_shared<Asked>();
        MorvexaWebAPI::SelectUserPlayLog(
            "", "", "",
            [asked](const backend::SelectUserPlayLog& r) {
                asked->records = r.data;
                asked->done = true;
            },
            [asked](const backend::ResponseData&) { asked->done = true; });
        Pump([&] { return asked->done; });
        return asked->records;
    }

    // `count` workouts on the server, the latest with the time and calories
    // of `played`.
    void ExpectRecordOnServer(const backend::TMorvexaUserVideoPlayLog& played, int count) {
        std::optional<backend::SelectUserPlayLogData> records;
        for (int tries = 0; tries < 30; ++tries) {
            records = FetchRecords();
            if (records && static_cast<int>(records->logList.size()) >= count) break;
            app->RunFor(1, 1.0f / 30);
        }
        ASSERT_TRUE(records && static_cast<int>(records->logList.size()) >= count) << "the workout never reached the server";
        // Some more time for a second save that must not come.
        app->RunFor(6, 1.0f / 30);
        records = FetchRecords();
        ASSERT_TRUE(records);
        ASSERT_EQ(static_cast<int>(records->logList.size()), count) << "the workout was saved more than once";
        const auto& latest = records->logList.front();
        EXPECT_EQ(latest.videoName, kCourseTitle);
        EXPECT_EQ(latest.playTime, played.playTime);
        EXPECT_EQ(latest.calorieVideo, std::to_string(played.calorieVideo));
        EXPECT_EQ(records->totalCalorie, count * played.calorieScore);
    }

    // From the base page's "My" tab: settings, personal information,
    // account and security, sign out.
    void SignOut() {
        auto* tab = engine::GameObject::Find("MyToggle");
        ASSERT_NE(tab, nullptr);
        const std::string myTab = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data);
        ASSERT_TRUE(TapUntil(tab->Path(), [&] { return TopPageName() == myTab; })) << "top: " << TopPageName();
        app->RunFor(0.5, 1.0f / 30);
        ASSERT_TRUE(ui.Tap(OnPage("TitleBar/SettingBtn"))) << TopPageName() << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::UIView_E00_SettingHome));
        app->RunFor(0.5, 1.0f / 30);
        ASSERT_TRUE(ui.Tap(OnPage("List/Viewport/Content/MyInfoBtn"))) << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::UIView_E02_Myinfo));
        app->RunFor(0.5, 1.0f / 30);
        ASSERT_TRUE(ui.Tap(OnPage("List/Viewport/Content/AccountAndSecurity"))) << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::UIView_E02_2_AccountAndSecurity));
        app->RunFor(0.5, 1.0f / 30);
        Shot("10-account");
        ASSERT_TRUE(ui.Tap(OnPage("QuitBtn"))) << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_Login, 60)) << "top: " << TopPageName();
        Shot("11-signed-out");
    }

    // Steps 2 and 3: from the home page to the running motion workout of
    // the sample course.
    void OpenSampleWorkout(const std::string& prefix) {
        // Step 2: the home page with the server's catalogue; the sample
        // course's card opens its details.
        // A new account is offered the newcomer set-up once a run; the
        // user leaves it.
        ASSERT_TRUE(Pump([&] { return TopPageName() == UIFormAssetNames::UIView_F03_SelectDate ||
                                      (TopPageName() != UIFormAssetNames::FirstPage && e2e::ShownText(kCourseTitle)); }))
            << "top: " << TopPageName();
        if (TopPageName() == UIFormAssetNames::UIView_F03_SelectDate) {
            const std::string back = OnPage("TitleBar/Back");
            ASSERT_TRUE(TapUntil(back, [&] { return TopPageName() != UIFormAssetNames::UIView_F03_SelectDate; }));
        }
        engine::Text* card = nullptr;
        ASSERT_TRUE(Pump([&] { return (card = e2e::ShownText(kCourseTitle)) != nullptr; })) << "no sample course card";
        app->RunFor(1, 1.0f / 30);
        auto home = Shot(prefix + "03-home");
        ExpectDrawn(home, e2e::ShownText(kCourseTitle), "the course card's title");
        // The cards of a list share their object names, so the tap goes where
        // the user sees the title.
        ASSERT_TRUE(ui.TapAt(e2e::Middle(e2e::ShownText(kCourseTitle)->gameObject())));
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails))) << "top: " << TopPageName();

        // Step 3: start, the motion mode, the calibration, the workout.
        ASSERT_TRUE(Pump([&] { return e2e::ShownText(kCourseTitle) != nullptr; })) << "the details of another course";
        app->RunFor(1, 1.0f / 30);
        auto details = Shot(prefix + "04-details");
        ExpectDrawn(details, e2e::ShownText(kCourseTitle), "the course title");
        ASSERT_TRUE(ui.Tap(OnPage("Footer/StartCourse"))) << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_D01)) << "top: " << TopPageName();
        Shot(prefix + "05-modes");
        ASSERT_TRUE(ui.Tap(OnPage("Modes/IntoSmart"))) << e2e::ButtonsOnPage();
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_D01_4_1)) << "top: " << TopPageName();
        app->RunFor(0.5, 1.0f / 30);
        Shot(prefix + "06-calibration");
        ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_D03, 90)) << "the start pose was never held; top: " << TopPageName();
        app->RunFor(3, 1.0f / 30);
        Shot(prefix + "07-workout");
    }

    engine::TempDataFolder data;
    std::unique_ptr<e2e::ServersProcess> servers;
    std::unique_ptr<testing_support::HeadlessApp> app;
    engine::UiDriver ui;
};

TEST_F(MainRoad, SignInTrainTheSampleCourseAndFindItInTheRecords) {
    Boot();
    SignIn();
    if (HasFatalFailure()) return;

    OpenSampleWorkout("");
    if (HasFatalFailure()) return;

    // Step 4: the whole video, then the results.
    ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_D06, 300)) << "top: " << TopPageName();
    app->RunFor(1, 1.0f / 30);
    auto results = Shot("08-results");
    auto* log = GameEntry::DataNode->GetData<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_NE(log, nullptr);
    const auto played = log->Value;
    EXPECT_GE(played.totalScore, 70) << "the mirrored user copies the coach";
    EXPECT_LE(played.totalScore, 100);
    EXPECT_EQ(played.courseUuid, "course-sample");
    EXPECT_EQ(played.isComplete, "1");
    EXPECT_NEAR(played.playTime, 8, 1) << "the video's time";
    EXPECT_GT(played.calorieScore, 0);
    ExpectDrawn(results, e2e::ShownText(kCourseTitle), "the results' course title");
    ExpectDrawn(results, e2e::ShownText(std::to_string(played.totalScore)), "the score");
    ExpectDrawn(results, e2e::ShownText(FormatClock(played.playTime)), "the workout's time");
    ExpectDrawn(results, e2e::ShownText("Ranking"), "the rank's title");

    // Step 5: the workout is on the server with the same time and calories.
    ExpectRecordOnServer(played, 1);
    if (HasFatalFailure()) return;
    Quit();

    // A second start on the same data folder: the stored token goes
    // straight to "Main"; signing out from the settings returns to the
    // login form.
    Boot();
    ASSERT_TRUE(Pump([&] { return ActiveScene() == "Main"; }, 60)) << "still in " << ActiveScene();
    ASSERT_TRUE(Pump([&] { return e2e::ShownText(kCourseTitle) != nullptr; }));
    Shot("09-second-start");
    SignOut();
}

TEST_F(MainRoad, AWorkoutFinishedWhileTheServersAreDownIsSavedOnceWhenTheyComeBack) {
    Boot();
    SignIn("outbox-");
    if (HasFatalFailure()) return;
    OpenSampleWorkout("outbox-");
    if (HasFatalFailure()) return;
    // The servers go before the video ends; the results page's save fails.
    const auto ports = servers->ports();
    servers->Stop();
    ASSERT_TRUE(OnPageNamed(UIFormAssetNames::View_D06, 300)) << "top: " << TopPageName();
    auto* log = GameEntry::DataNode->GetData<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_NE(log, nullptr);
    const auto played = log->Value;
    app->RunFor(2, 1.0f / 30);
    Shot("outbox-08-results-offline");

    // Back on the same ports and database: the outbox sends it, once.
    std::string error;
    ASSERT_TRUE(servers->Start(ports, &error)) << error;
    ExpectRecordOnServer(played, 1);
}

}  // namespace
