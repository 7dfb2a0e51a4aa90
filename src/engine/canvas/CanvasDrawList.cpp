/*
 * Flattens the canvas trees into one list of graphics in drawing order. Build makes a layer for
 * each root canvas, with the matrix, clip and group state it starts from, and Builder::Run walks
 * the layers depth first, handing a Context down by value so that siblings do not affect each
 * other. A nested canvas that overrides sorting is set aside during the walk and becomes a layer
 * of its own. Once the walks are done the layers are sorted and their items numbered. The order of
 * calls is Reset, AddLayer for the roots, then Run.
 */
#include "engine/canvas/CanvasDrawList.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/FastCast.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// The rect transform is synced before its position is read, so the matrix does not use stale
// values.
Affine2D MatrixOf(const Transform& t) {
    if (auto* rt = FastCast<const RectTransform>(&t)) rt->Sync();
    return Affine2D::TRS(t.localPosition.xy(), t.localEulerAngles.z, t.localScale.xy());
}

// Each parent is multiplied on the left, giving grandparent * parent. The object's own matrix is
// left out because Visit adds it.
Affine2D ParentWorld(const GameObject* go) {
    Affine2D m;
    for (const GameObject* p = go->parent(); p; p = p->parent()) m = MatrixOf(*p->transform()) * m;
    return m;
}

// Gives the upright box around the transformed corners. A 10x10 rect turned by 45 degrees gives a
// box about 14.1 wide, so a rotated mask clips to more than its own shape.
Rect Bounds(const Affine2D& m, const Rect& r) {
    Vec2 pts[4] = {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}), m.Apply({r.xMax(), r.yMax()}),
                   m.Apply({r.xMax(), r.yMin()})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rects that do not meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30 start at
// 20 with width max(0, 10 - 20) = 0.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// What a component is, for the walk: found once per dynamic type.
enum KindBits : unsigned {
    kGraphic = 1,
    kGroup = 2,
    kCanvas = 4,
    kRaycaster = 8,
    kMask = 16,
    kRectMask = 32,
};

// `c` must not be null, as typeid reads the object behind it. A result of 0 is cached too, so the
// casts are not repeated for components the walk has no use for.
unsigned KindOf(Component* c) {
    static std::unordered_map<const std::type_info*, unsigned> kinds;
    const std::type_info* type = &typeid(*c);
    auto it = kinds.find(type);
    if (it != kinds.end()) return it->second;
    unsigned k = 0;
    if (dynamic_cast<Graphic*>(c)) k |= kGraphic;
    if (dynamic_cast<CanvasGroup*>(c)) k |= kGroup;
    if (dynamic_cast<Canvas*>(c)) k |= kCanvas;
    if (dynamic_cast<GraphicRaycaster*>(c)) k |= kRaycaster;
    if (dynamic_cast<Mask*>(c)) k |= kMask;
    if (dynamic_cast<RectMask2D*>(c)) k |= kRectMask;
    kinds.emplace(type, k);
    return k;
}

// What an object inherits from those above it. `clip` has a meaning only while `clipped` is true;
// otherwise its zero rect must not be read as clipping everything away.
struct Context {
    Affine2D parent;
    Rect parentRect{};  // of the parent, when it has a rect transform
    float alpha = 1;
    bool blocks = true;
    bool clipped = false;
    Rect clip{};
    bool raycastable = false;
};

// One run of items that is sorted as a whole. `ctx` is the state above `root`, before the root's
// own matrix and groups are applied.
struct Layer {
    const Canvas* canvas = nullptr;
    GameObject* root = nullptr;
    Context ctx;
    int order = 0;
    size_t sequence = 0;
    std::vector<DrawItem> items;
};

class Builder {
public:
    // Storage is kept from one build to the next, so a build allocates
    // nothing once it has seen a tree of this size.
    void Reset() {
        used_ = 0;
        pending_.clear();
    }

