/*
 * Runs the start-up of the login scene as a chain of asynchronous steps: a request that shows the
 * server answers, the resources, the system configuration, the version comparison, then the login
 * form or the update pop-up. The steps are static and pass one shared Chain along, which holds the
 * retry delays and tells whether this visit's framework still runs. Callbacks check it before
 * going on, and a failed request is scheduled again through Retry. OnUpdate moves the state
 * machine on without waiting for the chain.
 */
#include "account/login/LoginProcedure.h"

#include "account/login/VersionNumber.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/BaseComponent.h"
#include "framework/ResourceComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/PopUpdataVer.h"

namespace {

constexpr std::string_view kChannel = "login";

using ChainPtr = std::shared_ptr<LoginProcedure::Chain>;

// The chain is taken by value, so the coroutine keeps it alive during the wait. It is checked
// after the wait because the framework may have shut down meanwhile.
engine::Routine WaitThen(double seconds, ChainPtr chain, void (*step)(ChainPtr)) {
    co_await engine::WaitSeconds(seconds);
    if (chain->Alive()) step(chain);
}

// Runs `step` again after the retry's next delay.
void Retry(const ChainPtr& chain, RetryDelay& delay, void (*step)(ChainPtr)) {
    delay.Arm();
    // Without a GlobalCoroutine instance nothing is scheduled and the chain ends here.
    if (auto* runner = GlobalCoroutine::Instance()) runner->StartCoroutine(WaitThen(delay.Current(), chain, step));
}

void Toast(const std::string& msg) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(msg);
}

// A failure schedules this same function again; a missing user data component ends the chain
// without a retry.
void FetchSysConfig(ChainPtr chain) {
    auto* store = GameEntry::UserData.Get();
    if (!store) return;
    store->InitSysConfigta(
        [chain] {
            if (!chain->Alive()) return;
            chain->configRetry.Reset();
            LoginProcedure::CheckVersion(chain);
        },
        [chain] {
            if (chain->Alive()) Retry(chain, chain->configRetry, &FetchSysConfig);
        });
}

}  // namespace

// Covers both a base component that is gone, where the weak reference yields null, and one that
// still exists but is shut down.
bool LoginProcedure::Chain::Alive() const {
    auto* b = base.Get();
    return b && !b->IsShutDown();
}

// Gives an empty string without build information, which Parse refuses, so CheckVersion then stops
// with an error.
std::string LoginProcedure::AppVersion() {
    auto* built = GameEntry::BuiltinData.Get();
    const BuildInfo* info = built ? built->GetBuildInfo() : nullptr;
    return info ? info->GameVersion : std::string();
}

void LoginProcedure::OnEnter(fw::ProcedureOwner&) {
    if (auto* built = GameEntry::BuiltinData.Get()) built->InitBuildInfo();
    // A new chain for this entry starts with its own retry delays, while callbacks of an earlier
    // visit keep their old one.
    chain = std::make_shared<Chain>();
    chain->base = GameEntry::Base.Get();
    handedOver_ = false;
    CheckNetwork(chain);
}

void LoginProcedure::OnUpdate(fw::ProcedureOwner& owner, float, float) {
    if (handedOver_) return;
    // Set before the state is looked up, so the hand-over is tried once even if ProcedureSplash is
    // not registered.
    handedOver_ = true;
    if (owner.HasState<ProcedureSplash>()) ChangeState<ProcedureSplash>(owner);
}

void LoginProcedure::CheckNetwork(ChainPtr chain) {
    if (!chain->Alive()) return;
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowLoadingPop("Loading...");
    // The reply's content is ignored here; CheckVersion asks again and compares once the
    // configuration is loaded.
    MorvexaWebAPI::SelectVersion(
        [chain](const backend::CheckVersion&) {
            if (!chain->Alive()) return;
            chain->networkRetry.Reset();
            if (auto* runner = GlobalCoroutine::Instance()) runner->StartCoroutine(UpdateUserInfo(chain));
        },
        [chain](const backend::ResponseData&) {
            if (chain->Alive()) Retry(chain, chain->networkRetry, &CheckNetwork);
        });
}

engine::Routine LoginProcedure::UpdateUserInfo(ChainPtr chain) {
    co_await engine::WaitFrame();
    co_await engine::WaitFrame();
    if (!chain->Alive()) co_return;
    auto* resource = GameEntry::Resource.Get();
    if (!resource) co_return;
    resource->InitResources([chain] {
        if (chain->Alive()) FetchSysConfig(chain);
    });
}

void LoginProcedure::CheckVersion(ChainPtr chain) {
    if (!chain->Alive()) return;
    MorvexaWebAPI::SelectVersion(
        [chain](const backend::CheckVersion& reply) {
            if (!chain->Alive()) return;
            chain->versionRetry.Reset();
            const auto& data = reply.data;
            auto server = VersionNumber::Parse(data.versionNo);
            auto app = VersionNumber::Parse(AppVersion());
            engine::Log::Info("ServerVersion: " + data.versionNo, kChannel);
            engine::Log::Info("androidUrl: " + data.androidUrl, kChannel);
            engine::Log::Info("iosUrl: " + data.iosUrl, kChannel);
            if (!server || !app) {
                engine::Log::Error("version check stopped: the server's (" + data.versionNo + ") or the app's (" +
                                       AppVersion() + ") version does not read as a version number",
                                   kChannel);
                return;
            }
            // Parts compare as numbers: app 1.2.0 against server 1.10.0 needs the update, since 2
            // is below 10, while app 1.3.0 against 1.2.9 logs in.
            if (*app >= *server) {
                Login();
                return;
            }
            int type = 0;
            try {
                size_t used = 0;
                type = std::stoi(data.updateType, &used);
                // stoi stops at the first non-digit, so "0x" would pass as 0, a mandatory update.
                // Text left over is therefore treated like a failed conversion.
                if (used != data.updateType.size()) throw std::invalid_argument("trailing text");
            } catch (const std::exception&) {
                engine::Log::Error("version check stopped: update type \"" + data.updateType + "\" is not a number",
                                   kChannel);
                return;
            }
            UpdataVer(data.versionDescription, type);
        },
        [chain](const backend::ResponseData& reply) {
            if (!chain->Alive()) return;
            Toast(reply.msg);
            Retry(chain, chain->versionRetry, &CheckVersion);
        });
}

void LoginProcedure::UpdataVer(const std::string& msg, int upDataType) {
    engine::UIPopup* pop = engine::PopupKit::Create("NewVer");
    if (!pop) return;
    if (auto* behaviour = pop->gameObject()->GetComponent<PopUpdataVer>())
        behaviour->SetIsMandatoryUpdate(upDataType == 0);
    pop->SetTexts({GameEntry::GetLocalText("New version found"), msg});
    pop->Show();
}

void LoginProcedure::Login() {
    if (auto* ui = GameEntry::UI.Get()) ui->OpenUIForm(UIFormAssetNames::View_Login, MorvexaConfig::UIGroupName);
}
