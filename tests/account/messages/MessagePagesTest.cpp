/*
 * Drives the message pages against a backend server and its database. Messages are put in by SQL
 * or Add, a list is opened, a row is tapped, and the test then looks at the page on top, the
 * requests sent and the read marks stored. Some tests rely on messages the database already holds,
 * such as msg-welcome, whose content decides what a tap opens. Beyond the pages, one test joins a
 * push server and a socket to the chain, one posts to the operator route directly, and one checks
 * the parsing helpers alone.
 */
#include "account/messages/MessagePages.h"

#include "account/records/RecordsFixture.h"
#include "backend/push/PushEvents.h"
#include "backend/push/WebSocketMessageComponent.h"
#include "backend/records/CourseRecords.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/push/PushServer.h"
#include "shell/UIFormAssetNames.h"
#include "shell/h5/H5UIView.h"

using namespace records_test;

namespace {

// The details page is the course area's: a page that keeps its open data.
class CourseStandIn : public UIViewForm {
public:
    // The open data exactly as the caller passed it; a test has to cast it to the very type that
    // was put in.
    std::any opened;
    void OnOpen(const std::any& userData) override {
        UIViewForm::OnOpen(userData);
        opened = userData;
    }
};

// Adds message helpers to the records fixture, which brings the app, the server and the `user` and
// `token` these tests act as.
class MessagePagesTest : public RecordsFixture {
protected:
    void RegisterTemplates() override {
        RegisterMessageTemplates();
        H5UIView::RegisterTemplate();
        engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
                                    [](engine::GameObject& root) {
                                        theme::SetUpPage(root);
                                        root.AddComponent<CourseStandIn>();
                                    });
    }

    MyMessageListForm* OpenList(const std::string& type, const std::string& title = "Test") {
        return Open<MyMessageListForm>(kList, std::any(MyMessageListForm::MyMessageListFormData{type, title}));
    }
    // The visible row showing message `uuid`.
    UserMessageItem* MessageRow(MyMessageListForm* page, const std::string& uuid) {
        // Looks only at the rows on screen: a message that is loaded but scrolled out of view
        // gives nullptr. Tests look the row up again after a reload instead of keeping the
        // pointer.
        auto* list = page->messageHomeListAdapter.Get();
        for (int i = 0; i < list->VisibleItemsCount(); ++i)
            if (auto* row = list->GetItemViewsHolder(i)->root()->GetComponent<UserMessageItem>();
                row && row->Data && row->Data->messageUuid == uuid)
                return row;
        return nullptr;
    }
    // Taps a message row; returns the page on top afterwards.
    fw::UIFormLogic* TapMessage(MyMessageListForm* page, const std::string& uuid) {
        auto* row = MessageRow(page, uuid);
        EXPECT_NE(row, nullptr) << uuid;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded above and the function left here.
        if (!row) return nullptr;
        EXPECT_TRUE(TapObject(row->gameObject()->FindChild("ListMessage")));
        // One frame runs the tap, and Settle then waits for the requests it caused. If the result
        // is `page` itself, the tap opened nothing.
        h.Step();
        Settle();
        return stack->CurrentPanel();
    }
    bool Read(const std::string& message) {
        // Asks the server's database rather than the page, so true means that the read mark
        // arrived and was stored. A failed query counts as unread.
        auto rows = server->Db()->Query("SELECT 1 FROM message_reads WHERE user_uuid = ? AND message_uuid = ?",
                                        {user, message});
        return rows && !rows->empty();
    }
    // With the default arguments the message has no content. Returns the new uuid, or "" after
    // recording a failure.
    std::string Add(const std::string& type, const std::string& title, const std::string& content = "",
                    int contentType = 0) {
        servers::NewMessage m;
        m.typeUuid = type;
        m.title = title;
        m.content = content;
        m.contentType = contentType;
        auto uuid = servers::AddMessage(*server, m);
        EXPECT_TRUE(uuid.has_value());
        return uuid.value_or("");
    }
    std::vector<std::string> Pages(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& r : Requests(path)) {
            auto at = r.url.find("pageNum=");
            // For "pageNum=2&pageSize=6", at + 8 skips "pageNum=" and the length ends at the '&',
            // giving "2". When the number comes last, find returns npos, the length becomes huge
            // and substr stops at the end of the string. A "?" stands for a request without a page
            // number.
            out.push_back(at == std::string::npos ? "?" : r.url.substr(at + 8, r.url.find('&', at) - at - 8));
        }
        return out;
    }

    const std::string kTypes = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageType);
    const std::string kList = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageList);
};

