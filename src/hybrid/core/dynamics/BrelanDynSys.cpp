// The dynamical system of one mode: ODEs, solutions and relations, their
// classification, the matrix form, the closed-form solving of nilpotent
// systems and the rate bounds.
#include "hybrid/core/dynamics/BrelanDynSys.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"
#include "hybrid/core/utils/brelan_poly.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// A variable with its right-hand side (an ODE) or its value after the
// elapse (a solution).
struct Entry {
  // The bare variable, without der or next around it: add_dynamic strips that off before storing.
  node_ptr var;
  node_ptr value;
};

}  // namespace

struct BrelanDynSys_TAG {
  // Set up by env_object_init and torn down by env_object_deinit. The finalize hook is stored on
  // it, which is how Object_destroy reaches the cleanup below.
  EnvObject_TAG parent;
  // Numeric comparisons with zero and normalisation (borrowed).
  ZoltEnc_ptr encoder;
  // The time elapsed in one continuous step.
  node_ptr independent_var;
  // The continuous variables of the process (own copy).
  Set_t continuous_vars;
  // The invariant of the mode (borrowed).
  node_ptr invariant;
  // The process named in the errors, or Nil.
  node_ptr process;
  // The variables with an ODE, and the ODEs in the order they came.
  Set_t ode_vars;
  // The vector keeps the order and the values while ode_vars answers membership. The two change
  // together, in add_entry and solve_odes, and the same pairing holds for the solutions.
  std::vector<Entry> odes;
  // The variables with a solution, and the solutions in order.
  Set_t solved_vars;
  std::vector<Entry> solutions;
  // The flow constraints that are neither, in order of addition.
  Olist_ptr relations;
  // The matrix form is valid; n is its size (-1 without one).
  bool has_matrix;
  int length;
  // x[i]: the ODE variables in the order of the ODEs; A[i][j] the
  // coefficient of x[j] in the ODE of x[i]; b[i] the rest of it.
  std::vector<node_ptr> x;
  std::vector<std::vector<node_ptr>> a;
  // Pointers to the first element of each row of a, so that the matrix can be handed out as a
  // node_ptr**. They must be refilled whenever the rows of a are swapped or rebuilt.
  std::vector<node_ptr*> a_rows;
  std::vector<node_ptr> b;
};

namespace {

MarvoEnv_ptr env_of(BrelanDynSys_ptr self) { return ENV_OBJ_GET_ENV(self); }
ExprMgr_ptr exprs_of(BrelanDynSys_ptr self) { return MarvoEnv_get_expr_mgr(env_of(self)); }
SymbTable_ptr table_of(BrelanDynSys_ptr self) { return MarvoEnv_get_symb_table(env_of(self)); }

node_ptr rational_zero(BrelanDynSys_ptr self) { return brelan_utils_num_frac(exprs_of(self), "0", "1"); }

// Builds the new terms of the matrix and of the solutions with the system's own symbol table. For
// a unary kind such as UMINUS, r is Nil.
node_ptr sys_build(BrelanDynSys_ptr self, int kind, node_ptr l, node_ptr r) {
  return ExprMgr_resolve(exprs_of(self), table_of(self), kind, l, r);
}

// Only a comparison result of exactly 0 counts as zero. With any other result the coefficient is
// treated as present.
bool is_zero(BrelanDynSys_ptr self, node_ptr e) { return brelan_utils_compare_node_num_zero(self->encoder, e) == 0; }

// sprint_node hands over a C string that has to be freed, so it is copied into a std::string
// first.
std::string text_of(BrelanDynSys_ptr self, node_ptr e) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env_of(self)), e);
  std::string out = s;
  std::free(s);
  return out;
}

// Compares node pointers, so var must be the same node that was stored. Nil means that there is no
// entry, which get_rate takes as "no ODE".
node_ptr find_entry(const std::vector<Entry>& entries, node_ptr var) {
  for (const Entry& e : entries) {
    if (e.var == var) return e.value;
  }
  return Nil;
}

