// A cinema and an AR coach workout of the sample course against the
// stand-in backend, through the real player, into the results page, which
// saves the logs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "pose/pointer/PoseAccess.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/CatalogueRoutes.h"
#include "servers/backend/Database.h"
#include "servers/backend/RecordsRoutes.h"
#include "services/playlog/PlayLogOutbox.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"
#include "support/RecordingHttpClient.h"
#include "training/cinema/ARCoachPages.h"
#include "training/results/ResultsPages.h"
#include "training/video/VideoManager.h"

namespace {

using Names = UIFormAssetNames;

// Runs the shell on a headless app against a backend in the same process, with the FFmpeg player
// and an HTTP client that can be asked for its pending requests. Much of what SetUp fills is
// static (GameEntry, the templates, the overrides and sources), so whatever is added there needs
// its undoing in TearDown, or the next test inherits it.
class CinemaEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1280, 720);
        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        servers::RegisterCatalogueRoutes(*server, {});
        servers::RegisterRecordsRoutes(*server, {});
        std::string error;
        // A failed assertion here leaves SetUp; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(server->Start(&error)) << error;
        token = server->IssueToken(userUuid);
        // The base URL is read only once the server has started.
        addresses = testing_support::PointApiAt(h.dataFolder() / "server_address.json", server->BaseUrl());

        engine::Audio::Start(h.app(), {true, engine::AudioFormat{48000, engine::SpeakerMode::Stereo}});
        RegisterCinemaTemplates();
        RegisterResultsTemplates();
        // A bare page takes the chooser's place below the workouts. Like the other templates it is
        // registered before BootShellUI.
        engine::Templates::Register(Names::View_D01, [](engine::GameObject& root) {
            root.AddComponent<UIViewForm>()->UIDirection = UIDirection::Horizontal;
        });
        testing_support::BootShellUI(h);
        auto* videoGo = engine::GameObject::Create("Video");
        player = videoGo->AddComponent<engine::FfmpegVideoPlayer>();
        auto* video = videoGo->AddComponent<VideoManager>();
        h.Step();
        // Set by hand, since the video manager is created after BootShellUI has published the
        // other components.
        GameEntry::Video = video;
        client = std::make_shared<testing_support::RecordingHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        // The lambda reads the member when it is called, so a changed token reaches later calls;
        // an empty token gives no header.
        MorvexaWebAPIBase::TokenHeaderSource = [this] {
            return token.empty() ? HeaderDictionary{} : HeaderDictionary{{"token", token}};
        };
        PlayLogOutbox::ResetForTests();
        // The AR pages start and close the camera through these; doing nothing lets them run on a
        // machine without one.
        PoseAccess::InitOverride = [](bool) {};
        PoseAccess::CloseCameraOverride = [] {};
        PlayLogOutbox::UserSource = [this] { return userUuid; };

        bool loaded = false;
        MorvexaWebAPI::GetCourseTransInfo(
            "course-sample",
            [&](const backend::CourseDetailsResponseData& reply) {
                GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo,
                                             fw::MakeVar<VarCourseDetailsInfo>(reply.data));
                loaded = true;
            },
            [&](const backend::ResponseData& f) {
                ADD_FAILURE() << f.msg;
                // Failure sets the flag too, so the wait below ends at once with the message
                // instead of running out its 30 s.
                loaded = true;
            });
        ASSERT_TRUE(h.PumpUntil([&] { return loaded; }, 30));
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(0));
    }
    // Several hooks hold lambdas that capture this fixture, and the API holds its addresses, so
    // they are cleared here while the members they use still exist.
    void TearDown() override {
        PoseAccess::ResetOverrides();
        PlayLogOutbox::UserSource = nullptr;
        PlayLogOutbox::ResetForTests();
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        MorvexaWebAPIBase::LastSendVerificationCodeTime = -60;
        MorvexaWebAPI::SetAddresses(nullptr);
        HttpRequest::SetClient(nullptr);
        client.reset();
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        engine::Audio::Stop();
        server->Stop();
        engine::Screen::Reset();
    }

    std::string Top() {
        auto* top = GameEntry::UIStack->CurrentPanel();
        return top ? top->gameObject()->name() : "";
    }
    // Reads the server's table directly and gives one "style/complete" text per log, oldest first,
    // such as "0/1". A failed query gives an empty list.
    std::vector<std::string> SavedStyles() {
        std::vector<std::string> out;
        if (auto rows = server->Db()->Query("SELECT play_style, is_complete FROM play_logs ORDER BY seq"))
            for (const auto& r : *rows)
                out.push_back(servers::Database::Text(r[0]) + "/" + servers::Database::Text(r[1]));
        return out;
    }
    // Plays the open workout to its end and waits for its log on the server.
    void PlayToTheResults(std::size_t logs) {
        ASSERT_TRUE(h.PumpUntil([&] { return Top() == "View_D06_1"; }, 60)) << Top() << " " << player->lastError();
        // `logs` is the total stored so far, not the number of new ones. Waiting for no pending
        // request as well means the reply has come back before the test moves on.
        ASSERT_TRUE(h.PumpUntil([&] { return SavedStyles().size() == logs && client->Pending() == 0; }, 30));
    }

    // Declared first and so destroyed last: the client below is built on this app's queue.
    testing_support::HeadlessApp h;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<testing_support::RecordingHttpClient> client;
    engine::FfmpegVideoPlayer* player = nullptr;
    std::string userUuid = "e2e-user", token;
    engine::UiDriver ui;
};

