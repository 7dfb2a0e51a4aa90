/*
 * Asks the desktop portal over the session bus for a file chooser and turns the choice into a
 * local path. PickImage posts to the loop thread, where Pick connects if needed, files the answer
 * under the expected request path and calls OpenFile. The choice comes later as a Response signal,
 * which OnResponse matches by object path; a failed call, a vanished portal or a lost connection
 * gives an empty path instead. Whichever comes first takes the entry out of the pending map, so a
 * later one finds nothing to answer. The map has no lock because it stays on the loop thread.
 */
#include "platform/system/PortalGalleryPicker.h"

#include <chrono>
#include <map>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/Log.h"
#include "platform/ble/bluez/DbusLoop.h"

namespace platform {

namespace {
constexpr const char* kChannel = "gallery";

// The value of one hex digit in either case, or -1 for any other character, which LocalPathOfUri
// treats as a malformed escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A filter of the chooser: (name, [(kind, pattern)]), kind 1 a MIME type.
using FilterRule = sdbus::Struct<uint32_t, std::string>;
using Filter = sdbus::Struct<std::string, std::vector<FilterRule>>;
}  // namespace

std::string PortalGalleryPicker::LocalPathOfUri(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return {};
    std::string rest = uri.substr(scheme.size());
    // "file://localhost/x" names the same file as "file:///x"; another host does not.
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    // Another host's name is still in front of the path here, so it fails this test, as does a
    // relative path.
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two characters after the percent sign; "/a%2" ends too early and is
        // refused as a whole.
        if (i + 2 >= rest.size()) return {};
        const int hi = HexValue(rest[i + 1]);
        const int lo = HexValue(rest[i + 2]);
        // An escaped NUL is refused as well, since it would end the path early in calls that take
        // C strings.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        // For "%20" the digits are 2 and 0, giving 2 * 16 + 0 = 32, a space.
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

struct PortalGalleryPicker::Impl {
    MainPoster post;
    std::string busAddress;
    // Loop thread only from here on.
    std::unique_ptr<sdbus::IProxy> proxy;
    // Each slot keeps its subscription alive; clearing the vector ends them.
    std::vector<sdbus::Slot> matches;
    std::map<std::string, Answer> pending;  // by request object path
    // Counts up with each request, so that picks open at the same time have different request
    // paths.
    unsigned nextToken = 1;
    // Together with `lastFailure` this spaces out connection attempts and limits the log to the
    // first failure in a row.
    bool failedOnce = false;
    std::chrono::steady_clock::time_point lastFailure{};
    static constexpr std::chrono::seconds kRetryAfter{30};
    ble::DbusLoop loop;  // last: joined first, before the proxy goes

    Impl(MainPoster p, std::string address) : post(std::move(p)), busAddress(std::move(address)) {}

    // Without a poster the answer runs right here, on the calling thread. An empty path tells the
    // caller that nothing was picked.
    void Deliver(const Answer& answer, std::string path) {
        if (!answer) return;
        if (post)
            post([answer, path = std::move(path)] { answer(path); });
        else
            answer(path);
    }

    void AnswerAllPending(const std::string& why) {
        if (!pending.empty()) engine::Log::Warning("gallery pick given up: " + why, kChannel);
        // Taken out before any answer runs, so the loop walks a map that nothing else can change.
        // The clear is needed because a moved-from map has no promised content.
        auto open = std::move(pending);
        pending.clear();
        for (auto& [path, answer] : open) Deliver(answer, {});
    }

    // The matches and the proxy rest on the connection, so this has to run before the connection
    // is replaced or released.
    void Drop() {
        matches.clear();
        proxy.reset();
    }

    // Returns the working proxy, connecting on first use or after a loss, and null while the bus
    // cannot be reached. It must run on the loop thread.
    sdbus::IProxy* Proxy() {
        if (proxy && loop.connection()) return proxy.get();
        Drop();
        // Within 30 seconds of a failure no new attempt is made: a pick 10 seconds later is
        // answered empty at once, one after 31 seconds tries again.
        if (failedOnce && std::chrono::steady_clock::now() - lastFailure < kRetryAfter) return nullptr;
        try {
            if (!loop.connection())
                loop.SetConnection(busAddress.empty() ? sdbus::createSessionBusConnection()
                                                      : sdbus::createSessionBusConnectionWithAddress(busAddress));
            auto& bus = *loop.connection();
            // Only the portal's own answers count: the bus checks the sender.
            matches.push_back(bus.addMatch(std::string("type='signal',sender='") + kService + "',interface='" +
                                               kRequest + "',member='Response'",
                                           [this](sdbus::Message& m) { OnResponse(m); }));
            matches.push_back(bus.addMatch(std::string("type='signal',sender='org.freedesktop.DBus',"
                                                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                                       "arg0='") +
                                               kService + "'",
                                           [this](sdbus::Message& m) { OnOwnerChanged(m); }));
            proxy = sdbus::createProxy(bus, kService, kPath);
            failedOnce = false;
        } catch (const std::exception& e) {
            if (!failedOnce) engine::Log::Warning(std::string("no desktop session bus: ") + e.what(), kChannel);
            failedOnce = true;
            lastFailure = std::chrono::steady_clock::now();
            Drop();
            // A connection that was made before a later step failed is dropped too, so the next
            // attempt starts afresh.
            loop.SetConnection(nullptr);
            return nullptr;
        }
        return proxy.get();
    }

    // The path the portal gives the request of `token`, made up as the
    // portal makes it, so the answer is caught even when it comes before
    // the call's reply.
    std::string RequestPath(const std::string& token) const {
        // A unique name of ":1.42" becomes "1_42", so the token "morvexa3" gives a path ending in
        // "/request/1_42/morvexa3".
        std::string sender = loop.connection()->getUniqueName();
        if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
        for (char& c : sender)
            if (c == '.') c = '_';
        return std::string(kPath) + "/request/" + sender + "/" + token;
    }

    void Pick(const std::string& title, const std::string& mimeType, const Answer& answer) {
        sdbus::IProxy* p = Proxy();
        if (!p) return Deliver(answer, {});
        const std::string token = "morvexa" + std::to_string(nextToken++);
        const std::string expected = RequestPath(token);
        // Has to be filed before the call goes out, or an early Response would find no entry.
        pending[expected] = answer;
        std::map<std::string, sdbus::Variant> options;
        // The portal builds the request's object path from this token, which is what lets
        // RequestPath foretell it.
        options["handle_token"] = sdbus::Variant(token);
        options["modal"] = sdbus::Variant(true);
        options["multiple"] = sdbus::Variant(false);
        // The MIME type serves both as the label of the filter and as its pattern.
        const Filter filter{mimeType, std::vector<FilterRule>{FilterRule{uint32_t{1}, mimeType}}};
        options["filters"] = sdbus::Variant(std::vector<Filter>{filter});
        // The same value as the one listed above, since the portal expects the current filter to
        // be among those offered.
        options["current_filter"] = sdbus::Variant(filter);
        try {
            p->callMethodAsync("OpenFile")
                .onInterface(kFileChooser)
                .withArguments(std::string{}, title, options)
                .uponReplyInvoke([this, expected](const sdbus::Error* error, sdbus::ObjectPath handle) {
                    // Looked up afresh by key, because the entry may have been removed since the
                    // call was sent and a kept iterator would dangle.
                    auto it = pending.find(expected);
                    if (it == pending.end()) return;  // answered already
                    if (error) {
                        engine::Log::Warning("no file chooser: " + error->getMessage(), kChannel);
                        Answer a = std::move(it->second);
                        pending.erase(it);
                        return Deliver(a, {});
                    }
                    // An older portal names the request its own way.
                    if (handle != expected) {
                        Answer a = std::move(it->second);
                        pending.erase(it);
                        // OnResponse searches by the signal's own path, so the entry has to move
                        // to the path the portal really uses.
                        pending[handle] = std::move(a);
                    }
                });
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("file chooser not asked: ") + e.what(), kChannel);
            // A call that threw gets no reply, so the entry is removed and answered here.
            pending.erase(expected);
            Deliver(answer, {});
        }
    }

    void OnResponse(sdbus::Message& m) {
        auto it = pending.find(m.getPath());
        // Responses to requests that are unknown or already answered are ignored.
        if (it == pending.end()) return;
        Answer answer = std::move(it->second);
        // Removed before the message is read, so an unreadable one still ends the request, with an
        // empty path.
        pending.erase(it);
        std::string path;
        try {
            uint32_t response = 2;
            std::map<std::string, sdbus::Variant> results;
            m >> response >> results;
            // Only 0 means that a choice was made; other values are handled as a cancelled pick.
            if (response != 0) {
                engine::Log::Info("gallery pick cancelled", kChannel);
            } else if (auto uris = results.find("uris"); uris != results.end()) {
                const auto list = uris->second.get<std::vector<std::string>>();
                // One file was asked for, so only the first entry counts. An item that is not a
                // local file leaves the path empty, which the caller sees just like a cancelled
                // pick.
                if (!list.empty()) path = LocalPathOfUri(list.front());
                if (path.empty() && !list.empty()) engine::Log::Warning("picked item is no local file", kChannel);
            }
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("unreadable file chooser answer: ") + e.what(), kChannel);
            path.clear();
        }
        Deliver(answer, path);
    }

