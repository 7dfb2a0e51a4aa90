/*
 * Serves the course catalogue over HTTP: home-page areas, banners, course lists and searches,
 * labels, favourites, training history, and the video and scoring-model files behind the courses.
 * At registration it creates and seeds the SQL tables, records which media files exist on disk,
 * and then binds the routes to one shared module object. A list request loads the courses with
 * their labels from the database, filters and sorts them in memory, and goes out as a page of
 * cards. State shared between requests lives in the database, so a favourite or a recorded click
 * shows in the next reply. The order of schema, seed, media search and routes matters, since each
 * step relies on the rows of the one before.
 */
#include "servers/backend/CatalogueRoutes.h"
#include "servers/backend/PictureRoutes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"

#ifndef MORVEXA_SOURCE_DIR
// Without a definition from the build, the fallback assets folder is looked for under the
// process's working directory.
#define MORVEXA_SOURCE_DIR "."
#endif

namespace servers {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

constexpr std::string_view kChannel = "backend-server";
// Failure codes carried in replies: a request value that is not accepted, an object that is not
// there, and a video without a scoring model.
constexpr int kBadInput = 2001;
constexpr int kNotFound = 2002;
constexpr int kNoModel = 2003;
// Upper limit for a requested page size. A request without a page size still gets the whole list.
constexpr int kMaxPageSize = 100;
// Searches remembered per user; RememberSearch drops the older ones.
constexpr int kSearchLogKept = 10;
// Widths of the play addresses, as VideoUrls names them.
constexpr int kWidths[] = {3840, 1920, 1280, 854, 640};
// The sample video is 640x480; a file whose name tells no width is that.
constexpr int kDefaultWidth = 640;

// IF NOT EXISTS leaves existing tables as they are, so a column added here does not reach a
// database created earlier. Tables whose rows are listed newest first (course_favourites,
// course_history, search_logs) rely on SQLite's implicit rowid for that order, so they must not
// become WITHOUT ROWID tables. The media tables are keyed by video and width, which leaves room
// for one file per width.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS home_areas (
    -- area_type 'battle': the courses offered for battles, not a home-page area
    uuid TEXT PRIMARY KEY, area_type TEXT NOT NULL, rotation_pics TEXT NOT NULL, sort_no INTEGER NOT NULL,
    area_name TEXT NOT NULL, area_english_name TEXT NOT NULL,
    course_rule TEXT NOT NULL  -- 'hot', 'new' or 'list' (area_courses)
);
CREATE TABLE IF NOT EXISTS area_courses (
    area_uuid TEXT NOT NULL, course_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL,
    PRIMARY KEY (area_uuid, course_uuid)
);
CREATE TABLE IF NOT EXISTS banners (
    pic_id INTEGER PRIMARY KEY, pic_type INTEGER NOT NULL, pic_title TEXT NOT NULL, pic_text TEXT NOT NULL,
    pic_url TEXT NOT NULL, sort_no INTEGER NOT NULL, object_id TEXT NOT NULL, skip_type INTEGER NOT NULL,
    skip_id TEXT NOT NULL, skip_name TEXT NOT NULL, click_num INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS label_groups (
    uuid TEXT PRIMARY KEY, group_name TEXT NOT NULL, cover_url TEXT NOT NULL, sort_no INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS labels (
    uuid TEXT PRIMARY KEY, code_name TEXT NOT NULL,
    parent_code TEXT NOT NULL,  -- '' for a top label, else the top label's uuid
    group_uuid TEXT NOT NULL, sort INTEGER NOT NULL, is_opt_for INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS label_targets (
    uuid TEXT PRIMARY KEY, code_name TEXT NOT NULL, sort INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS courses (
    uuid TEXT PRIMARY KEY, course_name TEXT NOT NULL, course_desc TEXT NOT NULL, course_detail TEXT NOT NULL,
    difficulty TEXT NOT NULL, cover_url TEXT NOT NULL, teacher_name TEXT NOT NULL, teacher_nick TEXT NOT NULL,
    teacher_sex TEXT NOT NULL, teacher_url TEXT NOT NULL, teacher_desc TEXT NOT NULL,
    total_calorie REAL NOT NULL, total_duration REAL NOT NULL,  -- kcal, minutes
    custom_label TEXT NOT NULL, created_at INTEGER NOT NULL, play_count INTEGER NOT NULL, sort_no INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS course_labels (
    course_uuid TEXT NOT NULL, label_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL,
    PRIMARY KEY (course_uuid, label_uuid)
);
CREATE TABLE IF NOT EXISTS videos (
    uuid TEXT PRIMARY KEY, course_uuid TEXT NOT NULL, video_name TEXT NOT NULL, difficulty TEXT NOT NULL,
    duration TEXT NOT NULL, sort_no INTEGER NOT NULL, video_type TEXT NOT NULL, cover_url TEXT NOT NULL,
    is_rank TEXT NOT NULL, calorie TEXT NOT NULL,
    media_dir TEXT NOT NULL,            -- folder under the courses folder, '' = no media
    model_file TEXT NOT NULL DEFAULT '' -- the scoring model's file in media_dir
);
CREATE TABLE IF NOT EXISTS video_teachings (
    video_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL, title TEXT NOT NULL, duration TEXT NOT NULL,
    detail TEXT NOT NULL, start_time TEXT NOT NULL, end_time TEXT NOT NULL,
    file_name TEXT NOT NULL,  -- a file of the video's media folder
    cover_name TEXT NOT NULL, -- a drawn picture's name
    PRIMARY KEY (video_uuid, sort_no)
);
CREATE TABLE IF NOT EXISTS course_avatars (
    course_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL, picture_name TEXT NOT NULL,
    PRIMARY KEY (course_uuid, sort_no)
);
CREATE TABLE IF NOT EXISTS video_media (
    video_uuid TEXT NOT NULL, width INTEGER NOT NULL, file_name TEXT NOT NULL,
    PRIMARY KEY (video_uuid, width)
);
-- The AR rendition: the coach alone on a flat key colour, per width.
CREATE TABLE IF NOT EXISTS video_media_keyed (
    video_uuid TEXT NOT NULL, width INTEGER NOT NULL, file_name TEXT NOT NULL,
    PRIMARY KEY (video_uuid, width)
);
CREATE TABLE IF NOT EXISTS course_favourites (
    user_uuid TEXT NOT NULL, course_uuid TEXT NOT NULL, PRIMARY KEY (user_uuid, course_uuid)
);
CREATE TABLE IF NOT EXISTS course_history (
    user_uuid TEXT NOT NULL, course_uuid TEXT NOT NULL, last_at INTEGER NOT NULL,
    PRIMARY KEY (user_uuid, course_uuid)
);
CREATE TABLE IF NOT EXISTS search_logs (
    user_uuid TEXT NOT NULL, content TEXT NOT NULL, PRIMARY KEY (user_uuid, content)
);
CREATE TABLE IF NOT EXISTS system_search_words (word TEXT PRIMARY KEY, sort_no INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS usage_records (
    user_uuid TEXT NOT NULL, kind TEXT NOT NULL, course_uuid TEXT NOT NULL, video_uuid TEXT NOT NULL,
    at INTEGER NOT NULL
);
)sql";

// Runs at each registration. OR IGNORE skips rows whose key is already there, so play counts and
// other changes to seeded rows survive a restart, while an edited seed row does not reach an
// existing database. Inserts without a column list depend on the column order of the schema above.
// The videos insert names its columns and leaves model_file at its default, for FindMedia to fill.
const char* kSeed = R"sql(
INSERT OR IGNORE INTO courses VALUES
 ('course-sample', 'Sample Moves', 'A short warm-up of a few moves, scored by your camera.',
  '<p>Stand two metres from the camera, whole body in view, and follow the coach.</p>', '1', '',
  'Lin Yue', 'Coach Lin', '1', '', 'Certified fitness coach.', 5, 0.2, 'Smart', 1717200000, 120, 1),
 ('course-hiit', 'HIIT Express', 'Fifteen minutes of intervals for the whole body.', '<p>Two rounds.</p>', '3', '',
  'Chen Hao', 'Coach Chen', '0', '', 'Interval training specialist.', 180, 15, 'Hot', 1716000000, 300, 2),
 ('course-arms', 'Arm Sculpt', 'Shoulders, biceps and triceps without equipment.', '<p>One round.</p>', '2', '',
  'Chen Hao', 'Coach Chen', '0', '', 'Interval training specialist.', 90, 12, '', 1714000000, 80, 3),
 ('course-core', 'Core Burner', 'A strong middle in ten minutes.', '<p>One round.</p>', '2', '',
  'Lin Yue', 'Coach Lin', '1', '', 'Certified fitness coach.', 120, 10, '', 1715000000, 150, 4),
 ('course-legs', 'Leg Day', 'Squats, lunges and bridges.', '<p>One round.</p>', '3', '',
  'Chen Hao', 'Coach Chen', '0', '', 'Interval training specialist.', 160, 20, '', 1713000000, 60, 5),
 ('course-stretch', 'Morning Stretch', 'Wake up the whole body gently.', '<p>One round.</p>', '1', '',
  'Wang Jing', 'Coach Wang', '1', '', 'Yoga teacher.', 40, 8, 'New', 1718000000, 200, 6),
 ('course-yoga', 'Evening Yoga', 'Slow flows to end the day.', '<p>One round.</p>', '1', '',
  'Wang Jing', 'Coach Wang', '1', '', 'Yoga teacher.', 60, 25, '', 1712000000, 40, 7);

INSERT OR IGNORE INTO videos (uuid, course_uuid, video_name, difficulty, duration, sort_no, video_type, cover_url,
                              is_rank, calorie, media_dir) VALUES
 ('video-sample', 'course-sample', 'Sample Moves', '1', '00:00:10', 1, '0123', '', '0', '5', 'sample'),
 ('video-hiit-1', 'course-hiit', 'HIIT Round 1', '3', '00:07:30', 1, '01', '', '0', '90', ''),
 ('video-hiit-2', 'course-hiit', 'HIIT Round 2', '3', '00:07:30', 2, '01', '', '0', '90', ''),
 ('video-arms', 'course-arms', 'Arm Sculpt', '2', '00:12:00', 1, '0', '', '1', '90', ''),
 ('video-core', 'course-core', 'Core Burner', '2', '00:10:00', 1, '01', '', '0', '120', ''),
 ('video-legs', 'course-legs', 'Leg Day', '3', '00:20:00', 1, '0', '', '1', '160', ''),
 ('video-stretch', 'course-stretch', 'Morning Stretch', '1', '00:08:00', 1, '02', '', '1', '40', ''),
 ('video-yoga', 'course-yoga', 'Evening Yoga', '1', '00:25:00', 1, '0', '', '1', '60', ''),
 ('video-sample-2', 'course-sample', 'Sample Moves, once more', '1', '00:00:10', 2, '012', '', '1', '5',
  'sample');

INSERT OR IGNORE INTO video_teachings VALUES
 ('video-sample', 1, 'Arms up', '00:00:02', 'Raise both arms above the head, shoulders low.', '00:00:00',
  '00:00:02', 'teach_arms.mp4', 'segment-arms'),
 ('video-sample', 2, 'Side reach', '00:00:02', 'Reach over to one side, then the other, hips still.', '00:00:02',
  '00:00:04', 'teach_reach.mp4', 'segment-reach');

INSERT OR IGNORE INTO course_avatars VALUES
 ('course-sample', 1, 'avatar-ann'), ('course-sample', 2, 'avatar-bo'), ('course-sample', 3, 'avatar-cai'),
 ('course-sample', 4, 'avatar-dan'), ('course-sample', 5, 'avatar-eve'),
 ('course-hiit', 1, 'avatar-fei'), ('course-hiit', 2, 'avatar-gu'), ('course-hiit', 3, 'avatar-hu');

INSERT OR IGNORE INTO label_groups VALUES
 ('lg-fitness', 'Fitness', '', 1),
 ('lg-relax', 'Stretch and relax', '', 2);

INSERT OR IGNORE INTO labels VALUES
 ('lb-part', 'Body part', '', 'lg-fitness', 1, 0),
 ('lb-part-arms', 'Arms', 'lb-part', 'lg-fitness', 1, 0),
 ('lb-part-core', 'Core', 'lb-part', 'lg-fitness', 2, 0),
 ('lb-part-legs', 'Legs', 'lb-part', 'lg-fitness', 3, 0),
 ('lb-part-full', 'Full body', 'lb-part', 'lg-fitness', 4, 0),
 ('lb-type', 'Type', '', 'lg-fitness', 2, 0),
 ('lb-type-cardio', 'Cardio', 'lb-type', 'lg-fitness', 1, 0),
 ('lb-type-strength', 'Strength', 'lb-type', 'lg-fitness', 2, 0),
 ('lb-style', 'Style', '', 'lg-relax', 1, 0),
 ('lb-style-stretch', 'Stretching', 'lb-style', 'lg-relax', 1, 0),
 ('lb-style-yoga', 'Yoga', 'lb-style', 'lg-relax', 2, 0);

INSERT OR IGNORE INTO course_labels VALUES
 ('course-sample', 'lb-part-full', 1), ('course-sample', 'lb-type-cardio', 2),
 ('course-hiit', 'lb-part-full', 1), ('course-hiit', 'lb-type-cardio', 2),
 ('course-arms', 'lb-part-arms', 1), ('course-arms', 'lb-type-strength', 2),
 ('course-core', 'lb-part-core', 1), ('course-core', 'lb-type-strength', 2), ('course-core', 'lb-type-cardio', 3),
 ('course-legs', 'lb-part-legs', 1), ('course-legs', 'lb-type-strength', 2),
 ('course-stretch', 'lb-style-stretch', 1),
 ('course-yoga', 'lb-style-yoga', 1);

INSERT OR IGNORE INTO label_targets VALUES
 ('tg-lose', 'Lose weight', 1), ('tg-shape', 'Body shaping', 2), ('tg-fit', 'Keep fit', 3);

INSERT OR IGNORE INTO home_areas VALUES
 ('7', '1', '', 1, '熱門課程', 'Popular courses', 'hot'),
 ('area-new', '1', '', 2, '新課上架', 'New courses', 'new'),
 ('area-beginner', '1', '', 3, '新手入門', 'For beginners', 'list'),
 ('98b7073beecd42b5ac3e86c4f1992e7c', 'battle', '', 99, '對戰課程', 'Battle courses', 'list');

INSERT OR IGNORE INTO area_courses VALUES
 ('area-beginner', 'course-sample', 1), ('area-beginner', 'course-stretch', 2),
 ('area-beginner', 'course-yoga', 3), ('area-beginner', 'course-arms', 4),
 ('98b7073beecd42b5ac3e86c4f1992e7c', 'course-sample', 1), ('98b7073beecd42b5ac3e86c4f1992e7c', 'course-hiit', 2),
 ('98b7073beecd42b5ac3e86c4f1992e7c', 'course-core', 3);

INSERT OR IGNORE INTO banners (pic_id, pic_type, pic_title, pic_text, pic_url, sort_no, object_id, skip_type, skip_id,
                               skip_name) VALUES
 (1, 6, 'Try the sample course', 'Scored by your camera', '', 1, '', 1, 'course-sample', 'Sample Moves'),
 (2, 6, 'HIIT Express', 'Fifteen minutes, all in', '', 2, '', 1, 'course-hiit', 'HIIT Express'),
 (3, 1, 'Welcome', '', '', 1, '', 0, '', ''),
 (4, 6, 'How smart training works', 'A short read', '', 3, '', 3, '{serve}/h5/what-is-smart-training', ''),
 (87, 6, 'Train every day', 'Just a picture', '', 4, '', 3, '{serve}/h5/train-every-day', ''),
 (5, 6, 'Weekly challenge', 'Join this week''s challenge', '', 5, '', 5, '457290eed5be4d4ab8129901c4457d71',
  'Weekly challenge');

INSERT OR IGNORE INTO system_search_words VALUES ('HIIT', 1), ('Yoga', 2), ('Core', 3), ('Stretch', 4);
)sql";

// A whole decimal number, or `fallback` when absent or not one.
int IntParam(const BackendCall& c, const std::string& name, int fallback) {
    // from_chars takes no leading blank or plus sign and reports overflow as an error. It stops at
    // the first character that is no digit, so "12abc" ends early and is caught by comparing `end`
    // with the end of the text; "-5" is accepted as a number.
    std::string text = c.Param(name);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

// Reads a number whichever numeric type the value holds; text, null or other content counts as 0.
double Real(const DbValue& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 become where char is signed. In the default C locale those bytes stay unchanged,
// so UTF-8 text is not damaged, but letters outside ASCII keep their case.
std::string Lower(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Strips blanks, tabs and line ends from both sides; a text made up of nothing else becomes empty,
// which callers treat as no input.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One row of the labels table. `parent` is empty for a top label, otherwise the uuid of the top
// label it belongs to; CourseList tells the two kinds apart by that.
struct Label {
    std::string uuid;
    std::string name;
    std::string parent;
    std::string group;
};

// A course row with its labels resolved and its picture addresses filled in, ready for Card and
// CourseDetails.
struct Course {
    std::string uuid, name, desc, detail, difficulty, cover, teacherName, teacherNick, sex, teacherUrl, teacherDesc,
        customLabel;
    double calorie = 0;
    // In minutes, unlike a video's duration, which is stored as an hh:mm:ss text.
    double duration = 0;
    int64_t createdAt = 0;
    int64_t playCount = 0;
    // Order in the unsorted catalogue; equal numbers are ordered by uuid.
    int64_t sortNo = 0;
    std::vector<Label> labels;  // in the card's order
};

// The page a request asks for, as cut out by ReplyPage.
struct Paging {
    // Counted from 1; ReplyPage subtracts 1 from it, so it must not be lower.
    int pageNum = 1;
    int pageSize = 0;  // 0 = everything on one page
};

// Brings the request's values into range instead of refusing them: pageNum 0 becomes 1, pageSize
// 500 becomes 100, and a negative or unreadable pageSize becomes 0, which means the whole list.
Paging PagingOf(const BackendCall& c) {
    Paging p;
    p.pageNum = std::max(1, IntParam(c, "pageNum", 1));
    p.pageSize = std::clamp(IntParam(c, "pageSize", 0), 0, kMaxPageSize);
    return p;
}

// A person's name as a picture name: letters and digits, lower case.
std::string PictureName(const std::string& name) {
    // "Lin Yue" becomes "linyue". Bytes that are no letters or digits are dropped, which in the
    // default C locale includes the bytes of non-Latin names.
    std::string out;
    for (unsigned char ch : name)
        if (std::isalnum(ch)) out.push_back(static_cast<char>(std::tolower(ch)));
    // A name with nothing usable in it still needs a picture name, so such names share one.
    return out.empty() ? "someone" : out;
}

// Which width a video file's name tells ("..._1280.mp4"); the default when none.
int WidthOfFileName(const std::string& name) {
    // Widths are tried from the widest down, so a name holding two of them counts as the wider.
    for (int w : kWidths) {
        std::string digits = std::to_string(w);
        size_t at = name.find(digits);
        while (at != std::string::npos) {
            // The digits must stand alone: in "clip_11280.mp4" the 1280 follows another digit and
            // is part of a larger number, so it does not count.
            bool before = at == 0 || !std::isdigit(static_cast<unsigned char>(name[at - 1]));
            size_t after = at + digits.size();
            bool behind = after >= name.size() || !std::isdigit(static_cast<unsigned char>(name[after]));
            if (before && behind) return w;
            // A rejected hit does not end the search, because the same digits may stand alone
            // further on, as in "11280_1280.mp4".
            at = name.find(digits, at + 1);
        }
    }
    return kDefaultWidth;
}

// Returns the whole file as bytes, or nothing when the path is missing, is not a regular file or
// cannot be opened. An empty file gives an empty string, which is a different result from nothing.
// Binary mode keeps the bytes as stored on platforms that translate line ends.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

class CatalogueModule {
public:
    // Settles the courses folder once: the given option wins, then "courses" under the folder
    // named by MORVEXA_ASSETS, then under the source tree's assets. An environment variable that
    // is set but empty counts as unset.
    CatalogueModule(BackendServer& server, CatalogueRoutesOptions options) : s_(server), o_(std::move(options)) {
        if (o_.coursesDir.empty()) {
            const char* env = std::getenv("MORVEXA_ASSETS");
            fs::path assets = env && *env ? fs::path(env) : fs::path(MORVEXA_SOURCE_DIR) / "assets";
            o_.coursesDir = assets / "courses";
        }
    }

    // Dereferences without a check; RegisterCatalogueRoutes creates the module after it has made
    // sure there is a database.
    Database& Db() { return *s_.Db(); }

    // A media folder with a manifest (course.json: "video", "width",
    // "videos" (a file per width), "model", "duration" in seconds) names
    // its files; the video's length
    // follows the real file. False when there is no readable manifest.
    bool ReadManifest(const std::string& video, const fs::path& dir) {
        // Files named in the manifest but absent from the folder are passed over one by one. The
        // result is still true then, so FindMedia does not scan the folder as well.
        auto text = ReadFile(dir / "course.json");
        if (!text) return false;
        // Exceptions are turned off, so broken text gives a discarded value. That is not an object
        // and takes the same path as valid JSON of the wrong shape.
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (!j.is_object()) {
            engine::Log::Warning("unreadable " + (dir / "course.json").string(), kChannel);
            return false;
        }
        // Gives a text field, or an empty string when it is missing or of another type;
        // get<std::string>() on another type would throw.
        auto str = [&](const char* key) {
            auto it = j.find(key);
            return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        std::error_code ec;
        if (std::string file = str("video"); !file.empty() && fs::is_regular_file(dir / file, ec)) {
            // The file name gives a first guess, and a "width" that is one of the known widths
            // overrules it. "sample.mp4" counts as 640; with "width": 1280 it is stored as 1280,
            // while "width": 1000 leaves it at 640.
            int width = WidthOfFileName(file);
            if (auto it = j.find("width"); it != j.end() && it->is_number_integer()) {
                int w = it->get<int>();
                if (std::find(std::begin(kWidths), std::end(kWidths), w) != std::end(kWidths)) width = w;
            }
            // Replaces the row that an earlier start left for this video and width. The "videos"
            // list is handled afterwards, so its entry for the same width replaces this one.
            Db().Run("INSERT OR REPLACE INTO video_media (video_uuid, width, file_name) VALUES (?, ?, ?)",
                     {video, static_cast<int64_t>(width), file});
        }
        // The player's files, one per width ("videos": [{"file", "width"}]),
        // and the AR rendition's ("keyedVideos", the same shape).
        for (auto [key, table] : {std::pair{"videos", "video_media"}, std::pair{"keyedVideos", "video_media_keyed"}}) {
            // A missing list is normal: a manifest may name a single "video" and have no keyed
            // rendition.
            auto list = j.find(key);
            if (list == j.end() || !list->is_array()) continue;
            for (const auto& entry : *list) {
                if (!entry.is_object()) continue;
                auto file = entry.find("file");
                auto w = entry.find("width");
                // Here the width must be stated; unlike for "video" above, it is not taken from
                // the file name. An incomplete entry is skipped without dropping the rest of the
                // list.
                if (file == entry.end() || !file->is_string() || w == entry.end() || !w->is_number_integer()) continue;
                const std::string name = file->get<std::string>();
                const int width = w->get<int>();
                // VideoUrls looks files up by the widths in kWidths, so a file stored under
                // another width would not be found by it.
                if (std::find(std::begin(kWidths), std::end(kWidths), width) == std::end(kWidths) ||
                    !fs::is_regular_file(dir / name, ec))
                    continue;
                // SQL cannot bind a table name as a parameter, so it is joined into the text; it
                // comes from the two literals of the loop above.
                Db().Run(std::string("INSERT OR REPLACE INTO ") + table + " (video_uuid, width, file_name) VALUES (?, ?, ?)",
                         {video, static_cast<int64_t>(width), name});
            }
        }
        std::string model = str("model");
        // A model that is named but not on disk is stored as none, so the routes report that there
        // is no model.
        if (!model.empty() && !fs::is_regular_file(dir / model, ec)) model.clear();
        // Written even when empty, which clears the name an earlier start stored once the manifest
        // no longer offers a model.
        Db().Run("UPDATE videos SET model_file = ? WHERE uuid = ?", {model, video});
        // The limits keep out zero and negative lengths, and keep the conversion to int below
        // within range.
        if (auto it = j.find("duration"); it != j.end() && it->is_number() && it->get<double>() > 0 &&
                                          it->get<double>() < 360000) {
            double seconds = it->get<double>();
            // Rounds to the nearest second: 754.6 becomes 755, which prints as 00:12:35 (755 /
            // 3600 = 0, 755 / 60 % 60 = 12, 755 % 60 = 35).
            auto whole = static_cast<int>(seconds + 0.5);  // under 100 hours, checked above
            char span[32];
            std::snprintf(span, sizeof span, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
            Db().Run("UPDATE videos SET duration = ? WHERE uuid = ?", {std::string(span), video});
            // The course stores minutes and takes the unrounded length: 754.6 seconds become about
            // 12.58. The course is found through the video's own row, so that row must exist
            // already.
            Db().Run("UPDATE courses SET total_duration = ? WHERE uuid = (SELECT course_uuid FROM videos WHERE uuid = ?)",
                     {seconds / 60.0, video});
        }
        return true;
    }

    // Finds the media files of every video that has a media folder: from its
    // manifest, else by looking: video files (*.mp4) per width (named by
    // the width they hold, else the sample's 640) and the scoring model (the
    // JSON file that holds "detectBlockRediss").
    void FindMedia() {
        // Videos with an empty media_dir have no files and keep the length they were seeded with.
        auto rows = Db().Query("SELECT uuid, media_dir FROM videos WHERE media_dir != ''");
        if (!rows) return;
        for (const auto& r : *rows) {
            std::string video = Database::Text(r[0]);
            fs::path dir = o_.coursesDir / Database::Text(r[1]);
            // The error_code overloads report a file system failure through their result instead
            // of an exception, so an unreadable folder does not stop the registration.
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) {
                engine::Log::Warning("no media folder " + dir.string() + " for " + video, kChannel);
                continue;
            }
            // The manifest decides alone when it can be read; the scan below is for folders
            // without one or with a broken one.
            if (ReadManifest(video, dir)) continue;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(dir, ec))
                if (entry.is_regular_file(ec)) files.push_back(entry.path());
            // Directory order is unspecified. Sorting by path makes the choices below, which go by
            // the first match, the same at each start.
            std::sort(files.begin(), files.end());
            std::string model;
            std::map<int, std::string> byWidth;
            for (const auto& f : files) {
                std::string name = f.filename().string();
                std::string ext = Lower(f.extension().string());
                if (ext == ".mp4") {
                    // emplace keeps the first entry of a width: with "a.mp4" and "b.mp4", both
                    // taken as 640, "a.mp4" is stored and "b.mp4" is ignored.
                    byWidth.emplace(WidthOfFileName(name), name);
                } else if (ext == ".json" && model.empty()) {
                    auto text = ReadFile(f);
                    if (!text) continue;
                    // Other JSON files may lie in the folder, so one that does not parse is passed
                    // over and the search for a model goes on.
                    auto j = nlohmann::json::parse(*text, nullptr, false);
                    if (j.is_object() && j.contains("detectBlockRediss")) model = name;
                }
            }
            for (const auto& [width, name] : byWidth)
                Db().Run("INSERT OR REPLACE INTO video_media (video_uuid, width, file_name) VALUES (?, ?, ?)",
                         {video, static_cast<int64_t>(width), name});
            // Also stores the empty name when no model was found, so a model deleted from the
            // folder does not stay listed.
            Db().Run("UPDATE videos SET model_file = ? WHERE uuid = ?", {model, video});
        }
    }

    // Builds the address that the Media route answers. Nothing is escaped here, so folder and file
    // names must keep to the characters of that route's pattern: letters, digits, underscore and
    // hyphen, plus dots inside file names.
    std::string MediaUrl(const std::string& dir, const std::string& file) {
        return s_.BaseUrl() + "/media/courses/" + dir + "/" + file;
    }

    // The labels by uuid. A failed query gives an empty map, which makes courses appear without
    // labels instead of failing the request.
    std::map<std::string, Label> Labels() {
        std::map<std::string, Label> out;
        auto rows = Db().Query("SELECT uuid, code_name, parent_code, group_uuid FROM labels");
        if (rows)
            for (const auto& r : *rows)
                out[Database::Text(r[0])] =
                    Label{Database::Text(r[0]), Database::Text(r[1]), Database::Text(r[2]), Database::Text(r[3])};
        return out;
    }

    // Loads the complete catalogue in its default order. Handlers pick from this list in memory,
    // so a change to how a course is read belongs here and reaches the lists and the details
    // alike.
    std::vector<Course> Courses() {
        std::vector<Course> out;
        auto rows = Db().Query(
            "SELECT uuid, course_name, course_desc, course_detail, difficulty, cover_url, teacher_name, teacher_nick, "
            "teacher_sex, teacher_url, teacher_desc, custom_label, total_calorie, total_duration, created_at, "
            "play_count, sort_no FROM courses");
        if (!rows) return out;
        auto labels = Labels();
        // The sort number orders a course's labels, and so the label names shown on its card.
        auto links = Db().Query("SELECT course_uuid, label_uuid FROM course_labels ORDER BY course_uuid, sort_no");
        std::map<std::string, std::vector<Label>> ofCourse;
        if (links)
            for (const auto& l : *links)
                if (auto it = labels.find(Database::Text(l[1])); it != labels.end())
                    ofCourse[Database::Text(l[0])].push_back(it->second);
        // The indexes below follow the column order of the SELECT above; a column put in the
        // middle shifts those after it.
        for (const auto& r : *rows) {
            Course c;
            c.uuid = Database::Text(r[0]);
            c.name = Database::Text(r[1]);
            c.desc = Database::Text(r[2]);
            c.detail = Database::Text(r[3]);
            c.difficulty = Database::Text(r[4]);
            c.cover = Database::Text(r[5]);
            // The seed has no picture files: empty addresses get a drawn one.
            if (c.cover.empty()) c.cover = PictureUrl(s_, "cover-" + c.uuid);
            c.teacherName = Database::Text(r[6]);
            c.teacherNick = Database::Text(r[7]);
            c.sex = Database::Text(r[8]);
            c.teacherUrl = Database::Text(r[9]);
            if (c.teacherUrl.empty()) c.teacherUrl = PictureUrl(s_, "coach-" + PictureName(c.teacherName));
            c.teacherDesc = Database::Text(r[10]);
            c.customLabel = Database::Text(r[11]);
            c.calorie = Real(r[12]);
            c.duration = Real(r[13]);
            c.createdAt = Database::Int(r[14]);
            c.playCount = Database::Int(r[15]);
            c.sortNo = Database::Int(r[16]);
            // A course without labels gets an empty list, since operator[] creates the missing
            // entry.
            c.labels = ofCourse[c.uuid];
            out.push_back(std::move(c));
        }
        // The uuid settles equal sort numbers, so the order does not vary between two requests and
        // a course does not jump from one page to another.
        std::sort(out.begin(), out.end(), [](const Course& a, const Course& b) {
            return a.sortNo != b.sortNo ? a.sortNo < b.sortNo : a.uuid < b.uuid;
        });
        return out;
    }

    // The uuids of the courses a user has collected, read once per page so the cards need no query
    // of their own. Without a user the set is empty.
    std::set<std::string> Favourites(const std::optional<std::string>& user) {
        std::set<std::string> out;
        if (!user) return out;
        auto rows = Db().Query("SELECT course_uuid FROM course_favourites WHERE user_uuid = ?", {*user});
        if (rows)
            for (const auto& r : *rows) out.insert(Database::Text(r[0]));
        return out;
    }

    // The JSON form of a course in lists. The label names and label uuids are parallel arrays:
    // entry i of both belongs to the same label, so they must be filled together.
    static ojson Card(const Course& c, bool collected) {
        auto names = ojson::array(), uuids = ojson::array();
        for (const auto& l : c.labels) {
            names.push_back(l.name);
            uuids.push_back(l.uuid);
        }
        return {{"courseDesc", c.desc},         {"courseName", c.name},           {"courseShowLabels", names},
                {"courseShowLabelUuids", uuids}, {"courseUuid", c.uuid},           {"coverOssUuidUrl", c.cover},
                {"isCollect", collected},        {"teacherNickName", c.teacherNick}, {"operationCustomLabel", c.customLabel}};
    }

    // Common end of the course lists: cuts the wanted page out of an already filtered and sorted
    // list and marks the user's favourites. Without a page size the whole list is sent, and its
    // length, at least 1, is reported as the page size.
    void ReplyPage(BackendCall& c, const std::vector<Course>& list, const Paging& p) {
        auto favourites = Favourites(c.userUuid);
        auto data = ojson::array();
        int total = static_cast<int>(list.size());
        // With 25 courses, pageNum 3 and pageSize 10 this gives from = 20 and to = 25. Page 4
        // gives from = 30 and to = 25, so the loop does not run and the page is empty, not an
        // error. The factors are widened before multiplying, so a huge page number does not
        // overflow int where size_t has 64 bits.
        size_t from = p.pageSize > 0 ? static_cast<size_t>(p.pageNum - 1) * static_cast<size_t>(p.pageSize) : 0;
        size_t to = p.pageSize > 0 ? std::min(list.size(), from + static_cast<size_t>(p.pageSize)) : list.size();
        for (size_t i = from; i < to; ++i) data.push_back(Card(list[i], favourites.count(list[i].uuid) > 0));
        c.Page(std::move(data), p.pageNum, p.pageSize > 0 ? p.pageSize : std::max(total, 1), total);
    }

    // Sorts by a sort code; isAsc=true is the column's natural order.
    static void SortBy(std::vector<Course>& list, int column, bool natural) {
        // Keys are built so that ascending order is the natural one. Newest and most played come
        // first by negating: play counts 300 and 120 become -300 and -120, which puts 300 in
        // front.
        auto key = [column](const Course& c) -> double {
            switch (column) {
                case 0: return -static_cast<double>(c.createdAt);  // newest first
                case 1: return -static_cast<double>(c.playCount);  // most popular first
                case 2: return c.duration;                        // shortest first
                case 3: return c.calorie;                         // fewest calories first
                default: return static_cast<double>(c.sortNo);
            }
        };
        // The stable sort keeps courses with equal keys in the order they came in, in both
        // directions. That is why the reversed case compares with > and does not turn the sorted
        // list around.
        std::stable_sort(list.begin(), list.end(), [&](const Course& a, const Course& b) {
            double ka = key(a), kb = key(b);
            return natural ? ka < kb : ka > kb;
        });
    }

    // Areas of type 'battle' hold the courses offered for battles and are left out of the home
    // page. The list goes out as one page whatever paging the request asks for.
    void ShowHomePageList(BackendCall& c) {
        auto rows = Db().Query(
            "SELECT uuid, area_type, rotation_pics, sort_no, area_name, area_english_name FROM home_areas "
            "WHERE area_type <> 'battle' ORDER BY sort_no");
        auto list = ojson::array();
        if (rows)
            for (const auto& r : *rows)
                list.push_back({{"uuid", Database::Text(r[0])},
                                {"areaType", Database::Text(r[1])},
                                {"rotationPics", Database::Text(r[2])},
                                {"sortNo", Database::Text(r[3])},
                                {"areaName", Database::Text(r[4])},
                                {"areaEnglishName", Database::Text(r[5])}});
        c.Page(std::move(list), 1, std::max<int>(static_cast<int>(list.size()), 1), static_cast<int>(list.size()));
    }

    // Looks an area up by uuid whatever its type, so the battle area, which the home page leaves
    // out, can be read here too.
    void AreaInfo(BackendCall& c) {
        auto rows = Db().Query("SELECT area_english_name, area_name, sort_no, uuid FROM home_areas WHERE uuid = ?",
                               {c.Param("areaUuid")});
        if (!rows || rows->empty()) return c.Fail(kNotFound, "No such area");
        const auto& r = rows->front();
        c.Ok({{"areaEnglishName", Database::Text(r[0])},
              {"areaName", Database::Text(r[1])},
              {"sortNo", Database::Text(r[2])},
              {"uuid", Database::Text(r[3])}});
    }

    // The courses of one area, by the area's rule: 'list' takes the hand-picked courses of
    // area_courses, other rules take the whole catalogue sorted. The battle area is an ordinary
    // 'list' area here.
    void HomePageCourse(BackendCall& c) {
        std::string area = c.Param("specialAreaUuid");
        auto rows = Db().Query("SELECT course_rule FROM home_areas WHERE uuid = ?", {area});
        if (!rows || rows->empty()) return c.Fail(kNotFound, "No such area");
        std::string rule = Database::Text(rows->front()[0]);
        auto all = Courses();
        std::vector<Course> list;
        if (rule == "list") {
            // The area's own order leads, so it is the outer loop. An entry whose course no longer
            // exists finds no match and drops out.
            auto order = Db().Query("SELECT course_uuid FROM area_courses WHERE area_uuid = ? ORDER BY sort_no", {area});
            if (order)
                for (const auto& o : *order)
                    for (const auto& course : all)
                        if (course.uuid == Database::Text(o[0])) list.push_back(course);
        } else {
            list = all;
            // 'hot' sorts by play count; 'new' and other rules sort newest first. With the seeded
            // counts 'hot' starts with course-hiit (300), course-stretch (200) and course-core
            // (150).
            SortBy(list, rule == "hot" ? 1 : 0, true);
        }
        ReplyPage(c, list, PagingOf(c));
    }

    // Replaces the marker at the start of the text and nowhere else: "{serve}/h5/train-every-day"
    // becomes this server's base address plus "/h5/train-every-day", while a target such as
    // "course-sample" passes unchanged. The address is put in at reply time, so the stored rows do
    // not depend on where the server runs.
    std::string WithServeAddress(std::string text) const {
        const std::string key = "{serve}";
        if (text.rfind(key, 0) == 0) text.replace(0, key.size(), s_.BaseUrl());
        return text;
    }

    void Rotation(BackendCall& c) {
        // A missing or unreadable type becomes -1, which no seeded banner has, so the reply is
        // then an empty list and not a failure.
        int type = IntParam(c, "picType", -1);
        auto rows = Db().Query(
            "SELECT pic_id, pic_type, pic_title, pic_text, pic_url, sort_no, object_id, skip_type, skip_id, "
            "skip_name, click_num FROM banners WHERE pic_type = ? ORDER BY sort_no",
            {static_cast<int64_t>(type)});
        auto list = ojson::array();
        if (rows)
            for (const auto& r : *rows)
                list.push_back({{"picId", Database::Int(r[0])},
                                {"picType", Database::Int(r[1])},
                                {"picTitle", Database::Text(r[2])},
                                {"picText", Database::Text(r[3])},
                                // A banner seeded without a picture shows one drawn for it.
                                {"picUrl", Database::Text(r[4]).empty()
                                               ? PictureUrl(s_, "banner-" + std::to_string(Database::Int(r[0])))
                                               : Database::Text(r[4])},
                                {"sortNo", Database::Int(r[5])},
                                {"objectId", Database::Text(r[6])},
                                {"skipType", Database::Int(r[7])},
                                // Web-page targets are seeded relative to this server.
                                {"skipId", WithServeAddress(Database::Text(r[8]))},
                                {"skipName", Database::Text(r[9])},
                                {"clickNum", Database::Text(r[10])}});
        c.Page(std::move(list), 1, std::max<int>(static_cast<int>(list.size()), 1), static_cast<int>(list.size()));
    }

    // Stores the words as the user typed them apart from outer blanks, so "Yoga" and "yoga" are
    // two entries.
    void RememberSearch(const std::string& user, const std::string& words) {
        // Newest last in rowid order: a repeated search moves to the front.
        Db().Run("DELETE FROM search_logs WHERE user_uuid = ? AND content = ?", {user, words});
        // The delete above must come first: user and content form the primary key, so a repeated
        // search would be refused. SQLite gives the new row the highest rowid plus one, which
        // makes it the newest.
        Db().Run("INSERT INTO search_logs (user_uuid, content) VALUES (?, ?)", {user, words});
        // Keeps the user's ten highest rowids: an eleventh distinct search pushes out the oldest
        // one. The user is bound twice, so other users' entries neither count towards the limit
        // nor get deleted.
        Db().Run("DELETE FROM search_logs WHERE user_uuid = ? AND rowid NOT IN "
                 "(SELECT rowid FROM search_logs WHERE user_uuid = ? ORDER BY rowid DESC LIMIT ?)",
                 {user, user, static_cast<int64_t>(kSearchLogKept)});
    }

    // The searchable course list. A given courseUuid short-cuts to that one course; otherwise
    // label group, wanted labels and search words must all match, and then the result is sorted
    // and paged.
    void CourseList(BackendCall& c) {
        auto all = Courses();
        std::vector<Course> list;
        if (c.HasParam("courseUuid")) {
            // The other filters, the sorting and the search log are skipped on this path. An
            // unknown uuid gives an empty page, not a failure.
            for (const auto& course : all)
                if (course.uuid == c.Param("courseUuid")) list.push_back(course);
            return ReplyPage(c, list, PagingOf(c));
        }
        std::string group = c.Param("courseLabelGroupUuid");
        auto labels = Labels();
        // Wanted labels by their parent: any one of a parent, every parent.
        std::map<std::string, std::set<std::string>> wanted;
        // Arms, Core and Strength become {lb-part: arms, core} and {lb-type: strength}. With the
        // seed that finds course-arms and course-core, but not course-legs, which has Strength but
        // neither of the two body parts.
        for (const auto& id : c.Params("courseLabelUuid")) {
            if (id.empty()) continue;
            auto it = labels.find(id);
            if (it == labels.end()) {
                wanted[id].insert(id);  // unknown label: nothing matches it
            } else if (it->second.parent.empty()) {
                // A top label stands for its sub labels, because the seeded courses carry sub
                // labels: 'lb-type' matches Cardio or Strength. Sending a sub label along with its
                // own top label does not narrow the result, since both go into the same set.
                for (const auto& [sub, label] : labels)
                    if (label.parent == id) wanted[id].insert(sub);
            } else {
                wanted[it->second.parent].insert(id);
            }
        }
        // Both sides are lowered before comparing. The words are searched as one phrase, not word
        // by word.
        std::string words = Lower(Trim(c.Param("searchTerms")));
        for (const auto& course : all) {
            // One label of the group is enough; a course without labels fails as soon as a group
            // is asked for.
            if (!group.empty() && std::none_of(course.labels.begin(), course.labels.end(),
                                               [&](const Label& l) { return l.group == group; }))
                continue;
            bool ok = true;
            // A plain name for the set: clang 14 cannot capture a structured binding.
            for (const auto& entry : wanted) {
                const auto& set = entry.second;
                // One parent without a matching label is enough to reject the course, so the
                // remaining parents need no look.
                if (std::none_of(course.labels.begin(), course.labels.end(),
                                 [&](const Label& l) { return set.count(l.uuid) > 0; })) {
                    ok = false;
                    break;
                }
            }
            if (!ok) continue;
            if (!words.empty()) {
                // The line breaks keep a phrase from matching across the border of two fields:
                // "moves a" does not match the name "Sample Moves" followed by a description that
                // starts with "A short".
                std::string text = Lower(course.name + "\n" + course.desc + "\n" + course.teacherNick);
                for (const auto& l : course.labels) text += "\n" + Lower(l.name);
                if (text.find(words) == std::string::npos) continue;
            }
            list.push_back(course);
        }
        // Remembered whether or not something was found, and with the original case, since the
        // lowered copy is for comparing. Blank searches are not stored.
        if (!words.empty() && c.userUuid) RememberSearch(*c.userUuid, Trim(c.Param("searchTerms")));
        // Without a valid sort code from 0 to 3 the catalogue's own order stays. The direction is
        // the natural one unless isAsc is exactly "false".
        int column = IntParam(c, "sortColumn", -1);
        if (column >= 0 && column <= 3) SortBy(list, column, c.Param("isAsc") != "false");
        ReplyPage(c, list, PagingOf(c));
    }

    // Courses of a per-user table, newest first.
    std::vector<Course> UserCourses(const std::string& table, const std::string& user) {
        // The table name is joined into the SQL because it cannot be bound; the callers pass fixed
        // names. The table needs user_uuid, course_uuid and a rowid.
        std::vector<Course> out;
        auto rows = Db().Query("SELECT course_uuid FROM " + table + " WHERE user_uuid = ? ORDER BY rowid DESC", {user});
        if (!rows) return out;
        auto all = Courses();
        // Going through the user's rows on the outside keeps their newest-first order; a course
        // that is gone from the catalogue is left out.
        for (const auto& r : *rows)
            for (const auto& course : all)
                if (course.uuid == Database::Text(r[0])) out.push_back(course);
        return out;
    }

    // The user is dereferenced unchecked here and in the other per-user handlers, which is why
    // their routes must demand a signed-in user.
    void Collected(BackendCall& c) { ReplyPage(c, UserCourses("course_favourites", *c.userUuid), PagingOf(c)); }
    void History(BackendCall& c) { ReplyPage(c, UserCourses("course_history", *c.userUuid), PagingOf(c)); }

    // A failed query counts as "does not exist", so callers refuse the request and write nothing.
    bool CourseExists(const std::string& uuid) {
        auto rows = Db().Query("SELECT 1 FROM courses WHERE uuid = ?", {uuid});
        return rows && !rows->empty();
    }

    // A switch, not a setter: the same call adds the course to the favourites or takes it out
    // again. Sending it twice brings back the first state, so a client must not repeat it blindly.
    void Collect(BackendCall& c) {
        std::string course = c.Param("courseUuid");
        if (!CourseExists(course)) return c.Fail(kNotFound, "No such course");
        // The delete doubles as the test: no row removed means the course was not a favourite, and
        // it is inserted. A course collected again gets a new rowid and moves to the front of the
        // list.
        if (Db().Run("DELETE FROM course_favourites WHERE user_uuid = ? AND course_uuid = ?", {*c.userUuid, course}) ==
            0)
            Db().Run("INSERT INTO course_favourites (user_uuid, course_uuid) VALUES (?, ?)", {*c.userUuid, course});
        c.Ok();
    }

    // A group stored without a cover gets the address of a drawn picture named after its uuid, as
    // courses and banners do.
    void LabelGroups(BackendCall& c) {
        auto rows = Db().Query("SELECT cover_url, group_name, sort_no, uuid FROM label_groups ORDER BY sort_no");
        auto list = ojson::array();
        if (rows)
            for (const auto& r : *rows)
                list.push_back({{"coverOssUuidUrl", Database::Text(r[0]).empty()
                                                        ? PictureUrl(s_, "group-" + Database::Text(r[3]))
                                                        : Database::Text(r[0])},
                                {"groupName", Database::Text(r[1])},
                                {"sortNo", Database::Int(r[2])},
                                {"uuid", Database::Text(r[3])}});
        c.Page(std::move(list), 1, std::max<int>(static_cast<int>(list.size()), 1), static_cast<int>(list.size()));
    }

    // Builds two levels out of the flat label table: top labels, each with its sub labels under
    // "subsets". A group given in the request limits the tree to that group's top labels.
    void LabelTree(BackendCall& c) {
        std::string group = c.Param("courseLabelGroupUuid");
        auto rows = Db().Query(
            "SELECT uuid, code_name, parent_code, sort, is_opt_for, group_uuid FROM labels ORDER BY sort, uuid");
        auto list = ojson::array();
        if (!rows) return c.Page(std::move(list), 1, 1, 0);
        // Fields common to both levels. The uuid is added by the callers because ordered_json
        // keeps the order of insertion, and in a top label it follows the subsets.
        auto node = [](const DbRow& r) {
            return ojson{{"codeName", Database::Text(r[1])},
                         {"isOptFor", Database::Int(r[4])},
                         {"parentCode", Database::Text(r[2])},
                         {"sort", Database::Int(r[3])}};
        };
        for (const auto& top : *rows) {
            if (!Database::Text(top[2]).empty()) continue;
            // The group is tested on the top label alone; sub labels come along with their parent,
            // whatever group their own row names.
            if (!group.empty() && Database::Text(top[5]) != group) continue;
            auto item = node(top);
            auto subsets = ojson::array();
            // The rows are sorted by sort number and uuid, so picking the children in this order
            // sorts them as well.
            for (const auto& sub : *rows) {
                if (Database::Text(sub[2]) != Database::Text(top[0])) continue;
                auto s = node(sub);
                s["uuid"] = Database::Text(sub[0]);
                subsets.push_back(std::move(s));
            }
            item["subsets"] = std::move(subsets);
            item["uuid"] = Database::Text(top[0]);
            list.push_back(std::move(item));
        }
        // Counted before the list is moved from, since the order in which call arguments are
        // evaluated is not fixed.
        int n = static_cast<int>(list.size());
        c.Page(std::move(list), 1, std::max(n, 1), n);
    }

    // Targets have no parent and no option flag in their table; fixed values fill those fields, so
    // an entry has the same fields as a sub label in LabelTree.
    void LabelTargets(BackendCall& c) {
        auto rows = Db().Query("SELECT code_name, sort, uuid FROM label_targets ORDER BY sort");
        auto list = ojson::array();
        if (rows)
            for (const auto& r : *rows)
                list.push_back({{"codeName", Database::Text(r[0])},
                                {"isOptFor", 1},
                                {"parentCode", ""},
                                {"sort", Database::Int(r[1])},
                                {"uuid", Database::Text(r[2])}});
        int n = static_cast<int>(list.size());
        c.Page(std::move(list), 1, std::max(n, 1), n);
    }

    // Returns two lists side by side: the suggested words, the same for everyone, and the user's
    // own searches with the newest first.
    void SearchLog(BackendCall& c) {
        auto system = ojson::array(), mine = ojson::array();
        if (auto rows = Db().Query("SELECT word FROM system_search_words ORDER BY sort_no"))
            for (const auto& r : *rows) system.push_back(Database::Text(r[0]));
        if (auto rows = Db().Query("SELECT content FROM search_logs WHERE user_uuid = ? ORDER BY rowid DESC",
                                   {*c.userUuid}))
            for (const auto& r : *rows) mine.push_back(Database::Text(r[0]));
        c.Ok({{"systemSearchContents", system}, {"userSearchContents", mine}});
    }

    // Deletes the searches named in the request, or the user's whole log when none is named.
    void DeleteSearchLog(BackendCall& c) {
        std::vector<std::string> words;
        // Trimmed in the same way as when they were stored, or the comparison in the DELETE would
        // miss them. Blank entries are dropped, so a request holding nothing but blanks counts as
        // naming none and clears the log.
        for (const auto& w : c.Params("userSearchContents"))
            if (!Trim(w).empty()) words.push_back(Trim(w));
        if (words.empty()) {
            Db().Run("DELETE FROM search_logs WHERE user_uuid = ?", {*c.userUuid});
        } else {
            for (const auto& w : words)
                Db().Run("DELETE FROM search_logs WHERE user_uuid = ? AND content = ?", {*c.userUuid, w});
        }
        c.Ok();
    }

    // The address of a video's file at exactly this width, from the plain or the keyed table.
    // Empty when there is none; callers pass that on or try the next width.
    std::string PlayUrlOf(const std::string& video, const std::string& dir, int width, bool keyed = false) {
        auto rows = Db().Query(std::string("SELECT file_name FROM ") + (keyed ? "video_media_keyed" : "video_media") +
                                   " WHERE video_uuid = ? AND width = ?",
                               {video, static_cast<int64_t>(width)});
        if (!rows || rows->empty()) return {};
        return MediaUrl(dir, Database::Text(rows->front()[0]));
    }

    // Tells whether there is a keyed rendition at any width, so VideoUrls can choose one table for
    // the whole reply.
    bool HasKeyedMedia(const std::string& video) {
        auto rows = Db().Query("SELECT 1 FROM video_media_keyed WHERE video_uuid = ? LIMIT 1", {video});
        return rows && !rows->empty();
    }

    // The widest file a video has, as its plain file URL.
    std::string VideoFileUrl(const std::string& video, const std::string& dir) {
        // kWidths runs from wide to narrow, so the first hit is the widest. Keyed files are not
        // considered.
        for (int w : kWidths)
            if (auto url = PlayUrlOf(video, dir, w); !url.empty()) return url;
        return {};
    }

    // One reply for the course page: the course itself, its videos with their teaching segments,
    // and the avatar pictures. A video without media stays in the list with an empty file address.
    void CourseDetails(BackendCall& c) {
        std::string uuid = c.Param("courseUuid");
        std::optional<Course> course;
        // Courses() returns a temporary that lives until the loop ends, so the match can be moved
        // out of it.
        for (auto& each : Courses())
            if (each.uuid == uuid) course = std::move(each);
        if (!course) return c.Fail(kNotFound, "No such course");
        ojson info = {{"uuid", course->uuid},
                      {"courseName", course->name},
                      {"courseDifficulty", course->difficulty},
                      {"courseDesc", course->desc},
                      {"courseDetail", course->detail},
                      {"coverFileUrl", course->cover},
                      {"totalCalorie", course->calorie},
                      {"totalDuration", course->duration},
                      {"teacherName", course->teacherName},
                      {"nickName", course->teacherNick},
                      {"sex", course->sex},
                      {"teacherFileUrl", course->teacherUrl},
                      {"teacherDesc", course->teacherDesc}};
        auto videos = ojson::array();
        auto rows = Db().Query(
            "SELECT uuid, video_name, difficulty, duration, sort_no, video_type, cover_url, is_rank, calorie, "
            "media_dir FROM videos WHERE course_uuid = ? ORDER BY sort_no",
            {uuid});
        if (rows)
            for (const auto& r : *rows)
                videos.push_back({{"uuid", Database::Text(r[0])},
                                  {"videoName", Database::Text(r[1])},
                                  {"videoDifficulty", Database::Text(r[2])},
                                  {"duration", Database::Text(r[3])},
                                  {"sortNo", Database::Int(r[4])},
                                  {"videoType", Database::Text(r[5])},
                                  {"videoFileUrl", VideoFileUrl(Database::Text(r[0]), Database::Text(r[9]))},
                                  {"videoCoverFileUrl", Database::Text(r[6])},
                                  {"isRank", Database::Text(r[7])},
                                  {"calorie", Database::Text(r[8])},
                                  {"videoResolveTeachingList", Teachings(Database::Text(r[0]), Database::Text(r[9]))}});
        auto avatars = ojson::array();
        if (auto list = Db().Query("SELECT picture_name FROM course_avatars WHERE course_uuid = ? ORDER BY sort_no",
                                   {uuid}))
            for (const auto& a : *list) avatars.push_back(PictureUrl(s_, Database::Text(a[0])));
        c.Ok({{"courseInfo", info}, {"videoList", videos}, {"userAvatarUrlList", avatars}, {"heartMac", ""}});
    }

    // The teaching segments of a video, those whose file is really there.
    ojson Teachings(const std::string& video, const std::string& dir) {
        auto list = ojson::array();
        auto rows = Db().Query(
            "SELECT title, duration, detail, start_time, end_time, sort_no, file_name, cover_name FROM video_teachings "
            "WHERE video_uuid = ? ORDER BY sort_no",
            {video});
        // A video without a media folder has no segment files. Without this check the path below
        // would lose its folder part and point into the courses folder itself.
        if (!rows || dir.empty()) return list;
        std::error_code ec;
        for (const auto& r : *rows) {
            std::string file = Database::Text(r[6]);
            // A segment recorded in the database whose file is missing is left out, so the reply
            // offers no address that would answer 404.
            if (!fs::is_regular_file(o_.coursesDir / dir / file, ec)) continue;
            list.push_back({{"title", Database::Text(r[0])},
                            {"duration", Database::Text(r[1])},
                            {"detail", Database::Text(r[2])},
                            {"startTime", Database::Text(r[3])},
                            {"endTime", Database::Text(r[4])},
                            {"sortNo", Database::Int(r[5])},
                            {"fileUrl", MediaUrl(dir, file)},
                            {"coverUrl", PictureUrl(s_, Database::Text(r[7]))}});
        }
        return list;
    }

    // The parts of a video row that the address, model and click handlers need. `type` is a string
    // of mode digits and `dir` a folder name under the courses folder; `dir` and `model` are empty
    // when there is none.
    struct Video {
        std::string uuid, course, type, dir, model;
    };
    // Nothing both for an unknown uuid and for a failed query.
    std::optional<Video> VideoOf(const std::string& uuid) {
        auto rows = Db().Query("SELECT uuid, course_uuid, video_type, media_dir, model_file FROM videos WHERE uuid = ?",
                               {uuid});
        if (!rows || rows->empty()) return std::nullopt;
        const auto& r = rows->front();
        return Video{Database::Text(r[0]), Database::Text(r[1]), Database::Text(r[2]), Database::Text(r[3]),
                     Database::Text(r[4])};
    }

    // Gives the play address per width for one training mode.
    void VideoUrls(BackendCall& c) {
        auto video = VideoOf(c.Param("videoUuid"));
        if (!video) return c.Fail(kNotFound, "No such video");
        std::string mode = c.Param("videoMode");
        // The exact comparison has to come before the search below: an empty mode would be found
        // in every text, and "01" would be found in "0123" although it is no single mode.
        if (mode != "0" && mode != "1" && mode != "2") return c.Fail(kBadInput, "Unknown video mode");
        // The video's type lists the modes it offers: '01' allows modes 0 and 1, so mode 2 is
        // refused for it.
        if (video->type.find(mode) == std::string::npos)
            return c.Fail(kBadInput, "The video does not offer this training mode");
        // The AR mode gets the coach on the key colour where the video has
        // that rendition; every other mode (and a video without it) the
        // plain files.
        const bool keyed = mode == "2" && HasKeyedMedia(video->uuid);
        ojson urls = ojson::object();
        // One field per known width, url3840 down to url640, with an empty text where there is no
        // file. Keyed and plain files are not mixed: a width missing from the keyed rendition
        // stays empty in AR mode.
        for (int w : kWidths) urls["url" + std::to_string(w)] = PlayUrlOf(video->uuid, video->dir, w, keyed);
        c.Ok(std::move(urls));
    }

    // Nothing when the video has no folder or model, and also when the recorded file has gone from
    // disk since FindMedia ran; both handlers then treat the video as having no model.
    std::optional<std::string> ModelText(const Video& v) {
        if (v.dir.empty() || v.model.empty()) return std::nullopt;
        return ReadFile(o_.coursesDir / v.dir / v.model);
    }

    // The model itself as the body; an empty body when the video has none,
    // which sends the app to the envelope form.
    void ModelRaw(BackendCall& c) {
        // An unknown video answers with HTTP status 404 here. A known video without a model
        // answers 200 with an empty body, so a client has to tell the two apart.
        auto video = VideoOf(c.Param("videoUuid"));
        if (!video) return c.Fail(kNotFound, "No such video", 404);
        auto text = ModelText(*video);
        c.Raw(200, text ? std::move(*text) : std::string(), "application/json; charset=utf-8");
    }

    // Same model as ModelRaw, wrapped in the usual reply fields. The envelope is put together as
    // text, so the stored file must itself be valid JSON or the whole reply is not. A missing
    // model gets its own failure code here instead of an empty body.
    void ModelEnvelope(BackendCall& c) {
        auto video = VideoOf(c.Param("videoUuid"));
        if (!video) return c.Fail(kNotFound, "No such video");
        auto text = ModelText(*video);
        if (!text) return c.Fail(kNoModel, "This video has no scoring model");
        // Spliced as text: the model can be large and is served as stored.
        c.Raw(200, R"({"code":0,"msg":"success","totalPage":0,"pageNum":0,"total":0,"data":)" + *text + "}",
              "application/json; charset=utf-8");
    }

    // Records that a user started a training. It feeds three places: the user's history, the play
    // count behind the 'hot' order, and the usage records.
    void RecordClick(BackendCall& c) {
        std::string course = c.Param("courseUuid");
        std::string videoUuid = c.Param("videoUuid");
        if (!CourseExists(course)) return c.Fail(kNotFound, "No such course");
        // The video is optional, but one that is given must belong to the course. The checks come
        // before the first write, so a refused request leaves no trace.
        if (!videoUuid.empty()) {
            auto video = VideoOf(videoUuid);
            if (!video || video->course != course) return c.Fail(kNotFound, "No such video in this course");
        }
        int64_t now = std::time(nullptr);
        // Re-inserted so the newest training comes first.
        Db().Run("DELETE FROM course_history WHERE user_uuid = ? AND course_uuid = ?", {*c.userUuid, course});
        // The new row gets a higher rowid, which is what UserCourses sorts by; updating last_at in
        // place would leave the course at its old position in the history.
        Db().Run("INSERT INTO course_history (user_uuid, course_uuid, last_at) VALUES (?, ?, ?)",
                 {*c.userUuid, course, now});
        // Counts each recorded click, including repeats by the same user, and shows in the next
        // list sorted by popularity.
        Db().Run("UPDATE courses SET play_count = play_count + 1 WHERE uuid = ?", {course});
        // Unlike the history, this table has no key and gains a row per click. The values are
        // positional and must follow the column order of usage_records.
        Db().Run("INSERT INTO usage_records VALUES (?, 'clickVideo', ?, ?, ?)", {*c.userUuid, course, videoUuid, now});
        c.Ok();
    }

    // Shares the usage table with RecordClick; course and video stay empty because a page visit
    // belongs to neither.
    void RecordWebPage(BackendCall& c) {
        Db().Run("INSERT INTO usage_records VALUES (?, 'skipWebPage', '', '', ?)",
                 {*c.userUuid, static_cast<int64_t>(std::time(nullptr))});
        c.Ok();
    }

    // Files of the media folders that some video names; nothing else.
    void Media(BackendCall& c) {
        // Folder and file name are the two groups of the route's pattern.
        std::string dir = c.Match(1), file = c.Match(2);
        // The file must be recorded for a video of this folder as a plain file, a model, a
        // teaching segment or a keyed file, so other files lying there, such as an unlisted
        // manifest, answer 404. The LEFT JOIN keeps videos without a video_media row in play,
        // which can still match through the other three. A new kind of media file needs its own
        // condition here.
        auto rows = Db().Query(
            "SELECT 1 FROM videos v LEFT JOIN video_media m ON m.video_uuid = v.uuid "
            "WHERE v.media_dir = ? AND (m.file_name = ? OR v.model_file = ? OR EXISTS (SELECT 1 FROM video_teachings t "
            "WHERE t.video_uuid = v.uuid AND t.file_name = ?) OR EXISTS (SELECT 1 FROM video_media_keyed k "
            "WHERE k.video_uuid = v.uuid AND k.file_name = ?)) LIMIT 1",
            {dir, file, file, file, file});
        std::optional<std::string> bytes;
        if (rows && !rows->empty()) bytes = ReadFile(o_.coursesDir / dir / file);
        // A name not in the tables and a recorded file that cannot be read get the same answer.
        if (!bytes) return c.Fail(kNotFound, "No such file", 404);
        // Two kinds are told apart: .mp4 in upper or lower case is video, anything else is sent as
        // JSON, which is what the scoring models are.
        std::string type = Lower(fs::path(file).extension().string()) == ".mp4" ? "video/mp4" : "application/json";
        // The library cuts the body to a Range request; the status says so.
        c.Raw(c.request.ranges.empty() ? 200 : 206, std::move(*bytes), type);
    }

private:
    // Held by reference, so the server must outlive the module.
    BackendServer& s_;
    // After construction coursesDir is filled in; methods use it without checking.
    CatalogueRoutesOptions o_;
};

}  // namespace

// Without a database, or when schema or seed fails, the error is logged and no catalogue route is
// registered, so the rest of the server can go on without them.
void RegisterCatalogueRoutes(BackendServer& server, CatalogueRoutesOptions options) {
    std::string error;
    // The order counts: the schema creates the tables that the seed fills, and || stops at the
    // first failure.
    if (!server.Db() || !server.Db()->Exec(kSchema, &error) || !server.Db()->Exec(kSeed, &error)) {
        engine::Log::Error("catalogue tables not created: " + error, kChannel);
        return;
    }
    auto m = std::make_shared<CatalogueModule>(server, std::move(options));
    // Has to follow the seed, because it updates seeded rows, and runs before the routes exist so
    // that the first request finds the media recorded. Files added to a folder later are picked up
    // at the next registration.
    m->FindMedia();
    // Turns a member function into a handler. Each handler holds its own copy of the shared
    // pointer, so the module lives as long as one of its routes does, beyond the end of this
    // function.
    auto bind = [m](void (CatalogueModule::*fn)(BackendCall&)) {
        return [m, fn](BackendCall& c) { (*m.*fn)(c); };
    };
    constexpr auto In = TokenRule::SignedIn;
    server.Get("/vask-api/special/show/list", In, bind(&CatalogueModule::ShowHomePageList));
    server.Get("/vask-api/special/areaInfo", In, bind(&CatalogueModule::AreaInfo));
    server.Get("/vask-api/course/show/getHomePageCourse", In, bind(&CatalogueModule::HomePageCourse));
    server.Get("/vask-api/rotation/list", In, bind(&CatalogueModule::Rotation));
    server.Get("/vask-api/course/show/getCourseListByPage", In, bind(&CatalogueModule::CourseList));
    server.Get("/vask-api/course/show/getUserCollectCourse", In, bind(&CatalogueModule::Collected));
    server.Get("/vask-api/course/show/getUserHistoryCourse", In, bind(&CatalogueModule::History));
    server.Post("/vask-api/course/collect/putCourseCollect", In, bind(&CatalogueModule::Collect));
    server.Get("/vask-api/course/show/getCourseLabelGroupList", In, bind(&CatalogueModule::LabelGroups));
    server.Get("/vask-api/course/show/getCourseLabelList", In, bind(&CatalogueModule::LabelTree));
    server.Get("/vask-api/course/show/getCourseLabelTargetList", In, bind(&CatalogueModule::LabelTargets));
    server.Get("/vask-api/searchContent/getSearchLogListByUserUuid", In, bind(&CatalogueModule::SearchLog));
    server.Post("/vask-api/searchContent/deleteUserSearchLog", In, bind(&CatalogueModule::DeleteSearchLog));
    server.Post("/vask-api/courseTransInfo/show/getCourseTransInfo", In, bind(&CatalogueModule::CourseDetails));
    server.Post("/vask-api/courseTransInfo/show/getVideTransInfoList", In, bind(&CatalogueModule::VideoUrls));
    server.Get("/vask-api/mic/data/recordClickVideo", In, bind(&CatalogueModule::RecordClick));
    server.Get("/vask-api/mic/data/recordSkipWebPage", In, bind(&CatalogueModule::RecordWebPage));
    // The same path answers in two forms by method: GET sends the bare model, POST wraps it in the
    // envelope.
    server.Get("/vask-api/detect/getSSIModel", In, bind(&CatalogueModule::ModelRaw));
    server.Post("/vask-api/detect/getSSIModel", In, bind(&CatalogueModule::ModelEnvelope));
    // Open without sign-in; the addresses made by MediaUrl carry no token. The pattern allows no
    // slash inside a name, no dot in the folder and no dot at the start of the file name, so "..",
    // deeper paths and hidden files do not reach the handler.
    server.Get(R"(/media/courses/([A-Za-z0-9_-]+)/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", TokenRule::Public,
               bind(&CatalogueModule::Media));
}

}  // namespace servers
