/*
 * Packs and unpacks one interface's samples as varints: each sample's time as the difference from
 * the one before, starting from the block's start time, followed by its in and out rates.
 */
#include "history/sample_block.h"

#include "history/varint.h"

#include <stdexcept>

namespace History {

std::string EncodeBlock(int64_t AStartMs, std::span<const TSample> ASamples)
{
    std::string block;
    block.reserve(ASamples.size() * 9);
    int64_t previous = AStartMs;
    for (const TSample& sample : ASamples) {
        // Also rejects a first sample before AStartMs, since every delta is stored unsigned.
        if (sample.TimeMs < previous)
            throw std::logic_error("samples out of time order");
        PutVarint(block, static_cast<uint64_t>(sample.TimeMs - previous));
        PutVarint(block, sample.InBps);
        PutVarint(block, sample.OutBps);
        previous = sample.TimeMs;
    }
    return block;
}

std::vector<TSample> DecodeBlock(int64_t AStartMs, std::string_view ABlock)
{
    std::vector<TSample> samples;
    size_t pos = 0;
    int64_t time = AStartMs;
    while (pos < ABlock.size()) {
        const uint64_t delta = GetVarint(ABlock, pos);
        // Checked before adding, so a damaged delta cannot overflow the signed time.
        if (delta > static_cast<uint64_t>(INT64_MAX - time))
            throw std::runtime_error("Aufzeichnung beschädigt: Zeit außerhalb des Bereichs");
        time += static_cast<int64_t>(delta);
        TSample sample{time, GetVarint(ABlock, pos), 0};
        sample.OutBps = GetVarint(ABlock, pos);
        samples.push_back(sample);
    }
    return samples;
}

} // namespace History
