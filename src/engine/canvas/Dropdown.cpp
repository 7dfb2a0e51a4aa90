/*
 * Opens a list of options above the rest of the UI and keeps the chosen index. Show copies the
 * template, or builds a plain list, clones the list's first Toggle for each option, and lays a
 * clear full-size button just beneath to catch clicks elsewhere. Choosing an item goes through
 * SelectItem, which sets the value and then hides the list. Callbacks hold the dropdown weakly,
 * because it can be destroyed while they are still around.
 */
#include "engine/canvas/Dropdown.h"

#include <algorithm>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Sorting order of the open list; the blocker takes one less, so it lies directly below.
constexpr int kListOrder = 30000;
constexpr float kItemHeight = 32;

// Path of `object` below `root` ("A/B"), empty when it is not below it.
std::string RelativePath(const GameObject* root, const GameObject* object) {
    // Names are gathered from the object upwards and joined in reverse: a Label in Row below the
    // root gives "Row/Label". Reaching the top without meeting `root` gives an empty path, and so
    // does the root itself.
    std::vector<std::string> parts;
    for (const GameObject* g = object; g && g != root; g = g->parent()) {
        parts.push_back(g->name());
        if (!g->parent()) return {};
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty()) path += "/";
        path += *it;
    }
    return path;
}

// An empty path means the item itself, which fits a label or image placed on the toggle's own
// object.
GameObject* Find(GameObject* root, const std::string& path) { return path.empty() ? root : root->FindChild(path); }

// Reuses a canvas or raycaster the template already has. Overriding the sorting makes the object a
// draw layer of its own, and the raycaster lets its graphics be hit even if there is none above.
void MakeOverlay(GameObject* go, int order) {
    Canvas* c = go->GetComponent<Canvas>();
    if (!c) c = go->AddComponent<Canvas>();
    c->set_overrideSorting(true);
    c->set_sortingOrder(order);
    if (!go->GetComponent<GraphicRaycaster>()) go->AddComponent<GraphicRaycaster>();
}

}  // namespace

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    // After an empty list value_ is 0, so the first option added appears in the caption at once,
    // without a callback.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Reset directly and not through Set, so listeners are not told.
    value_ = 0;
    RefreshShownValue();
}

// An index outside the options clears the caption. The image is switched off without a sprite,
// since an Image with none would still draw as a plain rectangle.
void Dropdown::RefreshShownValue() {
    const OptionData* shown = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[static_cast<size_t>(value_)] : nullptr;
    if (Text* t = captionText.Get()) t->set_text(shown ? shown->text : std::string());
    if (Image* i = captionImage.Get()) {
        i->set_sprite(shown ? shown->image : nullptr);
        i->set_enabled(shown && shown->image);
    }
}

// With three options 7 becomes 2 and -1 becomes 0; with none the value is 0. A value that is
// unchanged after clamping raises no event. The callback comes last, when value and caption
// already agree.
void Dropdown::Set(int v, bool sendCallback) {
    int count = static_cast<int>(options.size());
    v = count == 0 ? 0 : std::clamp(v, 0, count - 1);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    if (sendCallback) onValueChanged.Invoke(value_);
}

// Listeners run by set_value may destroy this dropdown, so it is looked up again before Hide.
// Choosing the current option changes nothing but still closes the list.
void Dropdown::SelectItem(int index) {
    Weak<Dropdown> self(this);
    set_value(index);
    if (Dropdown* d = self.Get()) d->Hide();
}

// Hangs the list 2 units below the dropdown at the same width. Five options make it 5 * 32 = 160
// high; with none it keeps the height of one row.
GameObject* Dropdown::BuildDefaultList() {
    GameObject* list = GameObject::Create("Dropdown List", gameObject());
    auto* rt = EnsureRectTransform(list);
    rt->SetAnchors({0, 0}, {1, 0});
    rt->set_pivot({0.5f, 1});
    float height = kItemHeight * static_cast<float>(std::max<size_t>(1, options.size()));
    rt->set_sizeDelta({0, height});
    rt->set_anchoredPosition({0, -2});
    list->AddComponent<Image>()->set_color(Color(1, 1, 1, 1));
    GameObject* item = GameObject::Create("Item", list);
    auto* irt = EnsureRectTransform(item);
    irt->SetAnchors({0, 1}, {1, 1});
    irt->set_pivot({0.5f, 1});
    irt->set_sizeDelta({0, kItemHeight});
    auto* background = item->AddComponent<Image>();
    background->set_color(Color(0.9f, 0.9f, 0.9f, 1));
    auto* toggle = item->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    GameObject* check = GameObject::Create("Item Checkmark", item);
    auto* crt = EnsureRectTransform(check);
    crt->SetAnchors({0, 0.5f}, {0, 0.5f});
    crt->set_sizeDelta({8, 8});
    crt->set_anchoredPosition({10, 0});
    auto* mark = check->AddComponent<Image>();
    mark->set_color(Color(0.2f, 0.2f, 0.2f, 1));
    toggle->graphic = mark;
    GameObject* label = GameObject::Create("Item Label", item);
    auto* lrt = EnsureRectTransform(label);
    lrt->Stretch(20, 0, 8, 0);
    auto* text = label->AddComponent<Text>();
    text->set_color(Color(0.1f, 0.1f, 0.1f, 1));
    text->set_fontSize(18);
    text->set_alignment(TextAnchor::MiddleLeft);
    return list;
}

