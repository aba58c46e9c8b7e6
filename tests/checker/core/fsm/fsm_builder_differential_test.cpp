// Random small flat hierarchies built in code (booleans, enumerations 0..2,
// inputs, assignments of the three kinds, constraints in INIT, INVAR and
// TRANS with repeated and constant conjuncts, inlining now and then): the
// BDD machine the builder makes, under each partition kind, has the same
// initial states, state constraints and reachable states as a machine over
// one monolithic relation made from the hierarchy's conjoined sections and
// as an explicit enumeration of every assignment; the boolean machine's
// sections are the scalar ones under the masks.
#include <functional>
#include <map>
#include <random>

#include "checker/core/fsm/sexp_fsm_fixture.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"

namespace {

struct RandomVar {
  node_ptr name;
  int domain;  // 2 for a boolean
  bool input;
};

class FsmBuilderDifferentialTest : public SexpFsmTest,
                                   public ::testing::WithParamInterface<std::tuple<int, TransType>> {
 protected:
  void TearDown() override {
    for (BddFsm_ptr m : bdd_machines) BddFsm_destroy(m);
    SexpFsmTest::TearDown();
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  void declare() {
    const int n_bool = 1 + pick(3);
    const int n_enum = pick(3);
    for (int k = 0; k < n_bool; ++k) vars.push_back({state_var("b" + std::to_string(k)), 2, false});
    for (int k = 0; k < n_enum; ++k) vars.push_back({state_var("e" + std::to_string(k), enumeration(3)), 3, false});
    if (chance(0.5)) vars.push_back({input_var("i0"), 2, true});
    if (chance(0.3)) vars.push_back({input_var("i1", enumeration(3)), 3, true});
    for (size_t k = 0; k < vars.size(); ++k) index[vars[k].name] = static_cast<int>(k);
  }

  // A value of v's type: a constant, another variable of the same type, or
  // a choice between two such.
  node_ptr value_of_type(const RandomVar& v, bool inputs, int depth) {
    if (v.domain == 2) return condition(inputs, false, depth);
    std::vector<node_ptr> same;
    for (const RandomVar& w : vars) {
      if (w.domain == 3 && (inputs || !w.input)) same.push_back(w.name);
    }
    const int r = pick(3);
    if (r == 0 || same.empty()) return num(pick(3));
    if (r == 1 || depth == 0) return same[pick(static_cast<int>(same.size()))];
    // Each draw in a statement of its own, in reading order: arguments are
    // evaluated in no fixed order.
    node_ptr c = condition(inputs, false, depth - 1);
    node_ptr t = value_of_type(v, inputs, depth - 1);
    return ite(c, t, value_of_type(v, inputs, depth - 1));
  }
  node_ptr atom_of(bool inputs, bool nexts) {
    std::vector<const RandomVar*> usable;
    for (const RandomVar& w : vars) {
      if (inputs || !w.input) usable.push_back(&w);
    }
    const RandomVar& w = *usable[pick(static_cast<int>(usable.size()))];
    node_ptr name = nexts && !w.input && chance(0.5) ? next(w.name) : w.name;
    if (w.domain == 2) return name;
    return eq(name, num(pick(3)));
  }
  node_ptr condition(bool inputs, bool nexts, int depth) {
    if (depth == 0 || chance(0.4)) return atom_of(inputs, nexts);
    const int kind = pick(3);
    node_ptr left = condition(inputs, nexts, depth - 1);
    if (kind == 2) return neg(left);
    node_ptr right = condition(inputs, nexts, depth - 1);
    return kind == 0 ? conj(left, right) : disj(left, right);
  }
  // A section of a few conjuncts, one of them now and then repeated or
  // constant; null now and then.
  node_ptr section(bool inputs, bool nexts) {
    if (chance(0.2)) return Nil;
    node_ptr s = condition(inputs, nexts, 2);
    for (int k = pick(3); k > 0; --k) s = conj(s, chance(0.2) ? s : condition(inputs, nexts, 2));
    if (chance(0.2)) s = conj(s, chance(0.5) ? T() : eq(num(1), num(1)));
    return s;
  }

  void build_hierarchy() {
    rng.seed(7919U * static_cast<unsigned>(std::get<0>(GetParam())) + 31U);
    declare();
    std::vector<node_ptr> names;
    for (const RandomVar& v : vars) names.push_back(v.name);
    fh = hierarchy(names);
    for (const RandomVar& v : vars) {
      if (v.input) continue;
      const int kind = pick(4);  // 0 none, 1 init, 2 next, 3 init and next
      if (kind == 1 || kind == 3) {
        node_ptr value = v.domain == 2 ? (chance(0.5) ? T() : F()) : num(pick(3));
        FlatHierarchy_insert_assign(fh, init_of(v.name), value);
        inits.push_back({v.name, value});
      }
      if (kind == 2 || kind == 3) {
        node_ptr value = value_of_type(v, true, 2);
        FlatHierarchy_insert_assign(fh, next(v.name), value);
        nexts.push_back({v.name, value});
      }
    }
    // One combinatorial assignment over the other state variables.
    for (const RandomVar& v : vars) {
      if (v.input || chance(0.7) || FlatHierarchy_lookup_assign(fh, init_of(v.name)) != Nil ||
          FlatHierarchy_lookup_assign(fh, next(v.name)) != Nil) {
        continue;
      }
      node_ptr value = v.domain == 2 ? atom_of(false, false) : num(pick(3));
      if (value == v.name || car(value) == v.name) value = F();
      FlatHierarchy_insert_assign(fh, v.name, value);
      invars.push_back({v.name, value});
      break;
    }
    init = section(false, false);
    invar = section(false, false);
    trans = section(true, true);
    FlatHierarchy_set_init(fh, init);
    FlatHierarchy_set_invar(fh, invar);
    FlatHierarchy_set_trans(fh, trans);
  }

  // ---- Explicit semantics ---------------------------------------------------------------
  int eval(node_ptr e, const std::vector<int>& cur, const std::vector<int>& nxt) {
    switch (node_get_type(e)) {
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NUMBER:
        return node_get_int(e);
      case DOT:
        return cur[index.at(e)];
      case NEXT:
        return nxt[index.at(car(e))];
      case AND:
        return eval(car(e), cur, nxt) && eval(cdr(e), cur, nxt);
      case OR:
        return eval(car(e), cur, nxt) || eval(cdr(e), cur, nxt);
      case NOT:
        return !eval(car(e), cur, nxt);
      case EQUAL:
        return eval(car(e), cur, nxt) == eval(cdr(e), cur, nxt);
      case IFTHENELSE:
        return eval(car(car(e)), cur, nxt) ? eval(cdr(car(e)), cur, nxt) : eval(cdr(e), cur, nxt);
      default:
        ADD_FAILURE() << "unexpected node " << node_get_type(e);
        return 0;
    }
  }
  bool holds(node_ptr e, const std::vector<int>& cur, const std::vector<int>& nxt) {
    return e == Nil || eval(e, cur, nxt) != 0;
  }
  // Every assignment of the variables whose input flag is as given (the
  // others 0), in counting order.
  std::vector<std::vector<int>> all(bool inputs) {
    std::vector<std::vector<int>> out{std::vector<int>(vars.size(), 0)};
    for (size_t k = 0; k < vars.size(); ++k) {
      if (vars[k].input != inputs) continue;
      std::vector<std::vector<int>> more;
      for (const std::vector<int>& a : out) {
        for (int v = 0; v < vars[k].domain; ++v) {
          more.push_back(a);
          more.back()[k] = v;
        }
      }
      out.swap(more);
    }
    return out;
  }
  bool init_ok(const std::vector<int>& s) {
    for (const auto& p : inits) {
      if (s[index.at(p.first)] != eval(p.second, s, s)) return false;
    }
    return holds(init, s, s);
  }
  bool invar_ok(const std::vector<int>& s) {
    for (const auto& p : invars) {
      if (s[index.at(p.first)] != eval(p.second, s, s)) return false;
    }
    return holds(invar, s, s);
  }
  // s carries the input values, t the next state's.
  bool trans_ok(const std::vector<int>& s, const std::vector<int>& t) {
    for (const auto& p : nexts) {
      if (t[index.at(p.first)] != eval(p.second, s, t)) return false;
    }
    return holds(trans, s, t);
  }
  std::vector<int> with_inputs(std::vector<int> s, const std::vector<int>& i) {
    for (size_t k = 0; k < vars.size(); ++k) {
      if (vars[k].input) s[k] = i[k];
    }
    return s;
  }

  // The BDD of a set of states (unused codes of an enumeration may satisfy
  // its equalities: mask it).
  bdd_handle states_bdd(const std::vector<std::vector<int>>& states) {
    bdd_handle set = keep(bdd_false(dd));
    for (const std::vector<int>& s : states) {
      node_ptr m = T();
      for (size_t k = 0; k < vars.size(); ++k) {
        if (vars[k].input) continue;
        node_ptr lit = vars[k].domain == 2 ? (s[k] ? vars[k].name : neg(vars[k].name)) : eq(vars[k].name, num(s[k]));
        m = conj(m, lit);
      }
      set = keep(bdd_or(dd, set, bdd_of(m)));
    }
    return set;
  }
  bdd_handle masked(bdd_handle b) { return keep(BddEnc_apply_state_frozen_vars_mask_bdd(enc, b)); }

  // Initial states (within the constraints), constraints and reachable
  // states of the explicit machine.
  void enumerate(bdd_handle* init_set, bdd_handle* invar_set, bdd_handle* reach_set) {
    const std::vector<std::vector<int>> states = all(false);
    const std::vector<std::vector<int>> inputs = all(true);
    std::vector<std::vector<int>> init_states, invar_states, frontier, reached;
    std::map<std::vector<int>, bool> seen;
    for (const std::vector<int>& s : states) {
      if (init_ok(s)) init_states.push_back(s);
      if (invar_ok(s)) invar_states.push_back(s);
      if (init_ok(s) && invar_ok(s)) {
        frontier.push_back(s);
        seen[s] = true;
      }
    }
    while (!frontier.empty()) {
      std::vector<int> s = frontier.back();
      frontier.pop_back();
      reached.push_back(s);
      for (const std::vector<int>& i : inputs) {
        const std::vector<int> si = with_inputs(s, i);
        for (const std::vector<int>& t : states) {
          if (seen.count(t) == 0 && invar_ok(t) && trans_ok(si, t)) {
            seen[t] = true;
            frontier.push_back(t);
          }
        }
      }
    }
    *init_set = masked(keep(bdd_and(dd, states_bdd(init_states), states_bdd(invar_states))));
    *invar_set = masked(states_bdd(invar_states));
    *reach_set = masked(states_bdd(reached));
  }

  // A machine over one cluster: the conjoined sections and assignments.
  BddFsm_ptr monolithic_machine() {
    node_ptr i = init, v = invar, t = trans;
    for (const auto& p : inits) i = ExprMgr_and_nil(em, i, op(EQDEF, init_of(p.first), p.second));
    for (const auto& p : invars) v = ExprMgr_and_nil(em, v, op(EQDEF, p.first, p.second));
    for (const auto& p : nexts) t = ExprMgr_and_nil(em, t, op(EQDEF, next(p.first), p.second));
    ClusterList_ptr l = ClusterList_create(dd);
    Cluster_ptr c = Cluster_create(dd);
    Cluster_set_trans(c, dd, bdd_of(t));
    ClusterList_append_cluster(l, c);
    ClusterOptions_ptr o = ClusterOptions_create(opts);
    bdd_handle s_cube = keep(BddEnc_get_state_vars_cube(enc));
    bdd_handle i_cube = keep(BddEnc_get_input_vars_cube(enc));
    bdd_handle n_cube = keep(BddEnc_get_next_state_vars_cube(enc));
    BddTrans_ptr tr = BddTrans_create(dd, l, s_cube, i_cube, n_cube, TRANS_TYPE_MONOLITHIC, o);
    ClusterOptions_destroy(o);
    ClusterList_destroy(l);
    BddFsm_ptr m = BddFsm_create(enc, bdd_of(i), bdd_of(v), keep(bdd_true(dd)), tr, JusticeList_create(dd),
                                 CompassionList_create(dd));
    bdd_machines.push_back(m);
    return m;
  }

  std::mt19937 rng;
  std::vector<RandomVar> vars;
  std::map<node_ptr, int> index;
  FlatHierarchy_ptr fh = nullptr;
  node_ptr init = Nil, invar = Nil, trans = Nil;
  std::vector<std::pair<node_ptr, node_ptr>> inits, nexts, invars;
  std::vector<BddFsm_ptr> bdd_machines;
};

TEST_P(FsmBuilderDifferentialTest, BuilderMachineMatchesMonolithicAndExplicit) {
  build_hierarchy();
  if (std::get<0>(GetParam()) % 4 == 3) set_symb_inlining(opts);
  std::vector<node_ptr> names;
  for (const RandomVar& v : vars) names.push_back(v.name);
  SexpFsm_ptr fsm = kept(FsmBuilder_create_scalar_sexp_fsm(builder, fh, set_of(names)));
  encode();
  BddFsm_ptr built = nullptr;
  ASSERT_FALSE(reports([&] { built = FsmBuilder_create_bdd_fsm(builder, enc, fsm, std::get<1>(GetParam())); }))
      << errors();
  bdd_machines.push_back(built);
  BddFsm_ptr mono = monolithic_machine();
  bdd_handle init_set, invar_set, reach_set;
  enumerate(&init_set, &invar_set, &reach_set);

  std::string model = "INIT " + show(init) + "\nINVAR " + show(invar) + "\nTRANS " + show(trans);
  for (const auto& p : inits) model += "\ninit(" + show(p.first) + ") := " + show(p.second);
  for (const auto& p : invars) model += "\n" + show(p.first) + " := " + show(p.second);
  for (const auto& p : nexts) model += "\nnext(" + show(p.first) + ") := " + show(p.second);
  // Inlining may simplify INIT under what INVAR asserts: initial states
  // are compared within the constraints.
  auto initial = [&](BddFsm_ptr m) {
    return masked(bdd_and_of(keep(BddFsm_get_init(m)), keep(BddFsm_get_state_constraints(m))));
  };
  EXPECT_EQ(initial(built), initial(mono)) << model;
  EXPECT_EQ(initial(built), init_set) << model;
  EXPECT_EQ(masked(keep(BddFsm_get_state_constraints(built))), masked(keep(BddFsm_get_state_constraints(mono))))
      << model;
  EXPECT_EQ(masked(keep(BddFsm_get_state_constraints(built))), invar_set) << model;
  EXPECT_EQ(masked(keep(BddFsm_get_reachable_states(built))), masked(keep(BddFsm_get_reachable_states(mono)))) << model;
  EXPECT_EQ(masked(keep(BddFsm_get_reachable_states(built))), reach_set) << model;

  // The boolean machine's sections, under the masks of the current and
  // next values, are the scalar ones.
  BoolSexpFsm_ptr bool_fsm = nullptr;
  ASSERT_FALSE(reports([&] {
    bool_fsm = FsmBuilder_create_boolean_sexp_fsm(builder, fh, set_of(names), enc, nullptr);
  })) << errors();
  kept(SEXP_FSM(bool_fsm));
  bdd_handle sf = keep(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  bdd_handle mask = bdd_and_of(keep(BddEnc_get_state_frozen_input_vars_mask_bdd(enc)),
                               keep(BddEnc_state_var_to_next_state_var(enc, sf)));
  auto under_mask = [&](node_ptr e) { return bdd_and_of(bdd_of(e), mask); };
  EXPECT_EQ(under_mask(SexpFsm_get_init(SEXP_FSM(bool_fsm))), under_mask(SexpFsm_get_init(fsm))) << model;
  EXPECT_EQ(under_mask(SexpFsm_get_invar(SEXP_FSM(bool_fsm))), under_mask(SexpFsm_get_invar(fsm))) << model;
  EXPECT_EQ(under_mask(SexpFsm_get_trans(SEXP_FSM(bool_fsm))), under_mask(SexpFsm_get_trans(fsm))) << model;
  // The masks themselves are part of the sections.
  EXPECT_EQ(bdd_and_of(bdd_of(SexpFsm_get_invar(SEXP_FSM(bool_fsm))), sf),
            bdd_of(SexpFsm_get_invar(SEXP_FSM(bool_fsm))))
      << model;
}

INSTANTIATE_TEST_SUITE_P(RandomModels, FsmBuilderDifferentialTest,
                         ::testing::Combine(::testing::Range(0, 16),
                                            ::testing::Values(TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD,
                                                              TRANS_TYPE_IWLS95)));

}  // namespace
