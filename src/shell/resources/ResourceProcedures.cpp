/*
 * Runs the start-up resource update as a chain of states: splash, version check, version list
 * update when needed, resource check and resource update. Callbacks and event handlers mostly just
 * record what happened, and OnUpdate reads those flags to change state. Values for the next state
 * are put into the owner's data before the change and taken out again on entry. After a failed
 * request a retry timer is armed, and OnUpdate repeats the request when it runs out. Event
 * subscriptions made on entry are removed on leaving.
 */
#include "shell/resources/ResourceProcedures.h"

#include <algorithm>
#include <cctype>

#include "backend/records/JsonBinding.h"
#include "engine/core/Log.h"
#include "framework/BaseComponent.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/Variable.h"
#include "framework/WebRequestComponent.h"
#include "platform/http/UrlEncoding.h"
#include "platform/network/NetworkReachability.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/resources/ResourceUpdateEvents.h"

namespace {

constexpr const char* kChannel = "resources";

fw::EventComponent* Bus() { return fw::Registry::Get<fw::EventComponent>(); }
fw::ResourceComponent* Resource() { return fw::Registry::Get<fw::ResourceComponent>(); }

template <class V>
auto TakeData(fw::ProcedureOwner& owner, const std::string& name) {
    auto* v = owner.GetData<V>(name);
    // decltype does not evaluate its operand, so a null `v` does no harm here, and a missing entry
    // gives zero. The value is copied before RemoveData because `v` may not be used after that.
    decltype(v->Value) value{};
    if (v) value = v->Value;
    owner.RemoveData(name);
    return value;
}

}  // namespace

// ---- splash ----

void ProcedureSplash::OnUpdate(fw::ProcedureOwner& owner, float, float) {
    auto* base = fw::Registry::Get<fw::BaseComponent>();
    auto* resource = Resource();
    // The components may not be registered yet, so the state tries again on the next update.
    if (!base || !resource) return;
    // In editor resource mode or package mode there is nothing to fetch, and the chain stays in
    // this state.
    if (!base->EditorResourceMode() && resource->GetResourceMode() != fw::ResourceMode::Package)
        ChangeState<ProcedureCheckVersion>(owner);
}

// ---- version check ----

std::string ProcedureCheckVersion::PlatformName() {
#if defined(__ANDROID__)
    // Tested ahead of __linux__, which Android compilers define as well.
    return "Android";
#elif defined(__APPLE__)
    return "MacOS";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";
#else
#error "Platform is not supported."
#endif
}

// Accepts https with anything after the scheme, and plain http only for this machine. The test
// works on a lower-case copy because scheme and host ignore case; the caller's string stays as it
// is.
bool ProcedureCheckVersion::IsAllowedDownloadBase(const std::string& uri) {
    std::string lower = uri;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("https://", 0) == 0) return lower.size() > 8;
    if (lower.rfind("http://", 0) != 0) return false;
    std::string rest = lower.substr(7);
    // The authority ends at the first slash, question mark, hash or backslash. After the scheme,
    // "localhost:8080/res" gives "localhost:8080", later split into host "localhost" and port
    // ":8080".
    std::string authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // User info ("a@b") would make the real host the part after the "@".
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority;
    std::string port;
    // An IPv6 address in brackets has colons of its own, so it is split at the closing bracket:
    // "[::1]:80" gives host "[::1]" and port ":80".
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
    } else if (size_t colon = host.find(':'); colon != std::string::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!port.empty()) {
        // The port still carries its colon, so a size below 2 means no digits follow. The first
        // character is tested because other text could follow a closing bracket.
        if (port.size() < 2 || port.front() != ':') return false;
        for (size_t i = 1; i < port.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(port[i]))) return false;
    }
    // The whole host must match, so a longer name that merely begins with "localhost" is refused.
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void ProcedureCheckVersion::OnEnter(fw::ProcedureOwner&) {
    // The same object is used again when the state is entered anew, so results of an earlier visit
    // are cleared first.
    m_VersionInfo.reset();
    m_CheckVersionComplete = false;
    m_NeedUpdateVersion = false;
    m_Retry.Reset();
    // Subscribed before the request goes out, so its reply cannot be missed.
    if (auto* bus = Bus()) {
        bus->Subscribe(fw::WebRequestSuccessEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureCheckVersion::OnWebRequestSuccess));
        bus->Subscribe(fw::WebRequestFailureEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureCheckVersion::OnWebRequestFailure));
    }
    auto* builtin = fw::Registry::Get<BuiltinDataComponent>();
    const BuildInfo* info = builtin ? builtin->GetBuildInfo() : nullptr;
    if (!info || info->CheckVersionUrl.empty()) {
        // Without build information there is no address to ask; the chain
        // waits here like on any other failure.
        engine::Log::Error("no build information: the resource version cannot be checked", kChannel);
        return;
    }
    url_ = info->CheckVersionUrl;
    // Replaces the first "{0}" only; an address without one is used as it is.
    if (size_t at = url_.find("{0}"); at != std::string::npos) url_.replace(at, 3, PlatformName());
    engine::Log::Error(platform::UrlWithoutQuery(url_), kChannel);
    Send();
}

