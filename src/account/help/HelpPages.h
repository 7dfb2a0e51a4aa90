#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/LoginRecords.h"
#include "backend/records/MessageRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "shell/UIViewForm.h"

class E04AbotePage;
class E04AbotePage2;

// One help topic row of the category page.
class AboteTextButton : public engine::Component {
public:
    engine::Weak<E04AbotePage> e04AbotePage;
    backend::FaqTypeListDataItem faqTypeListDataItem;
    engine::Weak<engine::Text> total;
    engine::Weak<engine::Button> btn;
    void Start() override;
    void DestoryThis();
    static const std::string kTemplate;
};

// The help topics (FAQ types); a topic opens its entry page.
class E04AbotePage : public UIViewForm {
public:
    engine::Weak<engine::GameObject> parent;
    engine::Weak<engine::Text> total;
    std::vector<engine::Weak<AboteTextButton>> aboteTextButtons;
    std::vector<std::function<void(const backend::FaqTypeListDataItem&)>> dataEvent;

    void OnInit(const std::any& userData) override;
    void Start() override;
    void GetData();
    void InsChild(const std::vector<backend::FaqTypeListDataItem>& items);
    void ClearChild();
    void DataEvent(const backend::FaqTypeListDataItem& item);
    // The entry form of a topic id.
    static std::string FormOfType(int typeId);
};

// One entry row of an entry page.
class AboteTextButton2 : public engine::Component {
public:
    engine::Weak<E04AbotePage2> e04AbotePage2;
    backend::FaqInfoListDataItem faqTypeListDataItem;
    engine::Weak<engine::Text> total;
    engine::Weak<engine::Button> btn;
    void Start() override;
    static const std::string kTemplate;
};

// The version row at the end of every entry page.
class E04ChechNewVersion : public engine::Component {
public:
    engine::Weak<engine::Button> button;
    engine::Weak<E04AbotePage2> page;
    void Start() override;
    void CheckVer();
    // What the check shows for the server's answer; the app's version is the
    // build information's.
    void OnVersion(const backend::CheckVersion& reply);
    static void UpdataVer(const std::string& description, int updateType);
    static const std::string kTemplate;
    // The app's version text (default: the build information's GameVersion).
    static inline std::function<std::string()> AppVersionSource;

private:
    bool bound_ = false;
};

// An entry page (one of three forms: help and feedback, about, and the
// plain one): the entries of one topic, then the version row.
class E04AbotePage2 : public UIViewForm {
public:
    engine::Weak<engine::GameObject> parent;
    engine::Weak<engine::Text> total;
    engine::Weak<engine::Button> feedbackButton;
    std::vector<engine::Weak<engine::GameObject>> aboteTextButtons;
    std::vector<std::function<void(const backend::FaqInfoListDataItem&)>> dataEvent;

    void OnInit(const std::any& userData) override;
    void Start() override;
    void OnOpen(const std::any& userData) override;
    void GetData(const std::string& fqType);
    void InsChild(const std::vector<backend::FaqInfoListDataItem>& items);
    void ClearChild();
    void DataEvent(const backend::FaqInfoListDataItem& entry);
};

// A whole number written as text ("0", "12"); none for anything else.
std::optional<int> WholeNumber(const std::string& text);

void RegisterHelpTemplates();
