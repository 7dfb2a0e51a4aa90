/*
 * Exercises the store against local settings alone, without a server: what it writes, what it
 * encrypts, and what it returns when a record is missing or damaged. Tests write through the
 * store, then read or damage the raw text under its setting key and look at it through the getters
 * again. Reload() swaps in a fresh component over the same settings, which separates what is
 * persisted from what is held in memory. Login and user records pass through SymmetryEncrypt, so
 * its current pass phrase is shared state that some tests change.
 */
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "UserDataFixture.h"

namespace userdata_test {
namespace {

using services::SymmetryEncrypt;

// The setting names of the two encrypted records. The tests use them to inspect or replace the
// stored text behind the store's back.
constexpr const char* kLoginKey = "UserInfoUserLoginData";
constexpr const char* kUserKey = "UserInfoUserInfoVO";

// Comparing against this works because the cipher gives the same output for the same text and pass
// phrase. It uses the phrase in force at the time of the call.
std::string Cipher(const std::string& plain) { return SymmetryEncrypt::Encrypto(plain).Value(); }

class UserDataStoreTest : public UserDataFixture {
protected:
    nlohmann::json Stored(const char* key) { return nlohmann::json::parse(Settings().GetString(key)); }

    static backend::UserLoginData Login(std::string token, std::string phone, std::string area, std::string version) {
        backend::UserLoginData d;
        d.token = std::move(token);
        d.phoneNumber = std::move(phone);
        d.phoneArea = std::move(area);
        d.version = std::move(version);
        return d;
    }

    // The values cover the special cases of the encryption: an empty realName, a birthday of "0",
    // a sex text with its marker, non-ASCII text, and plain numbers both inside and outside
    // userInfo.
    static backend::UserInfo SampleUser() {
        backend::UserInfo u;
        auto& i = u.data.userInfo;
        i.uuid = "u-42";
        i.userID = "10042";
        i.name = "Li Lei";
        i.checkName = "李雷";
        i.realName = "";
        i.sex = "1#false#";
        i.birthday = "0";
        i.area = "广东省 深圳市";
        i.longitude = 113.9f;
        i.latitude = 22.5f;
        u.data.userLanguageCode = "zh-CN";
        u.data.userSigns.stature = 1755;
        u.data.userSigns.weight = 62500;
        u.data.userSportsSetList = {{1, "0|2|"}, {2, "3"}};
        return u;
    }

    // A fresh component on the same store, as after a scene load.
    UserDataConfigComponent* Reload() {
        // Destroys the old component before the new one is created, so pointers and header
        // references taken from it are invalid afterwards. The settings survive, but the token
        // header held in memory does not.
        engine::GameObject::DestroyImmediate(store->gameObject());
        store = engine::GameObject::Create("UserData")->AddComponent<UserDataConfigComponent>();
        return store;
    }
};

TEST_F(UserDataStoreTest, LoginRecordIsStoredAsCiphertextWhileTheHeaderHoldsTheToken) {
    auto login = Login("tok-123", "13800138000", "86", "1.2.0");
    store->SetUserLoginData(login);

    // The caller's record holds the ciphertext afterwards, field by field.
    EXPECT_EQ(login.token, Cipher("tok-123"));
    EXPECT_EQ(login.phoneNumber, Cipher("13800138000"));
    EXPECT_EQ(login.phoneArea, Cipher("86"));
    EXPECT_EQ(login.version, Cipher("1.2.0"));
    auto stored = Stored(kLoginKey);
    EXPECT_EQ(stored["token"], login.token);
    EXPECT_EQ(stored["phoneNumber"], login.phoneNumber);
    // Searches the raw text of the whole record, so a readable phone number would be found in any
    // field, not just its own.
    EXPECT_EQ(Settings().GetString(kLoginKey).find("13800138000"), std::string::npos);

    // The header is sent to the server and needs the plain token. The request layer must see the
    // same header as the store, since it asks for it through TokenHeader().
    EXPECT_EQ(store->GetHeader(), (HeaderDictionary{{"token", "tok-123"}}));
    EXPECT_EQ(MorvexaWebAPI::TokenHeader(), (HeaderDictionary{{"token", "tok-123"}}));
    auto back = store->GetUserLoginData();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->token, "tok-123");
    EXPECT_EQ(back->phoneNumber, "13800138000");
    EXPECT_EQ(store->GetUserPhoneNumber(), "13800138000");
    EXPECT_EQ(store->GetUserPhoneNumberArea(), "86");
    EXPECT_TRUE(store->HaveLoginData());
}

TEST_F(UserDataStoreTest, ClearedAndLoggedOutRecords) {
    auto login = Login("tok-1", "138", "86", "1.0");
    store->SetUserLoginData(login);
    store->ClearUserLoginData();
    // Clearing writes a record with empty fields instead of removing it, so a login record still
    // exists. This call answers whether there is a record, not whether its token is usable.
    EXPECT_TRUE(store->HaveLoginData());
    auto cleared = store->GetUserLoginData();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->token, "");
    EXPECT_EQ(cleared->phoneNumber, "");
    EXPECT_EQ(cleared->version, "");
    // The token entry stays in the header with an empty value, unlike the wholly empty header of a
    // store that never had a login.
    EXPECT_EQ(store->GetHeader(), (HeaderDictionary{{"token", ""}}));

