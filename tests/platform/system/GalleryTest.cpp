/*
 * Tests saving videos into an album folder and looking up the user's video folder, all inside
 * temporary folders. SaveVideo reports through a callback, posted to the App's queue or, without a
 * post function, called in place; the tests keep the answers as Saved records and compare them
 * with the files on disk. The folder lookup depends on HOME, so its test redirects that variable
 * and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"
#include "platform/system/Gallery.h"
#include "platform/system/XdgUserDir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing contents also catches a
// missing file.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Saved {
    bool ok = false;
    std::string text;
};

TEST(DesktopGallery, SavesUnderUniqueNamesAnswersOnTheMainThreadAndKeepsCopiesOfDeletedFiles) {
    engine::App app;
    engine::TempDataFolder temp;
    platform::DesktopGallery gallery(temp.Path() / "Videos", [&](std::function<void()> f) { app.Queue().Post(std::move(f)); });
    std::vector<Saved> answers;
    // Each round reuses the same source path and the same wanted name. A save that read the clip
    // only later would find it deleted or holding another round's text.
    for (const char* content : {"first clip", "second clip", "third clip"}) {
        const fs::path clip = temp.Path() / "clip.mp4";
        std::ofstream(clip, std::ios::binary) << content;
        gallery.SaveVideo(clip, "MorvexaVideo", "MorvexaVideo",
                          [&](bool ok, const std::string& text) { answers.push_back({ok, text}); });
        fs::remove(clip);  // the results page deletes its clips when it closes
    }
    EXPECT_TRUE(answers.empty()) << "answers wait for the main thread";
    app.Step(1.0f / 60);
    ASSERT_EQ(answers.size(), 3u);
    const fs::path album = temp.Path() / "Videos" / "MorvexaVideo";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MorvexaVideo.mp4", "first clip"}, {"MorvexaVideo-2.mp4", "second clip"}, {"MorvexaVideo-3.mp4", "third clip"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(answers[i].ok);
        EXPECT_EQ(fs::path(answers[i].text), album / expected[i].first);
        EXPECT_EQ(ReadAll(album / expected[i].first), expected[i].second);
    }
}

TEST(DesktopGallery, RefusesMissingFilesAndNamesThatLeaveTheAlbum) {
    engine::TempDataFolder temp;
    platform::DesktopGallery gallery(temp.Path() / "Videos", nullptr);  // answers in place
    std::ofstream(temp.Path() / "clip.mp4") << "x";
    struct Case {
        fs::path file;
        std::string album, name;
    };
    const std::vector<Case> cases = {{temp.Path() / "missing.mp4", "MorvexaVideo", "MorvexaVideo"},
                                     {temp.Path() / "clip.mp4", "..", "MorvexaVideo"},
                                     {temp.Path() / "clip.mp4", "MorvexaVideo", "../../escape"},
                                     {temp.Path() / "clip.mp4", "", "MorvexaVideo"}};
    for (const auto& c : cases) {
        // Starts as the reverse of both expectations, so a callback that never ran fails the
        // checks.
        Saved saved{true, ""};
        gallery.SaveVideo(c.file, c.album, c.name, [&](bool ok, const std::string& text) { saved = {ok, text}; });
        EXPECT_FALSE(saved.ok) << c.album << " / " << c.name;
        EXPECT_FALSE(saved.text.empty());
    }
    // Two steps up from Videos/MorvexaVideo is the temporary folder itself, so a name let through
    // would have left its file here.
    EXPECT_FALSE(fs::exists(temp.Path() / "escape.mp4"));
}

TEST(XdgUserDir, ReadsTheUserDirsFileElseTheFallback) {
    engine::TempDataFolder temp;
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(platform::XdgUserDir("XDG_VIDEOS_DIR", "Videos"), temp.Path() / "Videos");
    fs::create_directories(temp.Path() / ".config");
    std::ofstream(temp.Path() / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(platform::XdgUserDir("XDG_VIDEOS_DIR", "Videos"), fs::path(temp.Path().string() + "/Filme"));
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached. An
    // ASSERT would return early and leave HOME pointing at the temporary folder for later tests.
    if (oldHome) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
