// Messages, help, feedback, share pictures, activity, version and picture
// upload, end to end against the stand-in backend.

#include <chrono>

#include "backend/api/RecordsApiFixture.h"
#include "engine/media/ImageCodec.h"
#include "platform/crypto/Crypto.h"
#include "support/ApiAddresses.h"

namespace records_test {
namespace {

using namespace std::chrono;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Pixel (1, 1) is painted red, so both sides must be at least 2 for it to lie inside the picture;
// the default 4 by 3 leaves room. Different sizes give different files, which keeps two uploads in
// one test apart.
std::vector<uint8_t> Png(int w = 4, int h = 3) {
    engine::Texture t(w, h);
    t.SetPixel(1, 1, {255, 0, 0, 255});
    return engine::EncodePng(t);
}

class MessagesApiTest : public RecordsApiTest {
protected:
    // The bytes come from memory and `name` is just the file name sent with them, so nothing needs
    // to exist on disk. Run returns after a callback has fired, and client->Last() is then the
    // upload itself.
    Outcome<backend::UploadImgResponeData> Upload(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Run<backend::UploadImgResponeData>(
            [&](auto ok, auto fail) { MorvexaWebAPI::UploadImage(name, bytes, ok, fail); });
    }
    // Asks the server again on every use, so it shows what is stored and not an older reply. A
    // failed call and a type absent from the first ten both give -1, which an expected count of 0
    // cannot mistake for "nothing unread". The query also becomes the new client->Last().
    int UnreadOf(const std::string& type) {
        auto r = Run<backend::UserMessageTypeListVO>(
            [&](auto ok, auto fail) { MorvexaWebAPI::SelectUserMessageTypeListByPage(1, 10, ok, fail); });
        if (!r.ok) return -1;
        for (const auto& t : r.ok->data)
            if (t.messageTypeUuid == type) return t.unreadMessageNumber;
        return -1;
    }
};

TEST_F(MessagesApiTest, MessagesAreListedReadAndMarkedRead) {
    auto types = Run<backend::UserMessageTypeListVO>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SelectUserMessageTypeListByPage(1, 10, ok, fail); });
    ASSERT_TRUE(types.ok);
    ASSERT_EQ(types.ok->data.size(), 2u);
    EXPECT_EQ(types.ok->total, 2);
    EXPECT_EQ(types.ok->data[0].messageTypeUuid, "mt-system");
    EXPECT_EQ(types.ok->data[0].unreadMessageNumber, 2);
    EXPECT_EQ(types.ok->data[0].newestTitle, "A new version is out");
    // The comparison covers order as well as values, since QueryFields keeps the pairs as they
    // stand in the URL.
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"pageNum", "1"}, {"pageSize", "10"}}));

    auto list = Run<backend::UserMessageListVO>([&](auto ok, auto fail) {
        MorvexaWebAPI::SelectUserMessageListByPage("mt-system", 1, 1, ok, fail);
    });
    ASSERT_TRUE(list.ok);
    ASSERT_EQ(list.ok->data.size(), 1u) << "one per page";
    // With a page size of 1, two messages make two pages, while the reply itself holds one row.
    EXPECT_EQ(list.ok->totalPage, 2);
    EXPECT_EQ(list.ok->data[0].readState, "0");
    EXPECT_EQ(list.ok->data[0].isHaveContent, "0");

    auto detail = Run<backend::UserMessageDetailVO>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetUserMessageDetail("msg-spring", ok, fail); });
    ASSERT_TRUE(detail.ok);
    EXPECT_EQ(detail.ok->data.type, 1);
    // The expected address is built from the running server's own base URL, because the content is
    // an absolute link to it.
    EXPECT_EQ(detail.ok->data.content, server->BaseUrl() + "/activity/spring");

    // No callbacks: wait for the request itself.
    MorvexaWebAPI::UpdateUserMessageReadState("msg-welcome");
    // Without this wait the count below could be read before the server has stored the change. One
    // message read takes mt-system from 2 unread to 1.
    Wait([&] { return client->Pending() == 0; });
    EXPECT_EQ(UnreadOf("mt-system"), 1);
    // The spelled-out vector type picks the list overload; the call above passes a single id. The
    // request is inspected straight away, without waiting for its reply, and is copied before the
    // next call replaces it as the last one.
    MorvexaWebAPI::UpdateUserMessageReadState(std::vector<std::string>{});
    const auto empty = client->Last();
    EXPECT_EQ(empty.body.kind, platform::HttpBody::Kind::UrlEncodedForm);
    EXPECT_TRUE(empty.body.fields.empty()) << "an empty list posts an empty body";
    MorvexaWebAPI::UpdateUserMessageReadState(std::vector<std::string>{"msg-version", "msg-spring"});
    // A list is sent as one field per id under a repeated name, not as one joined value, so two
    // ids give two equal names.
    EXPECT_EQ(Names(client->Last().body.fields), (std::vector<std::string>{"messageTaskUuids", "messageTaskUuids"}));
    // Pending covers the empty post as well as this one, so both have ended before the counts are
    // read again.
    Wait([&] { return client->Pending() == 0; });
    EXPECT_EQ(UnreadOf("mt-system"), 0);
    EXPECT_EQ(UnreadOf("mt-activity"), 1);

    auto missing = Run<backend::UserMessageDetailVO>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetUserMessageDetail("msg-none", ok, fail); });
    ASSERT_TRUE(missing.fail);
    EXPECT_EQ(missing.fail->code, 404);
}

