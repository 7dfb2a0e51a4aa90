// Pictures by web address (WebTextureManager): a downloaded picture of any
// bytes, and a damaged file found in the picture cache. Either must answer
// the request once, with a picture or with none. The first byte picks the
// source (even: download, odd: cache file); the rest is the picture.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "FuzzInput.h"
#include "ScriptedHttp.h"
#include "backend/cache/WebTextureManager.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

struct Harness {
    engine::TempDataFolder data;
    std::unique_ptr<engine::App> app = std::make_unique<engine::App>();
    fuzz::ScriptedHttp http{app->Queue(), [](auto client) { WebTextureManager::SetHttpClient(std::move(client)); }};
    // Every download keeps a watchdog routine until its time-out; answers
    // come at once here, so a short one keeps the routines from piling up.
    Harness() { WebTextureManager::TimeOutSeconds = 0.05; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& h = *new Harness;
    static int serial = 0;
    fuzz::FuzzInput in(data, size);
    const bool fromCache = (in.Byte() & 1) != 0;
    h.http.Tick();
    h.http.body = in.Rest();
    // A fresh address each time, so neither cache answers from before.
    const std::string url = "http://pictures.test/" + std::to_string(++serial) + ".png";
    const std::string file = WebTextureManager::GetLocalFilePathFromURL(url);
    if (fromCache) std::ofstream(file, std::ios::binary) << h.http.body;

    int answers = 0;
    WebTextureManager::GetTexture2D(url, [&](engine::TexturePtr) { ++answers; });
    for (int i = 0; i < 2000 && answers == 0; ++i) h.app->Step();
    WebTextureManager::FlushFileWrites();
    for (int i = 0; i < 5; ++i) h.app->Step();  // past the watchdog
    if (answers != 1) {
        std::fprintf(stderr, "picture request answered %d times\n", answers);
        std::abort();
    }
    std::remove(file.c_str());
    WebTextureManager::Application_lowMemory();
    WebTextureManager::CacheMD5.clear();
    return 0;
}
