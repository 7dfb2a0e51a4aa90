/*
 * Drives the battle details popup, which shows one video of a course and lets the user create a
 * room for it, join a room or watch one. SetOpenData begins an opening: it clears the old state,
 * picks the buttons and requests the course and, given a room id, the room. The buttons unlock
 * once the needed replies are in. Each opening has its own serial number, which keeps late replies
 * from filling or hiding a later one. Creating or joining ends in OpenRoomPage with the room as
 * the server last reported it. The popup's builder sets the widget references first and then calls
 * Wire.
 */
#include "battle/lobby/DZ09_BattleDetails.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "backend/api/MorvexaWebAPI.h"
#include "battle/room/DZ04PageData.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "services/analytics/DareBPM.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/lists/FixedLists.h"
#include "ui/theme/PageKit.h"

namespace {

constexpr const char* kLog = "DZ09_BattleDetails";
using backend::battle::RoomDataItem;

// Seconds of an "hours:minutes:seconds" text, whole; 0 when unreadable.
float DurationSeconds(const std::string& text) {
    // Each pass reads one number and the colon after it. "00:12:30" gives 0, 12 and 30, so 750
    // seconds. "12:30" has only two parts and "1:2:3x" leaves a rest, so both give 0. Minutes and
    // seconds are not held below 60: "0:90:0" is 5400.
    int parts[3] = {0, 0, 0};
    int n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && n < 3) {
        auto [next, ec] = std::from_chars(p, end, parts[n]);
        // Reached when a part has no digits, as in "1::3", or doesn't fit an int.
        if (ec != std::errc()) return 0;
        ++n;
        p = next;
        if (p < end && *p == ':') ++p;
        else break;
    }
    if (n != 3 || p != end) return 0;
    return static_cast<float>(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

std::string NoDecimals(double v) {
    char buf[32];
    // Rounds instead of cutting, so 112.6 becomes "113". Output longer than the buffer is cut but
    // still terminated.
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string TextNode(const char* name, bool& ok) {
    auto* node = GameEntry::DataNode.Get();
    auto* v = node ? node->GetData<fw::VarString>(name) : nullptr;
    // `ok` is only ever set to false, so a caller can start with true, read several nodes and
    // learn from one flag whether any was missing. The empty result alone would not tell a missing
    // node from an empty text.
    if (!v) ok = false;
    return v ? v->Value : std::string();
}

// Describes the current user as a room member. Without user data only the role is filled in, and
// the uuid also needs the user info to be present. This code passes role 1 for the creator, 2 for
// a player and 3 for a watcher.
backend::battle::MemberListItem Self(int role) {
    backend::battle::MemberListItem m;
    if (auto* user = GameEntry::UserData.Get()) {
        m.headUrl = user->GetUserIcon();
        m.nickName = user->GetNickName();
        m.uid = user->GetUserID();
        if (auto info = user->GetUserInfo()) m.userUuid = info->userInfo.uuid;
    }
    m.roleCode = role;
    return m;
}

void OpenRoomPage(const std::string& asset, const RoomDataItem& room, int status, bool needJoin) {
    auto data = std::make_shared<DZ04PageData>();
    data->roomData = room;
    // This is the caller's value and not the room's own status: 0 after creating a room, 1 after
    // joining or watching one.
    data->status = status;
    data->DZ04NeedJoinRoom = needJoin;
    // Wrapped as DZ04PageDataPtr on purpose: the data travels in a std::any, and the receiving
    // page only finds it under exactly that type.
    if (auto* stack = GameEntry::UIStack.Get()) stack->PushAndOpen(asset, DZ04PageDataPtr(data));
}

}  // namespace

int BattleRoomMinutes(const backend::TMorvexaVideo& video) {
    // The cast drops started minutes, so 12:59 counts as 12. A video under a minute would give 0
    // and is raised to 1.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(video.GetDuration()).count();
    return static_cast<int>(std::max<int64_t>(minutes, 1));
}

double BattleVideoCalorie(const std::string& calorie) {
    double v = 0;
    const char* begin = calorie.data();
    const char* end = begin + calorie.size();
    while (begin < end && *begin == ' ') ++begin;
    // from_chars ignores the locale, so the decimal sign is always a point, and it doesn't skip
    // spaces, which is why the loop above does.
    auto [p, ec] = std::from_chars(begin, end, v);
    // The whole text has to be a number: " 85" gives 85, but "85 kcal" gives 0. from_chars also
    // accepts "inf" and "nan", which the last test turns away before they reach a label or a cast
    // to int.
    if (ec != std::errc() || p != end || !std::isfinite(v)) return 0;
    return v;
}

// Connects the buttons to their actions. Call it once per popup, after the button references are
// set: an empty reference is skipped silently, and a second call would make each press act twice.
// The listeners hold the popup weakly, so a press after its end does nothing.
void DZ09_BattleDetails::Wire() {
    engine::Weak<DZ09_BattleDetails> self(this);
    auto on = [self](engine::Weak<engine::Button>& button, void (DZ09_BattleDetails::*action)()) {
        if (auto* b = button.Get())
            b->onClick.AddListener([self, action] {
                if (auto* s = self.Get()) (s->*action)();
            });
    };
    on(crateRoomButton, &DZ09_BattleDetails::CreateRoom);
    on(downCreateRoomButton, &DZ09_BattleDetails::CreateRoom);
    on(joinRoomShort, &DZ09_BattleDetails::JoinAsPlayer);
    // The watch buttons pass a role, which the helper above can't do. Both do the same and differ
    // only in where they are shown.
    if (auto* b = watchButtonShort.Get())
        b->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->JoinRoom(3);
        });
    if (auto* b = watchButton.Get())
        b->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->JoinRoom(3);
        });
}

