/*
 * Builds the app's four scenes and joins modules that reach each other only through function
 * hooks. RegisterAppScenes sets the hooks first, then registers the page templates in an order
 * that matters, and last registers one builder for each scene. When a scene is loaded, its builder
 * calls BuildCommon for the camera, the framework root and the app's components, then adds the
 * scene's own procedures and names the entrance. The hooks that need user data look up the store
 * through GameEntry when they are called, so they cope with a scene that has none.
 */
#include "shell/scenes/AppScenes.h"
#include "training/fitness/ShowSearchCourseUI.h"
#include "training/home/HomeTemplates.h"
#include "training/results/ResultsPages.h"
#include "games/hub/GameScenes.h"
#include "games/hub/HubPages.h"

#include "account/login/LoginProcedure.h"
#include "account/login/LoginTemplates.h"
#include "account/feedback/FeedbackPages.h"
#include "account/help/HelpPages.h"
#include "account/messages/MessagePages.h"
#include "account/records/RecordPages.h"
#include "account/records/SettlementPages.h"
#include "account/settings/SettingPages.h"
#include "account/login/LogoutListen.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/push/WebSocketMessageComponent.h"
#include "battle/lobby/BattleLobbyPages.h"
#include "battle/room/AgoraEngineComponent.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Input.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "framework/Framework.h"
#include "framework/ProcedureComponent.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "services/mobile/BrakmoorShare.h"
#include "services/mobile/MobileCallBackComponent.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "services/onlinetime/BuriedPoint.h"
#include "services/push/MobPush.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "services/analytics/UserInfoBPM.h"
#include "shell/BrakmoorTool.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/lists/FixedLists.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"
#include "training/workout/WorkoutTemplates.h"
#include "training/cinema/ARCoachPages.h"
#include "shell/scenes/Procedures.h"
#include "shell/scenes/ShellForms.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"
#include "shell/h5/H5UIView.h"
#include "framework/ResourceComponent.h"
#include "framework/WebRequestComponent.h"
#include "shell/resources/HttpResourceUpdater.h"
#include "shell/resources/ResourceProcedures.h"
#include "platform/http/CurlHttpClient.h"
#include "engine/io/DataFolder.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"
#include "training/details/CourseResolveC04.h"
#include "training/details/DetailsStandIns.h"
#include "training/modes/D01_Form.h"
#include "training/video/VideoManager.h"
#include "training/replay/ReplayCameraView.h"
#include "training/replay/ReplayRecordVideo.h"
#include "engine/audio/AudioListener.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "platform/system/Gallery.h"
#include "services/playlog/PlayLogOutbox.h"

