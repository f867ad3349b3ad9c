// Counts and sizes as the window writes them: digit grouping, decimal units,
// rounding at the edges where a unit changes.
#include "results/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SizeTextTest, DecimalUnitsWithOneDecimalRoundedHalfUp)
{
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1049, "1.0 kB"},
        {1050, "1.1 kB"},
        {1500, "1.5 kB"},
        {999949, "999.9 kB"},
        // Rounds to 1000.0 kB, which is written in the next unit.
        {999950, "1.0 MB"},
        {1201500, "1.2 MB"},
        // Exactly half way: up, where printf's rounding would go down.
        {1250000000, "1.3 GB"},
        {1299999999, "1.3 GB"},
        {4312000000000ull, "4.3 TB"},
        {999950000000000000ull, "1.0 EB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, SizeText(c.bytes).ToStdString()) << c.bytes;
}

TEST(SizeTextTest, CountsAreGroupedByThousands)
{
    const struct {
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0"},          {7, "7"},
        {999, "999"},      {1000, "1,000"},
        {4312, "4,312"},   {100000, "100,000"},
        {1234567, "1,234,567"}, {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, CountText(c.count).ToStdString()) << c.count;
}

}  // namespace
