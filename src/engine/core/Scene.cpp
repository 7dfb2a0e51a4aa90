/*
 * Keeps the list of loaded scenes and builds or tears them down on request. Load and unload calls
 * only queue a Request; ProcessPending later hands it to DoLoad or DoUnload, which change scenes_
 * and active_. A builder runs inside an activation batch when there is a current App, and the
 * sceneLoaded listeners and the request's own callback follow. The keep-across-loads scene sits
 * outside scenes_, so loads and unloads leave it alone.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& r : roots_)
        if (!r->isDestroying()) out.push_back(r.get());
    return out;
}

SceneManager::SceneManager() : dontDestroy_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    // An empty scene is active from the start, so objects can be made before
    // any scene is loaded (tests, tools).
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    active_ = scenes_.back().get();
}

SceneManager::~SceneManager() {
    for (auto& s : scenes_) DestroyScene(s.get());
    DestroyScene(dontDestroy_.get());
    scenes_.clear();
}

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) const { return builders_.count(name) != 0; }

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode, std::function<void(Scene&)> done) {
    Request r;
    r.load = true;
    r.name = name;
    r.mode = mode;
    r.loaded = std::move(done);
    pending_.push_back(std::move(r));
}

void SceneManager::UnloadScene(const std::string& name, std::function<void()> done) {
    Request r;
    r.load = false;
    r.name = name;
    r.unloaded = std::move(done);
    pending_.push_back(std::move(r));
}

// A scene that is not in scenes_ is refused, which covers null and the keep-across-loads scene.
bool SceneManager::SetActiveScene(Scene* scene) {
    for (auto& s : scenes_)
        if (s.get() == scene) {
            active_ = scene;
            return true;
        }
    return false;
}

// Names need not be unique, since an additive load of a loaded name adds a second scene; the
// earliest loaded match wins.
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    if (name == dontDestroy_->name()) return dontDestroy_.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    return out;
}

std::vector<Scene*> SceneManager::AllScenes() const {
    auto out = LoadedScenes();
    out.push_back(dontDestroy_.get());
    return out;
}

void SceneManager::DestroyScene(Scene* scene) {
    // Roots may be added while others are told they are going; take turns.
    while (!scene->roots_.empty()) {
        GameObject* root = scene->roots_.back().get();
        root->DestroyNow();
        // Ownership moves out before the pop, so the object's destructor runs when roots_ no
        // longer lists it.
        auto owned = std::move(scene->roots_.back());
        scene->roots_.pop_back();
        owned.reset();
    }
    scene->loaded_ = false;
}

void SceneManager::ProcessPending() {
    while (!pending_.empty()) {
        // Callbacks may queue more requests. Taking the batch out keeps them from growing the
        // vector being walked, and the outer loop runs them in this same call.
        auto batch = std::move(pending_);
        pending_.clear();
        for (auto& r : batch) {
            if (r.load) DoLoad(r);
            else DoUnload(r);
        }
    }
}

void SceneManager::DoLoad(Request& r) {
    auto it = builders_.find(r.name);
    // Checked before anything is torn down, so an unknown name leaves the loaded scenes as they
    // were.
    if (it == builders_.end()) {
        Log::Error("Scene '" + r.name + "' couldn't be loaded because it has not been registered");
        return;
    }
    if (r.mode == LoadSceneMode::Single) {
        for (auto& s : scenes_) DestroyScene(s.get());
        scenes_.clear();
        active_ = nullptr;
    }
    scenes_.push_back(std::make_unique<Scene>(r.name));
    Scene* scene = scenes_.back().get();
    Scene* previousActive = active_;
    // The new scene is active while its builder runs. An additive load puts the old one back
    // afterwards: with A active, loading B makes B active for the build, then A again.
    active_ = scene;
    App* app = App::Current();
    if (app) app->BeginActivationBatch();
    try {
        it->second(*scene);
    } catch (const std::exception& e) {
        // The scene stays loaded with whatever was built, and the listeners and callback still
        // run.
        Log::Error("Scene '" + r.name + "' builder failed: " + e.what());
    }
    if (app) app->EndActivationBatch();
    if (r.mode == LoadSceneMode::Additive && previousActive) active_ = previousActive;
    // Walks a copy, so a listener may add or drop entries in sceneLoaded meanwhile.
    auto listeners = sceneLoaded;
    for (auto& fn : listeners)
        if (fn) fn(*scene, r.mode);
    if (r.loaded) r.loaded(*scene);
}

void SceneManager::DoUnload(Request& r) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->name() == r.name; });
    if (it == scenes_.end()) {
        Log::Error("Scene '" + r.name + "' couldn't be unloaded because it is not loaded");
        return;
    }
    // One scene has to remain, so that front() below can supply a new active scene.
    if (scenes_.size() == 1) {
        Log::Error("Unloading the last loaded scene '" + r.name + "' is not supported");
        return;
    }
    Scene* scene = it->get();
    DestroyScene(scene);
    bool wasActive = active_ == scene;
    scenes_.erase(it);
    if (wasActive) active_ = scenes_.front().get();
    if (r.unloaded) r.unloaded();
}

}  // namespace engine
