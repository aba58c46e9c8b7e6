// The TinSat-backed incremental solver: literal translation, groups by
// activation variables, solving under assumptions, models, conflicts and
// McMillan interpolants over the solver's resolution proof.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/sat/solvers/SatTinsat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/sat/SatSolver_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Stack.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"
#include "sat/TinSat.h"

// What lets a solve of some groups leave out of its decisions the variables
// that only clauses of the other groups hold. A group's clauses hold its
// variable positively and no clause holds it negatively (a group moved to
// the permanent group is dropped from here first; interpolation turns this
// off), so the variable never becomes false, and a clause of a group not
// asked for can neither propagate another variable nor conflict: any value
// of a variable that only such clauses hold extends a model. A learnt
// clause holds the group literals of the clauses it came from, so the same
// holds of it.
struct AskedGroups {
  std::vector<char> permanent;  // per solver variable: held by a clause of the permanent group
  std::vector<int> asked;       // per solver variable: entries of the asked groups' lists that name it
  std::vector<SatGroup> last;   // per solver variable: the group whose list took it last (cuts repeats)
  std::unordered_map<SatGroup, std::vector<int>> vars_of;  // per group: the variables of its clauses
  std::vector<SatGroup> current;                           // the groups `asked` counts, sorted
  bool deciding_asked_only = false;                        // solves leave the other groups' variables dormant
};

struct SatTinsat_TAG {
  SatIncSolver_TAG parent;
  TinSat_ptr tinsatSolver;
  // CNF variable to solver variable and back, 0 where none: dense tables,
  // as both numberings grow from 1 (group variables have no CNF variable).
  std::vector<int>* cnfVar2tinsatVar;
  std::vector<int>* tinsatVar2cnfVar;
  Slist_ptr conflicts;  // the list last built; the interface's cache owns it
  int* tinsatClause;
  int tinsatClauseSize;
  Stack_ptr itpGroups;
  bool proof;
  // An empty clause reached the solver: it is inconsistent with no
  // refutation to interpolate from.
  bool empty_clause;
  bool clauses_added;  // a clause reached the solver
  AskedGroups* asked;  // owned; null unless decisions follow the asked groups only
};