// Drops all the parts together, since a_rows points into a, and resets the length to -1 so that
// the getters agree that no matrix exists.
void free_matrix(BrelanDynSys_ptr self) {
  self->x.clear();
  self->a.clear();
  self->a_rows.clear();
  self->b.clear();
  self->length = -1;
  self->has_matrix = false;
}

// Serves both ODEs and solutions; vars and entries must be the matching pair of fields. The set is
// passed by address because Set_AddMember returns the set to use from then on.
void add_entry(BrelanDynSys_ptr self, Set_t* vars, std::vector<Entry>* entries, node_ptr var, node_ptr value) {
  if (Set_IsMember(*vars, var)) {
    // A user's model can say it: an error that names where, not a fault.
    const std::string process = self->process != Nil ? text_of(self, self->process) : std::string("main");
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_of(self)),
                    "Duplicate assignment to derivative in the same location.\n"
                    "Process %s assigns %s twice in one mode.\n",
                    process.c_str(), text_of(self, var).c_str());
  }
  *vars = Set_AddMember(*vars, var);
  entries->push_back({var, value});
}

// True if some variable has both an ODE and a solution, so that its evolution is given twice.
// add_entry does not catch this, as it looks at one kind at a time.
bool overlap(BrelanDynSys_ptr self) {
  for (const Entry& e : self->odes) {
    if (Set_IsMember(self->solved_vars, e.var)) return true;
  }
  return false;
}

bool depends_on_nothing(BrelanDynSys_ptr self, node_ptr e) {
  Set_t deps = Formula_GetDependencies(table_of(self), e, Nil);
  const bool none = Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return none;
}

// A linear relation whose only variables are under der.
bool relation_over_derivatives(BrelanDynSys_ptr self, node_ptr rel) {
  MarvoEnv_ptr env = env_of(self);
  // Nonlinear relations are turned down before any variable sets are built, so this early return
  // has nothing to release.
  if (!brelan_compile_utils_is_pred_linear(env, table_of(self), rel)) return false;
  Pair_ptr vars = brelan_compile_utils_get_flow_var(env, table_of(self), rel);
  // The second set holds the variables that occur outside der. The answer is taken before both
  // sets and the pair are released, all of which this function has to free.
  const bool plain_free = Set_IsEmpty(static_cast<Set_t>(Pair_get_second(vars)));
  Set_ReleaseSet(static_cast<Set_t>(Pair_get_first(vars)));
  Set_ReleaseSet(static_cast<Set_t>(Pair_get_second(vars)));
  Pair_destroy(vars);
  return plain_free;
}

// True for an empty list, so a mode without relations is not held back from the linear classes.
bool relations_over_derivatives(BrelanDynSys_ptr self) {
  for (node_ptr rel : Olist_range<node_ptr>(Olist_first(self->relations))) {
    if (!relation_over_derivatives(self, rel)) return false;
  }
  return true;
}

bool solutions_linear(BrelanDynSys_ptr self) {
  for (const Entry& e : self->solutions) {
    if (!brelan_compile_utils_is_linear_comb(env_of(self), table_of(self), e.value)) return false;
  }
  return true;
}

