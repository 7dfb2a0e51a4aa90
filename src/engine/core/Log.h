#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// One written line. `channel` names who wrote it ("engine", "framework",
// "http", "pose", ...).
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string channel;
    std::string text;
};

// The process-wide log. Thread-safe: worker threads may write too.
// Lines go to stderr at or above the console level, and to every sink.
class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Write(LogLevel level, std::string_view channel, std::string_view text);

    static void Debug(std::string_view text, std::string_view channel = "engine") { Write(LogLevel::Debug, channel, text); }
    static void Info(std::string_view text, std::string_view channel = "engine") { Write(LogLevel::Info, channel, text); }
    static void Warning(std::string_view text, std::string_view channel = "engine") { Write(LogLevel::Warning, channel, text); }
    static void Error(std::string_view text, std::string_view channel = "engine") { Write(LogLevel::Error, channel, text); }

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Lines below this level are not printed to stderr (sinks still see them).
    // Default: Info; MORVEXA_LOG_LEVEL=debug|info|warning|error|none overrides it.
    static void SetConsoleLevel(LogLevel level);
    static void SetConsoleEnabled(bool enabled);
};

// Records every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // True when some captured line contains `needle` (at `level` or any level).
    bool Contains(std::string_view needle) const;
    bool Contains(LogLevel level, std::string_view needle) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    int sinkId_ = 0;
};

}  // namespace engine
