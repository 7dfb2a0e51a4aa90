#pragma once

// A small per-frame widget layer for the developer panels. A panel calls
// Begin, then Button / Label / TextField at pixel rectangles measured from
// the screen's top-left corner, then End, once per frame. Each call reuses
// the canvas control made for the same call position in earlier passes, so
// the controls are ordinary canvas objects: the renderer draws them and a
// UiDriver taps them by path ("<canvas name>/<label>"; a '/' in a label reads
// '_' in the object's name). A control whose call was left out of a pass is
// hidden until a call reaches it again.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Canvas;
}

namespace devtests {

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class DevGui {
public:
    // Makes the overlay canvas `canvasName`, drawn above the pages; it is
    // kept across scene loads when `keep`.
    explicit DevGui(std::string canvasName, bool keep = false);
    ~DevGui();
    DevGui(const DevGui&) = delete;
    DevGui& operator=(const DevGui&) = delete;

    void Begin();
    // True once per press that reached the button since its previous call.
    // The object is named `name`, or after the label when that is empty.
    bool Button(GuiRect rect, const std::string& label, const std::string& name = {});
    void Label(GuiRect rect, const std::string& text, int fontSize = 14);
    // The field's text after this frame's typing; `text` fills it while it
    // is not being edited. At most `maxLength` characters (0: no limit).
    std::string TextField(GuiRect rect, const std::string& text, int maxLength = 0, const std::string& name = {});
    void End();

    engine::GameObject* canvasObject() const { return canvas_.Get(); }
    // The object name a control with this label gets.
    static std::string ObjectName(const std::string& label);

private:
    enum class Kind { Button, Label, TextField };
    struct Slot {
        Kind kind;
        engine::Weak<engine::GameObject> object;
        // Presses not yet read; shared with the button's listener.
        std::shared_ptr<int> pressCounter = std::make_shared<int>(0);
        bool used = false;
    };
    Slot& Take(Kind kind, GuiRect rect, const std::string& name);
    engine::GameObject* Make(Kind kind, const std::string& name, Slot& slot);

    engine::Weak<engine::GameObject> canvas_;
    std::vector<Slot> slots_;
    size_t next_ = 0;
};

}  // namespace devtests
