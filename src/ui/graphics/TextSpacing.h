#pragma once

#include "engine/canvas/Graphic.h"

// Letter spacing for the UI text on the same object: each character of a
// line moves right by its index in the line times `_textSpacing`, then
// centred and right-aligned lines move back to keep their alignment. Relies
// on the text mesh holding one quad per code point, line feeds included.
class TextSpacing : public engine::BaseMeshEffect {
public:
    // One text line inside the triangle stream (6 entries per quad).
    class Line {
    public:
        Line(int startVertexIndex, int length)
            : _startVertexIndex(startVertexIndex),
              _endVertexIndex(startVertexIndex + length * 6 - 1),
              _vertexCount(length * 6) {}
        int StartVertexIndex() const { return _startVertexIndex; }
        int EndVertexIndex() const { return _endVertexIndex; }
        int VertexCount() const { return _vertexCount; }

    private:
        int _startVertexIndex = 0;
        int _endVertexIndex = 0;
        int _vertexCount = 0;
    };

    float _textSpacing = 1;

    void ModifyMesh(engine::VertexHelper& vh) override;
    std::unique_ptr<engine::Component> Clone() const override;
};
