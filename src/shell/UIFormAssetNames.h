/*
 * Builds the template paths used to open pages, each as directory, page name and ".prefab". The
 * page entries come in two kinds that must not be mixed: the const char* ones after the builders
 * are bare names and need GetAssetBundleName or GetAssetBundleNameMy to become a path, while the
 * std::string ones below them went through Page and are complete. Passing a complete path to a
 * builder would add the directory and suffix a second time.
 */
#pragma once

#include <string>

// Asset paths of the page templates, one folder per area.
struct UIFormAssetNames {
    // Being constexpr, the suffix and the directories are ready before the std::string paths below
    // are built during static initialization.
    static constexpr const char* PrefabSuffix = ".prefab";
    // Each directory ends in a slash because the builders join it to the page name with no
    // separator.
    static constexpr const char* LoginFormDir = "Assets/_Brakmoor/Prefab/Login/UIForm/";
    static constexpr const char* HomeFormDir = "Assets/_Brakmoor/Prefab/HomePage/UIForm/";
    static constexpr const char* MyFormDir = "Assets/_Brakmoor/Prefab/My/UIForm/";
    // Same folder as MyFormDir; the setting pages below are built with MyFormDir, so moving them
    // means changing that one or their Page calls.
    static constexpr const char* SettingFormDir = "Assets/_Brakmoor/Prefab/My/UIForm/";
    static constexpr const char* FitnessFormDir = "Assets/_Brakmoor/Prefab/Fitness/UIForm/";
    static constexpr const char* GamesFormDir = "Assets/_Brakmoor/Prefab/Game/UIForm/";
    static constexpr const char* OnlineBattleDir = "Assets/_Brakmoor/Prefab/OnlineBattle/UIForm/";

    // A page of the Fitness folder, and of the My folder.
    static std::string GetAssetBundleName(const std::string& name) { return FitnessFormDir + name + PrefabSuffix; }
    // GetAssetBundleNameMy(UIView_F01_Data) gives
    // "Assets/_Brakmoor/Prefab/My/UIForm/UIView_F01_Data.prefab"; the Fitness builder would accept
    // the same name and point at the Fitness folder without any error.
    static std::string GetAssetBundleNameMy(const std::string& name) { return MyFormDir + name + PrefabSuffix; }

    // A full path: directory + page name + ".prefab".
    static std::string Page(const char* dir, const char* name) { return std::string(dir) + name + PrefabSuffix; }

    // Bare page names (Fitness builder; the F pages with the My builder).
    static constexpr const char* View_FitnessHome = "View_FitnessHome";
    // GetAssetBundleName(View_Search) gives
    // "Assets/_Brakmoor/Prefab/Fitness/UIForm/View_Search.prefab".
    static constexpr const char* View_Search = "View_Search";
    static constexpr const char* View_SearchResults = "View_SearchResults";
    static constexpr const char* View_CourseList = "View_CourseList";
    static constexpr const char* View_CourseDetails = "View_CourseDetails";
    static constexpr const char* View_CourseResolve = "View_CourseResolve";
    // The member name is shorter than the page name: the template is View_H5.prefab.
    static constexpr const char* H5 = "View_H5";
    // The constant does not record its builder: from here to UIView_F00_MessageList the caller has
    // to choose GetAssetBundleNameMy.
    static constexpr const char* UIView_F01_Data = "UIView_F01_Data";
    static constexpr const char* UIView_F02_ConsumeDetails = "UIView_F02_ConsumeDetails";
    static constexpr const char* UIView_F02_3_HistoricalData = "UIView_F02_3_HistoricalData";
    static constexpr const char* UIView_F02_4_2_ExerciseIntensityAnalysis = "UIView_F02_4_2_ExerciseIntensityAnalysis";
    static constexpr const char* UIView_F02_4_3_HistoricalDataAnalysis = "UIView_F02_4_3_HistoricalDataAnalysis";
    static constexpr const char* UIView_F02_1_FitnessTimeRanking = "UIView_F02_1_FitnessTimeRanking";
    static constexpr const char* UIView_F00_MessageType = "UIView_F00_MessageType";
    static constexpr const char* UIView_F00_MessageList = "UIView_F00_MessageList";

