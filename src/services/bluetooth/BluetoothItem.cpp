/*
 * Fills a row from a scanned device, skipping the text setter or mark when unset.
 */
#include "services/bluetooth/BluetoothItem.h"

#include "engine/core/GameObject.h"

void BluetoothItem::SetInfo(const BluetoothData& data, bool isConnected) {
    Data = data;
    if (blueName) blueName(data.name);
    if (auto* mark = connectImg.Get()) mark->SetActive(isConnected);
}