namespace {

void* key(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int val(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

int lookup(const std::vector<int>* table, int var) {
  return var >= 0 && static_cast<std::size_t>(var) < table->size() ? (*table)[static_cast<std::size_t>(var)] : 0;
}
void store(std::vector<int>* table, int var, int value) {
  if (static_cast<std::size_t>(var) >= table->size()) table->resize(static_cast<std::size_t>(var) + 1, 0);
  (*table)[static_cast<std::size_t>(var)] = value;
}

SatTinsat_ptr tin(SatSolver_ptr s) { return reinterpret_cast<SatTinsat_ptr>(s); }
SatSolver_ptr base(SatTinsat_ptr s) { return reinterpret_cast<SatSolver_ptr>(s); }
SatGroup permanent(SatTinsat_ptr s) { return SatSolver_get_permanent_group(base(s)); }

bool in_list(Olist_ptr list, SatGroup g) { return Olist_contains(list, sat_group_cell(g)); }

// ---- Decisions on the asked groups only (AskedGroups) -----------------------------

void grow_to(AskedGroups* a, int v) {
  const std::size_t n = static_cast<std::size_t>(v) + 1;
  if (a->asked.size() >= n) return;
  a->permanent.resize(n, 0);
  a->asked.resize(n, 0);
  a->last.resize(n, 0);
}

bool counted(const AskedGroups* a, SatGroup g) { return std::binary_search(a->current.begin(), a->current.end(), g); }

void set_dormant(SatTinsat_ptr self, int v, bool dormant) {
  TinSat_Set_Dormant(self->tinsatSolver, v, dormant ? 1 : 0);
}

// One more (or one less) entry of an asked group's list names v.
void count_in(SatTinsat_ptr self, int v) {
  AskedGroups* a = self->asked;
  if (a->asked[static_cast<std::size_t>(v)]++ == 0 && a->permanent[static_cast<std::size_t>(v)] == 0)
    set_dormant(self, v, false);
}
void count_out(SatTinsat_ptr self, int v) {
  AskedGroups* a = self->asked;
  TELD_ASSERT(a->asked[static_cast<std::size_t>(v)] > 0);
  if (--a->asked[static_cast<std::size_t>(v)] == 0 && a->permanent[static_cast<std::size_t>(v)] == 0)
    set_dormant(self, v, true);
}

// Records the variables of a clause of the group about to be added.
void track_clause(SatTinsat_ptr self, const int* lits, int n, SatGroup group) {
  AskedGroups* a = self->asked;
  for (int i = 0; i < n; i++) {
    const int v = lits[i] < 0 ? -lits[i] : lits[i];
    grow_to(a, v);
    const std::size_t x = static_cast<std::size_t>(v);
    if (group == permanent(self)) {
      if (a->permanent[x] == 0 && a->asked[x] == 0) set_dormant(self, v, false);
      a->permanent[x] = 1;
      continue;
    }
    if (a->last[x] == group) continue;
    a->last[x] = group;
    a->vars_of[group].push_back(v);
    if (counted(a, group)) {
      count_in(self, v);
    } else if (a->asked[x] == 0 && a->permanent[x] == 0) {
      set_dormant(self, v, true);
    }
  }
}

// Every group but the permanent one.
std::vector<SatGroup> all_groups(SatTinsat_ptr self) {
  std::vector<SatGroup> all;
  Oiter g;
  OLIST_FOREACH(base(self)->groups, g) {
    if (sat_cell_group(Oiter_element(g)) != permanent(self)) all.push_back(sat_cell_group(Oiter_element(g)));
  }
  return all;
}

// Makes the groups of a solve the ones whose variables are decided.
void ask_groups(SatTinsat_ptr self, std::vector<SatGroup> groups) {
  AskedGroups* a = self->asked;
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  if (groups == a->current) return;
  // The new groups are counted in before the old ones are counted out, so
  // that a variable both hold never goes dormant in between.
  for (SatGroup g : groups) {
    if (counted(a, g)) continue;
    const auto vars = a->vars_of.find(g);
    if (vars != a->vars_of.end())
      for (int v : vars->second) count_in(self, v);
  }
  for (SatGroup g : a->current) {
    if (std::binary_search(groups.begin(), groups.end(), g)) continue;
    const auto vars = a->vars_of.find(g);
    if (vars != a->vars_of.end())
      for (int v : vars->second) count_out(self, v);
  }
  a->current = std::move(groups);
}

// A group leaves for good, destroyed or moved to the permanent group: its
// variables are decided in every solve from now on, as the permanent
// group's are (those of a destroyed group only would do no harm dormant,
// as its clauses are satisfied for ever, but they are decided without the
// bookkeeping too).
void drop_group(SatTinsat_ptr self, SatGroup group) {
  AskedGroups* a = self->asked;
  const auto vars = a->vars_of.find(group);
  if (vars == a->vars_of.end()) return;
  for (int v : vars->second) {
    if (a->permanent[static_cast<std::size_t>(v)] == 0 && a->asked[static_cast<std::size_t>(v)] == 0)
      set_dormant(self, v, false);
    a->permanent[static_cast<std::size_t>(v)] = 1;
  }
  if (counted(a, group)) {
    for (int v : vars->second) count_out(self, v);
    a->current.erase(std::find(a->current.begin(), a->current.end(), group));
  }
  a->vars_of.erase(vars);
}

// Every variable decided again, and no more tracking.
void stop_asking(SatTinsat_ptr self) {
  if (self->asked == nullptr) return;
  for (std::size_t v = 1; v < self->asked->asked.size(); v++) set_dormant(self, static_cast<int>(v), false);
  delete self->asked;
  self->asked = nullptr;
}

// Hands the assembled clause to the solver; its answer shows up at the next
// solve. A clause that lost a literal to memory exhaustion is not added:
// the handle is marked and every later solve ends the command (below).
void add_to_solver(SatTinsat_ptr self, int n, SatGroup group) {
  for (int i = 0; i < n; i++) {
    if (self->tinsatClause[i] == 0) return;
  }
  if (n == 0) self->empty_clause = true;
  if (self->asked != nullptr) track_clause(self, self->tinsatClause, n, group);
  self->clauses_added = true;
  TinSat_Add_Clause(self->tinsatSolver, self->tinsatClause, static_cast<unsigned>(n));
}

int append_groups(SatTinsat_ptr self, int n, SatGroup group) {
  if (group != permanent(self)) self->tinsatClause[n++] = static_cast<int>(group);
  if (!Stack_is_empty(self->itpGroups)) {
    self->tinsatClause[n++] = static_cast<int>(reinterpret_cast<intptr_t>(Stack_top(self->itpGroups)));
  }
  return n;
}

int new_solver_var(SatTinsat_ptr self) {
  const int v = TinSat_New_Variable(self->tinsatSolver);
  return v > 0 ? v : 0;
}

void sat_tinsat_add(const SatSolver_ptr s, const Be_Cnf_ptr cnf, SatGroup group) {
  SatTinsat_ptr self = tin(s);
  Siter it;
  SLIST_FOREACH(Be_Cnf_GetClausesList(cnf), it) {
    const int* clause = static_cast<const int*>(Siter_element(it));
    int n = 0;
    while (clause[n] != 0) n++;
    if (n >= self->tinsatClauseSize - 4) sat_tinsat_enlarge_tinsatClause(self, n + 5LL);
    for (int i = 0; i < n; i++) {
      self->tinsatClause[i] = sat_tinsat_cnfLiteral2tinsatLiteral(self, clause[i]);
    }
    add_to_solver(self, append_groups(self, n, group), group);
  }
}

void sat_tinsat_set_polarity(const SatSolver_ptr s, const Be_Cnf_ptr cnf, int polarity, SatGroup group) {
  SatTinsat_ptr self = tin(s);
  int n = 0;
  const int lit = Be_Cnf_GetFormulaLiteral(cnf);
  // A constant reaches this slot only as the false constant in
  // interpolation mode: then only the group literals make up the clause.
  if (lit != INT_MAX) self->tinsatClause[n++] = sat_tinsat_cnfLiteral2tinsatLiteral(self, polarity * lit);
  add_to_solver(self, append_groups(self, n, group), group);
}

void sat_tinsat_set_preferred_variables(const SatSolver_ptr s, const Slist_ptr vars) {
  SatTinsat_ptr self = tin(s);
  Siter it;
  SLIST_FOREACH(vars, it) {
    const int v = lookup(self->cnfVar2tinsatVar, val(Siter_element(it)));
    if (v > 0) TinSat_Set_Preferred_Variable(self->tinsatSolver, v - 1);
  }
}

void sat_tinsat_clear_preferred_variables(const SatSolver_ptr s) {
  TinSat_Clear_Preferred_Variables(tin(s)->tinsatSolver);
}

// Running out of memory is never an answer about the problem (taken for
// "unsatisfiable" it would be a proof): it ends the command, as any other
// allocation of the command that fails does.
[[noreturn]] void out_of_memory() { throw std::bad_alloc(); }

SatSolveResult run_solver(SatTinsat_ptr self, const std::vector<int>& assumptions) {
  if (TinSat_Out_Of_Memory(self->tinsatSolver)) out_of_memory();
  const int r = TinSat_Solve_Assume(self->tinsatSolver, static_cast<int>(assumptions.size()), assumptions.data());
  base(self)->solver_ran = true;
  if (r == TINSAT_OUT_OF_MEMORY || TinSat_Out_Of_Memory(self->tinsatSolver)) out_of_memory();
  // Nor is an interrupted search an answer: it ends the command too.
  if (r == TINSAT_INTERRUPTED) error_mgr_throw_interrupt();
  if (r == 1) return SAT_RESULT_SAT;
  base(self)->refutation_ready = self->proof && !self->empty_clause;
  return SAT_RESULT_UNSAT;
}

SatSolveResult sat_tinsat_solve_groups(const SatIncSolver_ptr s, const Olist_ptr groups) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  SatSolver_ptr b = base(self);
  self->conflicts = nullptr;
  if (in_list(b->unsat_groups, permanent(self))) return SAT_RESULT_UNSAT;
  std::vector<int> assumptions;
  Oiter it;
  OLIST_FOREACH(groups, it) {
    const SatGroup g = sat_cell_group(Oiter_element(it));
    if (in_list(b->unsat_groups, g)) return SAT_RESULT_UNSAT;
    if (g != permanent(self)) assumptions.push_back(-static_cast<int>(g));
  }
  if (self->asked != nullptr) {
    std::vector<SatGroup> asked;
    if (self->asked->deciding_asked_only) {
      for (int a : assumptions) asked.push_back(-a);
    } else {
      asked = all_groups(self);
    }
    ask_groups(self, std::move(asked));
  }
  Stack_ptr itp = self->itpGroups;
  for (std::uint64_t i = 0; i < itp->size; i++) {
    assumptions.push_back(-static_cast<int>(reinterpret_cast<intptr_t>(itp->array[i])));
  }
  return run_solver(self, assumptions);
}

SatSolveResult sat_tinsat_solve_all_groups(const SatSolver_ptr s) {
  return sat_tinsat_solve_groups(SAT_INC_SOLVER(s), s->groups);
}

SatSolveResult sat_tinsat_solve_without_groups(const SatIncSolver_ptr s, const Olist_ptr groups) {
  SatSolver_ptr b = SAT_SOLVER(s);
  Olist_ptr rest = Olist_create();
  Oiter it;
  OLIST_FOREACH(b->groups, it) {
    if (!Olist_contains(groups, Oiter_element(it))) Olist_append(rest, Oiter_element(it));
  }
  const SatSolveResult r = sat_tinsat_solve_groups(s, rest);
  Olist_destroy(rest);
  return r;
}

SatSolveResult sat_tinsat_solve_permanent_group_assume(const SatSolver_ptr s, Slist_ptr assumptions) {
  SatTinsat_ptr self = tin(s);
  self->conflicts = nullptr;
  if (in_list(s->unsat_groups, permanent(self))) return SAT_RESULT_UNSAT;
  // No group is asked for here: every group is left to the solver, as
  // without the bookkeeping.
  if (self->asked != nullptr) ask_groups(self, all_groups(self));
  std::vector<int> lits;
  Siter it;
  SLIST_FOREACH(assumptions, it) {
    lits.push_back(sat_tinsat_cnfLiteral2tinsatLiteral(self, val(Siter_element(it))));
    if (lits.back() == 0) out_of_memory();
  }
  return run_solver(self, lits);
}

Slist_ptr sat_tinsat_make_model(const SatSolver_ptr s) {
  SatTinsat_ptr self = tin(s);
  Slist_ptr model = Slist_create();
  const int n = TinSat_Nof_Variables(self->tinsatSolver);
  for (int i = 1; i <= n; i++) {
    const int c = sat_tinsat_tinsatLiteral2cnfLiteral(self, i);
    if (c <= 0) continue;  // group and interpolation variables
    switch (TinSat_Get_Value(self->tinsatSolver, i)) {
      case 1:
        Slist_push(model, key(c));
        break;
      case 0:
        Slist_push(model, key(-c));
        break;
      case -1:
        break;
      default:
        error_unreachable_code();
    }
  }
  return model;
}

// The value make_model would list for the CNF variable: only variables the
// solver has a variable for are in the model.
int sat_tinsat_get_cnf_value(const SatSolver_ptr s, int cnf_var) {
  SatTinsat_ptr self = tin(s);
  const int v = lookup(self->cnfVar2tinsatVar, cnf_var < 0 ? -cnf_var : cnf_var);
  if (v <= 0) return -1;
  const int value = TinSat_Get_Value(self->tinsatSolver, v);
  return value < 0 ? -1 : value;
}

bool sat_tinsat_track_groups(const SatIncSolver_ptr s) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  // Proofs and interpolants read every clause as it is; a clause added
  // before the bookkeeping would be missed.
  if (self->asked != nullptr) return true;
  if (self->proof || self->clauses_added || !Stack_is_empty(self->itpGroups)) return false;
  self->asked = new AskedGroups();
  return true;
}

void sat_tinsat_set_decide_asked_groups_only(const SatIncSolver_ptr s, bool on) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  if (self->asked != nullptr) self->asked->deciding_asked_only = on;
}

