#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace fw {
class BaseComponent;
class DataNodeComponent;
class EventComponent;
class ProcedureComponent;
class ResourceComponent;
class SettingComponent;
class WebRequestComponent;
}  // namespace fw
namespace Morvexa {
class PoseControlComponent;
}
namespace backend {
struct ImageResponseData;
struct ResponseData;
}  // namespace backend
class MorvexaUIComponent;
class BuiltinDataComponent;
class UIStack;
class VideoManager;
class UserDataConfigComponent;
class BluetoothComponent;
class WebSocketMessageComponent;
class ReplayCameraComponent;
class MobileCallBackComponent;
class AgoraEngineComponent;

// The application root of each main scene. When its object starts it looks
// up every framework component and then every app component once and
// publishes them here. The handles read as null once their component is
// gone (after a framework shutdown) and until the next scene's root starts.
class GameEntry : public engine::Component {
public:
    // Framework components.
    static inline engine::Weak<fw::BaseComponent> Base;
    static inline engine::Weak<fw::DataNodeComponent> DataNode;
    static inline engine::Weak<fw::EventComponent> Event;
    static inline engine::Weak<fw::ProcedureComponent> Procedure;
    static inline engine::Weak<fw::ResourceComponent> Resource;
    static inline engine::Weak<fw::SettingComponent> Setting;
    static inline engine::Weak<MorvexaUIComponent> UI;
    static inline engine::Weak<fw::WebRequestComponent> WebRequest;
    static inline engine::Weak<BuiltinDataComponent> BuiltinData;

    // App components.
    static inline engine::Weak<::UIStack> UIStack;
    static inline engine::Weak<VideoManager> Video;
    static inline engine::Weak<UserDataConfigComponent> UserData;
    static inline engine::Weak<BluetoothComponent> BlueTooth;
    static inline engine::Weak<WebSocketMessageComponent> WebSocket;
    static inline engine::Weak<Morvexa::PoseControlComponent> PoseControl;
    static inline engine::Weak<ReplayCameraComponent> ReplayCamera;
    static inline engine::Weak<MobileCallBackComponent> MobileCallBack;
    static inline engine::Weak<::AgoraEngineComponent> AgoraEngineComponent;

    // The app components live in areas above this one; the app's scenes set
    // this to publish them (after the framework's own).
    static inline std::function<void()> PublishAppComponents;

    // The text of `key` in the current language (the key itself without a
    // text); the user data store plugs its table in.
    static std::string GetLocalText(const std::string& key);
    static inline std::function<std::string(const std::string&)> LocalTextSource;

    // These print nothing; code that wants a line in the log writes it there.
    static void Log(const std::string&) {}
    static void LogInfo(const std::string&) {}
    static void LogWarning(const std::string&) {}
    static void LogError(const std::string&) {}

    // Sharing. The share sheet and the share-picture calls are plugged in by
    // the areas that own them.
    struct ShareServices {
        std::function<void(const std::string& text, const std::string& url)> shareURLWithText;
        std::function<void(const std::string& bytes)> shareImage;
        std::function<std::string()> courseDetailsShareURL;
        std::function<std::string()> pkRoomShareURL;
        // (call name, arguments, success, failure): the share-picture server calls.
        std::function<void(const std::string& call, const std::vector<std::string>& args,
                           std::function<void(const backend::ImageResponseData&)> ok,
                           std::function<void(const backend::ResponseData&)> fail)>
            requestSharePicture;
        // (clip file, album, name, answer ok): stores a copy of a video in
        // the gallery; the answer comes on the main thread.
        std::function<void(const std::string& file, const std::string& album, const std::string& name,
                           std::function<void(bool ok)> answer)>
            saveVideoToGallery;
    };
    static inline ShareServices Share;

    static void ShareCourse(const std::string& courseName, const std::string& courseUuid);
    static std::string SharePkRoom(const std::string& roomCode, const std::string& inviter,
                                   const std::string& inviterUuid, const std::string& inviterRole);
    static void SharePictureBySettleIntelligentModelData(const std::string& videoPlayUuid, const std::string& shareKey);
    static void SharePictureByUserData();
    static void SharePictureByUserHistoryData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd);
    static void SharePictureByUserTimeRankingData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd);
    static void ShareImage(const backend::ImageResponseData& reply);
    static void GetImageFail(const backend::ResponseData& reply);

    // Looks up the framework components (and calls PublishAppComponents).
    static void PublishAll();
    static void ClearAll();

    void Start() override;
    void OnDestroy() override;
};
