/*
 * Brings up enough of the shell for a test to push pages, and supplies the page paths that deep
 * links lead to. The boot order matters: objects and components are created first, one frame runs,
 * and GameEntry is published after that, since the last step already works through GameEntry::UI.
 */
#include "support/shell/ShellBoot.h"

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "framework/Framework.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"

namespace testing_support {

void BootShellUI(HeadlessApp& h) {
    UIStack::RegisterPopupTemplates();
    fw::FrameworkOptions options;
    // The framework calls this to get its UI component, so the shell's own derived class goes in
    // without the framework naming it.
    options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
        return go.AddComponent<MorvexaUIComponent>();
    };
    fw::BuildFramework(options);
    engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    h.Step();
    GameEntry::PublishAll();
    // Goes through GameEntry::UI, so it has to stay after PublishAll.
    GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
}

const std::vector<std::string>& DeepLinkPagePaths() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<std::string> paths = {
        DeepLinkPages::HomePage,
        DeepLinkPages::OnlineBattle,
        DeepLinkPages::GameHome,
        DeepLinkPages::SelectModel,
        DeepLinkPages::PlayNormal,
        DeepLinkPages::AreaNotExists,
        UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList),
        UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails),
        UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
        UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
        UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking),
    };
    return paths;
}

}  // namespace testing_support