// The matrix, rebuilt from the ODEs.
void build_matrix(BrelanDynSys_ptr self) {
  // x and a_rows are filled by appending, so what an earlier build left must go first.
  free_matrix(self);
  ExprMgr_ptr mgr = exprs_of(self);
  SymbTable_ptr st = table_of(self);
  const std::size_t n = self->odes.size();
  for (const Entry& e : self->odes) self->x.push_back(e.var);
  // Starts from rational zeros rather than Nil, so that terms can be summed in directly and an
  // untouched coefficient is recognised by is_zero.
  self->a.assign(n, std::vector<node_ptr>(n, rational_zero(self)));
  self->b.assign(n, rational_zero(self));
  for (std::size_t i = 0; i < n; ++i) {
    // Flattens the right-hand side into signed terms with an explicit stack. For der(x) = 2*y - (z
    // - 3), where y has an ODE and z has none, the terms are 2*y, -z and +3: the entry for y
    // becomes 2, and b collects 3 and -1*z.
    std::vector<std::pair<node_ptr, bool>> stack{{self->odes[i].value, true}};
    while (!stack.empty()) {
      auto [term, positive] = stack.back();
      stack.pop_back();
      const int kind = node_get_type(term);
      if (kind == PLUS || kind == MINUS) {
        stack.push_back({car(term), positive});
        // The right operand of a MINUS flips the sign it inherits, so the 3 in 2*y - (z - 3) ends
        // up positive again.
        stack.push_back({cdr(term), kind == PLUS ? positive : !positive});
        continue;
      }
      // The sign is folded into the term before it is split, so that it ends up in the
      // coefficient. A negated UMINUS just loses its minus.
      if (!positive) term = kind == UMINUS ? car(term) : sys_build(self, UMINUS, term, Nil);
      Pair_ptr split = brelan_dyn_utils_split_constants(mgr, st, term, brelan_dyn_utils_term_is_cont_var);
      // No split means that the term is not a constant times a continuous variable, so it goes
      // into b whole.
      if (split == nullptr) {
        self->b[i] = sys_build(self, PLUS, self->b[i], term);
        continue;
      }
      auto v = static_cast<node_ptr>(Pair_get_first(split));
      auto c = static_cast<node_ptr>(Pair_get_second(split));
      Pair_destroy(split);
      auto at = std::find(self->x.begin(), self->x.end(), v);
      if (at != self->x.end()) {
        // Adds to the entry instead of setting it, because a variable may occur in several terms:
        // y + 2*y has to give 3.
        node_ptr& entry = self->a[i][static_cast<std::size_t>(at - self->x.begin())];
        entry = sys_build(self, PLUS, entry, c);
      } else {
        // A continuous variable without an ODE has no column. Its term stays in b, where
        // replace_var_with_sol can later put in its solution if it has one.
        self->b[i] = sys_build(self, PLUS, self->b[i], sys_build(self, TIMES, c, v));
      }
    }
  }
  // Taken only after a has its final shape, because resizing it could move the rows.
  for (auto& row : self->a) self->a_rows.push_back(row.data());
  self->length = static_cast<int>(n);
  self->has_matrix = true;
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env_of(self)), 2)) {
    BrelanDynSys_print(self, MarvoEnv_get_wff_printer(env_of(self)),
                       StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env_of(self))));
  }
}

void print_matrix(BrelanDynSys_ptr self, OStream_ptr out, MasterPrinter_ptr printer) {
  if (!self->has_matrix) {
    OStream_printf(out, "The system does NOT have a matrix representation!\n");
    return;
  }
  // One line per row with every coefficient written out, zeros included, followed by the entry of
  // b.
  for (int i = 0; i < self->length; ++i) {
    OStream_nprintf(out, printer, "next(%N) = ", self->x[i]);
    for (int j = 0; j < self->length; ++j) {
      if (j > 0) OStream_printf(out, " + ");
      OStream_nprintf(out, printer, "(%N) * %N", self->a[i][j], self->x[j]);
    }
    OStream_nprintf(out, printer, " + %N\n", self->b[i]);
  }
}