void DZ09_BattleDetails::SetOpenData(const DZ09OpenData& data) {
    openData_ = data;
    // Raised before any request goes out, so that replies to an earlier opening no longer match.
    const uint64_t serial = ++serial_;
    // CreateRoom, JoinAsPlayer and JoinRoom refuse to act while these are empty, so the previous
    // course or room can't be used by mistake.
    courseDetailsInfo_.reset();
    courseVideoInfo_.reset();
    roomData_.reset();
    courseArrived_ = false;
    // Takes away the avatars of the room shown before.
    if (auto* osa = IconOSA.Get()) osa->SetItems({});
    ShowButtons();
    LoadCourse(serial);
    if (!openData_.RoomUUID.empty()) LoadRoom(serial);
    // Locks the buttons while replies are pending. If one already arrived during the calls above,
    // this keeps the state it led to.
    UpdateInteractable();
}

void DZ09_BattleDetails::ShowButtons() {
    // Hides all five first, so nothing is left over from the last opening. Without a room only
    // create is shown; a waiting room offers watch, join and create; a started one offers watch
    // and create but no join.
    for (auto* b : {&crateRoomButton, &downCreateRoomButton, &joinRoomShort, &watchButtonShort, &watchButton})
        if (auto* button = b->Get()) button->gameObject()->SetActive(false);
    auto show = [](engine::Weak<engine::Button>& b) {
        if (auto* button = b.Get()) button->gameObject()->SetActive(true);
    };
    if (!openData_.HasRoom) {
        show(crateRoomButton);
    } else if (!openData_.RoomIsStarted) {
        show(watchButtonShort);
        show(joinRoomShort);
        show(downCreateRoomButton);
    } else {
        show(watchButton);
        show(downCreateRoomButton);
    }
}

void DZ09_BattleDetails::UpdateInteractable() {
    // The course is always needed, the room only when an id was given. With an id, whichever reply
    // comes first leaves the buttons locked until the other is in. Both values are set only on
    // success, so a failed request leaves them locked.
    const bool ready = courseArrived_ && (openData_.RoomUUID.empty() || roomData_.has_value());
    for (auto* b : {&crateRoomButton, &downCreateRoomButton, &joinRoomShort, &watchButtonShort, &watchButton})
        if (auto* button = b->Get()) button->set_interactable(ready);
}