TEST_F(MessagePagesTest, BadgesShowUnreadCountsAndARowOpensItsCategory) {
    // Marks the whole system category read for this user, which brings its count to 0 and leaves
    // the activities untouched.
    server->Db()->Run("INSERT INTO message_reads SELECT ?, uuid, '2024-01-01 00:00:00' FROM messages "
                      "WHERE type_uuid = 'mt-system'",
                      {user});
    // Joins the two activities already there, which makes the 3 unread expected below, and becomes
    // the newest title.
    Add("mt-activity", "Summer challenge");
    auto* page = Open<MyMessageHomeForm>(kTypes);
    ASSERT_NE(page, nullptr);
    auto* list = page->messageHomeListAdapter.Get();
    ASSERT_EQ(list->VisibleItemsCount(), 2);
    auto* system = list->GetItemViewsHolder(0)->root()->GetComponent<TypeMessageItem>();
    auto* activity = list->GetItemViewsHolder(1)->root()->GetComponent<TypeMessageItem>();
    EXPECT_FALSE(system->UnreadMessageParent->activeSelf()) << "0 unread: no badge";
    ASSERT_TRUE(activity->UnreadMessageParent->activeSelf());
    EXPECT_EQ(activity->UnreadMessage->text(), "3");
    EXPECT_EQ(activity->NewestTitle->text(), "Summer challenge");

    // The tap has to hand over both the category's uuid and its title, which the list form shows
    // as its own.
    ASSERT_TRUE(TapObject(activity->gameObject()->FindChild("TypeMessage")));
    h.Step();
    auto* messages = Current<MyMessageListForm>();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->Title->text(), "Activities");
    ASSERT_TRUE(messages->myMessageListFormData.has_value());
    EXPECT_EQ(messages->myMessageListFormData->uuid, "mt-activity");
}