void ProcedureCheckVersion::Send() {
    // `this` travels with the request as user data, which is how the handlers recognise their own
    // replies.
    if (auto* web = fw::Registry::Get<fw::WebRequestComponent>()) web->AddWebRequest(url_, std::any(this));
}

void ProcedureCheckVersion::OnWebRequestSuccess(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<fw::WebRequestSuccessEventArgs&>(e);
    // Replies to other web requests arrive on the same bus. The pointer form of any_cast gives
    // null for a foreign type instead of throwing, so those are passed over.
    const auto* owner = std::any_cast<ProcedureCheckVersion*>(&args.userData);
    if (!owner || *owner != this) return;
    std::string text(args.bytes.begin(), args.bytes.end());
    auto info = backend::ParseRecord<VersionInfo>(text, backend::JsonReader::Full);
    if (!info) {
        engine::Log::Error("version information cannot be read; asking again later", kChannel);
        m_Retry.Arm();
        return;
    }
    if (info->ForceUpdateGame) {
        engine::Log::Error("the server asks for a new version of the app", kChannel);
        // The retry timer is not armed here or for a refused address, so the chain stops in this
        // state; asking again is kept for replies that failed or could not be read.
        return;
    }
    std::string prefix = info->UpdatePrefixUri;
    // Done before the address test, so the string that is tested is the one that is stored.
    std::replace(prefix.begin(), prefix.end(), '\\', '/');
    if (!IsAllowedDownloadBase(prefix)) {
        engine::Log::Error("refused resource address (https or this machine only): " + platform::UrlWithoutQuery(prefix),
                           kChannel);
        return;
    }
    auto* resource = Resource();
    if (!resource) return;
    // The later download steps read their base address from the resource component, so it is set
    // before the state can move on.
    resource->SetUpdatePrefixUri(prefix);
    // OnUpdate reads m_VersionInfo without a test once the complete flag is set, so the two must
    // be set together.
    m_VersionInfo = *info;
    m_CheckVersionComplete = true;
    m_NeedUpdateVersion =
        resource->CheckVersionList(info->InternalResourceVersion) == fw::CheckVersionListResult::NeedUpdate;
}

void ProcedureCheckVersion::OnWebRequestFailure(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<fw::WebRequestFailureEventArgs&>(e);
    const auto* owner = std::any_cast<ProcedureCheckVersion*>(&args.userData);
    if (!owner || *owner != this) return;
    m_Retry.Arm();
    engine::Log::Warning("version check failed (" + args.errorMessage + "); next try in " +
                             std::to_string(static_cast<int>(m_Retry.Current())) + " s",
                         kChannel);
}

void ProcedureCheckVersion::OnUpdate(fw::ProcedureOwner& owner, float, float realElapseSeconds) {
    if (m_Retry.Tick(realElapseSeconds)) Send();
    // Leaving happens here rather than in the reply handler, because ChangeState needs the owner,
    // which the handler does not get.
    if (!m_CheckVersionComplete) return;
    if (m_NeedUpdateVersion) {
        // Stored before ChangeState, since the next state takes the four values as soon as it is
        // entered.
        owner.SetData("VersionListLength", fw::MakeVar<fw::VarInt32>(m_VersionInfo->VersionListLength));
        owner.SetData("VersionListHashCode", fw::MakeVar<fw::VarInt32>(m_VersionInfo->VersionListHashCode));
        owner.SetData("VersionListCompressedLength",
                      fw::MakeVar<fw::VarInt32>(m_VersionInfo->VersionListCompressedLength));
        owner.SetData("VersionListCompressedHashCode",
                      fw::MakeVar<fw::VarInt32>(m_VersionInfo->VersionListCompressedHashCode));
        ChangeState<ProcedureUpdateVersion>(owner);
    } else {
        ChangeState<ProcedureCheckResources>(owner);
    }
}