    // The log-out record: "0" passes the cipher unchanged.
    auto loggedOut = Login("0", "0", "0", "");
    store->SetUserLoginData(loggedOut);
    auto stored = Stored(kLoginKey);
    EXPECT_EQ(stored["token"], "0");
    EXPECT_EQ(stored["phoneArea"], "0");
    EXPECT_EQ(stored["version"], "");
    EXPECT_EQ(store->GetUserLoginData()->phoneNumber, "0");
}

TEST_F(UserDataStoreTest, HeaderOfAFreshComponentIsFilledOnceFromTheStore) {
    EXPECT_TRUE(store->GetHeader().empty()) << "no login record: no token header";
    auto login = Login("tok-9", "138", "86", "1.0");
    store->SetUserLoginData(login);
    // The new component has no header yet, so the token below can only come from the stored,
    // encrypted record.
    Reload();

    // The address is kept to show that later calls return the same dictionary and do not build a
    // new one.
    const HeaderDictionary* first = &store->GetHeader();
    EXPECT_EQ(*first, (HeaderDictionary{{"token", "tok-9"}}));
    // Later calls do not read the store again.
    Settings().SetString(kLoginKey, R"({"token":"x"})");
    EXPECT_EQ(&store->GetHeader(), first);
    EXPECT_EQ(store->GetHeader().at("token"), "tok-9");

    // Changes the live header directly, without going through a login record.
    store->SetToken("tok-10");
    EXPECT_EQ(MorvexaWebAPI::TokenHeader(), (HeaderDictionary{{"token", "tok-10"}}));
    engine::GameObject::DestroyImmediate(store->gameObject());
    // The pointer would otherwise dangle after the object is destroyed.
    store = nullptr;
    EXPECT_TRUE(MorvexaWebAPI::TokenHeader().empty()) << "the request layer is unplugged with the store";
}

TEST_F(UserDataStoreTest, DamagedLoginRecordIsNoLoginAndIsLoggedWithoutSecrets) {
    // Written by a build with another pass phrase, and text that is no
    // ciphertext at all.
    ASSERT_TRUE(SymmetryEncrypt::SetPassPhrase("another-phrase"));
    // Must be built before the Reset() below, while the other pass phrase is in force. The result
    // is well-formed JSON that the normal phrase cannot decrypt.
    const std::string foreign = nlohmann::json{{"token", Cipher("tok-secret")},
                                               {"phoneNumber", Cipher("13912345678")},
                                               {"phoneArea", Cipher("86")},
                                               {"version", ""}}
                                    .dump();
    SymmetryEncrypt::Reset();
    // Three depths of damage: ciphertext made with the wrong phrase, a token that is not even
    // valid base64, and text that does not parse as JSON. All must end the same way, as no login.
    for (const std::string& text : {foreign, std::string(R"({"token":"not*base64","phoneNumber":"13912345678"})"),
                                    std::string("{broken json")}) {
        Settings().SetString(kLoginKey, text);
        // A fresh component is needed for each text, because a filled header is not read again
        // from the settings.
        Reload();
        // Capturing starts before the first read, since that read is what finds the damage and
        // logs it.
        engine::LogCapture log;
        EXPECT_FALSE(store->HaveLoginData()) << text;
        EXPECT_FALSE(store->GetUserLoginData()) << text;
        EXPECT_TRUE(store->GetHeader().empty()) << text;
        EXPECT_FALSE(Settings().HasSetting(kLoginKey)) << "the unusable record is dropped: " << text;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "login record")) << text;
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.text.find("13912345678"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("not*base64"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(Cipher("86")), std::string::npos) << line.text;
        }
    }
}

