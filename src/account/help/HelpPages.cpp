/*
 * Fills the help pages from server data. The category page requests the topics, makes one row for
 * each and opens the form chosen by a tapped row's type, handing over the whole topic record. An
 * entry page reads that record when it opens, requests the topic's entries and puts the version
 * row after them; a tapped entry opens as HTML. Taps run through the page's dataEvent handlers,
 * which Start has to register first. Rows, pages and pending replies hold each other weakly, so a
 * tap or reply that outlives its target does nothing.
 */
#include "account/help/HelpPages.h"

#include <charconv>

#include "account/login/LoginProcedure.h"
#include "account/login/VersionNumber.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"
#include "shell/helpers/MorvexaExtension.h"

namespace {

void Toast(const std::string& text) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(text);
}

}  // namespace

// Reads the whole text or nothing: for "12a" parsing stops before the end and gives none, and a
// number too large for int gives none through the error code. A leading minus is accepted, a
// leading plus or space is not.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// ---- category page ----

const std::string AboteTextButton::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/AboteTextButton.prefab";
// Each kTemplate path is both the key RegisterHelpTemplates registers a builder under and the key
// InsChild instantiates by, so registration has to come first.
const std::string AboteTextButton2::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/AboteTextButton2.prefab";
const std::string E04ChechNewVersion::kTemplate = "Assets/_Brakmoor/Prefab/My/Item/E04ChechNewVersion.prefab";

void AboteTextButton::Start() {
    if (auto* b = btn.Get())
        b->onClick.AddListener([self = engine::Weak<AboteTextButton>(this)] {
            auto* me = self.Get();
            auto* page = me ? me->e04AbotePage.Get() : nullptr;
            if (!page) return;
            // Copied because a handler may clear the page's rows, and this row's record with them.
            const auto item = me->faqTypeListDataItem;
            // Runs over a copy of the list, so a handler may add to or clear dataEvent without
            // breaking the loop.
            for (auto handlers = page->dataEvent; auto& h : handlers) h(item);
        });
}

// Destroys the row's whole game object, not just this component.
void AboteTextButton::DestoryThis() { engine::GameObject::Destroy(gameObject()); }

// Type 1 opens the help form and 3 the about form; any other id, such as 2 or 0, falls through to
// the plain form.
std::string E04AbotePage::FormOfType(int typeId) {
    if (typeId == 1) return UIFormAssetNames::UIView_E04_2_HelpAndFeedback;
    if (typeId == 3) return UIFormAssetNames::UIView_E04_2_Abote;
    return UIFormAssetNames::UIView_E04_2_AbotePage2;
}

// Start requests the topics too. Two replies do not double the rows, because InsChild clears the
// list before filling it.
void E04AbotePage::OnInit(const std::any& userData) {
    ClearChild();
    GetData();
    UIViewForm::OnInit(userData);
}

void E04AbotePage::Start() {
    GetData();
    dataEvent.emplace_back([self = engine::Weak<E04AbotePage>(this)](const backend::FaqTypeListDataItem& item) {
        if (auto* me = self.Get()) me->DataEvent(item);
    });
}

void E04AbotePage::GetData() {
    MorvexaWebAPI::GetFaqTypeList(
        [self = engine::Weak<E04AbotePage>(this)](const backend::FaqTypeList& reply) {
            if (auto* me = self.Get()) me->InsChild(reply.data);
        },
        nullptr);
}

// Old rows go even when the new list is empty. The row's page and record are set here, since its
// tap handler reads both and ignores the tap without a page.
void E04AbotePage::InsChild(const std::vector<backend::FaqTypeListDataItem>& items) {
    ClearChild();
    auto* container = parent.Get();
    if (!container) return;
    for (const auto& item : items) {
        auto* go = engine::Templates::Instantiate(AboteTextButton::kTemplate, container);
        auto* row = go ? go->GetComponent<AboteTextButton>() : nullptr;
        if (!row) continue;
        go->set_name("Type_" + std::to_string(item.typeId));
        row->e04AbotePage = this;
        row->faqTypeListDataItem = item;
        if (auto* t = row->total.Get()) t->set_text(item.typeName);
        aboteTextButtons.emplace_back(row);
    }
    // Runs once, after the last row, so that the layout takes in all of them.
    MorvexaExtension::RefreshLayout(container);
}

// Rows already destroyed elsewhere come back null from their handles and are skipped; the list is
// emptied either way.
void E04AbotePage::ClearChild() {
    for (auto& w : aboteTextButtons)
        if (auto* row = w.Get()) row->DestoryThis();
    aboteTextButtons.clear();
}

// The std::any must hold exactly a FaqTypeListDataItem: E04AbotePage2::OnOpen casts to that type,
// and with another one it would show an empty title and ask for type 0.
void E04AbotePage::DataEvent(const backend::FaqTypeListDataItem& item) { PushAndOpen(FormOfType(item.typeId), std::any(item)); }

// ---- entry pages ----

void AboteTextButton2::Start() {
    if (auto* b = btn.Get())
        b->onClick.AddListener([self = engine::Weak<AboteTextButton2>(this)] {
            auto* me = self.Get();
            auto* page = me ? me->e04AbotePage2.Get() : nullptr;
            if (!page) return;
            // Copied for the same reason as in the topic row: a handler may destroy this row while
            // it runs.
            const auto entry = me->faqTypeListDataItem;
            for (auto handlers = page->dataEvent; auto& h : handlers) h(entry);
        });
}

void E04AbotePage2::OnInit(const std::any& userData) {
    // Only the help form's template sets feedbackButton; on the other entry forms the handle is
    // empty and nothing is bound.
    if (auto* b = feedbackButton.Get())
        b->onClick.AddListener([self = engine::Weak<E04AbotePage2>(this)] {
            if (auto* me = self.Get()) me->PushAndOpen(UIFormAssetNames::UIView_E04_1_1_Feedback);
        });
    UIViewForm::OnInit(userData);
}

