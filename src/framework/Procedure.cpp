/*
 * Runs one procedure at a time: Start initialises them all in the order they were added and enters
 * the given one, ChangeState swaps by type, and Shutdown ends the machine for good. The states are
 * borrowed pointers, while the named data is owned here and goes back to the reference pool.
 */
#include "framework/Procedure.h"

#include "engine/core/Log.h"

namespace fw {

ProcedureOwner::~ProcedureOwner() {
    for (auto& [name, v] : data_) ReferencePool::Release(v);
}

void ProcedureOwner::SetData(const std::string& name, Variable* data) {
    auto it = data_.find(name);
    if (it != data_.end()) {
        // Setting the same pointer again must not release it, or the entry would refer to an
        // object the pool can hand out again.
        if (it->second == data) return;
        ReferencePool::Release(it->second);
        it->second = data;
    } else {
        data_[name] = data;
    }
}

Variable* ProcedureOwner::GetData(const std::string& name) const {
    auto it = data_.find(name);
    return it == data_.end() ? nullptr : it->second;
}

bool ProcedureOwner::RemoveData(const std::string& name) {
    auto it = data_.find(name);
    if (it == data_.end()) return false;
    ReferencePool::Release(it->second);
    data_.erase(it);
    return true;
}

void ProcedureOwner::Add(ProcedureBase* state) {
    states_[std::type_index(typeid(*state))] = state;
    order_.push_back(state);
}

void ProcedureOwner::Start(ProcedureBase* state) {
    if (destroyed_ || !state) return;
    for (ProcedureBase* s : order_) s->OnInit(*this);
    current_ = state;
    currentTime_ = 0;
    current_->OnEnter(*this);
}

void ProcedureOwner::ChangeState(std::type_index type) {
    if (destroyed_ || !current_) return;
    auto it = states_.find(type);
    if (it == states_.end()) {
        engine::Log::Error(std::string("Procedure '") + type.name() + "' is not in this scene's list", "framework");
        return;
    }
    // The old state is still current during OnLeave. Changing to the current type is allowed and
    // leaves and re-enters it with its time back at zero.
    current_->OnLeave(*this, false);
    currentTime_ = 0;
    current_ = it->second;
    current_->OnEnter(*this);
}

void ProcedureOwner::Update(float elapse, float realElapse) {
    if (destroyed_ || !current_) return;
    currentTime_ += elapse;
    current_->OnUpdate(*this, elapse, realElapse);
}

void ProcedureOwner::Shutdown() {
    if (destroyed_) return;
    if (current_) current_->OnLeave(*this, true);
    for (ProcedureBase* s : order_) s->OnDestroy(*this);
    current_ = nullptr;
    destroyed_ = true;
}

}  // namespace fw