    void OnOwnerChanged(sdbus::Message& m) {
        std::string name, from, to;
        try {
            m >> name >> from >> to;
        } catch (const std::exception&) {
            return;
        }
        // An empty new owner means the service left the bus, so no Response can follow. A start or
        // a handover names a new owner and leaves open picks alone.
        if (name == kService && to.empty()) AnswerAllPending("the portal went away");
    }
};

PortalGalleryPicker::PortalGalleryPicker(MainPoster post, std::string busAddress)
    : impl_(std::make_unique<Impl>(std::move(post), std::move(busAddress))) {
    // The raw pointer holds because the loop that keeps this callback is itself a member of Impl.
    impl_->loop.onConnectionLost = [impl = impl_.get()] {
        impl->Drop();
        impl->AnswerAllPending("the session bus went away");
    };
}

PortalGalleryPicker::~PortalGalleryPicker() {
    // Matches, proxy and connection go on the loop thread they were used on.
    impl_->loop.Run([impl = impl_.get()] {
        impl->pending.clear();
        impl->Drop();
        impl->loop.SetConnection(nullptr);
    });
}

void PortalGalleryPicker::PickImage(const std::string& title, const std::string& mimeType, Answer answer) {
    // Raw: the destructor's synchronous run on the loop thread comes after
    // every task posted here.
    Impl* impl = impl_.get();
    impl->loop.Post([impl, title, mimeType, answer = std::move(answer)] { impl->Pick(title, mimeType, answer); });
}

std::shared_ptr<GalleryPicker> MakeDesktopGalleryPicker(MainPoster post, const char* fileOverride) {
    // An override that is set but empty counts as none and leads to the portal.
    if (fileOverride && *fileOverride) return std::make_shared<FileGalleryPicker>(fileOverride, std::move(post));
    return std::make_shared<PortalGalleryPicker>(std::move(post));
}

}  // namespace platform