    // Login.
    static inline const std::string StartScreen = Page(LoginFormDir, "UIView_ScreenStart");
    // The new-version pop-up opens this path in the "UI" group when it is closed in the Login
    // scene. The template is UIView_A04_Login.prefab, so its file name differs from the member
    // name.
    static inline const std::string View_Login = Page(LoginFormDir, "UIView_A04_Login");
    static inline const std::string View_GetVerificationCode = Page(LoginFormDir, "UIView_A05_GetVerificationCode");
    // Home.
    static inline const std::string View_HomePage = Page(HomeFormDir, "HomePage");
    // Resolves to View_BasePage.prefab, not to a file named after the member.
    static inline const std::string FirstPage = Page(HomeFormDir, "View_BasePage");
    // Fitness.
    static inline const std::string View_D01 = Page(FitnessFormDir, "View_D01");
    static inline const std::string View_D01_4_1 = Page(FitnessFormDir, "View_D01_4_1");
    static inline const std::string View_D03 = Page(FitnessFormDir, "View_D03");
    static inline const std::string View_D04 = Page(FitnessFormDir, "View_D04");
    static inline const std::string View_D06 = Page(FitnessFormDir, "View_D06");
    static inline const std::string View_D03_1 = Page(FitnessFormDir, "View_D03_1");
    static inline const std::string View_D06_1 = Page(FitnessFormDir, "View_D06_1");
    static inline const std::string View_D09_1 = Page(FitnessFormDir, "View_D09_1");
    static inline const std::string View_D09_2 = Page(FitnessFormDir, "View_D09_2");
    static inline const std::string View_D02_2 = Page(FitnessFormDir, "View_D02_2");
    static inline const std::string View_AreaNotExists = Page(FitnessFormDir, "View_AreaNotExists");
    // My.
    static inline const std::string UIView_F02_4_1_ScoreLeaderboard = Page(MyFormDir, "UIView_F02_4_1_ScoreLeaderboard");
    // Another F page, but unlike the bare ones above already complete; using GetAssetBundleNameMy
    // on it would repeat the folder and suffix.
    static inline const std::string UIView_F02_4_DataSettlement = Page(MyFormDir, "UIView_F02_4_DataSettlement");
    // The spelling "Abote" is part of the asset path, so the string can change only together with
    // the template's file name.
    static inline const std::string UIView_E04_AbotePage = Page(MyFormDir, "UIView_E04_AbotePage");
    static inline const std::string UIView_E04_2_AbotePage2 = Page(MyFormDir, "UIView_E04_2_AbotePage2");
    // Three entries share the E04_2 number, so the whole name is what tells the pages apart.
    static inline const std::string UIView_E04_2_Abote = Page(MyFormDir, "UIView_E04_2_Abote");
    static inline const std::string UIView_E04_2_HelpAndFeedback = Page(MyFormDir, "UIView_E04_2_HelpAndFeedback");
    static inline const std::string UIView_E04_1_1_Feedback = Page(MyFormDir, "UIView_E04_1_1_Feedback");
    // No underscore follows UIView here, in the member or in the file name, so a search for
    // "UIView_E04" misses it.
    static inline const std::string UIViewE04_1_1_1FeedbackOK = Page(MyFormDir, "UIViewE04_1_1_1FeedbackOK");
    static inline const std::string UIView_F03_SelectDate = Page(MyFormDir, "UIView_F03_SelectDate");
    static inline const std::string UIView_F03_1_SelectHeight = Page(MyFormDir, "UIView_F03_1_SelectHeight");
    static inline const std::string UIView_F00_SelectSports = Page(MyFormDir, "UIView_F00_SelectSports");
    static inline const std::string UIView_F01_1_SelectSetTarget = Page(MyFormDir, "UIView_F01_1_SelectSetTarget");
    static inline const std::string UIView_F01_2_SelectSetTarget = Page(MyFormDir, "UIView_F01_2_SelectSetTarget");
    static inline const std::string UIView_E00_SettingHome = Page(MyFormDir, "UIView_E00_SettingHome");
    static inline const std::string UIView_E00_1_LanguageSetting = Page(MyFormDir, "UIView_E00_1_LanguageSetting");
    static inline const std::string UIView_E02_Myinfo = Page(MyFormDir, "UIView_E02_Myinfo");
    static inline const std::string UIView_E02_1_PersonalData = Page(MyFormDir, "UIView_E02_1_PersonalData");
    static inline const std::string UIView_E02_2_AccountAndSecurity = Page(MyFormDir, "UIView_E02_2_AccountAndSecurity");
    static inline const std::string UIView_E02_2_2_2_Logout = Page(MyFormDir, "UIView_E02_2_2_2_Logout");
    static inline const std::string UIView_E02_2_1_2_InputChangePhoneNumber2 = Page(MyFormDir, "UIView_E02_2_1_2_InputChangePhoneNumber2");
    static inline const std::string UIView_E02_3_HealthData = Page(MyFormDir, "UIView_E02_3_HealthData");
    static inline const std::string UIView_E02_4_MovementInformation = Page(MyFormDir, "UIView_E02_4_MovementInformation");
    static inline const std::string UIView_E02_5_HeartRateBelt = Page(MyFormDir, "UIView_E02_5_HeartRateBelt");
    // Differs from the entry above only by the extra "_1", yet names a separate template.
    static inline const std::string UIView_E02_5_1_HeartRateBelt = Page(MyFormDir, "UIView_E02_5_1_HeartRateBelt");
    static inline const std::string UIView_E02_6 = Page(MyFormDir, "UIView_E02_6");
    // Online battle.
    static inline const std::string UIView_DZ03_BattleRoom = Page(OnlineBattleDir, "UIView_DZ03_BattleRoom");
    static inline const std::string UIView_DZ04_Battling = Page(OnlineBattleDir, "UIView_DZ04_Battling");
    // "Onlline" here and "InRpom" below are literal parts of the paths; changing the string alone
    // would point to a different file.
    static inline const std::string UIView_DZ05_OnllineBattleMainPage = Page(OnlineBattleDir, "UIView_DZ05_OnllineBattleMainPage");
    static inline const std::string UIView_DZ06_CreateRoom = Page(OnlineBattleDir, "UIView_DZ06_CreateRoom");
    static inline const std::string UIView_DZ06_1_Select = Page(OnlineBattleDir, "UIView_DZ06_1_Select");
    static inline const std::string UIView_DZ07_InRpom = Page(OnlineBattleDir, "UIView_DZ07_InRpom");
    // Games.
    static inline const std::string UIView_G01_HomePage = Page(GamesFormDir, "UIView_G01_HomePage");
    static inline const std::string View_G02_GameDetail = Page(GamesFormDir, "View_G02_GameDetail");
    static inline const std::string View_WallComingUI = Page(GamesFormDir, "View_WallComingUI");
    static inline const std::string UIView_G06_ScorePage = Page(GamesFormDir, "UIView_G06_ScorePage");
    // Separate from View_G02_GameDetail above: both sit in the same folder, and only the file name
    // tells them apart.
    static inline const std::string View_GameDetail = Page(GamesFormDir, "View_GameDetail");
    static inline const std::string View_GameMaskUI = Page(GamesFormDir, "View_GameMaskUI");
};
