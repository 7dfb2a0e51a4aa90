// The developer pose recorder and viewers.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "pose/devtools/PoseTools.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they were written. A file that cannot be opened reads as empty
// text.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// All 20 keypoints share one spot, so x alone tells the tests which pose is on screen.
Morvexa::PhotoSSIDataPtr SamplePose(float x) {
    auto pose = std::make_shared<Morvexa::PhotoSSIData>();
    pose->strmp = "00:00:01:200";
    pose->keypoints.assign(20, Morvexa::KeyPoint({x, 0.25f, 0}, 0.9f));
    return pose;
}

// Runs the tools without a camera or keyboard: requests for poses are counted and refused, and key
// presses come from the fixture. DrawBones is built from two templates registered here, and its
// line positions are what the tests read back.
class PoseTools : public ::testing::Test {
protected:
    void SetUp() override {
        PoseAccess::InitOverride = [this](bool) { ++inits; };
        PoseAccess::GetPoseOverride = [this](float) {
            ++requests;
            // False means refused, so no pose arrives by itself; a test that needs one hands it to
            // the component directly.
            return false;
        };
        PoseKeys::KeyDownSource = [this](PoseKey k) { return down == k && pressed; };
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Templates::Register("Assets/Test/Line.prefab", [](engine::GameObject& root) {
            root.ReplaceTransform<engine::RectTransform>();
            root.AddComponent<Morvexa::LineRenderer>()->set_positionCount(2);
        });
        engine::Templates::Register("Assets/Test/Bones.prefab", [](engine::GameObject& root) {
            auto* rt = root.ReplaceTransform<engine::RectTransform>();
            rt->set_pivot({0, 0});
            // With the pivot at the corner, line positions run from 0 to 100 across and 0 to 200
            // up. The sides differ so that a mix-up of width and height would show.
            rt->set_sizeDelta({100, 200});
            root.AddComponent<Morvexa::DrawBones>()->LinePrefab = "Assets/Test/Line.prefab";
        });
        bones = engine::Templates::Instantiate("Assets/Test/Bones.prefab", canvas)->GetComponent<Morvexa::DrawBones>();
    }
    void TearDown() override {
        // The overrides and the key source are static and capture this fixture, so they must be
        // cleared before it is destroyed.
        PoseAccess::ResetOverrides();
        PoseKeys::KeyDownSource = nullptr;
        engine::Templates::Clear();
    }
    // Holds the key for exactly one frame, so one call means one step in a viewer or one save in
    // the recorder.
    void Press(PoseKey key) {
        down = key;
        pressed = true;
        app.Step();
        pressed = false;
    }

    // Declared before the app, so it is created first and destroyed after it.
    engine::TempDataFolder data;
    engine::App app;
    engine::GameObject* canvas = nullptr;
    Morvexa::DrawBones* bones = nullptr;
    int inits = 0, requests = 0;
    PoseKey down = PoseKey::Return;
    bool pressed = false;
};

TEST_F(PoseTools, RecorderStartsAfterThreeSecondsAndSavesTheLastPoseOnSpace) {
    auto* recorder = engine::GameObject::Create("Recorder")->AddComponent<SavePhotoSSI>();
    recorder->drawbones.Reset(bones);
    EXPECT_EQ(recorder->SaveDirectory, data.File("PhotoSSI"));
    // 2.9 s is just short of the three-second start, and the 0.2 s that follow cross it. Init must
    // have been called once by then, not once per frame.
    app.RunFor(2.9);
    EXPECT_FALSE(recorder->s);
    EXPECT_EQ(inits, 0);
    app.RunFor(0.2);
    EXPECT_TRUE(recorder->s);
    EXPECT_EQ(inits, 1);
    // The count covers the whole 3.1 s, including the wait before the start.
    EXPECT_GT(requests, 150);  // a request every frame (most refused)

    // Before any pose the save writes the JSON of none.
    engine::LogCapture log;
    Press(PoseKey::Space);
    ASSERT_TRUE(fs::exists(recorder->SaveDirectory));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(recorder->SaveDirectory)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("PhotoSSI_[0-9]{18}\\.txt")));
    // Saving without a pose still creates a file, holding the JSON word null.
    EXPECT_EQ(Read(files[0]), "null");
    EXPECT_TRUE(log.Contains("寫入PhotoSSI文件成功:" + files[0].string()));

    // A pose: kept, drawn mirrored both ways, saved as it came.
    auto* e = OnCatchPoseEvent::Create(SamplePose(0.2f), "00:00:01:200");
    recorder->OnCatchPose(nullptr, *e);
    // The event goes back to its pool here, so the recorder must have kept the pose itself, as the
    // next line checks.
    fw::ReferencePool::Release(e);
    ASSERT_TRUE(recorder->PhotoSSIData);
    EXPECT_NEAR(bones->_Lines[2]->GetPosition(0).x, 80, 1e-3);  // 100 - 0.2 * 100
    EXPECT_NEAR(bones->_Lines[2]->GetPosition(0).y, 150, 1e-3);  // 200 - 0.25 * 200
    auto saved = recorder->SavePose2File("PhotoSSI_1.txt");
    ASSERT_FALSE(saved.empty());
    auto back = Morvexa::PhotoSSIData::Parse(Read(saved));
    ASSERT_TRUE(back);
    // Mirroring belongs to the drawing only: the file holds x = 0.2 as received, not the mirrored
    // 0.8.
    EXPECT_EQ(back->keypoints, recorder->PhotoSSIData->keypoints);
    EXPECT_EQ(back->strmp, "00:00:01:200");
}

