/*
 * Turns server rows into chart buckets, loads assets by path, formats and parses dates, and
 * carries out the move back to the login page. Chart data passes through CreateRowsData: it makes
 * empty buckets between two dates, lays the server's rows over them by index and keeps only label
 * and calories. Date text is written and read with one small set of tokens, and text that does not
 * fit gives nullopt. LoadAssest chooses a loader from the path and hands the asset to a callback
 * in a std::any, whose content type the caller must know. Account and version steps go through
 * hooks set elsewhere, and an unset hook is skipped.
 */
#include "shell/BrakmoorTool.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Sprite.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "framework/BaseComponent.h"
#include "framework/ResourceComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"

namespace Brakmoor {
namespace {

using namespace std::chrono;

// floor rounds towards the past, also for times before 1970, so TimeOfDay below is never negative.
local_days DayOf(DateTime t) { return floor<days>(t); }
seconds TimeOfDay(DateTime t) { return t - DayOf(t); }

DateTime AddMonths(DateTime t, int months) {
    year_month_day ymd{DayOf(t)};
    // Adding to a year_month carries into the year: November 2023 plus 3 months is February 2024.
    // The day is left out on purpose, since 31 January plus a month would name a day that does not
    // exist; below it is clamped to 29 February in 2024.
    auto ym = year_month{ymd.year(), ymd.month()} + std::chrono::months{months};
    // Like the calendar the app grew up on: the day is kept, or clamped to
    // the month's last day.
    auto last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
    auto day = ymd.day() > last ? last : ymd.day();
    return local_days{ym / day} + TimeOfDay(t);
}

// Going through months gives the same clamping: 29 February 2024 plus one year is 28 February
// 2025.
DateTime AddYears(DateTime t, int years) { return AddMonths(t, years * 12); }

// An empty bucket carries its label in createdTime, the field in which a server row carries its
// date text.
backend::RowsItem Bucket(DateTime start, DateTime end, std::string label) {
    backend::RowsItem r;
    r.startTime = start;
    r.endTime = end;
    r.totalCalorie = 0;
    r.createdTime = std::move(label);
    return r;
}

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fills up with zeros on the left and never cuts: 7 at width 2 gives "07", 123 stays "123".
std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s = "0" + s;
    return s;
}

}  // namespace

// Gives eight hex digits in the order red, green, blue, alpha. Clamping first keeps each channel
// at two digits; 0.5 becomes 127.5, rounds to 128 and prints as 80.
std::string Tool::ColorTag(engine::Color color) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(engine::Clamp01(v) * 255.0f)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
    return buf;
}

void Tool::Log(const std::string& message, engine::Color color) {
    engine::Log::Info("<color=#" + ColorTag(color) + ">" + message + "</color>");
}

// Takes a pointer so that a missing text can be treated like an empty one.
std::string Tool::EmptyStringToZeroNumber(const std::string* str) {
    if (!str || str->empty()) return "0";
    return *str;
}

// The action runs at once and then again after each wait. The loop has no end of its own, so
// whoever runs the routine has to stop it; an empty action still keeps it waiting.
engine::Routine Tool::LoopTransfer(float intervalTime, std::function<void()> action) {
    for (;;) {
        if (action) action();
        co_await engine::WaitSeconds(intervalTime);
    }
}

// Replaces the known tokens and copies every other character. Case matters: MM is the month, mm
// the minutes. MMM has to be tested before MM, or "MMM" would come out as the month number
// followed by an M. There is no escape, so a literal word holding "mm" or "ss" would be replaced
// as well.
std::string Tool::FormatDate(DateTime t, const std::string& format) {
    year_month_day ymd{DayOf(t)};
    hh_mm_ss hms{TimeOfDay(t)};
    std::string out;
    for (size_t i = 0; i < format.size();) {
        auto starts = [&](const char* token) { return format.compare(i, std::char_traits<char>::length(token), token) == 0; };
        if (starts("yyyy")) { out += Pad(static_cast<int>(ymd.year()), 4); i += 4; }
        else if (starts("MMM")) { out += kMonthNames[static_cast<unsigned>(ymd.month()) - 1]; i += 3; }
        else if (starts("MM")) { out += Pad(static_cast<int>(static_cast<unsigned>(ymd.month())), 2); i += 2; }
        else if (starts("dd")) { out += Pad(static_cast<int>(static_cast<unsigned>(ymd.day())), 2); i += 2; }
        else if (starts("HH")) { out += Pad(static_cast<int>(hms.hours().count()), 2); i += 2; }
        else if (starts("mm")) { out += Pad(static_cast<int>(hms.minutes().count()), 2); i += 2; }
        else if (starts("ss")) { out += Pad(static_cast<int>(hms.seconds().count()), 2); i += 2; }
        else { out += format[i]; ++i; }
    }
    return out;
}