void DZ09_BattleDetails::LoadCourse(uint64_t serial) {
    // Hides old content until the reply is in. The row is hidden as well as the texts because the
    // unit captions and the teacher's picture are not in the list below.
    if (auto* row = TitleRow.Get()) row->SetActive(false);
    for (auto* t : {&CourseName, &VideoName, &TeacherName, &Kcal, &Difficulty, &Second})
        if (auto* text = t->Get()) text->gameObject()->SetActive(false);
    engine::Weak<DZ09_BattleDetails> self(this);
    MorvexaWebAPI::GetCourseTransInfo(
        openData_.CourseUUID,
        [self, serial](const backend::CourseDetailsResponseData& reply) {
            auto* s = self.Get();
            if (!s || !s->Current(serial)) return;  // an earlier opening's reply
            const auto& info = reply.data;
            s->courseDetailsInfo_ = info;
            // Stays -1 when the course doesn't contain the requested video. courseVideoInfo_ is
            // then empty, the texts use the blank video below, and BuildCreateRoomInfo will
            // refuse.
            int index = -1;
            for (size_t i = 0; i < info.videoList.size(); ++i)
                if (info.videoList[i].uuid == s->openData_.VideoUUID) {
                    index = static_cast<int>(i);
                    break;
                }
            if (index >= 0) s->courseVideoInfo_ = info.videoList[static_cast<size_t>(index)];
            // A named object because `video` is a reference and may refer to it until the end of
            // the callback.
            const backend::TMorvexaVideo empty;
            const auto& video = s->courseVideoInfo_ ? *s->courseVideoInfo_ : empty;
            const auto& course = info.courseInfo;
            auto set = [](engine::Weak<engine::Text>& t, const std::string& value) {
                if (auto* text = t.Get()) {
                    text->set_text(value);
                    // Undoes the hiding done before the request, for an empty value too.
                    text->gameObject()->SetActive(true);
                }
            };
            set(s->CourseName, course.courseName);
            set(s->VideoName, video.videoName);
            set(s->TeacherName, course.teacherName);
            set(s->Kcal, NoDecimals(BattleVideoCalorie(video.calorie)));
            set(s->Difficulty, course.courseDifficulty);
            set(s->Second, s->courseVideoInfo_ ? video.GetFormatDuration() : std::string());
            if (auto* i = s->TeacherIcon.Get()) BrakmoorExtension::SetWebImage(i, course.teacherFileUrl);
            if (auto* i = s->VideoImage.Get()) BrakmoorExtension::SetWebImage(i, course.coverFileUrl);
            if (auto* row = s->TitleRow.Get()) row->SetActive(true);
            DareBPM::entranceFirst = "0";
            DareBPM::entranceSecond = "0";
            DareBPM::courseName = course.courseName;
            DareBPM::courseBarName = video.videoName;
            DareBPM::courseId = s->openData_.CourseUUID;
            // totalDuration is multiplied by 60 to match the seconds of courseBarTime: 25 becomes
            // 1500.
            DareBPM::courseTime = course.totalDuration * 60;
            DareBPM::courseBarTime = DurationSeconds(video.duration);
            DareBPM::courseDifficulty = course.courseDifficulty;
            DareBPM::courseEquipment = DareBPM::coursePosition = DareBPM::recommendPurpose = DareBPM::courseType = "1";
            // Shares the course and the video's index through the data nodes, outside this popup.
            // The index is -1 if the video wasn't found, so a reader has to check it before using
            // it on videoList.
            if (auto* node = GameEntry::DataNode.Get()) {
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(info));
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(index));
            }
            // Set last, when everything the buttons rely on is stored. It is set even if the video
            // wasn't found; CreateRoom checks for that itself.
            s->courseArrived_ = true;
            s->UpdateInteractable();
        },
        [serial](const backend::ResponseData& reply) {
            // The serial tells which opening the failure belongs to. Nothing else changes here, so
            // the buttons stay locked.
            engine::Log::Warning("course details of the battle pop failed (" + std::to_string(serial) +
                                     "): " + reply.ToString(),
                                 kLog);
        });
}

void DZ09_BattleDetails::LoadRoom(uint64_t serial) {
    engine::Weak<DZ09_BattleDetails> self(this);
    MorvexaWebAPI::GetRoomDetail(
        openData_.RoomUUID,
        [self, serial](const backend::battle::ResponseDataV2<RoomDataItem>& reply) {
            auto* s = self.Get();
            if (!s || !s->Current(serial)) return;
            // Doubles as the sign that the room has arrived, which UpdateInteractable tests.
            s->roomData_ = reply.data;
            std::vector<std::string> heads;
            // One entry per member, in the server's order, even if the address is empty.
            for (const auto& m : reply.data.memberList) heads.push_back(m.headUrl);
            if (auto* osa = s->IconOSA.Get()) osa->SetItems(std::move(heads));
            s->UpdateInteractable();
        },
        [](const backend::ResponseData& reply) { engine::Log::Error("Get roominfo error!" + reply.ToString(), kLog); });
}