TEST_F(MessagePagesTest, MessagesArePagedBySixAndStopAtTheLastPage) {
    // A category of its own, so no other messages disturb the count: 14 messages make pages of 6,
    // 6 and 2.
    server->Db()->Run("INSERT INTO message_types VALUES ('mt-many', 'Many', '', 3)");
    for (int i = 0; i < 14; ++i) Add("mt-many", "Message " + std::to_string(i));
    auto* page = OpenList("mt-many");
    ASSERT_NE(page, nullptr);
    auto* list = page->messageHomeListAdapter.Get();
    // 6 rows leave room on screen, 12 leave fewer than 3 below the last
    // visible row: page 3 is asked for with 12 rows loaded.
    EXPECT_EQ(Pages("selectUserMessageListByPage"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(list->Data()->Count(), 14);
    EXPECT_TRUE(list->_LoadedAll) << "pageNum reached totalPage";
    // Scrolls to the far end, where a list that did not know it was complete would ask for a
    // fourth page.
    list->SetContentOffset(list->ContentSize());
    h.Step();
    Settle();
    EXPECT_EQ(RequestsTo("selectUserMessageListByPage"), 3u) << "no page after the last";
}

TEST_F(MessagePagesTest, DetailsOpenByTypeAndOnlyWebAddressesLoad) {
    const auto fiveId = Add("mt-system", "Type five", "whatever", 5);
    const auto fileId = Add("mt-system", "A local file", "file:///etc/passwd", 1);
    auto* page = OpenList("mt-system");
    ASSERT_NE(page, nullptr);

    // No content: marked read, nothing opens.
    EXPECT_EQ(TapMessage(page, "msg-version"), page);
    EXPECT_TRUE(Read("msg-version"));
    // Without content there is nothing to fetch: the tap marks the message read but sends no
    // detail request.
    EXPECT_EQ(RequestsTo("getUserMessageDetail"), 0u);

    // HTML in the web page.
    auto* web = dynamic_cast<H5UIView*>(TapMessage(page, "msg-welcome"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->Title->text(), "Message details");
    EXPECT_TRUE(Read("msg-welcome"));
    // Counted while the web page is on top, so a higher number after Back can only come from the
    // return to the list.
    const size_t firstPages = RequestsTo("selectUserMessageListByPage");
    Back();
    ASSERT_EQ(Current<MyMessageListForm>(), page);
    EXPECT_GT(RequestsTo("selectUserMessageListByPage"), firstPages) << "reloaded on return";
    ASSERT_NE(MessageRow(page, "msg-welcome"), nullptr);
    EXPECT_EQ(MessageRow(page, "msg-welcome")->Data->readState, "1");

    // Type 5, and an address that is not http or https: nothing opens.
    EXPECT_EQ(TapMessage(page, fiveId), page);
    EXPECT_EQ(TapMessage(page, fileId), page);
    // Reading and opening are separate: the tap marks the message read even though its address is
    // refused.
    EXPECT_TRUE(Read(fileId));
}

TEST_F(MessagePagesTest, WebAndCourseMessagesOpenTheirPages) {
    auto* page = OpenList("mt-activity");
    ASSERT_NE(page, nullptr);
    auto* web = dynamic_cast<H5UIView*>(TapMessage(page, "msg-spring"));
    ASSERT_NE(web, nullptr) << "an http address";
    Back();
    auto* course = dynamic_cast<CourseStandIn*>(TapMessage(page, "msg-course"));
    ASSERT_NE(course, nullptr);
    // The pointer form of any_cast gives null on another type instead of throwing, so the
    // assertion below can report it.
    const auto* info = std::any_cast<backend::CourseToShowInfo>(&course->opened);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->courseUuid, "course-sample");
    EXPECT_EQ(info->courseShowLabelUuids, (std::vector<std::string>{"lb-part-full", "lb-type-cardio"}));
    // The message names the course by uuid and labels only, so the name is passed on empty.
    EXPECT_TRUE(info->courseName.empty());
}

TEST(MessageCourseData, ReadsOnlyTheExpectedShape) {
    using D = MyMessageListForm::MessageCourseData;
    // An unknown key such as "x" is ignored, and the next line shows that the labels may be left
    // out.
    EXPECT_TRUE(D::Parse(R"({"courseUUid":"c","courseShowLabelUuids":["a"],"x":1})").has_value());
    EXPECT_TRUE(D::Parse(R"({"courseUUid":"c"})").has_value());
    // Key names are matched with their case: "courseUuid" fails where "courseUUid" passes. A
    // present value of the wrong type fails the whole parse instead of being skipped.
    for (const char* bad : {"", "not json", "[]", R"({"courseUuid":"c"})", R"({"courseUUid":3})",
                            R"({"courseUUid":"c","courseShowLabelUuids":"a"})"})
        EXPECT_FALSE(D::Parse(bad).has_value()) << bad;
    for (const char* web : {"http://x.example/a", "HTTPS://x.example"}) EXPECT_TRUE(MyMessageListForm::IsWebAddress(web));
    for (const char* other : {"file:///etc/passwd", "javascript:alert(1)", "https://", "", "ftp://x"})
        EXPECT_FALSE(MyMessageListForm::IsWebAddress(other)) << other;
}

TEST_F(MessagePagesTest, AnAddedMessageArrivesAsAPushAndIsListedOnTheNextShow) {
    servers::PushServerOptions options;
    // The push server keeps no users; it asks the backend whose token a connecting socket
    // presents.
    options.userOfToken = [this](const std::string& t) { return server->UserOfToken(t); };
    auto push = std::make_unique<servers::PushServer>(options);
    std::string error;
    ASSERT_TRUE(push->Start(&error)) << error;
    // Runs whenever Add stores a message and holds `push` by reference, so it has to be taken off
    // before `push` goes out of scope.
    servers::OnMessageAdded(*server, [&push](const std::string& uuid) {
        push->SendMessage("", servers::PushServer::NewMessage, uuid);
    });
    int events = 0;
    h.Event()->Subscribe(UpdateUserMsgEvent::EventId(),
                         fw::EventHandler(this, [&events](const void*, fw::GameEventArgs&) { ++events; }));
    auto* socket = engine::GameObject::Create("WebSocket")->AddComponent<WebSocketMessageComponent>();
    socket->webSocketAddress = [&push] { return push->Url(); };
    socket->userData.GetLoginToken = [this]() -> std::optional<std::string> { return token; };
    socket->userData.GetUserUuid = [this]() -> std::optional<std::string> { return user; };
    socket->Connect();
    // A frame time of 0 keeps virtual time still while real socket traffic is awaited. The login
    // has to be complete first, as a message added earlier could miss this connection.
    ASSERT_TRUE(h.PumpUntil([&] { return push->LoggedInConnections(user) == 1; }, 10, 0));

    auto* page = OpenList("mt-system");
    ASSERT_NE(page, nullptr);
    const int before = page->messageHomeListAdapter->Data()->Count();
    const auto added = Add("mt-system", "Fresh news");
    // Waiting for the event first proves that the push did arrive, so the unchanged count below is
    // the list's choice and not a late message.
    ASSERT_TRUE(h.PumpUntil([&] { return events == 1; }, 10, 0));
    Settle();
    EXPECT_EQ(page->messageHomeListAdapter->Data()->Count(), before) << "an open list does not act on the push";
    Back();
    // The form is reused when opened again, so `page` still points to the one showing.
    ASSERT_EQ(OpenList("mt-system"), page);
    EXPECT_EQ(page->messageHomeListAdapter->Data()->Count(), before + 1);
    EXPECT_NE(MessageRow(page, added), nullptr);
    // Taken down in order: the hook and the socket's address function both refer to `push`, so
    // they go before it stops.
    servers::OnMessageAdded(*server, nullptr);
    engine::GameObject::DestroyImmediate(socket->gameObject());
    push->Stop();
}

TEST_F(MessagePagesTest, TheOperatorRouteNeedsItsKey) {
    // Uses a plain HTTP client, not the app's request layer. Gives -1 when no response came, which
    // matches no status.
    auto post = [&](const std::string& key) {
        httplib::Client http(server->BaseUrl());
        httplib::Headers headers;
        // An empty key leaves the header out altogether, so a missing key and a wrong one are
        // tested as separate cases.
        if (!key.empty()) headers.emplace("X-Operator-Key", key);
        auto res = http.Post("/operator/message/add", headers, "title=Hi&typeUuid=mt-system",
                             "application/x-www-form-urlencoded");
        return res ? res->status : -1;
    };
    auto count = [&] {
        auto rows = server->Db()->Query("SELECT COUNT(*) FROM messages WHERE title = 'Hi'");
        // A failed query gives -1, so it cannot pass for the expected 0.
        return rows ? servers::Database::Int((*rows)[0][0]) : -1;
    };
    EXPECT_EQ(post(""), 403);
    EXPECT_EQ(post("wrong"), 403);
    EXPECT_EQ(count(), 0);
    // Sent last, after the count has shown that the refused calls stored nothing.
    EXPECT_EQ(post(servers::OperatorKey(*server)), 200);
    EXPECT_EQ(count(), 1);
}

}  // namespace

namespace {

TEST_F(MessagePagesTest, ScreenshotsOfTheCategoriesWithABadgeAndOfAList) {
    server->Db()->Run("INSERT INTO message_reads SELECT ?, uuid, '2024-01-01 00:00:00' FROM messages "
                      "WHERE type_uuid = 'mt-system'",
                      {user});
    Add("mt-activity", "Summer challenge: train five days this week and win a badge");
    auto* page = Open<MyMessageHomeForm>(kTypes);
    ASSERT_NE(page, nullptr);
    h.RunFor(0.5);  // the icons
    auto shot = Shoot("messages-types");
    auto* activity = page->messageHomeListAdapter->GetItemViewsHolder(1)->root()->GetComponent<TypeMessageItem>();
    // Counts pixels of the badge colour within the badge's own area; the read category must have
    // none there.
    EXPECT_GT(PixelsNear(shot, activity->UnreadMessageParent.Get(), theme::color::Primary), 400) << "the badge";
    auto* system = page->messageHomeListAdapter->GetItemViewsHolder(0)->root()->GetComponent<TypeMessageItem>();
    EXPECT_EQ(PixelsNear(shot, system->UnreadMessageParent.Get(), theme::color::Primary), 0);
    auto* list = OpenList("mt-activity", "Activities");
    ASSERT_NE(list, nullptr);
    h.RunFor(0.5);
    // The picture is only for looking at; nothing is compared.
    Shoot("messages-list");
}

}  // namespace
