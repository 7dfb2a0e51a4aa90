#include "shell/startup/AppStartup.h"

#include <memory>

#include "battle/room/AgoraEngineComponent.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "pose/capture/NoCameraSource.h"
#include "pose/capture/PoseTrackingTemplate.h"
#include "pose/pointer/PoseAccess.h"
#include "services/analytics/AnalyticsSdk.h"
#include "shell/scenes/AppScenes.h"

std::string ComposeApp(engine::App& app, const AppStartupOptions& options) {
    if (options.analytics) AnalyticsSdk::Start(std::make_shared<platform::JsonLinesAnalytics>());
    // The camera pose comes from the pose models, or from the sample
    // course's recorded user where no camera or no models are to be had.
    Morvexa::PoseTrackingSetup pose;
    if (Morvexa::OfferSyntheticCameraWhenNone())
        engine::Log::Info("no capture device: the front camera is a synthetic picture");
    const auto track = options.replayTrack.empty()
                           ? std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample/user_landmarks.json"
                           : options.replayTrack;
    std::string choice = Morvexa::ChooseDetector(pose, options.detector, track, options.poseThreads);
    engine::Log::Info(choice);
    Morvexa::RegisterPoseTrackingTemplate(pose);
    // The pose tools and games poll the keyboard (Return, Space, arrows).
    PoseKeys::UseEngineKeys();
    AgoraEngineComponent::MicrophoneInput = options.microphone;
    RegisterAppScenes(app);
    if (options.beforeFirstScene) options.beforeFirstScene(app);
    app.Scenes().LoadScene(!options.firstScene.empty() ? options.firstScene
                           : options.gameMenu           ? kGameMenuSceneName
                                                        : kStartSceneName);
    return choice;
}