std::optional<backend::battle::CreateRoomInfo> DZ09_BattleDetails::BuildCreateRoomInfo() const {
    // Both the course and the opened video must be known; the caller has to handle nullopt.
    if (!courseDetailsInfo_ || !courseVideoInfo_) return std::nullopt;
    const auto& course = courseDetailsInfo_->courseInfo;
    const auto& video = *courseVideoInfo_;
    backend::battle::CreateRoomInfo info;
    // The room is named after the course, while its course entry below carries the name of the
    // video.
    info.name = course.courseName;
    // The same value that JoinAsPlayer accepts as a room that can still be joined.
    info.status = 1;
    info.course.courseDifficulty = course.courseDifficulty;
    info.course.coverUrl = course.coverFileUrl;
    info.course.name = video.videoName;
    info.course.teacherFileUrl = course.teacherFileUrl;
    info.course.teacherName = course.teacherName;
    // Cuts the fraction, while the popup rounds: 112.9 is sent as 112 but shown as "113".
    info.course.totalCalorie = static_cast<int>(BattleVideoCalorie(video.calorie));
    info.course.totalDuration = BattleRoomMinutes(video);
    info.course.uuid = openData_.CourseUUID;
    info.course.video.name = video.videoName;
    info.course.video.uuid = video.uuid;
    // The creator goes in as the first member, with role 1.
    info.memberList.push_back(Self(1));
    return info;
}

void DZ09_BattleDetails::CreateRoom() {
    auto info = BuildCreateRoomInfo();
    if (!info) {
        engine::Log::Error("Not exists course info create battle room fail!", kLog);
        return;
    }
    DareBPM::courseDifficulty = info->course.courseDifficulty;
    DareBPM::courseEquipment = DareBPM::coursePosition = DareBPM::recommendPurpose = DareBPM::courseType = "1";
    engine::Weak<DZ09_BattleDetails> self(this);
    const uint64_t serial = serial_;
    MorvexaWebAPI::CreateRoom(
        &*info,
        [self, serial](const backend::battle::ResponseDataV2<RoomDataItem>& reply) {
            // Not tied to the popup: the room now exists on the server, so its page opens even if
            // the popup is gone or shows something else. Only the hiding below depends on the
            // serial.
            OpenRoomPage(UIFormAssetNames::UIView_DZ03_BattleRoom, reply.data, 0, false);
            if (auto* s = self.Get(); s && s->Current(serial)) s->Hide();
        },
        [](const backend::ResponseData& reply) { engine::Log::Error("create room fail: " + reply.ToString(), kLog); });
}

void DZ09_BattleDetails::JoinAsPlayer() {
    // The id for the lookup comes from the loaded room, so without one there is nothing to ask
    // for.
    if (!roomData_) return;
    engine::Weak<DZ09_BattleDetails> self(this);
    const uint64_t serial = serial_;
    // Asks again because the room may have started or closed since the popup loaded it. Watching
    // skips this step, since a started room can be watched.
    MorvexaWebAPI::GetRoomDetail(
        roomData_->uuid,
        [self, serial](const backend::battle::ResponseDataV2<RoomDataItem>& reply) {
            auto* s = self.Get();
            // If the popup has been closed for good or opened for something else meanwhile, the
            // join is dropped.
            if (!s || !s->Current(serial)) return;
            auto* stack = GameEntry::UIStack.Get();
            // 1 is a waiting room and goes on to the join as a player. 2 means it has started, and
            // any other value is reported as a room that doesn't exist.
            if (reply.data.status == 1) {
                s->JoinRoom(2);
            } else if (stack) {
                stack->ShowToastPopWidthLocalText(reply.data.status == 2 ? "Room Is Started" : "Room Is Not Exists");
            }
        },
        [](const backend::ResponseData& reply) { engine::Log::Error("room lookup fail: " + reply.ToString(), kLog); });
}

