#pragma once

#include "framework/Event.h"

// Raised on every failed server request, after its failure callback:
// `ResopnCode` is the HTTP status of the reply, or -1 when no reply came.
class WebRequestFailEvent : public fw::GameEventArgsT<WebRequestFailEvent> {
public:
    int ResopnCode = 0;

    static WebRequestFailEvent* Create(int code) {
        auto* e = fw::ReferencePool::Acquire<WebRequestFailEvent>();
        e->ResopnCode = code;
        return e;
    }
    void Clear() override { ResopnCode = 0; }
};
