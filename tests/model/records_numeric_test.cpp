/*
 * Runs parseLengthInput over two tables, one of texts it must accept with the numbers they yield,
 * one of texts it must refuse with the exact message. The flag passed with each text says whether
 * a length or an angle or scale factor is wanted, so a unit that is fine in one mode is an error
 * in the other.
 */
#include "records_support.h"

#include "model/records/numeric_input.h"

#include <gtest/gtest.h>

using namespace ruvo;
using records_test::errorOf;

TEST(RecordsNumeric, ValuesAndUnits)
{
    struct Case {
        const char* text;
        bool angleOrScale;
        std::vector<double> values;
    };
    // A bare number counts as millimetres and units are converted to them: 1.2m gives 1200, 2 IN
    // gives 2 × 25.4 = 50.8. The full-width comma separates values just as the ASCII one does.
    const std::vector<Case> cases = {
        {"1200", false, {1200}},
        {"120 cm", false, {1200}},
        {"1.2m", false, {1200}},
        {"10\"", false, {254}},
        {"2 IN", false, {50.8}},
        {"3inch", false, {76.2}},
        {"600，400，18", false, {600, 400, 18}},
        {" 600, 400mm ,18 ", false, {600, 400, 18}},
        {"R50", false, {50}},
        {"r50", false, {50}},
        {"45°", true, {45}},
        {"45 DEG", true, {45}},
        {"1.5x", true, {1.5}},
        {"6", true, {6}},
        {"10000 m", false, {10'000'000}},
        {".5", false, {0.5}},
        {"5.", false, {5}},
        {"+5", false, {5}},
        {"-2.5e2", false, {-250}},
    };
    for (const Case& c : cases) {
        const std::vector<double> values = parseLengthInput(QString::fromUtf8(c.text), c.angleOrScale);
        // Stops here on a wrong count, because the loop below indexes c.values by the size of the
        // parsed list.
        ASSERT_EQ(values.size(), c.values.size()) << c.text;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << c.text;
    }
}

TEST(RecordsNumeric, Refusals)
{
    struct Case {
        const char* text;
        bool angleOrScale;
        const char* message;
    };
    // 10001 m is 10,001,000 mm, just past the 10,000,000 accepted above, and 1e400 does not fit a
    // double. One bad part refuses the whole text, as the empty value after "10," shows.
    const std::vector<Case> cases = {
        {"45deg", false, "This tool needs a length"},
        {"2x", false, "This tool needs a length"},
        {"5 mm", true, "Angles and scale factors cannot use length units"},
        {"5\"", true, "Angles and scale factors cannot use length units"},
        {"", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"  R ", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {" \t ", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"   ", true, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"10,", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"- 5", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"5 ft", false, "Use numbers with mm, cm, m, in, degrees or scale factors"},
        {"1,2,3,4", false, "Enter one to three values"},
        {"10001 m", false, "Number is outside the supported range"},
        {"1e400", false, "Number is outside the supported range"},
        {"45deg, 5mm", true, "Angles and scale factors cannot use length units"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { parseLengthInput(QString::fromUtf8(c.text), c.angleOrScale); }), c.message) << c.text;
}
