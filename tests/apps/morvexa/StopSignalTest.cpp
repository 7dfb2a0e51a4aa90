// A headless app stopped by SIGTERM or Ctrl-C goes through its orderly quit:
// held writes are saved and the link socket is removed.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/StopSignals.h"
#include "engine/io/DataFolder.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/PlayerPrefs.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "platform/deeplink/SingleInstanceLinks.h"

// POSIX leaves the declaration of this null-terminated list to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Polls on the calling thread and stops at the first true, so `done` may have a side effect that
// must succeed only once, such as reaping a child. The condition is tested before the clock, so it
// gets at least one try.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// What the app's main does around its loop, with signals raised by the loop
// itself at frame 3 (`signals` of them).
void RunUntilSignalled(const fs::path& folder, int signals) {
    engine::DataFolder::SetPath(folder);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    engine::App app(engine::App::ClockMode::Wall);
    const char* argv[] = {"morvexa", nullptr};
    // Code 3 tells a failed start from the orderly 0 and from the 143 of a second signal.
    if (!platform::StartDesktopDeepLinks(1, argv, app.Queue())) _exit(3);
    engine::PlayerPrefs::Store().SetString("held", "kept");  // not saved yet
    // Has to come before the loop: by default, SIGTERM would kill the process at frame 3.
    engine::QuitOnStopSignals(app);
    int frame = 0;
    app.beginFrameHooks.push_back([&] {
        // Both signals are raised within one hook call, so the second arrives before the loop can
        // act on the first.
        if (++frame == 3)
            for (int i = 0; i < signals; ++i) std::raise(SIGTERM);
    });
    app.Run();
    engine::PlayerPrefs::Save();
    platform::SetDeepLinks(nullptr);
    // Skips destructors and exit handlers, so the save and the release of the links above have to
    // be explicit.
    _exit(0);
}

TEST(StopSignalDeathTest, ASignalQuitsInOrderAndASecondEndsAtOnce) {
    // The fast style forks right here, so the child uses this very folder. The threadsafe style
    // would run the test again from its start, with a folder of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    engine::TempDataFolder folder;
    EXPECT_EXIT(RunUntilSignalled(folder.Path(), 1), ::testing::ExitedWithCode(0), "");
    engine::KeyValueStore prefs;
    ASSERT_TRUE(prefs.Open(folder.File("prefs.db")).Ok());
    EXPECT_EQ(prefs.GetString("held"), "kept") << "the held write was saved at the quit";
    EXPECT_FALSE(fs::exists(folder.File("morvexa-links.sock"))) << "the link socket was removed";

    EXPECT_EXIT(RunUntilSignalled(folder.Path(), 2), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(StopSignal, TheHeadlessAppEndsCleanlyOnSigterm) {
    engine::TempDataFolder folder;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        // Old values are dropped so that the folders added below are the only entries of their
        // name, and no display is offered.
        if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 &&
            v.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.emplace_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + folder.Path().string());
    env.push_back("XDG_RUNTIME_DIR=" + folder.Path().string());
    std::vector<char*> envp;
    // These pointers reach into the strings of `env`, so it must not grow from here on.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {MORVEXA_APP_BINARY, "--headless", "--seconds", "300", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, MORVEXA_APP_BINARY, nullptr, nullptr, const_cast<char**>(argv), envp.data()), 0);

    const fs::path socket = folder.File("morvexa-links.sock");
    // Kept and asserted later, so that the child is signalled and reaped even when it never came
    // up.
    const bool up = WaitUntil([&] { return fs::exists(socket); }, 60);
    ::kill(pid, SIGTERM);
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(up) << "the app did not start";
    ASSERT_TRUE(ended) << "the app did not quit";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by the signal, not by its quit";
    EXPECT_FALSE(fs::exists(socket));
}

}  // namespace
