#pragma once

#include <any>
#include <memory>

#include "shell/UIViewForm.h"
#include "training/handover/WorkoutHandOver.h"

// The results page is another area's: this page stands in for it in the
// workout tests and keeps the open data it was given.
class ResultsProbe : public UIViewForm {
public:
    static inline std::shared_ptr<D06_OpenData> Received;
    void OnOpen(const std::any& userData) override {
        UIViewForm::OnOpen(userData);
        if (auto* data = std::any_cast<std::shared_ptr<D06_OpenData>>(&userData)) Received = *data;
    }
};
