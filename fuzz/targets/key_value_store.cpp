// The key-value store opening a damaged file: Open reports it, every getter
// gives its fallback or a stored value, and a save afterwards leaves a file
// that opens again with what was saved.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "engine/io/KeyValueStore.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morvexa-fuzz-kv-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "prefs.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        engine::KeyValueStore store;
        (void)store.Open(file);
        for (const char* key : {"a", "b", "token", ""}) {
            (void)store.GetInt(key, 7);
            (void)store.GetFloat(key, 7);
            (void)store.GetBool(key, true);
            (void)store.GetString(key, "fallback");
            (void)store.HasKey(key);
        }
        store.SetString("fuzz.saved", "kept");
        store.SetInt("a", 1);
        if (store.Save().Ok()) {
            engine::KeyValueStore again;
            auto reopened = again.Open(file);
            if (!reopened.Ok() || again.GetString("fuzz.saved") != "kept" || again.GetInt("a") != 1) {
                std::fprintf(stderr, "a saved store did not read back: %s\n", reopened.Error().c_str());
                std::abort();
            }
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
