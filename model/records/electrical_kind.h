#pragma once

#include <cstdint>

namespace ruvo {

// The electrical point kinds, in the order of their labels; stored as a
// plain 32-bit number, so out-of-range values can occur in read data.
enum class ElectricalKind : std::int32_t {
    SingleSocket = 0,
    DoubleSocket = 1,
    SingleSwitch = 2,
    DoubleSwitch = 3,
    TripleSwitch = 4,
    Data = 5,
    Tv = 6,
    FloorSocket = 7,
    SocketUsb = 8,
    SwitchedSocket = 9,
    ShaverSocket = 10,
    DoubleSocketUsb = 11,
    Socket20A = 12,
    Trunking = 13,
    Telephone = 14,
    Speaker = 15,
    Security = 16,
    Intercom = 17,
    TwoWaySwitch = 18,
    DoubleTwoWaySwitch = 19,
    TripleTwoWaySwitch = 20,
    CeilingLight = 21,
    WallLight = 22,
    LedStrip = 23,
    ExhaustFan = 24,
    Doorbell = 25,
};

} // namespace ruvo
