#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One finished game run of each game's leaderboard. `DateTimeTicks` is the
// local date and time the record was made, in units of 100 ns since
// 0001-01-01 00:00 of the local clock.
struct WallGamePlayer {
    std::int32_t Score = 0;
    std::string Name;
    std::int64_t DateTimeTicks = 0;
};
struct TorchGamePlayer {
    std::string Name;
    std::int32_t Score = 0;
    std::int64_t DateTimeTicks = 0;
};
struct ReactionFlowGamePlayer {
    std::string Name;
    std::int32_t Score = 0;
    std::int64_t DateTimeTicks = 0;
};
struct MoleGamePlayer {
    std::int32_t Score = 0;
    std::int32_t Hearts = 3;
    std::string Name;
    std::int64_t DateTimeTicks = 0;
};

// The games' leaderboards in the engine's key-value store: one JSON array
// per game, members in the order the records declare them. A stored text
// that is not an array reads as an empty list (with a warning; the next
// save replaces it); array entries that are not objects are skipped, and
// members missing or of another type read as their defaults.
class SaveHelper {
public:
    static inline const std::string Key_MoleGameRecord = "MOLE_GAME_RECORD";
    static inline const std::string Key_ReactionFlowGameRecord = "REACTIONFLOW_GAME_RECORD";
    static inline const std::string Key_TorchGameRecord = "TORCH_GAME_RECORD";
    static inline const std::string Key_WallGameRecord = "WALL_GAME_RECORD";

    static void SaveMoleGamePlayer(const std::vector<MoleGamePlayer>& list);
    static void SaveReactionFlowGamePlayers(const std::vector<ReactionFlowGamePlayer>& list);
    static void SaveTorchGamePlayers(const std::vector<TorchGamePlayer>& list);
    static void SaveWallGamePlayers(const std::vector<WallGamePlayer>& list);
    static std::vector<MoleGamePlayer> GetMoleGamePlayers();
    static std::vector<ReactionFlowGamePlayer> GetReactionFlowGamePlayers();
    static std::vector<TorchGamePlayer> GetTorchGamePlayers();
    static std::vector<WallGamePlayer> GetWallGamePlayers();

    // The JSON text of a list and back (the stored form).
    template <class P>
    static std::string ToJson(const std::vector<P>& list);
    template <class P>
    static std::vector<P> FromJson(const std::string& text, const std::string& key);
};

// Local-clock ticks: now, from a local time, and back to text.
struct GameTicks {
    static constexpr std::int64_t PerSecond = 10'000'000;
    // Seconds from 0001-01-01 to 1970-01-01.
    static constexpr std::int64_t EpochSeconds = 62'135'596'800;
    // Tests set the clock; unset, the system's local time.
    static inline std::function<std::int64_t()> Now;
    static std::int64_t LocalNow();
    static std::int64_t FromLocal(std::chrono::local_seconds t);
    // "MM.dd HH:mm" and the like (letters yyyy MM dd HH mm ss).
    static std::string Format(std::int64_t ticks, const std::string& format);
};

// A new record of a run being set up: score 0 (three hearts for the mole
// game), the current player name and time, and the log line.
template <class P>
P MakeGamePlayer();
