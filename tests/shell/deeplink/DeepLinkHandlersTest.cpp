#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/Framework.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/UrlEncoding.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/CatalogueRoutes.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "shell/h5/H5UIView.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"
#include "support/ApiAddresses.h"

namespace {

// One entry per OnOpen call, in the order of the calls. An empty data value means that the page
// was opened without open data.
struct Opened {
    std::string path;
    std::any data;
};
// Points at the running fixture's list. The pages are built by the templates and have no link to
// the fixture, so they reach it through this global; it is null outside a test, and OnOpen then
// records nothing.
std::vector<Opened>* g_opened = nullptr;

// Stands in for the pages that later issues build: notes what opened it.
struct StandInPage : UIViewForm {
    std::string path;
    void OnOpen(const std::any& data) override {
        UIViewForm::OnOpen(data);
        if (g_opened) g_opened->push_back({path, data});
    }
};

// The whole JSON text is percent-encoded. Otherwise an & or = inside it, as in the H5 case's
// address, would be taken for a separator of the outer query.
std::string Link(const std::string& json) { return "morvexa://app/open?param=" + platform::PercentEncode(json); }

class DeepLinkHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened = &opened;
        // The manager keeps its state in statics, so what an earlier test left behind would decide
        // whether this one handles its links.
        DeepLinkManager::ResetForTests();
        source = std::make_shared<platform::ScriptedDeepLinkSource>();
        // The source has to be in place before the manager component starts, since the manager
        // subscribes to the installed one.
        platform::SetDeepLinks(source);

        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        // The routes are added before the server starts to accept requests.
        servers::RegisterCatalogueRoutes(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        auto file = folder.File("server_address.json");
        // The server's base URL is known only after Start, so the address file is written here and
        // not earlier.
        addresses = testing_support::PointApiAt(file, server->BaseUrl());
        token = server->IssueToken("user-deeplink");
        // The lambda captures the fixture and reads the token at each request. TearDown must
        // remove it, or it would point to a destroyed object.
        MorvexaWebAPIBase::TokenHeaderSource = [this] { return HeaderDictionary{{"token", token}}; };

        // Each template captures its own copy of the path, because the loop variable is gone by
        // the time a page is built. Templates must be registered before a link asks for them.
        for (const auto& path : testing_support::DeepLinkPagePaths())
            engine::Templates::Register(path, [path](engine::GameObject& root) {
                root.AddComponent<StandInPage>()->path = path;
            });
        testing_support::BootShellUI(h);
        // The client is handed the app's queue, so replies are processed only while the app is
        // stepped.
        client = std::make_shared<platform::CurlHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);

        AddDeepLinkComponents(*engine::GameObject::Create("DeepLinks"));
        // The manager waits for the home page and for a start delay of 0.2 s. Running 0.3 s gets
        // past both, so links sent by a test are handled at once.
        DeepLinkManager::HomeViewIsOpen = true;
        h.RunFor(0.3);
    }

    void TearDown() override {
        // The static reference is dropped before the fixture's own, so the client is gone before
        // the server stops and before the app whose queue it uses.
        HttpRequest::SetClient(nullptr);
        client.reset();
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        // The addresses belong to the fixture, so the API must let go of them before the members
        // are destroyed.
        MorvexaWebAPI::SetAddresses(nullptr);
        server->Stop();
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        platform::SetDeepLinks(nullptr);
        DeepLinkManager::ResetForTests();
        g_opened = nullptr;
    }

    // Sends the link and steps until every request it started has its answer.
    void Follow(const std::string& url) {
        source->Arrive(url);
        for (int i = 0; i < 3; ++i) h.Step();  // the bus, the handler, the request
        for (int round = 0; round < 3; ++round) {  // a reply may start a further request
            // A failed ASSERT leaves only this helper, not the calling test, which then goes on to
            // its own checks. Three rounds cover chains such as a details request that follows
            // from an earlier reply.
            ASSERT_TRUE(h.PumpUntil([this] { return client->PendingCount() == 0; }, 30));
            h.Step();
            h.Step();
        }
    }

    // Declared first and therefore destroyed last: the client declared below works with this app's
    // queue.
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::CurlHttpClient> client;
    std::shared_ptr<platform::ScriptedDeepLinkSource> source;
    std::string token;
    std::vector<Opened> opened;
};