namespace {

// Captured by each scene's builder; it decides both which components BuildCommon creates and which
// procedures are added.
enum class SceneKind { Start, Login, Main, GameMenu };

// Hands the socket its user data as call-backs. The store is looked up in each call and no pointer
// to it is captured, so the socket holds no reference that could outlive the store.
void WireSocket(WebSocketMessageComponent& socket) {
    socket.userData.GetLoginToken = []() -> std::optional<std::string> {
        auto* store = GameEntry::UserData.Get();
        auto login = store ? store->GetUserLoginData() : std::nullopt;
        // A record with an empty token counts as not logged in: the socket gets nullopt, not an
        // empty string. The uuid below is treated the same way.
        if (!login || login->token.empty()) return std::nullopt;
        return login->token;
    };
    socket.userData.GetUserUuid = []() -> std::optional<std::string> {
        auto* store = GameEntry::UserData.Get();
        auto info = store ? store->GetUserInfo() : std::nullopt;
        if (!info || info->userInfo.uuid.empty()) return std::nullopt;
        return info->userInfo.uuid;
    };
    // Folds the store's separate success and failure call-backs into one bool. Without a store,
    // done(false) runs before this call returns, so a caller must have its state ready before it
    // asks.
    socket.userData.InitSysConfigta = [](std::function<void(bool)> done) {
        auto* store = GameEntry::UserData.Get();
        if (!store) return done(false);
        store->InitSysConfigta([done] { done(true); }, [done] { done(false); });
    };
    socket.userData.InitUserData = [](std::function<void(bool)> done) {
        auto* store = GameEntry::UserData.Get();
        if (!store) return done(false);
        store->InitUserData([done] { done(true); }, [done] { done(false); });
    };
}

// Creates the objects for the given kind and returns the procedure component, still without
// procedures; the caller adds them and sets the entrance. The component is searched for under the
// root just built, because the framework's components are not in the registry yet at this point.
fw::ProcedureComponent* BuildCommon(SceneKind kind) {
    auto* camera = engine::GameObject::Create("Main Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<engine::AudioListener>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    fw::FrameworkOptions options;
    // Makes the framework's UI component a MorvexaUIComponent, the type UIGroupSetup looks up
    // later. It has to be set before BuildFramework, which receives the options.
    options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
        auto* ui = go.AddComponent<MorvexaUIComponent>();
        return ui;
    };
    engine::GameObject* root = fw::BuildFramework(options);
    engine::GameObject* app = engine::GameObject::Create("Brakmoor", root);
    engine::GameObject::Create("Builtin Data", app)->AddComponent<BuiltinDataComponent>();
    // Start gets only Builtin Data from the app's own components. Hooks that run there must
    // therefore manage without a toast stack or a user data store.
    if (kind != SceneKind::Start) {
        engine::GameObject::Create("UIStack", app)->AddComponent<UIStack>();
        engine::GameObject::Create("User Data", app)->AddComponent<UserDataConfigComponent>();
    }
    // These components exist in Main alone, apart from Pose Control, which the GameMenu builder
    // adds for itself. Code that also runs in Login or GameMenu cannot count on Bluetooth, the
    // socket, video or the room layer.
    if (kind == SceneKind::Main) {
        auto* belt = engine::GameObject::Create("Bluetooth", app)->AddComponent<BluetoothComponent>();
        belt->getLocalText = [](const std::string& key) { return GameEntry::GetLocalText(key); };
        // Without a UIStack the text is dropped without notice.
        belt->showToast = [](const std::string& text) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(text);
        };
        // Sent without call-backs: neither success nor failure of the request comes back to the
        // Bluetooth component.
        belt->insertHeartDeviceUse = [](const std::string& mac, const std::string& name) {
            MorvexaWebAPI::InsertHeartDeviceUse(mac, name, nullptr, nullptr);
        };
        auto* socket = engine::GameObject::Create("Web Socket", app)->AddComponent<WebSocketMessageComponent>();
        // Done while the scene is still being built, so the hooks are set before
        // ConnectWebSocketProcedure can run.
        WireSocket(*socket);
        engine::GameObject::Create("Pose Control", app)->AddComponent<Morvexa::PoseControlComponent>();
        // The phone's system ties: native call-backs and the screenshot
        // notice, the push set-up, online time and the cast bridge.
        engine::GameObject::Create("Mobile CallBack", app)->AddComponent<MobileCallBackComponent>();
        engine::GameObject::Create("ScreenShootDetect")->AddComponent<ScreenShootDetect>();
        engine::GameObject::Create(MobPushObjectName)->AddComponent<MobPushInItSDK>();
        engine::GameObject::Create("Online Time")->AddComponent<BuriedPoint_UseDuration>();
        ThirdPartySdkManager::Instance()->Init();
        // The course video player and the component every page plays through.
        auto* video = engine::GameObject::Create("Video", app);
        // The player and the manager share one object, and the player is already on it when the
        // manager is added.
        video->AddComponent<engine::FfmpegVideoPlayer>();
        video->AddComponent<VideoManager>();
        // The replay view (drawn only into its camera's texture) and the clip
        // recorder the workout pages hand to their replay scorer.
        auto* replayView = engine::GameObject::Create("Replay Camera", app)->AddComponent<ReplayCameraComponent>();
        BuildReplayCameraView(*replayView);
        engine::GameObject::Create("Replay Record", app)->AddComponent<ReplayRecordVideo>();
        // The room layer: logs in to the room service once the scene runs.
        engine::GameObject::Create("AgoraEngine", app)->AddComponent<AgoraEngineComponent>();
        // Invitation links: the find page once the room service is logged in.
        engine::GameObject::Create("DZ_DeepLinkAction", app)->AddComponent<DZ_DeepLinkAction>();
    }
    // Share pictures of the last run: whoever received them has had them.
    if (kind == SceneKind::Start) BrakmoorShare::RemoveShareFiles();
    // Created after the components above, so they are already in the scene when this one is added.
    // GameMenu's Pose Control follows later, from its builder.
    engine::GameObject::Create("GameEntry")->AddComponent<GameEntry>();
    return fw::FindFrameworkComponent<fw::ProcedureComponent>(root);
}

