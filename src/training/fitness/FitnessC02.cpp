#include "training/fitness/FitnessC02.h"

#include "backend/api/MorvexaWebAPI.h"
#include "services/analytics/BuriedPointManagement.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

void SubmitSearch(const char* keywordType, const std::string& keyword) {
    BuriedPointManagement bpm;
    bpm.keywWordType = keywordType;
    bpm.keyWord = keyword;
    bpm.SubmitSearch();
}

}  // namespace

std::string SearchLableHistory::ChipText(const std::string& word) {
    const auto chars = MorvexaExtension::Decode(word);
    if (static_cast<int>(chars.size()) <= kWholeUpTo) return word;
    return MorvexaExtension::Encode(chars.substr(0, kWholeUpTo - 1)) + "\u2026";
}

void SearchLableHistory::SetLable(const std::string& word, std::function<void(const std::string&)> onClick) {
    word_ = word;
    if (auto* t = _lable.Get()) t->set_text(ChipText(word));
    if (auto* b = _btn.Get()) {
        b->onClick.RemoveAllListeners();
        engine::Weak<SearchLableHistory> self(this);
        b->onClick.AddListener([self, onClick = std::move(onClick)] {
            auto* chip = self.Get();
            if (!chip) return;
            const std::string w = chip->word_;
            if (onClick) onClick(w);
            SubmitSearch("0", w);
        });
    }
    MorvexaExtension::RefreshLayout(gameObject());
}

std::string FitnessC02::Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

std::string FitnessC02::DisplayTitle(const std::string& trimmed) {
    if (MorvexaExtension::CalculatePlaces(trimmed) <= kTitlePlaces) return trimmed;
    return MorvexaExtension::InterceptPlaces(trimmed, kTitlePlaces) + "...";
}

std::string FitnessC02::Placeholder() const {
    auto* field = _inputField.Get();
    auto* text = field ? dynamic_cast<engine::Text*>(field->placeholder.Get()) : nullptr;
    return text ? text->text() : std::string();
}

void FitnessC02::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    engine::Weak<FitnessC02> self(this);
    if (auto* field = _inputField.Get()) {
        MorvexaExtension::AddFilterSymbol(field);
        // Enter stands for the on-screen keyboard's done key: the field's
        // text as it is, so a blank one searches the placeholder.
        field->onSubmit.AddListener([self](const std::string& text) {
            if (auto* page = self.Get()) page->OnSearchLabelClick(text);
        });
    }
    MorvexaWebAPI::GetUserSearchLog([self](const backend::CUserSearchLogList& reply) {
        if (auto* page = self.Get()) page->FillChips(page->_searchHot.Get(), reply.data.systemSearchContents);
    });
    if (auto* b = _searchButton.Get())
        b->onClick.AddListener([self] {
            if (auto* page = self.Get()) page->OnSearchButton();
        });
    pager.send = [](int page, CoursePager::Ok ok, CoursePager::Fail fail) {
        MorvexaWebAPI::GetHomePageCourse(kPageSize, MorvexaConfig::HotCourseUID.first, page, ok, fail);
    };
    pager.onReply = [this](const backend::CourseToShowListInfo& reply, int page) { ShowCourses(reply, page); };
}

void FitnessC02::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    BrakmoorExtension::ResetVerticalPosition(scroll.Get());
    pager.Reset();
    RequestCourse(1);
    if (auto* field = _inputField.Get()) field->set_text("");
    pager.Attach(_dragEnd.Get());
}

void FitnessC02::OnClose(bool isShutdown, const std::any& userData) {
    pager.Detach();
    pager.Reset();
    ++historyRequest_;
    UIViewForm::OnClose(isShutdown, userData);
}

void FitnessC02::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (!visible) return;
    if (auto* field = _inputField.Get()) field->SetTextWithoutNotify("");
    const int request = ++historyRequest_;
    engine::Weak<FitnessC02> self(this);
    MorvexaWebAPI::GetUserSearchLog([self, request](const backend::CUserSearchLogList& reply) {
        auto* page = self.Get();
        if (page && request == page->historyRequest_)
            page->FillChips(page->_searchHistory.Get(), reply.data.userSearchContents);
    });
}

void FitnessC02::FillChips(engine::GameObject* list, const std::vector<std::string>& words) {
    if (!list) return;
    auto* pool = MorvexaObjectPool::Instance();
    pool->UnSpawnAllChild(FitnessPrefabName::SearchLableHistory, list);
    engine::Weak<FitnessC02> self(this);
    for (const auto& word : words) {
        auto* go = pool->Spawn(FitnessPrefabName::SearchLableHistory, list);
        auto* chip = go ? go->GetComponent<SearchLableHistory>() : nullptr;
        if (!chip) continue;
        go->set_name("Word" + std::to_string(list->childCount() - 1));  // tappable by path
        chip->SetLable(word, [self](const std::string& w) {
            if (auto* page = self.Get()) page->OnSearchLabelClick(w);
        });
    }
    MorvexaExtension::RefreshLayout(list);
}

void FitnessC02::OnSearchButton() {
    auto* field = _inputField.Get();
    if (!field || field->text().empty()) return;
    const std::string text = field->text();
    OnSearchLabelClick(text);
    SubmitSearch("1", text);
}

void FitnessC02::OnSearchLabelClick(const std::string& text) {
    std::string trimmed = Trim(text);
    if (trimmed.empty()) trimmed = Trim(Placeholder());
    auto* stack = GameEntry::UIStack.Get();
    if (!stack) return;
    stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_SearchResults),
                      SearchUIMessage(SearchUIMessage::Kind::SearchWord, DisplayTitle(trimmed), trimmed, {}, false));
}

void FitnessC02::RequestCourse(int page) { pager.Request(page); }

void FitnessC02::ShowCourses(const backend::CourseToShowListInfo& reply, int page) {
    if (!reply.data.empty()) SpawnCourseCards(_hotCourse.Get(), reply.data, page == 1);
}

void FitnessC02::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == ButtonJumpUtility::kCourseCardButton) {
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    } else if (msg.ButtonName == "ClearHistory") {
        MorvexaWebAPI::DeleteAllUserSearchLog();
        ++historyRequest_;  // a log asked before the deletion must not bring the chips back
        if (auto* list = _searchHistory.Get())
            MorvexaObjectPool::Instance()->UnSpawnAllChild(FitnessPrefabName::SearchLableHistory, list);
    }
}
