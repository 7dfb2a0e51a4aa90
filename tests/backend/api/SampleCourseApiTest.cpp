/*
 * Checks that the catalogue serves the sample course just as it lies on disk. The test reads the
 * course's manifest and files itself, then asks for the details, the play addresses, the video
 * bytes and the scoring model through the app's API and compares. Each step uses what the one
 * before returned: the details give the video id, the id gives the addresses, and an address gives
 * the bytes. The fixture signs in first, so the calls carry a token.
 */
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <fstream>
#include <sstream>

#include "StandInApiFixture.h"

namespace standin_test {
namespace {

// The catalogue serving the real sample course from the asset folder.
class SampleCourseApiTest : public StandInApiTest {
protected:
    // A fatal assertion in the base SetUp only leaves that function, so it is checked here;
    // otherwise the sign-in would run against a server that never started.
    void SetUp() override {
        StandInApiTest::SetUp();
        if (HasFatalFailure()) return;
        SignIn("13300000001");
    }

    // MORVEXA_ASSETS wins if it is set and not empty; otherwise the assets folder of the source
    // tree is used.
    static std::filesystem::path SampleDir() {
        const char* env = std::getenv("MORVEXA_ASSETS");
        std::filesystem::path assets = env && *env ? env : std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets";
        return assets / "courses" / "sample";
    }
    // Opened as binary so that the bytes can be compared with a download. A file that cannot be
    // opened gives an empty string.
    static std::string ReadAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

TEST_F(SampleCourseApiTest, DetailsPlayAddressVideoBytesAndScoringModel) {
    ASSERT_TRUE(std::filesystem::exists(SampleDir() / "course.json")) << SampleDir();
    auto manifest = nlohmann::json::parse(ReadAll(SampleDir() / "course.json"));

    backend::CourseDetailsResponseData details;
    bool done = false;
    // No failure callback is given, so a failed call shows up as a wait that runs out.
    MorvexaWebAPI::GetCourseTransInfo(
        "course-sample",
        [&](const backend::CourseDetailsResponseData& r) {
            details = r;
            done = true;
        },
        nullptr);
    Wait([&] { return done; });
    // Two videos on the sample's real files: the second offers no battle and has no ranking.
    ASSERT_EQ(details.data.videoList.size(), 2u);
    const auto& second = details.data.videoList[1];
    EXPECT_TRUE(second.HasSmartMode() && second.HasARMode() && !second.HasOnlineBattleMode());
    EXPECT_FALSE(second.haveRank());
    EXPECT_EQ(second.videoFileUrl, details.data.videoList[0].videoFileUrl);
    EXPECT_GE(details.data.userAvatarUrlList.size(), 4u);
    const auto& video = details.data.videoList[0];
    ASSERT_EQ(video.videoResolveTeachingList.size(), 2u) << "the two teaching clips the generator makes";
    EXPECT_EQ(video.videoResolveTeachingList[0].fileUrl, server->BaseUrl() + "/media/courses/sample/teach_arms.mp4");
    EXPECT_EQ(video.videoResolveTeachingList[1].GetFormatDuration(), "00'02''");
    // The duration is rounded to whole seconds and then counted in milliseconds, so a file of 12.6
    // seconds would give 13000.
    EXPECT_EQ(video.GetDuration().count(), std::lround(manifest["duration"].get<double>()) * 1000)
        << "the length of the real file, " << video.duration;
    EXPECT_TRUE(video.HasSmartMode());

    backend::CourseVideoUrls urls;
    done = false;
    MorvexaWebAPI::GetVideUrls(
        video.uuid, VideoURLsType::Smart,
        [&](const backend::CourseVideoUrls& r) {
            urls = r;
            done = true;
        },
        nullptr);
    Wait([&] { return done; });
    const std::string file = manifest["video"];
    EXPECT_EQ(urls.data.url640, server->BaseUrl() + "/media/courses/sample/" + file);
    // The player's files: one per width, as the manifest lists them.
    std::map<int, std::string> byWidth;
    for (const auto& v : manifest["videos"]) byWidth[v["width"].get<int>()] = v["file"].get<std::string>();
    // Two distinct widths are required first. If 854 or 1280 were missing, the [] lookups below
    // would yield an empty name and the address comparison would fail.
    ASSERT_EQ(byWidth.size(), 2u);
    EXPECT_EQ(urls.data.url854, server->BaseUrl() + "/media/courses/sample/" + byWidth[854]);
    EXPECT_EQ(urls.data.url1280, server->BaseUrl() + "/media/courses/sample/" + byWidth[1280]);
    // The manifest has no file of this width, and the address is then empty rather than a smaller
    // file's.
    EXPECT_EQ(urls.data.url1920, "");
    EXPECT_EQ(video.videoFileUrl, urls.data.url1280) << "the largest file";

    // The player's download of the play address gets the file as it is.
    std::string bytes;
    done = false;
    // The failure callback also ends the wait; the bytes then stay empty and the comparison below
    // reports it.
    HttpRequest::StartDownload(
        urls.data.url640, platform::HttpMethod::Get, std::nullopt, std::nullopt,
        [&](const std::string& b) {
            bytes = b;
            done = true;
        },
        [&](const backend::ResponseData&) { done = true; }, nullptr);
    Wait([&] { return done; });
    EXPECT_EQ(bytes, ReadAll(SampleDir() / file));

    // The scoring model by the raw GET: the generator's model, read whole.
    auto expected = Morvexa::DetectRedis::Parse(ReadAll(SampleDir() / manifest["model"].get<std::string>()));
    ASSERT_TRUE(expected);
    backend::SSIResponeData model;
    // Success and failure share one counter, so an answer that came twice or on both paths would
    // be noticed.
    int calls = 0;
    MorvexaWebAPI::GetSSIModel(
        video.uuid,
        [&](const backend::SSIResponeData& r) {
            model = r;
            ++calls;
        },
        [&](const backend::ResponseData& f) {
            ADD_FAILURE() << f.code << " " << f.msg;
            ++calls;
        });
    // Waits until no request is pending either, so that a second answer still on its way is
    // counted too.
    Wait([&] { return calls > 0 && client->Pending() == 0; });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(model.data);
    // Compared as JSON text, which covers the whole model in one check.
    EXPECT_EQ(model.data->ToJsonString(), expected->ToJsonString());
    ASSERT_FALSE(model.data->detectBlockRediss.empty());
    size_t frames = 0;
    for (const auto& block : model.data->detectBlockRediss)
        for (const auto& replay : block.replays) frames += replay.ssiModel.size();
    EXPECT_GT(frames, 0u) << "the coach's frames by time key";
    EXPECT_EQ(client->Requests().back().method, platform::HttpMethod::Get) << "no fallback was needed";
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace standin_test
