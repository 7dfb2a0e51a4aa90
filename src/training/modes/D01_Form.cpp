/*
 * Lets the user pick how to train with the current video, then opens the page for that choice. The
 * template builds three cards and hands them to the form, OnOpen shows or hides each by what the
 * video supports, and a tap comes back as a button name that is looked up in one table. The
 * current video is not passed in: it is read from the data node, where the course and the video
 * index must be stored before this form opens. The chosen mode goes back into the same node for
 * later readers.
 */
#include "training/modes/D01_Form.h"

#include "backend/records/CourseRecords.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Templates.h"
#include "framework/DataNodeComponent.h"
#include "services/analytics/CourseBPM.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"
#include "ui/theme/PageKit.h"

namespace {

// One row per card. The button text must equal the name given to ModeCard, or a tap on that card
// finds no row. The page is held by pointer, so its string is read at the tap and not while this
// table is being initialised.
struct Mode {
    const char* button;
    int value;
    const char* trainModel;
    const std::string* page;
};

const Mode kModes[] = {
    {"IntoNormal", 0, "影院模式", &UIFormAssetNames::View_D03_1},
    {"IntoSmart", 1, "体感模式", &UIFormAssetNames::View_D01_4_1},
    {"IntoAR", 2, "AR教学模式", &UIFormAssetNames::View_D09_1},
};

// Gives null when the node, the course or the index is missing, or the index is outside the list;
// with 3 videos, -1 and 3 both give null. The pointer leads into the node's own list, so use it at
// once and don't keep it.
const backend::TMorvexaVideo* CurrentVideo() {
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    if (!info || !index || index->Value < 0 || static_cast<size_t>(index->Value) >= info->Value.videoList.size())
        return nullptr;
    return &info->Value.videoList[static_cast<size_t>(index->Value)];
}

}  // namespace

void D01_Form::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Without a current video the buttons keep their layout state.
    if (const auto* video = CurrentVideo()) {
        if (auto* b = SmartMode.Get()) b->SetActive(video->HasSmartMode());
        if (auto* b = NomrialBtn.Get()) b->SetActive(video->HasNomrialMode());
        if (auto* b = ARBtn.Get()) b->SetActive(video->HasARMode());
    }
    // Leaves the screen's sleep time to the device's own setting while this form is open for a
    // choice.
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::SystemSetting);
}

void D01_Form::OnReveal() {
    UIViewForm::OnReveal();
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
}

void D01_Form::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    auto* stack = GameEntry::UIStack.Get();
    for (const Mode& mode : kModes) {
        if (msg.ButtonName != mode.button) continue;
        // The mode and the analytics label are stored before the page is pushed, so they are in
        // place when it opens. Without a stack they are still stored, but no page opens.
        if (auto* node = GameEntry::DataNode.Get())
            node->SetData(DataNoteConfig::LastSelectedVideoMode, fw::MakeVar<fw::VarInt32>(mode.value));
        CourseBPM::trainModel = mode.trainModel;
        if (stack) stack->PushAndOpen(*mode.page);
        return;
    }
    if (msg.ButtonName == "ScreencastHelp") {
        if (auto* sdk = ThirdPartySdkManager::Instance()) sdk->OpenCastPage();
    } else if (msg.ButtonName == "BestPosition") {
        auto* config = GameEntry::UserData.Get();
        // A missing config or a missing address gives an empty string here, and the web page is
        // still pushed with it.
        std::string url = config ? config->GetH5_BestPosition().value_or("") : "";
        if (stack)
            stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                               H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, GameEntry::GetLocalText("BestPosition"),
                                                    url, true));
    }
}

namespace {

using namespace theme;

// A tall mode card: the icon, the mode's name and a line about it.
engine::GameObject* ModeCard(engine::GameObject& row, const std::string& name, std::string_view icon,
                             const std::string& title, const std::string& line) {
    auto* rect = engine::GameObject::Create(name, &row)->ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({480, 520});
    auto* le = rect->gameObject()->AddComponent<engine::LayoutElement>();
    le->set_preferredWidth(480);
    le->set_preferredHeight(520);
    auto& card = *rect->gameObject();
    MakeRounded(card, color::Surface, radius::Large);
    card.AddComponent<engine::Button>();
    AddIcon(card, "Icon", icon, 160, color::Primary, {0, 110})->raycastTarget = false;
    auto* t = AddLabel(card, "Title", title, TextRole::Heading, color::TextPrimary, engine::TextAnchor::MiddleCenter);
    // Stretched across the card less 48, so the text is 432 wide with 24 free on each side.
    // Measured from the card's middle, the icon spans 190 to 30, this title -30 to -90 and the
    // line below it -110 to -190, within the card's half height of 260.
    t->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {-48, 60}, {0, -60});
    auto* l = AddLabel(card, "Line", line, TextRole::Caption, color::TextSecondary, engine::TextAnchor::MiddleCenter);
    l->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {-48, 80}, {0, -150});
    return &card;
}

}  // namespace

void D01_Form::RegisterTemplate() {
    engine::Templates::Register(UIFormAssetNames::View_D01, [](engine::GameObject& root) {
        SetUpPage(root);
        auto* page = root.AddComponent<D01_Form>();
        page->UIDirection = ::UIDirection::Horizontal;
        auto bar = AddTitleBar(root, GameEntry::GetLocalText("Choose a training mode"));
        page->backBtn = engine::Weak<engine::Button>(bar.back);
        AddTitleBarAction(bar, "ScreencastHelp", "cast");

        auto* rowRect = engine::GameObject::Create("Modes", &root)->ReplaceTransform<engine::RectTransform>();
        rowRect->SetPlacement({0, 0.5f}, {1, 0.5f}, {0, 520}, {0, 0});
        auto* layout = rowRect->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
        layout->set_spacing(space::XL);
        // The group places the cards but does not size them, so they keep the 480 by 520 set in
        // ModeCard. Three cards take 1440 plus two gaps, centred in the row.
        layout->set_childControlWidth(false);
        layout->set_childControlHeight(false);
        layout->set_childForceExpandWidth(false);
        layout->set_childAlignment(engine::TextAnchor::MiddleCenter);
        auto& row = *rowRect->gameObject();
        // OnOpen reaches the cards through these three handles; a card left unassigned would stay
        // visible whatever the video offers.
        page->NomrialBtn = engine::Weak<engine::GameObject>(ModeCard(
            row, "IntoNormal", "movie", GameEntry::GetLocalText("Cinema mode"), GameEntry::GetLocalText("Play the video")));
        page->SmartMode = engine::Weak<engine::GameObject>(ModeCard(row, "IntoSmart", "accessibility_new",
                                                                    GameEntry::GetLocalText("Motion mode"),
                                                                    GameEntry::GetLocalText("Scored by the camera")));
        page->ARBtn = engine::Weak<engine::GameObject>(ModeCard(
            row, "IntoAR", "view_in_ar", GameEntry::GetLocalText("AR coach mode"), GameEntry::GetLocalText("The coach beside you")));

        // The y is half the button's 104 height plus the margin, which puts its lower edge
        // space::L above the bottom of the page.
        AddSecondaryButton(root, "BestPosition", GameEntry::GetLocalText("BestPosition"), {}, {520, 104})
            ->GetComponent<engine::RectTransform>()
            ->SetPlacement({0.5f, 0}, {0.5f, 0}, {520, 104}, {0, 52 + space::L});
    });
}
