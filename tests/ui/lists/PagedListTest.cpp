#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "ui/lists/FixedLists.h"
#include "ui/lists/MorvexaOSAListAdapter.h"
#include "ui/lists/ListsFixture.h"

using lists_test::ListsFixture;

namespace {

// A row that remembers what it shows.
class TestRow : public engine::Component, public IOSAListItem {
public:
    int shown = -1;
    int index = -1;
    void SetData(const std::any& data, int i) override {
        if (auto* v = std::any_cast<int>(&data)) shown = *v;
        index = i;
    }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestRow>(); }
};

std::vector<std::any> Records(int from, int count) {
    std::vector<std::any> out;
    for (int i = 0; i < count; ++i) out.emplace_back(from + i);
    return out;
}

class PagedListTest : public ListsFixture {
protected:
    PagedListTest() {
        rowTemplate = Template("Row");
        rowTemplate->AddComponent<TestRow>();
        list = AddList<MorvexaOSAListAdapter>();
        list->ItemPrefab = rowTemplate;
        list->StartFeach = [this](MorvexaOSAListAdapter::FetchDone done) {
            ++fetches;
            pending.push_back(std::move(done));
        };
    }

    // Answers the oldest outstanding fetch with `count` records.
    void Answer(int count, bool loadedAll = false) {
        auto done = pending.front();
        pending.erase(pending.begin());
        auto records = Records(list->Data()->Count(), count);
        done(&records, loadedAll);
    }

    engine::GameObject* rowTemplate = nullptr;
    MorvexaOSAListAdapter* list = nullptr;
    int fetches = 0;
    std::vector<MorvexaOSAListAdapter::FetchDone> pending;
};

}  // namespace

TEST_F(PagedListTest, FetchesWhenAtMostThreeRowsRemainBelowTheLastVisible) {
    app->Step();  // starts: an empty list fetches at once
    ASSERT_EQ(fetches, 1);
    Answer(10);
    app->Step();
    app->Step();
    // Rows 0..5 visible: four below, no fetch.
    EXPECT_EQ(list->VisibleItemsCount(), 6);
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(list->_Fetching);
    // Rows 1..6 visible: three below, fetch.
    list->SetContentOffset(100);
    app->Step();
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, 1);
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(list->_Fetching);

    // However far it scrolls, no second fetch while the first is out.
    for (int i = 0; i < 10; ++i) {
        list->SetContentOffset(list->MaxOffset());
        app->Step();
    }
    EXPECT_EQ(fetches, 2);
    Answer(10);
    EXPECT_EQ(list->Data()->Count(), 20);
    // Rows keep what their item index holds.
    auto* row = list->GetItemViewsHolderIfVisible(9)->root()->GetComponent<TestRow>();
    EXPECT_EQ(row->shown, 9);
    EXPECT_EQ(row->index, 9);
}

TEST_F(PagedListTest, TheEndOfDataStopsFetchingUntilAReset) {
    app->Step();
    Answer(4, true);
    for (int i = 0; i < 5; ++i) {
        list->SetContentOffset(list->MaxOffset());
        app->Step();
    }
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(list->_LoadedAll);

    list->ReSetOSA();
    EXPECT_EQ(list->Data()->Count(), 0);
    EXPECT_FALSE(list->_LoadedAll);
    EXPECT_EQ(fetches, 1);
    app->Step();  // the next frame asks for the first page again
    EXPECT_EQ(fetches, 2);
}

TEST_F(PagedListTest, NullRecordsWithLoadedAllKeepTheRecords) {
    app->Step();
    Answer(2);
    app->Step();
    ASSERT_EQ(fetches, 2);
    pending.front()(nullptr, true);
    pending.clear();
    EXPECT_EQ(list->Data()->Count(), 2);
    for (int i = 0; i < 3; ++i) app->Step();
    EXPECT_EQ(fetches, 2);
}

TEST_F(PagedListTest, APageOfAnEarlierFetchIsDroppedAfterAReset) {
    app->Step();
    ASSERT_EQ(pending.size(), 1u);
    auto stale = pending.front();
    pending.clear();
    list->ReSetOSA();  // e.g. another tab was chosen while page 1 was out
    app->Step();
    ASSERT_EQ(fetches, 2);
    EXPECT_TRUE(list->_Fetching);

    auto old = Records(100, 5);
    stale(&old, true);
    EXPECT_EQ(list->Data()->Count(), 0);
    EXPECT_TRUE(list->_Fetching);  // the new fetch is still the one running
    EXPECT_FALSE(list->_LoadedAll);

    Answer(3);
    EXPECT_EQ(list->Data()->Count(), 3);
    EXPECT_EQ(std::any_cast<int>((*list->Data())[0].ModelData), 0);
    // A completion called a second time adds nothing either.
    auto again = Records(50, 2);
    stale(&again, false);
    EXPECT_EQ(list->Data()->Count(), 3);
}

