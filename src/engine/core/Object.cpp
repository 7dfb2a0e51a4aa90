/*
 * Gives each object an instance id from one atomic counter and manages the liveness token that
 * weak handles watch.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int64_t> g_nextId{1};
}

Object::Object() : id_(g_nextId.fetch_add(1)), alive_(std::make_shared<AliveToken>()) {}

Object::~Object() { alive_.reset(); }

void Object::MarkDestroyed() {
    destroyed_ = true;
    destroyPending_ = true;
    alive_.reset();
}

}  // namespace engine
