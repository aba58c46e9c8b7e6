// The simplex solver: choice of the entering variable, value updates of a
// moved nonbasic variable and of a pivot, and the debug dump.

#include "smt/la/simplex.h"

#include <iostream>
#include <limits>

namespace zolt::la {

// Carries out the single steps of the simplex repair on a tableau whose rows express basic
// variables through nonbasic ones. The selection finds a nonbasic variable with room to move, a
// pivot uses one to bring a basic variable to a wanted value, and a plain update moves a nonbasic
// variable without changing the basis. Both moves shift the dependent basic variables in beta by
// the same linear rule, log what moved in touched_ and re-test the shifted rows against their
// bounds.
Solver::Solver(bool proofs, int verbosity)
    : verbosity_(verbosity), tableau_(verbosity), proofs_enabled_(proofs), diag_out_(&std::cerr),
      trace_out_(&std::cout)
{
}

void Solver::set_greedy_threshold(long t)
{
    // Iterations are numbered from 1, so a threshold of 1 is Bland's rule
    // throughout.
    greedy_threshold_ = t < 0 ? 1 : static_cast<std::size_t>(t);
}

std::size_t Solver::greedy_threshold() const
{
    // A stored 0 means "use the default", which starts at 20; a stored 5 is returned as 5.
    return greedy_threshold_ != 0 ? greedy_threshold_ : default_greedy_threshold_;
}

int Solver::get_nonbasic_for_pivoting(Assignment& beta, int x, bool increase, std::size_t iteration)
{
    const Equation& row = *tableau_.get_row(x);
    // With a threshold of 20, iterations 1 to 19 compare columns and iteration 20 is the first to
    // use the row order alone.
    const bool greedy = iteration < greedy_threshold();
    int best = -1;
    // The largest value lets the first suitable entry win against an empty choice.
    std::size_t best_column = std::numeric_limits<std::size_t>::max();
    for (const Equation::VarCoeff& e : row) {
        const int y = e.var;
        if (y == x) {
            continue;
        }
        if (tableau_.is_basic(y)) {
            *diag_out_ << "ERROR: x" << y << " IS BASIC!" << std::endl;
            dump_debug_status(*diag_out_);
            diag_out_->flush();
        }
        std::size_t column = 0;
        if (greedy) {
            column = tableau_.column_size(y);
            // Only a strictly smaller column replaces the candidate, so the
            // earliest entry keeps ties and the test below can be skipped.
            if (column >= best_column) {
                continue;
            }
        }
        const VariableBounds::BoundElement& b = var_bounds[y].top();
        const DNumber& v = beta[y];
        const int sign = e.coeff.sign();
        // y can move x the needed way when it has room in the direction
        // that the sign of its coefficient asks for.
        const bool up = increase == (sign > 0);
        // Example: x must increase and the coefficient of y is -2, so up is false and y has to
        // decrease, which needs a value strictly above its lower bound. A value equal to the bound
        // leaves no room.
        const bool suitable = up ? cmp(v, b.upper, true) < 0 : cmp(v, b.lower, true) > 0;
        if (!suitable) {
            continue;
        }
        // Past the threshold the first suitable entry wins, so choosing the smallest index rests
        // on the row being ordered by variable.
        if (!greedy) {
            return y;
        }
        best = y;
        best_column = column;
    }
    // Still -1 when no nonbasic variable of the row has room in the needed direction.
    return best;
}

// Works both ways, so a variable that moved back inside leaves the set. A value equal to a bound
// counts as inside.
void Solver::update_out_of_bounds(int r, Assignment& beta)
{
    const VariableBounds::BoundElement& b = var_bounds[r].top();
    const DNumber& v = beta[r];
    if (cmp(v, b.lower, true) < 0 || cmp(v, b.upper, true) > 0) {
        out_of_bounds_.insert(r);
    } else {
        out_of_bounds_.erase(r);
    }
}

void Solver::update(int y, const DNumber& new_value, Assignment& beta)
{
    // A copy: the caller may pass a bound held in a map that grows below.
    const DNumber value = new_value;
    if (verbosity_ > 1) {
        *trace_out_ << "LA - update: " << y << ", " << value.to_str() << "\n";
    }
    // Taken before beta[y] is overwritten, since the rows need the change and not the new value.
    // Moving y from 2 to 5 gives 3, and a row with coefficient -2 shifts by -6.
    const DNumber diff = value - beta[y];
    for (auto it = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); it != end; ++it) {
        const int r = *it;
        const DNumber delta = diff * tableau_.get_row(r)->get_coefficient(y);
        beta[r] += delta;
        touched_.push_back(r);
        update_out_of_bounds(r, beta);
    }
    beta[y] = value;
    touched_.push_back(y);
}

void Solver::pivot_and_update(int x, int y, const DNumber& value, Assignment& beta)
{
    ++pivot_count_;
    if (verbosity_ > 1) {
        *trace_out_ << "LA - pivot_and_update: " << x << ", " << y << ", " << value.to_str() << "\n";
    }
    // The coefficient of y in x's row must be nonzero to have an inverse. With x at 1, a target of
    // 7 and a coefficient of 2, theta is 6 * 1/2 = 3, so y rises by 3.
    pivot_scratch_ = tableau_.get_row(x)->get_coefficient(y).inv();
    const DNumber theta = (value - beta[x]) * pivot_scratch_;
    beta[x] = value;
    touched_.push_back(x);
    beta[y] += theta;
    touched_.push_back(y);
    for (auto it = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); it != end; ++it) {
        const int r = *it;
        // The column of y also holds x, whose value is already final; adding its delta would move
        // it twice.
        if (r == x) {
            continue;
        }
        const DNumber delta = theta * tableau_.get_row(r)->get_coefficient(y);
        beta[r] += delta;
        touched_.push_back(r);
        update_out_of_bounds(r, beta);
    }
    // Must come last: the loop above walks the column of y and reads coefficients of the rows as
    // they were before the exchange.
    tableau_.pivot(x, y);
}

void Solver::dump_debug_status(std::ostream& out)
{
    out << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n"
        << "TABLEAU:\n"
        << tableau_.to_str() << "\n";
    const std::vector<int> all = tableau_.get_all_variables();
    // The split below takes the first num_rows() entries of the list as the basic variables and
    // the rest as nonbasic.
    const std::size_t nbasic = tableau_.num_rows();
    auto values = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const int x = all[i];
            out << "x" << x << ": " << cur_beta_[x].to_str() << ", saved: " << saved_beta_[x].to_str() << "\n";
        }
    };
    auto bounds = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const int x = all[i];
            out << "x" << x << ": " << var_bounds[x].to_str() << "\n";
        }
    };
    out << "\nVAR VALUES:\nBASIC:\n";
    values(0, nbasic);
    out << "\nPARAMETRIC:\n";
    values(nbasic, all.size());
    out << "\nVAR BOUNDS:\nBASIC:\n";
    bounds(0, nbasic);
    out << "\nPARAMETRIC:\n";
    bounds(nbasic, all.size());
    out << "\nCONSTRAINTS ON STACK:\n";
    // Newest push first; the second number is -1 for an entry that put nothing on a bound stack.
    for (auto it = constraint_stack_.rbegin(); it != constraint_stack_.rend(); ++it) {
        out << it->first << ", " << it->second << "\n";
    }
    out << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
}

void Solver::dump_debug_status()
{
    dump_debug_status(std::cout);
}

} // namespace zolt::la