// Adds the UI group once the UI component is awake, before any procedure.
class UIGroupSetup : public engine::Component {
public:
    void Awake() override {
        // GameEntry::UI may still be empty when this wakes, so the registry is the second place to
        // look. The group is added only if it is missing, which makes a repeated call harmless.
        if (auto* ui = GameEntry::UI.Get() ? GameEntry::UI.Get() : fw::Registry::Get<MorvexaUIComponent>())
            if (!ui->HasUIGroup(MorvexaConfig::UIGroupName)) ui->AddUIGroup(MorvexaConfig::UIGroupName, 0);
    }
};

// The cast-permission pop-up's view of the cast bridge.
class CastBridge final : public IScreenCastBridge {
public:
    // With no bridge the setting counts as open, so the pop-up gets true; the two calls below then
    // do nothing.
    bool IsOpenSetting() const override {
        auto* bridge = ThirdPartySdkManager::Instance();
        return !bridge || bridge->IsOpenSetting;
    }
    void OpenCastPageTrue() override {
        if (auto* bridge = ThirdPartySdkManager::Instance()) bridge->OpenCastPageTrue();
    }
    void OpenSettings() override {
        if (auto* bridge = ThirdPartySdkManager::Instance()) bridge->OpenSettings();
    }
};

// The resource update mode's downloads (used only when the resource mode is
// not "package") and the framework web requests of the version check.
void WireResourceUpdates(fw::ProcedureComponent& procedures) {
    // The framework's components are not registered yet while the scene is
    // built: look them up under the framework root.
    engine::GameObject* root = procedures.gameObject();
    while (root && root->parent()) root = root->parent();
    auto* resource = fw::FindFrameworkComponent<fw::ResourceComponent>(root);
    auto* web = fw::FindFrameworkComponent<fw::WebRequestComponent>(root);
    auto* app = engine::App::Current();
    // All three are needed. If one is missing, neither the updater nor the web transport is set,
    // so the two are not left half wired.
    if (!resource || !web || !app) return;
    // One client serves both the resource downloads and the version check's requests; it is given
    // the app's queue.
    auto client = std::make_shared<platform::CurlHttpClient>(app->Queue());
    HttpResourceUpdater::Options options;
    options.folder = engine::DataFolder::File("resources");
    options.client = client;
    // The resource component receives the updater that holds this call-back. A weak handle avoids
    // a bare pointer back to the component and gives an empty prefix once the component is gone.
    engine::Weak<fw::ResourceComponent> weak(resource);
    // Read at each call and not copied now: the prefix is part of the version reply, and no
    // version check has run while the scene is being built.
    options.prefix = [weak] {
        auto* r = weak.Get();
        return r ? r->UpdatePrefixUri() : std::string();
    };
    resource->SetUpdater(std::make_shared<HttpResourceUpdater>(options));
    web->SetTransport(HttpWebRequestTransport(client));
}

