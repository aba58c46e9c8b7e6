// The unrolling of BE machines: initial states, invariants and transitions
// at given times, unrollings, fairness at a loop, the incremental fragments;
// and, on small models, the assignments of a path with initial states
// enumerated through the SAT interface against the explicit paths.
#include <map>
#include <set>

#include "bmc_fixture.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/sat/sat.h"

namespace {

// Checks the unrolling functions in two ways. One group of tests builds a tiny machine and
// compares each result with an expected BE put together by hand from timed variables. The other
// group enumerates the paths of a small model twice, once by evaluating its expressions directly
// and once by collecting the satisfying assignments of the path BE, and requires the same set.
// Both enumerations write a path as the same flat vector of integers: frozen values, then states
// by time, then inputs by time. Variables must be declared before the expressions over them are
// built, and encoding comes between filling the hierarchy and building the machine.
class BmcModelTest : public BmcTest {
 protected:
  // A machine over booleans a, b and input i: invar a OR b, trans
  // next(a) = i, justice a and NOT b (when fair).
  BeFsm_ptr small_machine(bool fair) {
    a = state_var("a");
    b = state_var("b");
    i = input_var("i");
    FlatHierarchy_ptr fh = hierarchy({a, b, i});
    FlatHierarchy_set_init(fh, a);
    FlatHierarchy_set_invar(fh, disj(a, b));
    FlatHierarchy_set_trans(fh, eq(next(a), i));
    // The order of this list matters to the fairness test, which reads the constraints back by
    // position and expects two of them.
    if (fair) FlatHierarchy_set_justice(fh, op(CONS, a, op(CONS, neg(b), Nil)));
    be_encode();
    BeFsm_ptr fsm = be_machine(fh, {a, b, i});
    // An EXPECT does not stop the test, so a null machine is still returned and each caller
    // asserts on it again before use.
    EXPECT_NE(fsm, nullptr) << errors();
    return fsm;
  }
  std::vector<be_ptr> fairness(BeFsm_ptr fsm) {
    std::vector<be_ptr> out;
    for (node_ptr l = BeFsm_get_fairness_list(fsm); l != Nil; l = cdr(l))
      out.push_back(reinterpret_cast<be_ptr>(car(l)));
    return out;
  }
  node_ptr a = Nil, b = Nil, i = Nil;
};

// The BEs are compared as pointers, so these equalities hold only because equal formulas built in
// the same way share one node. An equivalent formula of another shape would fail.
TEST_F(BmcModelTest, ConstraintsAtTimes) {
  BeFsm_ptr fsm = small_machine(false);
  ASSERT_NE(fsm, nullptr);
  be_ptr init = BeFsm_get_init(fsm), invar = BeFsm_get_invar(fsm), trans = BeFsm_get_trans(fsm);
  EXPECT_EQ(init, untimed(a));
  // The initial states at time 0 carry the invariant as well: with init a and invar a OR b, both
  // must hold there.
  EXPECT_EQ(Bmc_Model_GetInit0(fsm), at(be_and(init, invar), 0));
  EXPECT_EQ(Bmc_Model_GetInitI(fsm, 2), be_and(timed(a, 2), Be_Or(be, timed(a, 2), timed(b, 2))));
  EXPECT_EQ(Bmc_Model_GetInvarAtTime(fsm, 1), Be_Or(be, timed(a, 1), timed(b, 1)));
  // The next-state variables of trans at t are those of time t + 1.
  EXPECT_EQ(Bmc_Model_GetTransAtTime(fsm, 2), Be_Iff(be, timed(a, 3), timed(i, 2)));
  EXPECT_EQ(trans, Be_Iff(be, untimed(next(a)), untimed(i)));
}

TEST_F(BmcModelTest, Unrollings) {
  BeFsm_ptr fsm = small_machine(false);
  ASSERT_NE(fsm, nullptr);
  // One transition from t to t + 1 with the invariant at both ends. Neighbouring steps repeat the
  // invariant they share: step(1) and step(2) both contain the one at time 2.
  auto step = [&](int t) {
    return be_and(Bmc_Model_GetTransAtTime(fsm, t),
                  be_and(Bmc_Model_GetInvarAtTime(fsm, t), Bmc_Model_GetInvarAtTime(fsm, t + 1)));
  };
  // An empty range puts no constraint on the path, whether the two times are equal (3, 3) or
  // reversed (4, 2).
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetUnrolling(fsm, 3, 3)));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetUnrolling(fsm, 4, 2)));
  EXPECT_EQ(Bmc_Model_GetUnrolling(fsm, 0, 1), step(0));
  EXPECT_EQ(Bmc_Model_GetUnrolling(fsm, 1, 3), be_and(step(1), step(2)));
  EXPECT_EQ(Bmc_Model_GetPathNoInit(fsm, 2), Bmc_Model_GetUnrolling(fsm, 0, 2));
  EXPECT_EQ(Bmc_Model_GetPathWithInit(fsm, 2), be_and(Bmc_Model_GetUnrolling(fsm, 0, 2), Bmc_Model_GetInit0(fsm)));
  // With no transition the path without initial states is plain true, so even the invariant at
  // time 0 is absent. It comes in only with the initial states, as the next check shows.
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetPathNoInit(fsm, 0)));
  EXPECT_EQ(Bmc_Model_GetPathWithInit(fsm, 0), Bmc_Model_GetInit0(fsm));

  be_ptr p = untimed(b);
  EXPECT_EQ(Bmc_Model_Invar_Dual_forward_unrolling(fsm, p, 0), Bmc_Model_GetInvarAtTime(fsm, 0));
  // For k = 2 this is the last step only: the transition from 1 to 2, the invariant at 2 and the
  // property b at time 1. The invariant at time 1 is not part of it.
  EXPECT_EQ(Bmc_Model_Invar_Dual_forward_unrolling(fsm, p, 2),
            be_and(Bmc_Model_GetTransAtTime(fsm, 1), be_and(Bmc_Model_GetInvarAtTime(fsm, 2), timed(b, 1))));
  EXPECT_EQ(Bmc_Gen_UnrollingFragment(fsm, 0), Bmc_Model_GetInit0(fsm));
  // Fragment 3 adds just the step from 2 to 3. Fragments 0, 1, 2 and 3 conjoined therefore
  // constrain the whole path of three transitions, which is what lets a caller extend a path bound
  // by bound.
  EXPECT_EQ(Bmc_Gen_UnrollingFragment(fsm, 3),
            be_and(Bmc_Model_GetInvarAtTime(fsm, 2),
                   be_and(Bmc_Model_GetTransAtTime(fsm, 2), Bmc_Model_GetInvarAtTime(fsm, 3))));
}