// The closed-form solving: solutions of the rows by a depth-first walk
// of the dependencies, a row met again while it is being solved being a
// cycle (and so no polynomial solution).
class OdeSolver {
 public:
  // The matrix must be built before this, as the size comes from x. n_ has to stay declared ahead
  // of the two vectors, since members are initialised in declaration order and both are sized from
  // it.
  explicit OdeSolver(BrelanDynSys_ptr self)
      : self_(self), n_(self->x.size()), solutions_(n_, Nil), solving_(n_, false) {}
  bool solve_all() {
    // Rows with the fewest dependencies first; the solutions do not
    // depend on the order.
    std::vector<std::size_t> order(n_);
    std::vector<std::size_t> counts(n_, 0);
    for (std::size_t i = 0; i < n_; ++i) {
      order[i] = i;
      for (std::size_t j = 0; j < n_; ++j) counts[i] += is_zero(self_, self_->a[i][j]) ? 0 : 1;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return counts[l] < counts[r]; });
    for (std::size_t i : order) {
      if (!solve(i)) return false;
    }
    return true;
  }
  const std::vector<node_ptr>& solutions() const { return solutions_; }

 private:
  // Solves row i after the rows it depends on. With der(x) = y and der(y) = 2, row y gives y + 2*t
  // first; integrating that gives x + y*t + t*t for row x. In the results the variable names stand
  // for the values at the start of the step.
  bool solve(std::size_t i) {
    // Nil marks a row not solved yet, so a row that several others need is integrated once.
    if (solutions_[i] != Nil) return true;
    MarvoEnv_ptr env = env_of(self_);
    if (solving_[i]) {
      if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) {
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                               "Cannot compute a solution for the variable %N.\n", self_->x[i]);
      }
      // A nonzero diagonal entry ends here at once: der(x) = x makes the row ask for itself. The
      // message is printed only at verbosity 2 or more, but the failure is returned at any level.
      return false;
    }
    solving_[i] = true;
    node_ptr rate = rational_zero(self_);
    for (std::size_t j = 0; j < n_; ++j) {
      if (is_zero(self_, self_->a[i][j])) continue;
      // On failure solving_[i] stays set. That does no harm because solve_all gives up at the
      // first failed row and the solver is then dropped.
      if (!solve(j)) return false;
      // Uses the solution of x[j], not x[j] itself, so that the rate is a function of the elapsed
      // time and can be integrated.
      rate = sys_build(self_, PLUS, rate, sys_build(self_, TIMES, self_->a[i][j], solutions_[j]));
    }
    rate = BrelanDynSys_replace_var_with_sol(self_, sys_build(self_, PLUS, rate, self_->b[i]));
    // x(t) = x + the integral of the rate from 0 to t.
    node_ptr ind = self_->independent_var;
    node_ptr p = brelan_poly_normalize(env, rate, ind);
    // The value at time 0 is the constant of integration. It is normalised over the same variable
    // as the rate, so that both have the same polynomial form.
    node_ptr start = brelan_poly_normalize(env, self_->x[i], ind);
    solutions_[i] = brelan_poly_to_expr(env, brelan_poly_integrate(env, p, start));
    solving_[i] = false;
    return true;
  }

  BrelanDynSys_ptr self_;
  std::size_t n_;
  // The solution of each row once known.
  std::vector<node_ptr> solutions_;
  // The rows on the current path of the walk.
  std::vector<bool> solving_;
};

// Releases the sets and the list that the system owns. The encoder, the invariant and the
// expression nodes are borrowed and left alone, and the vectors go with the delete.
void finalize(Object_ptr object, void*) {
  BrelanDynSys_ptr self = BRELAN_DYN_SYS(object);
  Set_ReleaseSet(self->continuous_vars);
  Set_ReleaseSet(self->ode_vars);
  Set_ReleaseSet(self->solved_vars);
  Olist_destroy(self->relations);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

}  // namespace

BrelanDynSys_ptr BrelanDynSys_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr invariant, Set_t continuous_vars,
                                     node_ptr independent_var) {
  auto* self = new BrelanDynSys_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = finalize;
  self->encoder = encoder;
  self->independent_var = independent_var;
  // Copied because finalize releases it; the caller keeps its own set.
  self->continuous_vars = Set_Copy(continuous_vars);
  self->invariant = invariant;
  self->process = Nil;
  self->ode_vars = Set_MakeEmpty();
  self->solved_vars = Set_MakeEmpty();
  self->relations = Olist_create();
  self->has_matrix = false;
  self->length = -1;
  return self;
}

