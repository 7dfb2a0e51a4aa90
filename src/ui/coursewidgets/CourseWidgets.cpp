/*
 * Gathers small, independent helpers for course pages: a countdown ring, the click on a course
 * card, an event near the end of a scrolled list, text shortened to its box and picture scaling.
 * The countdown runs from Show through Update to its callback and Hide. A card click opens the
 * details page and requests the course data, and the reply fills the static CourseBPM fields
 * before reporting the click. DragEnd fires once and then waits until SetCanTriggerEnd has rearmed
 * it.
 */
#include "ui/coursewidgets/CourseWidgets.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/camera/WebCamTexture.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/analytics/CourseBPM.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"

// --- CircularProgressBar ---

void CircularProgressBar::Show(int time, std::function<void()> onTrigger) {
    _OnTrigger = std::move(onTrigger);
    _currentTime = _totalTime = static_cast<float>(time);
    gameObject()->SetActive(true);
}

void CircularProgressBar::Hide() {
    _OnTrigger = nullptr;
    _currentTime = _totalTime = -1;
    gameObject()->SetActive(false);
}

void CircularProgressBar::Update() {
    // Covers the hidden state too, where Hide has left the time at -1.
    if (_currentTime <= 0) return;
    if (auto* bar = ImageBar.Get())
        bar->set_fillAmount(_totalTime > 0 ? std::clamp((_totalTime - _currentTime) / _totalTime, 0.0f, 1.0f) : 1.0f);
    // Whole seconds, rounded half away from zero.
    const std::string number = std::to_string(std::llround(std::max(0.0f, _currentTime)));
    if (auto* text = NumberText.Get()) text->set_text(number);
    // Reached once less than half a second is left. _duration still holds the elapsed time of the
    // previous update, so 9.7 of 10 seconds is stored as 9.
    if (number == "0") {
        CourseBPM::failReason = kCalibrationFailReason;
        CourseBPM::ifSuccess = false;
        CourseBPM::calibrateTime = std::trunc(_duration);
    }
    engine::App* app = engine::App::Current();
    _currentTime -= app ? app->time().deltaTime : 0;
    if (_currentTime <= 0) {
        _currentTime = 0;
        // Runs a copy, because the callback may call Show or Hide, which replace _OnTrigger while
        // it is executing.
        if (auto trigger = _OnTrigger) trigger();
        Hide();
        _duration = 0;
    } else {
        _duration = _totalTime - _currentTime;
    }
}

// --- ButtonJumpUtility ---

namespace {

const backend::CourseToShowInfo* CardOf(const engine::UIButtonMessage& msg) {
    if (!ButtonJumpUtility::CourseOfCard) return nullptr;
    engine::GameObject* button = msg.buttonObject();
    return button ? ButtonJumpUtility::CourseOfCard(button) : nullptr;
}

}  // namespace

void ButtonJumpUtility::GoToCourseDetial(const engine::UIButtonMessage& msg, UIViewForm* /*uiForm*/) {
    if (msg.ButtonName != kCourseCardButton) return;
    // Kept for ReceiveData, whose reply does not say which card was clicked.
    msgBtn = msg;
    const backend::CourseToShowInfo* course = CardOf(msg);
    if (!course) {
        engine::Log::Warning("course card button without a course card", "UI");
        return;
    }
    // The page opens with the card's own data and does not wait for the details requested below.
    if (auto* stack = GameEntry::UIStack.Get())
        stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(kDetailsPage), *course);
    BMPCourseClick(msg);
}

void ButtonJumpUtility::BMPCourseClick(const engine::UIButtonMessage& msg) {
    const backend::CourseToShowInfo* course = CardOf(msg);
    if (!course) return;
    // When set, this hook takes the place of the web request; both deliver to ReceiveData.
    if (RequestCourseDetails)
        RequestCourseDetails(course->courseUuid, &ButtonJumpUtility::ReceiveData);
    else
        MorvexaWebAPI::GetCourseTransInfo(course->courseUuid, &ButtonJumpUtility::ReceiveData, nullptr);
}

