/*
 * Builds objects either by running a registered builder on a fresh root or by copying an existing
 * object tree. Both routes need a current App and return null without one, and both construct
 * inside an activation batch that closes once building is over. Copying an object first looks for
 * a template under its template path and falls back to CloneTree when none is registered.
 */
#include "engine/core/Templates.h"

#include <mutex>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::map<std::string, Templates::Builder>& Registry() {
    // Created on first use, so registering from another file's static initialiser works too.
    static std::map<std::string, Templates::Builder> registry;
    return registry;
}

// The directory goes first, so a dot in it can't be taken for the start of the extension:
// "a.b/Panel.x" and "a.b/Panel" both give "Panel".
std::string InstanceName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Structural copy of an object without a template.
GameObject* CloneTree(const GameObject& original, GameObject* parent, const std::string& name) {
    GameObject* copy = GameObject::Create(name, parent);
    // The copy keeps the original's kind of transform (a UI rect transform
    // stays one).
    if (auto t = original.transform()->Clone()) {
        // The cast fails for a clone that isn't a Transform; t then still owns it and frees it,
        // and the copy keeps the transform it was created with.
        if (auto* asTransform = dynamic_cast<Transform*>(t.get())) {
            t.release();
            copy->AdoptTransform(std::unique_ptr<Transform>(asTransform));
        }
    }
    for (auto& c : original.components()) {
        if (c->IsDestroyPending()) continue;
        if (auto clone = c->Clone()) copy->AttachComponent(std::move(clone));
        else Log::Debug("clone of '" + original.name() + "' leaves out a component without Clone");
    }
    for (auto& child : original.children()) {
        if (child->isDestroying()) continue;
        CloneTree(*child, copy, child->name());
    }
    copy->SetActive(original.activeSelf());
    return copy;
}

}  // namespace

void Templates::Register(const std::string& assetPath, Builder builder) { Registry()[assetPath] = std::move(builder); }

bool Templates::Has(const std::string& assetPath) { return Registry().count(assetPath) != 0; }

void Templates::Clear() { Registry().clear(); }

GameObject* Templates::Instantiate(const std::string& assetPath, GameObject* parent) {
    auto it = Registry().find(assetPath);
    if (it == Registry().end()) {
        Log::Error("no template registered at '" + assetPath + "'");
        return nullptr;
    }
    App* app = App::Current();
    if (!app) return nullptr;
    app->BeginActivationBatch();
    GameObject* root = GameObject::Create(InstanceName(assetPath), parent);
    root->templatePath_ = assetPath;
    try {
        it->second(*root);
    } catch (const std::exception& e) {
        // The partly built object is still returned, and catching here lets the batch close.
        Log::Error("template '" + assetPath + "' failed to build: " + e.what());
    }
    app->EndActivationBatch();
    return root;
}

GameObject* Templates::Instantiate(const GameObject& original, GameObject* parent) {
    App* app = App::Current();
    if (!app) return nullptr;
    std::string name = original.name() + "(Clone)";
    if (!original.templatePath().empty() && Has(original.templatePath())) {
        GameObject* copy = Instantiate(original.templatePath(), parent);
        if (copy) {
            // Everything else comes from the builder, so later changes to the original's
            // components or children are not carried over.
            copy->set_name(name);
            copy->transform()->CopyFrom(*original.transform());
            copy->SetActive(original.activeSelf());
        }
        return copy;
    }
    app->BeginActivationBatch();
    GameObject* copy = CloneTree(original, parent, name);
    app->EndActivationBatch();
    return copy;
}

}  // namespace engine
