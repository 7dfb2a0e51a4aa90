/*
 * Keeps the battlers' tiles and the watchers' entries in step with the room. Names, avatars and
 * the owner's badge come from the messaging layer's attributes and are read again every half
 * second, while scores and speaking come in through events. ShowLocalUser chooses the picture's
 * source: the pose camera for the own user, the video surface for a peer, turned to suit both
 * devices. BatPlayerItem ties these together and shares the table of muted players with the room
 * layer. A user ID of 0 stands for the own user throughout.
 */
#include "battle/pages/BattleTiles.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "backend/cache/GlobalCoroutine.h"
#include "battle/room/AgoraEngineComponent.h"
#include "battle/room/VideoSurface.h"
#include "engine/camera/WebCamTexture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/WebCamSource.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/SharedEvents.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/theme/Theme.h"

namespace {

// Both refresh loops use this, so a changed name, avatar or owner shows after about half a second
// at the latest.
constexpr double kRefreshSeconds = 0.5;

// Accepts a text only if all of it is one int: "42" gives 42, while "", "42a", " 42" and a number
// too large for int give none. Callers can thus tell a missing value from a real 0.
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end) return std::nullopt;
    return value;
}

// The pose camera's picture while it plays, else none.
engine::TexturePtr PlayingCameraTexture() {
    auto* pose = GameEntry::PoseControl.Get();
    // Any other kind of screen controller fails the cast and counts as no picture.
    auto* source = pose ? dynamic_cast<Morvexa::WebCamSource*>(pose->camScreenController()) : nullptr;
    auto* texture = source ? source->webCamTexture() : nullptr;
    // Source and texture are checked separately, because the source can exist before its camera
    // texture does, or while either is stopped.
    if (!source || !source->isPlaying() || !texture || !texture->isPlaying()) return nullptr;
    return texture->texture();
}

// `shown` belongs to the calling tile and remembers the last address requested. An empty address
// leaves both the picture and `shown` as they are, so an avatar does not vanish when the
// attributes are briefly missing.
void ShowAvatar(engine::Image* image, const std::string& url, std::string& shown) {
    if (!image) return;
    if (url.empty()) {
        engine::Log::Debug("image or url is null!");
        return;
    }
    if (url == shown) return;  // the refresh repeats; ask the cache once per address
    shown = url;
    BrakmoorExtension::SetWebImage(image, url);
}

}  // namespace

int OwnUserID() {
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetUserID() : 0;
}

// Without a messaging layer, or for an attribute not set, the fields are empty strings, so callers
// need no separate error path.
MemberLook ReadMemberLook(int userID) {
    MemberLook look;
    auto* room = GameEntry::AgoraEngineComponent.Get();
    auto* rtm = room ? room->RTM() : nullptr;
    if (!rtm) return look;
    look.nickName = rtm->UserAttributesGetData(userID, std::string(AgoraEngineComponent::NickName)).value_or("");
    look.iconUrl = rtm->UserAttributesGetData(userID, std::string(AgoraEngineComponent::UserIcon)).value_or("");
    return look;
}

// ---- ShowLocalUser ----

bool ShowLocalUser::IsOwnUser() const { return _userId == 0 || _userId == OwnUserID(); }

// Looked up on first use and again if the cached one has gone. The search takes in inactive
// children, and the result can still be null, which callers check.
VideoSurface* ShowLocalUser::videoSurface() {
    if (!_videoSurface.Get()) {
        auto* found = gameObject()->GetComponent<VideoSurface>();
        if (!found) found = gameObject()->GetComponentInChildren<VideoSurface>(true);
        _videoSurface = engine::Weak<VideoSurface>(found);
    }
    return _videoSurface.Get();
}

// Can be called again to give the tile to another user, so it sets the scale outright instead of
// flipping it and clears _isMirrored, which lets Update apply the peer's correction once more.
void ShowLocalUser::SetUserID(int userID) {
    _userId = userID;
    if (!rawImage.Get()) rawImage = engine::Weak<engine::RawImage>(gameObject()->GetComponent<engine::RawImage>());
    _isMirrored = false;
    auto* image = rawImage.Get();
    auto* view = videoSurface();
    if (!IsOwnUser()) {
        // Clears the last picture, so a previous user's image is not shown while the peer's video
        // has yet to arrive.
        if (image) image->set_texture(nullptr);
        if (view) {
            view->SetEnable(true);
            view->gameObject()->transform()->localScale = {-1, -1, 1};
        }
        return;
    }
    if (auto texture = PlayingCameraTexture(); texture && image) image->set_texture(texture);
    if (view) {
        // The own picture comes straight from the camera texture, so the surface is turned off to
        // keep it from drawing over it.
        view->SetEnable(false);
        view->gameObject()->transform()->localScale = {-1, 1, 1};
    }
}

