#pragma once

#include <any>
#include <string>

#include "engine/core/Component.h"

namespace fw {

class UIGroup;

// The logic of a UI form: a component on the form template's root. The UI
// component calls these hooks; pages override them and call the base first.
// OnInit runs once per instance; a pooled instance opened again gets
// OnOpen without a new OnInit.
class UIFormLogic : public engine::Component {
public:
    const std::string& Name() const { return name(); }
    int SerialId() const { return serialId_; }
    const std::string& UIFormAssetName() const { return assetName_; }
    UIGroup* Group() const { return group_; }
    int DepthInUIGroup() const { return depthInGroup_; }
    bool PauseCoveredUIForm() const { return pauseCovered_; }
    bool Available() const { return available_; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    virtual void OnInit(const std::any& userData);
    virtual void OnRecycle();
    virtual void OnOpen(const std::any& userData);
    virtual void OnClose(bool isShutdown, const std::any& userData);
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnCover();
    virtual void OnReveal();
    virtual void OnRefocus(const std::any& userData);
    virtual void OnUpdate(float elapseSeconds, float realElapseSeconds);
    virtual void OnDepthChanged(int uiGroupDepth, int depthInUIGroup);
    // Default: activates or deactivates the form's object.
    virtual void InternalSetVisible(bool visible);

private:
    friend class UIComponent;
    friend class UIGroup;
    int serialId_ = 0;
    std::string assetName_;
    UIGroup* group_ = nullptr;
    int depthInGroup_ = 0;
    bool pauseCovered_ = false;
    bool available_ = false;
    bool visible_ = false;
    bool covered_ = true;
    bool paused_ = true;
};

}  // namespace fw
