// What each profile edit and each profile endpoint puts on the wire, against
// the scripted HTTP client.

#include <functional>
#include <utility>

#include "platform/http/FakeHttpClient.h"
#include "UserDataFixture.h"

namespace userdata_test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using platform::HttpOutcome;

constexpr const char* kBase = "http://profile.test";

// Puts the fake HTTP client under the user data store. A test makes an edit, inspects the last
// request, and calls Answer only when the reply matters. Requests that are not answered stay
// waiting until TearDown.
class ProfileEditsTest : public UserDataFixture {
protected:
    // The base SetUp runs first, since it provides the app and the store used here. The token and
    // the user record are stored before any test edits them, so that signed-in calls have a token
    // to send.
    void SetUp() override {
        UserDataFixture::SetUp();
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        HttpRequest::SetClient(fake);
        PointAt(kBase);
        store->SetToken("tok-7");
        backend::UserInfo user;
        user.data.userInfo.checkName = "Old";
        user.data.userInfo.sex = "1";
        user.data.userSigns.stature = 1600;
        // Sport setting 1 holds the purposes, and "0|" is the list with the single entry 0. A
        // later test relies on this value being unchanged.
        user.data.userSportsSetList = {{1, "0|"}};
        store->SetUserinfo(user);
    }

    void TearDown() override {
        // The requests left waiting fail here, while the fixture is whole.
        HttpRequest::SetClient(nullptr);
        // The fake was built on the app's queue, so the fixture lets go of it before the base
        // class tears down.
        fake.reset();
        UserDataFixture::TearDown();
    }

    size_t Sent() const { return fake->Requests().size(); }

    // Keeps the fields in the order they were added, so comparing with a Fields list checks the
    // order as well as the values.
    static Fields BodyFields(const platform::HttpClientRequest& r) {
        Fields out;
        for (const auto& f : r.body.fields) out.emplace_back(f.name, f.value);
        return out;
    }

    static std::string Header(const platform::HttpClientRequest& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "<none>";
    }

    // Answers the oldest waiting request and lets the callbacks run.
    void Answer(HttpOutcome outcome) {
        // A failed assertion here leaves only this helper. The calling test goes on with its next
        // line.
        ASSERT_TRUE(fake->AnswerNext(std::move(outcome)));
        h.Step();
        h.Step();
    }

    std::shared_ptr<platform::FakeHttpClient> fake;
    backend::ResponseData failure;  // outlives the requests left waiting
};

