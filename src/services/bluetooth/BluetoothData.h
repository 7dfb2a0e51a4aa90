#pragma once

#include <functional>
#include <string>

// One device seen by a scan.
struct BluetoothData {
    std::string name;  // as the central reports it
    std::string addr;  // the address the central connects to

    BluetoothData() = default;
    BluetoothData(std::string address, std::string deviceName) : name(std::move(deviceName)), addr(std::move(address)) {}

    bool operator==(const BluetoothData&) const = default;
};

// Where a belt row or test view writes a text: its template wires it to the
// row's text control.
using BluetoothTextSetter = std::function<void(const std::string& text)>;