void ButtonJumpUtility::ReceiveData(const backend::CourseDetailsResponseData& courseDetailsInfo) {
    // The last card clicked, which need not be the one this reply is for.
    const backend::CourseToShowInfo* card = CardOf(msgBtn);
    // The card is looked up again when the reply arrives, so if it can no longer be found, no
    // click is reported.
    if (!card) return;
    CourseBPM::entranceFirst = "0";
    CourseBPM::entranceSecond = "0";
    CourseBPM::courseName = card->courseName;
    CourseBPM::courseId = card->courseUuid;
    CourseBPM::courseEquipment = "1";
    CourseBPM::coursePosition = "1";
    CourseBPM::recommendPurpose = "1";
    CourseBPM::courseTime = courseDetailsInfo.data.courseInfo.totalDuration * 60;
    const auto& labels = card->courseShowLabels;
    // The first label is taken as the type and the second as the difficulty. With a single label
    // the type is set and the difficulty becomes the word "null", not an empty string.
    CourseBPM::courseDifficulty = labels.size() >= 2 ? labels[1] : "null";
    CourseBPM::courseType = !labels.empty() ? labels[0] : "null";
    // Takes no arguments, so the static fields above have to be filled before this call.
    CourseBPM::CourseClick();
}

// --- DragEnd ---

void DragEnd::Awake() { _scrollRect.Reset(GetComponent<engine::ScrollRect>()); }

void DragEnd::Start() {
    // The listener captures a bare this, so OnDestroy has to remove it before the object goes
    // away.
    if (auto* scroll = _scrollRect.Get())
        listener_ = scroll->onValueChanged.AddListener([this](engine::Vec2 p) { OnScroll(p); });
}

void DragEnd::OnDestroy() {
    if (rearm_) rearm_->Cancel();
    if (auto* scroll = _scrollRect.Get()) scroll->onValueChanged.RemoveListener(listener_);
}

void DragEnd::SetCanTriggerEnd() {
    // A repeated call restarts the wait, so there is at most one pending timer, and rearming
    // counts from the latest call.
    if (rearm_) rearm_->Cancel();
    engine::Weak<DragEnd> self(this);
    rearm_ = engine::Timer::Register(kRearmSeconds, [self] {
        if (auto* d = self.Get()) d->_canTriggerEnd = true;
    }, false, false, this);
}

void DragEnd::OnScroll(engine::Vec2 position) {
    if (position.y < endValue && _canTriggerEnd) {
        // Lowered before the handlers run, so a scroll change they cause cannot raise the event
        // again.
        _canTriggerEnd = false;
        OnDragToEnd.Invoke();
    }
}

// --- TextSL ---