// Fills hooks that are static and so outlast a single scene. For that reason the lambdas assigned
// here capture nothing from this function and find their targets when they are called.
void WireSeams() {
    // Assigns all these handles together, including those whose component the current scene did
    // not create. Users of a handle have to allow for null, as the hooks below do with UserData.
    GameEntry::PublishAppComponents = [] {
        GameEntry::UserData = fw::Registry::Get<UserDataConfigComponent>();
        GameEntry::BlueTooth = fw::Registry::Get<BluetoothComponent>();
        GameEntry::WebSocket = fw::Registry::Get<WebSocketMessageComponent>();
        GameEntry::PoseControl = fw::Registry::Get<Morvexa::PoseControlComponent>();
        GameEntry::MobileCallBack = fw::Registry::Get<MobileCallBackComponent>();
        GameEntry::ReplayCamera = fw::Registry::Get<ReplayCameraComponent>();
        GameEntry::Video = fw::Registry::Get<VideoManager>();
        GameEntry::AgoraEngineComponent = fw::Registry::Get<AgoraEngineComponent>();
    };
    // Only Main creates a VideoManager, so the glue can receive null in the other scenes.
    VideoDisplayGlue::Manager = []() -> IVideoManager* { return GameEntry::Video.Get(); };
    // The room layer's member dump, a developer key.
    AgoraEngineComponent::ReturnKeyDown = [] { return engine::Input::GetKeyDown(engine::KeyCode::Return); };
    // Without a store the key itself is the text: asking for "ok" then gives "ok", so a label
    // shows its key and is not blank.
    GameEntry::LocalTextSource = [](const std::string& key) {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetLocalization(key) : key;
    };
    Brakmoor::Tool::ClearUserLoginData = [] {
        if (auto* store = GameEntry::UserData.Get()) store->ClearUserLoginData();
    };
    // Reduces the backend's replies to plain strings: the download address on success, the message
    // on failure. Both call-backs are copied into the lambdas because the reply may arrive after
    // this function has returned.
    Brakmoor::Tool::SelectVersion = [](std::function<void(const std::string&)> ok,
                                       std::function<void(const std::string&)> fail) {
        MorvexaWebAPI::SelectVersion([ok](const backend::CheckVersion& reply) { ok(reply.data.androidUrl); },
                                     [fail](const backend::ResponseData& reply) { fail(reply.msg); });
    };
    MorvexaWebAPIProfile::UploadImage = &MorvexaWebAPIMessages::UploadImage;
    MorvexaOSA::DefaultWebImage = &BrakmoorExtension::SetWebImage;
    // Here an unknown user is an empty string, where the socket's hook answers nullopt.
    MorvexaWebAPIMessages::UserUuidSource = []() -> std::string {
        auto* store = GameEntry::UserData.Get();
        auto info = store ? store->GetUserInfo() : std::nullopt;
        return info ? info->userInfo.uuid : std::string();
    };
    // Copies the hook as it stands now, so this line must stay below the assignment of
    // UserUuidSource. Replacing UserUuidSource later would not change what the outbox uses.
    PlayLogOutbox::UserSource = MorvexaWebAPIMessages::UserUuidSource;
    GameEntry::Share.saveVideoToGallery = [](const std::string& file, const std::string& album,
                                             const std::string& name, std::function<void(bool)> answer) {
        // Created at the first save and kept for the rest of the process. Its second argument
        // posts work to the app's queue; when there is no current app, that work is dropped.
        static platform::DesktopGallery gallery(platform::DefaultVideoFolder(), [](std::function<void()> f) {
            if (auto* app = engine::App::Current()) app->Queue().Post(std::move(f));
        });
        // Passes on only the bool and drops the string. The test is needed because calling an
        // empty std::function throws.
        gallery.SaveVideo(file, album, name, [answer = std::move(answer)](bool ok, const std::string&) {
            if (answer) answer(ok);
        });
    };
    UserDataConfigComponent::ShowToastPop = [](const std::string& msg) {
        if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(msg);
    };
    GameEntry::Share.shareURLWithText = [](const std::string& text, const std::string& url) {
        BrakmoorShare::ShareURLWithText(text, url);
    };
    GameEntry::Share.shareImage = [](const std::string& bytes) { BrakmoorShare::ShareImage(bytes); };
    // Subscribed here and not in a scene builder, since a builder runs again whenever its scene is
    // loaded and would subscribe a second time.
    MobPushTool::ListenForLeavingAccount();
    BuriedPoint::ListenForLeavingAccount();
    MemberNumberPop_Call::Bridge = []() -> IScreenCastBridge* {
        // Static, so the returned pointer stays valid after the call. The bridge has no state of
        // its own, so one object can serve every pop-up.
        static CastBridge bridge;
        return &bridge;
    };
    BuriedUserInfo::GetUserInfo = []() -> std::optional<backend::UserInfoVO> {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetUserInfo() : std::nullopt;
    };
}

}  // namespace

