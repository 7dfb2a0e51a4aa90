/*
 * Checks that a key-value store keeps typed values across reopening, holds its changes in memory
 * until Save, and treats damaged or unreadable files with care. Most tests write through one
 * store, let its scope end, and read through a second one on the same file, so the values must
 * really have come from disk. Each test works in a temporary data folder of its own. The damage
 * tests prepare the file's bytes themselves and compare them before and after a save.
 */
#include "engine/io/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"

namespace engine {
namespace {

// Read in binary so that the bytes can be compared exactly. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    // Declared before file_, which is initialised from it. Members are built in this order, so
    // swapping the two would use the folder before it exists.
    TempDataFolder folder_;
    std::filesystem::path file_ = folder_.File("prefs.sqlite");
};

TEST_F(KeyValueStoreTest, ReopenReadsBackEveryTypeAsSaved) {
    // The length is given because a plain literal would end at the zero byte and leave only "a".
    const std::string withNul("a\0b", 3);
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(file_));
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetFloat("f", -3.25f);
        store.SetFloat("inf", std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetBool("yes", true);
        store.SetBool("no", false);
        store.SetString("empty", "");
        store.SetString("text", "Grüße 你好 🏃\nline two");
        store.SetString("nul", withNul);
        store.SetString("json", R"({"a":[1,2]})");
        // The same key is written again with another type. The later value has to replace the
        // number and not stand beside it.
        store.SetInt("replaced", 1);
        store.SetString("replaced", "now text");
        ASSERT_TRUE(store.Save());
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    EXPECT_EQ(store.GetFloat("f"), -3.25f);
    EXPECT_EQ(store.GetFloat("inf"), std::numeric_limits<float>::infinity());
    // The fallback is an ordinary number, so a lost value would show. NaN never equals itself,
    // hence isnan.
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
    EXPECT_TRUE(store.GetBool("yes"));
    EXPECT_FALSE(store.GetBool("no", true));
    EXPECT_TRUE(store.HasKey("empty"));
    // A fallback other than the stored value tells an empty string that was saved from a key that
    // is absent.
    EXPECT_EQ(store.GetString("empty", "fallback"), "");
    EXPECT_EQ(store.GetString("text"), "Grüße 你好 🏃\nline two");
    EXPECT_EQ(store.GetString("nul"), withNul);
    EXPECT_EQ(store.GetString("json"), R"({"a":[1,2]})");
    EXPECT_EQ(store.GetString("replaced"), "now text");
    // Filling the store from the file does not count as a change.
    EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST_F(KeyValueStoreTest, AbsentKeysAndOtherTypesGiveTheFallback) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("n", 5);
    store.SetBool("b", true);
    store.SetString("s", "12");
    // Getters do not convert: the int 5 is not read as text, float or bool, the bool is not read
    // as 1, and "12" is not parsed as a number.
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetString("n", "x"), "x");
    EXPECT_EQ(store.GetInt("b", -1), -1);
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetFloat("n", 0.5f), 0.5f);
    EXPECT_FALSE(store.GetBool("n"));
    EXPECT_FALSE(store.HasKey("missing"));
}

TEST_F(KeyValueStoreTest, WritesAreHeldUntilSave) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(file_));
        store.SetInt("kept", 1);
        store.SetString("doomed", "x");
        ASSERT_TRUE(store.Save());
        // After the save there is one change of each kind: a replaced value, a new key and a
        // deleted key. None of them may reach the file.
        store.SetInt("kept", 2);
        store.SetInt("unsaved", 3);
        store.DeleteKey("doomed");
        EXPECT_TRUE(store.HasUnsavedChanges());
        // Readers see the held values at once.
        EXPECT_EQ(store.GetInt("kept"), 2);
        EXPECT_FALSE(store.HasKey("doomed"));
    }  // destroyed without Save
    KeyValueStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("kept"), 1);
    EXPECT_FALSE(store.HasKey("unsaved"));
    EXPECT_EQ(store.GetString("doomed"), "x");
}

TEST_F(KeyValueStoreTest, DeletesAreSavedToo) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(file_));
        for (const char* key : {"a", "b", "c"}) store.SetInt(key, 1);
        ASSERT_TRUE(store.Save());
        store.DeleteKey("b");
        // The deletion is the only change since the last save, so it alone has to be enough to
        // make Save write.
        ASSERT_TRUE(store.Save());
    }
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(file_));
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        // The key set afterwards must survive, so the order of the two calls has to be kept when
        // saving.
        store.DeleteAll();
        store.SetInt("after", 9);
        ASSERT_TRUE(store.Save());
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("after"), 9);
}

