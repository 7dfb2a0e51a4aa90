/*
 * Numbers web requests, passes them to the plugged-in transport and turns each reported result
 * into a success or failure event on the bus. pending_ keeps the URI and user data under the
 * serial until Complete or Shutdown takes them out, and a result whose serial is no longer there
 * is dropped.
 */
#include "framework/WebRequestComponent.h"

#include "engine/core/Log.h"
#include "framework/EventComponent.h"

namespace fw {

int WebRequestComponent::AddWebRequest(const std::string& uri, const std::any& userData) {
    Request r;
    r.uri = uri;
    return Add(std::move(r), userData);
}

int WebRequestComponent::AddWebRequest(const std::string& uri, std::vector<uint8_t> postData, const std::any& userData) {
    Request r;
    r.uri = uri;
    r.post = true;
    r.postData = std::move(postData);
    return Add(std::move(r), userData);
}

int WebRequestComponent::Add(Request request, const std::any& userData) {
    request.serialId = ++serial_;
    request.timeoutSeconds = timeout_;
    int id = request.serialId;
    // Recorded before the transport runs, so one that calls back at once still finds its entry in
    // Complete.
    pending_[id] = {request.uri, userData};
    if (!transport_) {
        Complete(id, Result{false, {}, "no web request transport"});
        return id;
    }
    // The callback may outlive this component, so it holds a weak handle and does nothing once the
    // component is gone.
    engine::Weak<WebRequestComponent> self(this);
    transport_(request, [self, id](Result result) {
        if (auto* me = self.Get()) me->Complete(id, std::move(result));
    });
    return id;
}

void WebRequestComponent::Complete(int serialId, Result result) {
    auto it = pending_.find(serialId);
    if (it == pending_.end()) return;
    auto [uri, userData] = std::move(it->second);
    // Erased before the event is fired, so a second callback for the same serial finds nothing and
    // reports nothing.
    pending_.erase(it);
    auto* bus = Registry::Get<EventComponent>();
    if (!bus) return;
    if (result.ok) {
        auto* e = ReferencePool::Acquire<WebRequestSuccessEventArgs>();
        e->serialId = serialId;
        e->webRequestUri = uri;
        e->bytes = std::move(result.bytes);
        e->userData = userData;
        bus->Fire(this, e);
    } else {
        auto* e = ReferencePool::Acquire<WebRequestFailureEventArgs>();
        e->serialId = serialId;
        e->webRequestUri = uri;
        e->errorMessage = result.error;
        e->userData = userData;
        bus->Fire(this, e);
    }
}

void WebRequestComponent::Shutdown() { pending_.clear(); }

}  // namespace fw
