/*
 * Empty event types whose class alone tells a listener what to refresh. An instance is drawn from
 * the framework's reference pool through Create and then handed to the event bus, or released back
 * to the pool when there is no bus; with no fields, Clear has nothing to reset.
 */
#pragma once

#include "framework/Event.h"

// Raised by the push socket when the server says something changed. None
// carries data.

class UpdateSysConfigEvent : public fw::GameEventArgsT<UpdateSysConfigEvent> {
public:
    static UpdateSysConfigEvent* Create() { return fw::ReferencePool::Acquire<UpdateSysConfigEvent>(); }
    void Clear() override {}
};

class UpdateUserDataEvent : public fw::GameEventArgsT<UpdateUserDataEvent> {
public:
    static UpdateUserDataEvent* Create() { return fw::ReferencePool::Acquire<UpdateUserDataEvent>(); }
    void Clear() override {}
};

class UpdateUserMsgCountEvent : public fw::GameEventArgsT<UpdateUserMsgCountEvent> {
public:
    static UpdateUserMsgCountEvent* Create() { return fw::ReferencePool::Acquire<UpdateUserMsgCountEvent>(); }
    void Clear() override {}
};

class UpdateUserMsgEvent : public fw::GameEventArgsT<UpdateUserMsgEvent> {
public:
    static UpdateUserMsgEvent* Create() { return fw::ReferencePool::Acquire<UpdateUserMsgEvent>(); }
    void Clear() override {}
};