TEST_F(UserDataStoreTest, UserRecordKeepsPersonalTextsEncryptedAndReadsBackAsWritten) {
    auto user = SampleUser();
    store->SetUserinfo(user);
    // SetUserinfo() encrypts in place, so a caller that still needs the readable values has to
    // keep its own copy or call GetUserInfo() again.
    EXPECT_EQ(user.data.userInfo.name, Cipher("Li Lei")) << "the caller's record now holds ciphertext";

    auto stored = Stored(kUserKey);
    const auto& info = stored["userInfo"];
    EXPECT_EQ(info["uuid"], Cipher("u-42"));
    EXPECT_EQ(info["checkName"], Cipher("李雷"));
    EXPECT_EQ(info["sex"], Cipher("1#false#"));
    // "0" and empty text pass the cipher unchanged, so these two fields look the same in storage
    // as in memory.
    EXPECT_EQ(info["birthday"], "0");
    EXPECT_EQ(info["realName"], "");
    // Coordinates are numbers and are stored unencrypted. The comparison allows for rounding, as
    // 113.9f has no exact binary form.
    EXPECT_FLOAT_EQ(info["longitude"].get<float>(), 113.9f);
    EXPECT_EQ(stored["userLanguageCode"], "zh-CN") << "everything outside userInfo is plain";
    EXPECT_EQ(stored["userSigns"]["stature"], 1755);

    auto a = store->GetUserInfo();
    auto b = store->GetUserInfo();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->userInfo.name, "Li Lei");
    EXPECT_EQ(a->userInfo.area, "广东省 深圳市");
    EXPECT_EQ(a->userInfo.birthday, "0");
    // Changing one copy must affect neither the other copy nor the stored record. An edit takes
    // hold only when the record is handed back to SetUserinfo().
    a->userInfo.name = "changed";
    EXPECT_EQ(b->userInfo.name, "Li Lei") << "each call gives its own copy";
    EXPECT_EQ(store->GetUserInfo()->userInfo.name, "Li Lei") << "nothing stored until passed back";
}

TEST_F(UserDataStoreTest, DamagedUserRecordReadsAsNoRecordAndTheGettersGiveDefaults) {
    auto user = SampleUser();
    store->SetUserinfo(user);
    auto stored = Stored(kUserKey);
    // One undecryptable field is enough to make the whole user record unavailable, even though the
    // other personal fields are intact.
    stored["userInfo"]["checkName"] = "%%%";
    Settings().SetString(kUserKey, stored.dump());
    engine::LogCapture log;
    EXPECT_FALSE(store->GetUserInfo());
    EXPECT_EQ(store->GetNickName(), "");
    EXPECT_EQ(store->GetSex(), (std::pair<int, bool>{0, false}));
    // Height lies outside userInfo and is stored in plain form, so its getter still works when
    // GetUserInfo() gives nothing.
    EXPECT_EQ(store->GetHeight(), 1755) << "the plain numbers are still readable";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "user record cannot be decrypted"));
}