void ProcedureCheckVersion::OnLeave(fw::ProcedureOwner&, bool) {
    if (auto* bus = Bus()) {
        auto ok = fw::EventHandler::Bind(this, &ProcedureCheckVersion::OnWebRequestSuccess);
        auto fail = fw::EventHandler::Bind(this, &ProcedureCheckVersion::OnWebRequestFailure);
        // The handlers are not registered when the bus was missing on entry, so each is looked up
        // before it is removed. Bind with the same object and method describes the same
        // subscription.
        if (bus->Check(fw::WebRequestSuccessEventArgs::EventId(), ok))
            bus->Unsubscribe(fw::WebRequestSuccessEventArgs::EventId(), ok);
        if (bus->Check(fw::WebRequestFailureEventArgs::EventId(), fail))
            bus->Unsubscribe(fw::WebRequestFailureEventArgs::EventId(), fail);
    }
}

// ---- version list update ----

void ProcedureUpdateVersion::OnInit(fw::ProcedureOwner&) {
    // This token lives from OnInit to OnDestroy, unlike in the two resource states, which make a
    // new one on each entry. The callback is likewise built once and used for every attempt.
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    m_UpdateVersionListCallbacks = [this, alive](bool ok, std::string) {
        if (!alive.lock()) return;
        if (ok)
            m_UpdateVersionComplete = true;
        else
            m_Retry.Arm();  // the server did not give the list: ask again later, silently
    };
}

void ProcedureUpdateVersion::OnDestroy(fw::ProcedureOwner&) { alive_.reset(); }

void ProcedureUpdateVersion::OnEnter(fw::ProcedureOwner& owner) {
    m_UpdateVersionComplete = false;
    m_Retry.Reset();
    // Looked up for the log before TakeData removes it; null means the version check left no
    // value.
    auto* length = owner.GetData<fw::VarInt32>("VersionListLength");
    engine::Log::Error("procedureOwner.GetData: " + (length ? std::to_string(length->Value) : std::string("null")),
                       kChannel);
    // Kept in members because the entries are gone from the owner after this, while a retry needs
    // the same numbers again.
    length_ = TakeData<fw::VarInt32>(owner, "VersionListLength");
    hash_ = TakeData<fw::VarInt32>(owner, "VersionListHashCode");
    compressedLength_ = TakeData<fw::VarInt32>(owner, "VersionListCompressedLength");
    compressedHash_ = TakeData<fw::VarInt32>(owner, "VersionListCompressedHashCode");
    Start();
}

void ProcedureUpdateVersion::Start() {
    if (auto* resource = Resource())
        resource->UpdateVersionList(length_, hash_, compressedLength_, compressedHash_, m_UpdateVersionListCallbacks);
}

void ProcedureUpdateVersion::OnUpdate(fw::ProcedureOwner& owner, float, float realElapseSeconds) {
    if (m_Retry.Tick(realElapseSeconds)) Start();
    // The flag is polled because the updater may answer while OnEnter is still running, before a
    // change of state is in order.
    if (m_UpdateVersionComplete) ChangeState<ProcedureCheckResources>(owner);
}

// ---- resource check ----

void ProcedureCheckResources::OnEnter(fw::ProcedureOwner&) {
    // Reset before the call, because the answer can arrive before CheckResources returns and would
    // otherwise be overwritten.
    m_CheckResourcesComplete = false;
    m_NeedUpdateResources = false;
    m_UpdateResourceCount = 0;
    m_UpdateResourceTotalCompressedLength = 0;
    // A new token on each entry ends the old one, so a late answer to an earlier visit is ignored.
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    if (auto* resource = Resource())
        resource->CheckResources([this, alive](int, int, int updateCount, long, long totalCompressedLength) {
            if (!alive.lock()) return;
            m_CheckResourcesComplete = true;
            m_UpdateResourceCount = updateCount;
            m_UpdateResourceTotalCompressedLength = totalCompressedLength;
            m_NeedUpdateResources = updateCount > 0;
        });
}

void ProcedureCheckResources::OnUpdate(fw::ProcedureOwner& owner, float, float) {
    // With nothing to update the state is not left, and the chain comes to rest here.
    if (!m_CheckResourcesComplete || !m_NeedUpdateResources) return;
    owner.SetData("UpdateResourceCount", fw::MakeVar<fw::VarInt32>(m_UpdateResourceCount));
    // Carried as 64 bits because the width of long differs between platforms.
    owner.SetData("UpdateResourceTotalCompressedLength",
                  fw::MakeVar<fw::VarInt64>(static_cast<int64_t>(m_UpdateResourceTotalCompressedLength)));
    ChangeState<ProcedureUpdateResources>(owner);
}

// ---- resource update ----

