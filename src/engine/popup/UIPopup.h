#pragma once

#include <string>
#include <vector>

#include "engine/anim/Timer.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Image;
class Text;
class UIView;

// One shown pop-up: an instance of a pop-up template on the kit's overlay
// canvas (PopupKit::Create), with its text labels and images by index, its
// view (show and hide animations) and the template's settings. With
// destroyAfterHide the instance destroys itself when its hide animation
// ends; with autoHideSeconds above 0 it hides itself that long (real time)
// after its show animation ended.
//
// Index access is forgiving: an index outside the lists logs a warning and
// changes nothing.
class UIPopup : public Component {
public:
    // Filled by the template's builder; when it leaves them empty, every
    // text and every image of the instance, in tree order.
    std::vector<Weak<Text>> labels;
    std::vector<Weak<Image>> images;
    bool destroyAfterHide = true;
    float autoHideSeconds = 0;

    // The template name this instance was made from.
    const std::string& popupName() const { return popupName_; }
    UIView* view() const;

    void Show();
    void Hide();
    bool isVisible() const;

    Text* Label(size_t index) const;
    Image* GetImage(size_t index) const;
    size_t labelCount() const { return labels.size(); }
    size_t imageCount() const { return images.size(); }
    // Text of label `index`; false (and a warning) when there is none.
    bool SetText(size_t index, std::string text);
    // Texts to labels 0, 1, ... (labels beyond the list keep theirs).
    void SetTexts(const std::vector<std::string>& texts);
    // Shows or hides the object of label `index`.
    bool SetLabelVisible(size_t index, bool visible);
    bool SetImageColor(size_t index, Color color);

    // The alive check of a kept pop-up: false once it is destroyed or its
    // destroy is under way (it goes at the end of the frame).
    static bool IsAlive(const Weak<UIPopup>& popup);

    void Awake() override;
    void OnDestroy() override;

private:
    friend class PopupKit;
    void OnShowFinished();
    void OnHideFinished();

    std::string popupName_;
    TimerPtr autoHide_;
    ListenerId shownListener_ = 0;
    ListenerId hiddenListener_ = 0;
};

}  // namespace engine
