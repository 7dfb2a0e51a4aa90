/*
 * Builds the screens for pairing and reading a heart rate belt: a scan page, a live rate page, a
 * choice pop-up and one row for each of the two lists. A builder creates the objects, adds the
 * behaviour component and fills its fields with weak references or setter closures, which is how
 * the behaviour reaches its parts later. The scan page and the pop-up instantiate their row by
 * key, so the row templates have to be registered before either is built. Marks and texts that
 * depend on the connection are only created and placed here; their state is driven by the
 * components.
 */
#include "account/belt/HeartRateBeltPages.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "services/bluetooth/BluetoothItem.h"
#include "services/bluetooth/BluetoothItem_Smart.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/lists/FixedLists.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace theme;

// The same keys serve registration and instantiation; a mismatch would leave the page or pop-up
// without its row.
constexpr const char* kScanRow = "E02_5_BeltRow";
constexpr const char* kPopRow = "D02_3_BeltRow";

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }


// Both anchors are the same point, so the text keeps its fixed size when the parent changes size.
// It also stops taking taps, leaving them to what lies behind it.
engine::Text* Place(engine::Text* t, Vec2 anchor, Vec2 size, Vec2 pos) {
    t->rectTransform()->SetPlacement(anchor, anchor, size, pos);
    t->raycastTarget = false;
    return t;
}

// The searching glyph over "scanning", `width` wide, centred at `pos`.
GameObject* ScanningMark(GameObject& parent, const std::string& name, Vec2 pos, float width) {
    auto* mark = AddRect(parent, name);
    mark->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {width, 260}, pos);
    // Icon and text share the 260 high box around its centre: the icon spans 2 to 118, the text
    // -90 to -30, which leaves a gap of 32 between them.
    AddIcon(*mark->gameObject(), "Icon", "bluetooth_searching", 116, color::Primary, {0, 60});
    AddPlacedLabel(*mark->gameObject(), "Text", L("scanning"), TextRole::Body, color::TextSecondary, {0.5f, 0.5f},
                   {width, 60}, {0, -60}, engine::TextAnchor::MiddleCenter);
    return mark->gameObject();
}

// A scan row: the belt's name and, when connected, a check mark; the row
// is the button "BluetoothDevice".
void BuildScanRow(GameObject& root) {
    auto* rect = root.ReplaceTransform<RectTransform>();
    rect->set_sizeDelta({0, size::ListRow});
    // The height is given to the rect and again as a preferred height, because a layout group
    // sizes its children by the layout element.
    root.AddComponent<engine::LayoutElement>()->set_preferredHeight(size::ListRow);
    auto row = AddListRow(root, "BluetoothDevice", "", {}, "bluetooth");
    auto* item = root.AddComponent<BluetoothItem>();
    engine::Weak<engine::Text> name(row.title);
    // The item gets a setter instead of the label itself. The label is held weakly, so a call that
    // comes after it is destroyed does nothing.
    item->blueName = [name](const std::string& text) {
        if (auto* t = name.Get()) t->set_text(text);
    };
    auto* mark = AddIcon(*row.root, "Connected", "check_circle", size::Icon, color::Success);
    // Offsets are measured from the row's right edge to the mark's centre, so the mark's right
    // side ends one and a half icon widths inside the page margin.
    mark->rectTransform()->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon},
                                        {-space::PageMargin - size::Icon * 2, 0});
    mark->raycastTarget = false;
    item->connectImg = engine::Weak<GameObject>(mark->gameObject());
}

