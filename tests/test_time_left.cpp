// The time left a search shows: the work model that turns its counters into
// one figure, and the estimate made from readings of that figure over time.
#include "search/TimeLeft.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// One sample of a search: clock time, work units done by then, and the total, empty while it is
// unknown. Steady and Then build lists of these in time order, Figures runs them through one
// estimate, and At picks out the figure for a moment.
struct Reading {
    double seconds;
    double done;
    std::optional<double> total;
};

// Readings every quarter second from `from` to `to`, at `pace` units a second,
// `startDone` done at `from`.
std::vector<Reading> Steady(double from, double to, double startDone, double pace, std::optional<double> total)
{
    std::vector<Reading> readings;
    // The small tolerance keeps the reading at `to` itself. From 0.25 to 4 this gives 16 readings;
    // with 25 done at the start and a pace of 100, the last has 400 done, so a continuation at
    // 4.25 starts from 425.
    for (double t = from; t <= to + 1e-9; t += 0.25)
        readings.push_back({t, startDone + pace * (t - from), total});
    return readings;
}

// Joins the lists as they are, without sorting or shifting times, so the second must carry on from
// the first in both time and work done.
std::vector<Reading> Then(std::vector<Reading> first, const std::vector<Reading>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The figure after each reading.
std::vector<std::optional<double>> Figures(const std::vector<Reading>& readings)
{
    // One estimate takes all the readings in order, because each figure depends on those before
    // it. One figure is stored per reading, even an empty one, so both lists share their indexes.
    TimeLeft estimate;
    std::vector<std::optional<double>> figures;
    for (const Reading& reading : readings) {
        SearchWork work;
        work.done = reading.done;
        work.total = reading.total;
        estimate.Add(reading.seconds, work);
        figures.push_back(estimate.Seconds());
    }
    return figures;
}

// The figure at the first reading not earlier than `seconds`. When several readings have the same
// time, the first counts. An empty answer means either no figure yet or a time past the last
// reading.
std::optional<double> At(const std::vector<Reading>& readings, const std::vector<std::optional<double>>& figures,
                         double seconds)
{
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (readings[i].seconds >= seconds - 1e-9)
            return figures[i];
    return std::nullopt;
}

}  // namespace