void ProcedureUpdateResources::OnEnter(fw::ProcedureOwner& owner) {
    m_UpdateResourcesComplete = false;
    m_UpdateCount = TakeData<fw::VarInt32>(owner, "UpdateResourceCount");
    m_UpdateTotalCompressedLength = static_cast<long>(TakeData<fw::VarInt64>(owner, "UpdateResourceTotalCompressedLength"));
    m_UpdateSuccessCount = 0;
    // Progress starts empty on each visit; the rows are added by the start events.
    m_UpdateLengthData.clear();
    m_Retry.Reset();
    m_Started = false;
    alive_ = std::make_shared<bool>(true);
    // Subscribed before StartUpdate, because the first start event is fired while UpdateResources
    // is still running.
    if (auto* bus = Bus()) {
        bus->Subscribe(ResourceUpdateStartEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnStart));
        bus->Subscribe(ResourceUpdateChangedEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnChanged));
        bus->Subscribe(ResourceUpdateSuccessEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnSuccess));
        bus->Subscribe(ResourceUpdateFailureEventArgs::EventId(),
                       fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnFailure));
    }
    // On the carrier's data network nothing is downloaded; there is no prompt.
    if (platform::CurrentNetworkReachability() == platform::NetworkReachability::ReachableViaCarrierDataNetwork) return;
    // Skipped on the carrier network. With the timer just reset and not armed, OnUpdate then
    // starts nothing either, and the state waits.
    StartUpdate();
}

void ProcedureUpdateResources::StartUpdate() {
    auto* resource = Resource();
    if (!resource) return;
    m_Started = true;
    // Retries within one visit share the token; entering the state again replaces it and cuts off
    // their callbacks.
    std::weak_ptr<bool> alive = alive_;
    resource->UpdateResources([this, alive](bool result) {
        if (!alive.lock()) return;
        if (result)
            m_UpdateResourcesComplete = true;
        else
            m_Retry.Arm();  // some resource used up its tries: the whole update runs again later
    });
}

void ProcedureUpdateResources::OnUpdate(fw::ProcedureOwner&, float, float realElapseSeconds) {
    // Drives the retry and nothing else: this is the last state of the chain, so completion leads
    // to no further change.
    if (m_Retry.Tick(realElapseSeconds)) StartUpdate();
}

void ProcedureUpdateResources::OnLeave(fw::ProcedureOwner&, bool) {
    auto* bus = Bus();
    if (!bus) return;
    // Removes a handler only if it is registered, which covers a visit that began without a bus.
    auto drop = [bus](int id, const fw::EventHandler& h) {
        if (bus->Check(id, h)) bus->Unsubscribe(id, h);
    };
    drop(ResourceUpdateStartEventArgs::EventId(), fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnStart));
    drop(ResourceUpdateChangedEventArgs::EventId(), fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnChanged));
    drop(ResourceUpdateSuccessEventArgs::EventId(), fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnSuccess));
    drop(ResourceUpdateFailureEventArgs::EventId(), fw::EventHandler::Bind(this, &ProcedureUpdateResources::OnFailure));
}

void ProcedureUpdateResources::OnStart(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<ResourceUpdateStartEventArgs&>(e);
    // A repeated pass announces the same names again, so an existing row is set back to 0 instead
    // of being added twice.
    for (auto& entry : m_UpdateLengthData)
        if (entry.Name == args.Name) {
            entry.Length = 0;
            return;
        }
    m_UpdateLengthData.push_back({args.Name, 0});
}

void ProcedureUpdateResources::OnChanged(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<ResourceUpdateChangedEventArgs&>(e);
    // A name without a row is ignored; rows are created by the start event alone.
    for (auto& entry : m_UpdateLengthData)
        if (entry.Name == args.Name) entry.Length = args.CurrentLength;
}

void ProcedureUpdateResources::OnSuccess(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<ResourceUpdateSuccessEventArgs&>(e);
    for (auto& entry : m_UpdateLengthData)
        if (entry.Name == args.Name) entry.Length = args.CompressedLength;
    m_UpdateSuccessCount++;
}

void ProcedureUpdateResources::OnFailure(const void*, fw::GameEventArgs& e) {
    auto& args = static_cast<ResourceUpdateFailureEventArgs&>(e);
    // With a total of 2, a failure reported as 1 of 2 removes the row, and one reported as 2 of 2
    // leaves it in place.
    if (args.RetryCount >= args.TotalRetryCount) return;
    std::erase_if(m_UpdateLengthData, [&](const UpdateLengthData& d) { return d.Name == args.Name; });
}

// Each state named in a ChangeState call above must be registered here. The order of the chain
// comes from those calls, not from this list.
void AddResourceProcedures(fw::ProcedureComponent& procedures) {
    procedures.AddProcedure<ProcedureSplash>();
    procedures.AddProcedure<ProcedureCheckVersion>();
    procedures.AddProcedure<ProcedureUpdateVersion>();
    procedures.AddProcedure<ProcedureCheckResources>();
    procedures.AddProcedure<ProcedureUpdateResources>();
}