TEST_F(PagedListTest, ClearDataEmptiesTheViewOnly) {
    app->Step();
    Answer(10);
    app->Step();
    list->ClearData();
    app->Step();
    EXPECT_EQ(list->VisibleItemsCount(), 0);
    EXPECT_EQ(list->Data()->Count(), 10);
}

TEST_F(ListsFixture, PhoneCodeRowShowsItsCodeAndRaisesItsRecordAfterRecycling) {
    engine::GameObject* rowTemplate = Template("AreaRow");
    engine::GameObject* button = Child(rowTemplate, "Button");
    button->AddComponent<engine::Button>();
    Child(button, "Name")->AddComponent<engine::Text>();
    Child(button, "Area")->AddComponent<engine::Text>();

    auto* list = AddList<SelectPhoneArea>();
    list->ItemPrefab = rowTemplate;
    list->requestCodes = [](std::function<void(const backend::AreaCodeData&)> ok) {
        backend::AreaCodeData reply;
        for (int i = 0; i < 30; ++i) {
            backend::AreaCode c;
            c.countryChinese = "C" + std::to_string(i);
            c.phoneCode = std::to_string(870 + i);
            reply.data.push_back(c);
        }
        ok(reply);
    };
    std::vector<std::string> picked;
    list->OnSelectArea.AddListener([&](const backend::AreaCode& c) { picked.push_back(c.phoneCode); });
    app->Step();
    app->Step();
    ASSERT_EQ(list->Data()->Count(), 30);

    auto rowOf = [&](int item) { return list->GetItemViewsHolderIfVisible(item)->root(); };
    engine::GameObject* row = rowOf(0);
    EXPECT_EQ(row->FindChild("Button/Area")->GetComponent<engine::Text>()->text(), "+870");
    EXPECT_EQ(row->FindChild("Button/Name")->GetComponent<engine::Text>()->text(), "C0");

    // Scroll item 16 (code 886) into view: a recycled row object shows it.
    list->SetContentOffset(1600);
    app->Step();
    engine::GameObject* recycled = rowOf(16);
    EXPECT_EQ(list->LiveViewsCount(), 6);
    EXPECT_EQ(recycled->FindChild("Button/Area")->GetComponent<engine::Text>()->text(), "+886");
    recycled->FindChild("Button")->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(picked, (std::vector<std::string>{"886"}));
}

namespace {

// A message-like row: its height follows its text, and it only sizes
// itself while the list has it marked for a rebuild.
class GrowingRow : public engine::Component, public IOSAListItem, public RebuildOSAItem {
public:
    float wanted = 0;
    int marks = 0;
    bool marked = false;
    void SetData(const std::any& data, int) override {
        if (auto* v = std::any_cast<int>(&data)) wanted = static_cast<float>(*v);
    }
    void MarkForRebuild() override {
        ++marks;
        marked = true;
        engine::EnsureRectTransform(gameObject())->set_sizeDelta({200, wanted});
    }
    void UnmarkForRebuild() override { marked = false; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<GrowingRow>(); }
};

}  // namespace

TEST_F(ListsFixture, RowsSizedByTheirContentAreMeasuredThroughTheirRebuildMarks) {
    engine::GameObject* rowTemplate = Template("Message");
    rowTemplate->AddComponent<GrowingRow>();
    auto* list = AddList<MorvexaOSAListAdapter>();
    list->ItemPrefab = rowTemplate;
    list->rowsSizeToContent = true;
    list->InsertItemAtEnd({std::any(250), std::any(50), std::any(400), std::any(80)});
    app->Step();
    app->Step();
    EXPECT_DOUBLE_EQ(list->ItemStart(1), 250);
    EXPECT_DOUBLE_EQ(list->ItemStart(2), 300);
    // 0..600 shows the first three messages.
    EXPECT_EQ(list->VisibleItemsCount(), 3);
    auto* row = list->GetItemViewsHolder(2)->root()->GetComponent<GrowingRow>();
    EXPECT_GE(row->marks, 1);
    EXPECT_FALSE(row->marked);
    EXPECT_FLOAT_EQ(list->GetItemViewsHolder(2)->rect()->anchoredPosition().y, -300);
}

TEST_F(ListsFixture, PlayerIconRowsAskForTheirPictureOnEveryBind) {
    engine::GameObject* rowTemplate = Template("Icon");
    Child(Child(rowTemplate, "mask"), "icon")->AddComponent<engine::Image>();
    auto* list = AddList<MorvexaOSA>({200, 200});
    list->ItemPrefab = rowTemplate;
    std::vector<std::string> asked;
    MorvexaOSA::DefaultWebImage = [&](engine::Image* image, const std::string& url) {
        if (image) asked.push_back(url);
    };
    list->SetItems({"u0", "u1", "u2", "u3"});
    app->Step();
    EXPECT_EQ(asked, (std::vector<std::string>{"u0", "u1"}));
    list->SetContentOffset(200);
    app->Step();
    EXPECT_EQ(asked, (std::vector<std::string>{"u0", "u1", "u2", "u3"}));
    MorvexaOSA::DefaultWebImage = nullptr;
}
