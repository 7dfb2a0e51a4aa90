/*
 * Keeps the tree of game objects and drives component lifecycles through it. Ownership runs
 * downwards: a scene owns its roots, an object owns its children, components and transform, and
 * Detach releases an object so it can change owner. activeInHierarchy_ caches the object's own
 * switch combined with its parent's state; SetActive and SetParent refresh it through
 * UpdateActiveInHierarchy, which runs the enable and disable hooks where it changes. Destroy
 * queues with the App, while DestroyImmediate runs the hooks over the tree and then frees it. The
 * activation and destroy walks go by index because a hook may append to the lists.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

App& RequireApp() {
    App* app = App::Current();
    if (!app) throw std::logic_error("game objects need a running engine::App");
    return *app;
}

// Runs the hooks that are due: Awake once, even for a disabled component, then OnEnable. Calling
// it again repeats nothing, which ActivateTree relies on when an object was deferred more than
// once.
void ActivateComponent(Component* c) {
    if (c->IsDestroyPending()) return;
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy()) return;
    if (!c->awokenFlag()) {
        // Marked before the call, so an activation triggered from inside Awake does not run it
        // again.
        c->markAwoken();
        if (App* app = App::Current()) app->RegisterAwake(c);
        c->Awake();
        // Awake may have destroyed the component or switched its object off; OnEnable must not
        // follow then.
        if (c->IsDestroyPending() || !go->activeInHierarchy()) return;
    }
    if (c->enabled() && !c->enabledCalledFlag()) {
        c->setEnabledCalled(true);
        c->OnEnable();
    }
}

// The flag, not enabled(), decides, so OnDisable runs only after a matching OnEnable.
void DeactivateComponent(Component* c) {
    if (c->enabledCalledFlag()) {
        c->setEnabledCalled(false);
        c->OnDisable();
    }
}

}  // namespace

GameObject::GameObject(std::string name) {
    set_name(std::move(name));
    transform_ = std::make_unique<Transform>();
    // The transform is held apart from components_, so it gets its back pointer here rather than
    // in AttachComponent.
    transform_->gameObject_ = this;
    transform_->set_name(this->name());
}

GameObject::~GameObject() {
    // Children and components go with their owner; they were told by
    // DestroyNow when the destroy was orderly.
    children_.clear();
    components_.clear();
    transform_.reset();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    App& app = RequireApp();
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* go = owned.get();
    if (parent) {
        go->parent_ = parent;
        go->scene_ = parent->scene_;
        go->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(owned));
    } else {
        Scene* scene = app.Scenes().GetActiveScene();
        go->scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    if (app.ActivationSuspended()) app.DeferActivation(go);
    return go;
}

Component* GameObject::transformComponent() const { return transform_.get(); }

// Replaces the transform and frees the old one, so pointers to the old one must not be kept across
// the call. Null changes nothing.
void GameObject::AdoptTransform(std::unique_ptr<Transform> transform) {
    if (!transform) return;
    transform->gameObject_ = this;
    transform->set_name(name());
    transform_ = std::move(transform);
}

GameObject* GameObject::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->set_name(name());
    components_.push_back(std::move(component));
    App* app = App::Current();
    if (app && app->ActivationSuspended()) {
        // The whole object is deferred; ActivateTree reaches this component when the outermost
        // batch closes.
        app->DeferActivation(this);
        return;
    }
    ActivateComponent(c);
}

void GameObject::ActivateTree() {
    if (!activeInHierarchy_ || destroying_) return;
    ActivateComponent(transform_.get());
    // Own components come before children, so a parent's Awake and OnEnable run ahead of its
    // descendants'.
    for (size_t i = 0; i < components_.size(); ++i) ActivateComponent(components_[i].get());
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ActivateTree();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool next = parentActive && activeSelf_;
    // Unchanged here means unchanged below, so the walk stops: switching on a child of an inactive
    // parent runs no hooks until the parent is active.
    if (next == activeInHierarchy_) return;
    activeInHierarchy_ = next;
    App* app = App::Current();
    if (next) {
        if (!(app && app->ActivationSuspended())) {
            for (size_t i = 0; i < components_.size(); ++i) ActivateComponent(components_[i].get());
        } else {
            app->DeferActivation(this);
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            DeactivateComponent(components_[i].get());
            // Done for disabled components too, because disabling one leaves its routines running.
            if (app) app->Routines().StopAllOwnedBy(components_[i].get());
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(next);
}

std::string GameObject::Path() const {
    std::string path = name();
    for (GameObject* p = parent_; p; p = p->parent_) path = p->name() + "/" + path;
    return path;
}

GameObject* GameObject::FindChild(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return const_cast<GameObject*>(this);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& child : children_) {
        if (child->destroying_ || child->name() != head) continue;
        if (rest.empty()) return child.get();
        // With two children named a, the path "a/b" goes on to the second if the first has no b.
        if (GameObject* found = child->FindChild(rest)) return found;
    }
    return nullptr;
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int current = GetSiblingIndex();
    if (current < 0) return;
    auto owned = std::move(list[static_cast<size_t>(current)]);
    list.erase(list.begin() + current);
    // Clamped after the removal, so index is the final position: moving A to 1 in A, B, C gives B,
    // A, C, and an index of 5 becomes 2, the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(owned));
}

void GameObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()));
}

void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

// Hands ownership to the caller, which must store it in another list or the object is freed.
// parent_ is cleared but scene_ is kept; null comes back when the object is not in its list.
std::unique_ptr<GameObject> GameObject::Detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            auto owned = std::move(*it);
            list.erase(it);
            parent_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_ || newParent == this) return;
    // Walking up from the new parent finds a cycle before anything is moved: with B below A,
    // putting A under B meets A on the way and is refused.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            Log::Error("SetParent: an object cannot become a child of its own descendant");
            return;
        }
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    auto owned = Detach();
    if (!owned) return;
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(owned));
    } else {
        targetScene->roots_.push_back(std::move(owned));
    }
    SetSceneRecursive(targetScene);
    // The active state follows the new parent, so moving under an inactive one can run OnDisable,
    // and moving out again OnEnable.
    UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
}

// Goes from the transform to the components to the children. fn must not add or remove components
// or children of the visited objects, since the loops hold iterators.
void GameObject::ForEachComponentInTree(bool includeInactive, const std::function<void(Component*)>& fn) const {
    if (destroying_ || (!includeInactive && !activeInHierarchy_)) return;
    fn(transform_.get());
    for (auto& c : components_)
        if (!c->IsDestroyPending()) fn(c.get());
    for (auto& child : children_) child->ForEachComponentInTree(includeInactive, fn);
}

// Runs the closing hooks without freeing memory. Own components get OnDisable first, then the
// children are taken down completely, then own components get OnDestroy, so a child's OnDestroy
// runs before its parent's. Components that never awoke get no OnDestroy.
void GameObject::DestroyNow() {
    if (destroying_) return;
    destroying_ = true;
    MarkDestroyPending();
    App* app = App::Current();
    for (size_t i = 0; i < components_.size(); ++i) DeactivateComponent(components_[i].get());
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->DestroyNow();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (app) app->Routines().StopAllOwnedBy(c);
        if (c->awokenFlag()) c->OnDestroy();
        c->MarkDestroyed();
    }
    transform_->MarkDestroyed();
    MarkDestroyed();
}

void GameObject::Destroy(GameObject* object) {
    // Queueing sets the pending mark, so a second Destroy of the same object is ignored.
    if (!object || object->IsDestroyPending()) return;
    if (App* app = App::Current()) app->QueueDestroy(object);
    else DestroyImmediate(object);
}

void GameObject::Destroy(Component* component) {
    if (!component || component->IsDestroyPending()) return;
    if (dynamic_cast<Transform*>(component) && component->gameObject() &&
        component->gameObject()->transform() == component) {
        Log::Error("Destroying the transform of an object is not allowed; destroy the object instead");
        return;
    }
    if (App* app = App::Current()) app->QueueDestroy(component);
    else DestroyImmediate(component);
}

void GameObject::DestroyImmediate(GameObject* object) {
    if (!object || !object->IsAlive()) return;
    object->DestroyNow();
    auto owned = object->Detach();
    owned.reset();
}

void GameObject::DestroyImmediate(Component* component) {
    if (!component || !component->IsAlive()) return;
    GameObject* go = component->gameObject();
    if (!go || go->transform() == component) return;
    DeactivateComponent(component);
    if (App* app = App::Current()) app->Routines().StopAllOwnedBy(component);
    if (component->awokenFlag()) component->OnDestroy();
    component->MarkDestroyed();
    auto& list = go->components_;
    // Searched only now because the hooks above may have changed the list; the entry is erased
    // before the component itself is freed.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == component) {
            auto owned = std::move(*it);
            list.erase(it);
            break;
        }
    }
}

std::vector<GameObject*> GameObject::AllRootObjects() {
    std::vector<GameObject*> out;
    App* app = App::Current();
    if (!app) return out;
    for (Scene* s : app->Scenes().AllScenes())
        for (auto& r : s->roots_)
            if (!r->destroying_) out.push_back(r.get());
    return out;
}

// A name without a slash is searched depth first through the active objects, each one before its
// children. With a slash the first step must match a root, so "/Menu" finds only a root named
// Menu.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    if (isPath) {
        while (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
        // Every step goes through active objects only, so an inactive
        // object of the same name (a pooled page instance, a hidden copy)
        // never hides the active one next to it.
        std::function<GameObject*(GameObject*, std::string_view)> walk = [&](GameObject* g,
                                                                            std::string_view rest) -> GameObject* {
            if (g->destroying_ || !g->activeInHierarchy_) return nullptr;
            // An empty step ("a//b", a trailing slash) stays where it is, as
            // FindChild does.
            while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
            if (rest.empty()) return g;
            size_t slash = rest.find('/');
            std::string_view head = rest.substr(0, slash);
            std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            for (auto& c : g->children_)
                if (c->name() == head)
                    if (GameObject* f = walk(c.get(), tail)) return f;
            return nullptr;
        };
        size_t slash = nameOrPath.find('/');
        std::string_view head = nameOrPath.substr(0, slash);
        // "Canvas//Panel/" splits into head "Canvas" and rest "/Panel/"; walk strips the slash,
        // matches Panel and returns it on the empty tail.
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
        for (GameObject* root : AllRootObjects())
            if (root->name() == head)
                if (GameObject* f = walk(root, rest)) return f;
        return nullptr;
    }
    std::function<GameObject*(GameObject*)> search = [&](GameObject* g) -> GameObject* {
        if (g->destroying_ || !g->activeInHierarchy_) return nullptr;
        if (g->name() == nameOrPath) return g;
        for (auto& c : g->children_)
            if (GameObject* f = search(c.get())) return f;
        return nullptr;
    };
    for (GameObject* root : AllRootObjects())
        if (GameObject* f = search(root)) return f;
    return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    App* app = App::Current();
    if (!app) return;
    // A scene's list holds only roots, so the topmost ancestor moves, with everything under it.
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    Scene& keep = app->Scenes().DontDestroyScene();
    if (root->scene_ == &keep) return;
    // Must come before SetSceneRecursive, because Detach looks for a root in the list of its
    // current scene_.
    auto owned = root->Detach();
    if (!owned) return;
    keep.roots_.push_back(std::move(owned));
    root->SetSceneRecursive(&keep);
}

}  // namespace engine
