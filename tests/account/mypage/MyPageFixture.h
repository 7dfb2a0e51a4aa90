/*
 * Gives the account page tests a signed-in app whose requests pass through a client that tests can
 * count and rewrite. SetUp puts that client in place once the home fixture is running, and both
 * Settle and TearDown wait on its pending count. AddPlay writes straight to the server's database,
 * so the app learns of a new play only by asking for it.
 */
#pragma once

#include <ctime>
#include <string>

#include "account/login/LoginSceneFixture.h"
#include "support/RenderScreen.h"
#include "training/home/HomeFixture.h"

namespace mypage_test {

// The home fixture (signed in as "user-1" in "Main", tab bar up) with a
// client that counts and may bend what the app sends.
class MyPageFixture : public home_test::HomeFixture {
protected:
    void SetUp() override {
        // The base goes first because the client is built on the running app's queue.
        home_test::HomeFixture::SetUp();
        client = std::make_shared<login_test::TestClient>(h.app().Queue());
        HttpRequest::SetClient(client);
    }
    void TearDown() override {
        // Open requests drain before the base takes the app down. The result is ignored, so one
        // that stays open does not fail the test here.
        h.PumpUntil([&] { return client->Pending() == 0; }, 10);
        home_test::HomeFixture::TearDown();
    }
    void Settle() {
        h.PumpUntil([&] { return client->Pending() == 0; }, 20);
        h.Step();
        h.Step();
    }
    // A play log of `user` now (local time), `calories` and `minutes` long.
    std::string AddPlay(const std::string& user, const std::string& video, int calories, int minutes, int score = 0) {
        // Static, so ids keep counting across the tests of one process: "play-1", "play-2" and so
        // on.
        static int seq = 0;
        ++seq;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        // The length is stored in seconds: 20 minutes go in as 1200.
        server->Db()->Run(
            "INSERT INTO play_logs VALUES (?, ?, ?, ?, ?, ?, 'course-sample', '1', ?, 'dev', ?, 0, 0, 0, 0, ?, '1', "
            "'', '{}')",
            {"play-" + std::to_string(seq), int64_t{seq}, user, std::string(when), static_cast<int64_t>(now), video,
             int64_t{minutes * 60}, int64_t{calories}, int64_t{score}});
        return "play-" + std::to_string(seq);
    }
    template <class Form>
    Form* Open(const std::string& asset) {
        // Null also when the open form is of another type than Form.
        return dynamic_cast<Form*>(Ui() ? Ui()->GetUIForm(asset) : nullptr);
    }
    std::string Path(engine::Component* c, const std::string& child) { return PathOf(c->gameObject()) + "/" + child; }
    std::string TextAt(engine::Component* c, const std::string& child) {
        auto* go = c->gameObject()->FindChild(child);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }

    engine::TexturePtr Shoot(const std::string& name) {
        return testing_support::ShootScreen(name, theme::color::Background);
    }
    static bool Near(const engine::TexturePtr& picture, engine::Vec2 point, engine::Color c) {
        return testing_support::PixelNear(picture, point, c);
    }

    std::shared_ptr<login_test::TestClient> client;
};

}  // namespace mypage_test