// A pop-up row: name, connected and connecting marks; a tap connects.
void BuildPopRow(GameObject& root) {
    auto* rect = root.ReplaceTransform<RectTransform>();
    rect->set_sizeDelta({0, 120});
    MakeRounded(root, color::SurfaceHigh, radius::Medium);
    auto* item = root.AddComponent<BluetoothItem_Smart>();
    AddIcon(root, "Icon", "bluetooth", size::Icon, color::TextSecondary)
        ->rectTransform()
        ->SetPlacement({0, 0.5f}, {0, 0.5f}, {size::Icon, size::Icon}, {space::M + size::Icon / 2, 0});
    // The x offset is the centre of a 440 wide box: adding half the width (220) puts its left edge
    // at M + 80, clear of the icon that starts at M.
    auto* name = Place(AddLabel(root, "Name", "", TextRole::Body), {0, 0.5f}, {440, 60}, {space::M + 80 + 220, 0});
    engine::Weak<engine::Text> weak(name);
    item->blueName = [weak](const std::string& text) {
        if (auto* t = weak.Get()) t->set_text(text);
    };
    auto* connected = AddIcon(root, "Connected", "check_circle", size::Icon, color::Success);
    connected->rectTransform()->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon},
                                             {-space::M - size::Icon / 2, 0});
    connected->raycastTarget = false;
    auto* connecting = AddIcon(root, "Connecting", "bluetooth_searching", size::Icon, color::Warning);
    // This is the same spot as the connected mark, so showing both at once would draw one over the
    // other.
    connecting->rectTransform()->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon},
                                              {-space::M - size::Icon / 2, 0});
    connecting->raycastTarget = false;
    item->connectedImg = engine::Weak<GameObject>(connected->gameObject());
    item->connectingImg = engine::Weak<GameObject>(connecting->gameObject());
    // Both marks start hidden, so a new row claims neither state until its item is told of one.
    connected->gameObject()->SetActive(false);
    connecting->gameObject()->SetActive(false);
}

void BuildScanPage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<HeartRateTableForm>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = AddTitleBar(root, L("Heart rate belt"));
    page->HeartHelp = AddTitleBarAction(bar, "BluetoothHelp", "help_outline");
    auto* hint = AddLabel(root, "Hint", L("Wear the belt and keep it close to find it"), TextRole::Caption,
                          color::TextSecondary, engine::TextAnchor::MiddleLeft);
    // The anchors span the page width, so the x size is a difference: minus two margins leaves one
    // margin on either side. With 80 of height, the centre sits 40 + S below the title bar and the
    // top edge S below it.
    hint->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 80},
                                        {0, -size::TitleBar - 40 - space::S});
    // The list starts under the hint: title bar, then S, the 80 high hint and another S. A change
    // to the hint's height has to be made here too.
    auto column = AddScrollColumn(root, "List", size::TitleBar + 80 + 2 * space::S, 0);
    page->ScrollView = column.scroll;
    // A hidden pattern row. The page refers to it weakly, so it is its place under the root that
    // keeps it in existence as long as the page. Instantiate may give null, and itemPrefab is then
    // empty.
    GameObject* row = engine::Templates::Instantiate(kScanRow, &root);
    if (row) row->SetActive(false);
    page->itemPrefab = engine::Weak<GameObject>(row);

    page->sacningText = engine::Weak<GameObject>(ScanningMark(root, "sacningText", {0, 0}, 900));
}

void BuildDevicePage(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<HeartRateForm>();
    page->UIDirection = UIDirection::Vertical;
    AddTitleBar(root, L("Heart rate belt"));
    auto* dial = AddRect(root, "Dial");
    // The centre lies 280, half the dial, below its top edge, which is 120 under the title bar.
    // The corner radius of 280 turns the 560 square into a circle.
    dial->SetPlacement({0.5f, 1}, {0.5f, 1}, {560, 560}, {0, -size::TitleBar - 120 - 280});
    MakeRounded(*dial->gameObject(), color::Surface, 280)->raycastTarget = false;
    AddIcon(*dial->gameObject(), "Heart", "favorite", 120, color::Primary, {0, 150})->raycastTarget = false;
    // Inside the dial, heart, number and unit are stacked without overlap: 90 to 210, -80 to 60
    // and -155 to -105 around the centre.
    page->rate = Place(AddLabel(*dial->gameObject(), "rate", "0", TextRole::Display, color::TextPrimary,
                                engine::TextAnchor::MiddleCenter),
                       {0.5f, 0.5f}, {500, 140}, {0, -10});
    page->rate->set_fontSize(120);
    Place(AddLabel(*dial->gameObject(), "Unit", "bpm", TextRole::Caption, color::TextSecondary,
                   engine::TextAnchor::MiddleCenter),
          {0.5f, 0.5f}, {300, 50}, {0, -130});

    auto* state = AddRect(root, "State");
    // The dial ends 680 below the title bar; this box, 120 high and centred at 820, begins at 760
    // and so leaves a gap of 80.
    state->SetPlacement({0.5f, 1}, {0.5f, 1}, {900, 120}, {0, -size::TitleBar - 120 - 560 - 140});
    // Makes a hidden mark at one shared position, so the three connection states replace each
    // other and only one should be active at a time.
    auto mark = [&](const std::string& name, std::string_view icon, engine::Color colour) {
        auto* t = AddIcon(*state->gameObject(), name, icon, 72, colour, {-300, 0});
        t->raycastTarget = false;
        t->gameObject()->SetActive(false);
        return engine::Weak<GameObject>(t->gameObject());
    };
    page->connectSul = mark("connectSul", "check_circle", color::Success);
    page->connectFail = mark("connectFail", "error", color::Error);
    page->connecting = mark("connecting", "bluetooth_searching", color::Warning);
    page->title = Place(AddLabel(*state->gameObject(), "title", "", TextRole::Heading, color::TextPrimary,
                                 engine::TextAnchor::MiddleLeft),
                        {0.5f, 0.5f}, {560, 80}, {30, 0});
}