void DZ09_BattleDetails::SetJoinAnalytics(int) {
    DareBPM::entranceFirst = "0";
    DareBPM::entranceSecond = "0";
    // The names come from the labels, so they are what the user sees on the popup.
    DareBPM::courseName = CourseName.Get() ? CourseName->text() : std::string();
    DareBPM::courseBarName = VideoName.Get() ? VideoName->text() : std::string();
    DareBPM::courseId = courseVideoInfo_ ? courseVideoInfo_->uuid : std::string();
    DareBPM::courseTime = courseDetailsInfo_ ? courseDetailsInfo_->courseInfo.totalDuration * 60 : 0;
    DareBPM::courseBarTime = courseVideoInfo_ ? DurationSeconds(courseVideoInfo_->duration) : 0;
    DareBPM::courseDifficulty = courseDetailsInfo_ ? courseDetailsInfo_->courseInfo.courseDifficulty : std::string();
    DareBPM::courseEquipment = DareBPM::coursePosition = DareBPM::recommendPurpose = DareBPM::courseType = "1";
    bool ok = true;
    const std::string inviter = TextNode(DataNodeKeys::inviterUuid, ok);
    const std::string inviterRole = TextNode(DataNodeKeys::inviterRole, ok);
    const std::string code = TextNode(DataNodeKeys::roomCode, ok);
    // If any of the three nodes is missing, the join counts as uninvited, and the text "null"
    // stands for the inviter's id and role.
    if (!ok) {
        DareBPM::ifInvited = false;
        DareBPM::inviterId = DareBPM::inviterRole = "null";
        return;
    }
    // Having invitation data is not enough; its code must match this room. A stored "0421" doesn't
    // count as an invitation when the user joins room "7310".
    DareBPM::ifInvited = roomData_ && code == roomData_->code;
    DareBPM::inviterId = inviter;
    // Turns the role code into the label that is reported: 1 the host, 2 a player, any other
    // non-empty code a watcher.
    if (inviterRole == "1") DareBPM::inviterRole = "房主";
    else if (inviterRole == "2") DareBPM::inviterRole = "对战者";
    else if (!inviterRole.empty()) DareBPM::inviterRole = "观战者";
}

// Joins in two steps: the join itself, then a fresh lookup, because the reply to the join carries
// only a bool and the next page needs the whole room. The room's status in that lookup decides
// where the user goes.
void DZ09_BattleDetails::JoinRoom(int role) {
    if (!roomData_) return;
    backend::battle::JoinRoomInfo info;
    const auto self = Self(role);
    info.headUrl = self.headUrl;
    info.nickName = self.nickName;
    info.roleCode = role;
    info.uid = self.uid;
    info.userUuid = self.userUuid;
    // Copied out now, because by the time the callbacks run roomData_ may be empty or belong to
    // another room.
    const std::string roomUuid = roomData_->uuid;
    const std::string userId = std::to_string(self.uid);
    engine::Weak<DZ09_BattleDetails> weak(this);
    const uint64_t serial = serial_;
    MorvexaWebAPI::JoinRoom(
        roomUuid, info,
        [weak, serial, role, roomUuid, userId](const backend::battle::ResponseDataV2<bool>&) {
            MorvexaWebAPI::GetRoomDetail(
                roomUuid,
                [weak, serial, role, roomUuid, userId](const backend::battle::ResponseDataV2<RoomDataItem>& reply) {
                    const int status = reply.data.status;
                    auto* stack = GameEntry::UIStack.Get();
                    auto sentAway = [&](const char* key) {
                        // The join went through: without a leave the user
                        // would stay listed in a room they never entered.
                        MorvexaWebAPI::LeaveRoom(roomUuid, userId, nullptr, nullptr);
                        if (stack) stack->ShowToastPopWidthLocalText(key);
                    };
                    if (status == 2) DareBPM::joinType = "观看对战";
                    // A waiting room takes players and watchers to the room page. A started one
                    // admits only watchers, and straight to the battle page with the need-to-join
                    // flag set. A player for whom the battle began between the two requests is
                    // sent away, as is anyone whose room is gone.
                    if (status == 1) {
                        OpenRoomPage(UIFormAssetNames::UIView_DZ03_BattleRoom, reply.data, 1, false);
                    } else if (status == 2 && role == 3) {
                        OpenRoomPage(UIFormAssetNames::UIView_DZ04_Battling, reply.data, 1, true);
                    } else {
                        sentAway(status == 2 ? "Room Is Started" : "Room Is Not Exists");
                        // Leaves the popup open after a refusal, so that the user can pick
                        // something else.
                        return;
                    }
                    // The page is opened in either case, but only the popup's own opening may be
                    // closed by this.
                    if (auto* s = weak.Get(); s && s->Current(serial)) s->Hide();
                },
                [](const backend::ResponseData& reply) {
                    engine::Log::Error("room lookup after join fail: " + reply.ToString(), kLog);
                });
        },
        [](const backend::ResponseData& reply) { engine::Log::Error("join room fail: " + reply.ToString(), kLog); });
    // Doesn't wait for the outcome of the join. It runs here while the labels and roomData_ still
    // belong to the room being joined.
    SetJoinAnalytics(role);
}