// Reads the text strictly along the format: each token takes a fixed number of digits and any
// other character must match exactly. Fields the format leaves out keep their start values, so
// "2024-03" with "yyyy-MM" is 1 March 2024, midnight. Unlike FormatDate it knows no month names.
std::optional<DateTime> Tool::ServerDataToDataTime(const std::string& data, const std::string& dataType) {
    int y = 1, mo = 1, d = 1, hh = 0, mi = 0, ss = 0;
    size_t p = 0;
    auto digits = [&](int count, int& out) {
        // The length is checked before reading, so a text that ends early fails instead of being
        // read past its end.
        if (p + static_cast<size_t>(count) > data.size()) return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            char c = data[p + static_cast<size_t>(k)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        p += static_cast<size_t>(count);
        return true;
    };
    for (size_t i = 0; i < dataType.size();) {
        auto starts = [&](const char* token) { return dataType.compare(i, std::char_traits<char>::length(token), token) == 0; };
        bool ok = true;
        if (starts("yyyy")) { ok = digits(4, y); i += 4; }
        else if (starts("MM")) { ok = digits(2, mo); i += 2; }
        else if (starts("dd")) { ok = digits(2, d); i += 2; }
        else if (starts("HH")) { ok = digits(2, hh); i += 2; }
        else if (starts("mm")) { ok = digits(2, mi); i += 2; }
        else if (starts("ss")) { ok = digits(2, ss); i += 2; }
        else {
            ok = p < data.size() && data[p] == dataType[i];
            ++p;
            ++i;
        }
        if (!ok) return std::nullopt;
    }
    // Text left over after the format is refused: "2024-03-05 10:00" does not fit "yyyy-MM-dd".
    if (p != data.size()) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Digits alone do not make a date: ok() turns down month 13 or 29 February 2023, and the clock
    // fields are checked by hand.
    if (!ymd.ok() || hh > 23 || mi > 59 || ss > 59) return std::nullopt;
    return local_days{ymd} + hours{hh} + minutes{mi} + seconds{ss};
}

// Takes four digits of year followed by a week of one or two digits, as in "20255" or "202510".
// Week 1 is the one holding 1 January, and weeks start on Monday, so the first may begin in the
// old year. For "202510", 1 January 2025 is a Wednesday: week 1 starts on 30 December 2024, and 63
// days later week 10 starts on 3 March.
std::optional<DateTime> Tool::GetWeekStartTime(const std::string& yearWeek) {
    if (yearWeek.size() < 5 || yearWeek.size() > 6) return std::nullopt;
    int y = 0, week = 0;
    // With all characters known to be digits, the stoi calls below cannot throw.
    for (size_t i = 0; i < yearWeek.size(); ++i)
        if (yearWeek[i] < '0' || yearWeek[i] > '9') return std::nullopt;
    y = std::stoi(yearWeek.substr(0, 4));
    week = std::stoi(yearWeek.substr(4));
    if (week < 1 || week > 53) return std::nullopt;
    local_days jan1{year{y} / January / 1};
    unsigned dow = weekday{jan1}.c_encoding();  // Sunday = 0
    // Days back to Monday. Sunday is 0 in this encoding but ends the week, so it goes back 6 days:
    // week 1 of 2023 starts on 26 December 2022.
    int back = dow == 0 ? 6 : static_cast<int>(dow) - 1;
    return jan1 - days{back} + days{(week - 1) * 7};
}

std::optional<DateTime> Tool::GetWeekEndTime(const std::string& yearWeek) {
    auto start = GetWeekStartTime(yearWeek);
    if (!start) return std::nullopt;
    // This is the Sunday at midnight, the start of the last day and not the end of the week.
    return *start + days{6};
}

// Shows a week as its first and last day: "202510" becomes "03-03/03-09".
std::optional<std::string> Tool::ServerDataToDataTime_Week(const std::string& data) {
    auto start = GetWeekStartTime(data);
    if (!start) return std::nullopt;
    return FormatDate(*start, "MM-dd") + "/" + FormatDate(*start + days{6}, "MM-dd");
}

int Tool::DateTimeToDays(DateTime date) {
    year_month_day ymd{DayOf(date)};
    local_days jan1{ymd.year() / January / 1};
    int dayOfYear = static_cast<int>((DayOf(date) - jan1).count()) + 1;
    return static_cast<int>(ymd.year()) * 365 + dayOfYear;
}

// Weeks start on Sunday here, and week 1 holds 1 January. Sunday 7 January 2024 has day index 6
// and offset 1, so 7 / 7 + 1 gives week 2, while GetWeekStartTime counts the same day to week 1.
// The two numberings must not be mixed.
int Tool::WeekOfYear(DateTime dt) {
    year_month_day ymd{DayOf(dt)};
    local_days jan1{ymd.year() / January / 1};
    int offset = static_cast<int>(weekday{jan1}.c_encoding());
    int dayOfYear = static_cast<int>((DayOf(dt) - jan1).count());
    return (dayOfYear + offset) / 7 + 1;
}

// Both ends are included, and an end before the start gives no buckets. Labels leave out the year
// except on 1 January, where it marks the change of year.
std::vector<backend::RowsItem> Tool::CreateNullRows_Day(DateTime startTime, DateTime endTime) {
    std::vector<backend::RowsItem> out;
    for (DateTime t = startTime; t <= endTime; t += days{1}) {
        year_month_day ymd{DayOf(t)};
        bool newYear = ymd.month() == January && ymd.day() == day{1};
        out.push_back(Bucket(t, t, FormatDate(t, newYear ? "yyyy-MM-dd" : "MM-dd")));
    }
    return out;
}

std::vector<backend::RowsItem> Tool::CreateNullRows_Week(DateTime startTime, DateTime endTime) {
    std::vector<backend::RowsItem> out;
    // Each bucket ends where the next one starts, and the label shows that shared day: a week from
    // 1 March reads "03/01-03/08".
    for (DateTime t = startTime; t <= endTime; t += days{7})
        out.push_back(Bucket(t, t + days{7}, FormatDate(t, "MM/dd") + "-" + FormatDate(t + days{7}, "MM/dd")));
    return out;
}

std::vector<backend::RowsItem> Tool::CreateNullRows_Month(DateTime startTime, DateTime endTime) {
    std::vector<backend::RowsItem> out;
    for (int k = 0;; ++k) {
        // Every step counts from startTime, not from the bucket before. Stepping from a clamped
        // date would lose the day for good: from 31 January 2024 this gives 29 February and then
        // 31 March, not 29 March.
        DateTime t = AddMonths(startTime, k);
        if (t > endTime) break;
        out.push_back(Bucket(t, AddMonths(startTime, k + 1), FormatDate(t, "MMM")));
    }
    return out;
}

std::vector<backend::RowsItem> Tool::CreateNullRows_Year(DateTime startTime, DateTime endTime) {
    std::vector<backend::RowsItem> out;
    for (int k = 0;; ++k) {
        // Counted from the start for the same reason: a 29 February start returns to the 29th in
        // the next leap year.
        DateTime t = AddYears(startTime, k);
        if (t > endTime) break;
        out.push_back(Bucket(t, AddYears(startTime, k + 1), FormatDate(t, "yyyy")));
    }
    return out;
}

// Gives the position of a row's bucket, in the unit the format names: days, months or years since
// startTime. With "yyyy-MM", a start in November 2023 and a row of "2024-02" give 12 + 2 - 11 = 3.
// Unreadable dates and other formats give -1, and a row before the start is negative too, so
// callers must check the range.
int Tool::CalculationIndex(const backend::RowsItem& rowsItem, DateTime startTime, const std::string& format) {
    auto date = ServerDataToDataTime(rowsItem.createdTime, format);
    if (!date) return -1;
    year_month_day from{DayOf(startTime)}, to{DayOf(*date)};
    if (format == "yyyy-MM-dd") return static_cast<int>((DayOf(*date) - DayOf(startTime)).count());
    // Coarser formats: the bucket whose period holds the row's date.
    if (format == "yyyy-MM")
        return (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12 +
               static_cast<int>(static_cast<unsigned>(to.month())) - static_cast<int>(static_cast<unsigned>(from.month()));
    if (format == "yyyy") return static_cast<int>(to.year()) - static_cast<int>(from.year());
    return -1;
}

// Changes the given list in place and returns the same list. A row replaces its bucket entirely,
// so the label becomes the row's own createdTime, and of two rows for one bucket the later wins;
// they are not added up.
std::vector<backend::RowsItem>& Tool::ReplaceRows(std::vector<backend::RowsItem>& current,
                                                  const std::vector<backend::RowsItem>& fusion, DateTime startTime,
                                                  const std::string& format) {
    for (const auto& row : fusion) {
        int index = CalculationIndex(row, startTime, format);
        if (index < 0 || index >= static_cast<int>(current.size())) continue;  // outside the period: left out
        current[static_cast<size_t>(index)] = row;
    }
    return current;
}

// Copies only the label and the calories; the other fields of the new rows keep their defaults.
std::vector<backend::RowsItem> Tool::ChangeChartData(const std::vector<backend::RowsItem>& items) {
    std::vector<backend::RowsItem> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        backend::RowsItem r;
        r.createdTime = item.createdTime;
        r.totalCalorie = item.totalCalorie;
        out.push_back(std::move(r));
    }
    return out;
}

// dateType chooses the buckets and format chooses the unit of the index, so the two must agree:
// "day" goes with "yyyy-MM-dd", "month" with "yyyy-MM" and "year" with "yyyy". An unknown dateType
// gives an empty list.
std::vector<backend::RowsItem> Tool::CreateRowsData(const std::vector<backend::RowsItem>& rowsItems,
                                                   DateTime startTime, DateTime endTime, const std::string& dateType,
                                                   const std::string& format) {
    std::vector<backend::RowsItem> buckets;
    if (dateType == "day") buckets = CreateNullRows_Day(startTime, endTime);
    else if (dateType == "all") buckets = CreateNullRows_Week(startTime, endTime);
    else if (dateType == "month") buckets = CreateNullRows_Month(startTime, endTime);
    else if (dateType == "year") buckets = CreateNullRows_Year(startTime, endTime);
    else return {};
    ReplaceRows(buckets, rowsItems, startTime, format);
    return ChangeChartData(buckets);
}

// Chooses the food by size and rounds the number up: 810 calories are 2 burgers (810 / 600 =
// 1.35), 809 are 9 eggs and 269 are 9 hams. The cast to float matters, as an integer division
// would round down before ceil sees the value.
void Tool::Calories2Food(int calories, std::string& foodName, int& foodQuantity) {
    auto up = [calories](float per) { return static_cast<int>(std::ceil(static_cast<float>(calories) / per)); };
    if (calories >= 810) {
        foodName = "burger";
        foodQuantity = up(600.0f);
    } else if (calories >= 270) {
        foodName = "egg";
        foodQuantity = up(90.0f);
    } else if (calories >= 30) {
        foodName = "ham";
        foodQuantity = up(30.0f);
    } else {
        foodName = "ham";
        // A small count still shows one ham; only exactly 0 shows none.
        foodQuantity = calories == 0 ? 0 : 1;
    }
}

// Texts use the plural, while Calories2Food and the picture files use the singular. A name without
// an entry is returned unchanged.
std::string Tool::FoodDisplayName(const std::string& foodName) {
    if (foodName == "egg") return "Eggs";
    if (foodName == "ham") return "Hams";
    if (foodName == "burger") return "Burgers";
    return foodName;
}

std::string Tool::GetFoodTextureAsset(const std::string& assetName) {
    return "Assets/_Brakmoor/_UI/ABTexture/Food/" + assetName + ".png";
}

std::shared_ptr<engine::Sprite> Tool::Texture2DToSprite(const engine::TexturePtr& tex) {
    // No texture gives no sprite; otherwise the rectangle covers the whole picture.
    if (!tex) return nullptr;
    return engine::Sprite::Create(tex, engine::Rect(0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())),
                                  engine::Vec2(0, 0));
}

