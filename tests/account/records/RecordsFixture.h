/*
 * Starts a headless app, a real server on loopback and the page stack for each test, and takes
 * them down again afterwards. Requests go from the pages through a recording client to the server,
 * and the helpers wait until that client has nothing pending. Much of the set-up is global state,
 * such as templates, HTTP client, token source and addresses, so TearDown has to undo what SetUp
 * installed. Derived fixtures supply their page templates through a hook that runs before the
 * framework is built.
 */
#pragma once

// The record, message and help pages against the whole stand-in backend on
// loopback, with a signed-in user, the framework with the app's UI
// component and the page stack. Pages are opened directly through the
// stack (the my page that links them is another area's).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "backend/address/ServerAddresses.h"
#include "engine/canvas/Canvas.h"
#include "engine/render/Offscreen.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"
#include "servers/backend/Modules.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/PageFramework.h"
#include "support/RenderScreen.h"
#include "support/RecordingHttpClient.h"
#include "ui/theme/PageKit.h"

namespace records_test {

// Name of a plain page that exists only in these tests and lies at the bottom of the stack, so
// that Back from a tested page has somewhere to go.
inline const std::string kBasePage = "Assets/Test/BasePage.prefab";

// Base for page tests; a derived class has to register its templates and may replace the server's
// routes. Overrides of SetUp and TearDown have to call the ones here.
class RecordsFixture : public ::testing::Test {
protected:
    virtual void RegisterTemplates() = 0;
    // The stand-in's routes (default: every module).
    virtual void RegisterRoutes(servers::BackendServer& backend) { servers::RegisterBackendModules(backend); }

    // The order matters: routes come before the server starts, the server before its base URL is
    // read, templates before the framework is built, and client and token before the first page is
    // pushed.
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1080, 1920);
        server = std::make_unique<servers::BackendServer>();
        RegisterRoutes(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        addresses = testing_support::PointApiAt(h.dataFolder() / "server_address.json", server->BaseUrl());
        UIStack::RegisterPopupTemplates();
        engine::Templates::Register(kBasePage, [](engine::GameObject& root) {
            theme::SetUpPage(root);
            root.AddComponent<UIViewForm>();
        });
        RegisterTemplates();
        testing_support::BuildPageFramework();
        h.Step();
        GameEntry::PublishAll();
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
        stack = GameEntry::UIStack.Get();
        // Answers are handed to the app's queue, so they arrive while a test pumps frames. The
        // fixture keeps a reference of its own to count and inspect what was sent.
        client = std::make_shared<testing_support::RecordingHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        user = "user-records";
        token = server->IssueToken(user);
        // The header is built anew for each request from the token member, so a test that changes
        // the token affects later requests. The lambda holds this fixture and must not outlive it.
        MorvexaWebAPIBase::TokenHeaderSource = [this] { return HeaderDictionary{{"token", token}}; };
        // The page the record pages are opened over (the my page's place).
        stack->PushAndOpen(kBasePage);
        h.Step();
    }

    // Open requests are settled first, while server and client still exist. The static hooks are
    // then emptied before the members they refer to are destroyed, and the server stops after the
    // pages are gone.
    void TearDown() override {
        Settle();
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        MorvexaWebAPI::SetAddresses(nullptr);
        HttpRequest::SetClient(nullptr);
        client.reset();
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        server->Stop();
        engine::Screen::Reset();
    }