// Goes through the edits one by one and checks the path, the form and the token of the request
// each one makes. The whole form is compared, so an edit that also sent another stored value would
// fail.
TEST_F(ProfileEditsTest, EachEditSendsOnlyItsValueWithTheTokenHeader) {
    struct Case {
        const char* what;
        std::function<void(UserDataConfigComponent&)> edit;
        const char* path;
        Fields fields;
    };
    // The cases keep bare pointers into these four strings, so the strings must live as long as
    // the table.
    const std::string info = "/vask-api/user/update/updateUserInfo";
    const std::string signs = "/vask-api/user/update/updateUserSigns";
    const std::string target = "/vask-api/user/update/updateUserTarget";
    const std::string sports = "/vask-api/user/update/updateUserSportsSet";
    // The sports settings share one path, and setType tells them apart: 1 for purposes, 2 for
    // experience, 3 for parts. A list is written with a bar after each entry, so {2, 0} becomes
    // 2|0| and an empty list becomes an empty value that is still sent. Weekly calories of 0 are
    // sent too.
    const Case cases[] = {
        {"nick name", [](auto& s) { s.SaveNickName("Lily"); }, info.c_str(), {{"name", "Lily"}}},
        {"sex", [](auto& s) { s.SaveSex(2); }, info.c_str(), {{"sex", "2"}}},
        {"birthday", [](auto& s) { s.SaveBirthday(std::chrono::year{2000} / 5 / 6); }, info.c_str(),
         {{"birthday", "2000-05-06"}}},
        {"area", [](auto& s) { s.SaveArea("广东省 深圳市"); }, info.c_str(), {{"area", "广东省 深圳市"}}},
        {"stature", [](auto& s) { s.SaveHeight(1755); }, signs.c_str(), {{"stature", "1755"}}},
        {"weight", [](auto& s) { s.SaveWeight(62500); }, signs.c_str(), {{"weight", "62500"}}},
        {"week days", [](auto& s) { s.SaveTargetWeek(4); }, target.c_str(), {{"weekSportsDays", "4"}}},
        {"week calories", [](auto& s) { s.SaveTargetCalories(0); }, target.c_str(), {{"weekBurnCalories", "0"}}},
        {"experience", [](auto& s) { s.SaveExperienceSports(3); }, sports.c_str(), {{"setType", "2"}, {"setValue", "3"}}},
        {"purposes in the order given", [](auto& s) { s.SaveSportPurpose({2, 0}); }, sports.c_str(),
         {{"setType", "1"}, {"setValue", "2|0|"}}},
        {"no purposes", [](auto& s) { s.SaveSportPurpose({}); }, sports.c_str(), {{"setType", "1"}, {"setValue", ""}}},
        {"parts", [](auto& s) { s.SaveDontMoveParts({1, 4}); }, sports.c_str(), {{"setType", "3"}, {"setValue", "1|4|"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No request is answered in this loop, so they pile up. Counting from here shows that the
        // edit made exactly one.
        const size_t before = Sent();
        c.edit(*store);
        ASSERT_EQ(Sent(), before + 1);
        auto r = *fake->LastRequest();
        EXPECT_EQ(r.method, platform::HttpMethod::Post);
        EXPECT_EQ(r.url, std::string(kBase) + c.path);
        EXPECT_EQ(BodyFields(r), c.fields);
        EXPECT_EQ(Header(r, "token"), "tok-7");
    }
}

// Nothing is answered here, so what the getters return was written by the edits themselves and not
// by a reply. The purposes are the exception: the edit asked for 2, but the record still gives the
// 0 from SetUp.
TEST_F(ProfileEditsTest, EditsWriteTheStoredRecordAtOnceExceptTheSportsSettings) {
    store->SaveNickName("Lily");
    store->SaveSex(2);
    store->SaveBirthday(std::chrono::year{2000} / 5 / 6);
    store->SaveArea("浙江省");
    store->SaveHeight(1755);
    store->SaveWeight(62500);
    store->SaveTargetWeek(4);
    store->SaveTargetCalories(1500);
    store->SaveSportPurpose({2});
    EXPECT_EQ(store->GetNickName(), "Lily");
    EXPECT_EQ(store->GetSex(), (std::pair<int, bool>{2, true}));
    EXPECT_EQ(store->GetBirthday().first, std::chrono::year{2000} / 5 / 6);
    EXPECT_EQ(store->GetArea(), "浙江省");
    EXPECT_EQ(store->GetHeight(), 1755);
    EXPECT_EQ(store->GetWeight(), 62500);
    EXPECT_EQ(store->GetTargetWeek(), 4);
    EXPECT_EQ(store->GetTargetCalories(), 1500);
    EXPECT_EQ(store->GetSportPurpose(), std::vector<int>{0}) << "only the server has the new purposes";
    // Toasts belong to failures, and no reply has arrived yet that could report one.
    EXPECT_TRUE(toasts.empty());
}

// Follows an edit through its reply. After a user info edit succeeds, the record is fetched again
// and replaces the local one. After a signs edit it is not, and a refusal shows the toast of that
// edit.
TEST_F(ProfileEditsTest, SuccessRefreshesTheRecordOnlyAfterUserInfoEditsAndFailureShowsTheToast) {
    store->SaveSex(2);
    Answer(HttpOutcome::Reply(200, R"({"code":0,"msg":"success"})"));
    // The edit itself has been answered, so the one request now waiting is the refresh that its
    // success started.
    ASSERT_EQ(fake->PendingCount(), 1u);
    EXPECT_EQ(fake->LastRequest()->url, std::string(kBase) + "/vask-api/sysConfig/getUserInfoVOByToken");
    EXPECT_EQ(fake->LastRequest()->method, platform::HttpMethod::Get);
    // The reply differs from the local edit on purpose: the edit set sex to 2 and the server says
    // 1, so reading 1 afterwards proves that the record was replaced.
    Answer(HttpOutcome::Reply(200, R"({"code":0,"data":{"userInfo":{"checkName":"Server","sex":"1"}}})"));
    EXPECT_EQ(store->GetNickName(), "Server") << "the server's version replaces the local edit";
    EXPECT_EQ(store->GetSex().first, 1);

    store->SaveWeight(60000);
    Answer(HttpOutcome::Reply(200, R"({"code":0})"));
    EXPECT_EQ(fake->PendingCount(), 0u) << "no refresh after a signs edit";

    struct Failing {
        std::function<void(UserDataConfigComponent&)> edit;
        const char* toast;
    };
    // The two target edits share one toast text; the others each have their own. The nick name is
    // missing from the table because its failure shows nothing, which is checked after the loop.
    const Failing failing[] = {
        {[](auto& s) { s.SaveSex(1); }, "Update Sex Fail!"},
        {[](auto& s) { s.SaveBirthday(std::chrono::year{1990} / 1 / 2); }, "Update birthday Fail!"},
        {[](auto& s) { s.SaveArea("x"); }, "Update area Fail!"},
        {[](auto& s) { s.SaveHeight(1700); }, "Update stature Fail!"},
        {[](auto& s) { s.SaveWeight(70000); }, "Update weight Fail!"},
        {[](auto& s) { s.SaveTargetWeek(3); }, "Update target Fail!"},
        {[](auto& s) { s.SaveTargetCalories(900); }, "Update target Fail!"},
        {[](auto& s) { s.SaveExperienceSports(1); }, "Update experience Fail!"},
        {[](auto& s) { s.SaveSportPurpose({1}); }, "Update Sport Purpose Fail!"},
        {[](auto& s) { s.SaveDontMoveParts({1}); }, "Update Parts Fail!"},
    };
    for (const auto& f : failing) {
        toasts.clear();
        f.edit(*store);
        // The HTTP status is 200, so it is the non-zero code in the body that makes this a
        // failure.
        Answer(HttpOutcome::Reply(200, R"({"code":7,"msg":"refused"})"));
        EXPECT_EQ(toasts, std::vector<std::string>{f.toast});
        // The first three edits would start a refresh on success. A refused one must not, so
        // nothing may be waiting.
        EXPECT_EQ(fake->PendingCount(), 0u);
    }
    toasts.clear();
    store->SaveNickName("Quiet");
    // This time the failure is a lost connection and not a refusal in the body, and the nick name
    // edit stays silent here too.
    Answer(HttpOutcome::NoReply(platform::HttpOutcomeKind::ConnectionError, "refused"));
    EXPECT_TRUE(toasts.empty()) << "a failed nick name shows nothing";
}

// A height or weight of 0 and an empty text leave the request without fields, so the call fails
// before anything is sent. The toasts are there without a step, which shows that the failure
// callback runs inside the edit. The nick name fails as well but adds no toast, so there are three
// for four edits.
TEST_F(ProfileEditsTest, ValuesWithNothingToSendFailAtOnceButAreStored) {
    const size_t before = Sent();
    store->SaveHeight(0);
    store->SaveWeight(0);
    store->SaveArea("");
    store->SaveNickName("");
    EXPECT_EQ(Sent(), before) << "nothing goes out";
    EXPECT_EQ(toasts, (std::vector<std::string>{"Update stature Fail!", "Update weight Fail!", "Update area Fail!"}));
    // The local record takes the value even though the server never hears of it.
    EXPECT_EQ(store->GetHeight(), 0);
    EXPECT_EQ(store->GetWeight(), 0);
    EXPECT_EQ(store->GetArea(), "");
    EXPECT_EQ(store->GetNickName(), "");
}

// Checks the rules for leaving fields out by calling the web API directly. An empty text or a -1
// drops the field. A form with no fields left fails at once for user info and signs, but is still
// sent for targets.
TEST_F(ProfileEditsTest, UpdateCallsSendWhatTheyAreGiven) {
    auto keep = [this](const backend::ResponseData& f) { failure = f; };

    MorvexaWebAPI::UpdateUserInfo("", "", "", "", "", "", "1", "", -1, -1, nullptr, keep);
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"sex", "1"}}));
    // A longitude of 0.0 is a real position, so it is sent as 0. For coordinates only the -1 used
    // above means that there is no value.
    MorvexaWebAPI::UpdateUserInfo("A", "B", "C", "D", "E", "F", "G", "H", 22.5f, 0.0f, nullptr, keep);
    EXPECT_EQ(BodyFields(*fake->LastRequest()),
              (Fields{{"area", "A"}, {"birthday", "B"}, {"identityCode", "C"}, {"identityType", "D"}, {"name", "E"},
                      {"realName", "F"}, {"sex", "G"}, {"userHeadOssUuid", "H"}, {"latitude", "22.5"},
                      {"longitude", "0"}}));
    MorvexaWebAPI::UpdateUserInfo("", "", "", "", "", "", "", "", 116.397499f, -1, nullptr, keep);
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"latitude", "116.3975"}})) << "seven significant digits";

    const size_t before = Sent();
    MorvexaWebAPI::UpdateUserInfo("", "", "", "", "", "", "", "", -1, -1, nullptr, keep);
    EXPECT_EQ(Sent(), before);
    // The failure is already stored here without a step, so the callback ran before the call
    // returned.
    EXPECT_EQ(failure.code, 500);
    EXPECT_EQ(failure.msg, "User info is null");

    MorvexaWebAPI::UpdateUserSigns(-1, -1, 175, -1, nullptr, keep);
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"stature", "175"}}));
    MorvexaWebAPI::UpdateUserSigns(30, 21.5f, 1755, 62500, nullptr, keep);
    EXPECT_EQ(BodyFields(*fake->LastRequest()),
              (Fields{{"age", "30"}, {"bmiValue", "21.5"}, {"stature", "1755"}, {"weight", "62500"}}));
    // The earlier failure has the same message. Without this reset the check below would pass even
    // if the next call never failed.
    failure = {};
    // Here 0 counts as no value for age, BMI and weight, unlike the longitude above, so the form
    // is empty and the call fails.
    MorvexaWebAPI::UpdateUserSigns(0, 0, -1, 0, nullptr, keep);
    EXPECT_EQ(failure.msg, "User info is null");

    MorvexaWebAPI::UpdateUserTarget(-1, -1, nullptr, keep);
    // The last request must now be the target one. If the call had failed locally as the two above
    // do, the previous signs request would still be the last.
    EXPECT_EQ(fake->LastRequest()->url, std::string(kBase) + "/vask-api/user/update/updateUserTarget");
    EXPECT_TRUE(BodyFields(*fake->LastRequest()).empty()) << "both negative: sent with an empty form";

    MorvexaWebAPI::UpdateUserHeartDevice("C4:7C", "Belt", nullptr, nullptr);
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"heartMac", "C4:7C"}, {"heartName", "Belt"}}));
    MorvexaWebAPI::SetUserLanguage("zh-CN", nullptr, nullptr);
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"languageCode", "zh-CN"}}));
}

