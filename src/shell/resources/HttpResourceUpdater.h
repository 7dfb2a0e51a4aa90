#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ResourceComponent.h"
#include "framework/WebRequestComponent.h"
#include "platform/http/HttpClient.h"

// One entry of the resource version list.
struct ResourceListEntry {
    std::string Name;
    int64_t Length = 0;
    int32_t HashCode = 0;
};

// The resource version list: JSON {"InternalResourceVersion", "Resources":
// [{"Name", "Length", "HashCode"}]}. Entries whose name is not a plain file
// name are dropped.
struct ResourceVersionList {
    int InternalResourceVersion = 0;
    std::vector<ResourceListEntry> Resources;

    static std::optional<ResourceVersionList> Parse(std::string_view text);
};

// CRC-32 (IEEE) as a signed 32-bit value: the hash the lists carry.
int32_t ResourceHash(std::string_view bytes);

// The resource component's update mode over HTTP: the version list and the
// resources come from the update prefix URI and land in `folder`
// (versionlist.json and files/<name>). Files are written only once their
// length and hash match the list; progress goes out as the resource update
// events on the bus.
class HttpResourceUpdater : public fw::ResourceComponent::IUpdater {
public:
    struct Options {
        std::filesystem::path folder;
        std::shared_ptr<platform::HttpClient> client;
        std::function<std::string()> prefix;  // the resource component's update prefix URI
        int retryCount = 2;                   // tries after the first, per resource
        double timeoutSeconds = 30;
    };

    explicit HttpResourceUpdater(Options options);

    fw::CheckVersionListResult CheckVersionList(int latestInternalResourceVersion) override;
    void UpdateVersionList(int length, int hashCode, int compressedLength, int compressedHashCode,
                           std::function<void(bool ok, std::string error)> done) override;
    void CheckResources(std::function<void(int, int, int, long, long)> done) override;
    void UpdateResources(std::function<void(bool result)> done) override;

    std::filesystem::path VersionListFile() const { return options_.folder / "versionlist.json"; }
    std::filesystem::path ResourceFile(const std::string& name) const { return options_.folder / "files" / name; }

private:
    struct Run;
    void Get(const std::string& url, std::function<void(const platform::HttpOutcome&)> done);
    void Next(std::shared_ptr<Run> run);

    Options options_;
    std::vector<ResourceListEntry> toUpdate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The framework web request component's transport over an HTTP client.
fw::WebRequestComponent::Transport HttpWebRequestTransport(std::shared_ptr<platform::HttpClient> client);

// Writes `bytes` to `file` through a temporary file, so a reader never sees
// half a file.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);