void BrelanDynSys_destroy(BrelanDynSys_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BrelanDynSys_set_process(BrelanDynSys_ptr self, node_ptr process) { self->process = process; }

// Sorts one flow constraint into ODEs, solutions or relations. der(x) = 2 becomes the ODE entry
// (x, 2), while der(x) <= 3 is not an equality and goes to the relations.
void BrelanDynSys_add_dynamic(BrelanDynSys_ptr self, node_ptr pred, bool is_explicit) {
  if (node_get_type(pred) != EQUAL) {
    Olist_append(self->relations, pred);
    return;
  }
  ExprMgr_ptr mgr = exprs_of(self);
  Pair_ptr built = is_explicit ? brelan_dyn_utils_build_sol(mgr, table_of(self), pred)
                               : brelan_dyn_utils_build_ode(mgr, table_of(self), pred);
  // An equality that cannot be brought into the isolated form is not an error; it is kept as a
  // relation.
  if (built == nullptr) {
    Olist_append(self->relations, pred);
    return;
  }
  // The isolated term is next(x) or der(x): the variable is under it.
  node_ptr var = car(static_cast<node_ptr>(Pair_get_first(built)));
  auto value = static_cast<node_ptr>(Pair_get_second(built));
  Pair_destroy(built);
  if (is_explicit) {
    add_entry(self, &self->solved_vars, &self->solutions, var, value);
  } else {
    add_entry(self, &self->ode_vars, &self->odes, var, value);
  }
}

// Does the same rewriting as add_dynamic but stores nothing, so a caller can ask before add_entry
// would report a duplicate. Whatever would end up among the relations never counts as a repeat.
bool BrelanDynSys_would_repeat(BrelanDynSys_ptr self, node_ptr pred, bool is_explicit) {
  if (node_get_type(pred) != EQUAL) return false;
  ExprMgr_ptr mgr = exprs_of(self);
  Pair_ptr built = is_explicit ? brelan_dyn_utils_build_sol(mgr, table_of(self), pred)
                               : brelan_dyn_utils_build_ode(mgr, table_of(self), pred);
  if (built == nullptr) return false;
  node_ptr var = car(static_cast<node_ptr>(Pair_get_first(built)));
  Pair_destroy(built);
  // Looks only at the set of the same kind: a new solution for a variable that already has an ODE
  // is not a repeat here.
  return Set_IsMember(is_explicit ? self->solved_vars : self->ode_vars, var);
}

bool BrelanDynSys_has_var(BrelanDynSys_ptr self, node_ptr var) { return Set_IsMember(self->continuous_vars, var); }
node_ptr BrelanDynSys_get_invariant(BrelanDynSys_ptr self) { return self->invariant; }
// Returns the system's own set, not a copy. The caller must not release it, and it goes away with
// the system.
Set_t BrelanDynSys_get_cont_vars(BrelanDynSys_ptr self) { return self->continuous_vars; }
node_ptr BrelanDynSys_get_ind_var(BrelanDynSys_ptr self) { return self->independent_var; }

// Every ODE must have a linear right-hand side that depends on no variable: der(x) = 2 passes,
// der(x) = y does not. Solutions and relations must be linear too, with the relations only over
// derivatives.
bool BrelanDynSys_is_lha(BrelanDynSys_ptr self) {
  for (const Entry& e : self->odes) {
    if (!brelan_compile_utils_is_linear_comb(env_of(self), table_of(self), e.value)) return false;
    if (!depends_on_nothing(self, e.value)) return false;
  }
  return solutions_linear(self) && relations_over_derivatives(self);
}

// Wider than is_lha: a rate may depend on variables as long as each of them has an ODE in this
// mode. der(x) = y passes if y has an ODE and fails if y has a solution or neither.
bool BrelanDynSys_is_lhs_with_const(BrelanDynSys_ptr self) {
  if (overlap(self)) return false;
  for (const Entry& e : self->odes) {
    if (!brelan_compile_utils_is_linear_comb(env_of(self), table_of(self), e.value)) return false;
    Set_t deps = Formula_GetDependencies(table_of(self), e.value, Nil);
    bool all_have_odes = true;
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      // Records the failure instead of returning, so that deps is released at one place below.
      if (!Set_IsMember(self->ode_vars, Set_GetMember(deps, it))) all_have_odes = false;
    }
    Set_ReleaseSet(deps);
    if (!all_have_odes) return false;
  }
  return solutions_linear(self) && relations_over_derivatives(self);
}

// Holds if every continuous variable has exactly one of an ODE or a solution and all the ODEs can
// be solved in closed form. The solutions found are thrown away, so the ODEs stay as they are.
bool BrelanDynSys_is_polynomial(BrelanDynSys_ptr self) {
  bool covered = true;
  Set_Iterator_t it;
  SET_FOREACH(self->continuous_vars, it) {
    Set_Element_t v = Set_GetMember(self->continuous_vars, it);
    if (!Set_IsMember(self->ode_vars, v) && !Set_IsMember(self->solved_vars, v)) covered = false;
  }
  // Rebuilt even if a matrix exists, so ODEs added since the last build are taken in. This comes
  // before the checks, so a matrix is there afterwards even when the answer is false.
  build_matrix(self);
  if (!covered || overlap(self)) return false;
  return BrelanDynSys_solve_odes(self, false);
}

