#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Event.h"
#include "framework/Procedure.h"

namespace fw {
class ProcedureComponent;
}

// The version information the resource server answers the version check with.
struct VersionInfo {
    static constexpr const char* kTypeName = "VersionInfo";
    bool ForceUpdateGame = false;
    std::string LatestGameVersion;
    int InternalGameVersion = 0;
    int InternalResourceVersion = 0;
    std::string UpdatePrefixUri;
    int VersionListLength = 0;
    int VersionListHashCode = 0;
    int VersionListCompressedLength = 0;
    int VersionListCompressedHashCode = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("ForceUpdateGame", self.ForceUpdateGame);
        v("LatestGameVersion", self.LatestGameVersion);
        v("InternalGameVersion", self.InternalGameVersion);
        v("InternalResourceVersion", self.InternalResourceVersion);
        v("UpdatePrefixUri", self.UpdatePrefixUri);
        v("VersionListLength", self.VersionListLength);
        v("VersionListHashCode", self.VersionListHashCode);
        v("VersionListCompressedLength", self.VersionListCompressedLength);
        v("VersionListCompressedHashCode", self.VersionListCompressedHashCode);
    }
};

// Silent retries of the update chain when the server does not answer:
// 2 s, then twice as long each time, at most 60 s.
class RetryDelay {
public:
    static constexpr float First = 2, Max = 60;
    void Arm() {
        next_ = next_ <= 0 ? First : std::min(next_ * 2, Max);
        left_ = next_;
    }
    void Reset() { next_ = left_ = 0; }
    // True once when the armed delay has run out.
    bool Tick(float seconds) {
        if (left_ <= 0) return false;
        left_ -= seconds;
        return left_ <= 0;
    }
    bool Armed() const { return left_ > 0; }
    float Current() const { return next_; }

private:
    float next_ = 0, left_ = 0;
};

// Splash: in package mode (the default: resources ship with the app) the
// chain stays here; otherwise it goes on to the version check.
class ProcedureSplash : public fw::ProcedureBase {
public:
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
};

class ProcedureCheckVersion : public fw::ProcedureBase {
public:
    bool m_CheckVersionComplete = false;
    bool m_NeedUpdateVersion = false;
    std::optional<VersionInfo> m_VersionInfo;
    RetryDelay m_Retry;

    // The platform's name in the version URL.
    static std::string PlatformName();
    // https, or http to this machine only (the stand-in servers).
    static bool IsAllowedDownloadBase(const std::string& uri);

    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;

private:
    void Send();
    void OnWebRequestSuccess(const void* sender, fw::GameEventArgs& e);
    void OnWebRequestFailure(const void* sender, fw::GameEventArgs& e);
    std::string url_;
};

class ProcedureUpdateVersion : public fw::ProcedureBase {
public:
    bool m_UpdateVersionComplete = false;
    RetryDelay m_Retry;

    void OnInit(fw::ProcedureOwner& owner) override;
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
    void OnDestroy(fw::ProcedureOwner& owner) override;

private:
    void Start();
    int length_ = 0, hash_ = 0, compressedLength_ = 0, compressedHash_ = 0;
    std::function<void(bool, std::string)> m_UpdateVersionListCallbacks;
    std::shared_ptr<bool> alive_;
};

class ProcedureCheckResources : public fw::ProcedureBase {
public:
    bool m_CheckResourcesComplete = false;
    bool m_NeedUpdateResources = false;
    int m_UpdateResourceCount = 0;
    long m_UpdateResourceTotalCompressedLength = 0;

    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
    void OnDestroy(fw::ProcedureOwner&) override { alive_.reset(); }

private:
    std::shared_ptr<bool> alive_;
};

// The end of the chain: downloads what the check found, unless the only way
// out is the carrier's data network.
class ProcedureUpdateResources : public fw::ProcedureBase {
public:
    struct UpdateLengthData {
        std::string Name;
        int Length = 0;
    };

    bool m_UpdateResourcesComplete = false;
    int m_UpdateCount = 0;
    long m_UpdateTotalCompressedLength = 0;
    int m_UpdateSuccessCount = 0;
    std::vector<UpdateLengthData> m_UpdateLengthData;
    RetryDelay m_Retry;
    bool m_Started = false;

    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;
    void OnDestroy(fw::ProcedureOwner&) override { alive_.reset(); }

private:
    void StartUpdate();
    void OnStart(const void*, fw::GameEventArgs& e);
    void OnChanged(const void*, fw::GameEventArgs& e);
    void OnSuccess(const void*, fw::GameEventArgs& e);
    void OnFailure(const void*, fw::GameEventArgs& e);
    std::shared_ptr<bool> alive_;
};

// Adds the five procedures to the login scene's state machine (the login
// procedure hands over to ProcedureSplash).
void AddResourceProcedures(fw::ProcedureComponent& procedures);
