// The resource update chain's outside input: the version information the
// server answers the version check with (and the download base it names),
// and the resource version list, as downloaded and as found stored (damaged)
// in the resource folder. The first byte picks which.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "backend/records/JsonBinding.h"
#include "shell/resources/HttpResourceUpdater.h"
#include "shell/resources/ResourceProcedures.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morvexa-fuzz-resources-" + std::to_string(getpid()));
    fuzz::FuzzInput in(data, size);
    uint8_t pick = in.Byte();
    std::string text = in.Rest();
    if (pick % 2 == 0) {  // as ProcedureCheckVersion reads the version check's answer
        auto info = backend::ParseRecord<VersionInfo>(text, backend::JsonReader::Full);
        if (!info) return 0;
        std::string prefix = info->UpdatePrefixUri;
        std::replace(prefix.begin(), prefix.end(), '\\', '/');
        (void)ProcedureCheckVersion::IsAllowedDownloadBase(prefix);
        return 0;
    }
    (void)ResourceVersionList::Parse(text);
    (void)ResourceHash(text);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "files");
    std::ofstream(dir / "versionlist.json", std::ios::binary) << text;
    std::ofstream(dir / "files" / "a.bin", std::ios::binary) << "abc";
    HttpResourceUpdater::Options options;
    options.folder = dir;
    HttpResourceUpdater updater(options);
    (void)updater.CheckVersionList(1);
    updater.CheckResources([](int, int, int, long, long) {});
    std::filesystem::remove_all(dir);
    return 0;
}
