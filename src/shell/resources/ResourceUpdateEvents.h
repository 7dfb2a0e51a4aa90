/*
 * Event payloads that report a resource download step by step, matched to a resource by its name.
 * In each class Create takes an instance from the reference pool and fills every field, and Clear
 * empties the same fields, so a reused instance carries nothing over from an earlier event.
 */
#pragma once

#include <string>

#include "framework/Event.h"
#include "framework/ReferencePool.h"

// The resource update's progress, raised on the event bus by the updater.

class ResourceUpdateStartEventArgs : public fw::GameEventArgsT<ResourceUpdateStartEventArgs> {
public:
    std::string Name;
    // The instance comes from the pool, so it is handed back there and not deleted by hand. The
    // name is taken by value and moved in, which spares a copy when the caller passes a temporary.
    static ResourceUpdateStartEventArgs* Create(std::string name) {
        auto* e = fw::ReferencePool::Acquire<ResourceUpdateStartEventArgs>();
        e->Name = std::move(name);
        return e;
    }
    void Clear() override { Name.clear(); }
};

class ResourceUpdateChangedEventArgs : public fw::GameEventArgsT<ResourceUpdateChangedEventArgs> {
public:
    std::string Name;
    int CurrentLength = 0;
    static ResourceUpdateChangedEventArgs* Create(std::string name, int currentLength) {
        auto* e = fw::ReferencePool::Acquire<ResourceUpdateChangedEventArgs>();
        e->Name = std::move(name);
        e->CurrentLength = currentLength;
        return e;
    }
    // A field added to this class has to be reset here as well, or a pooled instance would show
    // its old value.
    void Clear() override {
        Name.clear();
        CurrentLength = 0;
    }
};

class ResourceUpdateSuccessEventArgs : public fw::GameEventArgsT<ResourceUpdateSuccessEventArgs> {
public:
    std::string Name;
    int CompressedLength = 0;
    static ResourceUpdateSuccessEventArgs* Create(std::string name, int compressedLength) {
        auto* e = fw::ReferencePool::Acquire<ResourceUpdateSuccessEventArgs>();
        e->Name = std::move(name);
        e->CompressedLength = compressedLength;
        return e;
    }
    void Clear() override {
        Name.clear();
        CompressedLength = 0;
    }
};

class ResourceUpdateFailureEventArgs : public fw::GameEventArgsT<ResourceUpdateFailureEventArgs> {
public:
    std::string Name;
    int RetryCount = 0;
    int TotalRetryCount = 0;
    std::string ErrorMessage;
    // Both counts are stored as given; nothing here checks that retryCount stays within
    // totalRetryCount.
    static ResourceUpdateFailureEventArgs* Create(std::string name, int retryCount, int totalRetryCount,
                                                  std::string error) {
        auto* e = fw::ReferencePool::Acquire<ResourceUpdateFailureEventArgs>();
        e->Name = std::move(name);
        e->RetryCount = retryCount;
        e->TotalRetryCount = totalRetryCount;
        e->ErrorMessage = std::move(error);
        return e;
    }
    void Clear() override {
        Name.clear();
        RetryCount = TotalRetryCount = 0;
        ErrorMessage.clear();
    }
};
