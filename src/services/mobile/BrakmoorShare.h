#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "services/mobile/MobileCallBackComponent.h"

// Texts, links and pictures to the system share sheet.
class BrakmoorShare {
public:
    static void ShareText(const std::string& text);
    // One text: `text`, one blank, `url` (an empty text gives one that
    // begins with the blank).
    static void ShareURLWithText(const std::string& text, const std::string& url);
    // Writes the picture to its own file in the data folder ("share" + the
    // local minutes and seconds "mmss", a unique suffix, ".jpg") and shares
    // it. Earlier share pictures are removed then (the program that got one
    // may read it after the share call returned). False, with nothing
    // shared, when the file cannot be written.
    static bool ShareImage(const std::string& bytes);
    static bool ShareImage(const std::vector<uint8_t>& bytes) {
        return ShareImage(std::string(bytes.begin(), bytes.end()));
    }
    // Downloads `url` and shares the picture when the reply has a success
    // status; nothing otherwise (also for an empty or blank address).
    static void ShareImageFromURL(const std::string& url);
    // Removes every share picture in the data folder but `keep`; the app
    // calls it at start-up too.
    static void RemoveShareFiles(const std::filesystem::path& keep = {});
    // Whether a file name is one of the share pictures.
    static bool IsShareFileName(const std::string& name);
};

// Answers every screenshot with a native toast; one frame after it starts
// it sets up the native bridge and listens to its screenshot callback.
class ScreenShootDetect : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;
    void Shoot();

private:
    engine::Routine StartRoutine();
    engine::Weak<MobileCallBackComponent> bridge_;
    ShootEvent::Id subscription_ = 0;
};