void Dropdown::Show() {
    if (!IsActive() || !IsInteractable() || IsExpanded()) return;
    GameObject* go = gameObject();
    GameObject* list = nullptr;
    // Each clone has its own label and image, so the places are kept as paths inside the
    // template's item and looked up again in each clone.
    std::string textPath, imagePath;
    if (RectTransform* t = templateRect.Get()) {
        GameObject* templ = t->gameObject();
        // Where the item's label and image sit inside the template's item.
        Toggle* protoToggle = templ->GetComponentInChildren<Toggle>(true);
        if (protoToggle) {
            if (Text* it = itemText.Get()) textPath = RelativePath(protoToggle->gameObject(), it->gameObject());
            if (Image* ii = itemImage.Get()) imagePath = RelativePath(protoToggle->gameObject(), ii->gameObject());
            list = InstantiateUi(*templ, go);
            if (list) {
                list->set_name("Dropdown List");
                list->SetActive(true);
            }
        }
    }
    // Reached when there is no template, when it holds no Toggle, or when copying it failed.
    if (!list) {
        list = BuildDefaultList();
        textPath = "Item Label";
    }
    MakeOverlay(list, kListOrder);
    Toggle* prototype = list->GetComponentInChildren<Toggle>(true);
    if (!prototype) {
        GameObject::DestroyImmediate(list);
        return;
    }
    GameObject* protoObject = prototype->gameObject();
    GameObject* itemParent = protoObject->parent();
    auto* protoRect = FastCast<RectTransform>(protoObject->transform());
    float itemHeight = protoRect ? protoRect->rect().height : kItemHeight;
    Weak<Dropdown> self(this);
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = InstantiateUi(*protoObject, itemParent);
        if (!item) continue;
        item->set_name("Item " + std::to_string(i) + ": " + options[i].text);
        item->SetActive(true);
        if (GameObject* labelObject = Find(item, textPath))
            if (Text* label = labelObject->GetComponent<Text>()) label->set_text(options[i].text);
        if (!imagePath.empty())
            if (GameObject* imageObject = Find(item, imagePath))
                if (Image* image = imageObject->GetComponent<Image>()) {
                    image->set_sprite(options[i].image);
                    image->set_enabled(options[i].image != nullptr);
                }
        if (auto* irt = FastCast<RectTransform>(item->transform())) {
            // Rows step down from the prototype: with its y at 0 and a height of 32, item 2 lands
            // at -64.
            Vec2 ap = irt->anchoredPosition();
            irt->set_anchoredPosition({ap.x, (protoRect ? protoRect->anchoredPosition().y : 0) -
                                                 itemHeight * static_cast<float>(i)});
        }
        Toggle* toggle = item->GetComponent<Toggle>();
        // Taken out of any group first, so marking one item cannot involve the others.
        toggle->set_group(nullptr);
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        toggle->onValueChanged.RemoveAllListeners();
        int index = static_cast<int>(i);
        toggle->onValueChanged.AddListener([self, toggle, index](bool) {
            // Clicking the option already chosen turns its toggle off. It is put back on without
            // an event, and the selection goes ahead and closes the list.
            if (!toggle->isOn()) toggle->SetIsOnWithoutNotify(true);
            if (Dropdown* d = self.Get()) d->SelectItem(index);
        });
    }
    // The prototype is no option itself; it stays hidden in the list and goes away with it.
    protoObject->SetActive(false);

    // The blocker covers the whole screen just below the list.
    Canvas* root = nullptr;
    // Finds the outermost enabled canvas, so that the stretched blocker covers all of it and not
    // just a nested panel.
    for (GameObject* g = go; g; g = g->parent())
        if (auto* c = g->GetComponent<Canvas>(); c && c->enabled()) root = c;
    GameObject* blocker = GameObject::Create("Blocker", root ? root->gameObject() : go);
    EnsureRectTransform(blocker)->Stretch();
    // Invisible, but there has to be a graphic for the pointer to hit.
    blocker->AddComponent<Image>()->set_color(Color::Clear());
    MakeOverlay(blocker, kListOrder - 1);
    blocker->AddComponent<Button>()->onClick.AddListener([self] {
        if (Dropdown* d = self.Get()) d->Hide();
    });
    list_.Reset(list);
    blocker_.Reset(blocker);
}

// Uses Destroy and not DestroyImmediate because it can run inside a callback of the very item or
// blocker being removed. The handles are cleared at once, so a second call finds nothing to
// destroy.
void Dropdown::Hide() {
    if (GameObject* l = list_.Get()) GameObject::Destroy(l);
    if (GameObject* b = blocker_.Get()) GameObject::Destroy(b);
    list_.Reset();
    blocker_.Reset();
    if (IsActive()) Select();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }

// The template serves only as a model, so it is hidden here; Show activates the copy.
void Dropdown::Start() {
    if (RectTransform* t = templateRect.Get()) t->gameObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The blocker usually sits under the root canvas, not under this object, so it would stay and
    // catch clicks if it were not removed here.
    Hide();
    Selectable::OnDisable();
}

// Points the references at the copied objects when a whole tree is cloned. A new reference field
// has to be added here as well as in Clone.
void Dropdown::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    RemapReference(templateRect, map);
    RemapReference(captionText, map);
    RemapReference(captionImage, map);
    RemapReference(itemText, map);
    RemapReference(itemImage, map);
}

// The open list, the blocker and the listeners are not carried over, so the copy starts closed.
std::unique_ptr<Component> Dropdown::Clone() const {
    auto d = std::make_unique<Dropdown>();
    CopySelectableTo(*d);
    d->templateRect = templateRect;
    d->captionText = captionText;
    d->captionImage = captionImage;
    d->itemText = itemText;
    d->itemImage = itemImage;
    d->options = options;
    d->value_ = value_;
    return d;
}

}  // namespace engine
