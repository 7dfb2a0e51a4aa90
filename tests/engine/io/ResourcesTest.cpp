/*
 * Checks loading of text, JSON, bytes and textures from an asset folder, both directly and through
 * a queue. The fixture writes a small asset tree into a temporary folder, with one file placed
 * just outside it to test the path rules. Loads return a result that holds a value or an error
 * text. Asynchronous loads hand that same kind of result to a callback, which runs when the queue
 * is drained.
 */
#include "engine/io/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"

namespace engine {
namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "config");
        std::ofstream(root_ / "config" / "hello.txt", std::ios::binary) << "héllo\nworld";
        std::ofstream(root_ / "config" / "list.json") << R"({"b": 2, "a": [1, "x"]})";
        std::ofstream(root_ / "config" / "broken.json") << R"({"b": 2,)";
        // This file really exists, so when a path to it fails, that is because the path is refused
        // and not because nothing is there.
        std::ofstream(folder_.File("secret.txt")) << "outside the assets";
        Texture t(2, 1);
        t.SetPixel(0, 0, Rgba8{255, 0, 0, 255});
        t.SetPixel(1, 0, Rgba8{0, 0, 255, 128});
        // Kept as the expected content of pic.png, which is written from the same texture.
        png_ = EncodePng(t);
        ASSERT_TRUE(SavePng(t, root_ / "pic.png"));
    }

    // Has to come before root_, which is built from it.
    TempDataFolder folder_;
    std::filesystem::path root_ = folder_.File("assets");
    std::vector<std::uint8_t> png_;
};

TEST_F(ResourcesTest, LoadsEachKindSynchronously) {
    Resources res(root_);
    auto text = res.LoadText("config/hello.txt");
    ASSERT_TRUE(text) << text.Error();
    EXPECT_EQ(text.Value(), "héllo\nworld");

    auto json = res.LoadJson("config/list.json");
    ASSERT_TRUE(json) << json.Error();
    EXPECT_EQ(json.Value()["a"][1], "x");

    auto bytes = res.LoadBytes("pic.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.Value(), png_);

    // A leading "./" names the same file.
    auto tex = res.LoadTexture("./pic.png");
    ASSERT_TRUE(tex) << tex.Error();
    EXPECT_EQ(tex.Value()->Width(), 2);
    EXPECT_EQ(tex.Value()->GetPixel(1, 0), (Rgba8{0, 0, 255, 128}));
}

TEST_F(ResourcesTest, FailuresAreReportedNotThrown) {
    Resources res(root_);
    auto missing = res.LoadText("config/none.txt");
    EXPECT_FALSE(missing);
    // The message names the path that was asked for, so a log line is enough to find the missing
    // file.
    EXPECT_NE(missing.Error().find("config/none.txt"), std::string::npos);
    auto broken = res.LoadJson("config/broken.json");
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.Error().find("bad JSON"), std::string::npos);
    EXPECT_FALSE(res.LoadTexture("config/hello.txt"));
    EXPECT_FALSE(res.LoadBytes("config"));  // a folder
}

TEST_F(ResourcesTest, PathsLeavingTheAssetFolderAreRefused) {
    Resources res(root_);
    const std::string outside = folder_.File("secret.txt").string();
    // The paths climb out, are absolute, name the root itself or are empty. The last one needs its
    // length of 18: 16 characters of a valid path, a zero byte and an x. Without it the string
    // would end at the zero byte and name a file that loads.
    for (const std::string& path :
         {std::string("../secret.txt"), std::string("config/../../secret.txt"), outside, std::string(".."),
          std::string("config/.."), std::string(""), std::string("config/hello.txt\0x", 18)}) {
        SCOPED_TRACE(path);
        auto text = res.LoadText(path);
        EXPECT_FALSE(text);
        EXPECT_FALSE(res.Resolve(path));
    }
    // A "." step does not leave the folder, so refusing every path with dots would be too strict.
    EXPECT_TRUE(res.Resolve("config/./hello.txt"));
}

TEST_F(ResourcesTest, AsyncLoadsDeliverOnTheMainThreadAtTheNextDrain) {
    MainThreadQueue queue;
    // The queue and the results are declared outside the inner scope because the callbacks use
    // them after the Resources object is gone. An optional without a value shows that its callback
    // has not run yet.
    std::optional<IoResult<std::string>> text;
    std::optional<IoResult<nlohmann::json>> json;
    std::optional<IoResult<std::vector<std::uint8_t>>> bytes;
    std::optional<IoResult<TexturePtr>> tex;
    std::optional<IoResult<std::string>> refused;
    std::optional<IoResult<nlohmann::json>> broken;
    int offMainThread = 0;
    auto onMain = [&] {
        if (!queue.IsMainThread()) ++offMainThread;
    };
    {
        Resources res(root_);
        // The comma runs the thread check before the result is stored.
        res.LoadTextAsync("config/hello.txt", queue, [&](IoResult<std::string> r) { onMain(), text = std::move(r); });
        res.LoadJsonAsync("config/list.json", queue, [&](IoResult<nlohmann::json> r) { onMain(), json = std::move(r); });
        res.LoadBytesAsync("pic.png", queue, [&](IoResult<std::vector<std::uint8_t>> r) { onMain(), bytes = std::move(r); });
        res.LoadTextureAsync("pic.png", queue, [&](IoResult<TexturePtr> r) { onMain(), tex = std::move(r); });
        res.LoadTextAsync("../secret.txt", queue, [&](IoResult<std::string> r) { onMain(), refused = std::move(r); });
        res.LoadJsonAsync("config/broken.json", queue, [&](IoResult<nlohmann::json> r) { onMain(), broken = std::move(r); });
    }  // waits until every load has been posted
    EXPECT_FALSE(text || json || bytes || tex || refused || broken);
    // The refused path and the broken JSON come through the queue as well, so six requests give
    // six callbacks, failed or not.
    EXPECT_EQ(queue.Drain(), 6u);
    EXPECT_EQ(offMainThread, 0);
    ASSERT_TRUE(text && json && bytes && tex && refused && broken);
    EXPECT_EQ(text->Value(), "héllo\nworld");
    EXPECT_EQ(json->Value()["b"], 2);
    EXPECT_EQ(bytes->Value(), png_);
    EXPECT_EQ(tex->Value()->Height(), 1);
    // The texture is named after the path that was requested.
    EXPECT_EQ(tex->Value()->Name(), "pic.png");
    EXPECT_FALSE(*refused);
    EXPECT_FALSE(*broken);
}

TEST(ResourcesDefaultRoot, SetterWinsOverTheEnvironment) {
    // The test runner points MORVEXA_ASSETS at the source tree's assets.
    const auto fromEnv = Resources::DefaultRoot();
    EXPECT_FALSE(fromEnv.empty());
    Resources::SetDefaultRoot("/elsewhere");
    EXPECT_EQ(Resources().Root(), "/elsewhere");
    // An empty path removes the override, so the environment decides again and later tests find
    // the root they expect.
    Resources::SetDefaultRoot({});
    EXPECT_EQ(Resources::DefaultRoot(), fromEnv);
}

}  // namespace
}  // namespace engine