// The fixture has stored a token, so a missing header on the first calls means that the call
// leaves it out, not that there was none to send. The weight change call shows the opposite case
// with the same token.
TEST_F(ProfileEditsTest, HeadersOfSignedInAndAnonymousCalls) {
    MorvexaWebAPI::GetSysConfigList(nullptr, nullptr);
    EXPECT_EQ(Header(*fake->LastRequest(), "token"), "<none>") << "the configuration goes without token";
    MorvexaWebAPI::InsertUserOnlineTimeOpen("1", "u-1", nullptr, nullptr);
    EXPECT_EQ(Header(*fake->LastRequest(), "token"), "<none>");
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"access", "1"}, {"userUuid", "u-1"}}));
    MorvexaWebAPI::InsertUserOnlineTimeQuit("2024-01-01 10:00:05", "2", "p-1", nullptr, nullptr);
    EXPECT_EQ(BodyFields(*fake->LastRequest()),
              (Fields{{"onlineEndTime", "2024-01-01 10:00:05"}, {"quit", "2"}, {"uuid", "p-1"}}));
    MorvexaWebAPI::GetUserWeightChange(nullptr);
    EXPECT_EQ(fake->LastRequest()->method, platform::HttpMethod::Post);
    EXPECT_EQ(Header(*fake->LastRequest(), "token"), "tok-7");

    // Before any login record a signed-in call carries no header at all.
    engine::GameObject::DestroyImmediate(store->gameObject());
    // The old component is gone with its object, so store must point at the new one before
    // anything uses it again. The new one has no login record.
    store = engine::GameObject::Create("UserData")->AddComponent<UserDataConfigComponent>();
    MorvexaWebAPI::GetUserInfoVOByToken(nullptr, nullptr);
    EXPECT_TRUE(fake->LastRequest()->headers.empty());
}

