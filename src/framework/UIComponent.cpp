/*
 * Opens, stacks, updates and closes UI forms, grouped into layers that each keep their forms
 * topmost first. An open reuses a pooled instance or instantiates a template, adds the form to its
 * group, and lets Refresh work out which forms are covered or paused. A close takes the form out
 * of the group and queues it, and the next Update recycles it into the pool. Form hooks can call
 * back into this code, so loops that run hooks walk copies of the lists, and the state flags are
 * set before the matching hook is called.
 */
#include "framework/UIComponent.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "framework/EventComponent.h"

namespace fw {

void UIGroup::SetDepth(int depth) {
    if (depth_ == depth) return;
    depth_ = depth;
    // The helper gets the new depth before Refresh passes it on to each form through
    // OnDepthChanged.
    if (helper_) helper_->SetDepth(depth);
    Refresh();
}

void UIGroup::SetPause(bool pause) {
    if (pause_ == pause) return;
    pause_ = pause;
    Refresh();
}

bool UIGroup::HasUIForm(const std::string& assetName) const {
    for (auto* f : forms_)
        if (f->UIFormAssetName() == assetName) return true;
    return false;
}

void UIGroup::Add(UIFormLogic* form) {
    // A new form counts as covered and paused, so the Refresh after OnOpen sees a change and calls
    // OnResume and OnReveal if the form ends up on top of an unpaused group.
    form->covered_ = true;
    form->paused_ = true;
    forms_.insert(forms_.begin(), form);
}

void UIGroup::Remove(UIFormLogic* form) {
    auto it = std::find(forms_.begin(), forms_.end(), form);
    if (it == forms_.end()) return;
    // A form leaves covered and paused, and gets only the hooks for states it was not already in.
    if (!form->covered_) {
        form->covered_ = true;
        form->OnCover();
    }
    if (!form->paused_) {
        form->paused_ = true;
        form->OnPause();
    }
    // The position is looked up again because the hooks may have opened or closed other forms,
    // which makes the earlier iterator invalid.
    forms_.erase(std::find(forms_.begin(), forms_.end(), form));
}

void UIGroup::MoveToTop(UIFormLogic* form) {
    auto it = std::find(forms_.begin(), forms_.end(), form);
    if (it == forms_.end()) return;
    forms_.erase(it);
    forms_.insert(forms_.begin(), form);
}

// Walks from the top form down and calls hooks only where a state changes. With forms A, B, C in
// an unpaused group, they get depths 3, 2, 1. A is resumed and revealed; if A pauses what it
// covers, B and C become covered and paused, otherwise they keep running but are covered. In a
// paused group every form is covered and paused.
void UIGroup::Refresh() {
    bool pause = pause_;
    bool cover = false;
    int depth = static_cast<int>(forms_.size());
    // Hooks may close forms; walk a snapshot and skip the ones that left.
    auto snapshot = forms_;
    for (UIFormLogic* form : snapshot) {
        if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
        form->OnDepthChanged(depth_, depth--);
        if (pause) {
            if (!form->covered_) {
                form->covered_ = true;
                form->OnCover();
            }
            if (!form->paused_) {
                form->paused_ = true;
                form->OnPause();
            }
        } else {
            if (form->paused_) {
                form->paused_ = false;
                form->OnResume();
            }
            // Takes effect from the next form down; the form that asks for the pause keeps running
            // itself.
            if (form->PauseCoveredUIForm()) pause = true;
            if (cover) {
                if (!form->covered_) {
                    form->covered_ = true;
                    form->OnCover();
                }
            } else {
                if (form->covered_) {
                    form->covered_ = false;
                    form->OnReveal();
                }
                cover = true;
            }
        }
    }
}

UIComponent::~UIComponent() = default;

engine::GameObject* UIComponent::InstanceRoot() {
    if (!instanceRoot_) {
        engine::GameObject* root = engine::GameObject::Create("UI Form Instances", gameObject());
        instanceRoot_ = root;
    }
    return instanceRoot_.Get();
}

bool UIComponent::AddUIGroup(const std::string& name, int depth) {
    if (HasUIGroup(name)) return false;
    auto group = std::make_unique<UIGroup>();
    group->name_ = name;
    group->depth_ = depth;
    engine::GameObject* go = engine::GameObject::Create("UI Group - " + name, InstanceRoot());
    group->root_ = go;
    if (helperFactory_) group->helper_ = helperFactory_(*go);
    // The group's depth is already stored, so UIGroup::SetDepth would return early; the helper is
    // told directly.
    if (group->helper_) group->helper_->SetDepth(depth);
    groups_.push_back(std::move(group));
    return true;
}

UIGroup* UIComponent::GetUIGroup(const std::string& name) const {
    for (auto& g : groups_)
        if (g->name_ == name) return g.get();
    return nullptr;
}

void UIComponent::FireOpenFailure(int serialId, const std::string& assetName, const std::string& error) {
    engine::Log::Error("Open UI form failure, asset name '" + assetName + "': " + error, "framework");
    // The failure is always logged, but the event is sent only if an event component is
    // registered.
    if (auto* bus = Registry::Get<EventComponent>()) {
        auto* e = ReferencePool::Acquire<OpenUIFormFailureEventArgs>();
        e->serialId = serialId;
        e->assetName = assetName;
        e->errorMessage = error;
        bus->Fire(this, e);
    }
}

int UIComponent::OpenUIForm(const std::string& assetName, const std::string& groupName, const std::any& userData) {
    return OpenUIForm(assetName, groupName, OpenUIFormOptions{}, userData);
}

int UIComponent::OpenUIForm(const std::string& assetName, const std::string& groupName, OpenUIFormOptions options,
                            const std::any& userData) {
    // The id is taken before any check, so a failed open also returns a number, the same one its
    // failure event carries.
    int serialId = ++serial_;
    if (assetName.empty()) {
        FireOpenFailure(serialId, assetName, "UI form asset name is invalid.");
        return serialId;
    }
    UIGroup* group = GetUIGroup(groupName);
    if (!group) {
        FireOpenFailure(serialId, assetName, "UI group '" + groupName + "' is not exist.");
        return serialId;
    }
    UIFormLogic* form = nullptr;
    bool isNew = false;
    auto range = pool_.equal_range(assetName);
    for (auto it = range.first; it != range.second;) {
        UIFormLogic* candidate = it->second.Get();
        // The entry leaves the pool whether or not its instance is still alive, so dead handles
        // are cleaned out on the way and a reused form cannot be handed out twice.
        it = pool_.erase(it);
        if (candidate) {
            form = candidate;
            break;
        }
    }
    if (!form) {
        engine::GameObject* instance = engine::Templates::Instantiate(assetName, group->Root());
        if (!instance) {
            FireOpenFailure(serialId, assetName, "Can not load UI form template.");
            return serialId;
        }
        form = instance->GetComponent<UIFormLogic>();
        if (!form) {
            engine::GameObject::DestroyImmediate(instance);
            FireOpenFailure(serialId, assetName, "UI form template has no form logic.");
            return serialId;
        }
        // Forms start hidden; OnOpen shows them.
        instance->SetActive(false);
        isNew = true;
    }
    form->serialId_ = serialId;
    form->assetName_ = assetName;
    form->group_ = group;
    form->pauseCovered_ = options.pauseCoveredUIForm;
    form->depthInGroup_ = 0;
    // OnInit runs once per instance, not for one taken from the pool. The id, name and group are
    // set before it, so the hook can already read them.
    if (isNew) form->OnInit(userData);
    group->Add(form);
    form->OnOpen(userData);
    group->Refresh();
    if (auto* bus = Registry::Get<EventComponent>()) {
        auto* e = ReferencePool::Acquire<OpenUIFormSuccessEventArgs>();
        e->form = form;
        e->serialId = serialId;
        e->assetName = assetName;
        bus->Fire(this, e);
    }
    return serialId;
}

void UIComponent::CloseUIForm(int serialId, bool refreshUIGroup) { CloseUIFormWithData(serialId, {}, refreshUIGroup); }

void UIComponent::CloseUIForm(UIFormLogic* form, bool refreshUIGroup) { CloseUIFormWithData(form, {}, refreshUIGroup); }

void UIComponent::CloseUIFormWithData(int serialId, const std::any& userData, bool refreshUIGroup) {
    UIFormLogic* form = GetUIForm(serialId);
    if (!form) {
        engine::Log::Error("Can not find UI form '" + std::to_string(serialId) + "'.", "framework");
        return;
    }
    CloseUIFormWithData(form, userData, refreshUIGroup);
}

void UIComponent::CloseUIFormWithData(UIFormLogic* form, const std::any& userData, bool refreshUIGroup) {
    if (!IsValidUIForm(form)) return;
    UIGroup* group = form->group_;
    // The form is out of its group before OnClose runs, so closing it again from that hook fails
    // the validity check and does nothing.
    group->Remove(form);
    form->OnClose(false, userData);
    if (refreshUIGroup) group->Refresh();
    // Pooling waits for the next Update, so an open made before then cannot pick up this instance
    // while its close is still in progress.
    recycleQueue_.emplace_back(form);
}

void UIComponent::RefocusUIForm(UIFormLogic* form, const std::any& userData) {
    if (!IsValidUIForm(form)) return;
    form->group_->MoveToTop(form);
    // Covering and pausing are settled first: with A above B, refocusing B puts it on top and
    // covers A before B gets OnRefocus.
    form->group_->Refresh();
    form->OnRefocus(userData);
}

void UIComponent::CloseAllLoadedUIForms(const std::any& userData) {
    // The list is a copy, as each close shrinks the groups; a form that another form's hook has
    // already closed is skipped by the validity check.
    for (UIFormLogic* form : GetAllLoadedUIForms()) CloseUIFormWithData(form, userData, true);
}

UIFormLogic* UIComponent::GetUIForm(int serialId) const {
    for (auto& g : groups_)
        for (auto* f : g->forms_)
            if (f->serialId_ == serialId) return f;
    return nullptr;
}

// Searches open forms only. If several share the asset name, the earliest added group wins, and
// within it the topmost form.
UIFormLogic* UIComponent::GetUIForm(const std::string& assetName) const {
    for (auto& g : groups_)
        for (auto* f : g->forms_)
            if (f->assetName_ == assetName) return f;
    return nullptr;
}

std::vector<UIFormLogic*> UIComponent::GetUIForms(const std::string& assetName) const {
    std::vector<UIFormLogic*> out;
    for (auto& g : groups_)
        for (auto* f : g->forms_)
            if (f->assetName_ == assetName) out.push_back(f);
    return out;
}

std::vector<UIFormLogic*> UIComponent::GetAllLoadedUIForms() const {
    std::vector<UIFormLogic*> out;
    for (auto& g : groups_) out.insert(out.end(), g->forms_.begin(), g->forms_.end());
    return out;
}

bool UIComponent::IsValidUIForm(const UIFormLogic* form) const {
    if (!form || !form->group_) return false;
    auto& forms = form->group_->forms_;
    // A closed form keeps its group pointer, so membership in the group's list is what decides
    // whether it is open.
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

size_t UIComponent::PooledInstanceCount() const {
    size_t n = 0;
    for (auto& [name, w] : pool_)
        if (w.Get()) ++n;
    return n;
}

void UIComponent::Update() {
    // The queue is emptied first, so a form closed from an OnRecycle hook waits for the next frame
    // instead of changing the list being walked.
    auto recycle = std::move(recycleQueue_);
    recycleQueue_.clear();
    for (auto& w : recycle) {
        UIFormLogic* form = w.Get();
        if (!form) continue;
        form->OnRecycle();
        pool_.emplace(form->assetName_, form);
    }
    auto* app = engine::App::Current();
    float dt = app ? app->time().deltaTime : 0;
    float real = app ? app->time().unscaledDeltaTime : 0;
    for (auto& g : groups_) {
        auto snapshot = g->forms_;
        for (UIFormLogic* f : snapshot) {
            if (!IsValidUIForm(f)) continue;
            // Refresh pauses everything beneath a paused form, so the rest of the group can be
            // skipped.
            if (f->paused_) break;
            f->OnUpdate(dt, real);
        }
    }
}

void UIComponent::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    for (UIFormLogic* form : GetAllLoadedUIForms()) {
        UIGroup* group = form->group_;
        // A form whose object is already gone is dropped from the list without any hooks.
        if (!form->IsAlive()) {
            group->forms_.erase(std::find(group->forms_.begin(), group->forms_.end(), form));
            continue;
        }
        group->Remove(form);
        // True tells the form this is a shutdown. The group is not refreshed, so lower forms are
        // not resumed or revealed just before they are closed too.
        form->OnClose(true, {});
    }
    // Forms closed by the loop above are not queued, so OnRecycle goes to those closed earlier and
    // still waiting.
    for (auto& w : recycleQueue_)
        if (UIFormLogic* f = w.Get()) f->OnRecycle();
    recycleQueue_.clear();
    pool_.clear();
    for (auto& g : groups_)
        if (auto* root = g->Root()) engine::GameObject::Destroy(root);
    groups_.clear();
}

void UIComponent::OnDestroy() {
    // Does nothing if Shutdown was already called. It comes before the base call so that the close
    // hooks run before this component leaves the registry.
    Shutdown();
    FrameworkComponent::OnDestroy();
}

}  // namespace fw
