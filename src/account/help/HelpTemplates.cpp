// The templates of the help and about pages and of their rows.

#include "account/help/HelpPages.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

// Called from inside the builders, so a text is looked up when a template is built, not when it is
// registered.
std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

// A row template: a list row filling a strip of the column.
theme::ListRow RowIn(GameObject& root, const std::string& icon) {
    // The fixed size and the layout element's preferred height use the same ListRow value, so a
    // row keeps its height whether or not a layout group sizes it; change them together.
    root.ReplaceTransform<engine::RectTransform>()->set_sizeDelta({1080, theme::size::ListRow});
    root.AddComponent<engine::LayoutElement>()->set_preferredHeight(theme::size::ListRow);
    return theme::AddListRow(root, "Row", "", {}, icon);
}

// Only the handles are wired here. The title stays empty until InsChild writes the topic name, and
// the listener is added in the row's Start.
void BuildTypeRow(GameObject& root) {
    auto row = RowIn(root, "help_outline");
    auto* button = root.AddComponent<AboteTextButton>();
    button->btn = row.button;
    button->total = row.title;
}

void BuildEntryRow(GameObject& root) {
    auto row = RowIn(root, "article");
    auto* button = root.AddComponent<AboteTextButton2>();
    button->btn = row.button;
    button->total = row.title;
}

void BuildVersionRow(GameObject& root) {
    auto row = RowIn(root, "system_update");
    // Set here because InsChild gives the version row its page but no text.
    row.title->set_text(L("Check for a new version"));
    auto* version = root.AddComponent<E04ChechNewVersion>();
    version->button = row.button;
}

// Returns the scrolling content rather than the list around it; the pages keep it as parent, and
// InsChild puts the rows there. The top inset clears the title bar, and bottom leaves room for a
// fixed button.
GameObject* Column(GameObject& root, float bottom = 0) {
    return theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, bottom).content;
}

void BuildCategoryPage(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<E04AbotePage>();
    page->UIDirection = UIDirection::Vertical;
    // The category title is fixed here; no page code writes it later.
    page->total = theme::AddTitleBar(root, L("Help and about")).title;
    page->parent = Column(root);
}

// The three entry forms differ only in their views: the help form has the
// feedback button.
void BuildEntryPage(GameObject& root, bool withFeedback) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<E04AbotePage2>();
    page->UIDirection = UIDirection::Vertical;
    // Left empty because OnOpen writes the topic's name on each opening.
    page->total = theme::AddTitleBar(root, "").title;
    // Reserves the button's height plus one L gap above and one below, so the last row can scroll
    // clear of the button.
    const float bottom = withFeedback ? theme::size::ButtonHeight + 2 * theme::space::L : 0;
    page->parent = Column(root, bottom);
    // On a page 1920 high and centred on zero, the bottom is at -960. Adding L and half the button
    // height gives the middle of the strip reserved above. Without the button the handle stays
    // empty, and OnInit skips it.
    if (withFeedback)
        page->feedbackButton = theme::AddPrimaryButton(
            root, "feedbackButton", L("Feedback"),
            {0, -1920 / 2 + theme::space::L + theme::size::ButtonHeight / 2});
}

}  // namespace

// Has to run before a help page is opened or a row is made. The about and plain forms share one
// builder but need separate names, since FormOfType picks between them.
void RegisterHelpTemplates() {
    engine::Templates::Register(AboteTextButton::kTemplate, BuildTypeRow);
    engine::Templates::Register(AboteTextButton2::kTemplate, BuildEntryRow);
    engine::Templates::Register(E04ChechNewVersion::kTemplate, BuildVersionRow);
    engine::Templates::Register(UIFormAssetNames::UIView_E04_AbotePage, BuildCategoryPage);
    engine::Templates::Register(UIFormAssetNames::UIView_E04_2_HelpAndFeedback,
                                [](GameObject& root) { BuildEntryPage(root, true); });
    engine::Templates::Register(UIFormAssetNames::UIView_E04_2_Abote,
                                [](GameObject& root) { BuildEntryPage(root, false); });
    engine::Templates::Register(UIFormAssetNames::UIView_E04_2_AbotePage2,
                                [](GameObject& root) { BuildEntryPage(root, false); });
}
