#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/records/BattleRecords.h"
#include "backend/records/CourseRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class MorvexaOSA;

// The battle details pop-up's content: the card of one course video for a
// battle, the avatars of a room's members when a room is given, and the
// buttons to create a room on the video, join a waiting room as a player or
// watch a room. The only way into a room.
//
// Each SetOpenData starts a new opening: replies to an earlier one are
// dropped, so the card, the data nodes and the room the buttons act on are
// always the ones shown. The buttons take no taps until the course card
// (and, with a room, the room record) has arrived.
class DZ09_BattleDetails : public engine::Component {
public:
    static constexpr const char* PopupName = "DZ09_BattleDetails";

    struct DZ09OpenData {
        bool HasRoom = false;
        bool RoomIsStarted = false;
        std::string RoomUUID;
        std::string CourseUUID;
        std::string VideoUUID;
    };

    engine::Weak<engine::GameObject> TitleRow;
    engine::Weak<engine::Text> CourseName, VideoName, TeacherName, Kcal, Difficulty, Second;
    engine::Weak<engine::Image> TeacherIcon, VideoImage;
    engine::Weak<MorvexaOSA> IconOSA;
    engine::Weak<engine::Button> crateRoomButton, downCreateRoomButton, joinRoomShort, watchButtonShort, watchButton;

    void SetOpenData(const DZ09OpenData& data);
    const DZ09OpenData& openData() const { return openData_; }
    const std::optional<backend::CourseDetailsInfo>& courseDetailsInfo() const { return courseDetailsInfo_; }
    const std::optional<backend::TMorvexaVideo>& courseVideoInfo() const { return courseVideoInfo_; }
    const std::optional<backend::battle::RoomDataItem>& roomData() const { return roomData_; }

    // The room record a create would send; none without the course card.
    std::optional<backend::battle::CreateRoomInfo> BuildCreateRoomInfo() const;

    // Wires the buttons to their actions (the template calls it once).
    void Wire();

private:
    void ShowButtons();
    void UpdateInteractable();
    void LoadCourse(uint64_t serial);
    void LoadRoom(uint64_t serial);
    void CreateRoom();
    void JoinAsPlayer();
    void JoinRoom(int role);
    void SetJoinAnalytics(int role);
    void Hide();
    bool Current(uint64_t serial) const { return serial == serial_; }

    DZ09OpenData openData_;
    std::optional<backend::CourseDetailsInfo> courseDetailsInfo_;
    std::optional<backend::TMorvexaVideo> courseVideoInfo_;
    std::optional<backend::battle::RoomDataItem> roomData_;
    bool courseArrived_ = false;
    uint64_t serial_ = 0;
};

// Whole minutes of a video for a room record, at least 1.
int BattleRoomMinutes(const backend::TMorvexaVideo& video);
// A video's calorie text as a number; 0 when it is no number.
double BattleVideoCalorie(const std::string& calorie);
// Registers the pop-up "DZ09_BattleDetails" in the pop-up kit.
void RegisterBattleDetailsPopup();
