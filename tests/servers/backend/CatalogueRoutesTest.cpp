/*
 * Checks the catalogue routes over HTTP: paging, sorting, filters, search history, favourites,
 * media files and the per-video model file. For each of its tests the fixture writes a small media
 * folder, registers the routes on it, starts the server and signs in a user; teardown stops the
 * server before the folder is deleted. Requests go through Raw, and its wrappers add the current
 * user's token and parse the reply. Expected course lists fix both membership and order, so
 * changing the catalogue's entries can break several tests at once. A separate test at the end
 * checks which files each video mode is given.
 */
#include "servers/backend/CatalogueRoutes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "servers/backend/BackendServer.h"

namespace servers {
namespace {

using nlohmann::json;
using Uuids = std::vector<std::string>;
namespace fs = std::filesystem;

class CatalogueRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together make the folder unique, so tests running side by side
        // in several processes do not delete each other's files.
        dir_ = fs::temp_directory_path() / ("catalogue-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "sample");
        // The folder holds a model, two sizes of one clip and two files that must not be served as
        // media. The clips contain different words, so a body shows which file was sent.
        std::ofstream(dir_ / "sample" / "coach.json") << R"({"detectBlockRediss":[{"sortNo":1}]})";
        std::ofstream(dir_ / "sample" / "track.json") << R"({"frames":[]})";
        std::ofstream(dir_ / "sample" / "clip_1280.mp4") << "wide";
        std::ofstream(dir_ / "sample" / "clip.mp4") << "small";
        std::ofstream(dir_ / "sample" / "notes.txt") << "private";
        RegisterCatalogueRoutes(server_, {dir_});
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
        token_ = server_.IssueToken("user-1");
    }
    void TearDown() override {
        // The server stops first so that no request is reading files while they are deleted. The
        // error_code overload keeps a failed cleanup from throwing out of teardown.
        server_.Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Returns the whole HTTP result, for tests that look at status, headers or raw bodies.
    // Parameters travel in the query for GET and as a form body for POST, and an empty token sends
    // no header.
    httplib::Result Raw(const std::string& method, const std::string& path, const httplib::Params& params,
                        const std::string& token) {
        httplib::Client client("127.0.0.1", server_.Port());
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("token", token);
        return method == "GET" ? client.Get(path, params, headers) : client.Post(path, headers, params);
    }
    // Gives null JSON when the request fails and a discarded value when the body is not JSON, so a
    // broken reply fails the comparison that follows.
    json Get(const std::string& path, const httplib::Params& params = {}) {
        auto res = Raw("GET", path, params, token_);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json Post(const std::string& path, const httplib::Params& params = {}) {
        auto res = Raw("POST", path, params, token_);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json List(const httplib::Params& params) { return Get("/vask-api/course/show/getCourseListByPage", params); }
    // Keeps the order of the reply, since the sorting tests compare sequences and not sets.
    static Uuids Courses(const json& reply) {
        Uuids out;
        for (const auto& c : reply["data"]) out.push_back(c["courseUuid"]);
        return out;
    }

    fs::path dir_;
    BackendServer server_;
    std::string token_;
};

TEST_F(CatalogueRoutesTest, PagesCoverEveryCourseOnce) {
    std::set<std::string> seen;
    for (int page = 1; page <= 3; ++page) {
        auto reply = List({{"isAsc", "true"}, {"pageNum", std::to_string(page)}, {"pageSize", "3"}});
        // Seven courses at three per page make three pages holding 3, 3 and 1.
        EXPECT_EQ(reply["totalPage"], 3);
        EXPECT_EQ(reply["total"], 7);
        EXPECT_EQ(reply["pageNum"], page);
        EXPECT_EQ(reply["data"].size(), page < 3 ? 3u : 1u);
        // insert reports false for an id already seen, so a course repeated on a later page fails
        // here, and the final count of seven shows that none was skipped.
        for (const auto& id : Courses(reply)) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(seen.size(), 7u);
    // A page past the end is an empty list, not an error.
    EXPECT_TRUE(List({{"pageNum", "4"}, {"pageSize", "3"}})["data"].empty());
    EXPECT_EQ(List({{"pageNum", "zero"}, {"pageSize", "-5"}})["data"].size(), 7u) << "bad paging reads as none";
}

TEST_F(CatalogueRoutesTest, SortColumnsInBothDirections) {
    struct Case {
        const char* column;
        const char* isAsc;
        Uuids firstThree;
    };
    // isAsc does not simply mean rising values. For columns 0 and 1 true puts the newest and the
    // most popular first, while for 2 and 3 it puts the smallest value first.
    const Case cases[] = {
        {"0", "true", {"course-stretch", "course-sample", "course-hiit"}},   // newest first
        {"0", "false", {"course-yoga", "course-legs", "course-arms"}},
        {"1", "true", {"course-hiit", "course-stretch", "course-core"}},     // most popular first
        {"1", "false", {"course-yoga", "course-legs", "course-arms"}},
        {"2", "true", {"course-sample", "course-stretch", "course-core"}},   // shortest first
        {"2", "false", {"course-yoga", "course-legs", "course-hiit"}},
        {"3", "true", {"course-sample", "course-stretch", "course-yoga"}},   // fewest calories first
        {"3", "false", {"course-hiit", "course-legs", "course-core"}},
        {"9", "true", {"course-sample", "course-hiit", "course-arms"}},      // unknown code: catalogue order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.isAsc);
        auto got = Courses(List({{"isAsc", c.isAsc}, {"pageNum", "1"}, {"pageSize", "3"}, {"sortColumn", c.column}}));
        EXPECT_EQ(got, c.firstThree);
    }
}

TEST_F(CatalogueRoutesTest, LabelFiltersAndSearch) {
    struct Case {
        httplib::Params params;
        Uuids courses;
    };
    // An unknown label matches nothing instead of being ignored. A label group and a label narrow
    // each other, so two that share no course give an empty list. Search terms are trimmed before
    // matching, and terms of blanks alone count as no search and return the whole catalogue.
    const Case cases[] = {
        {{{"courseLabelUuid", "lb-part-arms"}, {"courseLabelUuid", "lb-part-core"}}, {"course-arms", "course-core"}},
        {{{"courseLabelUuid", "lb-part-full"}, {"courseLabelUuid", "lb-type-cardio"}}, {"course-sample", "course-hiit"}},
        {{{"courseLabelUuid", "lb-part"}, {"courseLabelUuid", "lb-type-strength"}},  // a top label: any of its own
         {"course-arms", "course-core", "course-legs"}},
        {{{"courseLabelUuid", "lb-nothing"}}, {}},
        {{{"courseLabelGroupUuid", "lg-relax"}}, {"course-stretch", "course-yoga"}},
        {{{"courseLabelGroupUuid", "lg-relax"}, {"courseLabelUuid", "lb-part-arms"}}, {}},
        {{{"searchTerms", "  coach wang "}}, {"course-stretch", "course-yoga"}},
        {{{"searchTerms", "cardio"}}, {"course-sample", "course-hiit", "course-core"}},
        {{{"searchTerms", "   "}}, {"course-sample", "course-hiit", "course-arms", "course-core", "course-legs",
                                     "course-stretch", "course-yoga"}},
    };
    for (const auto& c : cases) {
        auto got = Courses(List(c.params));
        EXPECT_EQ(got, c.courses) << c.params.begin()->second;
    }
    // Of the three searches above only two are logged, as the blank one leaves no entry.
    auto log = Get("/vask-api/searchContent/getSearchLogListByUserUuid");
    EXPECT_EQ(log["data"]["userSearchContents"], json({"cardio", "coach wang"})) << "trimmed, newest first";
}

TEST_F(CatalogueRoutesTest, SearchLogKeepsTheTenNewestAndDeletesOneOrAll) {
    // Twelve searches, w0 to w11, go past the limit of ten. Repeating w5 then moves it to the
    // front instead of adding a second entry, so the list reads w5, w11, w10 and so on down to w2,
    // without w5 in its old place.
    for (int i = 0; i < 12; ++i) List({{"searchTerms", "w" + std::to_string(i)}});
    List({{"searchTerms", "w5"}});
    auto mine = Get("/vask-api/searchContent/getSearchLogListByUserUuid")["data"]["userSearchContents"];
    ASSERT_EQ(mine.size(), 10u);
    EXPECT_EQ(mine[0], "w5");
    EXPECT_EQ(mine[1], "w11");
    EXPECT_EQ(mine[9], "w2");
    Post("/vask-api/searchContent/deleteUserSearchLog", {{"userSearchContents", "w11"}});
    EXPECT_EQ(Get("/vask-api/searchContent/getSearchLogListByUserUuid")["data"]["userSearchContents"].size(), 9u);
    // An empty value deletes the whole history, where a term deletes only its own entry.
    Post("/vask-api/searchContent/deleteUserSearchLog", {{"userSearchContents", ""}});
    EXPECT_TRUE(Get("/vask-api/searchContent/getSearchLogListByUserUuid")["data"]["userSearchContents"].empty());
}

TEST_F(CatalogueRoutesTest, FavouritesAreKeptPerUser) {
    EXPECT_EQ(Post("/vask-api/course/collect/putCourseCollect", {{"courseUuid", "course-core"}})["code"], 0);
    // A course that is not in the catalogue cannot be made a favourite.
    EXPECT_NE(Post("/vask-api/course/collect/putCourseCollect", {{"courseUuid", "course-none"}})["code"], 0);
    auto mine = Get("/vask-api/course/show/getUserCollectCourse", {{"pageNum", "1"}, {"pageSize", "6"}});
    EXPECT_EQ(Courses(mine), Uuids{"course-core"});
    // The helpers read token_ on each call, so replacing it makes the requests below come from the
    // second user.
    token_ = server_.IssueToken("user-2");
    auto theirs = Get("/vask-api/course/show/getUserCollectCourse", {{"pageNum", "1"}, {"pageSize", "6"}});
    EXPECT_TRUE(theirs["data"].empty());
    // Filtering by courseUuid cuts the list to a single card, whose isCollect flag must be worked
    // out for the caller and not for whoever marked the course.
    auto card = List({{"courseUuid", "course-core"}});
    ASSERT_EQ(card["data"].size(), 1u);
    EXPECT_FALSE(card["data"][0]["isCollect"].get<bool>()) << "another user's favourite";
}

TEST_F(CatalogueRoutesTest, EveryCatalogueCallNeedsAToken) {
    for (const char* path : {"/vask-api/special/show/list", "/vask-api/course/show/getCourseListByPage",
                             "/vask-api/detect/getSSIModel", "/vask-api/rotation/list"}) {
        // The empty token sends no header at all, and the refusal must be a real HTTP 401, not
        // just a code in the body.
        auto res = Raw("GET", path, {}, "");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401) << path;
    }
}

TEST_F(CatalogueRoutesTest, MediaFilesPlayAddressesAndTheModel) {
    auto urls = Post("/vask-api/courseTransInfo/show/getVideTransInfoList",
                     {{"videoUuid", "video-sample"}, {"videoMode", "1"}})["data"];
    const std::string base = server_.BaseUrl() + "/media/courses/sample/";
    EXPECT_EQ(urls["url1280"], base + "clip_1280.mp4");
    EXPECT_EQ(urls["url640"], base + "clip.mp4") << "a name without width is the 640 file";
    // A width without a file still has its key, with an empty address.
    EXPECT_EQ(urls["url1920"], "");
    // A mode outside the known ones is refused with a non-zero code.
    EXPECT_NE(Post("/vask-api/courseTransInfo/show/getVideTransInfoList",
                   {{"videoUuid", "video-sample"}, {"videoMode", "5"}})["code"],
              0);

    // Media is fetched without a token, unlike the catalogue calls.
    auto video = Raw("GET", "/media/courses/sample/clip.mp4", {}, "");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->status, 200);
    EXPECT_EQ(video->body, "small");
    EXPECT_EQ(video->get_header_value("Content-Type"), "video/mp4");
    {
        // Raw cannot send extra headers, so this block makes its own client. Byte ranges count
        // from 0 and include both ends, so 1-3 of "small" is "mal".
        httplib::Client client("127.0.0.1", server_.Port());
        auto part = client.Get("/media/courses/sample/clip.mp4", {{"Range", "bytes=1-3"}});
        ASSERT_TRUE(part);
        EXPECT_EQ(part->status, 206) << "players seek with ranges";
        EXPECT_EQ(part->body, "mal");
    }
    // The first two files do exist in the folder, so their 404 shows that being there is not
    // enough to be served. The others try to step out of the course folder or name a course
    // without one.
    for (const char* path : {"/media/courses/sample/notes.txt", "/media/courses/sample/track.json",
                             "/media/courses/sample/..", "/media/courses/../sample/clip.mp4",
                             "/media/courses/other/clip.mp4"}) {
        auto res = Raw("GET", path, {}, "");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }

    // The same address answers in two ways: GET returns the model file byte for byte, and POST
    // wraps it in the usual envelope.
    auto raw = Raw("GET", "/vask-api/detect/getSSIModel", {{"videoUuid", "video-sample"}}, token_);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->body, R"({"detectBlockRediss":[{"sortNo":1}]})") << "the model file, not an envelope";
    auto envelope = Post("/vask-api/detect/getSSIModel", {{"videoUuid", "video-sample"}});
    EXPECT_EQ(envelope["code"], 0);
    EXPECT_EQ(envelope["data"]["detectBlockRediss"][0]["sortNo"], 1);
    // Without a model the two differ again: GET stays at 200 with an empty body, while POST
    // reports a non-zero code.
    auto none = Raw("GET", "/vask-api/detect/getSSIModel", {{"videoUuid", "video-legs"}}, token_);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 200);
    EXPECT_TRUE(none->body.empty()) << "no model: empty body";
    EXPECT_NE(Post("/vask-api/detect/getSSIModel", {{"videoUuid", "video-legs"}})["code"], 0);

