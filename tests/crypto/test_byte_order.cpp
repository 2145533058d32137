/*
 * Checks that the 32- and 64-bit helpers write bytes most significant first, including zero and
 * all-ones edge values.
 */
#include "snmp/crypto/byte_order.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

using namespace Snmp;
using TestSupport::ToHex;

TEST(ByteOrder, MostSignificantByteFirst)
{
    EXPECT_EQ(ToHex(UInt32BE(0x01020304)), "01 02 03 04");
    EXPECT_EQ(ToHex(UInt32BE(0xFFFFFFFE)), "FF FF FF FE");
    EXPECT_EQ(ToHex(UInt32BE(0)), "00 00 00 00");
    EXPECT_EQ(ToHex(UInt64BE(0x0102030405060708)), "01 02 03 04 05 06 07 08");
    // The high and low 32-bit halves differ, so swapping the two halves instead of writing
    // big-endian would fail.
    EXPECT_EQ(ToHex(UInt64BE(0x7FFFFFFE00000001)), "7F FF FF FE 00 00 00 01");
    EXPECT_EQ(ToHex(UInt64BE(UINT64_MAX)), "FF FF FF FF FF FF FF FF");
}