TEST_F(KeyValueStoreTest, FailedSaveKeepsTheChangesHeld) {
    // A plain file in place of the parent folder makes the save fail whatever rights the user has.
    WriteFile(folder_.File("blocker"), "a file where a folder is needed");
    KeyValueStore store;
    ASSERT_TRUE(store.Open(folder_.File("blocker/prefs.sqlite")));  // nothing there yet: empty
    store.SetInt("n", 1);
    IoStatus saved = store.Save();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.Error().empty());
    // The changes stay marked as unsaved and readable, so a caller can try the save again.
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.GetInt("n"), 1);

    // A store that was never opened has no file to write to. It still accepts values, but Save
    // reports failure.
    KeyValueStore unopened;
    unopened.SetInt("n", 1);
    EXPECT_FALSE(unopened.Save());
}

TEST_F(KeyValueStoreTest, OpenInDataFolderUsesTheDataFolder) {
    KeyValueStore store;
    ASSERT_TRUE(store.OpenInDataFolder("engine.sqlite"));
    store.SetBool("x", true);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.FilePath(), folder_.File("engine.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(folder_.File("engine.sqlite")));
}

// Ways a store file turns out not to be one.
std::string Garbage(const std::filesystem::path&) { return std::string(5000, 'x') + "not a database"; }

// Makes a valid SQLite file that lacks the store's own table, so the file opens as a database and
// must be rejected by its content.
std::string OtherDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (id INTEGER, body TEXT); INSERT INTO notes VALUES (1, 'x')", nullptr, nullptr,
                 nullptr);
    // Closed before the file is read, so that what SQLite wrote is complete on disk.
    sqlite3_close(db);
    return ReadFile(file);
}

std::string ScribbledStore(const std::filesystem::path& file) {
    {
        KeyValueStore store;
        store.Open(file);
        // 400 values of 100 characters are 40,000 bytes, so the file reaches well past its first
        // 4096 bytes and there are rows to damage.
        for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
        store.Save();
    }
    std::string bytes = ReadFile(file);
    // Keep the header page, scribble over the pages that hold the rows.
    for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
    return bytes;
}

TEST_F(KeyValueStoreTest, DamagedFileIsReportedKeptAndReplacedOnlyBySave) {
    struct Case {
        const char* name;
        std::string (*make)(const std::filesystem::path&);
    };
    for (const Case& c : {Case{"garbage", Garbage}, Case{"other database", OtherDatabase},
                          Case{"scribbled store", ScribbledStore}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. Its good store would otherwise be opened by the next
        // make function, and its old ".damaged" copy could hide that no new one was written.
        std::filesystem::remove(file_);
        std::filesystem::remove(std::filesystem::path(file_.string() + ".damaged"));
        const std::string damaged = c.make(file_);
        // Garbage only returns its bytes, and ScribbledStore damages a copy in memory, so the
        // bytes still have to be put in place here.
        WriteFile(file_, damaged);

        LogCapture log;
        KeyValueStore store;
        IoStatus opened = store.Open(file_);
        EXPECT_FALSE(opened);
        EXPECT_NE(opened.Error().find("damaged"), std::string::npos) << opened.Error();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "prefs.sqlite"));
        // The scribbled store once held this key. A damaged file gives an empty store, not
        // whatever rows can still be read.
        EXPECT_FALSE(store.HasKey("key1"));

        // The store works in memory and leaves the file alone until saved.
        store.SetString("fresh", "value");
        EXPECT_EQ(store.GetString("fresh"), "value");
        EXPECT_EQ(ReadFile(file_), damaged);

        // The first save is the moment the damaged file is set aside under a new name and a fresh
        // one takes its place.
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadFile(file_.string() + ".damaged"), damaged);
        KeyValueStore reopened;
        ASSERT_TRUE(reopened.Open(file_));
        EXPECT_EQ(reopened.GetString("fresh"), "value");
    }
}

TEST_F(KeyValueStoreTest, UnreadableFileIsReportedAndNeverWrittenOver) {
    // Reading a folder as a file fails, but that does not prove any damage. Save therefore has to
    // refuse instead of moving it aside as it does with a damaged file.
    std::filesystem::create_directory(file_);  // a folder where the file should be
    KeyValueStore store;
    EXPECT_FALSE(store.Open(file_));
    store.SetInt("n", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(std::filesystem::is_directory(file_));
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".damaged"));
}

}  // namespace
}  // namespace engine