// With store false this is a test that leaves the ODEs alone and at most builds the matrix. With
// store true and all rows solved, each ODE turns into a solution; on failure nothing is moved.
bool BrelanDynSys_solve_odes(BrelanDynSys_ptr self, bool store) {
  if (!self->has_matrix) build_matrix(self);
  OdeSolver solver(self);
  if (!solver.solve_all()) return false;
  if (!store) return true;
  for (std::size_t i = 0; i < self->x.size(); ++i) {
    // Does not go through add_entry, so there is no duplicate check here: the ODE variables must
    // not already have solutions.
    self->solutions.push_back({self->x[i], solver.solutions()[i]});
    self->solved_vars = Set_AddMember(self->solved_vars, self->x[i]);
  }
  self->odes.clear();
  Set_ReleaseSet(self->ode_vars);
  self->ode_vars = Set_MakeEmpty();
  // The matrix described ODEs that are gone now. A later request builds an empty one of size 0.
  free_matrix(self);
  return true;
}

// Finds the first variable, in the order of x, that moves at a fixed nonzero rate, such as der(c)
// = 1. Returns Nil and leaves *rate untouched if there is none.
node_ptr BrelanDynSys_get_clock(BrelanDynSys_ptr self, node_ptr* rate) {
  if (!self->has_matrix) build_matrix(self);
  for (std::size_t i = 0; i < self->x.size(); ++i) {
    const bool constant_rate =
        std::all_of(self->a[i].begin(), self->a[i].end(), [&](node_ptr e) { return is_zero(self, e); });
    // A row of zeros is not enough, since b may still hold variables that have no ODE. A rate of
    // zero is ruled out because such a variable does not measure time.
    if (constant_rate && depends_on_nothing(self, self->b[i]) && !is_zero(self, self->b[i])) {
      *rate = ZoltEnc_normalize_expr(self->encoder, self->b[i]);
      return self->x[i];
    }
  }
  return Nil;
}

node_ptr BrelanDynSys_replace_var_with_sol(BrelanDynSys_ptr self, node_ptr expr) {
  // Without solutions the expression comes back unchanged and no table is built.
  if (self->solutions.empty()) return expr;
  hash_ptr table = new_assoc();
  for (const Entry& e : self->solutions) insert_assoc(table, e.var, e.value);
  node_ptr result = brelan_utils_replace_expr(env_of(self), expr, table);
  free_assoc(table);
  return result;
}

// Starts from the ODE of var, if it has one, and then goes through the relations on der(var). The
// result is Nil if neither gives a bound on the side asked for.
node_ptr BrelanDynSys_get_rate(BrelanDynSys_ptr self, node_ptr var, bool upper) {
  ExprMgr_ptr mgr = exprs_of(self);
  SymbTable_ptr st = table_of(self);
  node_ptr rate = find_entry(self->odes, var);
  // Looked up through the node manager so that it can be compared by pointer with the term that
  // separate isolates.
  node_ptr der = NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), BRELAN_DERIVATIVE, var, Nil);
  for (node_ptr rel : Olist_range<node_ptr>(Olist_first(self->relations))) {
    Set_t deps = Formula_GetDependenciesByType(st, rel, Nil, DEPENDENCY_FILTER_CURRENT | DEPENDENCY_FILTER_NEXT, false);
    const bool mentions = Set_IsMember(deps, var);
    Set_ReleaseSet(deps);
    // Relations that do not mention var are passed over before the costlier separation.
    if (!mentions) continue;
    Pair_ptr separated = brelan_dyn_utils_separate(mgr, st, rel, brelan_dyn_utils_term_is_der);
    auto d = static_cast<node_ptr>(Pair_get_first(separated));
    auto value = static_cast<node_ptr>(Pair_get_second(separated));
    Pair_destroy(separated);
    bool direction = upper;
    if (d == der) {
      // D op R as it stands.
    } else if (node_get_type(d) == UMINUS && car(d) == der) {
      value = sys_build(self, UMINUS, value, Nil);
      // Negating both sides turns the relation round: -der(x) <= 3 means der(x) >= -3, so the
      // value becomes -3 and the relation counts for the lower bound instead of the upper.
      direction = !upper;
    } else {
      // The isolated term is the derivative of another variable or has another shape, so it gives
      // no bound for var.
      continue;
    }
    switch (node_get_type(rel)) {
      case LE:
        if (direction) rate = rate == Nil ? value : ExprMgr_ite(mgr, ExprMgr_ge(mgr, rate, value, st), rate, value, st);
        break;
      case GE:
        if (!direction) {
          rate = rate == Nil ? value : ExprMgr_ite(mgr, ExprMgr_le(mgr, rate, value, st), rate, value, st);
        }
        break;
      default:
        // A strict bound is no bound the rate reaches; an equality that
        // is no ODE bounds nothing here.
        break;
    }
  }
  return rate;
}

