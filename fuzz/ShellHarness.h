#pragma once

// The headless shell the page-level fuzz targets run in, built once per
// process: engine and framework on the virtual clock, the shell's UI
// component and page stack, the web page form, stand-ins for the pages a
// link can open, and the scripted HTTP client answering every request with
// `http.body` (the target's fuzzed reply, or an empty success).

#include <memory>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "ScriptedHttp.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "shell/h5/H5UIView.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"

namespace fuzz {

struct StandInPage : UIViewForm {};

class ShellHarness {
public:
    explicit ShellHarness(const std::vector<std::string>& standInPages = {}) {
        H5UIView::RegisterTemplate();
        H5UIView::RecordSkipWebPage = [] {};
        for (const auto& path : standInPages)
            engine::Templates::Register(path, [](engine::GameObject& root) { root.AddComponent<StandInPage>(); });
        testing_support::BootShellUI(h);
    }

    // Steps a few frames, so that events, handlers and replies all run.
    void Settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) h.Step(0.1f);
    }

    // Back to the empty stack, so that inputs do not pile pages up.
    void CloseEverything() {
        http.Tick();
        GameEntry::UI->CloseAllLoadedUIForms();
        Settle(2);
    }

    testing_support::HeadlessApp h;
    ScriptedHttp http{h.app().Queue(), [](auto client) { HttpRequest::SetClient(std::move(client)); },
                      kEmptySuccess};

    static constexpr const char* kEmptySuccess = R"({"code":0,"msg":"success"})";
};

}  // namespace fuzz
