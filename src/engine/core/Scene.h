#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A loaded scene: a list of root objects it owns.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t rootCount() const { return roots_.size(); }

private:
    friend class GameObject;
    friend class SceneManager;
    std::string name_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// Scenes are built by code: a builder registered under the scene's name
// creates its objects when the scene loads. Loads and unloads asked for
// during a frame happen at the end of that frame, after deferred destroys.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    ~SceneManager();

    void Register(const std::string& name, Builder builder);
    bool IsRegistered(const std::string& name) const;

    // Single: every loaded scene goes (objects kept across loads stay), then
    // the new one becomes active. Additive: loaded beside the others.
    // `done` runs once the scene is built. Unknown names log an error.
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single,
                   std::function<void(Scene&)> done = nullptr);
    void UnloadScene(const std::string& name, std::function<void()> done = nullptr);

    Scene* GetActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(const std::string& name) const;
    std::vector<Scene*> LoadedScenes() const;  // without the keep-across-loads scene
    std::vector<Scene*> AllScenes() const;     // with it
    Scene& DontDestroyScene() { return *dontDestroy_; }

    // Runs after each scene load, with the scene and the mode.
    std::vector<std::function<void(Scene&, LoadSceneMode)>> sceneLoaded;

    // Called by the loop at the end of each frame.
    void ProcessPending();
    bool HasPending() const { return !pending_.empty(); }

private:
    struct Request {
        bool load = true;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        std::function<void(Scene&)> loaded;
        std::function<void()> unloaded;
    };
    void DoLoad(Request& r);
    void DoUnload(Request& r);
    void DestroyScene(Scene* scene);

    std::map<std::string, Builder> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> dontDestroy_;
    Scene* active_ = nullptr;
    std::vector<Request> pending_;
};

}  // namespace engine