    // Reuses a spare layer when there is one; clearing its items keeps their capacity. The slot
    // index serves as the sequence number.
    void AddLayer(const Canvas* canvas, Context ctx) {
        if (used_ == layers_.size()) layers_.push_back(std::make_unique<Layer>());
        Layer* layer = layers_[used_].get();
        layer->canvas = canvas;
        layer->root = canvas->gameObject();
        layer->ctx = ctx;
        layer->order = canvas->sortingOrder();
        layer->sequence = used_;
        layer->items.clear();
        ++used_;
    }

    void Run(std::vector<DrawItem>& out) {
        // Visit can add layers, so `used_` is read again on each round and the layers added on the
        // way are walked in the same loop.
        for (size_t i = 0; i < used_; ++i) {
            Layer* l = layers_[i].get();
            current_ = l;
            Visit(l->root, l->ctx, true);
        }
        sorted_.clear();
        for (size_t i = 0; i < used_; ++i) sorted_.push_back(layers_[i].get());
        auto& sorted = sorted_;
        // Roots are added before any walk starts, so with two roots (0 and 1) a layer nested in
        // the first gets 2. At equal order it draws over both roots.
        std::stable_sort(sorted.begin(), sorted.end(), [](Layer* a, Layer* b) {
            if (a->order != b->order) return a->order < b->order;
            return a->sequence < b->sequence;
        });
        out.clear();
        size_t total = 0;
        for (Layer* l : sorted) total += l->items.size();
        out.reserve(total);
        // Runs on across layers, so depth has no gaps and equals the item's index in `out`.
        int depth = 0;
        for (Layer* l : sorted)
            for (auto& item : l->items) {
                item.depth = depth++;
                item.sortingOrder = l->order;
                item.canvas = l->canvas;
                out.push_back(item);
            }
    }

private:
    // Adds the object's own graphic before going to the children, so a parent lies beneath them.
    // Since `ctx` is a copy, changes made here reach only this subtree.
    void Visit(GameObject* go, Context ctx, bool layerRoot) {
        if (!go->activeSelf()) return;
        const auto& components = go->components();
        size_t count = components.size();
        unsigned all = 0;
        for (size_t i = 0; i < count; ++i) all |= KindOf(components[i].get());
        // The layer root is exempt: a nested layer's canvas overrides sorting itself and would
        // otherwise be queued again instead of walked.
        if (!layerRoot && (all & kCanvas)) {
            for (size_t i = 0; i < count; ++i) {
                if (!(KindOf(components[i].get()) & kCanvas)) continue;
                auto* canvas = static_cast<Canvas*>(components[i].get());
                if (canvas->enabled() && canvas->overrideSorting() && !canvas->IsDestroyPending()) {
                    // Drawn as a layer of its own, from this object down,
                    // with what the tree above gives it.
                    pending_.push_back({canvas, ctx});
                    return;
                }
            }
        }
        Transform* t = go->transform();
        RectTransform* rt = FastCast<RectTransform>(t);
        Rect ownRect{};
        if (rt) {
            // Must come before the matrix is built from localPosition. Passing the parent's rect
            // in spares a lookup on the parent.
            rt->SyncInParent(ctx.parentRect);
            ownRect = rt->RectInParent(ctx.parentRect);
        }
        Affine2D m = ctx.parent * Affine2D::TRS(t->localPosition.xy(), t->localEulerAngles.z, t->localScale.xy());
        Graphic* graphic = nullptr;
        const Mask* mask = nullptr;
        const RectMask2D* rectMask = nullptr;
        for (size_t i = 0; all && i < count; ++i) {
            unsigned kind = KindOf(components[i].get());
            if (!kind) continue;
            Component* c = components[i].get();
            if (!c->enabled() || c->IsDestroyPending()) continue;
            if (kind & kGraphic) {
                // Only the first enabled graphic of an object is drawn.
                if (!graphic) graphic = static_cast<Graphic*>(c);
            } else if (kind & kGroup) {
                auto* group = static_cast<CanvasGroup*>(c);
                // Groups are applied before the item is made, so they affect the graphic on the
                // same object too. Alphas of 0.5 above and 0.5 here give 0.25, or 0.5 when this
                // group ignores its parents.
                if (group->ignoreParentGroups) {
                    ctx.alpha = group->alpha();
                    ctx.blocks = group->blocksRaycasts;
                } else {
                    ctx.alpha *= group->alpha();
                    ctx.blocks = ctx.blocks && group->blocksRaycasts;
                }
            } else if (kind & kRaycaster) {
                // Stays on for the whole subtree, nested layers included, as their context is
                // copied from here.
                ctx.raycastable = true;
            } else if (kind & kMask) {
                mask = static_cast<Mask*>(c);
            } else if (kind & kRectMask) {
                rectMask = static_cast<RectMask2D*>(c);
            }
        }
        // A mask may hide its graphic and still clip the children below.
        if (graphic && !(mask && !mask->showMaskGraphic())) {
            DrawItem item;
            item.graphic = graphic;
            item.toScreen = m;
            item.rect = ownRect;
            item.groupAlpha = ctx.alpha;
            // The inherited clip, not the object's own mask, applies to its graphic.
            item.clipped = ctx.clipped;
            item.clip = ctx.clip;
            item.raycastable = ctx.raycastable && ctx.blocks && graphic->raycastTarget;
            current_->items.push_back(item);
        }
        Context child = ctx;
        child.parent = m;
        child.parentRect = ownRect;
        // A Mask clips only together with an enabled graphic on its object; a RectMask2D needs
        // none.
        bool clips = rectMask || (mask && graphic);
        if (clips && rt) {
            Rect b = Bounds(m, ownRect);
            child.clip = child.clipped ? Intersect(child.clip, b) : b;
            child.clipped = true;
        }
        for (auto& kid : go->children()) {
            if (kid->isDestroying()) continue;
            Visit(kid.get(), child, false);
        }
        // Nested layers join once their parent layer is walked, in the order
        // met, so their sequence follows their parent's.
        if (layerRoot) FlushPending();
    }

