/*
 * Tests small desktop services in surroundings the test controls: real files for the screenshot
 * watcher and the share sheet, a clock the test moves for scheduled notifications, and recorders
 * in place of launched programs and shown notices. The services that answer later go through the
 * App's queue, so their callbacks are seen only once the App is stepped. Each test builds its own
 * objects and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"
#include "platform/system/DeviceServices.h"
#include "platform/system/LocalNotificationScheduler.h"
#include "platform/system/PushClient.h"
#include "platform/system/ScreenshotWatcher.h"
#include "platform/system/ShareSheet.h"

namespace {

namespace fs = std::filesystem;

// Gives up after 500 steps with 5 ms of sleep each, at least 2.5 seconds. The sleep leaves time
// for work on other threads, and done() is asked once more at the end, so the last step counts
// too.
bool PumpUntil(engine::App& app, const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        app.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(ScreenshotWatcher, FinishedAndMovedInFilesRaiseOneShotEach) {
    engine::App app;
    engine::TempDataFolder temp;
    const fs::path folder = temp.Path() / "Screenshots";
    std::ofstream(temp.Path() / "elsewhere.png") << "png";
    std::vector<fs::path> shots;
    // The test does not create the folder, yet writes into it next, so the watcher has to make it.
    // elsewhere.png is written before this and outside the folder, so only its later move can
    // raise a notice.
    platform::ScreenshotWatcher watcher(folder, app.Queue(), [&](const fs::path& p) { shots.push_back(p); });
    ASSERT_TRUE(watcher.ok()) << watcher.error();

    // The temporary stream closes at the end of the statement, which is what finishes the file.
    std::ofstream(folder / "Screenshot 1.png") << "first";
    ASSERT_TRUE(PumpUntil(app, [&] { return shots.size() == 1; }));
    EXPECT_EQ(shots[0], folder / "Screenshot 1.png");

    // Tools that write a hidden temporary file and rename it: one notice, the final name.
    std::ofstream(folder / ".Screenshot 2.png.tmp") << "second";
    std::rename((folder / ".Screenshot 2.png.tmp").c_str(), (folder / "Screenshot 2.png").c_str());
    std::rename((temp.Path() / "elsewhere.png").c_str(), (folder / "moved.png").c_str());
    ASSERT_TRUE(PumpUntil(app, [&] { return shots.size() == 3; }));
    EXPECT_EQ(shots[1], folder / "Screenshot 2.png");
    EXPECT_EQ(shots[2], folder / "moved.png");
    // Leaves time for a surplus notice, such as one for the hidden temporary name, before the
    // count is checked again.
    app.RunFor(0.1);
    EXPECT_EQ(shots.size(), 3u);
}

TEST(ScreenshotWatcher, NoticeQueuedBeforeTheWatcherGoesIsDropped) {
    engine::App app;
    engine::TempDataFolder temp;
    int shots = 0;
    {
        // Destroyed at the end of the block, before the App steps. Its callback must not run from
        // a task still in the queue.
        platform::ScreenshotWatcher watcher(temp.Path(), app.Queue(), [&](const fs::path&) { ++shots; });
        std::ofstream(temp.Path() / "a.png") << "a";
        // Give the watching thread the event, but do not drain the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    app.Step();
    EXPECT_EQ(shots, 0);
}

TEST(LocalNotificationScheduler, FiresAtItsTimeRepeatsAndClears) {
    auto notifier = std::make_shared<platform::RecordingNotifier>();
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    // The clock lambda reads now by reference, so moving the variable moves the scheduler's time
    // without waiting.
    platform::LocalNotificationScheduler scheduler(notifier, [&] { return now; });
    platform::DesktopNotification once, daily;
    once.title = "once";
    daily.title = "daily";
    scheduler.Schedule(once, now + std::chrono::seconds(10));
    scheduler.Schedule(daily, now + std::chrono::seconds(20), std::chrono::hours(24));
    scheduler.Update();
    EXPECT_TRUE(notifier->Shown().empty());
    now += std::chrono::seconds(30);
    scheduler.Update();
    ASSERT_EQ(notifier->Shown().size(), 2u);
    // Both were due, at 10 and 20 seconds. The one-off is gone and the daily one stays pending for
    // its next day.
    EXPECT_EQ(scheduler.PendingCount(), 1u);
    // The daily notice fell due at 24, 48 and 72 hours after its first time, all of them passed by
    // now. They are made up for by a single show, which brings the total from 2 to 3.
    now += std::chrono::hours(24 * 3);  // three days away: one show, not three
    scheduler.Update();
    EXPECT_EQ(notifier->Shown().size(), 3u);
    scheduler.ClearAll();
    // Clearing closes the notices already shown, ids 1 to 3, and also drops the pending repeat, as
    // the unchanged count two days later proves.
    EXPECT_EQ(notifier->Closed(), (std::vector<uint32_t>{1, 2, 3}));
    now += std::chrono::hours(48);
    scheduler.Update();
    EXPECT_EQ(notifier->Shown().size(), 3u);
}

TEST(DesktopShareSheet, WritesTextsToANewFileAndOpensItOrElseThePicture) {
    engine::TempDataFolder temp;
    std::vector<std::vector<std::string>> launched;
    platform::DesktopShareSheet sheet(temp.Path(), [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    sheet.Commit({{"Come and train", "https://example.test/c/1"}, {}});
    ASSERT_EQ(launched.size(), 1u);
    // Kept as a copy, because the next Commit changes what LastOpened gives.
    const fs::path first = sheet.LastOpened();
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", first.string()}));
    std::ifstream in(first);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "Come and train\nhttps://example.test/c/1\n");

    sheet.Commit({{"again"}, {}});
    EXPECT_NE(sheet.LastOpened(), first);
    EXPECT_FALSE(fs::exists(first));  // the older text file goes at the next share

    // The picture is never written: the sheet passes its path to the opener as it is, with no text
    // file in between.
    const fs::path picture = temp.Path() / "share.jpg";
    sheet.Commit({{}, {picture}});
    EXPECT_EQ(launched.back(), (std::vector<std::string>{"xdg-open", picture.string()}));
}

TEST(DesktopPermissions, GrantedAndTheRequestStillAnswersLater) {
    engine::App app;
    platform::DesktopPermissions permissions([&](std::function<void()> fn) { app.Queue().Post(std::move(fn)); });
    EXPECT_TRUE(permissions.HasUserAuthorizedPermission("android.permission.READ_PHONE_STATE"));
    int answers = 0;
    // The check on granted sits inside the callback, so the count of answers is needed to show
    // that it ran at all.
    permissions.RequestUserPermission("android.permission.READ_PHONE_STATE", [&](bool granted) {
        EXPECT_TRUE(granted);
        ++answers;
    });
    EXPECT_EQ(answers, 0);
    app.Step();
    EXPECT_EQ(answers, 1);
}

TEST(LocalPushClient, ShowsPushesOnlyForItsAliasWhileRunning) {
    engine::App app;
    auto notifier = std::make_shared<platform::RecordingNotifier>();
    platform::LocalPushClient push(notifier, [&](std::function<void()> fn) { app.Queue().Post(std::move(fn)); });
    int notified = 0;
    platform::PushClient::Callbacks cb;
    cb.onNotify = [&](platform::PushKind, const nlohmann::json&) { ++notified; };
    push.SetCallbacks(cb);
    push.UpdatePrivacyPermissionStatus(true);
    push.AddAlias("13800000001");
    EXPECT_TRUE(push.Deliver("13800000001", "t", "for the user"));
    EXPECT_FALSE(push.Deliver("13800000002", "t", "someone else"));
    push.CleanAllAlias();
    EXPECT_FALSE(push.Deliver("13800000001", "t", "after logout"));
    // The alias is added again so that the next refusal comes from StopPush and not from a missing
    // alias.
    push.AddAlias("13800000001");
    push.StopPush();
    EXPECT_FALSE(push.Deliver("13800000001", "t", "stopped"));
    // Deliver tells at once whether a push was accepted, but onNotify is counted only after this
    // step. Of the four deliveries just the first got through.
    app.Step();
    EXPECT_EQ(notifier->Shown().size(), 1u);
    EXPECT_EQ(notified, 1);
}

TEST(DesktopSettingsOpener, OpensThePanelOfTheAction) {
    std::vector<std::vector<std::string>> launched;
    platform::DesktopSettingsOpener opener([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        // Reports failure for gnome-control-center without a panel name. An unknown action can
        // therefore succeed only through another program, and back() looks at the last launch,
        // whatever was tried before it.
        return argv[0] != "gnome-control-center" || argv.size() == 2;
    });
    EXPECT_TRUE(opener.Open("android.settings.BLUETOOTH_SETTINGS"));
    EXPECT_EQ(launched.back(), (std::vector<std::string>{"gnome-control-center", "bluetooth"}));
    EXPECT_TRUE(opener.Open("android.settings.SOMETHING_NEW"));  // no panel: the settings handler
    EXPECT_EQ(launched.back(), (std::vector<std::string>{"xdg-open", "settings://"}));
}

}  // namespace
