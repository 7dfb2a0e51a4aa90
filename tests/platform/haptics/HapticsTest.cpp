/*
 * Checks that haptic requests go to whichever service was installed last, and that installing null
 * brings a desktop service back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/haptics/Haptics.h"

using namespace platform::haptics;

TEST(Haptics, ServiceIsDesktopUntilReplacedAndNullPutsItBack) {
    // Puts the shared service into a known state, whatever ran before.
    SetService(nullptr);
    auto desktop = std::dynamic_pointer_cast<DesktopHaptics>(Service());
    ASSERT_NE(desktop, nullptr);
    EXPECT_FALSE(desktop->HapticsSupported());
    Haptic(HapticTypes::Success);
    EXPECT_EQ(desktop->requestCount(), 1);

    auto fake = std::make_shared<RecordingHaptics>();
    SetService(fake);
    Haptic(HapticTypes::LightImpact, true);
    Haptic(HapticTypes::Success);
    ASSERT_EQ(fake->count(), 2u);
    EXPECT_EQ(fake->requests()[0].type, HapticTypes::LightImpact);
    EXPECT_TRUE(fake->requests()[0].allowFallbackVibration);
    EXPECT_FALSE(fake->requests()[1].allowFallbackVibration);
    EXPECT_EQ(fake->count(HapticTypes::Success), 1u);
    // Still 1: both later requests reached the fake alone.
    EXPECT_EQ(desktop->requestCount(), 1);

    // Also keeps the fake from staying installed for later tests.
    SetService(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopHaptics>(Service()), nullptr);
    Haptic(HapticTypes::Warning);
    EXPECT_EQ(fake->count(), 2u);
}