TEST_F(BmcModelTest, FairnessAtALoop) {
  BeFsm_ptr fsm = small_machine(true);
  ASSERT_NE(fsm, nullptr);
  std::vector<be_ptr> f = fairness(fsm);
  ASSERT_EQ(f.size(), 2u);
  const int k = 4;
  // A justice constraint must hold infinitely often, which a finite path without a loop cannot
  // show, so the result is false.
  EXPECT_TRUE(Be_IsFalse(be, Bmc_Model_GetFairness(fsm, k, Bmc_Utils_GetNoLoopback())));
  // With l = k - 1 each constraint at k - 1 only; with l = k nowhere.
  EXPECT_EQ(Bmc_Model_GetFairness(fsm, k, k - 1), be_and(at(f[0], k - 1), at(f[1], k - 1)));
  EXPECT_TRUE(Be_IsFalse(be, Bmc_Model_GetFairness(fsm, k, k)));
  // Each constraint somewhere from l to k - 1.
  auto somewhere = [&](be_ptr c) { return Be_Or(be, at(c, 1), Be_Or(be, at(c, 2), at(c, 3))); };
  // For k = 4 and l = 1 the candidate times are 1, 2 and 3. Time 4 is left out because closing the
  // loop makes that state a repeat of the one at time 1. Each constraint may pick a different
  // time.
  EXPECT_EQ(Bmc_Model_GetFairness(fsm, k, 1), be_and(somewhere(f[0]), somewhere(f[1])));

  // The same machine with an empty fairness list: there is nothing to satisfy, so the answer is
  // true with a loop and also without one.
  BeFsm_ptr unfair = BeFsm_create(be_enc, BeFsm_get_init(fsm), BeFsm_get_invar(fsm), BeFsm_get_trans(fsm), Nil);
  be_machines.push_back(unfair);
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetFairness(unfair, k, Bmc_Utils_GetNoLoopback())));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetFairness(unfair, k, 2)));
}