void ShowLocalUser::Update() {
    const bool own = IsOwnUser();
    if (own) {
        // Repeated each frame because the camera may start, or change its texture, after SetUserID
        // ran. While it is not playing, the last texture stays.
        if (auto texture = PlayingCameraTexture(); texture && rawImage.Get()) rawImage->set_texture(texture);
        return;
    }
    if (_isMirrored) return;
    // Repeats every frame until the peer's platform is known.
    engine::Log::Debug("ShowLocalUser:不是本地");
    auto* room = GameEntry::AgoraEngineComponent.Get();
    auto* rtm = room ? room->RTM() : nullptr;
    if (!rtm) return;
    if (auto platform = rtm->UserAttributesGetData(_userId, std::string(AgoraEngineComponent::DevicePlatform))) {
        // A platform text that is no number is passed on as 0 and still ends the retries; only a
        // missing attribute keeps them going.
        SetImageVerticalMirror(ParseInt(*platform).value_or(0));
        _isMirrored = true;
    }
}

// Flips the scale relative to its present value, so it must run once per SetUserID; a second run
// would undo the first. From the peer's starting scale of (-1, -1), Android to Android gives (1,
// -1), an Android peer seen on iOS gives (-1, 1), and iOS to iOS gives (1, 1). An iOS peer seen on
// Android stays as it is.
void ShowLocalUser::SetImageVerticalMirror(int other) {
    engine::Log::Debug("ShowLocalUser:不应该执行");
    auto* view = videoSurface();
    auto* room = GameEntry::AgoraEngineComponent.Get();
    const auto own = room ? room->CurrentDevicePlatform : RTMDevicePlatform::None;
    if (view) {
        // A reference, so the changes below go straight into the transform.
        auto& s = view->gameObject()->transform()->localScale;
        if (own == RTMDevicePlatform::Android) {
            if (other == int(RTMDevicePlatform::Android)) s.x = -s.x;
        } else if (own == RTMDevicePlatform::IOS) {
            if (other == int(RTMDevicePlatform::Android)) s.y = -s.y;
            else if (other == int(RTMDevicePlatform::IOS)) s = {-s.x, -s.y, s.z};
        } else {
            engine::Log::Debug("CurrentDevicePlatform is editor! " + std::to_string(other));
        }
    }
    engine::Log::Debug("otherDevicePlatform：" + std::to_string(other));
}

// ---- BatPlayerItem ----

const char* BatPlayerItem::MicroGlyph(MicroState state) {
    switch (state) {
        case MicroState::Speaker: return "record_voice_over";
        case MicroState::Mute: return "mic_off";
        case MicroState::NotMute: return "mic";
    }
    return "mic";
}

bool BatPlayerItem::IsOwnTile() const { return UserID == 0 || UserID == OwnUserID(); }

// UserID is stored before the checks, so even when the picture cannot be set up the refresh still
// finds the right name and avatar. Errors are logged here and do not reach the caller, which can
// go on with other tiles.
void BatPlayerItem::SetUserID(int userID) {
    try {
        if (userID == 0) userID = OwnUserID();
        UserID = userID;
        auto* room = GameEntry::AgoraEngineComponent.Get();
        auto* picture = rawImage.Get();
        if (!room || !picture) throw std::runtime_error(!room ? "no room layer" : "no picture");
        // Comes before show->SetUserID, which looks for a VideoSurface to enable and scale.
        room->AddVideoSurface(picture->gameObject(), userID);
        auto* show = picture->gameObject()->GetComponent<ShowLocalUser>();
        if (!show) show = picture->gameObject()->AddComponent<ShowLocalUser>();
        show->rawImage = rawImage;
        show->SetUserID(userID);
        // A tile given to a new user must not keep the former user's score.
        if (auto* score = ScoreText.Get()) score->set_text("");
        Refresh();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("SetUserID Error BatPlayerItem.cs ") + e.what());
    }
}

void BatPlayerItem::Start() {
    if (auto* flag = RoomOwnerFlag.Get()) flag->SetActive(false);
    Refresh();
}

void BatPlayerItem::OnEnable() {
    if (auto* events = GameEntry::Event.Get()) {
        engine::Weak<BatPlayerItem> self(this);
        // Every tile hears every score event and picks out its own by user ID. The weak handle
        // covers an event that arrives when the tile is gone. The score is converted to int, so
        // any fraction is dropped.
        scoreHandler_ = fw::EventHandler(this, [self](const void*, fw::GameEventArgs& args) {
            auto* tile = self.Get();
            auto* e = dynamic_cast<ChannelScoreEvent*>(&args);
            if (!tile || !e || e->UserID != tile->UserID) return;
            if (auto* text = tile->ScoreText.Get()) text->set_text(std::to_string(int(e->Score.Score)));
            else engine::Log::Warning("Not score Text");
        });
        events->Subscribe(ChannelScoreEvent::EventId(), scoreHandler_);
    }
    if (auto* room = GameEntry::AgoraEngineComponent.Get(); room && room->Video()) {
        engine::Weak<BatPlayerItem> self(this);
        volumeListener_ = room->Video()->OnAudioVolumeIndication.Add(
            [self](const std::vector<platform::AudioVolumeInfo>& speakers, int, int) {
                if (auto* tile = self.Get()) tile->OnVolumeIndication(speakers);
            });
    }
    // Runs on the global host and not on the tile, so disabling the tile does not end it by
    // itself; StopListening has to.
    if (auto* host = GlobalCoroutine::Instance()) refresh_ = host->StartCoroutine(RefreshLoop());
}

