// Deep links into the running app: DeepLinkManager reads the link, and every
// page code's handler reads its parameters and the server replies it asks
// for. The input is the link, then a NUL, then the reply body every request
// gets (none: an empty success).

#include "FuzzInput.h"
#include "ShellHarness.h"
#include "engine/core/GameObject.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "shell/deeplink/DeepLinkManager.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

struct Harness {
    fuzz::ShellHarness shell{testing_support::DeepLinkPagePaths()};
    std::shared_ptr<platform::ScriptedDeepLinkSource> source = std::make_shared<platform::ScriptedDeepLinkSource>();
    Harness() {
        DeepLinkManager::ResetForTests();
        platform::SetDeepLinks(source);
        AddDeepLinkComponents(*engine::GameObject::Create("DeepLinks"));
        DeepLinkManager::HomeViewIsOpen = true;
        shell.h.RunFor(0.5);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& harness = *new Harness;
    fuzz::FuzzInput in(data, size);
    std::string link = in.Piece();
    std::string reply = in.Rest();
    harness.shell.http.body = reply.empty() ? fuzz::ShellHarness::kEmptySuccess : reply;
    (void)DeepLinkManager::UnEscapeURL(link);
    harness.source->Arrive(link);
    harness.shell.Settle(6);
    harness.shell.CloseEverything();
    return 0;
}
