/*
 * Creates the component before and after a token is stored in the settings, and checks which value
 * it holds and that the log never shows it.
 */
#include <gtest/gtest.h>

#include "devtests/TestSetHeader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "support/HeadlessApp.h"

namespace {

TEST(TestSetHeaderTest, TheTokenIsASettingEmptyByDefaultAndNeverLogged) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    // Capturing starts before either component exists, so lines logged during their creation are
    // searched too.
    engine::LogCapture log;
    auto* empty = engine::GameObject::Create("Empty")->AddComponent<devtests::TestSetHeader>();
    EXPECT_EQ(empty->Token, "") << "no token is built in";

    const std::string token = "0123456789abcdef0123456789abcdef";
    // Stored before the component is created, so it is there whenever the component reads it.
    testing_support::HeadlessApp::Setting()->SetString(devtests::TestSetHeader::kSettingKey, token);
    auto* holder = engine::GameObject::Create("Holder")->AddComponent<devtests::TestSetHeader>();
    h.Step();
    EXPECT_EQ(holder->Token, token);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

}  // namespace