    void FlushPending() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& p : pending) AddLayer(p.first, p.second);
    }

    // Held by pointer so that a Layer stays in place when the vector grows during a walk;
    // `current_` and the loop in Run rely on it.
    std::vector<std::unique_ptr<Layer>> layers_;
    // Layers in use; those past this count are spare and may hold items of an earlier build.
    size_t used_ = 0;
    std::vector<Layer*> sorted_;
    std::vector<std::pair<const Canvas*, Context>> pending_;
    Layer* current_ = nullptr;

    friend class engine::CanvasDrawList;
};

}  // namespace

void CanvasDrawList::Build(std::vector<DrawItem>& out, const Camera* target) {
    static Builder builder;
    static bool busy = false;
    // A build from inside a build (a mesh callback raycasting) gets its own.
    Builder local;
    Builder& b = busy ? local : builder;
    bool outer = !busy;
    busy = true;
    b.Reset();
    for (Canvas* c : Canvas::RootCanvasesInDrawOrder(target)) {
        GameObject* go = c->gameObject();
        // The starting state is read from the parent, not the canvas object, because Visit applies
        // the object's own matrix and groups. Starting at the canvas would count its group twice,
        // turning 0.5 into 0.25.
        Context ctx;
        ctx.parent = ParentWorld(go);
        if (auto* prt = go->parent() ? FastCast<RectTransform>(go->parent()->transform()) : nullptr)
            ctx.parentRect = prt->rect();
        // Groups above a root canvas still fade and gate it.
        ctx.alpha = go->parent() ? CanvasGroup::EffectiveAlpha(go->parent()) : 1;
        ctx.blocks = go->parent() ? CanvasGroup::AllowsRaycasts(go->parent()) : true;
        b.AddLayer(c, ctx);
    }
    b.Run(out);
    // Only the outermost build clears the flag; an inner one must not release the shared builder
    // while it is still in use.
    if (outer) busy = false;
}

}  // namespace engine