// The quantity and the name are set before this returns, while the sprite is handed over through
// the callback once the picture is loaded.
void Tool::Calories2FoodSprite(int calories, int& foodQuantity, std::string& foodName,
                               std::function<void(std::shared_ptr<engine::Sprite>)> sprite,
                               std::function<void(const std::string& error)> failed) {
    // Kept apart from foodName because the picture's path needs the singular form.
    std::string singular;
    Calories2Food(calories, singular, foodQuantity);
    foodName = FoodDisplayName(singular);
    LoadAssest(
        GetFoodTextureAsset(singular),
        [sprite = std::move(sprite), failed](const std::string&, const std::any& asset, float, const std::any&) {
            // The pointer form of any_cast gives null for another type instead of throwing, so
            // such an asset ends in the failure callback.
            auto* tex = std::any_cast<engine::TexturePtr>(&asset);
            if (tex && *tex) {
                if (sprite) sprite(Texture2DToSprite(*tex));
            } else if (failed) {
                failed("not a picture");
            }
        },
        failed);
}

// The path decides what the std::any holds: a TemplateAsset, a shared AudioClip, a TexturePtr or,
// for everything else, the file's text as a std::string. The callback also gets the name as asked
// for, the seconds taken and an empty std::any.
void Tool::LoadAssest(const std::string& fullname, LoadAssetAction action,
                      std::function<void(const std::string& error)> failed) {
    auto* resource = GameEntry::Resource.Get();
    auto* app = engine::App::Current();
    if (!resource || !app) {
        // This failure is reported before the call returns, so callers must be ready for the
        // callback to run inside it.
        if (failed) failed("no resource component");
        return;
    }
    // Object templates are registered in code under their asset path: they
    // load as a TemplateAsset (at the next frame, as files do), which the
    // caller instantiates.
    if (engine::Templates::Has(fullname)) {
        double started = app->time().realtimeSinceStartup;
        // Held weakly because the component may be gone when the queue gets to this. Then the
        // request ends quietly, with neither callback called; the other loaders below do the same.
        engine::Weak<fw::ResourceComponent> owner(resource);
        app->Queue().Post([owner, fullname, action, started] {
            if (!owner.Get() || !action) return;
            auto* a = engine::App::Current();
            float took = a ? static_cast<float>(a->time().realtimeSinceStartup - started) : 0;
            action(fullname, std::any(engine::TemplateAsset{fullname}), took, std::any());
        });
        return;
    }
    // "Assets/x/y.png" is the file x/y.png of the asset folder.
    std::string path = fullname.rfind("Assets/", 0) == 0 ? fullname.substr(7) : fullname;
    // The last four characters are compared with case. ".jpeg" has five and needs its own test,
    // and a path shorter than four characters counts as having no extension.
    auto ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    bool picture = ext == ".png" || ext == ".jpg" || path.ends_with(".jpeg");
    double started = app->time().realtimeSinceStartup;
    engine::Weak<fw::ResourceComponent> owner(resource);
    if (ext == ".ogg") {
        // Sounds are decoded whole, to the mixer's format, at the next frame
        // (as files arrive): decoding runs far faster than real time, so even
        // a whole piece of music takes well under a second.
        app->Queue().Post([owner, path, fullname, action, failed, started] {
            auto* res = owner.Get();
            if (!res) return;
            auto file = res->Assets().Resolve(path);
            // A path that does not resolve and a sound that does not decode both leave clip empty
            // and their reason here, so one branch reports the two.
            std::string error;
            std::shared_ptr<engine::AudioClip> clip;
            if (file.Ok()) clip = engine::AudioClip::Load(file.Value().string(), engine::Audio::mixer().format(), &error);
            else error = file.Error();
            if (!clip) {
                if (failed) failed(error);
                return;
            }
            if (!action) return;
            auto* a = engine::App::Current();
            // Counted from the request, so the time spent waiting in the queue is included.
            float took = a ? static_cast<float>(a->time().realtimeSinceStartup - started) : 0;
            action(fullname, std::any(clip), took, std::any());
        });
        return;
    }
    if (picture) {
        resource->Assets().LoadTextureAsync(path, app->Queue(),
                                            [owner, fullname, action, failed, started](engine::IoResult<engine::TexturePtr> r) {
                                                if (!owner.Get()) return;
                                                if (!r.Ok()) {
                                                    if (failed) failed(r.Error());
                                                    return;
                                                }
                                                if (!action) return;
                                                auto* a = engine::App::Current();
                                                float took = a ? static_cast<float>(a->time().realtimeSinceStartup - started) : 0;
                                                action(fullname, std::any(r.Value()), took, std::any());
                                            });
    } else {
        // Every remaining extension is read as text. The loader gets the shortened path, but the
        // callback gets fullname, so callers can match the answer to their request.
        resource->Assets().LoadTextAsync(path, app->Queue(),
                                         [owner, fullname, action, failed, started](engine::IoResult<std::string> r) {
                                             if (!owner.Get()) return;
                                             if (!r.Ok()) {
                                                 if (failed) failed(r.Error());
                                                 return;
                                             }
                                             if (!action) return;
                                             auto* a = engine::App::Current();
                                             float took = a ? static_cast<float>(a->time().realtimeSinceStartup - started) : 0;
                                             action(fullname, std::any(r.Value()), took, std::any());
                                         });
    }
}

