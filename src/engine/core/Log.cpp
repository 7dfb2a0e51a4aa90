/*
 * Fans each log line out to stderr and to the registered sinks, with all settings in one shared
 * LogState. A write copies the sink list under the state mutex, prints there if the level passes,
 * then runs the copies with that mutex released. LogCapture builds on this: it registers a sink
 * that appends to its own list and removes it when destroyed.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <shared_mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    // Held shared while sinks run; RemoveSink takes it exclusively, so once it
    // returns no thread is still inside the removed sink.
    std::shared_mutex calls;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;

    // Runs once, when State() is first called. An unknown value leaves the Info default in place;
    // "none" switches off printing alone, while sinks go on receiving lines.
    LogState() {
        if (const char* env = std::getenv("MORVEXA_LOG_LEVEL")) {
            std::string_view v(env);
            if (v == "debug") consoleLevel = LogLevel::Debug;
            else if (v == "info") consoleLevel = LogLevel::Info;
            else if (v == "warning") consoleLevel = LogLevel::Warning;
            else if (v == "error") consoleLevel = LogLevel::Error;
            else if (v == "none") consoleEnabled = false;
        }
    }
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view channel, std::string_view text) {
    // Taken before the sinks are copied, so a sink removed meanwhile waits
    // for this call instead of running after its removal returned.
    std::shared_lock calling(State().calls);
    LogLine line{level, std::string(channel), std::string(text)};
    std::vector<Sink> sinks;
    bool print = false;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        // Levels compare by number: with the console at Warning (2), Info (1) stays silent and
        // Error (3) prints.
        print = s.consoleEnabled && level >= s.consoleLevel;
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        if (print) {
            // A string_view need not end in a null character, so the text is printed by its
            // length.
            std::fprintf(stderr, "[%s] %s: %.*s\n", LevelName(level), line.channel.c_str(),
                         static_cast<int>(text.size()), text.data());
        }
    }
    // The state mutex is free again here, so a sink may change the console level without deadlock.
    for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

// The mutex is released before the wait on `calls`: a Write in progress holds `calls` and may
// still need the mutex, so keeping both here would deadlock. Call this from outside any sink,
// since a sink's thread already holds `calls` shared.
void Log::RemoveSink(int id) {
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        s.sinks.erase(id);
    }
    std::unique_lock wait(s.calls);
}

void Log::SetConsoleLevel(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

void Log::SetConsoleEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

LogCapture::LogCapture() {
    sinkId_ = Log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

// RemoveSink returns only after running sinks have finished, so the `this` captured by the lambda
// outlives its last call.
LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Contains(std::string_view needle) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view needle) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.level == level && l.text.find(needle) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_)
        if (l.level == level) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
