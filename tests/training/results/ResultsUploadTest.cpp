/*
 * Runs a real upload from end to end inside one process. It starts a backend server with the
 * records routes, points the API layer at it, puts a play log and a heart curve into the data
 * node, and calls PostResultsPlayLog with a view that has just two texts. The replies arrive while
 * the app is pumped, so the test steps frames until the screen, the database and the HTTP client
 * agree that the work is over. The token source, user source, addresses and client are static
 * hooks, so they are set before the upload and put back to null before the server stops.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Canvas.h"
#include "engine/core/GameObject.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"
#include "servers/backend/RecordsRoutes.h"
#include "services/playlog/PlayLogOutbox.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "support/ApiAddresses.h"
#include "support/CanvasPlace.h"
#include "support/HeadlessApp.h"
#include "support/RecordingHttpClient.h"
#include "training/results/ResultsUpload.h"

namespace {

// A results page's upload against the records stand-in: the log is stored,
// its heart data follows under the new play, and the summary shows the rank
// the server gave.
TEST(ResultsUpload, StoresTheWorkoutWithItsHeartDataAndShowsTheRank) {
    servers::BackendServer server{servers::BackendServerOptions{}};
    servers::RegisterRecordsRoutes(server, {});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const std::string token = server.IssueToken("user-a");

    testing_support::HeadlessApp h;
    // The server has to be running by now, because its base URL is what the API is pointed at. The
    // result stays in a local so that it lasts until SetAddresses(nullptr) at the end.
    auto addresses = testing_support::PointApiAt(h.dataFolder() / "server_address.json", server.BaseUrl());
    h.BootFramework();
    GameEntry::PublishAll();
    h.Step();
    auto client = std::make_shared<testing_support::RecordingHttpClient>(h.app().Queue());
    HttpRequest::SetClient(client);
    // The token is copied into the lambda. It was issued for user-a, the same user the outbox
    // reports two lines below.
    MorvexaWebAPIBase::TokenHeaderSource = [token] { return HeaderDictionary{{"token", token}}; };
    PlayLogOutbox::ResetForTests();
    PlayLogOutbox::UserSource = [] { return std::string("user-a"); };

    auto* logVar = new VarTMorvexaUserVideoPlayLog();
    logVar->Value.videoUuid = "video-1";
    logVar->Value.courseUuid = "course-1";
    logVar->Value.playStyle = "1";
    logVar->Value.playTime = 1800;
    logVar->Value.totalScore = 80;
    logVar->Value.calorieScore = 250;
    logVar->Value.calorieVideo = 240;
    h.DataNode()->SetData(VarTMorvexaUserVideoPlayLog::VarName, logVar);
    auto* heartVar = new VarD06_HeartData();
    // Three samples, stored under keys ten seconds apart: 90 at 00:00:00, 110 at 00:00:10 and 130
    // at 00:00:20.
    heartVar->Value.ExerciseHeartRateCurve = {90, 110, 130};
    heartVar->Value.AvgHeartRate = 110;
    h.DataNode()->SetData(VarD06_HeartData::VarName, heartVar);

    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* view = testing_support::PlaceAt(canvas, "Over", 0, 0, 10, 10)->AddComponent<PlayReplayOver>();
    auto* rank = testing_support::PlaceAt(canvas, "Rank", 0, 0, 100, 20)->AddComponent<engine::Text>();
    auto* food = testing_support::PlaceAt(canvas, "Food", 0, 30, 100, 20)->AddComponent<engine::Text>();
    // A marker text: the wait below knows the rank has been written once the text differs from it.
    rank->set_text("laid out");
    view->RankText = rank;
    view->CaloriesHamburgerText = food;

    PostResultsPlayLog(nullptr, view);
    // A query that gives no result counts as zero rows, so the wait goes on instead of
    // dereferencing null.
    auto heartRows = [&] {
        auto rows = server.Db()->Query("SELECT heart_num_map FROM heart_points");
        return rows ? rows->size() : 0u;
    };
    // The conditions are joined because the rank text and the heart row come from separate steps
    // of the upload. Stopping at the first of them could check the database or the outbox too
    // early.
    ASSERT_TRUE(h.PumpUntil([&] { return rank->text() != "laid out" && heartRows() == 1 && client->Pending() == 0; }, 20));
    EXPECT_EQ(rank->text(), "1");  // the only workout of this video
    EXPECT_EQ(food->text(), "X9");
    auto points = server.Db()->Query("SELECT heart_num_map FROM heart_points");
    const std::string map = std::get<std::string>((*points)[0][0]);
    for (const char* key : {"00:00:00", "00:00:10", "00:00:20"}) EXPECT_NE(map.find(key), std::string::npos) << map;
    EXPECT_TRUE(PlayLogOutbox::Entries().empty());

    PlayLogOutbox::UserSource = nullptr;
    MorvexaWebAPIBase::TokenHeaderSource = nullptr;
    MorvexaWebAPI::SetAddresses(nullptr);
    HttpRequest::SetClient(nullptr);
    GameEntry::ClearAll();
    server.Stop();
}

}  // namespace
