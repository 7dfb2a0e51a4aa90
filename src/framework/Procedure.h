#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/Variable.h"

namespace fw {

class ProcedureBase;

// The procedure state machine as the procedures see it: the current state,
// how long it has run, state changes and named data shared between states.
class ProcedureOwner {
public:
    ~ProcedureOwner();

    ProcedureBase* CurrentState() const { return current_; }
    float CurrentStateTime() const { return currentTime_; }
    bool IsRunning() const { return current_ != nullptr; }
    bool IsDestroyed() const { return destroyed_; }

    template <class T>
    T* GetState() const {
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    bool HasState() const {
        return GetState<T>() != nullptr;
    }

    // Named data; the owner takes `data` and releases what it replaces.
    void SetData(const std::string& name, Variable* data);
    Variable* GetData(const std::string& name) const;
    template <class V>
    V* GetData(const std::string& name) const {
        return dynamic_cast<V*>(GetData(name));
    }
    bool HasData(const std::string& name) const { return data_.count(name) != 0; }
    bool RemoveData(const std::string& name);

    // Internal, for the procedure component.
    void Add(ProcedureBase* state);
    void Start(ProcedureBase* state);
    void ChangeState(std::type_index type);
    void Update(float elapse, float realElapse);
    void Shutdown();

private:
    std::map<std::type_index, ProcedureBase*> states_;
    std::vector<ProcedureBase*> order_;
    std::map<std::string, Variable*> data_;
    ProcedureBase* current_ = nullptr;
    float currentTime_ = 0;
    bool destroyed_ = false;
};

// One app phase. OnInit runs once when the procedures are set up; OnEnter
// and OnLeave around each stay; OnUpdate at every framework update while it
// is current. A procedure changes state from OnEnter or OnUpdate.
class ProcedureBase {
public:
    virtual ~ProcedureBase() = default;

    virtual void OnInit(ProcedureOwner& /*owner*/) {}
    virtual void OnEnter(ProcedureOwner& /*owner*/) {}
    virtual void OnUpdate(ProcedureOwner& /*owner*/, float /*elapseSeconds*/, float /*realElapseSeconds*/) {}
    virtual void OnLeave(ProcedureOwner& /*owner*/, bool /*isShutdown*/) {}
    virtual void OnDestroy(ProcedureOwner& /*owner*/) {}

protected:
    template <class T>
    void ChangeState(ProcedureOwner& owner) {
        owner.ChangeState(std::type_index(typeid(T)));
    }
};

}  // namespace fw
