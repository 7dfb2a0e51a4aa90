/*
 * Carries the app from its first scene to its base page as a chain of procedures.
 * StartScreenProcedure opens the start-screen form once the resources are ready.
 * InitUserDataProcedure sends two requests whose callbacks only record their outcome in flags; its
 * OnUpdate reads those flags and picks the next step. Success leads through
 * ConnectWebSocketProcedure straight into ShowUIProcedure, and failure leads back to login.
 * Components are looked up through GameEntry at each use and checked for null.
 */
#include "shell/scenes/Procedures.h"

#include <algorithm>

#include "backend/push/WebSocketMessageComponent.h"
#include "engine/core/Log.h"
#include "engine/io/PlayerPrefs.h"
#include "framework/ResourceComponent.h"
#include "framework/UIComponent.h"
#include "services/analytics/BuriedPointManagement.h"
#include "services/analytics/UserInfoBPM.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "services/playlog/PlayLogOutbox.h"

namespace {
void InitBuildInfo() {
    if (auto* built = GameEntry::BuiltinData.Get()) built->InitBuildInfo();
}
void OpenInGroup(const std::string& asset) {
    if (auto* ui = GameEntry::UI.Get()) ui->OpenUIForm(asset, MorvexaConfig::UIGroupName);
}
}  // namespace

void StartScreenProcedure::OnEnter(fw::ProcedureOwner&) {
    InitBuildInfo();
    if (auto* resource = GameEntry::Resource.Get()) {
        resource->InitResources([] {
            engine::Log::Debug("InitResources", "framework");
            OpenInGroup(UIFormAssetNames::StartScreen);
        });
    }
}

void ProcedureLaunch::OnEnter(fw::ProcedureOwner&) { InitBuildInfo(); }

InitUserDataProcedure::~InitUserDataProcedure() { visit_.reset(); }

// Drops the only lasting strong reference, so the weak pointers held by pending callbacks expire
// and late answers change nothing.
void InitUserDataProcedure::OnLeave(fw::ProcedureOwner&, bool) { visit_.reset(); }

// Both flags are cleared first because the same object can be entered again with the last visit's
// results in it. Without a store both become False, so the next OnUpdate takes the failure path
// instead of waiting for answers that cannot come.
void InitUserDataProcedure::OnEnter(fw::ProcedureOwner&) {
    userData = Flag::Unset;
    sysData = Flag::Unset;
    auto* store = GameEntry::UserData.Get();
    if (!store) {
        userData = sysData = Flag::False;
        return;
    }
    // A new token for each visit: a callback from an earlier visit holds the old, expired one and
    // cannot write into this visit's flags. It must exist before the requests go out, in case an
    // answer arrives during the call.
    visit_ = std::make_shared<InitUserDataProcedure*>(this);
    std::weak_ptr<InitUserDataProcedure*> visit = visit_;
    auto set = [visit](Flag InitUserDataProcedure::*flag, Flag value) {
        if (auto v = visit.lock()) (*v)->*flag = value;
    };
    store->InitUserData(
        [set, visit] {
            // `set` checks the token itself, but the analytics below do not go through it and need
            // their own check.
            if (visit.expired()) return;
            set(&InitUserDataProcedure::userData, Flag::True);
            auto* s = GameEntry::UserData.Get();
            auto info = s ? s->GetUserInfo() : std::nullopt;
            if (info) {
                if (BuriedPointManagement::ifRegister)
                    UserInfoOnceBMP(info->userInfo.userID, info->userInfo.createdTime, info->userInfo.fristLoginTime);
            } else {
                // Only logged: userData is already True, so a missing record does not send the
                // user back to login.
                engine::Log::Warning("user data loaded without a user info record");
            }
        },
        [set] { set(&InitUserDataProcedure::userData, Flag::False); });
    store->InitSysConfigta([set] { set(&InitUserDataProcedure::sysData, Flag::True); },
                           [set] { set(&InitUserDataProcedure::sysData, Flag::False); });
}

void InitUserDataProcedure::OnUpdate(fw::ProcedureOwner& owner, float, float) {
    // Waits for both answers even when one has already failed: False with Unset still returns
    // here.
    if (userData == Flag::Unset || sysData == Flag::Unset) return;
    if (userData == Flag::True && sysData == Flag::True) {
        ChangeState<ConnectWebSocketProcedure>(owner);
        return;
    }
    // Either failed: back to login, once.
    userData = sysData = Flag::Unset;
    // The flags are back to Unset before this call, so later updates stop at the first check and
    // do not jump again.
    Brakmoor::Tool::JumpToLoginPage(true);
}

void InitUserDataProcedure::UserInfoOnceBMP(const std::string& userId, const std::string& createdTime,
                                            const std::string& fristLoginTime) {
    auto& prefs = engine::PlayerPrefs::Store();
    prefs.SetString("createdTime" + userId, createdTime);
    prefs.SetString("fristLoginTime", fristLoginTime);
    // Takes a copy, so the stored preferences keep the original text: "2030-01-02T08:30:00" is
    // saved as it is and reported as "2030-01-02 08:30:00".
    auto blankT = [](std::string s) {
        std::replace(s.begin(), s.end(), 'T', ' ');
        return s;
    };
    UserInfoBPM::signupTime = blankT(createdTime);
    UserInfoBPM::firstLoginTime = blankT(fristLoginTime);
    UserInfoBPM::UserInfoOnce();
}

void ConnectWebSocketProcedure::OnEnter(fw::ProcedureOwner& owner) {
    // The outcome of the connection is not awaited; the base page opens with or without a socket.
    if (auto* socket = GameEntry::WebSocket.Get()) socket->Connect();
    ChangeState<ShowUIProcedure>(owner);
}

void ShowUIProcedure::OnEnter(fw::ProcedureOwner&) {
    // The user's record is in: workouts the server did not take go again.
    PlayLogOutbox::Resume();
    if (auto* resource = GameEntry::Resource.Get())
        resource->InitResources([] { OpenInGroup(UIFormAssetNames::FirstPage); });
}
