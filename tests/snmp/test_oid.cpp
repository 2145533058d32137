/*
 * Tests the OID text helpers: parsing text into numeric arcs, normalising text, comparing OIDs,
 * testing subtree membership and reading the last arc. The cases show that every helper reads its
 * input in the same lenient form, with surrounding whitespace and leading dots ignored. They also
 * show that text which fails to parse raises ESnmpError rather than yielding a partial result.
 */
#include "snmp/errors.h"
#include "snmp/oid.h"

#include <gtest/gtest.h>

using namespace Snmp;

// Surrounding whitespace, including tab, CR and LF, and any number of leading dots are dropped
// before parsing. Blank or empty text gives no arcs rather than an error, and an arc may take the
// full uint32 range up to 4294967295.
TEST(OidText, ParsesArcsOfValidTexts)
{
    struct Case { const char* Text; std::vector<uint32_t> Arcs; };
    const Case cases[] = {
        {" .1.3.6.1 ", {1, 3, 6, 1}},
        {"..1.3.6.1", {1, 3, 6, 1}},
        {"\t1.3.6.1.2.1.1.5.0\r\n", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
        {"1.3.6.1.4294967295", {1, 3, 6, 1, 4294967295u}},
        {"", {}},
        {"  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OidToArcs(c.Text), c.Arcs) << '"' << c.Text << '"';
}

TEST(OidText, RejectsInvalidTextsQuotingTheInputAsPassed)
{
    // Each text breaks one rule: a trailing dot, an empty arc, an arc one above the uint32
    // maximum, a sign, a letter, or a blank inside the text. The message quotes the text
    // untrimmed, so " 1.3.a " keeps its spaces. A status of noError with index 0 marks the error
    // as a local one, not an agent status.
    for (const char* text : {"1.3.6.1.", "1..3", "1.3.6.1.4294967296", "1.3.-1", "1.3.x", " 1.3.a ", "1. 3"}) {
        try {
            OidToArcs(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const ESnmpError& e) {
            EXPECT_EQ(e.what(), std::string("Ungültige OID: \"") + text + "\"");
            EXPECT_EQ(e.ErrorStatus(), TErrorStatus::noError);
            EXPECT_EQ(e.ErrorIndex(), 0);
        }
    }
}

TEST(OidText, NormalizeTrimsAndDropsLeadingDotsOnly)
{
    // Only the start is cleaned of dots, so the trailing dot survives. Control characters such as
    // \x01 and \x1F are trimmed like spaces.
    EXPECT_EQ(NormalizeOid("  ..1.3.6. "), "1.3.6.");
    EXPECT_EQ(NormalizeOid("\x01" "1.3\x1F"), "1.3");
    EXPECT_EQ(NormalizeOid(""), "");
}

// Arcs compare as numbers, so 2 sorts before 10 although "10" is less as text, and a proper prefix
// sorts first. Only the sign of the result is checked, so the size of the returned value is free.
TEST(OidText, ComparesNumericallyArcByArc)
{
    struct Case { const char* A; const char* B; int Sign; };
    const Case cases[] = {
        {"1.3.6.1.2", "1.3.6.1.10", -1},
        {"1.3.6.1", "1.3.6.1.0", -1},
        {"1.3.6.1.0", "1.3.6.1", 1},
        {"1.3.6.1.4294967295", "1.3.6.1.1", 1},
        {".1.3.6.1", "1.3.6.1 ", 0},
        {"1.3.6.2", "1.3.6.1.9.9", 1},
    };
    for (const Case& c : cases) {
        const int32_t r = CompareOids(c.A, c.B);
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
    }
    EXPECT_THROW(CompareOids("1.3", "1..3"), ESnmpError);
}

TEST(OidText, SubtreeIsStrictlyBelowTheRoot)
{
    // The root itself is not in its own subtree. Arc 10 and arc 1 are told apart, so a shared text
    // prefix does not count as a shared arc.
    EXPECT_TRUE(OidInSubtree("1.3.6.1.2.1.2.2.1.2.5", "1.3.6.1.2.1.2.2.1.2"));
    EXPECT_TRUE(OidInSubtree(" .1.3.6.1.2.1.2.2.1.2.5", "1.3.6.1.2.1.2.2.1.2"));
    EXPECT_FALSE(OidInSubtree("1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.2.2.1.2"));
    EXPECT_FALSE(OidInSubtree("1.3.6.1.2.1.2.2.1.10", "1.3.6.1.2.1.2.2.1.1"));
    EXPECT_FALSE(OidInSubtree("1.3.6.1.2.1.2.2.1.1", "1.3.6.1.2.1.2.2.1.10"));
}

TEST(OidText, LastArc)
{
    EXPECT_EQ(OidLastArc("1.3.6.1.2.1.2.2.1.2.17"), 17);
    EXPECT_EQ(OidLastArc("17"), 17);
    // The result is -1 whenever the last arc is empty, is not numeric, or does not fit a positive
    // int32. 4294967295 fails for that reason, while 2147483647 is the largest value returned.
    EXPECT_EQ(OidLastArc("1.3."), -1);
    EXPECT_EQ(OidLastArc("1.3.abc"), -1);
    EXPECT_EQ(OidLastArc("1.3.4294967295"), -1);
    EXPECT_EQ(OidLastArc("1.3.2147483647"), 2147483647);
}