TEST(TimeLeft, FiguresFromReadings)
{
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::function<void(const std::vector<Reading>&, const std::vector<std::optional<double>>&)> check;
    };
    const Case cases[] = {
        {"a steady pace gives the true time left as soon as the total is known",
         Then(Steady(0.25, 4, 25, 100, std::nullopt), Steady(4.25, 60, 425, 100, 10000)),
         [](const auto& readings, const auto& figures) {
             EXPECT_FALSE(At(readings, figures, 4)) << "no figure without a total";
             ASSERT_TRUE(At(readings, figures, 4.25));
             // 10000 - 425 units left at 100 a second is 95.75 s. The pace was learned while the
             // total was still unknown, so the first figure is already right.
             EXPECT_NEAR(95.75, *At(readings, figures, 4.25), 0.5);
             EXPECT_NEAR(50, *At(readings, figures, 50), 0.5);
         }},
        {"no figure from the first moments",
         Steady(0.25, 3, 250, 1000, 100000),
         [](const auto& readings, const auto& figures) {
             EXPECT_FALSE(At(readings, figures, 0.75));
             EXPECT_TRUE(At(readings, figures, 1));
         }},
        {"no figure while nothing was done", Steady(0.25, 5, 0, 0, 1000),
         [](const auto&, const auto& figures) {
             // Without any work done there is no pace to divide by, so the figure stays empty
             // however much time passes.
             for (const auto& figure : figures)
                 EXPECT_FALSE(figure);
         }},
        {"a slower pace holds the figure instead of raising it",
         Then(Steady(0.25, 20, 25, 100, 10000), Steady(20.25, 60, 2006.25, 25, 10000)),
         [](const auto& readings, const auto& figures) {
             // At 20 s, 8000 units are left at 100 a second, so 80 s. At 25 a second the next
             // reading alone would suggest about 320 s, yet no figure may exceed the one before
             // it.
             for (std::size_t i = 1; i < figures.size(); ++i) {
                 if (!figures[i - 1])
                     continue;
                 // Once a figure has been shown it must not disappear again.
                 ASSERT_TRUE(figures[i]) << readings[i].seconds;
                 EXPECT_LE(*figures[i], *figures[i - 1] + 1e-9) << "up at " << readings[i].seconds;
             }
         }},
        {"more work raises the figure, by no more than the work left rose",
         Then(Steady(0.25, 20, 25, 100, 10000), Steady(20.25, 40, 2025, 100, 15000)),
         [](const auto& readings, const auto& figures) {
             const double before = *At(readings, figures, 20), after = *At(readings, figures, 20.25);
             EXPECT_GT(after, before);
             // The work left goes from 8000 to 12975 units, so a figure of 80 s may rise to 129.75
             // s at most, which is also the true time at the unchanged pace.
             EXPECT_LE(after, before * (15000 - 2025) / (10000 - 2000) + 1e-9);
             EXPECT_NEAR((15000 - 2025) / 100.0, after, 1);
         }},
        {"a burst after the pace settled moves the figure a bounded step",
         Then(Then(Steady(0.25, 30, 25, 100, 100000), {{30.25, 3000 + 2500, 100000}}),
              Steady(30.5, 40, 5500, 100, 100000)),
         [](const auto& readings, const auto& figures) {
             // The burst does 2500 units in a quarter second, a hundred times the settled pace.
             // From about 970 s the figure has to fall, but not below roughly 855 s.
             const double before = *At(readings, figures, 30), after = *At(readings, figures, 30.25);
             // The work left fell by 2.5 %; the pace may rise by less than a tenth.
             EXPECT_LT(after, before);
             EXPECT_GT(after, before * 0.97 / 1.1);
         }},
        {"a pause (no time passing) changes nothing",
         Then(Steady(0.25, 10, 25, 100, 5000), {{10, 1000, 5000}, {10, 1000, 5000}, {10.25, 1025, 5000}}),
         [](const auto& readings, const auto& figures) {
             // At 10 s, 4000 units are left at 100 a second. The two repeated readings have no
             // elapsed time to divide by and must not disturb the pace, so a quarter second later
             // the figure is simply 39.75 s.
             EXPECT_NEAR(*At(readings, figures, 10), 40, 0.5);
             EXPECT_NEAR(*figures.back(), 39.75, 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT that fails inside a check returns from that lambda only, so the remaining
        // cases still run.
        c.check(c.readings, Figures(c.readings));
    }
}

// A recorded file counts as one unit and every kBytesPerUnit bytes read as another. The total is
// the number of files, plus the units read so far, plus an estimate of the reads still to come.
TEST(TimeLeft, WorkCountsFilesAndTheBytesStillToRead)
{
    constexpr double kUnit = TimeLeft::kBytesPerUnit;
    struct Case {
        const char* name;
        SearchProgress progress;
        double done;
        std::optional<double> total;
    };
    // The size arguments come last and default to 0, so only the cases about the limit on
    // remaining reads have to give them.
    auto progress = [](std::uint64_t found, bool walkOver, std::uint64_t listed, bool listingOver,
                       std::uint64_t recorded, std::uint64_t read, std::uint64_t sizeFound = 0,
                       std::uint64_t sizeRecorded = 0, std::uint64_t readAtRecord = 0) {
        SearchProgress p;
        p.sizeFound = sizeFound;
        p.sizeRecorded = sizeRecorded;
        p.readAtRecord = readAtRecord;
        p.filesFound = found;
        p.walkOver = walkOver;
        p.filesListed = listed;
        p.listingOver = listingOver;
        p.filesRecorded = recorded;
        p.bytesRead = read;
        return p;
    };
    // Counted ahead: 100 files took 100 units of reads, so the 900 left are expected to take 900
    // more, giving 1000 + 100 + 900. In the case with one of ten recorded, 51 units for each of
    // nine files would be 459, but twice the 100 units of size left, less the 50 already read, is
    // 150, and the smaller figure is used. In the last case the per-file figure of 1 is far below
    // the limit of 1998.
    const Case cases[] = {
        {"walk under way, nothing counted ahead", progress(500, false, 0, false, 100, 0), 100, std::nullopt},
        {"counted ahead: the files left read as many bytes each as those recorded",
         progress(500, false, 1000, true, 100, 100 * kUnit), 200, 1000 + 1000},
        {"the walk's own count wins once it is over",
         progress(900, true, 1000, true, 100, 0), 100, 900},
        {"the walk found more than the count ahead of it",
         progress(1200, false, 1000, true, 100, 0), 100, 1200},
        {"bytes read before any file is recorded are done, not extrapolated",
         progress(10, true, 0, false, 0, 3 * kUnit), 3, 10 + 3},
        // One of ten files recorded after 1 unit of reads; one of the nine
        // left is 100 units large, the others empty, and the file in hand
        // took 50 units so far: at most twice the size left is read, less
        // those 50, not 51 for each of the nine.
        {"once the walk is over, no more than twice the size left, less what the file in hand took",
         progress(10, true, 10, true, 1, 51 * kUnit, 101 * kUnit, 1 * kUnit, 1 * kUnit), 1 + 51, 10 + 51 + 150},
        {"the per-file figure when it is the smaller",
         progress(3, true, 3, true, 2, 2 * kUnit, 1000 * kUnit, 1 * kUnit, 2 * kUnit), 2 + 2, 3 + 2 + 1},
    };
    for (const Case& c : cases) {
        const SearchWork work = TimeLeft::WorkOf(c.progress);
        EXPECT_DOUBLE_EQ(c.done, work.done) << c.name;
        // Whether a total exists is compared on its own, so a total that is missing or unexpected
        // fails here, and the values are read only when both are present.
        EXPECT_EQ(c.total.has_value(), work.total.has_value()) << c.name;
        if (c.total && work.total) {
            EXPECT_DOUBLE_EQ(*c.total, *work.total) << c.name;
        }
    }
}