// ---- Paths against explicit enumeration --------------------------------------------

class BmcPathTest : public BmcTest {
 protected:
  enum Kind { STATE, FROZEN, INPUT };
  struct ModelVar {
    node_ptr name;
    Kind kind;
    int domain;  // 2 for booleans, n for the enumeration 0..n-1
  };
  using Valuation = std::map<node_ptr, int>;
  using Path = std::vector<int>;

  node_ptr declare(const std::string& name, Kind kind, int domain) {
    // A domain of 2 is always encoded as a boolean. Slots and decode rely on this to tell single
    // variables from enumerations with several values.
    SymbType_ptr type = domain == 2 ? boolean() : enumeration(domain);
    node_ptr v = kind == STATE ? state_var(name, type) : kind == INPUT ? input_var(name, type) : frozen_var(name, type);
    vars.push_back({v, kind, domain});
    return v;
  }

  // The value of a scalar expression over current values cur and next
  // values nxt (booleans are 0 and 1).
  int value(node_ptr e, const Valuation& cur, const Valuation& nxt) {
    switch (node_get_type(e)) {
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NUMBER:
        return node_get_int(e);
      // Variables are found by node pointer, so an expression must use the very node that declare
      // returned. An undeclared variable makes at() throw.
      case DOT:
        return cur.at(e);
      // Only next of a plain variable is understood; next of a compound expression would not be
      // found in the map.
      case NEXT:
        return nxt.at(car(e));
      case NOT:
        return 1 - value(car(e), cur, nxt);
      case AND:
        return value(car(e), cur, nxt) & value(cdr(e), cur, nxt);
      case OR:
        return value(car(e), cur, nxt) | value(cdr(e), cur, nxt);
      case IMPLIES:
        return (1 - value(car(e), cur, nxt)) | value(cdr(e), cur, nxt);
      case XOR:
        return value(car(e), cur, nxt) ^ value(cdr(e), cur, nxt);
      case EQUAL:
      case IFF:
        return value(car(e), cur, nxt) == value(cdr(e), cur, nxt) ? 1 : 0;
      case NOTEQUAL:
        return value(car(e), cur, nxt) != value(cdr(e), cur, nxt) ? 1 : 0;
      case CASE:
      case IFTHENELSE:
        // The car holds a condition and its value, the cdr the remaining arms. Only the chosen
        // branch is evaluated, so a failure node at the end of a case is not visited when an
        // earlier condition holds.
        return value(car(car(e)), cur, nxt) != 0 ? value(cdr(car(e)), cur, nxt) : value(cdr(e), cur, nxt);
      default:
        ADD_FAILURE() << "kind " << node_get_type(e);
        return 0;
    }
  }

  // Every valuation of the variables of the given kinds, extending base.
  std::vector<Valuation> valuations(Kind kind, const Valuation& base) {
    // Each variable of the kind multiplies the list by its domain: domains 3 and 2 give 1, then 3,
    // then 6 valuations. With no variable of the kind the result is base alone, which keeps models
    // without inputs or frozen variables working.
    std::vector<Valuation> out{base};
    for (const ModelVar& v : vars) {
      if (v.kind != kind) continue;
      std::vector<Valuation> more;
      for (const Valuation& w : out) {
        for (int d = 0; d < v.domain; ++d) {
          Valuation x = w;
          x[v.name] = d;
          more.push_back(x);
        }
      }
      out.swap(more);
    }
    return out;
  }