void DZ09_BattleDetails::Hide() {
    // Found on the component's own object, so the details have to sit on the same object as the
    // UIPopup, which is why the builder adds them to its root.
    if (auto* popup = gameObject()->GetComponent<engine::UIPopup>()) popup->Hide();
}

void RegisterBattleDetailsPopup() {
    using namespace theme;
    engine::PopupTemplate t;
    t.build = [](engine::GameObject& root, engine::UIPopup& popup) {
        // Added before the panel so that it lies behind it. The picture box in the panel is called
        // "Cover" too, so a lookup by name needs the full path.
        AddPanel(root, "Cover", color::Overlay, 0);
        auto* panel = AddPanel(root, "Panel", color::Surface, radius::Large, {920, 1400});
        auto& box = *panel->gameObject();
        auto* details = root.AddComponent<DZ09_BattleDetails>();
        auto child = [](engine::GameObject& parent, const std::string& name, engine::Vec2 anchorMin,
                        engine::Vec2 anchorMax, engine::Vec2 size, engine::Vec2 pos) {
            auto* go = engine::GameObject::Create(name, &parent);
            auto* rect = engine::EnsureRectTransform(go);
            rect->SetPlacement(anchorMin, anchorMax, size, pos);
            return go;
        };
        // The cover over the top of the card.
        auto* coverBox = child(box, "Cover", {0, 1}, {1, 1}, {-64, 400}, {0, -232});
        MakeRounded(*coverBox, color::SurfaceHigh, radius::Medium)->raycastTarget = false;
        auto* cover = child(*coverBox, "VideoImage", {0, 0}, {1, 1}, {}, {})->AddComponent<WebPicture>();
        cover->raycastTarget = false;
        details->VideoImage = engine::Weak<engine::Image>(cover);

        // Spans from 460 to 760 below the panel's top, between the cover and the members' strip,
        // which begins at 810.
        auto* title = child(box, "TitleRow", {0, 1}, {1, 1}, {-64, 300}, {0, -610});
        details->TitleRow = engine::Weak<engine::GameObject>(title);
        auto label = [&](engine::GameObject& parent, const char* name, TextRole role, engine::Color colour,
                         engine::Vec2 size, engine::Vec2 pos, engine::TextAnchor anchor) {
            auto* text = AddLabel(parent, name, "", role, colour, anchor);
            // Placed by its centre, measured from the parent's top left corner. An x of 428 is
            // half the row's 856 and so centres a full-width label.
            text->rectTransform()->SetPlacement({0, 1}, {0, 1}, size, pos);
            return engine::Weak<engine::Text>(text);
        };
        details->CourseName = label(*title, "CourseName", TextRole::Heading, color::TextPrimary, {856, 64}, {428, -32},
                                    engine::TextAnchor::MiddleLeft);
        details->VideoName = label(*title, "VideoName", TextRole::Body, color::TextSecondary, {856, 52}, {428, -96},
                                   engine::TextAnchor::MiddleLeft);
        // 96 square with a radius of 48, so a disc touching the row's left edge. The name beside
        // it spans from 120 to 480, which leaves 24 between them.
        auto* iconBox = child(*title, "Teacher", {0, 1}, {0, 1}, {96, 96}, {48, -184});
        MakeRounded(*iconBox, color::SurfaceHigh, 48)->raycastTarget = false;
        auto* icon = child(*iconBox, "TeacherIcon", {0, 0}, {1, 1}, {}, {})->AddComponent<WebPicture>();
        icon->raycastTarget = false;
        details->TeacherIcon = engine::Weak<engine::Image>(icon);
        details->TeacherName = label(*title, "TeacherName", TextRole::Body, color::TextPrimary, {360, 52}, {300, -184},
                                     engine::TextAnchor::MiddleLeft);
        // Calories, difficulty and duration side by side.
        auto figure = [&](const char* name, const char* unit, float x) {
            auto w = label(*title, name, TextRole::Heading, color::TextPrimary, {280, 56}, {x, -262},
                           engine::TextAnchor::MiddleCenter);
            // The unit is fixed when the popup is built; only the value above it is returned, to
            // be filled by LoadCourse.
            auto* caption = AddLabel(*title, std::string(name) + "Unit", GameEntry::GetLocalText(unit),
                                     TextRole::Caption, color::TextSecondary, engine::TextAnchor::MiddleCenter);
            caption->rectTransform()->SetPlacement({0, 1}, {0, 1}, {280, 40}, {x, -310});
            return w;
        };
        // Three columns of 280 around 140, 428 and 716 cover 0 to 280, 288 to 568 and 576 to 856,
        // which just fills the row.
        details->Kcal = figure("Kcal", "kcal", 140);
        details->Difficulty = figure("Difficulty", "Difficulty", 428);
        details->Second = figure("Second", "Duration", 716);

        // The room's members.
        auto* list = child(box, "IconOSA", {0.5f, 1}, {0.5f, 1}, {700, 100}, {0, -860});
        // Clips what doesn't fit. Six avatars take 6 * 100 + 5 * 12 = 660 of the 700, so a seventh
        // already reaches past the edge.
        list->AddComponent<engine::RectMask2D>();
        auto* osa = list->AddComponent<MorvexaOSA>();
        osa->orientation = engine::RecyclingList::Orientation::Horizontal;
        osa->defaultItemSize = 100;
        osa->spacing = 12;
        auto* item = child(*list, "Avatar", {0, 0}, {0, 0}, {100, 100}, {});
        auto* mask = child(*item, "mask", {0, 0}, {1, 1}, {}, {});
        MakeRounded(*mask, color::SurfaceHigh, 50)->raycastTarget = false;
        child(*mask, "icon", {0, 0}, {1, 1}, {-16, -16}, {})->AddComponent<WebPicture>()->raycastTarget = false;
        // Only the model for the list's items; hidden so that it isn't seen as a member itself.
        item->SetActive(false);
        osa->ItemPrefab = engine::Weak<engine::GameObject>(item);
        details->IconOSA = engine::Weak<MorvexaOSA>(osa);

        // Two halves of 400 at -210 and 210 span 820 of the panel's 920, with 20 between them.
        const engine::Vec2 wide{720, size::ButtonHeight}, half{400, size::ButtonHeight};
        // The wide create and watch buttons and the pair of halves share the row at -300.
        // ShowButtons has to keep to one of these three at a time, or they would cover each other.
        // The second create button has a row of its own at -420.
        details->crateRoomButton = engine::Weak<engine::Button>(
            AddPrimaryButton(box, "crateRoomButton", GameEntry::GetLocalText("Create room"), {0, -300}, wide));
        details->joinRoomShort = engine::Weak<engine::Button>(
            AddPrimaryButton(box, "joinRoomShort", GameEntry::GetLocalText("Join battle"), {-210, -300}, half));
        details->watchButtonShort = engine::Weak<engine::Button>(
            AddSecondaryButton(box, "watchButtonShort", GameEntry::GetLocalText("Watch"), {210, -300}, half));
        details->watchButton = engine::Weak<engine::Button>(
            AddPrimaryButton(box, "watchButton", GameEntry::GetLocalText("Watch"), {0, -300}, wide));
        details->downCreateRoomButton = engine::Weak<engine::Button>(AddSecondaryButton(
            box, "downCreateRoomButton", GameEntry::GetLocalText("Create room"), {0, -420}, wide));
        // Not the kit's "Back": that name would also take the page below back.
        auto* close = AddSecondaryButton(box, "ClosePopup", GameEntry::GetLocalText("Close"), {0, -560}, {360, 96});
        engine::Weak<engine::UIPopup> self(&popup);
        close->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
        // Comes last because it skips buttons whose reference is not set yet. The close button
        // needs no wiring there, as it has its own listener above.
        details->Wire();
    };
    // Only stores the recipe; widgets are made when the kit runs the build function.
    engine::PopupKit::Register(DZ09_BattleDetails::PopupName, t);
}