void Tool::LeaveAccount() {
    // The loop walks the list itself, not a copy, so a listener must not add or remove entries
    // while it is called.
    for (const auto& listener : LeavingAccount)
        if (listener) listener();
}

// The order matters. Listeners are told first, while the login data is still there and the
// components still run; then the data is cleared if asked for, the framework is shut down and the
// login scene is loaded. Without clearData the stored login stays.
void Tool::JumpToLoginPage(bool clearData) {
    LeaveAccount();
    if (clearData && ClearUserLoginData) ClearUserLoginData();
    if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
    if (auto* app = engine::App::Current()) app->Scenes().LoadScene("Login");
}

// Asks for the newest version through the SelectVersion hook. On success the user sees a toast and
// the download address is opened; on failure the message itself is the toast. The text is captured
// by value, because the answer may come after this function has returned.
void Tool::AppUpdateVer() {
    std::string text = GameEntry::GetLocalText("New version found");
    if (!SelectVersion) return;
    SelectVersion(
        [text](const std::string& androidUrl) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(text);
            if (OpenURL) OpenURL(androidUrl);
        },
        [](const std::string& msg) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(msg);
        });
}

// Writing no rows leaves a workbook with one empty sheet. As with WriteExcel, nullopt means
// success and a string holds the error.
std::optional<std::string> Tool::CreateExcel(const std::string& filePath, const std::string& workSheetName) {
    return WriteExcel(filePath, workSheetName, {});
}