  void append(Path& p, const Valuation& w, Kind kind) {
    // Values go in declaration order, which is also the order used by slots; the two must agree or
    // equal paths would compare as different.
    for (const ModelVar& v : vars) {
      if (v.kind == kind) p.push_back(w.at(v.name));
    }
  }

  // The explicit paths of k transitions: frozen values, the states 0..k,
  // then the inputs of the transitions 0..k-1.
  std::set<Path> explicit_paths(node_ptr init, node_ptr invar, node_ptr trans, int k) {
    std::set<Path> out;
    // Frozen values are chosen once per path and every state extends that choice, so they cannot
    // change along it.
    for (const Valuation& frozen : valuations(FROZEN, {})) {
      std::vector<std::pair<std::vector<Valuation>, std::vector<Valuation>>> partial;  // states, inputs
      for (const Valuation& s0 : valuations(STATE, frozen)) {
        // The second argument only fills the place of the next values, as init and invar contain
        // no next.
        if (value(init, s0, s0) != 0 && value(invar, s0, s0) != 0) partial.push_back({{s0}, {}});
      }
      for (int t = 0; t < k; ++t) {
        std::vector<std::pair<std::vector<Valuation>, std::vector<Valuation>>> longer;
        for (auto& [states, inputs] : partial) {
          // The input valuation extends the current state, so it serves as the complete set of
          // current values for trans. The last state gets no inputs, since no transition leaves
          // it.
          for (const Valuation& in : valuations(INPUT, states.back())) {
            for (const Valuation& next_state : valuations(STATE, frozen)) {
              // Checking the invariant on each successor, together with the check on s0, makes it
              // hold at all times 0..k.
              if (value(trans, in, next_state) == 0 || value(invar, next_state, next_state) == 0) continue;
              auto s = states;
              auto i = inputs;
              s.push_back(next_state);
              i.push_back(in);
              longer.push_back({s, i});
            }
          }
        }
        partial.swap(longer);
      }
      for (auto& [states, inputs] : partial) {
        Path p;
        append(p, frozen, FROZEN);
        for (const Valuation& s : states) append(p, s, STATE);
        for (const Valuation& in : inputs) append(p, in, INPUT);
        out.insert(p);
      }
    }
    return out;
  }

