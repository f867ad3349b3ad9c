// How many reports one run of the window's queue may apply. A run ends in
// the toolkit's layout, which under GTK costs a part per report applied (it
// measures the text of each new tree item) and a part for the whole tree (it
// walks every item), and neither can be cut short. From the runs measured
// whole, the two parts are estimated by a least-squares line that forgets
// old runs as the tree grows, and the limit is what fills the budget, but
// never so little that the fixed part would be more than half of a run: on a
// tree so large, or a machine so busy, that the budget cannot be kept, a run
// at least does as much work as it pays for. The limit alternates a little
// above and below that figure, so that runs with a backlog, which would all
// stop at the same limit, still differ in size and keep the line
// measurable.
// GUI thread only; no toolkit calls, so it is tested on its own.
#pragma once

class RunSizer {
public:
    // `budget` in seconds; `first` is the limit before any run is measured,
    // `fewest` the least it may become.
    RunSizer(double budget, long first, long fewest);

    long Limit() const { return m_limit; }
    // A run applied `applied` reports (at least one) and took `seconds` in
    // all, work and layout; `cut` when it stopped at the limit or the
    // budget with work left.
    void Measured(long applied, double seconds, bool cut);

private:
    double m_budget;
    long m_fewest;
    // The figure the limit alternates around, and which side it is on.
    double m_wanted;
    bool m_above = false;
    long m_limit;
    // Sums over the runs measured, each run weighing less by a factor per
    // later run: of 1, n, n*n, t and n*t.
    double m_weight = 0;
    double m_n = 0;
    double m_nn = 0;
    double m_t = 0;
    double m_nt = 0;
};