int sat_tinsat_get_cnf_var(const SatSolver_ptr s, int v) { return sat_tinsat_tinsatLiteral2cnfLiteral(tin(s), v); }

Slist_ptr sat_tinsat_get_conflicts(const SatSolver_ptr s) {
  SatTinsat_ptr self = tin(s);
  Slist_ptr list = Slist_create();
  const int n = TinSat_Get_Nof_Conflict_Lits(self->tinsatSolver);
  std::vector<int> lits(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) TinSat_Get_Conflict_Lits(self->tinsatSolver, lits.data());
  for (int l : lits) Slist_push(list, key(sat_tinsat_tinsatLiteral2cnfLiteral(self, l)));
  self->conflicts = list;
  return list;
}

void sat_tinsat_set_polarity_mode(SatSolver_ptr s, SatPolarityMode mode) {
  TinSat_Set_Polarity_Mode(tin(s)->tinsatSolver, mode);
}

SatPolarityMode sat_tinsat_get_polarity_mode(const SatSolver_ptr s) {
  return static_cast<SatPolarityMode>(TinSat_Get_Polarity_Mode(tin(s)->tinsatSolver));
}

void sat_tinsat_set_random_mode(SatSolver_ptr s, double seed) {
  if (seed == 0.0) {
    TinSat_Set_Polarity_Mode(tin(s)->tinsatSolver, SAT_POLARITY_PHASE);
  } else {
    TinSat_Set_Random_Seed(tin(s)->tinsatSolver, seed);
    TinSat_Set_Polarity_Mode(tin(s)->tinsatSolver, SAT_POLARITY_RANDOM);
  }
}