TEST_F(MessagesApiTest, FaqEntriesAndVersionCheckGoWithoutToken) {
    // The fixture's header source reads this member for the calls that follow, and an empty token
    // yields no header at all instead of a token header with an empty value.
    token.clear();  // before any login
    auto help = Run<backend::FaqInfoList>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetFaqInfoList(1, ok, fail); });
    // The message is read through a check because `fail` is empty when neither callback came in
    // time.
    ASSERT_TRUE(help.ok) << (help.fail ? help.fail->msg : "");
    EXPECT_TRUE(client->Last().headers.empty());
    ASSERT_EQ(help.ok->data.size(), 1u);
    EXPECT_EQ(help.ok->data[0].typeName, "Help and feedback");
    // The login page's list: the user agreement, then the privacy policy.
    auto login = Run<backend::FaqInfoList>([&](auto ok, auto fail) { MorvexaWebAPI::GetFaqInfoList(2, ok, fail); });
    ASSERT_TRUE(login.ok);
    ASSERT_EQ(login.ok->data.size(), 2u);
    EXPECT_EQ(login.ok->data[0].typeName, "User agreement");
    EXPECT_EQ(login.ok->data[1].typeName, "Privacy policy");

    auto version =
        Run<backend::CheckVersion>([&](auto ok, auto fail) { MorvexaWebAPI::SelectVersion(ok, fail); });
    ASSERT_TRUE(version.ok);
    EXPECT_TRUE(client->Last().headers.empty());
    // The platform name travels in the request body, not in the query, and is expected as its
    // first field.
    EXPECT_EQ(client->Last().body.fields[0].value, "Android");
    EXPECT_EQ(version.ok->data.versionNo, "1.0.0") << "the build's own version is the newest";
    EXPECT_EQ(version.ok->data.androidUrl, server->BaseUrl() + "/download/morvexa-1.0.0.apk");

    // The signed-in help topics refuse a call without token.
    auto topics = Run<backend::FaqTypeList>([&](auto ok, auto fail) { MorvexaWebAPI::GetFaqTypeList(ok, fail); });
    ASSERT_TRUE(topics.fail);
    EXPECT_EQ(topics.fail->code, 401);
    // The same call is repeated with nothing changed but the token, so the 401 before and the four
    // topics after can be put down to the token alone.
    token = userA;
    topics = Run<backend::FaqTypeList>([&](auto ok, auto fail) { MorvexaWebAPI::GetFaqTypeList(ok, fail); });
    ASSERT_TRUE(topics.ok);
    EXPECT_EQ(topics.ok->data.size(), 4u);
}