void BrelanDynSys_print(BrelanDynSys_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  OStream_ptr out = OStream_create(file);
  auto set_line = [&](const char* label, Set_t set) {
    OStream_printf(out, "%s", label);
    // A space before the first member and a comma before the others, as in "ODEs variables: x, y".
    // An empty set leaves just the label.
    const char* separator = " ";
    Set_Iterator_t it;
    SET_FOREACH(set, it) {
      OStream_nprintf(out, printer, "%s%N", separator, static_cast<node_ptr>(Set_GetMember(set, it)));
      separator = ", ";
    }
    OStream_printf(out, "\n");
  };
  OStream_nprintf(out, printer, "Independent variable: %N\n", self->independent_var);
  set_line("Continuous variables:", self->continuous_vars);
  OStream_nprintf(out, printer, "INVARIANT: %N\n", self->invariant);
  set_line("ODEs variables:", self->ode_vars);
  OStream_printf(out, "ODEs\n");
  for (const Entry& e : self->odes) OStream_nprintf(out, printer, "%N: %N\n", e.var, e.value);
  set_line("Vars with solution:", self->solved_vars);
  OStream_printf(out, "Solutions:\n");
  for (const Entry& e : self->solutions) OStream_nprintf(out, printer, "%N: %N\n", e.var, e.value);
  OStream_printf(out, "Relational constraints:\n");
  for (node_ptr rel : Olist_range<node_ptr>(Olist_first(self->relations))) OStream_nprintf(out, printer, "%N\n", rel);
  if (self->has_matrix) {
    OStream_printf(out, "Matrix representation:\n");
    print_matrix(self, out, printer);
  } else {
    OStream_printf(out, "No matrix representation.\n");
  }
  OStream_flush(out);
  OStream_destroy_safe(out);
}

bool BrelanDynSys_has_matrix_repr(BrelanDynSys_ptr self) { return self->has_matrix; }
// Keeps a matrix that already exists, and with it the row order left by order_matrix.
void BrelanDynSys_build_matrix_repr(BrelanDynSys_ptr self) {
  if (!self->has_matrix) build_matrix(self);
}
// This and the next two getters point into the system's own vectors. The pointers hold only until
// the matrix is rebuilt or dropped.
node_ptr* BrelanDynSys_get_x_vector(BrelanDynSys_ptr self) { return self->x.data(); }
node_ptr** BrelanDynSys_get_A_matrix(BrelanDynSys_ptr self) { return self->a_rows.data(); }
node_ptr* BrelanDynSys_get_b_vector(BrelanDynSys_ptr self) { return self->b.data(); }
int BrelanDynSys_get_vect_length(BrelanDynSys_ptr self) { return self->length; }

// Replaces the entries in place without resizing a row, so the pointers in a_rows stay valid.
void BrelanDynSys_simplify_matrix(BrelanDynSys_ptr self) {
  for (auto& row : self->a) {
    for (node_ptr& e : row) e = ZoltEnc_normalize_expr(self->encoder, e);
  }
  for (node_ptr& e : self->b) e = ZoltEnc_normalize_expr(self->encoder, e);
}

