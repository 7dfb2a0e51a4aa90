/*
 * Checks that belt rows show the data of their models and that a belt whose address is among
 * ConnectedDevices reads as connected. The Bluetooth component, the row template and the models
 * are in place before the first step, in which the list starts and binds its rows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Templates.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "ui/lists/FixedLists.h"
#include "ui/lists/ListsFixture.h"

using lists_test::ListsFixture;

TEST_F(ListsFixture, BeltRowsShowTheirDeviceAndAConnectedBeltAsConnected) {
    auto* belts = engine::GameObject::Create("Bluetooth")->AddComponent<BluetoothComponent>();
    belts->ConnectedDevices = {"AA:02"};
    engine::Templates::Register("Assets/Test/BeltRow.prefab", [](engine::GameObject& root) {
        engine::EnsureRectTransform(&root);
        root.AddComponent<BluetoothItem_Smart>();
    });
    engine::GameObject* rowTemplate = engine::Templates::Instantiate("Assets/Test/BeltRow.prefab", canvasObject);
    rowTemplate->SetActive(false);

    auto* list = AddList<HeartPop>();
    list->ItemPrefab = rowTemplate;
    list->Data()->InsertOneAtEnd(std::make_shared<HeartPop::Model>("AA:01", "Belt 1"));
    list->Data()->InsertOneAtEnd(std::make_shared<HeartPop::Model>("AA:02", "Belt 2"));
    app->Step();

    // Looks the row up afresh on each call, so after the removal itemOf(0) finds whichever row
    // then shows index 0. The item must be visible, since the holder is used without a null check.
    auto itemOf = [&](int i) { return list->GetItemViewsHolderIfVisible(i)->root()->GetComponent<BluetoothItem_Smart>(); };
    ASSERT_NE(itemOf(1), nullptr);
    EXPECT_EQ(itemOf(0)->Data.addr, "AA:01");
    EXPECT_EQ(itemOf(0)->state, BluetoothItem_Smart::BluetoothState::Normal);
    EXPECT_EQ(itemOf(1)->Data.name, "Belt 2");
    EXPECT_EQ(itemOf(1)->state, BluetoothItem_Smart::BluetoothState::Connected);
    EXPECT_EQ(itemOf(1)->model, (*list->Data())[1]);

    list->RemoveItemsFrom(0, 1);
    app->Step();
    EXPECT_EQ(list->VisibleItemsCount(), 1);
    EXPECT_EQ(itemOf(0)->Data.addr, "AA:02");
}
