#pragma once

#include <string>
#include <vector>

#include "support/HeadlessApp.h"

namespace testing_support {

// The shell's page machinery on a headless app: the pop-up templates, the
// framework with the shell's UI component, the page stack, a camera, the
// published GameEntry components and the page group. Runs one frame.
// Register page templates before calling it.
void BootShellUI(HeadlessApp& h);

// Every page a deep link's handler can open, for tests that stand in for
// the pages later issues build.
const std::vector<std::string>& DeepLinkPagePaths();

}  // namespace testing_support
