/*
 * Checks how routines start, wait, resume and stop by stepping an App with chosen frame times.
 * Small routines write their progress to a log or a counter in the test body; they hold it by
 * reference, so it has to live as long as frames are stepped. StartCoroutine runs a routine up to
 * its first wait, and each Step then resumes those whose wait is over. That is why a Counter shows
 * one more than the number of frames it has lived through.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

struct Host : Component {};

// The tag is taken by value so that the suspended routine keeps its own copy, as the caller's
// temporary is gone after the first wait.
Routine Record(std::vector<std::string>& log, std::string tag) {
    log.push_back(tag + ":start");
    co_await WaitFrame();
    log.push_back(tag + ":frame");
    co_await WaitSeconds(0.5);
    log.push_back(tag + ":seconds");
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child:start");
    co_await WaitFrame();
    log.push_back("child:end");
}

Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent:start");
    co_await Child(log);
    log.push_back("parent:after-child");
}

Routine Throws(std::vector<std::string>& log) {
    log.push_back("throws:start");
    co_await WaitFrame();
    throw std::runtime_error("boom");
}

// The exception of the awaited routine is not passed on to this one, so the line after the wait is
// reached.
Routine ParentOfThrowing(std::vector<std::string>& log) {
    co_await Throws(log);
    log.push_back("parent:continued");
}

// Counts before it waits: 1 right after the start, then one more per frame. It never ends by
// itself and has to be stopped.
Routine Counter(int& n) {
    for (;;) {
        ++n;
        co_await WaitFrame();
    }
}

}  // namespace

TEST(Routine, RunsSynchronouslyToFirstSuspensionThenStepsWithTheClock) {
    App app;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
    host->StartCoroutine(Record(log, "r"));
    EXPECT_EQ(log, (std::vector<std::string>{"r:start"}));
    // This frame ends the frame wait and begins the 0.5 s wait, so its own 0.1 s does not count.
    // The next frames add 0.2 + 0.2 = 0.4, and the last 0.1 completes it.
    app.Step(0.1f);
    EXPECT_EQ(log.back(), "r:frame");
    app.Step(0.2f);
    app.Step(0.2f);
    EXPECT_EQ(log.back(), "r:frame") << "0.4 s of the 0.5 s wait passed";
    app.Step(0.1f);
    EXPECT_EQ(log.back(), "r:seconds");
    EXPECT_EQ(app.Routines().Count(), 0u);
}

TEST(Routine, AwaitedChildRunsFirstAndParentContinuesWhenItEnds) {
    App app;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
    host->StartCoroutine(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent:start", "child:start"}));
    // One frame is enough for both: the parent goes on in the same frame in which its child ends.
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"parent:start", "child:start", "child:end", "parent:after-child"}));
}

TEST(Routine, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    App app;
    LogCapture capture;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
    int n = 0;
    host->StartCoroutine(ParentOfThrowing(log));
    host->StartCoroutine(Counter(n));
    app.Step();
    app.Step();
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "boom"));
    EXPECT_EQ(log.back(), "parent:continued");
    // One count at the start and one for each of the two frames.
    EXPECT_EQ(n, 3) << "the other routine keeps running";
}

TEST(Routine, StopsWithItsObjectButNotWhenTheBehaviourIsDisabled) {
    App app;
    GameObject* go = GameObject::Create("host");
    auto* host = go->AddComponent<Host>();
    int n = 0;
    host->StartCoroutine(Counter(n));
    host->set_enabled(false);
    app.Step();
    EXPECT_EQ(n, 2) << "disabling the behaviour does not stop its routines";
    // No frame passes between these two calls, so the routine must be stopped by the deactivation
    // itself and not by a check made once per frame.
    go->SetActive(false);
    go->SetActive(true);
    app.Step();
    EXPECT_EQ(n, 2) << "deactivating the object stops them, even if reactivated at once";

    int m = 0;
    auto handle = host->StartCoroutine(Counter(m));
    EXPECT_TRUE(handle.IsRunning());
    GameObject::Destroy(go);
    app.Step();
    EXPECT_FALSE(handle.IsRunning());
    // Read after the frame that destroys the object, since the routine may still have run in that
    // one. Later frames must leave it unchanged.
    int before = m;
    app.Step();
    EXPECT_EQ(m, before);
}

TEST(Routine, StopByHandleAndStopAll) {
    App app;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    int a = 0, b = 0;
    auto ha = host->StartCoroutine(Counter(a));
    host->StartCoroutine(Counter(b));
    host->StopCoroutine(ha);
    app.Step();
    // The single count comes from the start, before the stop. The routine beside it goes on.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    host->StopAllCoroutines();
    app.Step();
    EXPECT_EQ(b, 2);
}

TEST(Routine, WaitUntilRealtimeAndEndOfFrame) {
    App app;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    bool flag = false;
    std::vector<std::string> log;
    // State comes in as parameters because a routine keeps copies of its parameters but not of the
    // lambda's captures. This lambda is a temporary, so captures would dangle after the first
    // wait.
    host->StartCoroutine([](bool& f, std::vector<std::string>& l) -> Routine {
        co_await WaitUntil([&f] { return f; });
        l.push_back("until");
        co_await WaitSecondsRealtime(1.0);
        l.push_back("realtime");
        co_await WaitEndOfFrame();
        l.push_back("eof");
    }(flag, log));
    app.SetTimeScale(0);  // realtime waits ignore the time scale
    app.Step();
    EXPECT_TRUE(log.empty());
    flag = true;
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"until"}));
    // Nine frames of 0.1 s stay below the 1.0 s wait and the tenth completes it. The end of that
    // same frame then releases the last wait.
    app.RunFor(0.9, 0.1f);
    EXPECT_EQ(log.size(), 1u);
    app.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"until", "realtime", "eof"}));
}

TEST(Routine, TenThousandRoutinesStepOncePerFrame) {
    App app;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    // Sized once and never grown, because each routine holds a reference to its element and a
    // reallocation would leave them all dangling.
    std::vector<int> counts(10000, 0);
    for (auto& c : counts) host->StartCoroutine(Counter(c));
    app.Step();
    app.Step();
    for (int c : counts) ASSERT_EQ(c, 3);
}
