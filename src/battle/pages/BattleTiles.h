#pragma once

// One room member on the battle screens: a battler's tile (live picture,
// name, avatar, owner badge, score, microphone icon and the "MuteUser"
// button the pages handle), a watcher's entry, and the picture object's
// choice between the own camera and a remote video view.

#include <cstdint>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "framework/Event.h"
#include "platform/room/RtcEngine.h"

class VideoSurface;

// On a tile's picture object: the own user sees the pose camera's picture
// drawn straight into the image; another user's picture comes from the room
// layer's video view on the same object, turned for the sender's platform.
class ShowLocalUser : public engine::Component {
public:
    engine::Weak<engine::RawImage> rawImage;

    void SetUserID(int userID);
    // Applied once to the video view's scale when the peer's platform is known.
    void SetImageVerticalMirror(int otherDevicePlatform);
    bool IsMirrored() const { return _isMirrored; }
    int UserId() const { return _userId; }
    VideoSurface* videoSurface();

    void Update() override;

private:
    bool IsOwnUser() const;
    engine::Weak<VideoSurface> _videoSurface;
    bool _isMirrored = false;
    int _userId = 0;
};

class BatPlayerItem : public engine::Component {
public:
    enum class MicroState { Speaker = 0, Mute = 1, NotMute = 2 };

    int UserID = 0;
    engine::Weak<engine::RawImage> rawImage;
    engine::Weak<engine::Image> icon;
    engine::Weak<engine::Text> userName;
    engine::Weak<engine::Text> ScoreText;
    engine::Weak<engine::GameObject> RoomOwnerFlag;
    // The microphone icon: a glyph per state.
    engine::Weak<engine::Text> MicroUI;
    bool isSpeaker = false;
    bool isMute = true;

    // 0 is the signed-in user.
    void SetUserID(int userID);
    MicroState CurrentMicroState() const;
    // Badge, name and avatar from the room layer's attribute caches.
    void Refresh();
    void OnVolumeIndication(const std::vector<platform::AudioVolumeInfo>& speakers);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    static const char* MicroGlyph(MicroState state);

private:
    bool IsOwnTile() const;
    engine::Routine RefreshLoop();
    void StopListening();
    fw::EventHandler scoreHandler_;
    uint64_t volumeListener_ = 0;
    engine::RoutineHandle refresh_;
    std::string shownIcon_;
};

class WatcherItem : public engine::Component {
public:
    int UserID = 0;
    engine::Weak<engine::Image> icon;
    engine::Weak<engine::Text> userName;

    void SetUserID(int userID);
    void OnEnable() override;

private:
    engine::Routine RefreshLoop();
    std::string shownIcon_;
};

// The member's nickname and avatar from the user attributes ("" when unknown).
struct MemberLook {
    std::string nickName;
    std::string iconUrl;
};
MemberLook ReadMemberLook(int userID);
// The signed-in user's numeric id (0 when unknown).
int OwnUserID();
