#include "mainwindow/RunSizer.h"

#include <algorithm>

namespace {

// Each later run makes an earlier one count this much less: the last dozen
// or so runs decide, which follows a tree that grows by a few percent a run.
constexpr double kForget = 0.8;
// The runs' sizes must differ by this much (their spread relative to their
// size) before a line through them says anything about the two parts.
constexpr double kLeastSpread = 0.01;
// The least a report's part may be taken to cost, in seconds: it keeps the
// limit finite when noise makes the line flat.
constexpr double kLeastPerReport = 1e-7;
// A run that pays a fixed part over half the budget is let grow to at most
// this many budgets.
constexpr double kLongestRun = 3;
// How far the limit swings to either side of the figure wanted.
constexpr double kSwing = 0.2;

}  // namespace

RunSizer::RunSizer(double budget, long first, long fewest)
    : m_budget(budget), m_fewest(fewest), m_wanted(static_cast<double>(first)), m_limit(first)
{
}

void RunSizer::Measured(long applied, double seconds, bool cut)
{
    if (applied <= 0)
        return;
    const double n = static_cast<double>(applied);
    m_weight = m_weight * kForget + 1;
    m_n = m_n * kForget + n;
    m_nn = m_nn * kForget + n * n;
    m_t = m_t * kForget + seconds;
    m_nt = m_nt * kForget + n * seconds;

    double wanted = m_wanted;
    const double spread = m_weight * m_nn - m_n * m_n;
    const double perReport = spread > kLeastSpread * m_weight * m_nn ? (m_weight * m_nt - m_n * m_t) / spread : 0;
    if (perReport > 0) {
        const double fixed = std::max(0.0, (m_t - perReport * m_n) / m_weight);
        const double each = std::max(perReport, kLeastPerReport);
        // Never more than a few budgets in all, however large the fixed part
        // seems: the estimate of it is the noisier one.
        wanted = std::min(std::max((m_budget - fixed) / each, fixed / each), kLongestRun * m_budget / each);
    } else if (cut || seconds > m_budget) {
        // Too little to go on yet: scale the last run to the budget.
        wanted = n * m_budget / seconds;
    }
    // A step at most doubles or halves the figure, so that one odd run (the
    // machine busy for a moment) cannot throw it far.
    m_wanted = std::max(std::min(std::max(wanted, m_wanted / 2), m_wanted * 2), static_cast<double>(m_fewest));
    m_above = !m_above;
    m_limit = std::max(static_cast<long>(m_wanted * (m_above ? 1 + kSwing : 1 - kSwing)), m_fewest);
}