void E04AbotePage2::Start() {
    dataEvent.emplace_back([self = engine::Weak<E04AbotePage2>(this)](const backend::FaqInfoListDataItem& entry) {
        if (auto* me = self.Get()) me->DataEvent(entry);
    });
}

void E04AbotePage2::OnOpen(const std::any& userData) {
    // The pointer form of any_cast gives null on a missing or different type instead of throwing,
    // and the lines below then fall back to an empty title and type 0.
    const auto* item = std::any_cast<backend::FaqTypeListDataItem>(&userData);
    if (auto* t = total.Get()) t->set_text(item ? item->typeName : std::string());
    // Cleared before the request, so the previous topic's entries do not stand under the new title
    // while the reply is on its way.
    ClearChild();
    GetData(std::to_string(item ? item->typeId : 0));
    UIViewForm::OnOpen(userData);
}

void E04AbotePage2::GetData(const std::string& fqType) {
    // OnOpen passes the id as text, so 3 arrives as "3" and becomes 3 again; text that is no whole
    // number asks for type 0.
    const int type = WholeNumber(fqType).value_or(0);
    MorvexaWebAPI::GetFaqInfoList(
        type,
        [self = engine::Weak<E04AbotePage2>(this)](const backend::FaqInfoList& reply) {
            if (auto* me = self.Get()) me->InsChild(reply.data);
        },
        nullptr);
}

void E04AbotePage2::InsChild(const std::vector<backend::FaqInfoListDataItem>& items) {
    ClearChild();
    auto* container = parent.Get();
    if (!container) return;
    for (const auto& entry : items) {
        auto* go = engine::Templates::Instantiate(AboteTextButton2::kTemplate, container);
        auto* row = go ? go->GetComponent<AboteTextButton2>() : nullptr;
        if (!row) continue;
        go->set_name("Entry_" + std::to_string(entry.fqId));
        row->e04AbotePage2 = this;
        row->faqTypeListDataItem = entry;
        if (auto* t = row->total.Get()) t->set_text(entry.fqTitle);
        // Tracks game objects, not row components, because entry rows and the version row are
        // different types and share this list.
        aboteTextButtons.emplace_back(go);
    }
    MorvexaExtension::RefreshLayout(container);
    // Added after the loop so that it comes last, and also when the topic has no entries. Being in
    // the same list, it is removed by the next ClearChild.
    if (auto* go = engine::Templates::Instantiate(E04ChechNewVersion::kTemplate, container)) {
        if (auto* version = go->GetComponent<E04ChechNewVersion>()) version->page = this;
        aboteTextButtons.emplace_back(go);
    }
    MorvexaExtension::RefreshLayout(container);
}

void E04AbotePage2::ClearChild() {
    for (auto& w : aboteTextButtons)
        if (auto* go = w.Get()) engine::GameObject::Destroy(go);
    aboteTextButtons.clear();
}

void E04AbotePage2::DataEvent(const backend::FaqInfoListDataItem& entry) {
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                std::any(H5UIView::OpenH5Data(H5UIView::OpenH5Type::HTMLString, entry.typeName, entry.fqDesc)));
}

// ---- the version row ----

void E04ChechNewVersion::Start() {
    // Keeps a repeated Start from adding a second listener, which would make one tap send two
    // version requests.
    if (bound_) return;
    bound_ = true;
    // A handle set by the template wins; the lookup on the row's own object is only a fallback.
    if (!button) button = gameObject()->GetComponent<engine::Button>();
    if (auto* b = button.Get())
        b->onClick.AddListener([self = engine::Weak<E04ChechNewVersion>(this)] {
            if (auto* me = self.Get()) me->CheckVer();
        });
}

void E04ChechNewVersion::CheckVer() {
    MorvexaWebAPI::SelectVersion(
        [self = engine::Weak<E04ChechNewVersion>(this)](const backend::CheckVersion& reply) {
            if (auto* me = self.Get()) me->OnVersion(reply);
        },
        [](const backend::ResponseData& reply) { Toast(reply.msg); });
}

void E04ChechNewVersion::OnVersion(const backend::CheckVersion& reply) {
    // An empty std::function tests false, so the login procedure's version is used unless a source
    // has been set.
    const std::string appText = AppVersionSource ? AppVersionSource() : LoginProcedure::AppVersion();
    const auto server = VersionNumber::Parse(reply.data.versionNo);
    const auto app = VersionNumber::Parse(appText);
    // Both versions must parse before they are compared. If either fails, the user sees nothing
    // and only the log records it.
    if (!server || !app) {
        engine::Log::Warning("version check: \"" + reply.data.versionNo + "\" or the app's \"" + appText +
                             "\" is not a version number");
        return;
    }
    // Three outcomes: a newer app gets a plain toast, an older one goes on to the update pop-up,
    // and an equal one is told it is current.
    if (*app > *server) {
        Toast("App Version Exceed Server Version");
    } else if (*app < *server) {
        // The server sends the update type as text. It is parsed before the pop-up opens, so a
        // type that is no number ends in a warning and no pop-up.
        const auto type = WholeNumber(reply.data.updateType);
        if (!type) {
            engine::Log::Warning("version check: update type \"" + reply.data.updateType + "\" is not a number");
            return;
        }
        UpdataVer(reply.data.versionDescription, *type);
    } else {
        Toast(GameEntry::GetLocalText("Currently the latest version"));
    }
}

// The same pop-up as the login scene's.
void E04ChechNewVersion::UpdataVer(const std::string& description, int updateType) {
    LoginProcedure::UpdataVer(description, updateType);
}
