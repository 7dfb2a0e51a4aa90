/*
 * Builds the replay picture in code as a tree of objects: a camera drawing into a texture, a
 * canvas bound to it, and on that canvas the camera picture, two skeletons, a side panel with two
 * more, then the icon and labels. BuildReplayCameraView creates them from the background forward
 * and stores pointers to the parts in the component. Both skeleton functions share one template,
 * which differs only in the drawer type and its bone count. The tree owns the parts; the drawers
 * keep weak references to their line images.
 */
#include "training/replay/ReplayCameraView.h"

#include <memory>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/media/Texture.h"
#include "pose/core/EngineDefine.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/overlay/ReplayCameraComponent.h"
#include "ui/theme/Theme.h"

namespace {

constexpr const char* kPointTemplate = "Assets/_Brakmoor/Prefab/Replay/ReplayBonePoint.prefab";

engine::RectTransform* Place(engine::GameObject& go, engine::Vec2 anchorMin, engine::Vec2 anchorMax,
                             engine::Vec2 pivot, engine::Vec2 position, engine::Vec2 size) {
    // With equal anchors `size` is the real size; with anchors that span the parent it is added to
    // the span, so a zero size fills the parent and a negative one leaves a margin.
    auto* rt = engine::EnsureRectTransform(&go);
    rt->SetAnchors(anchorMin, anchorMax);
    rt->set_pivot(pivot);
    rt->set_anchoredPosition(position);
    rt->set_sizeDelta(size);
    return rt;
}

// Has to run before a drawer asks for its points, since PointPrefab is only a key into the
// registered templates. The check lets every skeleton call it while the builder is registered
// once.
void RegisterPointTemplate() {
    if (engine::Templates::Has(kPointTemplate)) return;
    engine::Templates::Register(kPointTemplate, [](engine::GameObject& root) {
        Place(root, {0, 0}, {0, 0}, {0.5f, 0.5f}, {}, {14, 14});
        root.AddComponent<engine::Image>()->set_color({1, 1, 1, 1});
    });
}

engine::Text* Label(engine::GameObject& parent, const std::string& name, engine::Vec2 position, int size,
                    engine::TextAnchor anchor) {
    auto* go = engine::GameObject::Create(name, &parent);
    // The box hangs from the parent's top left corner, so a negative y moves it down. Its height
    // follows the font: size 36 gives 57.6.
    Place(*go, {0, 1}, {0, 1}, {0, 1}, position, {520, static_cast<float>(size) * 1.6f});
    auto* text = go->AddComponent<engine::Text>();
    text->set_fontSize(size);
    text->set_color(theme::color::TextPrimary);
    text->set_alignment(anchor);
    // No graphic built here takes pointer hits, so the overlays can't block what lies beneath them
    // on a workout page.
    text->raycastTarget = false;
    return text;
}

// One line image per drawn bone of `Drawer` (pivot at its start, turned and
// stretched along the bone by the drawer), stretched over `parent`.
template <class Drawer, std::size_t Bones>
Drawer* AddSkeletonOf(engine::GameObject& parent, const std::string& name, engine::Color colour, float lineWidth) {
    RegisterPointTemplate();
    auto* go = engine::GameObject::Create(name, &parent);
    Place(*go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    std::vector<engine::Weak<engine::Image>> lines;
    for (std::size_t i = 0; i < Bones; ++i) {
        auto* line = engine::GameObject::Create("Line" + std::to_string(i), go);
        // Zero height keeps a line invisible until the drawer gives it the length of its bone.
        Place(*line, {0, 0}, {0, 0}, {0.5f, 0}, {}, {lineWidth, 0});
        auto* image = line->AddComponent<engine::Image>();
        image->set_color(colour);
        image->raycastTarget = false;
        lines.emplace_back(image);
    }
    auto* drawer = go->AddComponent<Drawer>();
    drawer->PointPrefab = kPointTemplate;
    drawer->_Lines = std::move(lines);
    return drawer;
}

}  // namespace

Morvexa::DrawBonesUGUI* AddSkeleton(engine::GameObject& parent, const std::string& name, engine::Color colour,
                                    float lineWidth) {
    // The bone count is taken from the table at compile time, so a bone added there gets its line
    // image without a change here.
    return AddSkeletonOf<Morvexa::DrawBonesUGUI, Morvexa::EngineDefine::DrawBones.size()>(parent, name, colour,
                                                                                         lineWidth);
}

Morvexa::DrawBonesTipsUGUI* AddTipsSkeleton(engine::GameObject& parent, const std::string& name,
                                            engine::Color colour, float lineWidth) {
    // The count comes from this drawer's own table, not from the one in EngineDefine.
    return AddSkeletonOf<Morvexa::DrawBonesTipsUGUI, Morvexa::DrawBonesTipsUGUI::DrawBones.size()>(
        parent, name, colour, lineWidth);
}

void BuildReplayCameraView(ReplayCameraComponent& view, int width, int height) {
    engine::GameObject& root = *view.gameObject();
    auto* cameraObject = engine::GameObject::Create("Camera", &root);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->isMain = false;
    camera->backgroundColor = engine::Color::Black();
    // The clip recorder keeps this target only while its size equals the recorder's videoWidth and
    // videoHeight, and otherwise replaces it with a new texture.
    camera->targetTexture = std::make_shared<engine::Texture>(width, height, "replay camera");
    view._camera = camera;

    auto* canvasObject = engine::GameObject::Create("Canvas", &root);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    // Bound to the camera, the canvas is drawn into the target texture and so reaches the clip; an
    // overlay canvas would go to the screen instead.
    canvas->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->worldCamera = camera;

    auto* picture = engine::GameObject::Create("CameraImage", canvasObject);
    Place(*picture, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* raw = picture->AddComponent<engine::RawImage>();
    raw->raycastTarget = false;
    // Mirrored as on the workout page: the skeletons are drawn mirrored, so
    // a picture as the camera took it would show them on the wrong side.
    raw->set_uvRect({1, 0, -1, 1});
    view._cameraImg = raw;

    // Both pairs use the same two colours, so coach and user can be told apart in the picture and
    // in the panel alike.
    const engine::Color coach(1, 1, 1, 0.7f);
    const engine::Color user = theme::color::Success;
    view.VideoDraw = AddSkeleton(*canvasObject, "VideoDraw", coach, 6);
    view.CameraDraw = AddSkeleton(*canvasObject, "CameraDraw", user, 6);

    // The refitted pair, side by side with the picture.
    auto* panel = engine::GameObject::Create("FitPanel", canvasObject);
    // Anchored to the right edge over the full height: at 1280 x 720 the panel is about 427 wide
    // and, with canvas units equal to pixels, 672 high, with 24 free at the right, top and bottom.
    Place(*panel, {1, 0}, {1, 1}, {1, 0.5f}, {-24, 0}, {static_cast<float>(width) / 3, -48});
    auto* shade = panel->AddComponent<engine::Image>();
    shade->set_color(engine::Color(0, 0, 0, 0.45f));
    shade->raycastTarget = false;
    // Children of the panel, so they stretch over its area rather than over the whole canvas.
    view.PsVideoDraw = AddSkeleton(*panel, "PsVideoDraw", coach, 4);
    view.PsCameraDraw = AddSkeleton(*panel, "PsCameraDraw", user, 4);

    auto* icon = engine::GameObject::Create("Icon", canvasObject);
    // The icon covers 24 to 120 from the left and from the top. Name and calories start at x 136,
    // beside it; the name ends at 81.6 and the calories at 128.8, so the accuracy at 132 clears
    // both and can return to x 24. Changing a font size or the icon means checking these offsets
    // again.
    Place(*icon, {0, 1}, {0, 1}, {0, 1}, {24, -24}, {96, 96});
    auto* iconImage = icon->AddComponent<engine::Image>();
    iconImage->raycastTarget = false;
    view.Icon = iconImage;
    view.UserName = Label(*canvasObject, "UserName", {136, -24}, 36, engine::TextAnchor::MiddleLeft);
    view.Kcal = Label(*canvasObject, "Kcal", {136, -84}, 28, engine::TextAnchor::MiddleLeft);
    view.Accuracy = Label(*canvasObject, "Accuracy", {24, -132}, 28, engine::TextAnchor::MiddleLeft);
}
