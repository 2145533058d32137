// The packed forms of samples and of minutes, and what a damaged block does.
#include "history/minute_block.h"
#include "history/minute_rollup.h"
#include "history/sample_block.h"

#include <gtest/gtest.h>

using namespace History;

TEST(SampleBlock, SamplesComeBackAsTheyWent)
{
    // MostBytes is an upper bound on the encoded size; times are stored against Start, so the
    // empty case must encode to nothing.
    struct Case { const char* Name; int64_t Start; std::vector<TSample> Samples; size_t MostBytes; };
    const Case cases[] = {
        {"none", 1'000, {}, 0},
        {"one at the start", 1'765'000'000'000, {{1'765'000'000'000, 0, 0}}, 3},
        {"a second apart, some Mbit/s", 1'765'000'000'000,
         {{1'765'000'000'000, 9'935'983, 1'120'000}, {1'765'000'001'000, 9'935'990, 1'119'000},
          {1'765'000'002'003, 160'000, 0}},
         3 * 9},
        {"10 Gbit/s and the largest rate", 0, {{5, 10'000'000'000, UINT64_MAX}}, 1 + 5 + 10},
        {"two at the same millisecond", 7, {{7, 1, 2}, {7, 3, 4}}, 6},
    };
    for (const Case& c : cases) {
        // Each case must come back equal, including two samples at the same millisecond in their
        // order and UINT64_MAX as a rate.
        const std::string block = EncodeBlock(c.Start, c.Samples);
        EXPECT_LE(block.size(), c.MostBytes) << c.Name;
        EXPECT_EQ(DecodeBlock(c.Start, block), c.Samples) << c.Name;
    }
}

TEST(SampleBlock, ADamagedBlockIsRefusedNotRead)
{
    const std::vector<TSample> samples = {{1'000, 300, 400}, {2'000, 500, 600}};
    const std::string block = EncodeBlock(1'000, samples);
    // Cut anywhere but after the first whole sample.
    const size_t firstSample = EncodeBlock(1'000, std::span(samples).first(1)).size();
    for (size_t cut = 1; cut < block.size(); ++cut) {
        if (cut != firstSample) {
            EXPECT_THROW(DecodeBlock(1'000, block.substr(0, cut)), std::runtime_error) << "cut at " << cut;
        }
    }
    // Eleven bytes with the continuation bit set are more than the ten a 64-bit varint can need.
    EXPECT_THROW(DecodeBlock(1'000, std::string(11, '\xFF')), std::runtime_error) << "a varint too long";
    // A sample 10 ms after a base of INT64_MAX − 5 lies beyond int64_t, so decoding must fail
    // instead of wrapping.
    EXPECT_THROW(DecodeBlock(INT64_MAX - 5, EncodeBlock(0, std::vector<TSample>{{10, 0, 0}})), std::runtime_error);
}

TEST(MinuteBlock, AnHourOfMinutesComesBackExactlyAndADamagedOneIsRefused)
{
    // Minutes with gaps between them, fractions in the sums and volumes, the largest rates.
    std::vector<TSample> samples;
    // Seconds run on by one, but after each 599th second of a ten-minute stretch jump 120 (599 to
    // 719), leaving gaps; s % 7 adds milliseconds of jitter and the rates near UINT64_MAX test the
    // largest sums.
    for (int64_t s = 0; s < 3600; s += s % 600 == 599 ? 120 : 1)
        samples.push_back({60'000 * 60 + s * 1000 + s % 7, static_cast<uint64_t>(s * 7'919 % 1'000'003), UINT64_MAX - 1});
    const std::vector<TMinute> minutes = RollUpMinutes(samples);
    ASSERT_GT(minutes.size(), 50u);
    const std::string block = EncodeMinutes(60, minutes);
    EXPECT_EQ(DecodeMinutes(60, block), minutes);
    EXPECT_TRUE(DecodeMinutes(60, EncodeMinutes(60, {})).empty());
    // Cuts near the start, in the middle and one byte short must all be refused.
    for (const size_t cut : {size_t{1}, size_t{20}, block.size() - 1})
        EXPECT_THROW(DecodeMinutes(60, block.substr(0, cut)), std::runtime_error) << "cut at " << cut;
    // A block for base minute 0 covers minutes 0 to 59, so minute 61 must be refused.
    EXPECT_THROW(DecodeMinutes(60, EncodeMinutes(0, std::vector<TMinute>{{61, 1}})), std::runtime_error)
        << "a minute beyond its hour";
}

TEST(MinuteRollUp, EachSampleCoversItsGapButNoOutage)
{
    // A sample a second, an outage of 37 s, and on at a second: the first sample after the
    // outage measured one second, not the outage.
    const std::vector<TSample> samples = {{60'000, 8'000, 0}, {61'000, 8'000, 0}, {62'000, 16'000, 0},
                                          {99'000, 8'000, 800}, {120'000, 80, 0}};
    // Every span is 1,000 ms, including the first sample, which has no predecessor, and those
    // after the gaps of 37 s and 21 s.
    EXPECT_EQ(SampleSpans(samples), (std::vector<int64_t>{1'000, 1'000, 1'000, 1'000, 1'000}));
    const std::vector<TMinute> minutes = RollUpMinutes(samples);
    ASSERT_EQ(minutes.size(), 2u);
    // Minute 1 holds four samples: in rates sum to 40,000 with a minimum of 8,000 and a maximum of
    // 16,000, volume 40,000 / 8 = 5,000 bytes at one second each, and the out rates give 800 and
    // 100 bytes.
    EXPECT_EQ(minutes[0], (TMinute{1, 4, 40'000, 800, 8'000, 16'000, 0, 800, 5'000, 100, 4}));
    // Minute 2 holds only the sample at 120,000 ms: 80 bit/s, so 10 bytes.
    EXPECT_EQ(minutes[1], (TMinute{2, 1, 80, 0, 80, 80, 0, 0, 10, 0, 1}));
}
