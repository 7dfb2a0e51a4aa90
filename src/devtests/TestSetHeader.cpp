/*
 * Copies one stored setting into Token on Awake; without a setting component Token stays
 * unchanged.
 */
#include "devtests/TestSetHeader.h"

#include "framework/SettingComponent.h"
#include "framework/Framework.h"

namespace devtests {

void TestSetHeader::Awake() {
    if (auto* setting = fw::Registry::Get<fw::SettingComponent>()) Token = setting->GetString(kSettingKey, "");
}

}  // namespace devtests