SatGroup sat_tinsat_new_itp_group(const SatSolver_ptr s) {
  SatTinsat_ptr self = tin(s);
  stop_asking(self);
  const int v = new_solver_var(self);
  Stack_push(self->itpGroups, key(v));
  return v;
}

SatGroup sat_tinsat_curr_itp_group(const SatSolver_ptr s) {
  SatTinsat_ptr self = tin(s);
  if (Stack_is_empty(self->itpGroups)) return 0;
  return val(Stack_top(self->itpGroups));
}

SatGroup sat_tinsat_create_group(const SatIncSolver_ptr s) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  const int v = new_solver_var(self);
  Olist_append(SAT_SOLVER(s)->groups, sat_group_cell(v));
  return v;
}

void forget_group(SatSolver_ptr b, SatGroup group) {
  while (Olist_remove(b->groups, sat_group_cell(group))) {
  }
  while (Olist_remove(b->unsat_groups, sat_group_cell(group))) {
  }
}

void sat_tinsat_destroy_group(const SatIncSolver_ptr s, SatGroup group) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  forget_group(SAT_SOLVER(s), group);
  if (self->asked != nullptr) drop_group(self, group);
  // The unit clause satisfies every clause of the group for good.
  const int unit = static_cast<int>(group);
  TinSat_Add_Clause(self->tinsatSolver, &unit, 1);
}

