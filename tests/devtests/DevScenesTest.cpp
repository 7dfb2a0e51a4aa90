/*
 * Loads each listed development scene by name into one running app, gives it three frames and
 * saves the main camera's view as a PNG. A scene that does not become active, has no main camera
 * or cannot be saved is reported by its name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backend/api/HttpRequest.h"
#include "devtests/DevScenes.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/Scene.h"
#include "engine/render/Offscreen.h"
#include "platform/http/FakeHttpClient.h"
#include "support/HeadlessApp.h"

namespace {

// Each scene by its name, as --dev-scene loads it, and its picture.
TEST(DevScenesTest, EveryListedSceneLoadsAndDrawsAScreenshot) {
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    // Set before any scene loads, so requests made while one opens stay inside the process.
    HttpRequest::SetClient(std::make_shared<platform::FakeHttpClient>(h.app().Queue()));
    devtests::RegisterDevScenes(h.app(), devtests::DevOptions{});
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(devtests::DevSceneNames().empty());
    EXPECT_FALSE(devtests::IsDevScene("Start"));
    for (const auto& name : devtests::DevSceneNames()) {
        EXPECT_TRUE(devtests::IsDevScene(name));
        h.app().Scenes().LoadScene(name);
        for (int i = 0; i < 3; ++i) h.Step();
        ASSERT_NE(h.app().Scenes().GetActiveScene(), nullptr);
        EXPECT_EQ(h.app().Scenes().GetActiveScene()->name(), name);
        const auto file = h.dataFolder() / (name + ".png");
        std::string error;
        auto* camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr) << name;
        EXPECT_TRUE(engine::SaveScreenshot(file, camera->backgroundColor, &error)) << name << ": " << error;
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << name;
    }
    // The client is global and was built on this app's queue, so it is let go before the app ends.
    HttpRequest::SetClient(nullptr);
}

}  // namespace
