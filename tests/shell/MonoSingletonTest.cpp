/*
 * Exercises the two singleton component bases through a headless app: one whose instance outlives
 * scene loads and a framework shutdown, and one that lives with its scene. No test shares its app
 * with another, and a new app gets a working singleton even after an earlier one has quit.
 * Destroying an object takes effect at the end of the frame, so the tests step once before they
 * look at the result.
 */
#include <gtest/gtest.h>

#include "shell/MonoSingleton.h"
#include "support/HeadlessApp.h"

namespace {

struct RoutineHost : MonoSingleton<RoutineHost> {
    int ticks = 0;
};

// Never finishes by itself; the count rises once per pass, so it tells how many frames the routine
// was given.
engine::Routine Tick(RoutineHost* host) {
    for (;;) {
        ++host->ticks;
        co_await engine::WaitFrame();
    }
}

}  // namespace

TEST(MonoSingleton, CreatedOnFirstUseNamedAndKeptAcrossSceneLoads) {
    testing_support::HeadlessApp h;
    h.app().Scenes().Register("Main", [](engine::Scene&) { fw::BuildFramework(); });
    RoutineHost* first = RoutineHost::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "(anonymous namespace)::RoutineHost (Singleton)");
    EXPECT_EQ(RoutineHost::Instance(), first);
    first->StartCoroutine(Tick(first));
    h.app().Scenes().LoadScene("Main");
    h.Step();
    h.Base()->Shutdown(fw::ShutdownType::None);
    h.app().Scenes().LoadScene("Main");
    h.Step();
    h.Step();
    EXPECT_EQ(RoutineHost::Instance(), first) << "survives a scene load and a framework shutdown";
    // Three frames are stepped after the start and only the first comes before the shutdown, so a
    // routine ended there would not reach 3.
    EXPECT_GE(first->ticks, 3) << "and so do its routines";
}

TEST(MonoSingleton, DestroyingAnotherInstanceKeepsTheRegisteredOne) {
    testing_support::HeadlessApp h;
    RoutineHost* registered = RoutineHost::Instance();
    engine::GameObject* stray = engine::GameObject::Create("stray");
    // Adding a second component must not replace the registered one, and destroying it must not
    // clear the registration.
    stray->AddComponent<RoutineHost>();
    engine::GameObject::Destroy(stray);
    h.Step();
    EXPECT_EQ(RoutineHost::Instance(), registered);
}

TEST(MonoSingleton, NullOnceTheApplicationQuitsOrTheRegisteredInstanceIsDestroyed) {
    {
        testing_support::HeadlessApp h;
        ASSERT_NE(RoutineHost::Instance(), nullptr);
        h.app().Quit();
        EXPECT_EQ(RoutineHost::Instance(), nullptr);
    }
    {
        testing_support::HeadlessApp h;
        // A scene-placed instance is found, not created, and is not kept.
        engine::GameObject* placed = engine::GameObject::Create("placed");
        auto* host = placed->AddComponent<RoutineHost>();
        EXPECT_EQ(RoutineHost::Instance(), host);
        engine::GameObject::Destroy(placed);
        h.Step();
        EXPECT_EQ(RoutineHost::Instance(), nullptr) << "for the rest of the run";
    }
}

TEST(MonoSingletonBrakmoor, LivesWithItsScene) {
    testing_support::HeadlessApp h;
    struct Local : MonoSingletonBrakmoor<Local> {};
    h.app().Scenes().Register("S", [](engine::Scene&) {});
    Local* a = Local::Instance();
    EXPECT_EQ(a->gameObject()->name(), "MonoSingletonBrakmoor");
    h.app().Scenes().LoadScene("S");
    h.Step();
    // The first pointer may dangle after the load, so only the new one is examined.
    Local* b = Local::Instance();
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(engine::GameObject::Find("MonoSingletonBrakmoor"), b->gameObject());
}