void sat_tinsat_move_to_permanent_and_destroy_group(const SatIncSolver_ptr s, SatGroup group) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(s);
  SatSolver_ptr b = SAT_SOLVER(s);
  if (in_list(b->unsat_groups, group) && !in_list(b->unsat_groups, permanent(self))) {
    Olist_prepend(b->unsat_groups, sat_group_cell(permanent(self)));
  }
  forget_group(b, group);
  if (self->asked != nullptr) drop_group(self, group);
  // The group's clauses now hold unconditionally.
  const int unit = -static_cast<int>(group);
  TinSat_Add_Clause(self->tinsatSolver, &unit, 1);
  TinSat_simplifyDB(self->tinsatSolver);
}

// ---- Interpolation ----------------------------------------------------------------

SatItpTerm sat_tinsat_extract_interpolant(const SatSolver_ptr s, int count, SatGroup* itp_groups,
                                          const SatItpCallbacks* cb, void* user_data) {
  SatTinsat_ptr self = tin(s);
  TinSat_ptr h = self->tinsatSolver;
  if (!self->proof) return nullptr;
  TinSat_proof_node root = TinSat_Get_Unsat_Proof(h);
  if (root == nullptr) return nullptr;

  // B: the interpolation groups not named as A. G: the group variables and
  // every variable of a B clause, the variables shared with B.
  std::unordered_set<int> B, G;
  Stack_ptr itp = self->itpGroups;
  for (std::uint64_t i = 0; i < itp->size; i++) B.insert(val(itp->array[i]));
  for (int i = 0; i < count; i++) B.erase(static_cast<int>(itp_groups[i]));
  Oiter oit;
  OLIST_FOREACH(s->groups, oit) G.insert(static_cast<int>(sat_cell_group(Oiter_element(oit))));

  auto var_of = [](int lit) { return lit < 0 ? -lit : lit; };
  auto is_b_clause = [&](TinSat_proof_node leaf) {
    const int n = TinSat_Proof_Size(h, leaf);
    for (int i = 0; i < n; i++) {
      if (B.count(var_of(TinSat_Proof_Lit(h, leaf, i)))) return true;
    }
    return false;
  };

  std::unordered_set<TinSat_proof_node> visited{root};
  std::vector<TinSat_proof_node> stack{root};
  while (!stack.empty()) {
    TinSat_proof_node n = stack.back();
    stack.pop_back();
    if (TinSat_Proof_IsRes(h, n)) {
      const int k = TinSat_Proof_Size(h, n);
      for (int i = 0; i < k; i++) {
        int pivot = 0;
        TinSat_proof_node ante = nullptr;
        TinSat_Proof_Res(h, n, i, &pivot, &ante);
        if (visited.insert(ante).second) stack.push_back(ante);
      }
    } else if (is_b_clause(n)) {
      const int k = TinSat_Proof_Size(h, n);
      for (int i = 0; i < k; i++) G.insert(var_of(TinSat_Proof_Lit(h, n, i)));
    }
  }

  // Post-order with a memo: a chain is computed after all its antecedents.
  std::unordered_map<TinSat_proof_node, SatItpTerm> memo;
  struct Frame {
    TinSat_proof_node node;
    bool expanded;
  };
  std::vector<Frame> work{{root, false}};
  while (!work.empty()) {
    Frame f = work.back();
    work.pop_back();
    if (memo.count(f.node)) continue;
    TinSat_proof_node n = f.node;
    if (!TinSat_Proof_IsRes(h, n)) {
      const int k = TinSat_Proof_Size(h, n);
      SatItpTerm t;
      if (is_b_clause(n) || (k == 1 && G.count(var_of(TinSat_Proof_Lit(h, n, 0))))) {
        t = cb->make_true(user_data);
      } else {
        t = cb->make_false(user_data);
        for (int i = 0; i < k; i++) {
          const int l = TinSat_Proof_Lit(h, n, i);
          const int v = var_of(l);
          if (!G.count(v) || sat_tinsat_tinsatLiteral2cnfLiteral(self, v) <= 0) continue;
          SatItpTerm x = cb->make_var(v, user_data);
          if (l < 0) x = cb->make_not(x, user_data);
          t = cb->make_or(t, x, user_data);
        }
      }
      memo[n] = t;
      continue;
    }
    const int k = TinSat_Proof_Size(h, n);
    if (!f.expanded) {
      work.push_back({n, true});
      for (int i = 0; i < k; i++) {
        int pivot = 0;
        TinSat_proof_node ante = nullptr;
        TinSat_Proof_Res(h, n, i, &pivot, &ante);
        if (!memo.count(ante)) work.push_back({ante, false});
      }
      continue;
    }
    SatItpTerm t = nullptr;
    for (int i = 0; i < k; i++) {
      int pivot = 0;
      TinSat_proof_node ante = nullptr;
      TinSat_Proof_Res(h, n, i, &pivot, &ante);
      SatItpTerm a = memo.at(ante);
      if (i == 0) {
        t = a;
      } else if (G.count(var_of(pivot))) {
        t = cb->make_and(t, a, user_data);
      } else {
        t = cb->make_or(t, a, user_data);
      }
    }
    memo[n] = t;
  }
  return memo.at(root);
}

