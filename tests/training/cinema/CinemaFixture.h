/*
 * Boots the shell with fakes at its edges and lets a test steer them through plain members. The
 * fakes' lambdas read urlsFail, cameraPlaying and cameraTexture when they are called, so a test
 * can change these between two openings of a page. In the other direction, requests and camera
 * calls collect in savedLogs, urlModes and cameraCalls, in order and without being cleared during
 * a test. Pages find their course and video index in the data node, which SetCourse fills and
 * which carries over from one page to the next.
 */
#pragma once

// The cinema and AR coach pages against a scripted backend and the fake
// player: the play addresses come back at once (or fail), every play log
// posted is kept, the camera is a stand-in the test controls, and the
// results page is a plain page that keeps what it was opened with.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "engine/video/FakeVideoPlayer.h"
#include "framework/Framework.h"
#include "platform/http/FakeHttpClient.h"
#include "pose/pointer/PoseAccess.h"
#include "services/mobile/ThirdPartySdkManager.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"
#include "training/cinema/ARCoachPages.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/video/VideoManager.h"
#include "ui/behaviours/DisplayBehaviours.h"

namespace cinema_test {

using Names = UIFormAssetNames;

// The results page and the chooser below the workout: they keep their open data.
struct KeepsOpenData : UIViewForm {
    std::any data;
    void OnOpen(const std::any& userData) override {
        UIViewForm::OnOpen(userData);
        // Copied into the page, so a test can check the exact type and value handed over; it is
        // empty when the page was opened without data.
        data = userData;
    }
};

class CinemaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1280, 720);
        // A static flag that outlives a test, so it is cleared both here and in TearDown.
        VideoManager::isStartPlay = false;
        RegisterCinemaTemplates();
        for (const auto* page : {&Names::View_D06_1, &Names::View_D01, &Names::View_D01_4_1})
            engine::Templates::Register(*page, [](engine::GameObject& root) {
                root.AddComponent<KeepsOpenData>()->UIDirection = UIDirection::Horizontal;
            });
        testing_support::BootShellUI(h);
        auto* videoGo = engine::GameObject::Create("Video");
        // Called from SetUp, not from a constructor, so an override in a derived fixture takes
        // effect.
        player = MakePlayer(*videoGo);
        // Two minutes, the same as the "00:02:00" of the course's videos, which makes shares easy
        // to work out: 36 s is 0.3 of the video.
        player->defaultDuration = 120;
        auto* video = videoGo->AddComponent<VideoManager>();
        h.Step();
        GameEntry::Video = video;

        // The address only has to be well formed, because the fake client answers the requests
        // itself.
        addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", "http://127.0.0.1:9");
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        // Requests are told apart by a part of their URL; one that matches neither case gets an
        // empty success reply.
        fake->SetAutoAnswer([this](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
            if (r.url.find("userVideoPlayLog/save") != std::string::npos) {
                savedLogs.push_back(Fields(r));
                return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{}})");
            }
            if (r.url.find("getVideTransInfoList") != std::string::npos) {
                // Noted before the failure check, so a request that is made to fail is listed too.
                urlModes.push_back(Fields(r)["videoMode"]);
                if (urlsFail) return platform::HttpOutcome::Reply(500, "");
                return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{"url1280":"sample-720.mp4"}})");
            }
            return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{}})");
        });
        HttpRequest::SetClient(fake);

        // The text keeps the mode as well as the call, so one comparison of the list checks the
        // number, order and mode of the camera calls.
        PoseAccess::InitOverride = [this](bool ar) { cameraCalls.push_back(ar ? "init ar" : "init normal"); };
        PoseAccess::CloseCameraOverride = [this] { cameraCalls.push_back("close"); };
        PoseAccess::CameraIsPlayingOverride = [this] { return cameraPlaying; };
        PoseAccess::CameraTextureOverride = [this] { return cameraTexture; };

        // Comes after BootShellUI because it writes through GameEntry::DataNode.
        SetCourse("120");
    }
    void TearDown() override {
        // The overrides capture this fixture, so they must be gone before it is destroyed.
        PoseAccess::ResetOverrides();
        HeartRateDisplay::Source = nullptr;
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        engine::Screen::Reset();
        VideoManager::isStartPlay = false;
    }

    virtual engine::FakeVideoPlayer* MakePlayer(engine::GameObject& go) {
        return go.AddComponent<engine::FakeVideoPlayer>();
    }

    static std::map<std::string, std::string> Fields(const platform::HttpClientRequest& r) {
        std::map<std::string, std::string> out;
        // A field sent twice keeps its last value. Reading a missing name with [] gives an empty
        // text, so a test sees a mismatch and not a crash.
        for (const auto& f : r.body.fields) out[f.name] = f.value;
        return out;
    }

    // Three videos offering cinema and AR; the middle one is current.
    void SetCourse(const std::string& calorie, const std::string& videoType = "02") {
        // The calorie is passed as text, as the course carries it, so a test can supply one that
        // is no number. Calling this again also puts the index back to 1.
        backend::CourseDetailsInfo course;
        course.courseInfo.uuid = "course-1";
        for (int i = 0; i < 3; ++i) {
            backend::TMorvexaVideo v;
            v.uuid = "video-" + std::to_string(i);
            // Names count from one and uuids from zero: index 1 is "video-1" and "Stretch 2".
            v.videoName = "Stretch " + std::to_string(i + 1);
            v.calorie = calorie;
            v.videoType = videoType;
            v.duration = "00:02:00";
            course.videoList.push_back(v);
        }
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(course));
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(1));
    }

    // Opens `page` over the chooser, as the mode chooser does.
    template <class Page>
    Page* Open(const std::string& page, const std::any& data = {}) {
        GameEntry::UIStack->PushAndOpen(Names::View_D01);
        GameEntry::UIStack->PushAndOpen(page, data);
        // Gives the address reply and the player time to arrive and start. Tests that measure from
        // the opening have to count these 0.2 s.
        h.RunFor(0.2);
        // Null when another kind of page is on top, so callers assert the result before using it.
        return dynamic_cast<Page*>(GameEntry::UIStack->CurrentPanel());
    }
    std::string Path(UIViewForm* form, const std::string& child) { return form->gameObject()->Path() + "/" + child; }
    std::string TopName() {
        auto* top = GameEntry::UIStack->CurrentPanel();
        return top ? top->gameObject()->name() : "";
    }
    static int VideoIndex() {
        auto* v = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        // -1 stands for no index stored, which no real video has.
        return v ? v->Value : -1;
    }
    bool LoadingShown() {
        auto& pop = GameEntry::UIStack->loadingPop;
        // IsAlive comes first because the stack may still hold a pop-up that has been destroyed;
        // the other two calls need a living one.
        return engine::UIPopup::IsAlive(pop) && pop->gameObject()->activeInHierarchy() && pop->isVisible();
    }
    const backend::TMorvexaUserVideoPlayLog* Log() {
        auto* v = GameEntry::DataNode->GetData<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
        // Points into the data node's own variable, so it should be read before a page stores
        // another log. Null when none was stored.
        return v ? &v->Value : nullptr;
    }

    // Must stay the first member: it is then destroyed last, after the fake client that was built
    // on its queue.
    testing_support::HeadlessApp h;
    engine::FakeVideoPlayer* player = nullptr;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::FakeHttpClient> fake;
    std::vector<std::map<std::string, std::string>> savedLogs;
    std::vector<std::string> urlModes;
    std::vector<std::string> cameraCalls;
    bool cameraPlaying = false;
    engine::TexturePtr cameraTexture;
    bool urlsFail = false;
    engine::UiDriver ui;
};

}  // namespace cinema_test
