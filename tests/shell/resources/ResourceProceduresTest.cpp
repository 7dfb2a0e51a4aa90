/*
 * Runs the resource update chain, from the splash through the version check and the resource check
 * to the downloads, against an HTTP server started inside the test. Boot starts that server on a
 * temporary folder, writes a build info file that points to it and connects one HTTP client to the
 * framework's components. ReachAndSettle then pumps the app until a given procedure is current and
 * its requests have ended, after which the tests read the procedure's fields. TearDown takes the
 * client out before it stops the server. The last test does without all this and gives an updater
 * a list file directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "framework/BaseComponent.h"
#include "framework/Framework.h"
#include "framework/ProcedureComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/WebRequestComponent.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/network/NetworkReachability.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/ResourceRoutes.h"
#include "shell/BuiltinDataComponent.h"
#include "shell/resources/HttpResourceUpdater.h"
#include "shell/resources/ResourceProcedures.h"
#include "support/HeadlessApp.h"

namespace {

class ResourceProceduresTest : public ::testing::Test {
protected:
    // Starts the resource server and the login scene's chain with `mode`.
    void Boot(fw::ResourceMode mode, servers::ResourceRoutesOptions options = {},
              std::string versionPath = "/resources/{0}/version.json") {
        std::filesystem::create_directories(serverFiles.Path());
        options.folder = serverFiles.Path();
        server = std::make_unique<servers::BackendServer>();
        servers::RegisterResourceRoutes(*server, options);
        std::string error;
        // The server has to be up before the build info is written, since that file contains its
        // BaseUrl. A fatal check in a helper leaves just the helper, so the test itself goes on
        // and TearDown may meet members that are still empty.
        ASSERT_TRUE(server->Start(&error)) << error;

        std::filesystem::create_directories(assets.Path() / "config");
        std::ofstream(assets.Path() / "config/build_info.json")
            << R"({"GameVersion":"1.0.0","InternalGameVersion":1,"CheckVersionUrl":")" << server->BaseUrl()
            << versionPath << R"("})";
        // Must come before InitBuildInfo, which gets the build info written above through this
        // root.
        engine::Resources::SetDefaultRoot(assets.Path());

        auto* root = fw::BuildFramework();
        auto* builtin = engine::GameObject::Create("Builtin Data", root)->AddComponent<BuiltinDataComponent>();
        builtin->InitBuildInfo();
        auto* procedures = fw::FindFrameworkComponent<fw::ProcedureComponent>(root);
        AddResourceProcedures(*procedures);
        procedures->SetEntrance<ProcedureSplash>();
        // The updater and the web requests share this client, so its PendingCount covers the
        // traffic of the whole chain. ReachAndSettle relies on that.
        client = std::make_shared<platform::CurlHttpClient>(h.app().Queue());
        resource = fw::FindFrameworkComponent<fw::ResourceComponent>(root);
        resource->SetResourceMode(mode);
        HttpResourceUpdater::Options u;
        u.folder = h.dataFolder() / "resources";
        u.client = client;
        // A function instead of a string, because the prefix is still empty here; the version
        // check sets it later, and the updater has to ask for the current value.
        u.prefix = [this] { return resource->UpdatePrefixUri(); };
        updater = std::make_shared<HttpResourceUpdater>(u);
        resource->SetUpdater(updater);
        web = fw::FindFrameworkComponent<fw::WebRequestComponent>(root);
        web->SetTransport(HttpWebRequestTransport(client));
        this->procedures = procedures;
    }

    void TearDown() override {
        // The override and the default root outlast a test, so they are reset even if Boot stopped
        // early.
        platform::SetNetworkReachabilityOverride(std::nullopt);
        engine::Resources::SetDefaultRoot({});
        // Drop the client (and its open connections) before the server stops.
        if (resource) resource->SetUpdater(nullptr);
        // The components hold the updater and the transport, and through them the client.
        // Resetting the fixture's own pointers alone would not let it go.
        if (web) web->SetTransport(nullptr);
        updater.reset();
        client.reset();
        if (server) server->Stop();
    }

    void WriteServerFile(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the bytes as given, so the lengths and hashes are those of the test's
        // data. The temporary stream closes at the end of the statement, which leaves the file
        // complete on return.
        std::ofstream(serverFiles.Path() / name, std::ios::binary) << bytes;
    }

    template <class P>
    bool ReachAndSettle(double wallSeconds = 20) {
        // The limit is in wall time, because real sockets answer in real time whatever the app's
        // virtual clock shows.
        bool ok = h.PumpUntil([this] { return procedures->IsCurrent<P>(); }, wallSeconds);
        // Let the requests of that procedure end too.
        h.PumpUntil([this] { return client->PendingCount() == 0; }, wallSeconds);
        for (int i = 0; i < 5; ++i) h.Step();
        // Asked a second time after the extra steps: if the chain has moved on from P, the result
        // is false. A test that expects it to stop at P cannot pass by catching it on the way
        // through.
        return ok && procedures->IsCurrent<P>();
    }

    // Declared first and so destroyed last, because the client is built on its app's queue.
    testing_support::HeadlessApp h;
    engine::TempDataFolder serverFiles, assets;
    std::unique_ptr<servers::BackendServer> server;
    std::shared_ptr<platform::CurlHttpClient> client;
    std::shared_ptr<HttpResourceUpdater> updater;
    // These three belong to the framework's object tree and are not deleted here. They stay null
    // until Boot has found them.
    fw::ResourceComponent* resource = nullptr;
    fw::WebRequestComponent* web = nullptr;
    fw::ProcedureComponent* procedures = nullptr;
};

TEST_F(ResourceProceduresTest, PackageModeStaysInTheSplash) {
    Boot(fw::ResourceMode::Package);
    // A fixed wait, since the expected outcome is that the chain does not move.
    h.RunFor(2);
    EXPECT_TRUE(procedures->IsCurrent<ProcedureSplash>());
    EXPECT_EQ(client->PendingCount(), 0u);
    EXPECT_TRUE(resource->UpdatePrefixUri().empty());
}

TEST_F(ResourceProceduresTest, AnOutOfDateListIsFetchedAndEveryResourceDownloadedAndChecked) {
    WriteServerFile("a.txt", "alpha");
    WriteServerFile("b.bin", std::string(5000, 'b'));
    // Fixes the network type, which would otherwise depend on the machine running the test; on a
    // carrier network the downloads would not start.
    platform::SetNetworkReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Boot(fw::ResourceMode::Updatable);
    ASSERT_TRUE(ReachAndSettle<ProcedureUpdateResources>());
    EXPECT_EQ(resource->UpdatePrefixUri(), server->BaseUrl() + "/resources/Linux/files");
    EXPECT_FALSE(procedures->Owner().HasData("VersionListLength")) << "the receiver takes its values";
    auto* update = procedures->GetProcedure<ProcedureUpdateResources>();
    EXPECT_EQ(update->m_UpdateCount, 2);
    // "alpha" has 5 bytes, and 5 + 5000 = 5005: the compressed lengths in the list equal the plain
    // file sizes here.
    EXPECT_EQ(update->m_UpdateTotalCompressedLength, 5005);
    EXPECT_TRUE(update->m_UpdateResourcesComplete);
    EXPECT_EQ(update->m_UpdateSuccessCount, 2);
    ASSERT_EQ(update->m_UpdateLengthData.size(), 2u);
    EXPECT_EQ(update->m_UpdateLengthData[1].Length, 5000);
    std::ifstream in(updater->ResourceFile("a.txt"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "alpha");
    EXPECT_TRUE(procedures->IsCurrent<ProcedureUpdateResources>()) << "the end of the chain";
}

TEST_F(ResourceProceduresTest, AnUpToDateCopyStopsAtTheResourceCheck) {
    WriteServerFile("a.txt", "alpha");
    Boot(fw::ResourceMode::Updatable);
    ASSERT_TRUE(ReachAndSettle<ProcedureUpdateResources>());
    // The next run of the chain finds everything in place.
    procedures->Owner().ChangeState(std::type_index(typeid(ProcedureCheckVersion)));
    // The first run passed through this procedure on its way to the downloads. With the files now
    // in place it has to remain there, which the repeated check in ReachAndSettle and the extra
    // second below confirm.
    ASSERT_TRUE(ReachAndSettle<ProcedureCheckResources>());
    auto* check = procedures->GetProcedure<ProcedureCheckResources>();
    EXPECT_TRUE(check->m_CheckResourcesComplete);
    EXPECT_FALSE(check->m_NeedUpdateResources);
    h.RunFor(1);
    EXPECT_TRUE(procedures->IsCurrent<ProcedureCheckResources>());
}

TEST_F(ResourceProceduresTest, AForcedUpdateSetsNoPrefixAndGoesNoFurther) {
    servers::ResourceRoutesOptions options;
    options.forceUpdateGame = true;
    Boot(fw::ResourceMode::Updatable, options);
    ASSERT_TRUE(ReachAndSettle<ProcedureCheckVersion>());
    h.RunFor(1);
    EXPECT_TRUE(procedures->IsCurrent<ProcedureCheckVersion>());
    // With an empty prefix the updater has no base to download from, so the old game cannot fetch
    // resources meant for a newer one.
    EXPECT_TRUE(resource->UpdatePrefixUri().empty());
}

TEST_F(ResourceProceduresTest, BackslashesBecomeSlashesAndOnlySafeDownloadBasesAreTaken) {
    {
        servers::ResourceRoutesOptions options;
        options.updatePrefixUri = "https://cdn.example.org\\res\\Linux";
        Boot(fw::ResourceMode::Updatable, options);
        // Waits for the flag instead of a current procedure, because the chain may already have
        // moved on once the check is complete. The prefix is all that matters here; nothing is
        // served at that host.
        h.PumpUntil([this] { return procedures->GetProcedure<ProcedureCheckVersion>()->m_CheckVersionComplete; }, 20);
        EXPECT_EQ(resource->UpdatePrefixUri(), "https://cdn.example.org/res/Linux");
    }
    // Plain http is accepted for this machine alone, and the host has to match as a whole. A
    // loopback address at the start of a longer domain name, or before an @ where it is merely the
    // user part, leads elsewhere. A port containing a letter is refused too, as are the file and
    // ftp schemes.
    for (const char* base : {"http://cdn.example.org/res", "file:///etc", "ftp://127.0.0.1/x", "http://127.0.0.1.evil.org/",
                             "http://127.0.0.1:1@evil.example/", "http://[::1]@evil.example/", "http://localhost:80x/"})
        EXPECT_FALSE(ProcedureCheckVersion::IsAllowedDownloadBase(base)) << base;
    // With https the host may be anywhere; with http the loopback names pass, with or without a
    // port.
    for (const char* base : {"https://cdn.example.org/res", "http://127.0.0.1:8080/res", "http://localhost/x",
                             "http://[::1]:9/x"})
        EXPECT_TRUE(ProcedureCheckVersion::IsAllowedDownloadBase(base)) << base;
}

TEST_F(ResourceProceduresTest, APlainHttpDownloadBaseElsewhereIsRefused) {
    servers::ResourceRoutesOptions options;
    options.updatePrefixUri = "http://cdn.example.org/res";
    Boot(fw::ResourceMode::Updatable, options);
    ASSERT_TRUE(ReachAndSettle<ProcedureCheckVersion>());
    EXPECT_TRUE(resource->UpdatePrefixUri().empty());
    // The answer did arrive, but a refused base leaves the check incomplete, and that keeps the
    // chain from going on without a prefix.
    EXPECT_FALSE(procedures->GetProcedure<ProcedureCheckVersion>()->m_CheckVersionComplete);
}

TEST_F(ResourceProceduresTest, AResourceWhoseHashDoesNotMatchIsNotKeptAndLeavesTheProgressList) {
    WriteServerFile("good.txt", "good");
    WriteServerFile("bad.txt", "original");
    servers::ResourceRoutesOptions options;
    options.tamper = [](const std::string& name, std::string& bytes) {
        if (name == "bad.txt") bytes = "tampered";  // same length, other hash
    };
    platform::SetNetworkReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Boot(fw::ResourceMode::Updatable, options);
    ASSERT_TRUE(ReachAndSettle<ProcedureUpdateResources>());
    auto* update = procedures->GetProcedure<ProcedureUpdateResources>();
    // An armed retry marks the end of the round in which one file failed. Before that, the counts
    // below could still change.
    h.PumpUntil([&] { return update->m_Retry.Armed(); }, 20);
    EXPECT_FALSE(update->m_UpdateResourcesComplete);
    EXPECT_EQ(update->m_UpdateSuccessCount, 1);
    // The failed entry is taken out, so its bytes no longer count as progress. The file must not
    // stay on disk either, where a later check could find it.
    ASSERT_EQ(update->m_UpdateLengthData.size(), 1u);
    EXPECT_EQ(update->m_UpdateLengthData[0].Name, "good.txt");
    EXPECT_FALSE(std::filesystem::exists(updater->ResourceFile("bad.txt")));
    EXPECT_TRUE(std::filesystem::exists(updater->ResourceFile("good.txt")));
}

TEST_F(ResourceProceduresTest, NothingDownloadsOnTheCarrierNetwork) {
    WriteServerFile("a.txt", "alpha");
    platform::SetNetworkReachabilityOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    Boot(fw::ResourceMode::Updatable);
    ASSERT_TRUE(ReachAndSettle<ProcedureUpdateResources>());
    auto* update = procedures->GetProcedure<ProcedureUpdateResources>();
    // The chain does reach the download procedure and holds back there, so this flag, not the
    // current procedure, shows that no download began.
    EXPECT_FALSE(update->m_Started);
    EXPECT_FALSE(std::filesystem::exists(updater->ResourceFile("a.txt")));
}

TEST_F(ResourceProceduresTest, AServerThatDoesNotAnswerIsAskedAgainLaterAndLonger) {
    // The server runs, but there is no version file at this path, so the version request fails
    // each time.
    Boot(fw::ResourceMode::Updatable, {}, "/resources/{0}/missing.json");
    auto* check = procedures->GetProcedure<ProcedureCheckVersion>();
    ASSERT_TRUE(h.PumpUntil([&] { return check->m_Retry.Armed(); }, 20));
    EXPECT_FLOAT_EQ(check->m_Retry.Current(), RetryDelay::First);
    h.RunFor(RetryDelay::First + 0.1);  // the virtual clock: the retry goes out
    // Real time first brings the failed answer, then virtual time runs out the delay. A value
    // above First proves that a second request failed, not that the first delay is still armed.
    ASSERT_TRUE(h.PumpUntil([&] { return check->m_Retry.Armed() && check->m_Retry.Current() > RetryDelay::First; }, 20));
    EXPECT_FLOAT_EQ(check->m_Retry.Current(), 2 * RetryDelay::First);
    EXPECT_TRUE(procedures->IsCurrent<ProcedureCheckVersion>());

    RetryDelay d;
    // The first Arm gives First, and nine doublings would make it 512 times as long, so the cap
    // has to hold.
    for (int i = 0; i < 10; ++i) d.Arm();
    EXPECT_FLOAT_EQ(d.Current(), RetryDelay::Max);
}

}  // namespace

TEST(HttpResourceUpdaterTest, ListedLengthsAddingUpPastAnySizeGiveTheLargestTotal) {
    engine::TempDataFolder folder;
    HttpResourceUpdater::Options options;
    // No client and no prefix are set: CheckResources works from the list file in this folder
    // alone.
    options.folder = folder.Path();
    HttpResourceUpdater updater(options);
    std::ofstream(updater.VersionListFile()) << R"({"InternalResourceVersion":1,"Resources":[)"
                                                R"({"Name":"a","Length":9223372036854775807,"HashCode":0},)"
                                                R"({"Name":"b","Length":9223372036854775807,"HashCode":0}]})";
    int count = 0;
    long total = 0;
    // The two locals are read right after this call, so the callback has to run before it returns.
    updater.CheckResources([&](int, int, int updateCount, long length, long) {
        count = updateCount;
        total = length;
    });
    EXPECT_EQ(count, 2);
    // Each length is the largest signed 64-bit value. Their sum does not fit, and a wrapped one
    // would come out as -2, so the total has to stop at the limit.
    EXPECT_EQ(total, std::numeric_limits<long>::max());
}
