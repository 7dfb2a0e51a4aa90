/*
 * Writes a bus configuration, starts dbus-daemon as a child process and reads the bus address back
 * through a pipe. A step that fails sets error_ and leaves address_ empty, which is how ok()
 * reports it. The destructor ends the child and removes the folder, also after a partial start.
 */
#include "platform/ble/standin/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace bluez_standin {

PrivateBus::PrivateBus() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/morvexa-bus-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "cannot make a temporary folder";
        return;
    }
    folder_ = pattern;
    const auto config = folder_ / "bus.conf";
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << (folder_ / "bus").string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    const std::string configArg = "--config-file=" + config.string();
    // Tells the daemon which descriptor to print to: with fds[1] equal to 7 this is
    // "--print-address=7".
    const std::string printArg = "--print-address=" + std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        // The write end must survive exec; everything else closes.
        fcntl(fds[1], F_SETFD, 0);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", configArg.c_str(), printArg.c_str(),
               static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // Without this the parent would hold the write end open itself, and a child that died early
    // would not show up as end of file.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "cannot start dbus-daemon";
        return;
    }
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    // The daemon prints its address once it listens; give it a few seconds.
    for (int waited = 0; waited < 100 && line.find('\n') == std::string::npos; ++waited) {
        // Each quiet poll waits up to 100 ms, so 100 rounds give about 10 seconds at most.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (auto end = line.find('\n'); end != std::string::npos) address_ = line.substr(0, end);
    if (address_.empty()) error_ = "dbus-daemon printed no address (is the dbus package installed?)";
}

PrivateBus::~PrivateBus() {
    // The check matters because kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!folder_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

}  // namespace bluez_standin
