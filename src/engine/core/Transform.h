#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Position, rotation (euler degrees) and scale relative to the parent
// object. The hierarchy itself lives on GameObject. UI objects use the
// canvas toolkit's RectTransform, which derives from this.
class Transform : public Component {
public:
    Vec3 localPosition{};
    Vec3 localEulerAngles{};
    Vec3 localScale{1, 1, 1};

    Transform* parent() const;

    // World values through the parent chain (rotation about z only, which is
    // all the 2D canvas needs).
    Vec3 position() const;
    void set_position(Vec3 world);
    Vec3 lossyScale() const;
    float worldRotationZ() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    std::unique_ptr<Component> Clone() const override;
    // Copies the transform values (and nothing else) from another transform.
    virtual void CopyFrom(const Transform& other);
};

}  // namespace engine
