#pragma once

#include <memory>
#include <string>

#include "framework/FrameworkComponent.h"

// The build information, read from a JSON text asset.
struct BuildInfo {
    std::string GameVersion;
    int InternalGameVersion = 0;
    std::string CheckVersionUrl;  // "{0}" is the platform name
    std::string WindowsAppUrl;
    std::string MacOSAppUrl;
    std::string IOSAppUrl;
    std::string AndroidAppUrl;
};

class BuiltinDataComponent : public fw::FrameworkComponent {
public:
    // The text asset of the build information (scene data).
    std::string m_BuildInfoTextAsset = "config/build_info.json";

    const BuildInfo* GetBuildInfo() const { return m_BuildInfo.get(); }
    // A missing or empty asset leaves the previous BuildInfo.
    void InitBuildInfo();

private:
    std::unique_ptr<BuildInfo> m_BuildInfo;
};
