/*
 * Gathers cameras from three places (an optional video file named in the environment, the V4L2
 * nodes, and devices added in code) into one list kept behind a mutex. The system part is found
 * when the list is first asked for and then cached until a reset, while added devices are appended
 * on each call. Callers get copies, so a later change to the registry does not touch a list
 * already handed out. Each entry carries a closure that builds its image source, so listing a
 * camera does not start it.
 */
#include "engine/camera/WebCamDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/camera/DeviceImageSource.h"
#include "engine/camera/VideoFileImageSource.h"

namespace engine {
namespace {

// An unset `system` means not scanned yet, while a set but empty one means scanned and nothing
// found, so a machine without cameras is not scanned again on every call.
struct Registry {
    std::mutex mutex;
    std::vector<WebCamDevice> added;
    std::optional<std::vector<WebCamDevice>> system;
    bool systemEnabled = true;
    std::function<bool()> permission;
};

// The static is built on the first call, and the language makes that thread-safe, so the registry
// is ready even when other static initialisers use it.
Registry& State() {
    static Registry registry;
    return registry;
}

// A signal can interrupt the call before it does its work, so EINTR repeats it; other failures
// return at once with errno intact.
int Xioctl(int fd, unsigned long request, void* arg) {
    int rc;
    do rc = ioctl(fd, request, arg);
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Lists the modes of the first pixel format that reports discrete frame sizes; the outer loop ends
// once `modes` has entries, so the same size is not listed again for each further format.
std::vector<CameraResolution> DeviceModes(int fd) {
    std::vector<CameraResolution> modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; Xioctl(fd, VIDIOC_ENUM_FMT, &format) == 0 && modes.empty(); ++format.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; Xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
            v4l2_frmivalenum interval{};
            interval.pixel_format = format.pixelformat;
            interval.width = size.discrete.width;
            interval.height = size.discrete.height;
            double best = 0;
            for (interval.index = 0; Xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
                // V4L2 gives the seconds per frame as a fraction, so the rate is its inverse: 1/30
                // becomes 30. A zero numerator would divide by zero and ends the loop.
                if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE || interval.discrete.numerator == 0) break;
                best = std::max(best, static_cast<double>(interval.discrete.denominator) / interval.discrete.numerator);
            }
            modes.push_back({static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height), best > 0 ? best : 30});
        }
    }
    // Reached when no format reports a discrete size, for example with stepwise ranges, so the
    // caller still gets something to request.
    if (modes.empty()) modes = {{640, 480, 30}, {1280, 720, 30}};
    return modes;
}

}  // namespace

std::vector<WebCamDevice> WebCamDevices::ScanV4L2(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> nodes;
    std::error_code ec;
    // With `ec` given, a folder that cannot be opened yields an empty range here and not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("video", 0) == 0) nodes.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the list stable between scans. The order is
    // by text: video10 comes before video2.
    std::sort(nodes.begin(), nodes.end());
    std::vector<WebCamDevice> out;
    for (const auto& node : nodes) {
        const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability caps{};
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, while
        // capabilities covers the whole physical device and could credit a node with abilities of
        // its siblings.
        if (Xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
            const unsigned mode = caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities;
            // Metadata nodes of the same camera carry no pictures.
            if (mode & V4L2_CAP_VIDEO_CAPTURE) {
                WebCamDevice device;
                device.name = reinterpret_cast<const char*>(caps.card);
                if (device.name.empty()) device.name = node.string();
                // Desktop webcams look at the person in front of the screen.
                device.isFrontFacing = true;
                device.availableResolutions = DeviceModes(fd);
                device.kind = "v4l2";
                // Captures the path and not `fd`, which is closed at the end of this pass.
                device.open = [url = node.string()] { return std::make_unique<DeviceImageSource>(url); };
                out.push_back(std::move(device));
            }
        }
        ::close(fd);
    }
    return out;
}

WebCamDevice WebCamDevices::VideoFile(const std::filesystem::path& file, std::string name, bool loop) {
    WebCamDevice device;
    device.name = name.empty() ? file.filename().string() : std::move(name);
    device.isFrontFacing = true;
    // A file that cannot be probed is still returned, with no modes listed.
    if (auto native = VideoFileImageSource::Probe(file)) device.availableResolutions.push_back(*native);
    device.kind = "file";
    device.open = [file, loop] { return std::make_unique<VideoFileImageSource>(file, loop); };
    return device;
}

WebCamDevice WebCamDevices::Synthetic(std::string name, bool frontFacing, std::vector<CameraResolution> resolutions,
                                      SyntheticImageSource::Painter painter) {
    WebCamDevice device;
    device.name = std::move(name);
    device.isFrontFacing = frontFacing;
    device.availableResolutions = std::move(resolutions);
    device.kind = "synthetic";
    // The first listed resolution becomes the source's native one. It is copied out because the
    // closure outlives this local `device`.
    CameraResolution native = device.availableResolutions.empty() ? CameraResolution{640, 480, 30} : device.availableResolutions.front();
    device.open = [native, painter] { return std::make_unique<SyntheticImageSource>(native, painter); };
    return device;
}

// The lock is held through the scan, so two threads cannot both fill the cache. The mutex is not
// recursive: nothing called in here may come back to the registry.
std::vector<WebCamDevice> WebCamDevices::devices() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<WebCamDevice> out;
    if (s.systemEnabled) {
        if (!s.system) {
            s.system.emplace();
            // Read only while the cache is being filled, so a changed variable shows up after
            // Reset. An empty value counts as unset.
            if (const char* video = std::getenv("MORVEXA_CAMERA_VIDEO"); video && *video)
                s.system->push_back(VideoFile(video, {}, true));
            auto found = ScanV4L2();
            s.system->insert(s.system->end(), found.begin(), found.end());
        }
        out = *s.system;
    }
    out.insert(out.end(), s.added.begin(), s.added.end());
    return out;
}

// The first match wins, so a system device hides an added one of the same name.
std::optional<WebCamDevice> WebCamDevices::Find(const std::string& name) {
    for (auto& device : devices())
        if (device.name == name) return device;
    return std::nullopt;
}

void WebCamDevices::Add(WebCamDevice device) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.added.push_back(std::move(device));
}

// Leaves the system switch and the permission handler as they were.
void WebCamDevices::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.added.clear();
    s.system.reset();
}

void WebCamDevices::SetSystemDevicesEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.systemEnabled = enabled;
}

bool WebCamDevices::RequestPermission() {
    // The handler is copied under the lock and called after it is released, so it may use this
    // class itself without deadlocking.
    std::function<bool()> handler;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        handler = s.permission;
    }
    return handler ? handler() : true;
}

void WebCamDevices::SetPermissionHandler(std::function<bool()> handler) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.permission = std::move(handler);
}

}  // namespace engine
