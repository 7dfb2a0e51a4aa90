#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Transform;
class Scene;

// A node of the scene tree: a transform, components and children. Objects
// are owned by their parent (or their scene, for roots); destroy them with
// Destroy (deferred to the end of the frame) or DestroyImmediate.
class GameObject final : public Object {
public:
    // Creates an object at the root of the active scene, or under `parent`.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    ~GameObject() override;

    Transform* transform() const { return transform_.get(); }
    // Replaces the plain transform by a derived kind (the UI's rect
    // transform); the values of the old one are copied over.
    template <class T>
    T* ReplaceTransform();

    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* GetChild(size_t index) const;
    // Re-parents (null: to the root of this object's scene). Keeps local values.
    void SetParent(GameObject* newParent);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Path of names from the scene root, joined by "/".
    std::string Path() const;
    // Finds a descendant by "A/B/C" relative to this object, inactive ones
    // included.
    GameObject* FindChild(std::string_view path) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Deferred destroy of an object or a component: it goes at the end of the frame.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);
    static void DestroyImmediate(GameObject* object);
    static void DestroyImmediate(Component* component);

    // Finds an active object across the loaded scenes: a bare name anywhere,
    // or a path "Root/Child" from a scene root.
    static GameObject* Find(std::string_view nameOrPath);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    // Keeps a root object (and its subtree) across single scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    // Asset path of the template this object was made from, if any.
    const std::string& templatePath() const { return templatePath_; }

    // Internal.
    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> component);
    void ForEachComponentInTree(bool includeInactive, const std::function<void(Component*)>& fn) const;
    static std::vector<GameObject*> AllRootObjects();
    // Runs Awake/OnEnable on every active component of the tree that has
    // not had them yet.
    void ActivateTree();
    bool isDestroying() const { return destroying_; }
    Component* transformComponent() const;
    // Takes `transform` (of any transform kind) in place of the current one.
    void AdoptTransform(std::unique_ptr<Transform> transform);

private:
    friend class Scene;
    friend class SceneManager;
    friend class App;
    friend class Templates;

    void UpdateActiveInHierarchy(bool parentActive);
    void DestroyNow();
    std::unique_ptr<GameObject> Detach();
    void SetSceneRecursive(Scene* scene);

    std::unique_ptr<Transform> transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    std::string templatePath_;
};

}  // namespace engine

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

template <class T>
T* GameObject::ReplaceTransform() {
    static_assert(std::is_base_of_v<Transform, T>);
    if (auto* existing = dynamic_cast<T*>(transform_.get())) return existing;
    auto next = std::make_unique<T>();
    next->CopyFrom(*transform_);
    next->gameObject_ = this;
    next->set_name(name());
    T* raw = next.get();
    transform_ = std::move(next);
    return raw;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    if (auto* t = dynamic_cast<T*>(transformComponent())) return t;
    for (auto& c : components_)
        if (!c->IsDestroyPending())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    if (auto* t = dynamic_cast<T*>(transformComponent())) out.push_back(t);
    for (auto& c : components_)
        if (!c->IsDestroyPending())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachComponentInTree(includeInactive, [&](Component* c) {
        if (!found) found = dynamic_cast<T*>(c);
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachComponentInTree(includeInactive, [&](Component* c) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    for (GameObject* root : AllRootObjects())
        if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* root : AllRootObjects()) {
        auto part = root->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace engine
