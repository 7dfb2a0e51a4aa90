#pragma once

#include <any>
#include <string>

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "shell/UIViewForm.h"

// Titled stand-ins for the pages and pop-ups the course pages lead to but
// that are built later (the training pages, the ranking page, the belt and
// battle pop-ups), so every button of the course pages visibly does
// something. Each goes when its real page registers the same name.
class StandInPage : public UIViewForm {
public:
    std::string title;
    engine::Weak<engine::Text> detail;
    // What the page was opened with, as text (the current video for the
    // training pages, the open data for the others).
    std::string detailText;

    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
};

struct DetailsStandIns {
    static constexpr const char* BluetoothPopup = "UIPopup_D02_3";
    // Registers every stand-in (pages under their asset paths, pop-ups by name).
    static void Register();
};
