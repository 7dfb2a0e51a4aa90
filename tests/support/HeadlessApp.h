#pragma once

#include <functional>
#include <memory>

#include "engine/core/App.h"
#include "engine/io/DataFolder.h"
#include "framework/BaseComponent.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/Framework.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SettingComponent.h"
#include "framework/UIComponent.h"
#include "framework/WebRequestComponent.h"

namespace testing_support {

// The engine and the framework, headless, on the virtual clock, with a
// fresh data folder. Integration tests build their scenes on it and step it;
// no test sleeps on wall time.
class HeadlessApp {
public:
    HeadlessApp();
    // Started on a data folder that outlives it (a second start of the app
    // on what the first one stored); the folder is left as it is.
    explicit HeadlessApp(std::filesystem::path dataFolder);
    ~HeadlessApp();

    engine::App& app() { return *app_; }
    const std::filesystem::path& dataFolder() const { return data_ ? data_->Path() : givenFolder_; }

    // Builds the framework root in the active scene (optionally with a UI
    // group "UI") and runs one frame so every component has started.
    engine::GameObject* BootFramework(bool withUIGroup = true);

    void Step(float dt = 1.0f / 60.0f) { app_->Step(dt); }
    void RunFor(double seconds, float dt = 1.0f / 60.0f) { app_->RunFor(seconds, dt); }
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10, float dt = 1.0f / 60.0f) {
        return app_->RunUntil(done, maxSeconds, dt);
    }

    // For waits on real outside work (sockets, worker threads): steps the
    // loop and yields the thread until `done` is true or `wallSeconds` of
    // real time passed.
    bool PumpUntil(const std::function<bool()>& done, double wallSeconds = 10, float dt = 1.0f / 60.0f);

    static fw::EventComponent* Event() { return fw::Registry::Get<fw::EventComponent>(); }
    static fw::UIComponent* UI() { return fw::Registry::Get<fw::UIComponent>(); }
    static fw::DataNodeComponent* DataNode() { return fw::Registry::Get<fw::DataNodeComponent>(); }
    static fw::SettingComponent* Setting() { return fw::Registry::Get<fw::SettingComponent>(); }
    static fw::ProcedureComponent* Procedure() { return fw::Registry::Get<fw::ProcedureComponent>(); }
    static fw::BaseComponent* Base() { return fw::Registry::Get<fw::BaseComponent>(); }
    static fw::ResourceComponent* Resource() { return fw::Registry::Get<fw::ResourceComponent>(); }
    static fw::WebRequestComponent* WebRequest() { return fw::Registry::Get<fw::WebRequestComponent>(); }

private:
    std::unique_ptr<engine::TempDataFolder> data_;
    std::filesystem::path givenFolder_;
    std::filesystem::path previousFolder_;
    std::unique_ptr<engine::App> app_;
};

}  // namespace testing_support
