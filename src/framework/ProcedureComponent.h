#pragma once

#include <memory>
#include <typeindex>
#include <vector>

#include "framework/FrameworkComponent.h"
#include "framework/Procedure.h"

namespace fw {

// Runs the scene's procedures: the list and the entrance are scene data,
// given before the component starts. The entrance is entered when the
// component starts; the current procedure updates once per frame.
class ProcedureComponent : public FrameworkComponent {
public:
    ~ProcedureComponent() override;

    template <class T, class... Args>
    T* AddProcedure(Args&&... args) {
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = p.get();
        owner_.Add(raw);
        procedures_.push_back(std::move(p));
        return raw;
    }
    template <class T>
    void SetEntrance() {
        entrance_ = owner_.GetState<T>();
    }

    ProcedureBase* CurrentProcedure() const { return owner_.CurrentState(); }
    float CurrentProcedureTime() const { return owner_.CurrentStateTime(); }
    template <class T>
    bool IsCurrent() const {
        return dynamic_cast<T*>(owner_.CurrentState()) != nullptr;
    }
    template <class T>
    T* GetProcedure() const {
        return owner_.GetState<T>();
    }
    ProcedureOwner& Owner() { return owner_; }

    // Leaves the current procedure (as shut down) and stops them all.
    void Shutdown();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<std::unique_ptr<ProcedureBase>> procedures_;
    ProcedureOwner owner_;
    ProcedureBase* entrance_ = nullptr;
};

}  // namespace fw
