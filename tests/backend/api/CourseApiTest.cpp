/*
 * Runs the course calls of MorvexaWebAPI against a server with a known catalogue and checks both
 * halves of an exchange: the request that was sent and the record that came back. The fixture
 * signs in first and then forgets the requests made so far, so the last request belongs to the
 * call being tested. Fetch turns a callback call into a plain return value, and Settle serves the
 * call that takes no callbacks. Favourites, history and searches are built up on the server within
 * a test, so the order of the calls there decides the expected lists.
 */
#include <gtest/gtest.h>

#include "StandInApiFixture.h"

namespace standin_test {
namespace {

using Method = platform::HttpMethod;
using Uuids = std::vector<std::string>;

class CourseApiTest : public StandInApiTest {
protected:
    // A failed ASSERT in the base SetUp merely returns from that function, so the check stops this
    // one from signing in on a half-built fixture. Clearing the client afterwards drops the
    // sign-in traffic.
    void SetUp() override {
        StandInApiTest::SetUp();
        if (HasFatalFailure()) return;
        SignIn("13700000001");
        client->Clear();
    }

    // Runs `send(ok)` for a reply record R and waits for it.
    template <class R, class Send>
    R Fetch(Send send) {
        // Only a success sets `got`. A refused call leaves it false, so calls expected to fail use
        // their own callbacks instead of Fetch. R must be default constructible, since the reply
        // is created before the answer arrives.
        R reply;
        bool got = false;
        send([&](const R& r) {
            reply = r;
            got = true;
        });
        Wait([&] { return got; });
        return reply;
    }

    // Keeps the order of the reply, so comparing the result tests the sorting as well as the
    // filtering.
    static Uuids CourseUuids(const backend::CourseToShowListInfo& list) {
        Uuids out;
        for (const auto& c : list.data) out.push_back(c.courseUuid);
        return out;
    }

    // Needs at least one request since the last Clear, because back() on an empty list is
    // undefined.
    platform::HttpClientRequest LastRequest() { return client->Requests().back(); }

