// Degenerate simplex problems (every bound 0 or just below, so most pivots
// move nothing): every check ends, whatever the greedy threshold, a
// negative one included.

#include "smt/la/simplex.h"

#include <gtest/gtest.h>

#include <random>

namespace zolt::la {
namespace {

// Throws once a check has taken more iterations than any honest search of
// these sizes needs.
struct DgGuard : TerminationTest {
    bool operator()() const override
    {
        if (++calls > 20000) {
            throw terminated{};
        }
        return false;
    }
    mutable int calls = 0;
};

// Runs random degenerate problems with the given threshold; returns how
// many checks the guard had to stop.
int dg_run(long threshold, int rounds)
{
    std::mt19937 rng(4242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int stopped = 0;
    for (int round = 0; round < rounds; ++round) {
        Solver s(false, 0);
        s.set_greedy_threshold(threshold);
        s.eliminate_unconstrained_ = false;
        const int n = pick(3, 12);
        const int m = pick(2, 12);
        for (int r = 0; r < m; ++r) {
            Equation e;
            for (int v = 1; v <= n; ++v) {
                int c = pick(-3, 3);
                if (c != 0) {
                    e.add_var(QNumber(static_cast<long>(c)), v);
                }
            }
            e.add_var(QNumber(-1L), n + 1 + r);
            e.change_basic_var(n + 1 + r);
            s.tell_equation(100 + r, e);
        }
        int id = 1;
        for (int v = 1; v <= n + m; ++v) {
            int kind = pick(0, 3);
            if (kind == 1 || kind == 3) {
                s.tell_lower_bound(id, v, DNumber::zero());
                s.push_constraint(id++);
            }
            if (kind == 2 || kind == 3) {
                s.tell_upper_bound(id, v, DNumber::zero());
                s.push_constraint(id++);
            }
            if (kind != 0 && pick(0, 1)) {
                // A strict bound keeps the problem degenerate in delta.
                s.tell_lower_bound(id, v, DNumber(0, -1));
                s.push_constraint(id++);
            }
        }
        DgGuard guard;
        s.termination_test_ = &guard;
        try {
            s.check(true);
        } catch (const TerminationTest::terminated&) {
            ++stopped;
        }
    }
    return stopped;
}

TEST(SimplexDegenerate, EveryCheckEnds)
{
    EXPECT_EQ(dg_run(0, 400), 0);
    EXPECT_EQ(dg_run(-1, 400), 0);
    EXPECT_EQ(dg_run(5, 400), 0);
}

} // namespace
} // namespace zolt::la
