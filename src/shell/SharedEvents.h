#pragma once

#include <map>
#include <optional>
#include <string>

#include "framework/Event.h"
#include "shell/RTMMessageScore.h"

// Events the app's subsystems exchange over the framework event bus. Each
// takes its instance from the reference pool in Create; the bus releases it
// after delivery, so a handler must not keep it.

class OnCollectEvent : public fw::GameEventArgsT<OnCollectEvent> {
public:
    std::string CourseUUID;
    bool CollectState = false;  // true: now a favourite

    static OnCollectEvent* Create(std::string uuid, bool collectState) {
        auto* e = fw::ReferencePool::Acquire<OnCollectEvent>();
        e->CourseUUID = std::move(uuid);
        e->CollectState = collectState;
        return e;
    }
    void Clear() override {
        CourseUUID.clear();
        CollectState = false;
    }
};

class DeepLinkOpenEvent : public fw::GameEventArgsT<DeepLinkOpenEvent> {
public:
    std::string DeepLinkFullURL;
    // The URL's query pairs, or none when the URL has no "?".
    std::optional<std::map<std::string, std::string>> DeepLinkParam;

    static DeepLinkOpenEvent* Create(std::string deepLinkFullURL,
                                     std::optional<std::map<std::string, std::string>> param) {
        auto* e = fw::ReferencePool::Acquire<DeepLinkOpenEvent>();
        e->DeepLinkFullURL = std::move(deepLinkFullURL);
        e->DeepLinkParam = std::move(param);
        return e;
    }
    void Clear() override {
        DeepLinkFullURL.clear();
        DeepLinkParam.reset();
    }
};

class DeepLinkActivatedEvent : public fw::GameEventArgsT<DeepLinkActivatedEvent> {
public:
    std::string DeepLinkFullURL;
    std::string Page;
    std::string DeeplinkParam;  // the URL-unescaped JSON of the query field "param"

    static DeepLinkActivatedEvent* Create(std::string url, std::string page, std::string param) {
        auto* e = fw::ReferencePool::Acquire<DeepLinkActivatedEvent>();
        e->DeepLinkFullURL = std::move(url);
        e->Page = std::move(page);
        e->DeeplinkParam = std::move(param);
        return e;
    }
    void Clear() override {
        DeepLinkFullURL.clear();
        Page.clear();
        DeeplinkParam.clear();
    }
};

// A pose request by time key; nothing fires or handles it.
class CatchPoseEvent : public fw::GameEventArgsT<CatchPoseEvent> {
public:
    std::string Stamp;

    static CatchPoseEvent* Create(std::string stamp) {
        auto* e = fw::ReferencePool::Acquire<CatchPoseEvent>();
        e->Stamp = std::move(stamp);
        return e;
    }
    static CatchPoseEvent* Create(float seconds);
    void Clear() override { Stamp.clear(); }
};

// A player's current battle score, raised by the battle page for every score
// message of the room and for the own score; the player tiles show it.
class ChannelScoreEvent : public fw::GameEventArgsT<ChannelScoreEvent> {
public:
    int UserID = 0;
    RTMMessageScore Score;

    static ChannelScoreEvent* Create(int userID, RTMMessageScore score) {
        auto* e = fw::ReferencePool::Acquire<ChannelScoreEvent>();
        e->UserID = userID;
        e->Score = score;
        return e;
    }
    void Clear() override {
        UserID = 0;
        Score = RTMMessageScore();
    }
};
