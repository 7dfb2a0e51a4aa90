/*
 * Exercises the ways a link reaches the program: on the command line, from a second start through
 * a socket, and from a scripted source driven by the test. It also checks how network interface
 * files decide the kind of connection. Links from the socket pass through a MainThreadQueue, so a
 * subscriber hears of them only when the test drains it. Sockets and interface files live in
 * temporary folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/DataFolder.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "platform/deeplink/SingleInstanceLinks.h"
#include "platform/network/NetworkReachability.h"

namespace {

TEST(DeepLinkSourceTest, LaunchLinkFromTheCommandLineAndLogFormWithoutQuery) {
    // The first argument equals the scheme but is no link, and "other:y" has another scheme, so
    // only the third one matches. With a count of 2 the search ends before it and gives an empty
    // string.
    const char* argv[] = {"morvexa", "--windowed", "morvexa://open?param=x", "other:y"};
    EXPECT_EQ(platform::LaunchURLFromArgs(4, argv, "morvexa"), "morvexa://open?param=x");
    EXPECT_EQ(platform::LaunchURLFromArgs(2, argv, "morvexa"), "");
    EXPECT_EQ(platform::LinkForLog("morvexa://partner/Login?token=abc#frag"), "morvexa://partner/Login");
}

TEST(DeepLinkSourceTest, SubscribersMayLeaveWhileALinkIsDelivered) {
    platform::ScriptedDeepLinkSource source("morvexa://launch");
    std::vector<std::string> got;
    // Declared before the first subscriber because its callback captures the id by reference; the
    // value is filled in once the second Subscribe returns.
    int second = 0;
    int first = source.Subscribe([&](const std::string& url) {
        got.push_back("1:" + url);
        source.Unsubscribe(second);
    });
    second = source.Subscribe([&](const std::string& url) { got.push_back("2:" + url); });
    // The first subscriber removes the second in the middle of this delivery, so the second must
    // not hear even this link. By the next arrival nobody is left.
    source.Arrive("morvexa://a");
    source.Unsubscribe(first);
    source.Arrive("morvexa://b");
    EXPECT_EQ(got, std::vector<std::string>{"1:morvexa://a"});
    EXPECT_EQ(source.AbsoluteURL(), "morvexa://launch");
}

// Drains the queue until `done` or the time is up (the link comes from a
// socket thread).
bool DrainUntil(engine::MainThreadQueue& queue, const std::function<bool()>& done) {
    // At most 2000 rounds with a pause of 2 ms, so a link that never comes fails after some four
    // seconds.
    for (int i = 0; i < 2000 && !done(); ++i) {
        queue.Drain();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST(SingleInstanceLinksTest, ASecondStartHandsItsLinkToTheRunningInstance) {
    engine::TempDataFolder folder;
    auto path = folder.File("links.sock");
    // Declared before the owner of the socket, so the queue outlives it.
    engine::MainThreadQueue queue;
    std::string error;
    auto first = platform::SingleInstanceLinks::Claim(path, "morvexa://launch", queue, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->AbsoluteURL(), "morvexa://launch");
    std::vector<std::string> got;
    first->Subscribe([&](const std::string& url) { got.push_back(url); });

    EXPECT_FALSE(platform::SingleInstanceLinks::Claim(path, "", queue, &error)) << "one owner at a time";
    EXPECT_TRUE(platform::SingleInstanceLinks::ForwardToRunningInstance(path, "morvexa://open?a=1"));
    ASSERT_TRUE(DrainUntil(queue, [&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"morvexa://open?a=1"});

    first.reset();
    EXPECT_FALSE(platform::SingleInstanceLinks::ForwardToRunningInstance(path, "morvexa://x")) << "nobody listens";
    // A socket file left behind by a crashed run does not block the next.
    std::ofstream(path.string()) << "";
    EXPECT_TRUE(platform::SingleInstanceLinks::Claim(path, "", queue, &error)) << error;
}

TEST(NetworkReachabilityTest, InterfacesOfTheKernelDecideTheKind) {
    engine::TempDataFolder folder;
    // Lays out one interface the way Linux does under /sys/class/net: a directory with an
    // operstate and a uevent file.
    auto add = [&](const std::string& name, const std::string& oper, const std::string& uevent = "") {
        auto dir = folder.Path() / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "operstate") << oper << "\n";
        std::ofstream(dir / "uevent") << uevent;
    };
    using R = platform::NetworkReachability;
    // Loopback alone must not count as a network.
    add("lo", "unknown");
    EXPECT_EQ(platform::ReadNetworkReachability(folder.Path()), R::NotReachable);
    add("eth0", "down");
    add("wwan0", "up", "DEVTYPE=wwan\n");
    EXPECT_EQ(platform::ReadNetworkReachability(folder.Path()), R::ReachableViaCarrierDataNetwork);
    // Both wwan0 and wlp2s0 are up now, and the local network wins over the carrier.
    add("wlp2s0", "up", "DEVTYPE=wlan\n");
    EXPECT_EQ(platform::ReadNetworkReachability(folder.Path()), R::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(platform::ReadNetworkReachability(folder.Path() / "missing"), R::NotReachable);

    platform::SetNetworkReachabilityOverride(R::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(platform::CurrentNetworkReachability(), R::ReachableViaCarrierDataNetwork);
    // The override would outlast this test, so it is cleared again.
    platform::SetNetworkReachabilityOverride(std::nullopt);
}

}  // namespace
