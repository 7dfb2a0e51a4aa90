#include "engine/canvas/CanvasDrawList.h"

#include <algorithm>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

Affine2D MatrixOf(const Transform& t) {
    if (auto* rt = dynamic_cast<const RectTransform*>(&t)) rt->Sync();
    return Affine2D::TRS(t.localPosition.xy(), t.localEulerAngles.z, t.localScale.xy());
}

Affine2D ParentWorld(const GameObject* go) {
    Affine2D m;
    for (const GameObject* p = go->parent(); p; p = p->parent()) m = MatrixOf(*p->transform()) * m;
    return m;
}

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

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

struct Context {
    Affine2D parent;
    float alpha = 1;
    bool blocks = true;
    bool clipped = false;
    Rect clip{};
    bool raycastable = false;
};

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
    void AddLayer(const Canvas* canvas, Context ctx) {
        auto layer = std::make_unique<Layer>();
        layer->canvas = canvas;
        layer->root = canvas->gameObject();
        layer->ctx = ctx;
        layer->order = canvas->sortingOrder();
        layer->sequence = layers_.size();
        layers_.push_back(std::move(layer));
    }

    void Run(std::vector<DrawItem>& out) {
        for (size_t i = 0; i < layers_.size(); ++i) {
            Layer* l = layers_[i].get();
            current_ = l;
            Visit(l->root, l->ctx, true);
        }
        std::vector<Layer*> sorted;
        for (auto& l : layers_) sorted.push_back(l.get());
        std::stable_sort(sorted.begin(), sorted.end(), [](Layer* a, Layer* b) {
            if (a->order != b->order) return a->order < b->order;
            return a->sequence < b->sequence;
        });
        out.clear();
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
    void Visit(GameObject* go, Context ctx, bool layerRoot) {
        if (!go->activeSelf()) return;
        if (!layerRoot) {
            for (auto& comp : go->components()) {
                auto* canvas = dynamic_cast<Canvas*>(comp.get());
                if (canvas && canvas->enabled() && canvas->overrideSorting() && !canvas->IsDestroyPending()) {
                    // Drawn as a layer of its own, from this object down,
                    // with what the tree above gives it.
                    pending_.push_back({canvas, ctx});
                    return;
                }
            }
        }
        Transform* t = go->transform();
        Affine2D m = ctx.parent * MatrixOf(*t);
        Graphic* graphic = nullptr;
        const Mask* mask = nullptr;
        const RectMask2D* rectMask = nullptr;
        for (auto& comp : go->components()) {
            Component* c = comp.get();
            if (!c->enabled() || c->IsDestroyPending()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c)) {
                if (!graphic) graphic = g;
            } else if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (group->ignoreParentGroups) {
                    ctx.alpha = group->alpha();
                    ctx.blocks = group->blocksRaycasts;
                } else {
                    ctx.alpha *= group->alpha();
                    ctx.blocks = ctx.blocks && group->blocksRaycasts;
                }
            } else if (dynamic_cast<GraphicRaycaster*>(c)) {
                ctx.raycastable = true;
            } else if (auto* mk = dynamic_cast<Mask*>(c)) {
                mask = mk;
            } else if (auto* rm = dynamic_cast<RectMask2D*>(c)) {
                rectMask = rm;
            }
        }
        if (graphic && !(mask && !mask->showMaskGraphic())) {
            DrawItem item;
            item.graphic = graphic;
            item.toScreen = m;
            item.groupAlpha = ctx.alpha;
            item.clipped = ctx.clipped;
            item.clip = ctx.clip;
            item.raycastable = ctx.raycastable && ctx.blocks && graphic->raycastTarget;
            current_->items.push_back(item);
        }
        Context child = ctx;
        child.parent = m;
        bool clips = rectMask || (mask && graphic);
        if (clips) {
            if (auto* rt = dynamic_cast<RectTransform*>(t)) {
                Rect b = Bounds(m, rt->rect());
                child.clip = child.clipped ? Intersect(child.clip, b) : b;
                child.clipped = true;
            }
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

    std::vector<std::unique_ptr<Layer>> layers_;
    std::vector<std::pair<const Canvas*, Context>> pending_;
    Layer* current_ = nullptr;

    friend class engine::CanvasDrawList;
};

}  // namespace

void CanvasDrawList::Build(std::vector<DrawItem>& out) {
    Builder b;
    for (Canvas* c : Canvas::RootCanvasesInDrawOrder()) {
        GameObject* go = c->gameObject();
        Context ctx;
        ctx.parent = ParentWorld(go);
        // Groups above a root canvas still fade and gate it.
        ctx.alpha = go->parent() ? CanvasGroup::EffectiveAlpha(go->parent()) : 1;
        ctx.blocks = go->parent() ? CanvasGroup::AllowsRaycasts(go->parent()) : true;
        b.AddLayer(c, ctx);
    }
    b.Run(out);
}

}  // namespace engine
