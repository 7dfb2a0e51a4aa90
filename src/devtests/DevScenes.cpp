/*
 * Builds the developer scenes out of game objects in code. RegisterDevScenes ties names to builder
 * functions for the scene manager; a builder starts from BaseCanvas, places its objects, connects
 * components by pointer and returns the main one so that a caller can drive it. The messaging
 * scene also needs DevOptions, which are copied at registration, so ReadDevEnvironment has to run
 * before that. AddDevPanels is independent of the scenes: it puts test panels on an object that
 * survives scene loads.
 */
#include "devtests/DevScenes.h"

#include <cstdlib>
#include <sstream>

#include "devtests/Messaging.h"
#include "devtests/DrawLine.h"
#include "devtests/RoomPanels.h"
#include "devtests/Scroll.h"
#include "devtests/Swipe.h"
#include "pose/overlay/LineRenderer.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "platform/room/RoomServiceConfig.h"
#include "platform/room/RoomSocket.h"

namespace devtests {

namespace quick = io::agora::rtm::quickstart;

namespace {

const engine::Color kInk{0.1f, 0.1f, 0.12f, 1};

// Distances are taken from the parent's top left corner with y counted downwards: anchors and
// pivot sit at that corner, and y is negated because the canvas's y axis points up. TopLeft(go,
// 420, 30, 160, 44) covers x 420 to 580 and 30 to 74 below the top.
engine::RectTransform* TopLeft(engine::GameObject* go, float x, float y, float w, float h) {
    auto* rt = engine::EnsureRectTransform(go);
    rt->SetPlacement({0, 1}, {0, 1}, {w, h}, {x, -y});
    rt->set_pivot({0, 1});
    return rt;
}

// The text stretches with its parent and stays 12 units narrower, so in a 360 wide field it is 348
// wide. It takes no raycasts, which leaves clicks to the field or button behind it.
engine::Text* AddText(engine::GameObject* parent, const std::string& name, const std::string& text, int size,
                      engine::TextAnchor anchor) {
    auto* go = engine::GameObject::Create(name, parent);
    engine::EnsureRectTransform(go)->SetPlacement({0, 0}, {1, 1}, {-12, 0}, {0, 0});
    auto* t = go->AddComponent<engine::Text>();
    t->raycastTarget = false;
    t->set_text(text);
    t->set_fontSize(size);
    t->set_alignment(anchor);
    t->set_color(kInk);
    return t;
}

engine::InputField* AddField(engine::GameObject* canvas, const std::string& name, const std::string& hint, float x,
                             float y, float w) {
    auto* go = engine::GameObject::Create(name, canvas);
    TopLeft(go, x, y, w, 44);
    go->AddComponent<engine::Image>()->set_color(engine::Color{1, 1, 1, 1});
    auto* field = go->AddComponent<engine::InputField>();
    field->textComponent = AddText(go, "Text", "", 20, engine::TextAnchor::MiddleLeft);
    auto* placeholder = AddText(go, "Placeholder", hint, 20, engine::TextAnchor::MiddleLeft);
    placeholder->set_color(engine::Color{0.55f, 0.55f, 0.6f, 1});
    field->placeholder = placeholder;
    return field;
}

// The label is also the object's name, and BuildMessagingScene finds its buttons by that name, so
// a label changed there has to change in the matching wire call too.
engine::Button* AddButton(engine::GameObject* canvas, const std::string& label, float x, float y, float w) {
    auto* go = engine::GameObject::Create(label, canvas);
    TopLeft(go, x, y, w, 44);
    go->AddComponent<engine::Image>()->set_color(engine::Color{0.8f, 0.86f, 0.95f, 1});
    auto* button = go->AddComponent<engine::Button>();
    AddText(go, "Text", label, 20, engine::TextAnchor::MiddleCenter);
    return button;
}

// Reuses a camera and an event system that already exist, so a scene built beside a running one
// adds no second of either.
engine::GameObject* BaseCanvas(const std::string& name) {
    if (!engine::Camera::main()) {
        auto* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->backgroundColor = engine::Color{0.94f, 0.95f, 0.97f, 1};
    }
    if (!engine::EventSystem::current()) engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* canvas = engine::GameObject::Create(name);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    engine::EnsureRectTransform(canvas);
    return canvas;
}

// The default ClientFactory, run from MessageManager::Start. It gives null when there is no
// running app or the config does not load; the manager then works on without a client. The clock
// lambda keeps a plain pointer to the app, so the client must not outlive it.
std::unique_ptr<platform::RtmClient> RoomServiceClient(const std::string& appId) {
    auto* app = engine::App::Current();
    std::string error;
    auto config = platform::RoomServiceConfig::Load(&error);
    if (!app || !config) {
        engine::Log::Warning("no room service: " + error, "devtests");
        return nullptr;
    }
    return std::make_unique<platform::RtmClient>(platform::RtmClient::Options{
        appId, config->address, platform::BeastRoomSockets(app->Queue()),
        [app] { return app->time().realtimeSinceStartup; }});
}

}  // namespace

// IsDevScene checks against this list, while RegisterDevScenes spells the names out again; a new
// scene has to go into both.
std::vector<std::string> DevSceneNames() { return {"DevMessaging", "DevSwipe", "DevScroll", "DevDrawing"}; }

MotionMatchControl* BuildSwipeScene() {
    auto* canvas = BaseCanvas("Canvas");
    auto* cube = engine::GameObject::Create("Cube", canvas);
    engine::EnsureRectTransform(cube)->set_sizeDelta({120, 120});
    cube->AddComponent<engine::Image>()->set_color(engine::Color{0.2f, 0.45f, 0.9f, 1});
    auto* moveCube = cube->AddComponent<MoveCube>();
    moveCube->dis = 300;
    moveCube->duration = 0.6f;
    auto* lineObject = engine::GameObject::Create("HandPath", canvas);
    engine::EnsureRectTransform(lineObject);
    auto* renderer = lineObject->AddComponent<Morvexa::LineRenderer>();
    renderer->set_widthMultiplier(8);
    renderer->set_color(engine::Color{0.95f, 0.45f, 0.1f, 1});
    auto* line = lineObject->AddComponent<MotionLine>();
    line->XY = {960, 540};
    auto* control = engine::GameObject::Create("MotionMatchControl")->AddComponent<MotionMatchControl>();
    control->moveCube = moveCube;
    control->moveLeft.MotionLine = line;
    control->moveRight.MotionLine = line;
    control->gameObject()->AddComponent<SwipeFeeder>()->control = control;
    return control;
}

DrawLine* BuildDrawingScene() {
    auto* canvas = BaseCanvas("Canvas");
    auto* picture = engine::GameObject::Create("Picture", canvas);
    engine::EnsureRectTransform(picture)->set_sizeDelta({640, 480});
    // DrawLine::Start looks for the raw image on its own object, so both go on Picture. The 640 x
    // 480 size equals DrawLine's buffer, one canvas unit to a pixel.
    picture->AddComponent<engine::RawImage>();
    return picture->AddComponent<DrawLine>();
}

Scroll* BuildScrollScene() {
    auto* canvas = BaseCanvas("Canvas");
    auto* view = engine::GameObject::Create("Viewport", canvas);
    TopLeft(view, 340, 60, 600, 600);
    view->AddComponent<engine::Image>()->set_color(engine::Color{1, 1, 1, 1});
    view->AddComponent<engine::RectMask2D>();
    auto* content = engine::GameObject::Create("Content", view);
    // Anchored at the viewport's top: local y 0 shows the content's top.
    auto* contentRect = engine::EnsureRectTransform(content);
    // The width follows the viewport; the height must fit the rows: the last one starts at 10 + 60
    // * 29 = 1750 and is 50 high, ending at 1800. A different row count needs a different height.
    contentRect->SetPlacement({0, 1}, {1, 1}, {0, 1800}, {0, 0});
    contentRect->set_pivot({0.5f, 1});
    for (int i = 0; i < 30; ++i) {
        auto* row = engine::GameObject::Create("Row" + std::to_string(i), content);
        TopLeft(row, 10, 10 + 60.0f * static_cast<float>(i), 580, 50);
        row->AddComponent<engine::Image>()->set_color(i % 2 ? engine::Color{0.86f, 0.9f, 0.97f, 1}
                                                            : engine::Color{0.93f, 0.95f, 0.99f, 1});
        // Rows let pointer events through to the viewport's image, where the Scroll component
        // sits.
        row->GetComponent<engine::Image>()->raycastTarget = false;
        AddText(row, "Text", "Row " + std::to_string(i + 1), 22, engine::TextAnchor::MiddleLeft);
    }
    auto* scroll = view->AddComponent<Scroll>();
    scroll->viewport = engine::EnsureRectTransform(view);
    scroll->content = contentRect;
    scroll->scrollSensitivity = 1;
    return scroll;
}

bool IsDevScene(const std::string& name) {
    for (const auto& n : DevSceneNames())
        if (n == name) return true;
    return false;
}

void ReadDevEnvironment(DevOptions& options) {
    if (options.appId.empty())
        if (const char* v = std::getenv("MORVEXA_RTM_APP_ID")) options.appId = v;
    if (options.token.empty())
        if (const char* v = std::getenv("MORVEXA_RTM_TOKEN")) options.token = v;
    // The address has a non-empty default, so emptiness cannot show whether it was set: a
    // non-empty variable replaces whatever is there, and an empty one leaves it.
    if (const char* v = std::getenv("MORVEXA_TEST_ROOM_ADDRESS"); v && *v) options.testRoomAddress = v;
}

quick::MessageManager* BuildMessagingScene(const DevOptions& options, quick::MessageManager::ClientFactory makeClient) {
    auto* canvas = BaseCanvas("Canvas");
    auto* user = AddField(canvas, "UserName", "user name", 40, 30, 360);
    AddButton(canvas, "Login", 420, 30, 160);
    AddButton(canvas, "Logout", 600, 30, 160);
    auto* channel = AddField(canvas, "ChannelName", "channel", 40, 90, 360);
    AddButton(canvas, "Join", 420, 90, 160);
    AddButton(canvas, "Leave", 600, 90, 160);
    AddButton(canvas, "Members", 780, 90, 160);
    auto* channelMsg = AddField(canvas, "ChannelMessage", "channel message", 40, 150, 540);
    AddButton(canvas, "Send", 600, 150, 160);
    auto* peer = AddField(canvas, "PeerUser", "peer id", 40, 210, 200);
    auto* peerMsg = AddField(canvas, "PeerMessage", "peer message", 260, 210, 320);
    AddButton(canvas, "SendPeer", 600, 210, 160);

    auto* panel = engine::GameObject::Create("ChatPanel", canvas);
    TopLeft(panel, 40, 280, 900, 420);
    panel->AddComponent<engine::Image>()->set_color(engine::Color{1, 1, 1, 0.9f});
    auto* layout = panel->AddComponent<engine::VerticalLayoutGroup>();
    layout->set_childControlHeight(false);
    layout->set_childForceExpandHeight(false);
    // The template is a child of the canvas and not of the panel, so the layout does not place it
    // among the messages. It stays inactive; MessageDisplay activates the copies it makes.
    auto* prefab = engine::GameObject::Create("Line", canvas);
    engine::EnsureRectTransform(prefab)->set_sizeDelta({880, 16});
    auto* prefabText = prefab->AddComponent<engine::Text>();
    prefabText->set_fontSize(14);
    prefabText->raycastTarget = false;
    prefab->SetActive(false);

    auto* display = panel->AddComponent<quick::MessageDisplay>();
    display->chatPanel = panel;
    display->textPrefab = prefab;

    auto* managerObject = engine::GameObject::Create("MessageManager");
    managerObject->SetActive(false);  // its fields are set before it wakes
    auto* manager = managerObject->AddComponent<quick::MessageManager>();
    manager->appId = options.appId;
    manager->token = options.token;
    manager->testRoomAddress = options.testRoomAddress;
    manager->makeClient = makeClient ? std::move(makeClient) : quick::MessageManager::ClientFactory(RoomServiceClient);
    manager->userNameInput = user;
    manager->channelNameInput = channel;
    manager->channelMsgInputBox = channelMsg;
    manager->peerUserBox = peer;
    manager->peerMessageBox = peerMsg;
    manager->messageDisplay = display;
    engine::Weak<quick::MessageManager> m = manager;
    // The listener copies m and call because it runs after this function has returned, and m is
    // weak, so a click after the manager is destroyed does nothing. FindChild's result is used
    // unchecked: a name given here must be the label of a button made above.
    auto wire = [&](const char* name, void (quick::MessageManager::*call)()) {
        canvas->FindChild(name)->GetComponent<engine::Button>()->onClick.AddListener([m, call] {
            if (auto* mm = m.Get()) (mm->*call)();
        });
    };
    wire("Login", &quick::MessageManager::Login);
    wire("Logout", &quick::MessageManager::Logout);
    wire("Join", &quick::MessageManager::JoinChannel);
    wire("Leave", &quick::MessageManager::LeaveChannel);
    wire("Members", &quick::MessageManager::getmembers);
    wire("Send", &quick::MessageManager::SendMessageToChannel);
    wire("SendPeer", &quick::MessageManager::SendPeerMessage);
    // Waking comes after the wiring: Awake fills the two name fields from the saved values and
    // Start calls makeClient, so both need the members set above.
    managerObject->SetActive(true);
    return manager;
}

// The options are captured by value, because the builder may run after the caller's object is
// gone; later changes to that object do not reach the scene.
void RegisterDevScenes(engine::App& app, const DevOptions& options) {
    app.Scenes().Register("DevMessaging", [options](engine::Scene&) { BuildMessagingScene(options); });
    app.Scenes().Register("DevScroll", [](engine::Scene&) { BuildScrollScene(); });
    app.Scenes().Register("DevSwipe", [](engine::Scene&) { BuildSwipeScene(); });
    app.Scenes().Register("DevDrawing", [](engine::Scene&) { BuildDrawingScene(); });
}

// Checks the whole list before making anything, so "RTMTest,Foo" leaves no object behind and sets
// *unknown to Foo. Empty parts are skipped; spaces are not trimmed, so " RTCTest" is unknown. An
// empty list succeeds and makes the object with no panels. A name given twice adds its panel
// twice.
bool AddDevPanels(const std::string& list, std::string* unknown) {
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty()) continue;
        if (name != "RTMTest" && name != "RTCTest") {
            if (unknown) *unknown = name;
            return false;
        }
        names.push_back(name);
    }
    auto* go = engine::GameObject::Create("DevPanels");
    engine::GameObject::DontDestroyOnLoad(go);
    // The check above left two possible names, so else means RTCTest. A new panel needs a branch
    // here as well as a place in that check.
    for (const auto& name : names) {
        if (name == "RTMTest") go->AddComponent<RTMTest>();
        else go->AddComponent<RTCTest>();
    }
    return true;
}

}  // namespace devtests