// Moves the rows with a nonzero coefficient to the front and the all-zero rows to the end. With
// rows zero, nonzero, zero, nonzero, rows 0 and 3 change places and the other two stay. Afterwards
// x may no longer follow the order of the ODEs.
void BrelanDynSys_order_matrix(BrelanDynSys_ptr self) {
  BrelanDynSys_simplify_matrix(self);
  auto nonzero_row = [&](std::size_t k) {
    return std::any_of(self->a[k].begin(), self->a[k].end(), [&](node_ptr e) { return !is_zero(self, e); });
  };
  std::size_t i = 0;
  // Rows from last onwards are known to be zero, so the walk can stop there.
  std::size_t last = self->x.size();
  while (i < last) {
    if (!nonzero_row(i)) {
      --last;
      // Rows met on the way that are zero stay where they are.
      for (std::size_t k = last; k > i; --k) {
        last = k;
        if (!nonzero_row(k)) continue;
        // The columns are swapped along with the rows, x and b, so that a[i][j] is still the
        // coefficient of x[j] in the row of x[i].
        for (auto& row : self->a) std::swap(row[i], row[k]);
        std::swap(self->a[i], self->a[k]);
        std::swap(self->x[i], self->x[k]);
        std::swap(self->b[i], self->b[k]);
        break;
      }
    }
    ++i;
  }
  // Swapping two rows exchanges their storage, so the old pointers would be in the wrong order.
  self->a_rows.clear();
  for (auto& row : self->a) self->a_rows.push_back(row.data());
}

// The iterator is an index with a flag that selects the ODEs or the solutions, which lets the
// solution iterator below reuse all of this code.
BrelanDynSysODEIter BrelanDynSysODEIter_get_first(BrelanDynSys_ptr self) { return {self, 0, false}; }
void BrelanDynSysODEIter_get_next(BrelanDynSysODEIter* iter) { ++iter->index; }
bool BrelanDynSysODEIter_is_end(BrelanDynSysODEIter iter) {
  return iter.index >= (iter.solutions ? iter.sys->solutions.size() : iter.sys->odes.size());
}
// Valid only while is_end is false; the index is not checked here. The same goes for get_ode.
node_ptr BrelanDynSysODEIter_get_var(BrelanDynSysODEIter iter) {
  return (iter.solutions ? iter.sys->solutions : iter.sys->odes)[iter.index].var;
}
node_ptr BrelanDynSysODEIter_get_ode(BrelanDynSysODEIter iter) {
  return (iter.solutions ? iter.sys->solutions : iter.sys->odes)[iter.index].value;
}
// Nothing to free, as the iterator holds no memory of its own.
void BrelanDynSysODEIter_clear(BrelanDynSysODEIter*) {}
BrelanDynSysSolIter BrelanDynSysSolIter_get_first(BrelanDynSys_ptr self) { return {self, 0, true}; }
void BrelanDynSysSolIter_get_next(BrelanDynSysSolIter* iter) { BrelanDynSysODEIter_get_next(iter); }
bool BrelanDynSysSolIter_is_end(BrelanDynSysSolIter iter) { return BrelanDynSysODEIter_is_end(iter); }
node_ptr BrelanDynSysSolIter_get_var(BrelanDynSysSolIter iter) { return BrelanDynSysODEIter_get_var(iter); }
node_ptr BrelanDynSysSolIter_get_sol(BrelanDynSysSolIter iter) { return BrelanDynSysODEIter_get_ode(iter); }
void BrelanDynSysSolIter_clear(BrelanDynSysSolIter*) {}
// Walks the system's own list rather than a copy, in the order in which the relations were added.
Oiter BrelanDynSysRelIter_get_first(BrelanDynSys_ptr self) { return Olist_first(self->relations); }
Oiter BrelanDynSysRelIter_get_next(Oiter iter) { return Oiter_next(iter); }
bool BrelanDynSysRelIter_is_end(Oiter iter) { return Oiter_is_end(iter); }
node_ptr BrelanDynSysRelIter_get_rel(Oiter iter) { return static_cast<node_ptr>(Oiter_element(iter)); }