// Both workouts run in one session, so the second comparison also shows that the AR log is added
// after the cinema log and leaves it unchanged.
TEST_F(CinemaEndToEnd, ACinemaAndAnArWorkoutOfTheSampleCourseAreSavedWithTheirPlayStyles) {
    GameEntry::UIStack->PushAndOpen(Names::View_D01);
    GameEntry::UIStack->PushAndOpen(Names::View_D03_1);
    ASSERT_TRUE(h.PumpUntil([&] { return player->isPlaying(); }, 30)) << player->lastError();
    EXPECT_EQ(player->url().find("course_key_"), std::string::npos) << "cinema plays the plain video";
    PlayToTheResults(1);
    EXPECT_EQ(SavedStyles(), std::vector<std::string>{"0/1"});

    // Train again in AR: the set-up page, a drag, the keyed coach.
    GameEntry::UIStack->Back();
    h.Step();
    GameEntry::UIStack->PushAndOpen(Names::View_D09_1);
    h.RunFor(0.2);
    auto* setup = dynamic_cast<D09_1_FromUI*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(setup);
    // The drag starts at the middle of the 1280 x 720 screen, and its end is what opens the
    // workout in place of the set-up page.
    ui.Drag(setup->gameObject()->Path(), {640, 360}, {800, 300});
    h.RunFor(0.2);
    auto* workout = dynamic_cast<D09_2_Form*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(workout) << Top();
    // The pixel check below needs a picture that has been through the keying, so playing alone is
    // not enough to wait for.
    ASSERT_TRUE(h.PumpUntil([&] { return workout->VideoImage->keyedFrames() > 0; }, 30)) << player->lastError();
    EXPECT_NE(player->url().find("course_key_"), std::string::npos) << "AR plays the coach on the key colour";
    // The backdrop keyed out, the coach kept.
    auto keyed = workout->VideoImage->texture();
    ASSERT_TRUE(keyed);
    // This pixel lies near a corner, where the backdrop is, so it has to be fully transparent.
    EXPECT_EQ(keyed->GetPixel(20, 20).a, 0);
    PlayToTheResults(2);
    EXPECT_EQ(SavedStyles(), (std::vector<std::string>{"0/1", "2/1"}));
}

}  // namespace
