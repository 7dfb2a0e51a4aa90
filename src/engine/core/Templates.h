#pragma once

#include <functional>
#include <map>
#include <string>

namespace engine {

class GameObject;

// A template handed out as a loaded asset: its path, instantiated on demand.
struct TemplateAsset {
    std::string assetPath;
};

// Object templates registered in code under their asset path. An instance
// is made by running the template's builder on a fresh object, so every
// instance starts out identical to the template.
class Templates {
public:
    using Builder = std::function<void(GameObject& root)>;

    static void Register(const std::string& assetPath, Builder builder);
    static bool Has(const std::string& assetPath);
    static void Clear();

    // Null (and an error line) for an unknown path. The instance's name is
    // the last path element without its extension, as the engine names them.
    static GameObject* Instantiate(const std::string& assetPath, GameObject* parent = nullptr);
    // A copy of an existing object: rebuilt from its template when it has
    // one, else copied structurally (transforms, names, active flags and the
    // components that support Clone).
    static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
};

}  // namespace engine
