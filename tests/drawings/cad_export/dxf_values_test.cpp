/*
 * These tests pin how DXF number text is read and how raw text is cut into trimmed lines. The
 * three number readers return a value or nothing, so one bad character rejects the whole field
 * instead of yielding a partial number. A DxfValueStore does the trimming and is also handed to
 * each DxfLines.
 */
#include "drawings/cad_export/dxf_values.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo;

TEST(DxfValues, NumbersReadAsTheCLocaleReadsThem)
{
    EXPECT_EQ(dxfInteger("10"), 10);
    EXPECT_EQ(dxfInteger("+330"), 330);
    EXPECT_EQ(dxfInteger("-1"), -1);
    EXPECT_EQ(dxfInteger("007"), 7);
    // 2147483648 is one more than a 32-bit int can hold, so overflow counts as unreadable and does
    // not wrap.
    for (const char* bad : {"", "+", "+-1", "++1", "1.0", "ten", "2147483648", "1 0"})
        EXPECT_EQ(dxfInteger(bad), std::nullopt) << bad;

    EXPECT_EQ(dxfHex("1F"), 0x1Fu);
    EXPECT_EQ(dxfHex("0x1a"), 0x1Au);
    EXPECT_EQ(dxfHex("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFull);
    for (const char* bad : {"", "-1", "+1", "G", "10000000000000000", "0x"})
        EXPECT_EQ(dxfHex(bad), std::nullopt) << bad;

    EXPECT_EQ(dxfReal("2.5"), 2.5);
    EXPECT_EQ(dxfReal("+1e3"), 1000.0);
    EXPECT_EQ(dxfReal(".5"), 0.5);
    EXPECT_EQ(dxfReal("-0.25"), -0.25);
    for (const char* bad : {"", "1,5", "1e", "+-1", "0x10", "1.5.2"})
        EXPECT_EQ(dxfReal(bad), std::nullopt) << bad;
    // The fallback 0.0 is not infinite, so this fails when "inf" is rejected.
    EXPECT_TRUE(std::isinf(dxfReal("inf").value_or(0.0)));
}

TEST(DxfValues, LinesAndTheirTrimmingMatchSplittingTheText)
{
    DxfValueStore store;
    EXPECT_EQ(store.trimmed(" \t10\r"), QByteArrayView("10"));
    // White space beyond ASCII (no-break, ideographic) is trimmed as Qt trims it.
    EXPECT_EQ(store.trimmed("\xC2\xA0" "LAYER\xE3\x80\x80"), QByteArrayView("LAYER"));
    EXPECT_EQ(store.trimmed("\xE6\xAB\x83"), QByteArrayView("\xE6\xAB\x83"));

    // Trailing lines that are blank after trimming are not counted, so two remain here, while the
    // inner blank line of "a\n\nb" counts and gives three.
    const QByteArray text = "0\nSECTION\n\n  \n\r\n";
    DxfLines lines(text, store);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.next(), QByteArrayView("0"));
    EXPECT_EQ(lines.next(), QByteArrayView("SECTION"));
    const QByteArray inner = "a\n\nb", blank = " \n\n", empty;
    EXPECT_EQ(DxfLines(inner, store).count(), 3);
    EXPECT_EQ(DxfLines(blank, store).count(), 0);
    EXPECT_EQ(DxfLines(empty, store).count(), 0);
}
