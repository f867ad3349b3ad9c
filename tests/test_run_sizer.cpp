// The size of the window queue's runs, against a layout of known cost: the
// runs must settle where they fill the budget, do enough to pay for a large
// fixed part, and not be thrown by runs that had little to do.
#include "mainwindow/RunSizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RunSizerTest, RunsSettleOnWhatTheLayoutAllows)
{
    constexpr double kBudget = 0.040;
    struct Case {
        const char* what;
        // The layout: seconds per run and per report.
        double fixed;
        double perReport;
        // Reports waiting at each run; fewer than the limit means the run
        // emptied the queue.
        long waiting;
        double expected;
    };
    const Case cases[] = {
        {"a small tree: the budget in reports", 0.0, 40e-6, 1000000, 1000},
        {"a large tree: what the budget leaves", 0.015, 40e-6, 1000000, 625},
        {"a fixed part over the budget: twice that", 0.060, 40e-6, 1000000, 1500},
        {"a fixed part over three budgets: at most three budgets of reports", 0.150, 40e-6, 1000000, 3000},
        {"a slower layout per report", 0.005, 200e-6, 1000000, 175},
    };
    for (const Case& c : cases) {
        RunSizer sizer(kBudget, 256, 16);
        double sum = 0;
        int counted = 0;
        for (int run = 0; run < 80; ++run) {
            const long applied = std::min(sizer.Limit(), c.waiting);
            sizer.Measured(applied, c.fixed + c.perReport * applied, applied < c.waiting);
            if (run >= 60) {
                sum += sizer.Limit();
                ++counted;
            }
        }
        EXPECT_NEAR(c.expected, sum / counted, 0.1 * c.expected) << c.what;
    }
}

TEST(RunSizerTest, QuietRunsNeitherInflateNorCollapseTheLimit)
{
    RunSizer sizer(0.040, 256, 16);
    // A burst finds the right size...
    for (int run = 0; run < 40; ++run)
        sizer.Measured(sizer.Limit(), 0.010 + 40e-6 * sizer.Limit(), true);
    const long settled = sizer.Limit();
    // ...then a long quiet spell of runs that find a report or two, each
    // paying the fixed part alone...
    for (int run = 0; run < 200; ++run)
        sizer.Measured(1 + run % 2, 0.010 + 40e-6 * (1 + run % 2), false);
    // ...and the next burst starts near where the last one ended.
    EXPECT_GT(sizer.Limit(), settled / 2);
    EXPECT_LT(sizer.Limit(), settled * 2);
}

TEST(RunSizerTest, OneSlowRunMovesTheLimitOnlyAStep)
{
    RunSizer sizer(0.040, 256, 16);
    for (int run = 0; run < 40; ++run)
        sizer.Measured(sizer.Limit(), 40e-6 * sizer.Limit(), true);
    const long before = sizer.Limit();
    // The machine stood still for a moment.
    sizer.Measured(sizer.Limit(), 2.0, true);
    EXPECT_GE(sizer.Limit(), before / 4);
    EXPECT_GE(sizer.Limit(), 16);
}

}  // namespace