namespace {

// Code points of a UTF-8 text, each as its own byte string (bad bytes are
// taken one at a time so that nothing is lost).
std::vector<std::string> CodePoints(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 0xE, so three
        // bytes. A stray continuation byte matches no pattern and counts as one.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut short by the end of the text is taken byte by byte, which keeps substr
        // within the string.
        if (i + n > s.size()) n = 1;
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool IsWhiteSpace(const std::string& cp) {
    static const char* const kWide[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (cp.size() == 1) {
        const char c = cp[0];
        // The range from tab to carriage return includes line feeds, so line breaks count as white
        // space.
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    if (cp.size() == 3 && cp[0] == '\xE2' && cp[1] == '\x80' && static_cast<unsigned char>(cp[2]) >= 0x80 &&
        static_cast<unsigned char>(cp[2]) <= 0x8A)
        return true;  // U+2000..U+200A
    return std::find(std::begin(kWide), std::end(kWide), cp) != std::end(kWide);
}

std::string Join(const std::vector<std::string>& cps, size_t count) {
    std::string out;
    for (size_t i = 0; i < std::min(count, cps.size()); ++i) out += cps[i];
    return out;
}

}  // namespace

void TextSL::SetText() {
    if (auto* text = GetComponent<engine::Text>()) SetTextWithEllipsis(text, text->text());
}

void TextSL::SetTextWithEllipsis(engine::Text* textComponent, const std::string& value) {
    if (!textComponent) return;
    std::vector<std::string> cps = CodePoints(value);
    for (auto& cp : cps)
        if (IsWhiteSpace(cp)) cp = " ";
    // Taken before the ending and the padding are added, since the choice below depends on the
    // length of the value itself.
    const long valueLength = static_cast<long>(cps.size());
    cps.emplace_back("\xE2\x80\xA6");  // …
    // The padding makes the candidate longer than the value, so a short value still has characters
    // to fill the box up to the "see more" text.
    for (int i = 0; i < kPaddingSpaces; ++i) cps.emplace_back("\xE3\x80\x80");
    const std::string candidate = Join(cps, cps.size());

    textComponent->set_text(candidate);
    const long visible = textComponent->VisibleCharacterCount();
    if (visible >= static_cast<long>(cps.size())) return;  // everything fits

    const std::string more = GameEntry::GetLocalText("see more");
    const long moreLength = static_cast<long>(CodePoints(more).size());
    // Lengths are kept at 0 or above: a box too small for even "see more"
    // shows just the ending.
    if (valueLength >= visible - moreLength) {
        // Leaves room for the ellipsis and the link text: with 60 visible characters, a link of 8
        // and a value of 100, it keeps 51, and 51 + 1 + 8 is 60 again.
        const long keep = std::max(0L, visible - moreLength - 1);
        textComponent->set_text(Join(cps, static_cast<size_t>(keep)) + "\xE2\x80\xA6" + more);
    } else {
        // Here the value fits beside the link. With 60 visible, a link of 8 and a value of 40, it
        // keeps 52: the value, the ellipsis already in the list and 11 padding spaces (if there
        // are that many), which push the link to the end.
        const long keep = std::max(0L, visible - moreLength);
        textComponent->set_text(Join(cps, static_cast<size_t>(keep)) + more);
    }
}

// --- ResizeTool ---

void ResizeTool::Resize(const engine::Texture& source, engine::Texture& target, int targetX, int targetY,
                        bool /*mipmap*/, int /*filter*/) {
    if (targetX <= 0 || targetY <= 0) return;
    // The target is not enlarged here; it must already hold the requested size.
    if (target.Width() < targetX || target.Height() < targetY) {
        engine::Log::Error("Read/Write is not enabled on texture " + source.Name(), "UI");
        return;
    }
    // Scale into a temporary picture first, as a render target would.
    std::vector<std::uint8_t> scaled(static_cast<size_t>(targetX) * static_cast<size_t>(targetY) * 4, 0);
    const int sw = source.Width(), sh = source.Height();
    const auto& src = source.Pixels();
    // If the source has fewer bytes than its size needs, the temporary picture stays all zero, and
    // those zeros are still copied to the target.
    if (sw > 0 && sh > 0 && src.size() >= static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4) {
        for (int y = 0; y < targetY; ++y) {
            // Maps pixel centres: from 4 rows to 2, row 0 lands at 0.5 * 4 / 2 - 0.5 = 0.5,
            // halfway between source rows 0 and 1. The clamp keeps the edge rows inside the
            // source.
            const float fy = std::clamp((static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(targetY) - 0.5f, 0.0f, static_cast<float>(sh - 1));
            // On the last row y1 equals y0, so the blend never reads past the picture.
            const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, sh - 1);
            const float wy = fy - static_cast<float>(y0);
            for (int x = 0; x < targetX; ++x) {
                const float fx = std::clamp((static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(targetX) - 0.5f, 0.0f, static_cast<float>(sw - 1));
                const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, sw - 1);
                const float wx = fx - static_cast<float>(x0);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int px, int py) {
                        return static_cast<float>(src[(static_cast<size_t>(py) * static_cast<size_t>(sw) + static_cast<size_t>(px)) * 4 + static_cast<size_t>(c)]);
                    };
                    // Blends along x on both rows, then along y. The weights lie between 0 and 1,
                    // so the result stays within the byte range.
                    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * wx;
                    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * wx;
                    scaled[(static_cast<size_t>(y) * static_cast<size_t>(targetX) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
                        static_cast<std::uint8_t>(std::lround(top + (bottom - top) * wy));
                }
            }
        }
    }
    auto& dst = target.MutablePixels();
    // Rows are copied one by one with the target's own width as stride, because it may be wider
    // than the scaled picture. Pixels outside targetX by targetY keep their old content.
    const size_t tw = static_cast<size_t>(target.Width());
    for (int y = 0; y < targetY; ++y)
        std::copy_n(scaled.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(targetX) * 4),
                    static_cast<size_t>(targetX) * 4, dst.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * tw * 4));
}

void ResizeTool::Resize(const engine::WebCamTexture& source, engine::Texture& target, int targetX, int targetY,
                        bool mipmap, int filter) {
    engine::TexturePtr picture = source.texture();
    if (!picture) {
        engine::Log::Error("Read/Write is not enabled on texture " + target.Name(), "UI");
        return;
    }
    // The mipmap and filter arguments are passed along but have no effect there: scaling is
    // bilinear in each case.
    Resize(*picture, target, targetX, targetY, mipmap, filter);
}
