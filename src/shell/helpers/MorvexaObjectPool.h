#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "shell/MonoSingleton.h"

// Recycles list-row objects by the name of their template: rows given back
// wait inactive under "<name> Pool" and are handed out again oldest first.
// The pool never destroys its instances.
class MorvexaObjectPool : public MonoSingleton<MorvexaObjectPool> {
public:
    // The oldest waiting instance moved under `parent` (world position kept)
    // and activated; else a new copy of the template (null when there is no
    // such template).
    engine::GameObject* Spawn(const std::string& t, engine::GameObject* parent);
    // Gives every child of `t` back to the pool of `name`.
    void UnSpawnAllChild(const std::string& name, engine::GameObject* t);
    void UnSpawn(const std::string& t, engine::GameObject* obj);

    std::deque<engine::Weak<engine::GameObject>>& GetPool(const std::string& t);
    engine::GameObject* GetPoolParent(const std::string& t);
    // The template's asset path once it is known to exist; none otherwise
    // (looked up again next time).
    std::optional<std::string> GetPrefab(const std::string& t);

private:
    std::map<std::string, std::deque<engine::Weak<engine::GameObject>>> _pools;
    std::map<std::string, engine::Weak<engine::GameObject>> _poolParents;
    std::map<std::string, std::string> _prefabs;
};
