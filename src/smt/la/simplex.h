#ifndef ZOLT_LA_SIMPLEX_H
#define ZOLT_LA_SIMPLEX_H

// The simplex solver over delta-rationals: the assignment, the bound stacks
// of the variables and the tableau, the choice of the entering variable of a
// pivot and the value updates that go with moving a nonbasic variable or
// exchanging a basic one.

#include "smt/la/deltanumber.h"
#include "smt/la/lacontainers.h"
#include "smt/la/tableau.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

namespace zolt::la {

class Solver {
public:
    using Assignment = VarMap<DNumber, true, false>;

    Solver(bool proofs, int verbosity);
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // The number of pivot iterations of one check that choose greedily
    // before Bland's rule takes over; 0 asks for the default threshold. The
    // option is a signed int: a negative value selects Bland's rule from the
    // first iteration instead of wrapping to a threshold never reached.
    void set_greedy_threshold(long t);
    // The threshold in force: the option, or the default when it is 0.
    std::size_t greedy_threshold() const;

    // Where the diagnostics of a broken tableau go (standard error unless
    // redirected), and where the trace of verbosity above 0 goes (standard
    // output unless redirected). The streams must outlive the solver.
    void set_diagnostic_stream(std::ostream& out) { diag_out_ = &out; }
    void set_trace_stream(std::ostream& out) { trace_out_ = &out; }

    // A nonbasic variable of x's row that can move x up (increase) or down
    // within its own bounds, or -1. Below the threshold the one with the
    // smallest column, from it on the smallest index.
    int get_nonbasic_for_pivoting(Assignment& beta, int x, bool increase, std::size_t iteration);
    // Moves the nonbasic y to value and the basic variables of its column
    // with it.
    void update(int y, const DNumber& value, Assignment& beta);
    // Sets the basic x to value by moving the nonbasic y, then exchanges
    // them in the tableau.
    void pivot_and_update(int x, int y, const DNumber& value, Assignment& beta);

    // The state of the tableau, the values and the bounds, for debugging.
    void dump_debug_status(std::ostream& out);
    void dump_debug_status();

    // The state shared with the owners and the rest of the solver.
    int verbosity_;
    VarMap<VariableBounds, true, false> var_bounds;
    Assignment saved_beta_;
    Assignment cur_beta_;
    std::vector<int> touched_;
    bool all_integral_ = true;
    Tableau tableau_;
    bool initialized_ = false;
    bool in_conflict_ = false;
    int deduction_level_ = 0;
    std::size_t default_greedy_threshold_ = 20;
    std::vector<int> conflict_;
    // One entry per push: the constraint (or equation) and the variable
    // whose bound stack received an element, or -1.
    std::vector<std::pair<int, int>> constraint_stack_;
    int pivot_count_ = 0;
    VarSparseSet out_of_bounds_;
    bool proofs_enabled_;

private:
    // Re-tests a basic variable against its bounds after its value moved.
    void update_out_of_bounds(int r, Assignment& beta);

    // Set through set_greedy_threshold only, so that it never holds a
    // wrapped negative value.
    std::size_t greedy_threshold_ = 0;
    // 1/a of the current pivot coefficient.
    QNumber pivot_scratch_;
    std::ostream* diag_out_;
    std::ostream* trace_out_;
};

} // namespace zolt::la

#endif
