/*
 * Steps list components frame by frame and checks when they fetch, which records they keep, and
 * how rows are reused, measured and tapped. The paging tests install a fetch callback that only
 * queues its completion, so a test can answer late, twice or after a reset. The other tests answer
 * at once or insert records directly. After each scroll the app is stepped before rows or fetches
 * are counted.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Log.h"
#include "ui/lists/FixedLists.h"
#include "ui/lists/MorvexaOSAListAdapter.h"
#include "ui/lists/ListsFixture.h"

using lists_test::ListsFixture;

namespace {

// A row that remembers what it shows.
class TestRow : public engine::Component, public IOSAListItem {
public:
    // -1 means nothing was bound yet; 0 would not do, as it is a valid record.
    int shown = -1;
    int index = -1;
    void SetData(const std::any& data, int i) override {
        // The pointer form of any_cast gives null for another type instead of throwing, so a
        // foreign record leaves shown as it was while index still changes.
        if (auto* v = std::any_cast<int>(&data)) shown = *v;
        index = i;
    }
    // Returns a fresh row rather than a copy, so a cloned row starts at -1 until it is bound.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestRow>(); }
};

// Consecutive integers: Records(10, 3) gives 10, 11, 12, and a count of 0 gives an empty page.
std::vector<int> Records(int from, int count) {
    std::vector<int> out;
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
        // Set before the first step, because the list fetches as soon as it starts.
        list->StartFeach = [this](MorvexaOSAListAdapter::FetchDone done) {
            ++fetches;
            pending.push_back(std::move(done));
        };
    }

    // Answers the oldest outstanding fetch with `count` records.
    void Answer(int count, bool loadedAll = false) {
        // The queue must not be empty. The completion leaves it before being called, so a fetch
        // started from inside the call could append to the queue without disturbing this one.
        auto done = pending.front();
        pending.erase(pending.begin());
        // Numbering goes on from the current count, so each record equals its item index: with 10
        // records held, the next page of 10 is 10..19. The vector lives only until this method
        // returns, so the list has to copy what it keeps.
        auto records = Records(list->Data()->Count(), count);
        done(&records, loadedAll);
    }

    engine::GameObject* rowTemplate = nullptr;
    MorvexaOSAListAdapter* list = nullptr;
    // Counts every fetch started, while pending holds just the unanswered ones.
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
    // GetItemViewsHolder counts visible views from the top, whereas ItemIndex counts records, so
    // view 0 now shows item 1.
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, 1);
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(list->_Fetching);

    // However far it scrolls, no second fetch while the first is out.
    for (int i = 0; i < 10; ++i) {
        // Ten rows of 100 in a view of 600 give a largest offset of 400, which brings row 9 on
        // screen for the lookup below.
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
    // Four rows do not fill the view, so none remain below the last visible one and the distance
    // rule alone would fetch in each of these frames. Only _LoadedAll holds it back.
    for (int i = 0; i < 5; ++i) {
        list->SetContentOffset(list->MaxOffset());
        app->Step();
    }
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(list->_LoadedAll);

    // The records and the flag are cleared within the call, but the new fetch waits for a step, so
    // the count is still 1 right after it.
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
    // Called directly because Answer passes a real vector each time. Null stands for no page at
    // all, and the flag still has to end the paging.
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
    // Emptied so that Answer further down takes the completion of the new fetch and not the stale
    // one.
    pending.clear();
    list->ReSetOSA();  // e.g. another tab was chosen while page 1 was out
    app->Step();
    ASSERT_EQ(fetches, 2);
    EXPECT_TRUE(list->_Fetching);

    auto old = Records(100, 5);
    // Both arguments would do harm if accepted: the records belong to the old query, and loadedAll
    // would stop the paging of the new one.
    stale(&old, true);
    EXPECT_EQ(list->Data()->Count(), 0);
    EXPECT_TRUE(list->_Fetching);  // the new fetch is still the one running
    EXPECT_FALSE(list->_LoadedAll);

    Answer(3);
    EXPECT_EQ(list->Data()->Count(), 3);
    // 0 comes from the new page; the stale page would have started with 100.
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
    // Unlike ReSetOSA, this keeps the records. The step that follows shows that the list does not
    // fill the view again from them by itself.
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

    auto* list = AddList<lists::SelectPhoneArea>();
    list->ItemPrefab = rowTemplate;
    // Answers within the call. The reply is a local that ends with the lambda, so the list has to
    // copy the codes it keeps.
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
    // Six views for 30 records: rows are reused, not created per record.
    EXPECT_EQ(list->LiveViewsCount(), 6);
    EXPECT_EQ(recycled->FindChild("Button/Area")->GetComponent<engine::Text>()->text(), "+886");
    // The press has to raise the record bound now. A listener that kept its first record would
    // report another code, and one added again on each bind would report 886 more than once.
    recycled->FindChild("Button")->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(picked, (std::vector<std::string>{"886"}));
}

namespace {

// A message-like row: its height follows its text, and it only sizes
// itself while the list has it marked for a rebuild. Its button says which
// record it shows.
class GrowingRow : public engine::Component, public IOSAListItem, public RebuildOSAItem {
public:
    // Static because the list clones its rows from a template and the test has no other way to
    // hand each one the vector. It points to a local of the test, so the test sets it back to null
    // before that local ends.
    static inline std::vector<int>* clicked = nullptr;
    float wanted = 0;
    int record = -1;
    // marks only grows, while marked tells whether the row is marked at this moment.
    int marks = 0;
    bool marked = false;
    void SetData(const std::any& data, int) override {
        if (auto* v = std::any_cast<int>(&data)) record = *v;
        wanted = static_cast<float>(record);
    }
    void MarkForRebuild() override {
        ++marks;
        marked = true;
        engine::EnsureRectTransform(gameObject())->set_sizeDelta({200, wanted});
    }
    void UnmarkForRebuild() override { marked = false; }
    void Start() override {
        // The weak handle turns null once the row is destroyed, so a late click does nothing.
        // Reading me->record at click time reports what the row shows then, even after reuse.
        engine::Weak<GrowingRow> self(this);
        gameObject()->FindChild("Open")->GetComponent<engine::Button>()->onClick.AddListener([self] {
            if (auto* me = self.Get(); me && clicked) clicked->push_back(me->record);
        });
    }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<GrowingRow>(); }
};

}  // namespace

TEST_F(ListsFixture, RowsSizedByTheirContentAreMeasuredAndPlacedWithoutAnyFlag) {
    engine::GameObject* rowTemplate = Template("Message");
    rowTemplate->AddComponent<GrowingRow>();
    engine::GameObject* open = Child(rowTemplate, "Open");
    // Anchors at opposite corners with zero offsets stretch the button over the row, so a tap at
    // any height of the message hits it.
    engine::EnsureRectTransform(open)->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
    open->AddComponent<engine::Image>();
    open->AddComponent<engine::Button>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    std::vector<int> clicked;
    GrowingRow::clicked = &clicked;

    auto* list = AddList<MorvexaOSAListAdapter>();
    list->ItemPrefab = rowTemplate;
    // Each record is also its row's height, so the rows start at 0, 250, 300 and 700, and the
    // content ends at 780.
    const std::vector<int> reply{250, 50, 400, 80};
    list->StartFeach = [&](MorvexaOSAListAdapter::FetchDone done) { done(&reply, true); };
    app->Step();
    app->Step();
    ASSERT_EQ(list->Data()->Count(), 4);
    EXPECT_DOUBLE_EQ(list->ItemStart(1), 250);
    EXPECT_DOUBLE_EQ(list->ItemStart(2), 300);
    // 0..600 shows the first three messages.
    EXPECT_EQ(list->VisibleItemsCount(), 3);
    auto* row = list->GetItemViewsHolder(2)->root()->GetComponent<GrowingRow>();
    EXPECT_GE(row->marks, 1);
    EXPECT_FALSE(row->marked);
    // Positions in the content run downwards while y grows upwards, so a start of 300 becomes
    // -300.
    EXPECT_FLOAT_EQ(list->GetItemViewsHolder(2)->rect()->anchoredPosition().y, -300);

    // 320 pixels below the list's top edge (screen y grows upwards) lies in
    // the third message, at 300..700; with rows forced to 100 it would be
    // the fourth.
    engine::UiDriver driver;
    const engine::Vec2 centre = *driver.ScreenPoint(list->gameObject()->Path());
    EXPECT_TRUE(driver.TapAt({centre.x, centre.y + 300 - 320}));
    EXPECT_EQ(clicked, std::vector<int>{400});
    GrowingRow::clicked = nullptr;
}

TEST_F(ListsFixture, AListKeepsOneRecordTypeSoAWholeListCannotBecomeOneRecord) {
    engine::GameObject* rowTemplate = Template("Row");
    rowTemplate->AddComponent<TestRow>();
    auto* list = AddList<MorvexaOSAListAdapter>();
    list->ItemPrefab = rowTemplate;
    list->SetRecordType<int>();
    const std::vector<int> reply{7, 8, 9};
    engine::LogCapture log;
    // The template accepts any type, and a vector would fit into std::any as one record. The type
    // set above is what turns it away, with one logged error.
    list->InsertOneAtEnd(reply);  // the whole list as one record
    EXPECT_EQ(list->Data()->Count(), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    // This call spreads the vector into single records. With 6 put in front, the list holds 6, 7,
    // 8, 9.
    list->InsertItemAtEnd(reply);
    list->InsertOneAtStart(6);
    ASSERT_EQ(list->Data()->Count(), 4);
    EXPECT_EQ(std::any_cast<int>((*list->Data())[0].ModelData), 6);
    EXPECT_EQ(std::any_cast<int>((*list->Data())[3].ModelData), 9);

    // A completion with records of another type adds none and still ends the fetch.
    list->StartFeach = [](MorvexaOSAListAdapter::FetchDone done) {
        const std::vector<std::string> wrong{"a"};
        // If a rejected page left _Fetching set, the list would wait for good and never ask again.
        done(&wrong, false);
    };
    app->Step();
    EXPECT_EQ(list->Data()->Count(), 4);
    EXPECT_FALSE(list->_Fetching);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(ListsFixture, PlayerIconRowsAskForTheirPictureOnEveryBind) {
    engine::GameObject* rowTemplate = Template("Icon");
    Child(Child(rowTemplate, "mask"), "icon")->AddComponent<engine::Image>();
    // A view of 200 shows two rows of 100, so the first step binds u0 and u1, and an offset of 200
    // binds u2 and u3.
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
    // The hook is static and refers to the local vector, so it must be cleared before the test
    // returns, or a later list would write through a dangling reference.
    MorvexaOSA::DefaultWebImage = nullptr;
}