TEST_F(MessagesApiTest, FeedbackSendsItsFieldsInOrderWithTwoUploadedScreenshots) {
    auto first = Upload("shot1.png", Png());
    auto second = Upload("shot2.png", Png(8, 8));
    // Both outcomes are dereferenced below for their ids, so a failed upload has to end the test
    // here.
    ASSERT_TRUE(first.ok && second.ok);
    // Feedback refers to pictures by the ids the upload replies gave, so the uploads must come
    // first.
    const std::vector<std::string> shots{first.ok->fileUuId, second.ok->fileUuId};
    const std::vector<std::string> types{"fb-bug"};
    auto saved = Run<backend::SaveFeedbackUserRecord>([&](auto ok, auto fail) {
        // The lists are passed by address and null means absent. They are locals of the test and
        // outlive the call, since Run waits for its end.
        MorvexaWebAPI::PullFeedbackTypeList("The timer stops", "Li Lei", "13800000000", &shots, &types, ok, fail);
    });
    ASSERT_TRUE(saved.ok) << (saved.fail ? saved.fail->msg : "");
    // Each list element becomes a field of its own, screenshots before types, so three texts, two
    // screenshots and one type make six fields.
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"detail", "The timer stops"},
                                                       {"linkmanName", "Li Lei"},
                                                       {"phone", "13800000000"},
                                                       {"screenshotOssUuids", shots[0]},
                                                       {"screenshotOssUuids", shots[1]},
                                                       {"typeUuid", "fb-bug"}}));
    // One feedback joined to two screenshots gives two rows. Sorting by sort_no makes row 0 the
    // first picture, so column 2 of row 1 must be the second id: the order sent survives storage.
    auto stored = server->Db()->Query(
        "SELECT f.detail, f.user_uuid, s.upload_uuid FROM feedbacks f JOIN feedback_screenshots s "
        "ON s.feedback_uuid = f.uuid ORDER BY s.sort_no");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ(servers::Database::Text((*stored)[0][1]), "user-a");
    EXPECT_EQ(servers::Database::Text((*stored)[1][2]), shots[1]);

    // Absent lists add no field; an id that was never uploaded is refused.
    const std::vector<std::string> bogus{"not-uploaded"};
    auto refused = Run<backend::SaveFeedbackUserRecord>([&](auto ok, auto fail) {
        MorvexaWebAPI::PullFeedbackTypeList("x", "", "", &bogus, nullptr, ok, fail);
    });
    // Four fields are detail, linkmanName, phone and the one screenshot. Empty texts still send
    // their fields, while the null type list sends none.
    EXPECT_EQ(QueryFields(client->Last().url).size(), 4u);
    ASSERT_TRUE(refused.fail);
    EXPECT_EQ(refused.fail->code, 400);
}