    auto details = Post("/vask-api/courseTransInfo/show/getCourseTransInfo", {{"courseUuid", "course-sample"}});
    // Both sizes of the clip exist here, and the course details name the 1280 file.
    EXPECT_EQ(details["data"]["videoList"][0]["videoFileUrl"], base + "clip_1280.mp4");
}

}  // namespace
}  // namespace servers


namespace servers {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The AR mode is answered with the coach on the key colour where the
// manifest names that rendition; the other modes keep the plain files.
TEST(CatalogueKeyedMedia, TheArModeGetsTheKeyedCoachAndTheOthersThePlainVideo) {
    // The process id is enough to keep this folder apart, because only this test uses the prefix.
    const fs::path dir = fs::temp_directory_path() / ("catalogue-keyed-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sample");
    // The manifest lists plain and keyed renditions separately. The keyed 1280 entry names a file
    // that is deliberately not created below.
    std::ofstream(dir / "sample" / "course.json")
        << R"({"video":"clip.mp4","videos":[{"file":"clip_854.mp4","width":854}],)"
        << R"("keyedVideos":[{"file":"key_854.mp4","width":854},{"file":"missing_1280.mp4","width":1280}]})";
    // Each file contains its own name, so the body fetched at the end proves which one was served.
    for (const char* file : {"clip.mp4", "clip_854.mp4", "key_854.mp4"}) std::ofstream(dir / "sample" / file) << file;
    BackendServer server{BackendServerOptions{}};
    RegisterCatalogueRoutes(server, {dir});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const std::string token = server.IssueToken("user-1");
    httplib::Client client("127.0.0.1", server.Port());
    // Asks for the sample video's addresses in the given mode and returns only the data part, or
    // null when the request fails.
    auto urls = [&](const char* mode) {
        auto res = client.Post("/vask-api/courseTransInfo/show/getVideTransInfoList", {{"token", token}},
                               httplib::Params{{"videoUuid", "video-sample"}, {"videoMode", mode}});
        return res ? json::parse(res->body, nullptr, false)["data"] : json();
    };
    const std::string base = server.BaseUrl() + "/media/courses/sample/";
    // Mode 2 is the AR mode and gets the keyed file at width 854. Modes 0 and 1 must get the plain
    // file of the same width, even though a keyed one exists.
    EXPECT_EQ(urls("2")["url854"], base + "key_854.mp4");
    EXPECT_EQ(urls("2")["url1280"], "") << "a file the folder lacks is not offered";
    EXPECT_EQ(urls("0")["url854"], base + "clip_854.mp4");
    EXPECT_EQ(urls("1")["url854"], base + "clip_854.mp4");
    auto keyed = client.Get("/media/courses/sample/key_854.mp4");
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->status, 200);
    EXPECT_EQ(keyed->body, "key_854.mp4");
    // Stopped by hand before the folder is removed, as there is no fixture teardown here to keep
    // that order.
    server.Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace servers
