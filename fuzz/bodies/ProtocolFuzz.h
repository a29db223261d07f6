#pragma once

// The bodies of the message protocol's fuzz targets, shared with the tests
// that replay their corpora:
//  - EngineInput: any bytes as one received element buffer of a running
//    server or client engine (the first byte picks the side and the
//    protocol, and whether the rest is a whole encoded buffer or a typed
//    envelope around model bytes). The engine dispatches it or stops with
//    one of its own reasons; never anything else.
//  - FromArrayInput: the protocol serializer's fromArray over any bytes, the
//    array and the segment forms; what reads is written back.
//  - RelayModelInput: the first byte picks a relay or battle model, the rest
//    is read into it with the relay protocol's factory or with presence
//    bytes; what reads is written back and read again.
//  - NetworkCoreInput: ClientAcknowledge and CloseConnectionData from bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ProtocolFuzz {

// The reason the engine stopped with ("" while it runs on).
std::string EngineInput(const uint8_t* data, size_t size);
bool FromArrayInput(const uint8_t* data, size_t size);
bool RelayModelInput(const uint8_t* data, size_t size);
bool NetworkCoreInput(const uint8_t* data, size_t size);

// Valid inputs of each.
std::vector<std::vector<uint8_t>> EngineSeeds();
std::vector<std::vector<uint8_t>> FromArraySeeds();
std::vector<std::vector<uint8_t>> RelayModelSeeds();
std::vector<std::vector<uint8_t>> NetworkCoreSeeds();

}  // namespace ProtocolFuzz
