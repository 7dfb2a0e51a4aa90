/*
 * Keeps analytics calls in memory so that a test can check what was sent. Each override appends
 * one Call to a single list, and Calls, Last and Clear work on that list. Nothing is merged or
 * timed: super properties appear in their own call and are not added to later Track calls.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"

namespace platform {

// Records every call, in order, for tests.
class RecordingAnalytics final : public Analytics {
public:
    enum class Kind { Track, TimerStart, TimerEnd, ProfileSet, ProfileSetOnce, RegisterSuperProperties, Login };

    // Holds its own copy of the properties, so the caller may change its list afterwards.
    struct Call {
        Kind kind = Kind::Track;
        std::string eventName;  // the login id for Login; empty for profile and super calls
        AnalyticsProperties properties;
    };

    void Track(const std::string& eventName, const AnalyticsProperties& properties) override {
        calls_.push_back({Kind::Track, eventName, properties});
    }
    void TimerStart(const std::string& eventName) override { calls_.push_back({Kind::TimerStart, eventName, {}}); }
    void TimerEnd(const std::string& eventName, const AnalyticsProperties& properties) override {
        calls_.push_back({Kind::TimerEnd, eventName, properties});
    }
    void ProfileSet(const AnalyticsProperties& properties) override {
        calls_.push_back({Kind::ProfileSet, {}, properties});
    }
    void ProfileSetOnce(const AnalyticsProperties& properties) override {
        calls_.push_back({Kind::ProfileSetOnce, {}, properties});
    }
    void RegisterSuperProperties(const AnalyticsProperties& properties) override {
        calls_.push_back({Kind::RegisterSuperProperties, {}, properties});
    }
    void Login(const std::string& loginId) override { calls_.push_back({Kind::Login, loginId, {}}); }

    // The reference shows later calls too, but references to single elements may become invalid
    // when the list grows.
    const std::vector<Call>& Calls() const { return calls_; }
    // Returns a copy that stays valid after Clear, or nullopt when nothing was recorded.
    std::optional<Call> Last() const {
        if (calls_.empty()) return std::nullopt;
        return calls_.back();
    }
    void Clear() { calls_.clear(); }

    // The property names of a call, in order.
    static std::vector<std::string> Names(const Call& call) {
        std::vector<std::string> out;
        // Repeated names are kept, so properties a, b, a give three entries.
        for (const auto& [name, value] : call.properties) out.push_back(name);
        return out;
    }

private:
    std::vector<Call> calls_;
};

}  // namespace platform
