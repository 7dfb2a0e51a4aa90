/*
 * Checks which source decides the data folder and how temporary folders stack on top of it. The
 * fixture records three environment variables before each test and puts them back afterwards, so
 * the tests may change them freely. The path set by code is separate from those variables, so each
 * test that sets it also clears it at its end.
 */
#include "engine/io/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>
#include <optional>
#include <string>

namespace engine {
namespace {

// Saves and restores the environment variables the data folder reads.
class DataFolderEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty optional marks a variable that was not set, which differs from one set to
            // an empty string.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    static constexpr const char* kNames[] = {"MORVEXA_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderEnv, ChoosesSetterThenEnvironmentThenXdgThenHome) {
    // Starts from the weakest source and adds stronger ones while the weaker stay set, so each
    // check shows that the new one wins.
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("MORVEXA_DATA_DIR");
    EXPECT_EQ(DataFolder::Path(), "/home/someone/.local/share/morvexa");
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(DataFolder::Path(), "/xdg/morvexa");
    setenv("MORVEXA_DATA_DIR", "/custom/data", 1);
    EXPECT_EQ(DataFolder::Path(), "/custom/data");
    DataFolder::SetPath("/set/by/code");
    EXPECT_EQ(DataFolder::Path(), "/set/by/code");
    EXPECT_EQ(DataFolder::File("a/b.png"), "/set/by/code/a/b.png");
    DataFolder::ClearPath();
    EXPECT_EQ(DataFolder::Path(), "/custom/data");
}

TEST_F(DataFolderEnv, TempDataFolderIsFreshAndRestoresTheOverride) {
    DataFolder::SetPath("/outer");
    std::filesystem::path inner;
    {
        TempDataFolder temp;
        inner = temp.Path();
        EXPECT_EQ(DataFolder::Path(), inner);
        EXPECT_TRUE(std::filesystem::is_empty(inner));
        {
            // The inner folder takes over while it lives. Leaving its scope must bring back the
            // first temporary folder, not the "/outer" path beneath it.
            TempDataFolder nested;
            EXPECT_NE(nested.Path(), inner);
            EXPECT_EQ(DataFolder::Path(), nested.Path());
        }
        EXPECT_EQ(DataFolder::Path(), inner);
        std::ofstream(temp.File("x.txt")) << "x";
        EXPECT_TRUE(DataFolder::Ensure());
    }
    // The folder goes although a file was written into it, so removal has to be recursive.
    EXPECT_FALSE(std::filesystem::exists(inner));
    EXPECT_EQ(DataFolder::Path(), "/outer");
    DataFolder::ClearPath();
}

}  // namespace
}  // namespace engine
