#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/Event.h"
#include "framework/FrameworkComponent.h"
#include "framework/UIFormLogic.h"

namespace fw {

// A group's depth on screen; the app gives each group a canvas through it.
class IUIGroupHelper {
public:
    virtual ~IUIGroupHelper() = default;
    virtual void SetDepth(int depth) = 0;
};

// One UI group: a stack of open forms, top first.
class UIGroup {
public:
    const std::string& Name() const { return name_; }
    int Depth() const { return depth_; }
    void SetDepth(int depth);
    bool Pause() const { return pause_; }
    void SetPause(bool pause);
    size_t UIFormCount() const { return forms_.size(); }
    UIFormLogic* CurrentUIForm() const { return forms_.empty() ? nullptr : forms_.front(); }
    // Top first.
    const std::vector<UIFormLogic*>& GetAllUIForms() const { return forms_; }
    bool HasUIForm(const std::string& assetName) const;
    engine::GameObject* Root() const { return root_.Get(); }
    IUIGroupHelper* Helper() const { return helper_; }

    // Covers every form under the top one and reveals the top one.
    void Refresh();

private:
    friend class UIComponent;
    void Add(UIFormLogic* form);
    void Remove(UIFormLogic* form);
    void MoveToTop(UIFormLogic* form);

    std::string name_;
    int depth_ = 0;
    bool pause_ = false;
    std::vector<UIFormLogic*> forms_;
    engine::Weak<engine::GameObject> root_;
    IUIGroupHelper* helper_ = nullptr;
};

class OpenUIFormSuccessEventArgs : public GameEventArgs {
public:
    static int EventId() { return EventIdOf<OpenUIFormSuccessEventArgs>(); }
    int Id() const override { return EventId(); }
    void Clear() override { form = nullptr; serialId = 0; assetName.clear(); }
    UIFormLogic* form = nullptr;
    int serialId = 0;
    std::string assetName;
};

class OpenUIFormFailureEventArgs : public GameEventArgs {
public:
    static int EventId() { return EventIdOf<OpenUIFormFailureEventArgs>(); }
    int Id() const override { return EventId(); }
    void Clear() override { serialId = 0; assetName.clear(); errorMessage.clear(); }
    int serialId = 0;
    std::string assetName;
    std::string errorMessage;
};

struct OpenUIFormOptions {
    // Pauses the forms this one covers while it is on top.
    bool pauseCoveredUIForm = false;
};

// Opens forms by asset path into named groups. A form's template is
// registered with engine::Templates under that path; closed instances are
// pooled and reused. After every open, and every close that asks for it,
// the group is refreshed: the top form revealed, the ones below covered.
class UIComponent : public FrameworkComponent {
public:
    ~UIComponent() override;

    using GroupHelperFactory = std::function<IUIGroupHelper*(engine::GameObject& groupObject)>;
    // Set before groups are added; the helper becomes a component of the
    // group object (or lives elsewhere; the UI component does not own it).
    void SetGroupHelperFactory(GroupHelperFactory factory) { helperFactory_ = std::move(factory); }

    engine::GameObject* InstanceRoot();
    void SetInstanceRoot(engine::GameObject* root) { instanceRoot_ = root; }

    bool AddUIGroup(const std::string& name, int depth = 0);
    UIGroup* GetUIGroup(const std::string& name) const;
    bool HasUIGroup(const std::string& name) const { return GetUIGroup(name) != nullptr; }

    // The open data is the third argument; the pause flag only ever comes
    // as its own record, so an int or bool meant as open data cannot turn
    // into the flag.
    int OpenUIForm(const std::string& assetName, const std::string& groupName, const std::any& userData = {});
    int OpenUIForm(const std::string& assetName, const std::string& groupName, OpenUIFormOptions options,
                   const std::any& userData = {});
    // Closes without close data; refreshUIGroup false leaves the forms
    // below as they were (nothing is revealed).
    void CloseUIForm(int serialId, bool refreshUIGroup = true);
    void CloseUIForm(UIFormLogic* form, bool refreshUIGroup = true);
    // Closes handing `userData` to the form's OnClose.
    void CloseUIFormWithData(int serialId, const std::any& userData, bool refreshUIGroup = true);
    void CloseUIFormWithData(UIFormLogic* form, const std::any& userData, bool refreshUIGroup = true);
    void RefocusUIForm(UIFormLogic* form, const std::any& userData = {});
    void CloseAllLoadedUIForms(const std::any& userData = {});

    UIFormLogic* GetUIForm(int serialId) const;
    UIFormLogic* GetUIForm(const std::string& assetName) const;
    std::vector<UIFormLogic*> GetUIForms(const std::string& assetName) const;
    std::vector<UIFormLogic*> GetAllLoadedUIForms() const;
    bool HasUIForm(int serialId) const { return GetUIForm(serialId) != nullptr; }
    bool HasUIForm(const std::string& assetName) const { return GetUIForm(assetName) != nullptr; }
    bool IsValidUIForm(const UIFormLogic* form) const;
    size_t PooledInstanceCount() const;

    // Closes every form as a shutdown and destroys every instance.
    void Shutdown();

    void Update() override;
    void OnDestroy() override;

private:
    void FireOpenFailure(int serialId, const std::string& assetName, const std::string& error);

    std::vector<std::unique_ptr<UIGroup>> groups_;
    std::multimap<std::string, engine::Weak<UIFormLogic>> pool_;  // closed and recycled, by asset
    std::vector<engine::Weak<UIFormLogic>> recycleQueue_;
    GroupHelperFactory helperFactory_;
    engine::Weak<engine::GameObject> instanceRoot_;
    int serial_ = 0;
    bool shutDown_ = false;
};

}  // namespace fw
