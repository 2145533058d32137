/*
 * Packs one interface's 1-minute rows for one hour into a byte string and unpacks them. Each
 * minute is written as its distance from the minute before, then count and extremes as varints,
 * then five doubles. Decoding reads the same fields in the same order and rejects any minute that
 * falls outside the hour.
 */
#include "history/minute_block.h"

#include "history/varint.h"

#include <stdexcept>

namespace History {

std::string EncodeMinutes(int64_t AFirstMinute, std::span<const TMinute> AMinutes)
{
    std::string block;
    block.reserve(AMinutes.size() * 64);
    int64_t previous = AFirstMinute;
    for (const TMinute& m : AMinutes) {
        // Minutes must not go backwards from AFirstMinute, and no count may be negative. Equal
        // minutes pass, as a delta of 0.
        if (m.Minute < previous || m.Count < 0)
            throw std::logic_error("minutes out of order");
        // With first minute 600, minutes 603 and 610 are written as deltas 3 and 7.
        PutVarint(block, static_cast<uint64_t>(m.Minute - previous));
        PutVarint(block, static_cast<uint64_t>(m.Count));
        PutVarint(block, m.InMin);
        PutVarint(block, m.InMax);
        PutVarint(block, m.OutMin);
        PutVarint(block, m.OutMax);
        for (const double value : {m.InSum, m.OutSum, m.InBytes, m.OutBytes, m.Seconds})
            PutDouble(block, value);
        previous = m.Minute;
    }
    return block;
}

std::vector<TMinute> DecodeMinutes(int64_t AFirstMinute, std::string_view ABlock)
{
    std::vector<TMinute> minutes;
    size_t pos = 0;
    int64_t minute = AFirstMinute;
    while (pos < ABlock.size()) {
        const uint64_t delta = GetVarint(ABlock, pos);
        // With first minute 600, a running minute of 660 or later throws. Testing the delta below
        // 60 first keeps a huge varint from wrapping in the cast.
        if (delta >= 60 || minute + static_cast<int64_t>(delta) >= AFirstMinute + 60)
            throw std::runtime_error("Aufzeichnung beschädigt: Minute außerhalb der Stunde");
        minute += static_cast<int64_t>(delta);
        TMinute m;
        m.Minute = minute;
        // Masking off the top bit keeps Count non-negative whatever the varint held.
        m.Count = static_cast<int64_t>(GetVarint(ABlock, pos) & INT64_MAX);
        m.InMin = GetVarint(ABlock, pos);
        m.InMax = GetVarint(ABlock, pos);
        m.OutMin = GetVarint(ABlock, pos);
        m.OutMax = GetVarint(ABlock, pos);
        for (double* value : {&m.InSum, &m.OutSum, &m.InBytes, &m.OutBytes, &m.Seconds})
            *value = GetDouble(ABlock, pos);
        minutes.push_back(m);
    }
    return minutes;
}

} // namespace History