  // The timed BE variables of a path of k transitions: for each model
  // variable at each of its times, its bits (the variable itself for a
  // boolean), in the order of explicit_paths.
  struct Slot {
    node_ptr var;
    std::vector<int> bit_indexes;  // BE indexes, bit positions in bit_positions
    // Runs parallel to bit_indexes. A single entry of -1 marks a boolean, which is read directly
    // and not decoded from bits.
    std::vector<int> bit_positions;
  };
  std::vector<Slot> slots(int k) {
    std::vector<Slot> out;
    auto add = [&](const ModelVar& v, int t) {
      Slot s{v.name, {}, {}};
      if (v.domain == 2) {
        s.bit_indexes.push_back(Be_Var2Index(be, timed(v.name, t)));
        s.bit_positions.push_back(-1);
      } else {
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v.name);
        ListIter it;
        NODE_LIST_FOREACH(bits, it) {
          node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
          s.bit_indexes.push_back(Be_Var2Index(be, timed(bit, t)));
          s.bit_positions.push_back(BoolEnc_get_index_from_bit(bool_enc, bit));
        }
        NodeList_destroy(bits);
      }
      out.push_back(s);
    };
    // A frozen variable has one slot, at time 0, however long the path is.
    for (const ModelVar& v : vars) {
      if (v.kind == FROZEN) add(v, 0);
    }
    for (int t = 0; t <= k; ++t) {
      for (const ModelVar& v : vars) {
        if (v.kind == STATE) add(v, t);
      }
    }
    // Inputs stop at k - 1 while states run to k. For k = 0 there are no input slots at all.
    for (int t = 0; t < k; ++t) {
      for (const ModelVar& v : vars) {
        if (v.kind == INPUT) add(v, t);
      }
    }
    return out;
  }

  // The path a full assignment of the slots' bits stands for; -1 for a
  // pattern of bits that is no value.
  Path decode(const std::vector<Slot>& ss, const std::map<int, bool>& bits) {
    Path p;
    for (const Slot& s : ss) {
      if (s.bit_positions[0] == -1) {
        p.push_back(bits.at(s.bit_indexes[0]) ? 1 : 0);
        continue;
      }
      BitValues_ptr values = BitValues_create(bool_enc, s.var);
      for (std::size_t k = 0; k < s.bit_indexes.size(); ++k) {
        BitValues_set(values, s.bit_positions[k], bits.at(s.bit_indexes[k]) ? 1 : 0);
      }
      node_ptr v = BoolEnc_get_value_from_var_bits(bool_enc, values);
      BitValues_destroy(values);
      // No explicit path contains -1, so a bit pattern without a value shows up as a difference
      // between the two sets.
      p.push_back(v != Nil && node_get_type(v) == NUMBER ? node_get_int(v) : -1);
    }
    return p;
  }

  // The paths that the assignments satisfying the path BE of k transitions
  // stand for, enumerated with blocking clauses; *assignments counts the
  // full assignments of the slots' bits (variables the BE leaves free take
  // both values).
  std::set<Path> sat_paths(BeFsm_ptr fsm, int k, int* assignments) {
    std::vector<Slot> ss = slots(k);
    // The indexes that the path BE may mention. They serve to detect foreign variables and to find
    // those a model leaves open.
    std::set<int> all;
    for (const Slot& s : ss) all.insert(s.bit_indexes.begin(), s.bit_indexes.end());
    SatSolver_ptr solver = Sat_CreateNonIncSolver(env, "TinSat");
    Be_Cnf_ptr cnf = Be_ConvertToCnf(be, Bmc_Model_GetPathWithInit(fsm, k), 1, 1);
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    // Adding the clauses alone does not assert the formula; setting its polarity to 1 requires it
    // to be true. The blocking clauses below need the same pair of calls.
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    Be_Cnf_Delete(cnf);
    std::set<Path> out;
    *assignments = 0;
    for (int models = 0; SatSolver_solve_all_groups(solver) == SAT_RESULT_SAT; ++models) {
      if (models > 5000) {
        ADD_FAILURE() << "no end to the models";
        break;
      }
      Slist_ptr be_model = Be_CnfModelToBeModel(be, SatSolver_get_model(solver));
      std::map<int, bool> bits;
      // Starts from false, the neutral element of OR, and collects the negation of each literal: a
      // model with p true and q false is blocked by NOT p OR q. A model without literals leaves
      // false, which makes the next solve unsatisfiable and ends the loop.
      be_ptr block = Be_Falsity(be);
      Siter it;
      SLIST_FOREACH(be_model, it) {
        const int literal = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
        const int index = Be_BeLiteral2BeIndex(be, literal);
        EXPECT_TRUE(all.count(index) == 1) << "a variable outside the path, index " << index;
        const bool positive = Be_BeLiteral_IsSignPositive(be, literal);
        bits[index] = positive;
        be_ptr var = Be_Index2Var(be, index);
        block = Be_Or(be, block, positive ? Be_Not(be, var) : var);
      }
      Slist_destroy(be_model);
      // A variable missing from the model may take either value, and the blocking clause excludes
      // all completions at once. They must be expanded here, as the solver will not return them
      // later.
      std::vector<int> free_bits;
      for (int index : all) {
        if (bits.count(index) == 0) free_bits.push_back(index);
      }
      EXPECT_LE(free_bits.size(), 12u);
      // Bit f of m is the value of the f-th free variable. Two free variables give m = 0..3, and m
      // = 2 sets the first to 0 and the second to 1. With none free the loop runs once.
      for (unsigned m = 0; m < (1u << free_bits.size()); ++m) {
        for (std::size_t f = 0; f < free_bits.size(); ++f) bits[free_bits[f]] = ((m >> f) & 1) != 0;
        out.insert(decode(ss, bits));
        // Counts assignments and not paths: two assignments that decode to the same path merge in
        // the set but still raise this number.
        ++*assignments;
      }
      Be_Cnf_ptr blocking = Be_ConvertToCnf(be, block, 1, 1);
      SatSolver_add(solver, blocking, SatSolver_get_permanent_group(solver));
      SatSolver_set_polarity(solver, blocking, 1, SatSolver_get_permanent_group(solver));
      Be_Cnf_Delete(blocking);
    }
    SatSolver_destroy(solver);
    return out;
  }

  void check_paths(node_ptr init, node_ptr invar, node_ptr trans, int max_k) {
    std::vector<node_ptr> names;
    for (const ModelVar& v : vars) names.push_back(v.name);
    FlatHierarchy_ptr fh = hierarchy(names);
    FlatHierarchy_set_init(fh, init);
    FlatHierarchy_set_invar(fh, invar);
    FlatHierarchy_set_trans(fh, trans);
    be_encode();
    BeFsm_ptr fsm = be_machine(fh, names);
    ASSERT_NE(fsm, nullptr) << errors();
    // Bound 0 is included, where a path is a single initial state with the frozen values.
    for (int k = 0; k <= max_k; ++k) {
      std::set<Path> expected = explicit_paths(init, invar, trans, k);
      int assignments = 0;
      std::set<Path> found = sat_paths(fsm, k, &assignments);
      // Guards against a contradictory model, for which two empty sets would agree without testing
      // anything.
      EXPECT_FALSE(expected.empty()) << "k = " << k;
      EXPECT_EQ(found, expected) << "k = " << k;
      // One assignment per path: no pattern of bits outside the values.
      EXPECT_EQ(static_cast<std::size_t>(assignments), expected.size()) << "k = " << k;
    }
  }

  std::vector<ModelVar> vars;
};

