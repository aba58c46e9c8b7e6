#ifndef ZOLT_LA_SIMPLEX_H
#define ZOLT_LA_SIMPLEX_H

// The simplex solver over delta-rationals: told equations and bound
// constraints asserted and retracted in stack order, the assignment, the
// bound stacks and the tableau, the check that repairs the assignment by
// pivoting (greedy choices first, Bland's rule from a threshold on) and the
// conflict sets with their Farkas proofs.

#include "smt/la/deltanumber.h"
#include "smt/la/lacontainers.h"
#include "smt/la/laproof.h"
#include "smt/la/tableau.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

namespace zolt::la {

// One told bound constraint: its variable, its value and its flags.
struct RangeConstraint {
    // Kinds, in bits 0 to 3 of the flags.
    enum Kind : uint8_t { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };
    // Not asserted: set when told and when popped, cleared by a bound push.
    static constexpr uint8_t FREE = 1u << 4;
    // Stands for no atom (interface equalities, the integer solver's own
    // constraints): no implication is reported about it.
    static constexpr uint8_t FROM_INTERFACE_EQ = 1u << 5;
    // A recorded implication about it is in force.
    static constexpr uint8_t IMPLIED = 1u << 6;

    int kind() const { return flags & 15u; }
    bool is_free() const { return (flags & FREE) != 0; }

    int var = 0;
    DNumber bound;
    uint8_t flags = 0;
};

class Solver {
public:
    using Assignment = VarMap<DNumber, true, false>;
    using StackIterator = std::vector<std::pair<int, int>>::const_iterator;

    Solver(bool proofs, int verbosity);
    ~Solver();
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

    // Equations: eq defines its basic variable; add_equation marks the
    // constraint stack so that a pop can take the marker off again.
    void tell_equation(int id, const Equation& eq);
    void add_equation(int id);
    void retract_equation(int id, int var);
    // Sum of coefficient * value over eq's entries (absent values are 0),
    // without the basic variable's entry when skip_basic is set.
    DNumber eval_equation(const Equation& eq, Assignment& beta, bool skip_basic);

    // Bound constraints: told, pushed and popped in stack order, retracted.
    void tell_lower_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::LOWER); }
    void tell_upper_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::UPPER); }
    void tell_equal_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::EQUAL); }
    void tell_diseq_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::DISEQ); }
    void do_tell_bound(int id, int var, const DNumber& v, int kind);
    void retract_bound(int id);

    // False when the solver is (now) in conflict.
    bool push_constraint(int id);
    // With value null the told value is used; a temporary push leaves no
    // entry on the constraint stack.
    bool push_upper_bound(int id, const DNumber* value, bool temporary);
    bool push_lower_bound(int id, const DNumber* value, bool temporary);
    bool push_equal_bound(int id);
    bool push_diseq_bound(int id);
    // Undoes the latest push and returns its constraint.
    int pop_constraint();
    StackIterator constraint_stack_begin() const { return constraint_stack_.begin(); }
    StackIterator constraint_stack_end() const { return constraint_stack_.end(); }
    // The distinct constraints of the stack, increasing.
    std::vector<int> get_constraints_on_stack() const;
    void get_lower_bound(int var, DNumber* out);
    void get_upper_bound(int var, DNumber* out);

    // Builds the rows and takes the unconstrained variables out on first
    // use; always true.
    bool initialize();

    // True when the pushed bounds are consistent; otherwise the conflict is
    // in conflict_ (and conflict_proof_). The working assignment is
    // committed on success and rolled back on failure, also when the
    // termination test interrupts the search by throwing.
    bool check(bool approx);
    bool do_check(Assignment& beta);
    void build_conflict_set(int x, const DNumber& value, Assignment& beta);
    // A new reference on the cached hypothesis of constraint c (for an
    // equality or disequality: its lower half when as_lower is set, else its
    // upper half).
    LaHyp* get_or_create_hyp_proof(int c, bool as_lower);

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
    hsh::HashSet<int> equation_ids_;
    hsh::HashMap<int, RangeConstraint> constraints_;
    // One entry per push: the constraint (or equation) and the variable
    // whose bound stack received an element, or -1.
    std::vector<std::pair<int, int>> constraint_stack_;
    std::vector<int> diseqs_;
    VarMap<std::vector<int>, true, true> var_constraints_;
    VarSet range_rows_;
    int pivot_count_ = 0;
    VarSparseSet out_of_bounds_;
    bool eliminate_unconstrained_ = true;
    VarSet interface_vars_;
    bool proofs_enabled_;
    hsh::HashMap<int, LaHyp*> hyp_proofs_;
    LaProof* conflict_proof_ = nullptr;
    const TerminationTest* termination_test_ = nullptr;
    std::vector<int> scratch_vars_;

private:
    // Re-tests a basic variable against its bounds after its value moved.
    void update_out_of_bounds(int r, Assignment& beta);
    bool outside_bounds(int v, Assignment& beta);
    // The constraints of the current lower and upper bound of x.
    int lower_constraint(int x);
    int upper_constraint(int x);
    // Pops x's bound elements up to and including the one of constraint id.
    void pop_bounds(int x, int id);
    // Recomputes the row values of restored or new basic variables.
    void recompute_rows(const std::vector<int>& vars);
    void set_conflict_proof(LaProof* p);
    void commit();
    void rollback();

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