    // A failed assertion leaves only this helper, so the calling test goes on with its next line.
    void Wait(const std::function<bool()>& done) {
        ASSERT_TRUE(h.PumpUntil(done, 30)) << "no answer in time";
        h.Step();
    }
    // Every request sent so far answered, and a few frames for what follows.
    void Settle() {
        // An answer can make a page send the next request, so one wait is not enough; three rounds
        // cover such chains. A wait that runs out is not reported here, and the test's own checks
        // decide.
        for (int round = 0; round < 3; ++round) {
            h.PumpUntil([&] { return client->Pending() == 0; }, 30);
            h.Step();
            h.Step();
        }
    }
    template <class Form>
    Form* Open(const std::string& asset, std::any data = {}) {
        // Returns null, with a failure already noted, if the page on top is not of the wanted
        // type; callers assert on it before use. The data is moved into the stack and reaches the
        // page as it opens.
        stack->PushAndOpen(asset, std::move(data));
        h.Step();
        auto* form = dynamic_cast<Form*>(stack->CurrentPanel());
        EXPECT_NE(form, nullptr) << asset;
        Settle();
        return form;
    }
    template <class Form>
    Form* Current() {
        // Null when another kind of page is on top, which tests use to check where a tap has led.
        return dynamic_cast<Form*>(stack->CurrentPanel());
    }
    void Back() {
        stack->Back();
        h.Step();
        Settle();
    }
    static std::string PathOf(const engine::GameObject* go) { return go->Path(); }
    template <class T>
    static std::string PathIn(T* component, const std::string& below = {}) {
        // Takes a component or the object itself and appends an optional path below it, so
        // PathIn(page, "TitleBar/share") names a button inside that page.
        const engine::GameObject* go = nullptr;
        if constexpr (std::is_same_v<T, engine::GameObject>) go = component;
        else go = component->gameObject();
        return go->Path() + (below.empty() ? "" : "/" + below);
    }
    // Taps the centre of an object (list rows share their names, so a path
    // would find the first).
    bool TapObject(engine::GameObject* go) {
        // A null object or one without a rectangle gives false and no tap.
        auto* rect = go ? go->GetComponent<engine::RectTransform>() : nullptr;
        return rect && ui.TapAt(engine::RectTransformUtility::ScreenCenter(*rect));
    }
    size_t RequestsTo(const std::string& part) const {
        // Matches part of the URL and counts from the start of the test, so callers compare the
        // number before and after a step.
        size_t n = 0;
        for (auto& r : client->Requests())
            if (r.url.find(part) != std::string::npos) ++n;
        return n;
    }
    std::vector<platform::HttpClientRequest> Requests(const std::string& part) const {
        std::vector<platform::HttpClientRequest> out;
        for (auto& r : client->Requests())
            if (r.url.find(part) != std::string::npos) out.push_back(r);
        return out;
    }
    // The screen as it is now; also written to
    // $MORVEXA_TEST_SCREENSHOTS/<name>.png when that is set, to be looked at.
    static engine::TexturePtr Shoot(const std::string& name) {
        return testing_support::ShootScreen(name, theme::color::Background);
    }
    // How many pixels of the object's rectangle are near `colour`.
    static int PixelsNear(const engine::TexturePtr& picture, const engine::GameObject* go, engine::Color colour,
                          int tolerance = 24) {
        // Walks the pixels of the object's rectangle and counts those whose red, green and blue
        // each differ by at most the tolerance. With 24, a channel of 100 accepts 76 to 124.
        // Without a rectangle or picture the count is 0.
        auto* rect = go->GetComponent<engine::RectTransform>();
        if (!rect || !picture) return 0;
        std::array<engine::Vec3, 4> corners;
        rect->GetWorldCorners(corners);
        // Scales a 0 to 1 channel to 0 to 255 with rounding, so 0.5 becomes 128.
        auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
        int n = 0;
        // Corner 0 is the lower left and corner 2 the upper right; the upper bounds are excluded,
        // so adjoining rectangles share no pixel.
        for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y)
            for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x) {
                // Parts of the object outside the picture are passed over, since a page may reach
                // beyond the screen.
                if (x < 0 || y < 0 || x >= picture->Width() || y >= picture->Height()) continue;
                // The rows of the picture run opposite to the canvas: with a height of 1920,
                // canvas row 0 is read from row 1919.
                auto p = picture->GetPixel(x, picture->Height() - 1 - y);
                if (std::abs(p.r - byte(colour.r)) <= tolerance && std::abs(p.g - byte(colour.g)) <= tolerance &&
                    std::abs(p.b - byte(colour.b)) <= tolerance)
                    ++n;
            }
        return n;
    }
    static std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        // Gathers the label texts of all pop-ups alive at this moment, dialogs included, in no
        // promised order.
        for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            for (auto& label : popup->labels)
                if (label) out.push_back(label->text());
        return out;
    }

    // Declared first and therefore destroyed last, because the client below works with this app's
    // queue.
    testing_support::HeadlessApp h;
    std::unique_ptr<servers::BackendServer> server;
    // Owned here while the web API uses it, so TearDown sets the API's addresses to null before
    // this goes.
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<testing_support::RecordingHttpClient> client;
    // Not owned; taken from GameEntry once the framework is published, and not to be used after
    // ClearAll.
    UIStack* stack = nullptr;
    std::string user, token;
    engine::UiDriver ui;
};

}  // namespace records_test