void RegisterAppScenes(engine::App& app) {
    WireSeams();
    RegisterShellTemplates();
    RegisterLoginTemplates();
    RegisterWorkoutTemplates();
    H5UIView::RegisterTemplate();
    RegisterCourseCardTemplates();
    CourseDetailsC04::RegisterTemplate();
    CourseResolveC04::RegisterTemplate();
    D01_Form::RegisterTemplate();
    DetailsStandIns::Register();
    // The record pages the my page opens (before the settings area, whose
    // stand-ins fill only the paths still free).
    RegisterRecordListTemplates();
    RegisterSettlementTemplates();
    RegisterMessageTemplates();
    RegisterHelpTemplates();
    RegisterFeedbackTemplates();
    // Before the tab bar's stand-ins: the lobby is the battle tab.
    RegisterBattleLobbyTemplates();
    // Before the home templates: the settings area's "my" tab stand-in
    // (with its settings button) takes the place of the plain one.
    RegisterSettingTemplates();
    // Before the home templates too: the games hub takes the games tab's
    // stand-in's place.
    RegisterGamesHubTemplates();
    RegisterGameScenes(app);
    // The base page with the tab bar, the home tab and the course pages.
    RegisterHomeTemplates();
    RegisterFitnessTemplates();
    RegisterResultsTemplates();
    RegisterCinemaTemplates();
    // Two steps: build(kind) only returns a closure, and the closure creates the objects when the
    // scene is loaded. The inner lambda captures kind by value because the outer call has long
    // returned by then.
    auto build = [](SceneKind kind) {
        return [kind](engine::Scene&) {
            auto* procedures = BuildCommon(kind);
            engine::GameObject::Create("UI Group Setup")->AddComponent<UIGroupSetup>();
            switch (kind) {
                case SceneKind::Start:
                    procedures->AddProcedure<StartScreenProcedure>();
                    procedures->AddProcedure<ProcedureLaunch>();
                    // The entrance names a procedure added above. ProcedureLaunch is not started
                    // from here; it is reached only if another procedure changes to it.
                    procedures->SetEntrance<StartScreenProcedure>();
                    break;
                case SceneKind::Login:
                    procedures->AddProcedure<LoginProcedure>();
                    procedures->SetEntrance<LoginProcedure>();
                    // Login alone gets the update chain, so it is also the only scene whose
                    // updater and web transport are wired. The wiring walks up from the procedure
                    // component to the root, which needs the framework tree BuildCommon has built.
                    AddResourceProcedures(*procedures);
                    WireResourceUpdates(*procedures);
                    break;
                case SceneKind::Main:
                    procedures->AddProcedure<InitUserDataProcedure>();
                    procedures->AddProcedure<ConnectWebSocketProcedure>();
                    procedures->AddProcedure<ShowUIProcedure>();
                    // Sets only where Main begins. The order in which the procedures were added
                    // does not start the other two; they run when a procedure changes to them.
                    procedures->SetEntrance<InitUserDataProcedure>();
                    engine::GameObject::Create("MainLoading")->AddComponent<MainLoading>();
                    AddDeepLinkComponents(*engine::GameObject::Create("DeepLinks"));
                    // Only here: in "Login" the probe of a logged-out record
                    // is answered 401, which is no reason for a pop-up.
                    engine::GameObject::Create("LogoutListen")->AddComponent<LogoutListen>();
                    break;
                // BuildCommon creates Pose Control for Main only, so the one made here is the
                // scene's single instance.
                case SceneKind::GameMenu:
                    // The games without the app's pages: the pose and the menu.
                    engine::GameObject::Create("Pose Control")->AddComponent<Morvexa::PoseControlComponent>();
                    procedures->AddProcedure<IntoGameMenuProcedure>();
                    procedures->SetEntrance<IntoGameMenuProcedure>();
                    break;
            }
        };
    };
    // Only stores the builders. Loading "Login", for example, then runs BuildCommon with
    // SceneKind::Login, which creates Builtin Data, UIStack and User Data but skips the Main
    // block; after that come the UI group set-up, LoginProcedure and the five resource procedures.
    app.Scenes().Register("Start", build(SceneKind::Start));
    app.Scenes().Register("Login", build(SceneKind::Login));
    app.Scenes().Register("Main", build(SceneKind::Main));
    app.Scenes().Register(kGameMenuSceneName, build(SceneKind::GameMenu));
}
