/*
 * Developer components that save, browse and load poses. SavePhotoSSI subscribes to pose events
 * after a delay, keeps the pose of the latest event, hands it to the bone drawer and writes it out
 * on a key press. ShowFilePhotoSSI steps through stored texts and parses the selected one on each
 * update, while DrawPhotoSSI and DrawVideoSSI load their data once on start.
 */
#include "pose/devtools/PoseTools.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"

namespace {

constexpr const char* Channel = "PoseTools";

// Subscribe and Unsubscribe each get a freshly built handler, so both must bind the same object
// and method for the second to match the first.
fw::EventHandler Handler(SavePhotoSSI* self) { return fw::EventHandler::Bind(self, &SavePhotoSSI::OnCatchPose); }

}  // namespace

// --- SavePhotoSSI ---

void SavePhotoSSI::Awake() { SaveDirectory = engine::DataFolder::File("PhotoSSI"); }

void SavePhotoSSI::Start() { StartCoroutine(StartRoutine()); }

engine::Routine SavePhotoSSI::StartRoutine() {
    co_await engine::WaitSeconds(3);
    PoseAccess::Init(false);
    PoseAccess::Subscribe(OnCatchPoseEvent::EventId(), Handler(this));
    // Set only once the subscription exists: an object destroyed during the three-second wait has
    // nothing to unsubscribe.
    s = true;
}

void SavePhotoSSI::OnDestroy() {
    if (s) PoseAccess::Unsubscribe(OnCatchPoseEvent::EventId(), Handler(this));
    s = false;
}

void SavePhotoSSI::Update() {
    if (auto* image = RawImage.Get()) {
        auto live = PoseAccess::CameraTexture();
        // An empty camera texture leaves the image as it is, and an unchanged one is not set
        // again.
        if (live && image->texture() != live) image->set_texture(live);
    }
    auto* app = engine::App::Current();
    PoseAccess::GetPose(app ? static_cast<float>(app->time().time) : 0.0f);
    if (PoseKeys::GetKeyDown(PoseKey::Space)) SavePose2File();
}

void SavePhotoSSI::OnCatchPose(const void*, fw::GameEventArgs& e) {
    // The cast is unchecked, so this handler must only be subscribed under OnCatchPoseEvent's id.
    auto& pose = static_cast<OnCatchPoseEvent&>(e);
    engine::Log::Debug("2", Channel);
    // An event without a pose also replaces the kept one: nothing new is drawn, and a save then
    // writes "null".
    PhotoSSIData = pose.PhotoSSI;
    if (PhotoSSIData)
        if (auto* d = drawbones.Get()) d->Draw(&PhotoSSIData->keypoints, true, true);
}

std::string SavePhotoSSI::FileNameNow() {
    using namespace std::chrono;
    // 100 ns steps from 1601-01-01 to 1970-01-01.
    constexpr long long EpochOffset = 116444736000000000LL;
    // One second after the start of 1970 gives 10000000 steps plus the offset, 116444736010000000.
    long long ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + EpochOffset;
    return "PhotoSSI_" + std::to_string(ticks) + ".txt";
}

std::filesystem::path SavePhotoSSI::SavePose2File() { return SavePose2File(FileNameNow()); }

std::filesystem::path SavePhotoSSI::SavePose2File(const std::string& fileName) {
    std::error_code ec;
    // The error code keeps this call from throwing; a folder that could not be made shows up when
    // the file fails to open.
    std::filesystem::create_directories(SaveDirectory, ec);
    auto file = SaveDirectory / fileName;
    std::string text = PhotoSSIData ? PhotoSSIData->ToJsonString() : std::string("null");
    // "x": fails when the name exists, so nothing is ever overwritten.
    std::FILE* out = std::fopen(file.string().c_str(), "wbx");
    if (!out) {
        engine::Log::Error("could not write a new pose file: " + file.string(), Channel);
        return {};
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose writes out what is still buffered, so its result counts too. It stands before the &&
    // so that the file is closed even after a short write.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        engine::Log::Error("could not write a new pose file: " + file.string(), Channel);
        return {};
    }
    engine::Log::Debug("寫入PhotoSSI文件成功:" + file.string(), Channel);
    return file;
}

// --- ShowFilePhotoSSI ---

void ShowFilePhotoSSI::Update() {
    if (ssifile.empty()) return;
    int count = static_cast<int>(ssifile.size());
    if (PoseKeys::GetKeyDown(PoseKey::RightArrow)) ++ShowIndex;
    if (PoseKeys::GetKeyDown(PoseKey::LeftArrow)) --ShowIndex;
    // The remainder of a negative number is negative in C++, hence the added count: with 3 texts,
    // -1 gives (-1 + 3) % 3 = 2, the last one, and 3 gives 0.
    ShowIndex = ((ShowIndex % count) + count) % count;
    auto pose = Morvexa::PhotoSSIData::Parse(ssifile[static_cast<size_t>(ShowIndex)]);
    if (pose)
        if (auto* d = drawbones.Get()) d->Draw(&pose->keypoints, true, true);
}

// --- DrawPhotoSSI ---

void DrawPhotoSSI::Start() {
    if (!textAsset.empty()) PhotoSSIData = Morvexa::PhotoSSIData::Parse(textAsset);
}

// --- DrawVideoSSI ---

void DrawVideoSSI::Awake() { path = engine::Resources::DefaultRoot() / "ssi.data"; }

void DrawVideoSSI::Start() {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::Error("cannot read the pose track " + path.string(), Channel);
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    SSIData = Morvexa::SSIData::CreateSSIData(text.str());
    // CreateSSIData leaves positions in pixels, so they are scaled here, once per load: (320, 240)
    // becomes (0.5, 0.5). The angle rows and the gravity keep their values.
    for (auto& [key, frame] : SSIData.Data)
        for (auto& p : frame.keypoints) {
            p.Position.x /= 640.0f;
            p.Position.y /= 480.0f;
        }
}

// --- CatchExample ---

void CatchExample::Awake() { Catch1.Reset(this); }

void CatchExample::Update() {
    if (!PoseKeys::GetKeyDown(PoseKey::Return)) return;
    std::vector<std::vector<float>> grid(10, std::vector<float>(2, 0.0f));
    auto back = nlohmann::json::parse(nlohmann::json(grid).dump()).get<std::vector<std::vector<float>>>();
    (void)back;
}