std::optional<std::string> Tool::WriteExcel(const std::string& filePath, const std::string& workSheetName,
                                            const std::vector<std::pair<std::string, std::string>>& data) {
    lxw_workbook* workbook = workbook_new(filePath.c_str());
    if (!workbook) return "cannot create workbook " + filePath;
    // A null name lets the library pick its default sheet name.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, workSheetName.empty() ? nullptr : workSheetName.c_str());
    std::optional<std::string> error;
    if (!sheet) error = "cannot add sheet " + workSheetName;
    // Testing the sheet here instead of returning early makes sure workbook_close is still
    // reached. Pairs go to rows from the top without a header, the first part in column 0 and the
    // second in column 1.
    for (size_t i = 0; sheet && i < data.size(); ++i) {
        auto row = static_cast<lxw_row_t>(i);
        worksheet_write_string(sheet, row, 0, data[i].first.c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, data[i].second.c_str(), nullptr);
    }
    lxw_error closed = workbook_close(workbook);  // frees the workbook on every path
    // An earlier error is kept, since it names the cause better than a failed save after it.
    if (!error && closed != LXW_NO_ERROR) error = std::string("cannot save workbook: ") + lxw_strerror(closed);
    return error;
}

// Writes each pair as "key;value;" on its own line, unquoted, with no line break after the last
// one. Binary mode keeps "\n" as a single byte on every platform, and an existing file is
// replaced.
bool Tool::DictionaryToCSV(const std::vector<std::pair<std::string, std::string>>& data, const std::string& pathToCsv) {
    std::ofstream out(pathToCsv, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) out << "\n";
        out << data[i].first << ";" << data[i].second << ";";
    }
    // A stream stays in its failed state once a write fails, so this one check covers the whole
    // loop.
    return static_cast<bool>(out);
}

}  // namespace Brakmoor