TEST_F(PoseTools, AnExistingFileIsNeverOverwritten) {
    auto* recorder = engine::GameObject::Create("Recorder")->AddComponent<SavePhotoSSI>();
    fs::create_directories(recorder->SaveDirectory);
    auto taken = recorder->SaveDirectory / "PhotoSSI_7.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // recorder tries the same name.
    std::ofstream(taken) << "keep me";
    recorder->PhotoSSIData = SamplePose(0.5f);
    engine::LogCapture log;
    // An empty path is how a failed save is reported, together with an error in the log.
    EXPECT_TRUE(recorder->SavePose2File("PhotoSSI_7.txt").empty());
    EXPECT_EQ(Read(taken), "keep me");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PhotoSSI_7.txt"));
}

TEST_F(PoseTools, ViewerStepsThroughTheFilesBothWaysAndWrapsRound) {
    auto* viewer = engine::GameObject::Create("Viewer")->AddComponent<ShowFilePhotoSSI>();
    viewer->drawbones.Reset(bones);
    app.Step();  // an empty list shows nothing and does not fail
    viewer->ssifile = {SamplePose(0.1f)->ToJsonString(), SamplePose(0.2f)->ToJsonString(), "not json",
                       SamplePose(0.4f)->ToJsonString()};
    // Undoes the mirroring, so a pose with x = 0.1 reads as 10 on the 100-wide area.
    auto shownX = [&] { return 100 - bones->_Lines[2]->GetPosition(0).x; };
    app.Step();
    EXPECT_NEAR(shownX(), 10, 1e-3);
    Press(PoseKey::LeftArrow);  // before the first comes the last
    EXPECT_EQ(viewer->ShowIndex, 3);
    EXPECT_NEAR(shownX(), 40, 1e-3);
    Press(PoseKey::RightArrow);  // after the last comes the first
    EXPECT_EQ(viewer->ShowIndex, 0);
    Press(PoseKey::RightArrow);
    EXPECT_NEAR(shownX(), 20, 1e-3);
    Press(PoseKey::RightArrow);  // a text that is no pose draws nothing
    EXPECT_EQ(viewer->ShowIndex, 2);
    // The index has moved on to the unreadable text, but the lines still show the pose before it,
    // 0.2.
    EXPECT_NEAR(shownX(), 20, 1e-3);
}

TEST_F(PoseTools, TrackViewerNormalisesThePixelTrackAndAMissingFileLeavesItEmpty) {
    auto assets = data.File("assets");
    fs::create_directories(assets);
    // Must come before the viewers are created, because the path is already set from this root
    // when the component is added.
    engine::Resources::SetDefaultRoot(assets);
    auto* missing = engine::GameObject::Create("Missing")->AddComponent<DrawVideoSSI>();
    EXPECT_EQ(missing->path, assets / "ssi.data");
    engine::LogCapture log;
    // The file is read during the step, not when the component is added; a missing one is logged
    // as an error and the track stays empty.
    app.Step();
    EXPECT_TRUE(missing->SSIData.Data.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ssi.data"));

    // Written only now, after the first viewer has failed to find it, and before the second one is
    // stepped.
    std::ofstream(assets / "ssi.data")
        << R"({"00:00:01:000": {"angle": [], "gravity": [0, 0], "humanid": "1", "keypoints": [[320, 240, 0.9], [64, 48, 1]]}})";
    auto* track = engine::GameObject::Create("Track")->AddComponent<DrawVideoSSI>();
    app.Step();
    // The root is a static setting. It is put back before the ASSERT lines, since one of them
    // failing would leave the test early and pass this root on to later tests.
    engine::Resources::SetDefaultRoot({});
    ASSERT_EQ(track->SSIData.Data.size(), 1u);
    const auto& kp = track->SSIData.Data.begin()->second.keypoints;
    ASSERT_EQ(kp.size(), 2u);
    // Pixels are divided by a 640 x 480 picture: 320 / 640 and 240 / 480 give 0.5, and 64 / 640
    // and 48 / 480 give 0.1.
    EXPECT_FLOAT_EQ(kp[0].Position.x, 0.5f);
    EXPECT_FLOAT_EQ(kp[0].Position.y, 0.5f);
    EXPECT_FLOAT_EQ(kp[1].Position.x, 0.1f);
    EXPECT_FLOAT_EQ(kp[1].Position.y, 0.1f);

    auto* photo = engine::GameObject::Create("Photo")->AddComponent<DrawPhotoSSI>();
    photo->textAsset = SamplePose(0.3f)->ToJsonString();
    app.Step();
    ASSERT_TRUE(photo->PhotoSSIData);
    // A saved pose already holds fractions of the picture, so this viewer keeps 0.3 as it stands
    // and does not divide again.
    EXPECT_FLOAT_EQ(photo->PhotoSSIData->keypoints[0].Position.x, 0.3f);
}

}  // namespace
