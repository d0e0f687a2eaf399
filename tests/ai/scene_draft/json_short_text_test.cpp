/*
 * Checks that a JSON value is reduced to short text: whitespace is collapsed first, then the text
 * is cut, and a value that is not a string gives empty text.
 */
#include "ai/scene_draft/json_short_text.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(JsonShortText, SimplifiesAndCutsText)
{
    const struct {
        QJsonValue value;
        // Counted in UTF-16 units after collapsing. A space at the cut stays: "櫃  門" cut to 2
        // keeps one.
        int count;
        QString expected;
    } rows[] = {
        {QStringLiteral("  two\t\nwords  "), 80, QStringLiteral("two words")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {QStringLiteral("櫃  門"), 2, QStringLiteral("櫃 ")},
        {42, 80, QString()},
        {QJsonArray{"text"}, 80, QString()},
        {QJsonValue(), 80, QString()},
        // U+1F6AA is two UTF-16 units: a cut between them drops the half.
        {QString::fromUtf8("ab\xF0\x9F\x9A\xAA"), 3, QStringLiteral("ab")},
        {QString::fromUtf8("ab\xF0\x9F\x9A\xAA"), 4, QString::fromUtf8("ab\xF0\x9F\x9A\xAA")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        EXPECT_EQ(ruvo::jsonShortText(row.value, row.count), row.expected);
    }
}
