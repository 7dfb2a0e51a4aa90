#pragma once

// The platform a member runs on, written as its user attribute
// "DevicePlatform" in decimal. A desktop build is None: the battle tiles
// treat every platform but the two phones alike.
enum class RTMDevicePlatform : int { None = 0, Android = 1, IOS = 2, Windows = 3, Mac = 4 };