// Only the first call sends a request. A call made while that request waits is told false, and one
// made after the reply gets the remembered answer without a new request.
TEST_F(ProfileEditsTest, NewEvaluationIsAskedOncePerRun) {
    std::vector<bool> answers;
    auto ok = [&answers](const backend::BoolResponse& r) { answers.push_back(r.data); };
    const size_t before = Sent();
    MorvexaWebAPI::NewEvaluationGet(ok, nullptr);
    MorvexaWebAPI::NewEvaluationGet(ok, nullptr);
    EXPECT_EQ(Sent(), before + 1);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "the second call answers false at once";
    Answer(HttpOutcome::Reply(200, R"({"code":0,"data":true})"));
    // The false from the second call comes first, because the first caller is answered only when
    // the reply arrives.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    MorvexaWebAPI::NewEvaluationGet(ok, nullptr);
    EXPECT_EQ(answers.back(), true);
    EXPECT_EQ(Sent(), before + 1);
}

// Saving an icon takes two steps: the picture is uploaded, then the id of the uploaded file is
// sent as a user info edit. Either step can fail, and both failures show the same toast.
TEST_F(ProfileEditsTest, IconUploadGoesThroughTheUploadAndThenSetsTheHeadPicture) {
    std::vector<std::string> uploads;
    bool uploadFails = false;
    // Replaces the real upload and calls back before it returns, so the second step has already
    // been sent when SaveUserIcon comes back. Each entry records the file name and the byte count,
    // so three bytes give icon.png:3.
    MorvexaWebAPIProfile::UploadImage = [&](const std::string& fileName, const std::vector<uint8_t>& data,
                                            HttpRequest::Success<backend::UploadImgResponeData> ok,
                                            HttpRequest::Failure fail) {
        uploads.push_back(fileName + ":" + std::to_string(data.size()));
        if (uploadFails) {
            backend::ResponseData f;
            f.code = -1;
            fail(f);
            return;
        }
        backend::UploadImgResponeData reply;
        reply.fileUuId = "file-9";
        reply.absUrl = "http://files/icon-9.png";
        ok(reply);
    };
    store->SaveUserIcon({1, 2, 3});
    EXPECT_EQ(uploads, std::vector<std::string>{"icon.png:3"});
    EXPECT_EQ(store->GetUserIcon(), "http://files/icon-9.png") << "stored when the upload replies";
    // The two parts of the upload reply go different ways: the address is kept in the local
    // record, and only the file id is sent to the server.
    EXPECT_EQ(BodyFields(*fake->LastRequest()), (Fields{{"userHeadOssUuid", "file-9"}}));
    // The upload has succeeded by now, so this refusal belongs to the second step, the user info
    // update.
    Answer(HttpOutcome::Reply(200, R"({"code":5})"));
    EXPECT_EQ(toasts, std::vector<std::string>{"Upload icon fail!"}) << "the update failed";

    toasts.clear();
    // The lambda reads this flag by reference, so the same replacement now reports a failure and
    // the second step must not start.
    uploadFails = true;
    const size_t before = Sent();
    store->SaveUserIcon({1});
    EXPECT_EQ(Sent(), before) << "a failed upload stops there";
    EXPECT_EQ(toasts, std::vector<std::string>{"Upload icon fail!"});
}

}  // namespace
}  // namespace userdata_test