void sat_tinsat_deinit(SatTinsat_ptr self) {
  delete self->asked;
  MMfree(self->tinsatClause);
  delete self->cnfVar2tinsatVar;
  delete self->tinsatVar2cnfVar;
  Stack_destroy(self->itpGroups);
  TinSat_Delete(self->tinsatSolver);
  sat_inc_solver_deinit(SAT_INC_SOLVER(self));
}

void sat_tinsat_finalize(Object_ptr object, void*) {
  SatTinsat_ptr self = reinterpret_cast<SatTinsat_ptr>(object);
  sat_tinsat_deinit(self);
  MMfree(self);
}

bool sat_tinsat_init(SatTinsat_ptr self, MarvoEnv_ptr env, const char* name, bool proof) {
  self->tinsatSolver = TinSat_CreateExt(proof ? 1 : 0);
  if (self->tinsatSolver == nullptr) return false;
  TinSat_Set_Interrupt_Flag(self->tinsatSolver, &error_mgr_interrupt_flag);
  sat_inc_solver_init(SAT_INC_SOLVER(self), env, name);
  OBJECT(self)->finalize = sat_tinsat_finalize;
  SatSolver_ptr b = base(self);
  b->add = sat_tinsat_add;
  b->set_polarity = sat_tinsat_set_polarity;
  b->set_preferred_variables = sat_tinsat_set_preferred_variables;
  b->clear_preferred_variables = sat_tinsat_clear_preferred_variables;
  b->solve_all_groups = sat_tinsat_solve_all_groups;
  b->solve_all_groups_assume = sat_tinsat_solve_permanent_group_assume;
  b->make_model = sat_tinsat_make_model;
  b->get_cnf_var = sat_tinsat_get_cnf_var;
  b->get_cnf_value = sat_tinsat_get_cnf_value;
  b->get_conflicts = sat_tinsat_get_conflicts;
  b->set_random_mode = sat_tinsat_set_random_mode;
  b->set_polarity_mode = sat_tinsat_set_polarity_mode;
  b->get_polarity_mode = sat_tinsat_get_polarity_mode;
  b->curr_itp_group = sat_tinsat_curr_itp_group;
  b->new_itp_group = sat_tinsat_new_itp_group;
  b->extract_interpolant = sat_tinsat_extract_interpolant;
  SatIncSolver_ptr inc = SAT_INC_SOLVER(self);
  inc->create_group = sat_tinsat_create_group;
  inc->destroy_group = sat_tinsat_destroy_group;
  inc->move_to_permanent_and_destroy_group = sat_tinsat_move_to_permanent_and_destroy_group;
  inc->solve_groups = sat_tinsat_solve_groups;
  inc->solve_without_groups = sat_tinsat_solve_without_groups;
  inc->track_groups = sat_tinsat_track_groups;
  inc->set_decide_asked_groups_only = sat_tinsat_set_decide_asked_groups_only;
  self->cnfVar2tinsatVar = new std::vector<int>();
  self->tinsatVar2cnfVar = new std::vector<int>();
  self->conflicts = nullptr;
  self->tinsatClauseSize = 10;
  self->tinsatClause = static_cast<int*>(MMalloc(sizeof(int) * 10));
  self->itpGroups = Stack_create();
  self->proof = proof;
  self->empty_clause = false;
  self->clauses_added = false;
  self->asked = nullptr;
  return true;
}

}  // namespace