TEST_F(MessagesApiTest, UploadIsStoredAndServedBackByUrl) {
    const auto png = Png(5, 5);
    auto r = Upload("icon.png", png);
    ASSERT_TRUE(r.ok);
    // Taken before the download below, which goes through a separate client and is not recorded.
    const auto sent = client->Last();
    EXPECT_TRUE(sent.headers.empty()) << "no header at all";
    ASSERT_EQ(sent.body.kind, platform::HttpBody::Kind::MultipartForm);
    ASSERT_EQ(sent.body.files.size(), 1u);
    EXPECT_EQ(sent.body.files[0].name, "file");
    EXPECT_EQ(sent.body.files[0].fileName, "icon.png");
    EXPECT_EQ(sent.body.files[0].contentType, "image/png");
    EXPECT_EQ(r.ok->fileName, "icon.png");
    // The reply gives the same place twice: `url` is relative to the server and `absUrl` has the
    // base address in front.
    EXPECT_EQ(r.ok->absUrl, server->BaseUrl() + r.ok->url);

    // A plain HTTP client goes round the request layer and sends no token, so this shows that the
    // address alone is enough to fetch the picture.
    httplib::Client http("127.0.0.1", server->Port());
    auto got = http.Get(r.ok->url.c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
    // The string is built from iterators, so zero bytes inside the PNG count in the comparison and
    // do not cut it short.
    EXPECT_EQ(got->body, std::string(png.begin(), png.end()));
}

TEST_F(MessagesApiTest, ARefusedOrTooLargeUploadReachesTheFailureCallbackWithoutEvent) {
    // Not a picture: the server answers 200 with a refusal code.
    const std::string text = "plain words";
    // The name ends in .png but the bytes are text, so the refusal must come from the content. The
    // HTTP status alone would look like success; the 415 is the code inside the reply.
    auto refused = Upload("notes.png", std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_FALSE(refused.ok) << "a refused upload is no success";
    ASSERT_TRUE(refused.fail);
    EXPECT_EQ(refused.fail->code, 415);
    EXPECT_FALSE(refused.fail->msg.empty());

    std::vector<uint8_t> big = Png();
    // One byte over the limit, 65537 against 65536. The front is still a real PNG and the rest is
    // zero padding, so it is the size that is refused.
    big.resize(kMaxUpload + 1, 0);
    auto tooLarge = Upload("big.png", big);
    ASSERT_TRUE(tooLarge.fail);
    EXPECT_EQ(tooLarge.fail->code, 413);

    // No reply at all.
    addresses.reset();
    auto file = folder.File("nowhere.json");
    addresses = testing_support::PointApiAt(file, "http://127.0.0.1:1");
    auto lost = Upload("icon.png", Png());
    ASSERT_TRUE(lost.fail);
    // With no reply there is no HTTP status to pass on, so the code is -1 and the text is a fixed
    // one.
    EXPECT_EQ(lost.fail->code, -1);
    EXPECT_EQ(lost.fail->msg, "Request Fail!");
    // The list is not cleared between the three uploads, so this one check covers the 415, the 413
    // and the lost connection.
    EXPECT_TRUE(events.empty()) << "the upload raises no event";
}

TEST_F(MessagesApiTest, SharePicturesArePngsDrawnFromTheUsersData) {
    // The settle picture is asked for by play id, so a play has to be stored first; it belongs to
    // user A, whose token is current here.
    const std::string id = Save(PlayLog("video-9", 88, 200));
    // Turns the reply's Base64 text into bytes and those into a texture. Bad Base64 gives a null
    // pointer, so testing the result for null checks the text as well as the picture.
    auto decode = [](const backend::ImageResponseData& r) {
        auto bytes = platform::crypto::Base64Decode(r.data);
        if (!bytes) return engine::TexturePtr();
        return engine::DecodeImage(bytes.Value());
    };

    auto settle = Run<backend::ImageResponseData>([&](auto ok, auto fail) {
        MorvexaWebAPI::SharePictureBySettleIntelligentModelData(id, "share_settle", ok, fail);
    });
    ASSERT_TRUE(settle.ok);
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"shareKey", "share_settle"}, {"videoPlayUuid", id}}));
    auto picture = decode(*settle.ok);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 360);
    EXPECT_EQ(picture->Height(), 640);

    auto history = Run<backend::ImageResponseData>([&](auto ok, auto fail) {
        // The days are given as calendar values and must arrive as zero-padded text: March 1
        // becomes 2024-03-01. The share key is filled in by the call, unlike in the settle call
        // above, where the test passes it.
        MorvexaWebAPI::SharePictureByUserHistoryData(local_days{2024y / March / 1}, local_days{2024y / March / 31}, ok,
                                                     fail);
    });
    ASSERT_TRUE(history.ok);
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"shareKey", "share_history_data"},
                                                       {"scopeTimeStr", "2024-03-01"},
                                                       {"scopeTimeEnd", "2024-03-31"}}));
    EXPECT_TRUE(decode(*history.ok));

    auto mine = Run<backend::ImageResponseData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SharePictureByUserData(ok, fail); });
    ASSERT_TRUE(mine.ok);
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"shareKey", "share_my_data"}}));
    EXPECT_TRUE(decode(*mine.ok));

    auto ranking = Run<backend::ImageResponseData>([&](auto ok, auto fail) {
        MorvexaWebAPI::SharePictureByUserTimeRankingData("2024-05-01", "2024-05-31", ok, fail);
    });
    ASSERT_TRUE(ranking.ok);
    EXPECT_TRUE(decode(*ranking.ok));

    // The play id stays the same and just the user changes. Another user's play is answered with
    // 404, as if it did not exist.
    token = userB;
    auto foreign = Run<backend::ImageResponseData>([&](auto ok, auto fail) {
        MorvexaWebAPI::SharePictureBySettleIntelligentModelData(id, "share_settle", ok, fail);
    });
    ASSERT_TRUE(foreign.fail);
    EXPECT_EQ(foreign.fail->code, 404);
}

TEST_F(MessagesApiTest, ActivityAddressNamesTheCachedUser) {
    // This hook is static and outlasts the test, so the fixture's TearDown sets it back to null.
    MorvexaWebAPIMessages::UserUuidSource = [] { return std::string("user-a"); };
    auto r = Run<backend::StringResponse>(
        [&](auto ok, auto fail) { MorvexaWebAPI::GetJumpAddressByActivity("act-spring", ok, fail); });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(QueryFields(client->Last().url), (Fields{{"activityUuid", "act-spring"}, {"userUuid", "user-a"}}));
    // The server's answer repeats both ids in the address it returns, so the user id set above is
    // seen to make the full round trip.
    EXPECT_EQ(r.ok->data, server->BaseUrl() + "/activity/spring?activityUuid=act-spring&userUuid=user-a");
}

}  // namespace
}  // namespace records_test