TEST_F(DeepLinkHandlersTest, EveryPageCodeOpensItsPageWithItsOpenData) {
    using Check = std::function<void(const std::any&)>;
    auto none = [](const std::any& d) { EXPECT_FALSE(d.has_value()); };
    // Builds a check for the web page's open data. The inner lambda copies title, URL and flag, as
    // it runs long after this call has returned.
    auto h5 = [](std::string title, std::string url, bool multi) -> Check {
        return [=](const std::any& d) {
            const auto* data = std::any_cast<H5UIView::OpenH5Data>(&d);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->OpenType, H5UIView::OpenH5Type::URL);
            EXPECT_EQ(data->Title, title);
            EXPECT_EQ(data->Content, url);
            EXPECT_EQ(data->multi_language, multi);
        };
    };
    struct Case {
        std::string json, page;
        Check check;
    };
    // Some pages get their input as open data, others through the data node. For C03 and the
    // training pages the open data stays empty and the check reads the node. The video index
    // counts from zero: video-hiit-2 is the second video of its course and gives 1, while the
    // single video of course-sample gives 0. That 0 also shows that the 1 stored by the earlier
    // D01 case was replaced.
    const std::vector<Case> cases = {
        {R"({"page":"B02"})", DeepLinkPages::HomePage, none},
        {R"({"page":"B02_1","areaUuid":"area-beginner"})",
         UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
         [](const std::any& d) {
             const auto* m = std::any_cast<SearchUIMessage>(&d);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->SearchType, SearchUIMessage::Kind::AreaUuid);
             EXPECT_EQ(m->WordOrID, "area-beginner");
             EXPECT_FALSE(m->Title.empty());
             EXPECT_TRUE(m->CourseLabUUID.empty());
             EXPECT_TRUE(m->ShowViewAllCourseBtn);
         }},
        {R"({"page":"C03"})", UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList),
         [](const std::any& d) {
             EXPECT_FALSE(d.has_value());
             auto* v = GameEntry::DataNode->GetData<fw::VarString>(DataNodeKeys::AreaName);
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->Value, "Course list");
         }},
        {R"({"page":"C04","courseUuid":"course-hiit"})",
         UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
         [](const std::any& d) {
             const auto* card = std::any_cast<backend::CourseToShowInfo>(&d);
             ASSERT_NE(card, nullptr);
             EXPECT_EQ(card->courseUuid, "course-hiit");
         }},
        {R"({"page":"D00_1"})", UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
         h5("WhatIsSmartTraining", "", true)},
        {R"({"page":"D01","courseUuid":"course-hiit","videoUuid":"video-hiit-2"})", DeepLinkPages::SelectModel,
         [](const std::any& d) {
             EXPECT_FALSE(d.has_value());
             auto* course = GameEntry::DataNode->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo);
             auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
             ASSERT_TRUE(course && index);
             EXPECT_EQ(course->Value.courseInfo.uuid, "course-hiit");
             EXPECT_EQ(index->Value, 1);
         }},
        {R"({"page":"D02_1","courseUuid":"course-sample","videoUuid":"video-sample"})", DeepLinkPages::PlayNormal,
         [](const std::any& d) {
             EXPECT_FALSE(d.has_value());
             auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
             ASSERT_NE(index, nullptr);
             EXPECT_EQ(index->Value, 0);
         }},
        {R"({"page":"DZ05"})", DeepLinkPages::OnlineBattle, none},
        {R"({"page":"F02_1"})", UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking),
         none},
        {R"({"page":"G01"})", DeepLinkPages::GameHome, none},
        {R"({"page":"H5","title":"Help","url":"https://help.example.org/a?b=1","multiLanguage":true})",
         UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), h5("Help", "https://help.example.org/a?b=1", true)},
        {R"({"page":"OpenPage","pageAssetBundleName":")" + DeepLinkPages::PlayNormal + R"(","isTapPage":false})",
         DeepLinkPages::PlayNormal, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        opened.clear();
        Follow(Link(c.json));
        // Exactly one page may open; the ASSERT also guards the index below.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].path, c.page);
        c.check(opened[0].data);
    }
}

TEST_F(DeepLinkHandlersTest, MissingContentAndRefusedAddressesOpenOnlyWhatTheRulesSay) {
    struct Case {
        std::string json;
        std::vector<std::string> pages;
    };
    // An empty list means that no page opens. A removed course leads to the page for missing
    // content, but a video that is absent from its course, or not named at all, opens nothing. The
    // javascript case needs the raw string delimiter j, because its text contains a parenthesis
    // followed by a quote, which would end a plain raw string.
    const std::vector<Case> cases = {
        {R"({"page":"C04","courseUuid":"course-removed"})", {DeepLinkPages::AreaNotExists}},
        {R"({"page":"D01","courseUuid":"course-removed","videoUuid":"v"})", {DeepLinkPages::AreaNotExists}},
        {R"({"page":"D01","courseUuid":"course-hiit","videoUuid":"video-elsewhere"})", {}},
        {R"({"page":"D01","courseUuid":"course-hiit"})", {}},
        {R"({"page":"B02_1","areaUuid":"area-removed"})", {}},
        {R"({"page":"H5","title":"x","url":"file:///etc/passwd"})", {}},
        {R"j({"page":"H5","title":"x","url":"javascript:alert(1)"})j", {}},
        {R"({"page":"Z99"})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        opened.clear();
        Follow(Link(c.json));
        std::vector<std::string> paths;
        // Only the paths are compared, so a failure prints the pages that really opened, in order.
        for (const auto& o : opened) paths.push_back(o.path);
        EXPECT_EQ(paths, c.pages);
    }
}

TEST_F(DeepLinkHandlersTest, ARemovedAreaShowsOnlyAToast) {
    Follow(Link(R"({"page":"B02_1","areaUuid":"area-removed"})"));
    EXPECT_TRUE(opened.empty());
    std::vector<std::string> texts;
    for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
        if (popup->labelCount() > 0) texts.push_back(popup->Label(0)->text());
    // Comparing the whole list also proves that there is just one labelled popup.
    EXPECT_EQ(texts, std::vector<std::string>{"The zone has been removed"});
}

TEST_F(DeepLinkHandlersTest, ATabLinkClosesTheStackDownToThatTab) {
    Follow(Link(R"({"page":"G01"})"));
    Follow(Link(R"({"page":"C03"})"));
    // Both pages must be open first, or the last link would have nothing to close.
    ASSERT_EQ(opened.size(), 2u);
    Follow(Link(R"({"page":"OpenPage","pageAssetBundleName":")" + DeepLinkPages::GameHome + R"(","isTapPage":true})"));
    // The check looks at the top of the stack and not at the opened list, since what matters is
    // where the user ends up. The course list lay above the game page and must be gone.
    auto* top = dynamic_cast<StandInPage*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->path, DeepLinkPages::GameHome);
}

}  // namespace
