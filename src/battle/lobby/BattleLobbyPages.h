#pragma once

#include <any>
#include <climits>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/BattleRecords.h"
#include "backend/records/CourseRecords.h"
#include "battle/lobby/DZ09_BattleDetails.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Component.h"
#include "framework/Event.h"
#include "shell/UIViewForm.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

class MorvexaOSA;

// Opens the battle details pop-up with `data` (the one way into a room).
void OpenBattleDetails(const DZ09_BattleDetails::DZ09OpenData& data);
// The course area whose courses battles are offered on: $MORVEXA_BATTLE_AREA,
// else the backend's battle area.
std::string BattleCourseArea();

// ---- The battle tab ----

// One room of the lobby list.
class DZ05_MessageTypePrefab : public engine::Component, public IOSAListItem {
public:
    backend::battle::RoomDataItem roomData;
    engine::Weak<engine::Text> nameText, coachText, videoText, statusText;
    engine::Weak<engine::Image> statusImage, bgImage;
    engine::Weak<MorvexaOSA> iconOSA;
    engine::Weak<engine::Button> btn;
    std::string Started, Wating, Destory;

    static engine::Color WaitingColour();
    static engine::Color StartedColour();

    void SetData(const std::any& data, int index) override;
    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void Bind();
    void Click();
    uint64_t serial_ = 0;  // of the room shown, so a late cover of an earlier one is dropped
    std::vector<std::string> pendingHeads_;
    bool headsPending_ = false;
};

class DZ05_OnllineBattleMainPage : public UIViewForm {
public:
    engine::Weak<MorvexaOSAListAdapter> oSAListAdapter;
    engine::Weak<engine::Toggle> wating, starting;
    int maxPage = INT_MAX;

    void RefreshData();
    void GetData(MorvexaOSAListAdapter::FetchDone getOver);

    void OnInit(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonBackClickMessage(const engine::UIButtonMessage& msg) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override {}  // a tab: there is nothing to go back to
};

// ---- Creating a room: courses, then a course's videos ----

class DZ06_Prefab : public engine::Component, public IOSAListItem {
public:
    engine::Weak<engine::Button> btn;
    engine::Weak<engine::Text> titleText, coach;
    engine::Weak<engine::GameObject> subsParent;
    std::optional<backend::CourseToShowInfo> currentData;

    void SetData(const std::any& data, int index) override;
    void Start() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void Bind();
};

class DZ06_CreateRoom : public UIViewForm {
public:
    engine::Weak<MorvexaOSAListAdapter> osa;
    int maxPage = INT_MAX;

    void OnInit(const std::any& userData) override;
    void OnReveal() override;
    void InternalSetVisible(bool visible) override;

private:
    void Reload();
};

class DZ06_Sub : public engine::Component {
public:
    engine::Weak<engine::Text> subTitle, subTime;
    engine::Weak<engine::Button> uiButton;
    backend::TMorvexaVideo currentData;
    backend::CourseToShowInfo courseData;

    void SetData(const backend::TMorvexaVideo& video, const backend::CourseToShowInfo& course);
    void Start() override;
};

class DZ06_1Select : public UIViewForm {
public:
    engine::Weak<engine::Text> title;
    engine::Weak<engine::GameObject> subParent;
    // Makes one video row (the row template) under `parent`.
    std::function<DZ06_Sub*(engine::GameObject& parent, int index)> sub;
    std::vector<engine::Weak<DZ06_Sub>> z06_Subs;

    void OnOpen(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;

private:
    uint64_t serial_ = 0;  // of the opening, so an earlier opening's videos are dropped
};

// ---- Finding a room by its code ----

class DZ07_InRpom : public UIViewForm {
public:
    engine::Weak<engine::InputField> RoomCode;

    void Search(const std::string& text);

    void OnOpen(const std::any& userData) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
};

// ---- Invitation links ----

// A behaviour of the main scene: keeps the invitation fields of every
// opened link for the join analytics and, once the messaging login is done,
// opens the find page with the link's room code.
class DZ_DeepLinkAction : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DZ_DeepLinkAction>(); }

private:
    void OnDeepLink(fw::GameEventArgs& e);
    fw::EventHandler handler_;
    bool subscribed_ = false;
};

// Registers the lobby pages and the battle details pop-up (before the tab
// bar's stand-ins), and titled stand-ins for the room and battle pages
// while none is registered.
void RegisterBattleLobbyTemplates();
