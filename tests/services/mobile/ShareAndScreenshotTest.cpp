/*
 * Checks what reaches the share sheet and when a screenshot leads to a toast. The share tests call
 * BrakmoorShare and compare the recorded shares with the files left in the data folder. The
 * screenshot tests put ScreenShootDetect components beside the bridge, then either write a real
 * file into a watched folder or call the bridge directly. Both need a few app steps between
 * creating the components and triggering them.
 */
#include <fstream>
#include <thread>

#include "engine/io/DataFolder.h"
#include "MobileFixture.h"
#include "services/mobile/BrakmoorShare.h"

namespace mobile_test {
namespace {

namespace fs = std::filesystem;

// Directory order is unspecified, so comparing the result with a list is only reliable for one
// file at most. The iterator throws if the data folder does not exist.
std::vector<fs::path> ShareFiles() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(engine::DataFolder::Path()))
        if (BrakmoorShare::IsShareFileName(e.path().filename().string())) out.push_back(e.path());
    return out;
}

// Binary mode and stream-buffer iterators keep zero bytes, blanks and line ends as they are. A
// file that cannot be opened reads as an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

using ShareTest = MobileFixture;

TEST_F(ShareTest, TextsAndLinksGoAsOneText) {
    BrakmoorShare::ShareText("Join my room 4711");
    BrakmoorShare::ShareURLWithText("Try this course", "https://example.test/c?id=3");
    BrakmoorShare::ShareURLWithText("", "https://example.test/r");  // no text: begins with the blank
    auto shared = share->Shared();
    ASSERT_EQ(shared.size(), 3u);
    const std::vector<std::string> expected = {"Join my room 4711", "Try this course https://example.test/c?id=3",
                                               " https://example.test/r"};
    for (size_t i = 0; i < shared.size(); ++i) {
        EXPECT_EQ(shared[i].texts, std::vector<std::string>{expected[i]});
        EXPECT_TRUE(shared[i].files.empty());
    }
}

TEST_F(ShareTest, EachPictureGetsItsOwnFileAndEarlierOnesGoAtTheNextShare) {
    const std::string first("\xFF\xD8\xFF\x00first", 9);
    ASSERT_TRUE(BrakmoorShare::ShareImage(first));
    ASSERT_TRUE(BrakmoorShare::ShareImage(std::string("second")));  // same minute and second, surely
    auto shared = share->Shared();
    ASSERT_EQ(shared.size(), 2u);
    ASSERT_EQ(shared[0].files.size(), 1u);
    ASSERT_EQ(shared[1].files.size(), 1u);
    EXPECT_TRUE(shared[0].texts.empty());
    // Two shares within the same second must still differ in name, or the second would overwrite a
    // picture the receiving app may still be reading.
    EXPECT_NE(shared[0].files[0], shared[1].files[0]);
    EXPECT_EQ(shared[1].files[0].parent_path(), engine::DataFolder::Path());
    // Only the newer file is left: the second share removed the first one's file, not its own.
    EXPECT_EQ(ShareFiles(), std::vector<fs::path>{shared[1].files[0]});
    EXPECT_EQ(Read(shared[1].files[0]), "second");
    const std::string name = shared[0].files[0].filename().string();
    EXPECT_TRUE(name.rfind("share", 0) == 0 && name.ends_with(".jpg")) << name;

    // A picture of the old naming left from an earlier run goes at start-up.
    std::ofstream(engine::DataFolder::File("share0507.jpg")) << "old";
    // This name also begins with "share" and ends in ".jpg", so it shows that the clean-up needs
    // more than prefix and extension to match.
    std::ofstream(engine::DataFolder::File("shared-notes.jpg")) << "not ours";
    BrakmoorShare::RemoveShareFiles();
    EXPECT_TRUE(ShareFiles().empty());
    EXPECT_TRUE(fs::exists(engine::DataFolder::File("shared-notes.jpg")));
}

TEST_F(ShareTest, PictureThatCannotBeWrittenSharesNothing) {
    // A plain file stands where the folder should be, so no file can be created beneath it,
    // whatever rights the test runs with.
    const fs::path blocked = engine::DataFolder::File("not-a-folder");
    std::ofstream(blocked) << "x";
    engine::DataFolder::SetPath(blocked);
    EXPECT_FALSE(BrakmoorShare::ShareImage(std::string("bytes")));
    // Puts the usable folder back before the fixture is torn down.
    engine::DataFolder::SetPath(blocked.parent_path());
    EXPECT_TRUE(share->Shared().empty());
}

using ScreenshotTest = MobileFixture;

TEST_F(ScreenshotTest, EachDetectorShowsOneToastPerScreenshot) {
    engine::TempDataFolder shots;  // also the data folder from here on; only the screenshots matter
    const fs::path folder = shots.Path() / "Screenshots";
    MobileServices::ScreenshotFolderSource = [folder] { return folder; };
    AddBridge();
    engine::GameObject::Create("Detect A")->AddComponent<ScreenShootDetect>();
    engine::GameObject::Create("Detect B")->AddComponent<ScreenShootDetect>();
    h.Step();
    h.Step();
    ASSERT_EQ(GameEntry::MobileCallBack.Get()->Shoot.Count(), 2u);
    // The storage permission was asked for once per set-up.
    EXPECT_EQ(permissions->Requests(), (std::vector<std::string>(2, "android.permission.READ_EXTERNAL_STORAGE")));

    // An ofstream does not create directories, so the folder has to exist by now; otherwise
    // nothing is written and the wait below runs out.
    std::ofstream(folder / "Screenshot from 2026-12-27.png") << "png";
    ASSERT_TRUE(h.PumpUntil([&] { return notifier->Shown().size() >= 2; }, 5));
    // The wait ends at the second toast, so a surplus third one would only show up in this extra
    // time.
    h.RunFor(0.2);
    auto shown = notifier->Shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& n : shown) EXPECT_EQ(n.title, "<Screenshot behavior detected>");
}

TEST_F(ScreenshotTest, DestroyedDetectorNoLongerAnswers) {
    std::vector<std::string> toasts;
    MobileCallBackComponent::CreateNativeCallObject = [&](MobileCallBackComponent&) {
        return std::make_unique<FakeNativeCallObject>(toasts);
    };
    auto* bridge = AddBridge();
    auto* detect = engine::GameObject::Create("Detect")->AddComponent<ScreenShootDetect>();
    h.Step();
    h.Step();
    // Calls the bridge directly, with no file involved, so only the link between bridge and
    // detector is tested.
    bridge->Shooting("Shoot");
    EXPECT_EQ(toasts, std::vector<std::string>{"<Screenshot behavior detected>"});
    engine::GameObject::Destroy(detect->gameObject());
    // The step lets the destruction take effect before the bridge is called again.
    h.Step();
    bridge->Shooting("Shoot");
    // Still the one toast from before the destruction; a detector left registered would have made
    // it two.
    EXPECT_EQ(toasts.size(), 1u);
}

}  // namespace
}  // namespace mobile_test
