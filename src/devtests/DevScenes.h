#pragma once

// The developer scenes: built in code, opened by no page, started with the
// app's --dev-scene NAME; --dev-panels adds the room test panels to a
// normal run.

#include <string>
#include <vector>

#include "devtests/Messaging.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace devtests {

struct DevOptions {
    // The messaging project's App ID and login token: launch options or
    // $MORVEXA_RTM_APP_ID / $MORVEXA_RTM_TOKEN, empty by default.
    std::string appId;
    std::string token;
    // The test room service the messaging sample posts its room to.
    std::string testRoomAddress = "http://127.0.0.1:8108";
};

// The scene names, in the order --dev-scene list prints them.
std::vector<std::string> DevSceneNames();
bool IsDevScene(const std::string& name);
// Registers every developer scene with the app's scene manager.
void RegisterDevScenes(engine::App& app, const DevOptions& options);
// Fills the empty fields of `options` from the environment.
void ReadDevEnvironment(DevOptions& options);

// The panels named in `list` ("RTMTest,RTCTest") on one object kept across
// scene loads; false (nothing made) when a name is unknown.
bool AddDevPanels(const std::string& list, std::string* unknown = nullptr);

// Builds the messaging sample into the active scene and returns its
// controller; the client comes from `makeClient` (tests give the in-process
// service's), by default the room service's over WebSockets.
io::agora::rtm::quickstart::MessageManager* BuildMessagingScene(
    const DevOptions& options, io::agora::rtm::quickstart::MessageManager::ClientFactory makeClient = {});

class MotionMatchControl;
// The swipe demo: a cube that a swipe slides, the hand path, poses from a
// stand-in hand that sweeps every 2 s.
MotionMatchControl* BuildSwipeScene();
class DrawLine;
// The rasteriser's 640 x 480 picture in the middle of the screen.
DrawLine* BuildDrawingScene();
class Scroll;
// The inertial scroll view over 30 rows; returns the view.
Scroll* BuildScrollScene();

}  // namespace devtests
