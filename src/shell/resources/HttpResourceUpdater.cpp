/*
 * Compares local files with a version list, downloads those that differ and reports progress as
 * events. The usual order is CheckVersionList, UpdateVersionList when the list is out of date,
 * CheckResources to fill toUpdate_, then UpdateResources to fetch those entries one after another.
 * Requests go through Get, which drops replies that arrive after the updater is gone. The last
 * function is separate and adapts the same kind of HTTP client to the web request component.
 */
#include "shell/resources/HttpResourceUpdater.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "platform/http/UrlEncoding.h"
#include "shell/resources/ResourceUpdateEvents.h"

namespace {

constexpr const char* kChannel = "resources";

// The name becomes part of a path and of a URL. Without separators or a leading dot it cannot
// leave the files folder, and names such as ".." are refused.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// No value means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The event object is handed over here: the bus takes it, or it goes back to the pool when there
// is no bus. Callers must not use it afterwards.
void Fire(fw::GameEventArgs* e) {
    if (auto* bus = fw::Registry::Get<fw::EventComponent>())
        bus->Fire(nullptr, e);
    else
        fw::ReferencePool::Release(e);
}

}  // namespace

int32_t ResourceHash(std::string_view bytes) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // The polynomial is in its bit-reversed form, so the low bit is tested and the value
            // shifts right.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    // The cast keeps the bits, so a checksum with the top bit set becomes negative: "123456789"
    // gives 0xCBF43926, returned as -873187034. Empty input gives 0.
    return static_cast<int32_t>(crc ^ 0xFFFFFFFFu);
}