TEST_F(BmcPathTest, BooleanCounterWithFrozenAndInput) {
  node_ptr b0 = declare("b0", STATE, 2);
  node_ptr b1 = declare("b1", STATE, 2);
  node_ptr f = declare("f", FROZEN, 2);
  node_ptr i = declare("i", INPUT, 2);
  node_ptr init = conj(neg(b0), neg(b1));
  // The counter b1 b0 may not reach 3 when f holds. At k = 3 only three steps with i true reach 3,
  // so f false gives 8 paths and f true gives 7.
  node_ptr invar = neg(conj(b0, conj(b1, f)));
  node_ptr trans = conj(eq(next(b0), op(XOR, b0, i)), eq(next(b1), ite(conj(b0, i), neg(b1), b1)));
  check_paths(init, invar, trans, 3);
}

TEST_F(BmcPathTest, EnumerationWithAMaskAndCases) {
  node_ptr x = declare("x", STATE, 3);
  node_ptr y = declare("y", STATE, 2);
  node_ptr g = declare("g", FROZEN, 3);
  node_ptr i = declare("i", INPUT, 2);
  node_ptr init = eq(x, num(0));
  // At k = 0, with x = 0, y false allows all three values of g and y true only 1 and 2, so five
  // paths are expected.
  node_ptr invar = op(IMPLIES, y, op(NOTEQUAL, x, g));
  // With i true x steps 0, 1, 2, 0; otherwise the arm with the true condition keeps it. That arm
  // also means the failure node is never evaluated by the explicit side.
  node_ptr step = op(
      CASE, op(COLON, conj(i, eq(x, num(0))), num(1)),
      op(CASE, op(COLON, conj(i, eq(x, num(1))), num(2)),
         op(CASE, op(COLON, conj(i, eq(x, num(2))), num(0)),
            op(CASE, op(COLON, T(), x),
               ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 1)))));
  node_ptr trans = conj(eq(next(x), step), eq(next(y), op(XOR, y, i)));
  check_paths(init, invar, trans, 3);
}

}  // namespace
