#include <gtest/gtest.h>

#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "ui/animation/WaitForUtils.h"

namespace {

class Host : public engine::Component {};

// Counts its end-of-frame steps, frame by frame.
engine::Routine CountEndOfFrames(std::vector<long>* frames) {
    for (int i = 0; i < 3; ++i) {
        co_await WaitForUtils::WaitFrame;
        frames->push_back(static_cast<long>(engine::App::Current()->time().frameCount));
    }
}

// Ends at the end of a frame and starts the counter from there, as a
// chained animation starts its next track.
engine::Routine StartAtEndOfFrame(Host* host, std::vector<long>* frames) {
    co_await WaitForUtils::WaitFrame;
    host->StartCoroutine(CountEndOfFrames(frames));
}

TEST(WaitForUtils, ARoutineStartedAtTheEndOfAFrameStepsOncePerFrameFromTheNext) {
    engine::App app;
    Host* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    std::vector<long> frames;
    host->StartCoroutine(StartAtEndOfFrame(host, &frames));
    app.RunFor(1, 0.25f);
    EXPECT_EQ(frames, (std::vector<long>{2, 3, 4}));
}

TEST(WaitForUtils, ScaledWaitsAreCachedBySecondsAndRealTimeWaitsAreNot) {
    const engine::WaitSeconds& a = WaitForUtils::WaitForSecond(0.5f);
    const engine::WaitSeconds& b = WaitForUtils::WaitForSecond(0.5f);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &WaitForUtils::WaitForSecond(0.25f));
    EXPECT_DOUBLE_EQ(WaitForUtils::WaitForSecondsRealtime(2).seconds, 2);
}

}  // namespace