std::optional<ResourceVersionList> ResourceVersionList::Parse(std::string_view text) {
    // With exceptions turned off, unreadable text yields a discarded value, which is not an object
    // and fails the next test.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    ResourceVersionList list;
    auto version = j.find("InternalResourceVersion");
    if (version == j.end() || !version->is_number_integer()) return std::nullopt;
    list.InternalResourceVersion = version->get<int>();
    auto resources = j.find("Resources");
    if (resources == j.end() || !resources->is_array()) return std::nullopt;
    for (const auto& r : *resources) {
        // A bad entry is skipped and the rest of the list still counts, while a missing version or
        // resource array rejects the whole list.
        if (!r.is_object()) continue;
        auto name = r.find("Name");
        auto length = r.find("Length");
        auto hash = r.find("HashCode");
        if (name == r.end() || !name->is_string() || length == r.end() || !length->is_number_integer() ||
            hash == r.end() || !hash->is_number_integer())
            continue;
        ResourceListEntry e{name->get<std::string>(), length->get<int64_t>(), 0};
        // Read as 64 bits first so that a value outside the signed 32-bit range is noticed:
        // 4294967295 drops the entry instead of turning into -1.
        int64_t h = hash->get<int64_t>();
        if (!SafeName(e.Name) || e.Length < 0 || h < INT32_MIN || h > INT32_MAX) continue;
        e.HashCode = static_cast<int32_t>(h);
        list.Resources.push_back(std::move(e));
    }
    return list;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ec;
    // The error is not looked at here, since a folder that could not be made shows up when the
    // file is opened.
    std::filesystem::create_directories(file.parent_path(), ec);
    auto tmp = file;
    tmp += ".part";
    {
        // The inner block closes the stream before the rename, so the data has left its buffer and
        // no open handle stands in the way.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    // The temporary file lies beside the target, and the rename replaces a target that already
    // exists. When it fails, the old file stays.
    std::filesystem::rename(tmp, file, ec);
    return !ec;
}

HttpResourceUpdater::HttpResourceUpdater(Options options) : options_(std::move(options)) {}

void HttpResourceUpdater::Get(const std::string& url, std::function<void(const platform::HttpOutcome&)> done) {
    // Without a client the callback runs before Get returns, so callers must have their state
    // ready before they call.
    if (!options_.client) {
        done(platform::HttpOutcome::NoReply(platform::HttpOutcomeKind::ConnectionError, "no HTTP client"));
        return;
    }
    platform::HttpClientRequest request;
    request.url = url;
    request.timeoutSeconds = options_.timeoutSeconds;
    // The token dies with the updater. Callbacks that hold a plain `this`, as in Next, rely on
    // this test not to run afterwards.
    std::weak_ptr<bool> alive = alive_;
    options_.client->Send(std::move(request), [alive, done = std::move(done)](const platform::HttpOutcome& o) {
        if (alive.lock()) done(o);
    });
}

fw::CheckVersionListResult HttpResourceUpdater::CheckVersionList(int latestInternalResourceVersion) {
    auto text = ReadFile(VersionListFile());
    auto list = text ? ResourceVersionList::Parse(*text) : std::nullopt;
    // Any difference asks for an update, so a server that goes back to a lower version is followed
    // too. A missing or unreadable list counts as out of date.
    if (!list || list->InternalResourceVersion != latestInternalResourceVersion)
        return fw::CheckVersionListResult::NeedUpdate;
    return fw::CheckVersionListResult::Updated;
}

void HttpResourceUpdater::UpdateVersionList(int length, int hashCode, int, int,
                                            std::function<void(bool ok, std::string error)> done) {
    std::string url = (options_.prefix ? options_.prefix() : std::string()) + "/versionlist.json";
    auto file = VersionListFile();
    Get(url, [file, length, hashCode, url, done = std::move(done)](const platform::HttpOutcome& o) {
        // The tests run in order and the first failure decides the message. Writing comes last, so
        // a body that fails a test leaves the stored list untouched.
        std::string error;
        if (!o.IsSuccessStatus())
            error = o.HasReply() ? "status " + std::to_string(o.status) : o.error;
        else if (static_cast<int64_t>(o.body.size()) != length || ResourceHash(o.body) != hashCode)
            error = "version list length or hash does not match";
        else if (!ResourceVersionList::Parse(o.body))
            error = "version list cannot be read";
        else if (!WriteFileAtomically(file, o.body))
            error = "version list cannot be written";
        if (!error.empty())
            engine::Log::Error("version list update failed: " + platform::UrlWithoutQuery(url) + ": " + error, kChannel);
        if (done) done(error.empty(), error);
    });
}

void HttpResourceUpdater::CheckResources(std::function<void(int, int, int, long, long)> done) {
    // The result is built anew, so entries of an earlier check do not pile up. When the list
    // cannot be read, nothing is found to update and the callback gets zeros.
    toUpdate_.clear();
    long total = 0;
    auto text = ReadFile(VersionListFile());
    auto list = text ? ResourceVersionList::Parse(*text) : std::nullopt;
    if (list) {
        for (const auto& entry : list->Resources) {
            auto bytes = ReadFile(ResourceFile(entry.Name));
            // The length is compared first, which saves hashing a file that already differs in
            // size.
            if (bytes && static_cast<int64_t>(bytes->size()) == entry.Length && ResourceHash(*bytes) == entry.HashCode)
                continue;
            toUpdate_.push_back(entry);
            // The lengths come from outside and may add up past any real
            // size; the total then stays at the largest one.
            constexpr long kMax = std::numeric_limits<long>::max();
            // Compared by subtraction because the sum itself could overflow. With a 32-bit long
            // and a total of 2000000000, only 147483647 is left, so an entry of 200000000 pins the
            // total to the maximum.
            total = entry.Length > kMax - total ? kMax : total + static_cast<long>(entry.Length);
        }
    }
    // The list has one length per entry, so the same sum is passed for both length arguments.
    if (done) done(0, 0, static_cast<int>(toUpdate_.size()), total, total);
}

// State of one pass over the list, shared by the chained callbacks, which keep it alive until the
// last reply. `index` is the current entry, `tries` its failed attempts so far, and `allOk` stays
// false once an entry is given up.
struct HttpResourceUpdater::Run {
    std::vector<ResourceListEntry> entries;
    size_t index = 0;
    int tries = 0;
    bool allOk = true;
    std::function<void(bool)> done;
};

void HttpResourceUpdater::UpdateResources(std::function<void(bool result)> done) {
    auto run = std::make_shared<Run>();
    // The pass works on its own copy, so a new CheckResources during the download does not change
    // what it is walking through.
    run->entries = toUpdate_;
    run->done = std::move(done);
    Next(run);
}

void HttpResourceUpdater::Next(std::shared_ptr<Run> run) {
    if (run->index >= run->entries.size()) {
        // After a failed pass the list is kept whole, so the next UpdateResources has the same
        // entries to fetch.
        if (run->allOk) toUpdate_.clear();
        if (run->done) run->done(run->allOk);
        return;
    }
    const ResourceListEntry entry = run->entries[run->index];
    // The start event belongs to the first attempt; a retry comes back here with `tries` above 0
    // and fires none.
    if (run->tries == 0) Fire(ResourceUpdateStartEventArgs::Create(entry.Name));
    std::string url = (options_.prefix ? options_.prefix() : std::string()) + "/" + entry.Name;
    Get(url, [this, run, entry](const platform::HttpOutcome& o) {
        std::string error;
        if (!o.IsSuccessStatus()) {
            error = o.HasReply() ? "status " + std::to_string(o.status) : o.error;
        } else {
            // The body arrives in one piece, so this fires once per successful reply with the full
            // size, before length and hash are tested.
            Fire(ResourceUpdateChangedEventArgs::Create(entry.Name, static_cast<int>(o.body.size())));
            if (static_cast<int64_t>(o.body.size()) != entry.Length || ResourceHash(o.body) != entry.HashCode)
                error = "length or hash does not match";
            else if (!WriteFileAtomically(ResourceFile(entry.Name), o.body))
                error = "cannot be written";
        }
        if (error.empty()) {
            Fire(ResourceUpdateSuccessEventArgs::Create(entry.Name, static_cast<int>(entry.Length)));
            run->index++;
            run->tries = 0;
            return Next(run);
        }
        engine::Log::Error("resource " + entry.Name + " update failed: " + error, kChannel);
        run->tries++;
        int total = options_.retryCount;
        Fire(ResourceUpdateFailureEventArgs::Create(entry.Name, std::min(run->tries, total), total, error));
        // With retryCount 2, the failures report 1 of 2, 2 of 2 and again 2 of 2. The third makes
        // `tries` 3, so the entry is given up and the pass goes on with the next one.
        if (run->tries > total) {
            run->allOk = false;
            run->index++;
            run->tries = 0;
        }
        Next(run);
    });
}

fw::WebRequestComponent::Transport HttpWebRequestTransport(std::shared_ptr<platform::HttpClient> client) {
    // The lambda owns a share of the client, so the transport keeps working after the caller lets
    // go of its own pointer.
    return [client](const fw::WebRequestComponent::Request& r,
                    std::function<void(fw::WebRequestComponent::Result)> done) {
        platform::HttpClientRequest request;
        request.url = r.uri;
        request.timeoutSeconds = r.timeoutSeconds;
        if (r.post) {
            request.method = platform::HttpMethod::Post;
            // Built from the byte range, so zero bytes inside the data are kept.
            request.body = platform::HttpBody::Raw(std::string(r.postData.begin(), r.postData.end()),
                                                   "application/octet-stream");
        }
        client->Send(std::move(request), [done = std::move(done)](const platform::HttpOutcome& o) {
            fw::WebRequestComponent::Result result;
            // A reply with an error status counts as a failure too; its body is dropped and the
            // status becomes the message.
            result.ok = o.IsSuccessStatus();
            if (result.ok)
                result.bytes.assign(o.body.begin(), o.body.end());
            else
                result.error = o.HasReply() ? "status " + std::to_string(o.status) : o.error;
            done(std::move(result));
        });
    };
}
