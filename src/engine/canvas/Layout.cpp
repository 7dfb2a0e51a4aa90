/*
 * Runs the layout passes over rectangle trees and merges the sizes that an object's layout
 * elements report. A change walks up to its layout root, which waits in a shared pending list
 * until RebuildPending takes the list, orders it by depth and rebuilds the roots still active. A
 * rebuild calculates and applies widths before it starts on heights, so a height can depend on a
 * final width. Marks that arrive while a rebuild runs are dropped, since the placements it makes
 * would otherwise queue more work.
 */
#include "engine/canvas/Layout.h"

#include <algorithm>
#include <climits>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Above zero while a rebuild runs, which makes MarkLayoutForRebuild ignore its calls. A counter
// rather than a flag, so a nested rebuild leaves it raised for the outer one.
int g_rebuildDepth = 0;

// Roots waiting for the next RebuildPending, without duplicates. The entries are weak because a
// rectangle may go away between the mark and the rebuild.
std::vector<Weak<RectTransform>>& Pending() {
    static std::vector<Weak<RectTransform>> list;
    return list;
}

bool Active(const Component* c) { return c->isActiveAndEnabled() && !c->IsDestroyPending(); }

// The result keeps component order, so parts on one object are called in the order they were added
// to its list.
template <class I>
std::vector<I*> EnabledOf(const GameObject* go) {
    std::vector<I*> out;
    for (auto& c : go->components())
        if (auto* i = FastCast<I>(c.get()); i && Active(c.get())) out.push_back(i);
    return out;
}

bool HasEnabledLayoutGroup(const GameObject* go) { return !EnabledOf<ILayoutGroup>(go).empty(); }

void PerformLayoutCalculation(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    GameObject* go = rect->gameObject();
    auto elements = EnabledOf<ILayoutElement>(go);
    // Without layout parts here the subtree needs nothing: deeper layouts
    // are roots of their own.
    if (elements.empty() && !HasEnabledLayoutGroup(go)) return;
    // Children first: a parent's sizes come from its children's.
    for (auto& child : go->children())
        if (auto* crt = FastCast<RectTransform>(child->transform())) PerformLayoutCalculation(crt, horizontal);
    for (ILayoutElement* e : elements) {
        if (horizontal) e->CalculateLayoutInputHorizontal();
        else e->CalculateLayoutInputVertical();
    }
}

// Goes down only through objects with an enabled controller, so a subtree below a plain object is
// left for a rebuild of its own.
void PerformLayoutControl(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    GameObject* go = rect->gameObject();
    auto controllers = EnabledOf<ILayoutController>(go);
    if (controllers.empty()) return;
    auto apply = [&](ILayoutController* c) {
        if (horizontal) c->SetLayoutHorizontal();
        else c->SetLayoutVertical();
    };
    // Parents first: children are placed within their parent's size. Self
    // controllers (fitters) size their own rect before groups use it.
    for (ILayoutController* c : controllers)
        if (FastCast<ILayoutSelfController>(c)) apply(c);
    // The remaining controllers run second, when the object's own rect already has its fitted
    // size.
    for (ILayoutController* c : controllers) {
        if (FastCast<ILayoutSelfController>(c)) continue;
        apply(c);
    }
    for (auto& child : go->children())
        if (auto* crt = FastCast<RectTransform>(child->transform())) PerformLayoutControl(crt, horizontal);
}

int Depth(const GameObject* go) {
    int d = 0;
    for (const GameObject* p = go->parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

// Negative values are skipped before they can raise maxPriority, so an unset high-priority element
// doesn't hide a set lower one. Equal priorities take the larger value: priority 1 elements with
// 80 and 120, plus a priority 2 element with -1, give 120.
float LayoutUtility::GetLayoutProperty(const RectTransform& rect,
                                       const std::function<float(const ILayoutElement&)>& property,
                                       float defaultValue) {
    const GameObject* go = rect.gameObject();
    if (!go) return defaultValue;
    float value = defaultValue;
    int maxPriority = INT_MIN;
    for (ILayoutElement* e : EnabledOf<ILayoutElement>(go)) {
        int priority = e->layoutPriority();
        if (priority < maxPriority) continue;
        float p = property(*e);
        if (p < 0) continue;
        if (priority > maxPriority) {
            value = p;
            maxPriority = priority;
        } else if (p > value) {
            value = p;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    if (axis == 0) return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0);
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

// The preferred size never drops below the minimum: min 100 with preferred 60 reads as 100.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    if (axis == 0)
        return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0),
                        GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
    return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0),
                    GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    if (axis == 0) return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0);
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
    if (!layoutRoot || !layoutRoot->gameObject()) return;
    ++g_rebuildDepth;
    PerformLayoutCalculation(layoutRoot, true);
    PerformLayoutControl(layoutRoot, true);
    PerformLayoutCalculation(layoutRoot, false);
    PerformLayoutControl(layoutRoot, false);
    --g_rebuildDepth;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || g_rebuildDepth > 0) return;
    GameObject* go = rect->gameObject();
    if (!go) return;
    // Up through parents that lay out their children: the highest one is
    // the root the rebuild starts from.
    RectTransform* root = rect;
    // The climb ends at the first parent without an enabled layout group, even if a group sits
    // further up.
    for (GameObject* p = go->parent(); p; p = p->parent()) {
        auto* prt = FastCast<RectTransform>(p->transform());
        if (!prt || !HasEnabledLayoutGroup(p)) break;
        root = prt;
    }
    // No parent lays this rectangle out and it has no controller itself, so a rebuild would move
    // nothing.
    if (root == rect && EnabledOf<ILayoutController>(go).empty()) return;
    auto& pending = Pending();
    for (auto& w : pending)
        if (w.Get() == root) return;
    pending.emplace_back(root);
}

void LayoutRebuilder::RebuildPending() {
    // The list is taken out whole; the clear gives the moved-from vector a definite empty state
    // for new marks.
    auto pending = std::move(Pending());
    Pending().clear();
    std::vector<RectTransform*> roots;
    for (auto& w : pending)
        if (RectTransform* rt = w.Get(); rt && rt->gameObject() && rt->gameObject()->activeInHierarchy())
            roots.push_back(rt);
    // An outer layout can resize an inner root, so shallower roots go first. Roots of equal depth
    // keep the order they were marked in.
    std::stable_sort(roots.begin(), roots.end(),
                     [](RectTransform* a, RectTransform* b) { return Depth(a->gameObject()) < Depth(b->gameObject()); });
    for (RectTransform* rt : roots) ForceRebuildLayoutImmediate(rt);
}

size_t LayoutRebuilder::PendingCount() { return Pending().size(); }

}  // namespace engine
