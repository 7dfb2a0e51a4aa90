/*
 * Holds the behaviour of the shell's own forms and small page components, and the templates that
 * build the start screen and the update pop-up. The start screen requests its image in OnInit, and
 * whichever way the load ends, one coroutine waits, shuts the framework down and loads "Login".
 * The other components do their work once in Start or when a page opens, finding shared services
 * through GameEntry. RegisterShellTemplates builds the start screen's object tree and hands the
 * form the image it later fills.
 */
#include "shell/scenes/ShellForms.h"

#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/BaseComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/UiBuild.h"
#include "ui/theme/PageKit.h"

void UIView_StartScreen::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Log::Debug("LodStartScreen", "framework");
    // The load can answer after the form is gone, so both callbacks hold a weak reference and
    // check it. They share started_, which lets only the first answer start the coroutine; a
    // second one would load "Login" twice.
    engine::Weak<UIView_StartScreen> self(this);
    Brakmoor::Tool::LoadAssest(
        StartScreenImage,
        [self](const std::string&, const std::any& asset, float, const std::any&) {
            auto* me = self.Get();
            if (!me || me->started_) return;
            // The pointer form of any_cast gives null for another asset type instead of throwing.
            // spr then stays null and the screen runs its time without a picture.
            if (auto* tex = std::any_cast<engine::TexturePtr>(&asset)) me->spr = Brakmoor::Tool::Texture2DToSprite(*tex);
            me->started_ = true;
            me->StartCoroutine(me->ShowThenLeave(me->spr != nullptr));
        },
        // Without the image the screen still ends, 3 s from here.
        [self](const std::string& error) {
            auto* me = self.Get();
            if (!me || me->started_) return;
            engine::Log::Warning("start image could not be loaded (" + error + "); going on without it");
            me->started_ = true;
            me->StartCoroutine(me->ShowThenLeave(false));
        });
}

engine::Routine UIView_StartScreen::ShowThenLeave(bool withImage) {
    if (withImage) {
        if (auto* image = img.Get()) {
            image->set_sprite(spr);
            // The template creates this image with alpha 0, so the sprite would stay invisible
            // without the change to opaque white.
            image->set_color(engine::Color::White());
            image->set_preserveAspect(true);
        }
    }
    // Set on both paths, so it marks the start of the wait even when no picture is shown.
    shownAt = engine::App::Current()->time().time;
    co_await engine::WaitSeconds(ShowImageTime);
    // Each scene brings its own framework, so this scene's is shut down before the next scene is
    // loaded.
    if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
    engine::App::Current()->Scenes().LoadScene("Login");
}

void MainLoading::Start() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowLoadingPop("Loading...");
}

// Review mode is read once, here; a later change of the configuration does not switch the objects.
// With AndroidPlatformEffective false they keep the state they were built with.
void PlatformStatus::Start() {
    if (!AndroidPlatformEffective) return;
    // Objects destroyed since the lists were filled are skipped through their weak references.
    auto set = [](auto& list, bool active) {
        for (auto& w : list)
            if (auto* go = w.Get()) go->SetActive(active);
    };
    set(hideObjects, true);
    set(showObjects, false);
    auto* store = GameEntry::UserData.Get();
    if (store && store->IsReviewMode()) {
        set(hideObjects, false);
        set(showObjects, true);
    }
}

void LowerColumn::Start() {
    if (auto* b = my.Get())
        b->onClick.AddListener([] {
            if (auto* stack = GameEntry::UIStack.Get())
                stack->PushAndOpen(UIFormAssetNames::GetAssetBundleNameMy("UIView_F01_Data"));
        });
}

void PlaceholderPage::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    engine::Log::Info("page open: " + title);
}

namespace {

using namespace ui_build;

}  // namespace

void RegisterShellTemplates() {
    UIStack::RegisterPopupTemplates();
    // The app's toast and loading pop-up wear the theme (same labels and images).
    theme::RegisterPopupLooks();
    // The update pop-up, with its buttons and behaviour.
    engine::PopupTemplate newVer;
    newVer.build = [](engine::GameObject& root, engine::UIPopup& popup) {
        AddImage(root, "Cover", engine::Color(0, 0, 0, 0.6f), true);
        auto* panel = AddImage(root, "Panel", engine::Color::FromBytes(48, 56, 74), false, {720, 520})->gameObject();
        // The order counts: label 0 is the title and label 1 the description for code that fills
        // them by index.
        popup.labels = {AddText(*panel, "Title", "", 34, {0, 180}), AddText(*panel, "Description", "", 26, {0, 40})};
        auto* behaviour = root.AddComponent<PopUpdataVer>();
        behaviour->updateButton = AddButton(*panel, "updateButton", "Update", {-170, -180});
        behaviour->closeButton = AddButton(*panel, "closeButton", "Close", {170, -180});
        // Every pop-up built from this template starts as a mandatory update; an optional one has
        // to be set so afterwards.
        behaviour->SetIsMandatoryUpdate(true);
    };
    engine::PopupKit::Register("NewVer", newVer);

    engine::Templates::Register(UIFormAssetNames::StartScreen, [](engine::GameObject& root) {
        Stretch(root);
        root.AddComponent<engine::Image>()->set_color(engine::Color::Black());
        auto* imageObject = engine::GameObject::Create("img", &root);
        Stretch(*imageObject);
        auto* image = imageObject->AddComponent<engine::Image>();
        // Fully transparent until ShowThenLeave has a sprite, so only the black root shows while
        // the image loads or when it fails.
        image->set_color(engine::Color(1, 1, 1, 0));
        auto* form = root.AddComponent<UIView_StartScreen>();
        form->img = image;
        form->UIDirection = UIDirection::Vertical;
    });
}
