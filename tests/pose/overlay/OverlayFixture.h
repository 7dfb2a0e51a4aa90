/*
 * Builds skeleton drawers in a small scene, so that tests can compare drawn places with
 * hand-computed ones. SetUp makes the app, a canvas and the shared point and line templates;
 * MakeUGUI and MakeLines then register a template for one drawer, instantiate it and hand back its
 * component. The drawer's rectangle has its origin at the lower left corner, so an unflipped
 * keypoint times the rectangle's size is the expected place. The makers work only between SetUp
 * and TearDown, which clears the templates and the app.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "pose/core/EngineDefine.h"
#include "pose/core/KeyPoint.h"
#include "pose/overlay/DrawBones.h"
#include "pose/overlay/DrawBonesUGUI.h"

namespace overlay_test {

inline constexpr const char* PointPath = "Assets/Test/OverlayPoint.prefab";
inline constexpr const char* LinePath = "Assets/Test/OverlayLine.prefab";

// A UI rectangle of w x h whose own space starts at its lower left corner.
inline engine::RectTransform* Box(engine::GameObject& go, float w, float h) {
    auto* rt = go.ReplaceTransform<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({w, h});
    rt->set_anchoredPosition({0, 0});
    return rt;
}

// A line image grows up from its start point: pivot at the bottom middle.
inline engine::Image* LineImage(engine::GameObject& parent, int i, float width) {
    auto* go = engine::GameObject::Create("Line" + std::to_string(i), &parent);
    auto* rt = Box(*go, width, 0);
    rt->set_pivot({0.5f, 0});
    return go->AddComponent<engine::Image>();
}

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(640, 480);
        app = std::make_unique<engine::App>();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Templates::Register(PointPath, [](engine::GameObject& root) {
            auto* rt = root.ReplaceTransform<engine::RectTransform>();
            rt->SetAnchors({0, 0}, {0, 0});
            rt->set_sizeDelta({12, 12});
            root.AddComponent<engine::Image>()->set_color({1, 1, 1, 1});
        });
        engine::Templates::Register(LinePath, [](engine::GameObject& root) {
            Box(root, 1, 1);
            root.AddComponent<Morvexa::LineRenderer>()->set_positionCount(2);
        });
    }
    // The templates and the screen settings are global, so they are reset here to keep them out of
    // the next test.
    void TearDown() override {
        engine::Templates::Clear();
        app.reset();
        engine::Screen::Reset();
    }

    // A DrawBonesUGUI over w x h with one line image per drawn bone.
    template <class Drawer = Morvexa::DrawBonesUGUI, size_t N = Morvexa::EngineDefine::DrawBones.size()>
    Drawer* MakeUGUI(float w, float h, engine::GameObject* parent = nullptr, float lineWidth = 6) {
        // The serial number gives each drawer its own path, so a second one in the same test
        // doesn't share the first one's template.
        std::string path = "Assets/Test/Skeleton" + std::to_string(serial++) + ".prefab";
        // Sizes are captured by value because the template stays registered after this call
        // returns.
        engine::Templates::Register(path, [w, h, lineWidth](engine::GameObject& root) {
            Box(root, w, h);
            std::vector<engine::Weak<engine::Image>> lines;
            for (size_t i = 0; i < N; ++i) lines.emplace_back(LineImage(root, static_cast<int>(i), lineWidth));
            auto* d = root.AddComponent<Drawer>();
            d->PointPrefab = PointPath;
            d->_Lines = lines;
        });
        auto* go = engine::Templates::Instantiate(path, parent ? parent : canvas);
        return go ? go->GetComponent<Drawer>() : nullptr;
    }

    // This drawer gets no line images, only the paths of the line and point templates. The result
    // is null if instantiation fails, so check it before use.
    Morvexa::DrawBones* MakeLines(float w, float h) {
        std::string path = "Assets/Test/Lines" + std::to_string(serial++) + ".prefab";
        engine::Templates::Register(path, [w, h](engine::GameObject& root) {
            Box(root, w, h);
            auto* d = root.AddComponent<Morvexa::DrawBones>();
            d->LinePrefab = LinePath;
            d->PointPrefab = PointPath;
        });
        auto* go = engine::Templates::Instantiate(path, canvas);
        return go ? go->GetComponent<Morvexa::DrawBones>() : nullptr;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvas = nullptr;
    int serial = 0;
};

// 20 keypoints, all at (0.5, 0.5) unless set.
inline std::vector<Morvexa::KeyPoint> Pose() {
    return std::vector<Morvexa::KeyPoint>(20, Morvexa::KeyPoint({0.5f, 0.5f, 0}, 1));
}

}  // namespace overlay_test
