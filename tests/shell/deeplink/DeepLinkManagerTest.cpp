/*
 * Checks how the deep link manager turns incoming URLs into bus events, and when it starts to do
 * so. Each link gives an open event with the query split into pairs; if its param holds JSON with
 * a page code, a page event follows. The manager begins only after a short delay and once the home
 * page is open, and then handles the launch link before live ones. Its state is static, so the
 * fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "platform/http/UrlEncoding.h"
#include "shell/SharedEvents.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "support/HeadlessApp.h"

namespace {

// A flat copy of either event, so one list shows their order. Copies are needed because the bus
// clears its events after delivery. The optional pairs tell a URL without a query (no map) from
// one whose query was split.
struct Seen {
    std::string kind;  // "open" or "page"
    std::string url;
    std::optional<std::map<std::string, std::string>> pairs;
    std::string page, param;
};

class DeepLinkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeepLinkManager::ResetForTests();
        source = std::make_shared<platform::ScriptedDeepLinkSource>();
        // Installed before any manager exists, because a manager reads the launch link and
        // subscribes when it initialises.
        platform::SetDeepLinks(source);
        h.BootFramework();
        h.Event()->Subscribe(DeepLinkOpenEvent::EventId(), fw::EventHandler(this, [this](const void*, fw::GameEventArgs& e) {
                                 auto& o = static_cast<DeepLinkOpenEvent&>(e);
                                 seen.push_back({"open", o.DeepLinkFullURL, o.DeepLinkParam, {}, {}});
                             }));
        h.Event()->Subscribe(DeepLinkActivatedEvent::EventId(),
                             fw::EventHandler(this, [this](const void*, fw::GameEventArgs& e) {
                                 auto& a = static_cast<DeepLinkActivatedEvent&>(e);
                                 seen.push_back({"page", a.DeepLinkFullURL, std::nullopt, a.Page, a.DeeplinkParam});
                             }));
    }
    void TearDown() override {
        platform::SetDeepLinks(nullptr);
        DeepLinkManager::ResetForTests();
    }

    // A "Main" scene's manager, started, with the home page open.
    DeepLinkManager* StartManager(bool homeOpen = true) {
        auto* go = engine::GameObject::Create("DeepLinkManager");
        auto* m = go->AddComponent<DeepLinkManager>();
        // Set after the component is added and before time passes; 0.3 s is longer than the
        // manager's 0.2 s wait.
        if (homeOpen) DeepLinkManager::HomeViewIsOpen = true;
        h.RunFor(0.3);
        return m;
    }

    testing_support::HeadlessApp h;
    std::shared_ptr<platform::ScriptedDeepLinkSource> source;
    std::vector<Seen> seen;
};

using Pairs = std::map<std::string, std::string>;

TEST_F(DeepLinkManagerTest, LinksGiveTheirEventsAsTheRouterSplitsThem) {
    const std::string b02 = R"({"page":"B02","x":1})";
    struct Case {
        std::string name, url;
        std::optional<Pairs> pairs;
        std::optional<std::string> page, param;
    };
    // In a=1&b&c=2=3 the bare b gets an empty value and c keeps 2, dropping what follows the
    // second equals sign. Only the text between the first and second question mark is split, so a
    // param after the second is lost. The pairs keep param percent-encoded, while the page event
    // carries it decoded.
    const std::vector<Case> cases = {
        {"no query", "morvexa://open", std::nullopt, std::nullopt, std::nullopt},
        {"bare, empty and extra '='", "morvexa://open?a=1&b&c=2=3", Pairs{{"a", "1"}, {"b", ""}, {"c", "2"}},
         std::nullopt, std::nullopt},
        {"empty param", "morvexa://open?param=&a=1", Pairs{{"param", ""}, {"a", "1"}}, std::nullopt, std::nullopt},
        {"escaped page JSON", "morvexa://open?param=" + platform::PercentEncode(b02),
         Pairs{{"param", platform::PercentEncode(b02)}}, "B02", b02},
        {"param after a second '?'", "morvexa://open?a=1?param=" + platform::PercentEncode(b02), Pairs{{"a", "1"}},
         std::nullopt, std::nullopt},
        {"param without page", "morvexa://open?param=" + platform::PercentEncode(R"({"path":"x"})"),
         Pairs{{"param", platform::PercentEncode(R"({"path":"x"})")}}, std::nullopt, std::nullopt},
        {"param not JSON", "morvexa://open?param=%7Bnope", Pairs{{"param", "%7Bnope"}}, std::nullopt, std::nullopt},
    };
    StartManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        source->Arrive(c.url);
        EXPECT_TRUE(seen.empty()) << "events go through the bus at its next update";
        h.Step();
        // The size is asserted before seen[1] is read; the open event comes first in either case.
        ASSERT_EQ(seen.size(), c.page ? 2u : 1u);
        EXPECT_EQ(seen[0].kind, "open");
        EXPECT_EQ(seen[0].url, c.url);
        EXPECT_EQ(seen[0].pairs, c.pairs);
        if (c.page) {
            EXPECT_EQ(seen[1].kind, "page");
            EXPECT_EQ(seen[1].page, *c.page);
            EXPECT_EQ(seen[1].param, *c.param);
        }
    }
}

TEST_F(DeepLinkManagerTest, TheLaunchLinkWaitsForTheHomePageAndIsHandledOncePerProcess) {
    const std::string launch = "morvexa://open?param=" + platform::PercentEncode(R"({"page":"G01"})");
    source->SetLaunchURL(launch);
    auto* go = engine::GameObject::Create("DeepLinkManager");
    go->AddComponent<DeepLinkManager>();
    DeepLinkManager::HomeViewIsOpen = true;
    // 0.15 s lies below the 0.2 s wait, and the further 0.1 s brings the total to 0.25 s.
    h.RunFor(0.15);
    EXPECT_TRUE(seen.empty()) << "nothing before 0.2 s";
    h.RunFor(0.1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].page, "G01");

    // Logout and login: "Main" loads again; the launch link stays handled.
    engine::GameObject::DestroyImmediate(go);
    // Destroying the manager takes back both the flag and the subscription, so a page from the
    // previous session cannot count as open in the next.
    EXPECT_FALSE(DeepLinkManager::HomeViewIsOpen);
    EXPECT_EQ(source->SubscriberCount(), 0u);
    seen.clear();
    StartManager();
    EXPECT_TRUE(seen.empty());
    // Links that arrive during the run still count each time.
    source->Arrive(launch);
    source->Arrive(launch);
    h.Step();
    // Two arrivals with two events each, although the URL equals the launch link that was already
    // handled.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(DeepLinkManagerTest, NothingIsHandledBeforeTheHomePageOpens) {
    source->SetLaunchURL("morvexa://open?a=1");
    StartManager(/*homeOpen=*/false);
    // Ten times the start delay, so time alone is shown not to be enough.
    h.RunFor(2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(source->SubscriberCount(), 0u) << "until Init, a link reaches the app only as the launch link";
    DeepLinkManager::HomeViewIsOpen = true;
    // One step lets the manager notice the flag, the next lets the bus deliver what it queued.
    h.Step();
    h.Step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pairs, (Pairs{{"a", "1"}}));
}

TEST_F(DeepLinkManagerTest, LogLinesCarryNoQuery) {
    engine::LogCapture log;
    source->SetLaunchURL("morvexa://partner/Login?channelUuid=c1&token=secret-token");
    StartManager();
    // The part before the question mark is still logged, so a link can be recognised without its
    // parameters.
    EXPECT_TRUE(log.Contains("absoluteURL: morvexa://partner/Login"));
    EXPECT_FALSE(log.Contains("secret-token"));
}

TEST_F(DeepLinkManagerTest, AnEmptyLaunchLinkIsReportedAndTheRunCarriesOn) {
    engine::LogCapture log;
    StartManager();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "absoluteURL is null"));
    // A missing launch link still completes initialisation; without that the link below would find
    // no subscriber.
    EXPECT_TRUE(DeepLinkManager::_inited);
    source->Arrive("morvexa://x");
    h.Step();
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
