#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace History {

// One recorded sample of one interface: when (milliseconds since 1970, UTC) and the rates in
// bit/s, whole bits (a fraction of a bit says nothing on a network).
struct TSample {
    int64_t TimeMs = 0;
    uint64_t InBps = 0;
    uint64_t OutBps = 0;

    bool operator==(const TSample&) const = default;
};

// Samples of one interface in time order, packed for the database: per sample the time since
// the one before (the first: since the block's start) and both rates, each as a LEB128 varint.
// One sample a second at some Mbit/s takes about 8 bytes.
std::string EncodeBlock(int64_t AStartMs, std::span<const TSample> ASamples);
// The samples of a block; throws std::runtime_error for a block that is cut short or whose
// times leave the range (a damaged row).
std::vector<TSample> DecodeBlock(int64_t AStartMs, std::string_view ABlock);

} // namespace History