void RegisterBeltPopup() {
    engine::PopupTemplate t;
    t.build = [](GameObject& root, engine::UIPopup& popup) {
        AddPanel(root, "Cover", color::Overlay, 0);
        auto* panel = AddPanel(root, "Panel", color::Surface, radius::Large, {860, 900});
        auto& box = *panel->gameObject();
        auto* title = Place(AddLabel(box, "Title", L("Choose a heart rate belt"), TextRole::Heading,
                                     color::TextPrimary, engine::TextAnchor::MiddleCenter),
                            {0.5f, 1}, {760, 100}, {0, -80});
        popup.labels = {engine::Weak<engine::Text>(title)};
        auto* loading = ScanningMark(box, "Loading", {0, 40}, 760);

        auto* listRect = AddRect(box, "HeartPop");
        listRect->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
        // The insets of 200 and 150 keep the list off the title, whose box ends 130 below the
        // panel's top, and off the Close button at the bottom. The mask then cuts rows that scroll
        // past this area.
        listRect->Stretch(space::L, 200, space::L, 150);
        listRect->gameObject()->AddComponent<engine::RectMask2D>();
        auto* list = listRect->gameObject()->AddComponent<HeartPop>();
        // Has to match the height BuildPopRow gives its row, or the list would space its rows by a
        // wrong size.
        list->defaultItemSize = 120;
        list->spacing = space::S;
        // The pattern row hangs under the panel and not under the list, so it is not among the
        // list's own children.
        GameObject* row = engine::Templates::Instantiate(kPopRow, &box);
        if (row) row->SetActive(false);
        list->ItemPrefab = engine::Weak<GameObject>(row);

        // Not the kit's "Back": that name would also take the page below back.
        auto* close = AddSecondaryButton(box, "ClosePopup", L("Close"), {0, -450 + 100}, {360, size::ButtonHeight});
        // The listener sits on a button inside the popup, so it refers back to the popup weakly
        // and does nothing once that is gone.
        engine::Weak<engine::UIPopup> self(&popup);
        close->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
        // Added last because it is wired to the list, title and loading mark built above.
        auto* behaviour = root.AddComponent<Pop_D02_3>();
        behaviour->heartPop = engine::Weak<HeartPop>(list);
        behaviour->Title = engine::Weak<GameObject>(title->gameObject());
        behaviour->Loading = engine::Weak<GameObject>(loading);
    };
    engine::PopupKit::Register(Pop_D02_3::PopupName, t);
}

}  // namespace

void RegisterHeartRateBeltTemplates() {
    engine::Templates::Register(kScanRow, BuildScanRow);
    engine::Templates::Register(kPopRow, BuildPopRow);
    engine::Templates::Register(UIFormAssetNames::UIView_E02_5_HeartRateBelt, BuildScanPage);
    engine::Templates::Register(UIFormAssetNames::UIView_E02_5_1_HeartRateBelt, BuildDevicePage);
    RegisterBeltPopup();
}