    // Waits until nothing is in flight (for the calls without callbacks).
    void Settle() { Wait([this] { return client->Pending() == 0; }); }
};

// Table test: each row gives a call, the exact query it should produce and the courses the server
// should return for it.
TEST_F(CourseApiTest, CourseListRequestsSendTheirFieldsInOrderAndTheServerFiltersAndSorts) {
    using List = backend::CourseToShowListInfo;
    using Ok = HttpRequest::Success<List>;
    // `total` counts the matches on all pages, not the courses in this reply: the first unfiltered
    // page lists six courses with a total of 7, and the second lists the remaining one. Rows that
    // leave out `url` expect the paged list address.
    struct Case {
        const char* name;
        std::function<void(Ok)> send;
        std::string query;
        Uuids courses;
        int total;
        std::string (*url)() = &MorvexaWebAPI::CourseListByPageURL;
    };
    // The paged calls take the page size before the page number: (6, 2, "") becomes
    // pageNum=2&pageSize=6. Passing -1 for a page or sort argument leaves that field out of the
    // query, and so do an empty group, label list or search text.
    const std::vector<Case> cases = {
        {"labels repeated; same parent widens, sorted by duration",
         [](Ok ok) { MorvexaWebAPI::GetCourseListByCourseLabeslUuid(6, 1, 2, {"lb-part-arms", "lb-part-legs"}, ok); },
         "courseLabelUuid=lb-part-arms&courseLabelUuid=lb-part-legs&isAsc=true&pageNum=1&pageSize=6&sortColumn=2",
         {"course-arms", "course-legs"},
         2},
        {"empty search words: isAsc and paging only",
         [](Ok ok) { MorvexaWebAPI::GetCourseListBySearchTerms(6, 1, "", ok); },
         "isAsc=true&pageNum=1&pageSize=6",
         {"course-sample", "course-hiit", "course-arms", "course-core", "course-legs", "course-stretch"},
         7},
        {"second page",
         [](Ok ok) { MorvexaWebAPI::GetCourseListBySearchTerms(6, 2, "", ok); },
         "isAsc=true&pageNum=2&pageSize=6",
         {"course-yoga"},
         7},
        {"group and labels of two parents narrow; no sort column sent",
         [](Ok ok) {
             // Labels under one parent are joined with "or", labels under different parents with
             // "and". Arms and legs share a parent, so the first row gets both courses; strength
             // and core do not, so just the course carrying both labels remains.
             MorvexaWebAPI::GetCourseListByGroupUuidAndCourseLabeslUuids(6, 1, -1, "lg-fitness",
                                                                         {"lb-type-strength", "lb-part-core"}, ok);
         },
         "courseLabelGroupUuid=lg-fitness&courseLabelUuid=lb-type-strength&courseLabelUuid=lb-part-core&isAsc=true&"
         "pageNum=1&pageSize=6",
         {"course-core"},
         1},
        {"group only, newest first",
         [](Ok ok) { MorvexaWebAPI::GetCourseListByCourseLabelGroupUuid(6, 1, 0, "lg-relax", ok); },
         "courseLabelGroupUuid=lg-relax&isAsc=true&pageNum=1&pageSize=6&sortColumn=0",
         {"course-stretch", "course-yoga"},
         2},
        {"search words matching a label, popularity reversed, no paging fields",
         [](Ok ok) { MorvexaWebAPI::GetCourseListByPage("", {}, false, -1, -1, "STRENGTH", 1, ok, nullptr); },
         "isAsc=false&searchTerms=STRENGTH&sortColumn=1",
         {"course-legs", "course-arms", "course-core"},
         3},
        {"one course by uuid",
         [](Ok ok) { MorvexaWebAPI::GetCourseToShowInfoFormCourseUuid("course-sample", ok, nullptr); },
         "courseUuid=course-sample",
         {"course-sample"},
         1},
        {"home area of the popular courses",
         [](Ok ok) { MorvexaWebAPI::GetHomePageCourse(3, MorvexaConfig::HotCourseUID.first, 1, ok); },
         "pageSize=3&specialAreaUuid=7&pageNum=1",
         {"course-hiit", "course-stretch", "course-core"},
         7,
         &MorvexaWebAPI::HomePageCourseURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = Fetch<List>(c.send);
        auto request = LastRequest();
        EXPECT_EQ(request.method, Method::Get);
        EXPECT_EQ(platform::UrlWithoutQuery(request.url), c.url());
        // Compared as one string, so a change in the order or encoding of the fields fails as well
        // as a changed value.
        EXPECT_EQ(QueryOf(request.url), c.query);
        // The whole header list is compared: the token has to be there, and nothing else may be
        // added.
        EXPECT_EQ(request.headers, (platform::HttpHeaders{{"token", token}}));
        EXPECT_EQ(CourseUuids(reply), c.courses);
        EXPECT_EQ(reply.total, c.total);
    }
    // Events pile up over the loop, so one check at the end covers all the rows.
    EXPECT_TRUE(events.empty());
}

// An empty group uuid asks for the whole label tree by leaving the query out; a given one narrows
// it. With lg-relax, the three parents shrink to one with two labels.
TEST_F(CourseApiTest, LabelTreesAndTheBarePathWithoutGroup) {
    auto all = Fetch<backend::CourseLabelList>(
        [](auto ok) { MorvexaWebAPI::GetCourseLabelList("", ok); });
    EXPECT_EQ(LastRequest().url, MorvexaWebAPI::CourseLabelList()) << "no form, no \"?\"";
    ASSERT_EQ(all.data.size(), 3u);
    EXPECT_EQ(all.data[0].codeName, "Body part");
    ASSERT_EQ(all.data[0].subsets.size(), 4u);
    EXPECT_EQ(all.data[0].subsets[0].uuid, "lb-part-arms");
    EXPECT_EQ(all.data[0].subsets[0].parentCode, "lb-part");

    auto relax = Fetch<backend::CourseLabelList>(
        [](auto ok) { MorvexaWebAPI::GetCourseLabelList("lg-relax", ok); });
    EXPECT_EQ(QueryOf(LastRequest().url), "courseLabelGroupUuid=lg-relax");
    ASSERT_EQ(relax.data.size(), 1u);
    EXPECT_EQ(relax.data[0].subsets.size(), 2u);

    auto groups = Fetch<backend::CourseLabelGroupListInfo>(
        [](auto ok) { MorvexaWebAPI::GetCourseLabelGroupList(ok); });
    EXPECT_EQ(LastRequest().url, MorvexaWebAPI::CourseLabelGroupListURL());
    ASSERT_EQ(groups.data.size(), 2u);
    EXPECT_EQ(groups.data[1].uuid, "lg-relax");
    auto targets = Fetch<backend::CourseLabelTargetList>(
        [](auto ok) { MorvexaWebAPI::GetCourseLabelTargetList(ok); });
    EXPECT_EQ(targets.data.size(), 3u);
}

// Checks how the video type is turned into the videoMode text that is posted, then what happens
// when a video lacks the requested mode.
TEST_F(CourseApiTest, VideoUrlsTypeBecomesVideoMode) {
    struct Case {
        VideoURLsType type;
        const char* mode;
    };
    // The numbers sent are not in the order of this table: Smart is 1, Normal 0 and AR 2. The last
    // row casts 7 to the type and expects the same "0" as Normal.
    const Case cases[] = {{VideoURLsType::Smart, "1"},
                          {VideoURLsType::Normal, "0"},
                          {VideoURLsType::AR, "2"},
                          {static_cast<VideoURLsType>(7), "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both callbacks set `done`, so a refusal ends the wait as well and is reported by the
        // check on `ok`.
        bool done = false, ok = false;
        MorvexaWebAPI::GetVideUrls(
            "video-sample", c.type,
            [&](const backend::CourseVideoUrls&) {
                ok = true;
                done = true;
            },
            [&](const backend::ResponseData&) { done = true; });
        Wait([&] { return done; });
        EXPECT_TRUE(ok) << "the sample video offers every mode";
        auto request = LastRequest();
        EXPECT_EQ(request.method, Method::Post);
        // An ASSERT, because the lines below index both fields.
        ASSERT_EQ(request.body.fields.size(), 2u);
        EXPECT_EQ(request.body.fields[0].name, "videoUuid");
        EXPECT_EQ(request.body.fields[0].value, "video-sample");
        EXPECT_EQ(request.body.fields[1].name, "videoMode");
        EXPECT_EQ(request.body.fields[1].value, c.mode);
    }

    // A mode the video does not offer is refused.
    std::optional<backend::ResponseData> failure;
    // Here the success callback ends the wait too; an unexpected success then leaves `failure`
    // empty and fails the assertion. The exact refusal code is left open, just not 0.
    bool done = false;
    MorvexaWebAPI::GetVideUrls(
        "video-arms", VideoURLsType::Smart, [&](const backend::CourseVideoUrls&) { done = true; },
        [&](const backend::ResponseData& f) {
            failure = f;
            done = true;
        });
    Wait([&] { return done; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->code, 0);
}

// Three lists kept per user: favourites, watched courses and search words. Each is filled through
// ordinary calls and then read back.
TEST_F(CourseApiTest, FavouritesHistoryAndSearchLog) {
    using List = backend::CourseToShowListInfo;
    // Collecting is a toggle. Yoga, arms and legs are switched on in that order and legs is
    // switched off again, which leaves arms and yoga when read newest first.
    for (const char* course : {"course-yoga", "course-arms", "course-legs"})
        Fetch<backend::ResponseData>([course](auto ok) { MorvexaWebAPI::CourseCollect(course, ok); });
    EXPECT_EQ(LastRequest().method, Method::Post);
    // A second tap switches it off again.
    Fetch<backend::ResponseData>([](auto ok) { MorvexaWebAPI::CourseCollect("course-legs", ok); });
    auto favourites = Fetch<List>([](auto ok) { MorvexaWebAPI::GetUserCollectCourse(1, 6, ok, nullptr); });
    EXPECT_EQ(QueryOf(LastRequest().url), "pageNum=1&pageSize=6");
    EXPECT_EQ(CourseUuids(favourites), (Uuids{"course-arms", "course-yoga"})) << "newest first";
    for (const auto& c : favourites.data) EXPECT_TRUE(c.isCollect);
    auto card = Fetch<List>([](auto ok) { MorvexaWebAPI::GetCourseToShowInfoFormCourseUuid("course-yoga", ok, nullptr); });
    ASSERT_EQ(card.data.size(), 1u);
    EXPECT_TRUE(card.data[0].isCollect);

    // Core is clicked, then hiit, then core again. The history holds a course once, at its latest
    // click, so the result is core, hiit.
    for (auto [course, video] : {std::pair{"course-core", "video-core"}, std::pair{"course-hiit", "video-hiit-2"},
                                 std::pair{"course-core", "video-core"}})
        Fetch<backend::ResponseData>([=](auto ok) { MorvexaWebAPI::RecordClickVideo(course, video, ok, nullptr); });
    EXPECT_EQ(QueryOf(LastRequest().url), "courseUuid=course-core&videoUuid=video-core");
    auto history = Fetch<List>([](auto ok) { MorvexaWebAPI::GetUserHistoryCourse(1, 6, ok, nullptr); });
    EXPECT_EQ(CourseUuids(history), (Uuids{"course-core", "course-hiit"}));

    // The searches are run for their side effect and their replies dropped: searching is what
    // records the words. The repeated "core" moves to the front instead of appearing twice.
    for (const char* words : {"core", "yoga", "core"})
        Fetch<List>([words](auto ok) { MorvexaWebAPI::GetCourseListBySearchTerms(6, 1, words, ok); });
    auto log = Fetch<backend::CUserSearchLogList>([](auto ok) { MorvexaWebAPI::GetUserSearchLog(ok); });
    EXPECT_EQ(log.data.userSearchContents, (Uuids{"core", "yoga"}));
    EXPECT_FALSE(log.data.systemSearchContents.empty());

    // This call has no callbacks, so the test waits for the client to have nothing pending before
    // it reads the log again.
    MorvexaWebAPI::DeleteAllUserSearchLog();
    Settle();
    auto request = LastRequest();
    EXPECT_EQ(request.method, Method::Post);
    ASSERT_EQ(request.body.fields.size(), 1u);
    EXPECT_EQ(request.body.fields[0].name, "userSearchContents");
    EXPECT_EQ(request.body.fields[0].value, "");
    log = Fetch<backend::CUserSearchLogList>([](auto ok) { MorvexaWebAPI::GetUserSearchLog(ok); });
    EXPECT_TRUE(log.data.userSearchContents.empty());
}

// Walks through the home page calls in turn and ends with a token the server does not know. That
// step comes last because it replaces the fixture's token.
TEST_F(CourseApiTest, HomeAreasBannersDetailsAndUsageRecords) {
    auto areas = Fetch<backend::JHomePageList>([](auto ok) { MorvexaWebAPI::ShowHomePageList(ok); });
    EXPECT_EQ(LastRequest().url, MorvexaWebAPI::HomePageListURL());
    ASSERT_EQ(areas.data.size(), 3u);
    // The popular area must come first and match the id and name in MorvexaConfig, the same id the
    // course list test sends as specialAreaUuid.
    EXPECT_EQ(areas.data[0].uuid, MorvexaConfig::HotCourseUID.first);
    EXPECT_EQ(areas.data[0].areaName, MorvexaConfig::HotCourseUID.second);

    auto area = Fetch<backend::AreaInfoResponse>(
        [](auto ok) { MorvexaWebAPI::GetAreaInfo("area-beginner", ok, nullptr); });
    EXPECT_EQ(QueryOf(LastRequest().url), "areaUuid=area-beginner");
    EXPECT_EQ(area.data.areaEnglishName, "For beginners");

    auto banners = Fetch<backend::JRotationList>([](auto ok) { MorvexaWebAPI::RotationList(6, ok, nullptr); });
    EXPECT_EQ(QueryOf(LastRequest().url), "picType=6");
    ASSERT_EQ(banners.data.size(), 5u);  // one per jump kind the home page handles
    EXPECT_EQ(banners.data[0].skipType, 1);
    EXPECT_EQ(banners.data[0].skipId, "course-sample");

    auto details = Fetch<backend::CourseDetailsResponseData>(
        [](auto ok) { MorvexaWebAPI::GetCourseTransInfo("course-hiit", ok, nullptr); });
    EXPECT_EQ(LastRequest().method, Method::Post);
    EXPECT_EQ(LastRequest().body.fields[0].value, "course-hiit");
    EXPECT_EQ(details.data.courseInfo.courseName, "HIIT Express");
    EXPECT_FLOAT_EQ(details.data.courseInfo.totalDuration, 15);
    ASSERT_EQ(details.data.videoList.size(), 2u);
    EXPECT_EQ(details.data.videoList[1].uuid, "video-hiit-2");
    EXPECT_TRUE(details.data.videoList[1].HasSmartMode());
    // Minutes and seconds, with the minutes padded to two digits: seven and a half minutes give
    // 07'30''.
    EXPECT_EQ(details.data.videoList[1].GetFormatDuration(), "07'30''");

    Fetch<backend::ResponseData>([](auto ok) { MorvexaWebAPI::RecordSkipWebPage(ok, nullptr); });
    EXPECT_EQ(LastRequest().url, MorvexaWebAPI::RecordSkipWebPageURL());

    // Without a known token every catalogue call is refused with 401.
    token = "not-a-token";
    // Just a success callback is passed, so the refusal can be seen only through the failure
    // event. That is why the wait is on `events` and not on `called`.
    bool called = false;
    MorvexaWebAPI::ShowHomePageList([&](const backend::JHomePageList&) { called = true; });
    Wait([&] { return !events.empty(); });
    EXPECT_FALSE(called);
    EXPECT_EQ(events, std::vector<int>{401});
}

}  // namespace
}  // namespace standin_test