TEST_F(UserDataStoreTest, ConfigurationItemsAreStoredAndMissingOnesRemoved) {
    backend::SysConfigList list;
    list.data = {
        Item("AreaCity", R"({"Provinces":[{"Province":"广东省","Citys":["深圳市"]},{"Province":"浙江省"}]})"),
        Item("SportPurpose", R"({"sportPurposeItems":[{"name":"Lose weight","uuid":"p1"}]})"),
        Item("ExperienceSports", "not json"),
        Item("h5_BestPosition", "http://pages/best"),
        Item("h5_pkRoomShareURL", "http://pages/room"),
        Item("Aphorisms", "Move!"),
        Item("h5_BestPosition", "http://pages/second"),  // the first item of a key counts
        Item("Unknown", "ignored"),
    };
    store->WriteSysConfig(list);
    ASSERT_TRUE(store->GetSysAreaCitys());
    // The second province has no city list in the input and must still be listed.
    EXPECT_EQ(store->GetSysAreaCitys()->GetProvinceList(), (std::vector<std::string>{"广东省", "浙江省"}));
    EXPECT_EQ(store->GetSysSportPurpose()->sportPurposeItems.at(0).uuid, "p1");
    EXPECT_FALSE(store->GetSysExperienceSports()) << "a value that is not JSON is no value";
    EXPECT_EQ(store->GetH5_BestPosition(), "http://pages/best");
    EXPECT_EQ(store->GetPkRoomShareURL(), "http://pages/room");
    EXPECT_EQ(store->GetAphorisms(), "Move!");
    EXPECT_FALSE(store->GetH5_BluetoothHelp());
    // Items are stored under "SysConfig" followed by their key. A key the store does not know must
    // leave no setting behind.
    EXPECT_FALSE(Settings().HasSetting("SysConfigUnknown"));
    // Without a language list the language is settled from an empty list.
    EXPECT_FALSE(store->GetLanguageList());
    // With an English device and no language list to choose from, the result is "en-US".
    EXPECT_EQ(store->GetLocalAbbData(), "en-US");

    backend::SysConfigList later;
    later.data = {Item("Aphorisms", "Again")};
    // Each write replaces the complete set. Known items absent from the new list are removed, so
    // the server can withdraw a value by leaving it out.
    store->WriteSysConfig(later);
    EXPECT_FALSE(store->GetH5_BestPosition()) << "an older value does not survive";
    EXPECT_FALSE(store->GetSysAreaCitys());
    EXPECT_EQ(store->GetAphorisms(), "Again");
}

TEST_F(UserDataStoreTest, ReviewModeIsOnOnlyForOne) {
    // Only the exact text "1" counts: no trimming, no "true". The absent case shows that a missing
    // item also means off.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1", true}, {"0", false}, {"true", false}, {"", false}, {" 1", false}, {std::nullopt, false},
    };
    for (const auto& [value, on] : cases) {
        backend::SysConfigList list;
        if (value) list.data.push_back(Item("ReviewMode", *value));
        // The same store is reused for every case, so each write must also clear the value of the
        // one before.
        store->WriteSysConfig(list);
        EXPECT_EQ(store->IsReviewMode(), on) << value.value_or("(absent)");
    }
}

TEST_F(UserDataStoreTest, ConciseModeDefaultsOffAndIsWrittenWithTheNextSave) {
    EXPECT_FALSE(store->IsConciseMode());
    store->IsConciseMode(true);
    EXPECT_TRUE(store->IsConciseMode());
    // The setter changes the settings in memory and leaves them marked as unsaved, without forcing
    // a write to disk at once.
    EXPECT_TRUE(Settings().Store().HasUnsavedChanges());
}

TEST_F(UserDataStoreTest, WithoutThePassPhraseNothingPersonalIsStoredInTheClear) {
    engine::Resources::SetDefaultRoot(h.dataFolder());  // an asset folder without the cipher config
    // Has to follow the change of the asset root, so that the cipher looks for its configuration
    // there instead of keeping a phrase it already loaded.
    SymmetryEncrypt::Reset();
    auto login = Login("tok-plain", "13800138000", "86", "1.0");
    store->SetUserLoginData(login);
    auto user = SampleUser();
    store->SetUserinfo(user);
    // The root is global, so it is put back before the checks and cannot affect later tests.
    engine::Resources::SetDefaultRoot({});
    EXPECT_FALSE(Settings().HasSetting(kLoginKey));
    EXPECT_FALSE(Settings().HasSetting(kUserKey));
    // The header is held in memory and does not depend on the record having been stored, so
    // requests keep working until the component goes away.
    EXPECT_EQ(store->GetHeader().at("token"), "tok-plain") << "the running session still has its token";
}

}  // namespace
}  // namespace userdata_test