SatTinsat_ptr SatTinsat_create(MarvoEnv_ptr env, const char* name, bool proof) {
  auto self = static_cast<SatTinsat_ptr>(MMalloc(sizeof(SatTinsat_TAG)));
  std::memset(self, 0, sizeof(SatTinsat_TAG));
  if (!sat_tinsat_init(self, env, name, proof)) {
    MMfree(self);
    return nullptr;
  }
  return self;
}

void SatTinsat_destroy(SatTinsat_ptr self) { SatSolver_destroy(base(self)); }

int sat_tinsat_cnfLiteral2tinsatLiteral(SatTinsat_ptr self, int lit) {
  const int var = lit < 0 ? -lit : lit;
  int v = lookup(self->cnfVar2tinsatVar, var);
  if (v == 0) {
    v = new_solver_var(self);
    if (v == 0) return 0;  // out of memory; the handle is marked
    store(self->cnfVar2tinsatVar, var, v);
    store(self->tinsatVar2cnfVar, v, var);
  }
  return lit < 0 ? -v : v;
}

int sat_tinsat_tinsatLiteral2cnfLiteral(SatTinsat_ptr self, int lit) {
  const int v = lit < 0 ? -lit : lit;
  const int c = lookup(self->tinsatVar2cnfVar, v);
  return lit > 0 ? c : -c;
}

int* sat_tinsat_get_tinsatClause(SatTinsat_ptr self) { return self->tinsatClause; }
int sat_tinsat_get_tinsatClauseSize(SatTinsat_ptr self) { return self->tinsatClauseSize; }

int sat_tinsat_clause_capacity_for(int capacity, long long n) {
  // Computed in 64 bits: doubling near the top of the int range must not
  // wrap around to a small buffer.
  long long size = capacity;
  while (size < n) size = 2 * size + 1;
  if (size > INT_MAX) size = INT_MAX;
  return size < n ? -1 : static_cast<int>(size);
}

void sat_tinsat_enlarge_tinsatClause(SatTinsat_ptr self, long long n) {
  const int size = sat_tinsat_clause_capacity_for(self->tinsatClauseSize, n);
  if (size < 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                            "sat_tinsat_enlarge_tinsatClause: a clause of %lld literals is too long", n);
  }
  if (size == self->tinsatClauseSize) return;
  self->tinsatClause = static_cast<int*>(MMrealloc(self->tinsatClause, sizeof(int) * static_cast<std::size_t>(size)));
  self->tinsatClauseSize = static_cast<int>(size);
}

void* sat_tinsat_get_handle(SatTinsat_ptr self) { return self->tinsatSolver; }