// Called on disable and again on destroy. The handler and the listener are reset after removal, so
// the second call finds nothing left to remove.
void BatPlayerItem::StopListening() {
    if (auto* events = GameEntry::Event.Get(); events && scoreHandler_) events->Unsubscribe(ChannelScoreEvent::EventId(), scoreHandler_);
    scoreHandler_ = {};
    if (auto* room = GameEntry::AgoraEngineComponent.Get(); room && room->Video() && volumeListener_)
        room->Video()->OnAudioVolumeIndication.Remove(volumeListener_);
    volumeListener_ = 0;
    if (auto* host = GlobalCoroutine::Instance()) host->StopCoroutine(refresh_);
    refresh_ = {};
}

void BatPlayerItem::OnDisable() { StopListening(); }
void BatPlayerItem::OnDestroy() { StopListening(); }

engine::Routine BatPlayerItem::RefreshLoop() {
    for (;;) {
        // Waits first, since Start and SetUserID have already refreshed once.
        co_await engine::WaitSeconds(kRefreshSeconds);
        Refresh();
    }
}

void BatPlayerItem::Refresh() {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    auto* rtm = room ? room->RTM() : nullptr;
    if (auto* flag = RoomOwnerFlag.Get()) {
        bool owner = false;
        if (rtm) {
            const auto& attributes = rtm->ChannelAttributes();
            auto it = attributes.find(std::string(AgoraEngineComponent::RoomOwnerUserID));
            // A missing attribute, or one that is no number, matches no user and leaves the badge
            // off; "42" turns it on for the tile of user 42.
            owner = it != attributes.end() && ParseInt(it->second) == UserID;
        }
        flag->SetActive(owner);
    }
    const auto look = ReadMemberLook(UserID);
    ShowAvatar(icon.Get(), look.iconUrl, shownIcon_);
    if (auto* name = userName.Get()) name->set_text(look.nickName);
}

// Handles two kinds of report. A single entry with uid 0 is the local user's, and counts as
// speaking only with the microphone on and a volume above 0. Anything else lists remote speakers,
// where being listed is enough: with uids 7 and 9, tiles 7 and 9 speak and tile 8 does not.
void BatPlayerItem::OnVolumeIndication(const std::vector<platform::AudioVolumeInfo>& speakers) {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    if (speakers.size() == 1 && speakers[0].uid == 0) {
        // The local user's own report concerns the own tile only.
        if (!IsOwnTile()) return;
        const bool micOn = room && !room->IsMuteLocalAudioStream;
        isSpeaker = micOn && speakers[0].volume != 0;
        return;
    }
    isSpeaker = false;
    for (const auto& s : speakers)
        if (int(s.uid) == UserID) {
            isSpeaker = true;
            // Someone who is heard cannot be muted, so this corrects the shared table that Update
            // reads.
            if (room) room->PlayersMuteInfo[UserID] = false;
            break;
        }
}

BatPlayerItem::MicroState BatPlayerItem::CurrentMicroState() const {
    // Speaking wins over the mute flag.
    if (isSpeaker) return MicroState::Speaker;
    return isMute ? MicroState::Mute : MicroState::NotMute;
}

void BatPlayerItem::Update() {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    // No picture yet: the tile's own background shows, not a white frame.
    if (auto* picture = rawImage.Get())
        picture->set_color(engine::Color(1, 1, 1, picture->texture() ? 1.0f : 0.0f));
    if (IsOwnTile()) {
        isMute = room ? room->IsMuteLocalAudioStream : true;
    } else {
        // A peer counts as muted until the shared table has an entry for them; without a room
        // layer it stays that way.
        isMute = true;
        if (room)
            if (auto it = room->PlayersMuteInfo.find(UserID); it != room->PlayersMuteInfo.end()) isMute = it->second;
    }
    if (auto* micro = MicroUI.Get()) {
        const auto state = CurrentMicroState();
        micro->set_text(theme::Icon(MicroGlyph(state)));
        micro->set_color(state == MicroState::Mute ? theme::color::Error
                         : state == MicroState::Speaker ? theme::color::Success
                                                        : theme::color::TextPrimary);
    }
}

// ---- WatcherItem ----

void WatcherItem::SetUserID(int userID) {
    // The ID is stored after 0 is replaced, so later refreshes keep to the own user's real ID.
    if (userID == 0) userID = OwnUserID();
    UserID = userID;
    const auto look = ReadMemberLook(userID);
    ShowAvatar(icon.Get(), look.iconUrl, shownIcon_);
    if (auto* name = userName.Get()) name->set_text(look.nickName);
}

// Started on the entry itself, unlike the battler tile's loop, so there is no handle to keep.
void WatcherItem::OnEnable() { StartCoroutine(RefreshLoop()); }

engine::Routine WatcherItem::RefreshLoop() {
    for (;;) {
        co_await engine::WaitSeconds(kRefreshSeconds);
        // Setting the same ID again simply rereads the attributes; ShowAvatar skips an address it
        // has already requested.
        SetUserID(UserID);
    }
}
