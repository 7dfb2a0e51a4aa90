#pragma once

#include <any>
#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/records/RecordStatsRecords.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/media/Texture.h"

namespace engine {
class Sprite;
}

namespace Brakmoor {

using DateTime = std::chrono::local_seconds;

// A record of a chart series; nothing fills or reads it.
struct SimpleRowsData {
    DateTime startTime{};
    DateTime endTime{};
    std::string name;
    float data = 0;
};

// The app's static utilities: no state of their own.
class Tool {
public:
    // One information line: "<color=#RRGGBBAA>" + message + "</color>".
    static void Log(const std::string& message, engine::Color color);
    static std::string ColorTag(engine::Color color);

    // "0" for a null or empty text, else the text unchanged.
    static std::string EmptyStringToZeroNumber(const std::string* str);
    static std::string EmptyStringToZeroNumber(const std::string& str) { return EmptyStringToZeroNumber(&str); }

    // Forever: call the action, wait `intervalTime` seconds.
    static engine::Routine LoopTransfer(float intervalTime, std::function<void()> action);

    // Calorie chart buckets.
    static std::vector<backend::RowsItem> CreateRowsData(const std::vector<backend::RowsItem>& rowsItems,
                                                        DateTime startTime, DateTime endTime,
                                                        const std::string& dateType, const std::string& format);
    static std::vector<backend::RowsItem> CreateNullRows_Day(DateTime startTime, DateTime endTime);
    static std::vector<backend::RowsItem> CreateNullRows_Week(DateTime startTime, DateTime endTime);
    static std::vector<backend::RowsItem> CreateNullRows_Month(DateTime startTime, DateTime endTime);
    static std::vector<backend::RowsItem> CreateNullRows_Year(DateTime startTime, DateTime endTime);
    static std::vector<backend::RowsItem>& ReplaceRows(std::vector<backend::RowsItem>& current,
                                                       const std::vector<backend::RowsItem>& fusion,
                                                       DateTime startTime, const std::string& format);
    // The bucket of a server row; -1 when its text does not parse.
    static int CalculationIndex(const backend::RowsItem& rowsItem, DateTime startTime, const std::string& format);
    static std::vector<backend::RowsItem> ChangeChartData(const std::vector<backend::RowsItem>& items);

    // Server dates and year-weeks. Formats use the letters yyyy MM dd HH mm ss
    // (anything else is literal); none when the text does not match exactly.
    static std::optional<DateTime> ServerDataToDataTime(const std::string& data, const std::string& dataType);
    static std::optional<DateTime> GetWeekStartTime(const std::string& yearWeek);
    static std::optional<DateTime> GetWeekEndTime(const std::string& yearWeek);
    static std::optional<std::string> ServerDataToDataTime_Week(const std::string& data);
    static int DateTimeToDays(DateTime date);
    // Week number with weeks starting on Sunday and week 1 holding 1 January.
    static int WeekOfYear(DateTime dt);
    static std::string FormatDate(DateTime t, const std::string& format);

    // Calories as food: a count and a singular food name.
    static void Calories2Food(int calories, std::string& foodName, int& foodQuantity);
    static std::string GetFoodTextureAsset(const std::string& assetName);
    // The plural display word of a food name ("egg" -> "Eggs").
    static std::string FoodDisplayName(const std::string& foodName);

    // A sprite over the whole texture, pivot at the lower-left corner.
    static std::shared_ptr<engine::Sprite> Texture2DToSprite(const engine::TexturePtr& tex);
    // Calories as food with the food's picture, which arrives later through
    // `sprite`; the count and plural name are set before the call returns.
    // `failed` (ours, optional) hears about a picture that did not load, so a
    // caller waiting for the picture can go on without it.
    static void Calories2FoodSprite(int calories, int& foodQuantity, std::string& foodName,
                                    std::function<void(std::shared_ptr<engine::Sprite>)> sprite,
                                    std::function<void(const std::string& error)> failed = nullptr);

    // Loads an asset ("Assets/..." paths name files of the asset folder)
    // through the framework's resource component; the action gets (name,
    // asset, duration, user data): an engine::TemplateAsset for a registered
    // object template, a TexturePtr for pictures, a shared_ptr<AudioClip>
    // for ".ogg" sounds, the text otherwise. A
    // failed load calls nothing.
    using LoadAssetAction = std::function<void(const std::string& assetName, const std::any& asset, float duration,
                                               const std::any& userData)>;
    // `failed` (ours, optional) hears about a load that did not work.
    static void LoadAssest(const std::string& fullname, LoadAssetAction action,
                           std::function<void(const std::string& error)> failed = nullptr);

    // Clears the login record when asked, shuts the framework down and
    // loads "Login".
    static void JumpToLoginPage(bool clearData);
    // Run first by JumpToLoginPage (and by every other way out of the
    // account): what belongs to the signed-in user on this machine, such as
    // the push alias, is let go here.
    static inline std::vector<std::function<void()>> LeavingAccount;
    static void LeaveAccount();
    // The new-version pop-up's update button.
    static void AppUpdateVer();
    // Seams the areas above plug in: the user data store's clear, the
    // server's version call (ok gets the store URL) and the URL opener.
    static inline std::function<void()> ClearUserLoginData;
    static inline std::function<void(std::function<void(const std::string& androidUrl)> ok,
                                     std::function<void(const std::string& msg)> fail)>
        SelectVersion;
    static inline std::function<void(const std::string& url)> OpenURL;

    // Spreadsheet and CSV export. A workbook is written whole: writing to an
    // existing file rewrites it with the one sheet. Errors come back as text.
    static std::optional<std::string> CreateExcel(const std::string& filePath, const std::string& workSheetName);
    static std::optional<std::string> WriteExcel(const std::string& filePath, const std::string& workSheetName,
                                                 const std::vector<std::pair<std::string, std::string>>& data);
    static bool DictionaryToCSV(const std::vector<std::pair<std::string, std::string>>& data,
                                const std::string& pathToCsv);
};

}  // namespace Brakmoor
