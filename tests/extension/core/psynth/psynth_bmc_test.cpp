// Parameter regions by SAT BMC checked against brute force: for every
// valuation of the parameters the BDD LTL checker decides whether the
// property holds on every path that starts with it, and the region must
// say the same; the enumerator's cubes under each monotonicity, the
// layered search, its progress marks, callbacks and refusals.
#include <random>
#include <string>
#include <vector>

#include "extension/core/psynth/psynth_bmc_fixture.h"

namespace {

TEST_F(ParamBmcTest, RegionsAgreeWithBruteForce) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  set_bmc_pb_length(opts, 8);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  node_ptr x = v("x"), y = v("y");
  for (node_ptr formula : param_formulas()) {
    Prop_ptr prop = property(formula, Prop_Ltl);
    bool complete = true;
    node_ptr r = region(prop, params, bmc_config(0, false), &complete);
    out_text();
    ASSERT_NE(r, Nil) << text_of(formula);
    for (unsigned bits = 0; bits < 8; ++bits) {
      EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits))
          << text_of(formula) << " region " << text_of(r) << " valuation " << bits;
    }
    // Bounded model checking proves nothing beyond its bound.
    if (r != F()) {
      EXPECT_FALSE(complete) << text_of(formula);
    }
  }
  // An invariant is searched as G of its expression.
  Prop_ptr inv = property(op(NOT, op(AND, x, y)), Prop_Invar);
  node_ptr r = region(inv, params, bmc_config(0, false));
  out_text();
  ASSERT_NE(r, Nil);
  for (unsigned bits = 0; bits < 8; ++bits) {
    EXPECT_EQ(eval(r, params, bits), holds_under(op(OP_GLOBAL, op(NOT, op(AND, x, y))), params, bits)) << bits;
  }
  EXPECT_EQ(get_bmc_pb_length(opts), 8);
}

TEST_F(ParamBmcTest, CubesFollowTheMonotonicity) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  auto region_of = [&](node_ptr formula, int monotonicity) {
    node_ptr r = region(property(formula, Prop_Ltl), params, bmc_config(monotonicity, false));
    out_text();
    return r;
  };
  // Violated exactly when p holds and q does not: the counterexample has
  // p true and q false, a cube p AND NOT q without monotonicity, p under
  // MONOPOS and NOT q under MONONEG.
  node_ptr x_not_q = op(OP_GLOBAL, op(NOT, op(AND, v("x"), op(NOT, v("q")))));
  EXPECT_EQ(text_of(region_of(x_not_q, PSYNTH_MONO_NONE)), "!(p & !q)");
  EXPECT_EQ(text_of(region_of(x_not_q, PSYNTH_MONO_POS)), "!p");
  EXPECT_EQ(text_of(region_of(x_not_q, PSYNTH_MONO_NEG)), "q");
  // A violation with every parameter false gives the cube TRUE under
  // MONOPOS: the region is FALSE.
  EXPECT_EQ(region_of(op(OP_GLOBAL, v("x")), PSYNTH_MONO_POS), F());
}

TEST_F(ParamBmcTest, EnumeratorBlocksAndStops) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  Prop_ptr prop = property(op(OP_GLOBAL, op(NOT, v("x"))), Prop_Ltl);
  Prop_ptr work = Prop_copy(prop);
  Prop_set_environment_fsms(env, work);
  Olist_ptr blocking = list({});
  // Without a BE machine there is no answer.
  node_ptr refused = F();
  ASSERT_TRUE(guarded([&] { refused = param_bmc_incr(env, work, 0, 0, 4, blocking, list(params), false); }));
  EXPECT_EQ(refused, Nil);
  EXPECT_TRUE(has(err_text(), "has no BE machine"));
  BoolSexpFsm_ptr bool_fsm = BoolSexpFsm_create_from_scalar_fsm(sexp, enc, SymbTable_get_layer(st, "model"));
  BeFsm_ptr be_fsm = BeFsm_create_from_sexp_fsm(BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER)), bool_fsm);
  Prop_set_bool_sexp_fsm(work, bool_fsm);
  Prop_set_be_fsm(work, be_fsm);
  BeFsm_destroy(be_fsm);
  BoolSexpFsm_destroy(bool_fsm);
  // The first counterexample ends the enumeration; nothing is blocked.
  node_ptr first = Nil;
  ASSERT_TRUE(guarded([&] { first = param_bmc_incr(env, work, 0, 0, 4, blocking, list(params), true); }));
  EXPECT_NE(first, F());
  EXPECT_EQ(Olist_get_size(blocking), 0);
  // A checked property gets no answer rather than "nothing found".
  EXPECT_EQ(Prop_get_status(work), Prop_False);
  node_ptr none = F();
  ASSERT_TRUE(guarded([&] { none = param_bmc_incr(env, work, 0, 0, 4, blocking, list(params), false); }));
  EXPECT_EQ(none, Nil);
  EXPECT_TRUE(has(err_text(), "not unchecked"));
  // A blocking list that excludes every violation: nothing up to the bound.
  Prop_set_status(work, Prop_Unchecked);
  Olist_append(blocking, op(NOT, v("p")));
  node_ptr nothing = Nil;
  ASSERT_TRUE(guarded([&] { nothing = param_bmc_incr(env, work, 0, 0, 4, blocking, list(params), false); }));
  EXPECT_EQ(nothing, F());
  Prop_destroy(work);
  out_text();
}

TEST_F(ParamBmcTest, LayeredSearchMarksAndCallbacks) {
  // Violated exactly when both p and q hold: upward closed in the true
  // parameters, so MONOPOS applies.
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  set_bmc_pb_length(opts, 6);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  node_ptr formula = op(OP_GLOBAL, op(NOT, op(AND, v("x"), v("y"))));
  Prop_ptr prop = property(formula, Prop_Ltl);
  for (bool layering : {false, true}) {
    node_ptr r = region(prop, params, bmc_config(PSYNTH_MONO_POS, layering));
    const std::string marks = out_text();
    ASSERT_NE(r, Nil);
    EXPECT_EQ(marks.substr(0, 1), "[") << marks;
    EXPECT_EQ(marks.substr(marks.size() - 2), "]\n") << marks;
    if (layering) {
      EXPECT_TRUE(has(marks, "(1)") && has(marks, "(2)")) << marks;
    }
    for (unsigned bits = 0; bits < 8; ++bits) {
      EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits)) << layering << " " << bits;
    }
  }

  // A region callback answering false ends the search after its first
  // report; the region excludes only what was reported.
  struct Seen {
    int calls = 0;
    std::vector<size_t> sizes;
  } seen;
  ParamConfig c = bmc_config(PSYNTH_MONO_POS, true);
  c.region_cb = [](Olist_ptr cube, void* data) {
    auto* s = static_cast<Seen*>(data);
    ++s->calls;
    s->sizes.push_back(static_cast<size_t>(Olist_get_size(cube)));
    return false;
  };
  c.user_data = &seen;
  bool complete = true;
  node_ptr r = region(prop, params, c, &complete);
  out_text();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(complete);
  ASSERT_NE(r, Nil);
  EXPECT_EQ(text_of(r), "!(p & q)");

  // Violated under every valuation: the region is FALSE, and that is exact.
  Prop_ptr never = property(op(OP_FUTURE, op(AND, v("x"), op(NOT, v("x")))), Prop_Ltl);
  node_ptr none = region(never, params, bmc_config(PSYNTH_MONO_POS, true), &complete);
  out_text();
  EXPECT_EQ(none, F());
  EXPECT_TRUE(complete);
}

// One solver serves every pass of a search, and a pass may ask at bounds
// below those an earlier pass reached: its query holds the steps up to its
// own bound only. Here the violation is in a state without successor, two
// steps in, and needs both p and q: layer 1 searches up to bound 5 and
// finds nothing, then layer 2 asks at bound 2, where a query that held the
// steps past 2 would find no path. Every layer goes through the
// parameters' cardinality bounds, which the solver keeps defined across
// the passes.
TEST_F(ParamBmcTest, LaterPassesSeePathsThatStop) {
  ASSERT_TRUE(
      load_be("MODULE main\n"
              "FROZENVAR p : boolean; q : boolean; r : boolean;\n"
              "VAR a : boolean; b : boolean;\n"
              "ASSIGN init(a) := FALSE; init(b) := FALSE; next(a) := TRUE; next(b) := a;\n"
              "TRANS !b\n"))
      << problems;
  set_bmc_pb_length(opts, 5);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  Prop_ptr inv = property(op(NOT, op(AND, v("b"), op(AND, v("p"), v("q")))), Prop_Invar);
  for (bool layering : {false, true}) {
    node_ptr r = region(inv, params, bmc_config(PSYNTH_MONO_POS, layering));
    const std::string marks = out_text();
    ASSERT_NE(r, Nil) << layering;
    for (unsigned bits = 0; bits < 8; ++bits) {
      EXPECT_EQ(eval(r, params, bits), (bits & 3U) != 3U) << layering << " " << bits << " " << marks;
    }
    if (layering) {
      EXPECT_TRUE(has(marks, "(1)......(2).. +1")) << marks;
    }
  }
}

// A layer refuted at a bound settles the layers below it at that bound, and
// the search asks above the layer it is in: here cut sets of two, three and
// four of seven faults show up at steps 1, 3 and 2, four of them behind a
// 4-of-5 vote, so most layers at most bounds have none. Under either
// monotonicity (a fault is a true parameter, or a false one) the region
// must be brute force's, valuation by valuation. On every path a, b and c
// turn true one after the other, each step when go holds, and stay; the
// event grows with them, so the property holds when the event is false
// with all three true (the BDD checker confirms that on some valuations).
// A cut set shows first at the bound its step needs, and one the search
// skips at the last bound is lost: at every bound the layered region is
// the one-pass search's.
TEST_F(ParamBmcTest, LayersAboveSettleTheLayersBelow) {
  ASSERT_TRUE(
      load_be("MODULE main\n"
              "FROZENVAR p0 : boolean; p1 : boolean; p2 : boolean; p3 : boolean; p4 : boolean; p5 : boolean;\n"
              "  p6 : boolean;\n"
              "VAR a : boolean; b : boolean; c : boolean; go : boolean;\n"
              "ASSIGN init(a) := FALSE; next(a) := go | a; init(b) := FALSE; next(b) := (go & a) | b;\n"
              "  init(c) := FALSE; next(c) := (go & b) | c;\n"))
      << problems;
  set_bmc_pb_length(opts, 5);
  std::vector<node_ptr> params;
  for (int i = 0; i < 7; ++i) params.push_back(v(("p" + std::to_string(i)).c_str()));
  for (int monotonicity : {PSYNTH_MONO_POS, PSYNTH_MONO_NEG}) {
    auto f = [&](int i) { return monotonicity == PSYNTH_MONO_POS ? params[i] : op(NOT, params[i]); };
    auto all = [&](std::vector<int> is) {
      node_ptr conj = T();
      for (int i : is) conj = op(AND, conj, f(i));
      return conj;
    };
    // At least four of f2..f6: the conjunction of every four of them.
    node_ptr vote = F();
    for (int out = 2; out <= 6; ++out) {
      std::vector<int> rest;
      for (int i = 2; i <= 6; ++i) {
        if (i != out) rest.push_back(i);
      }
      vote = op(OR, vote, all(rest));
    }
    auto event = [&](node_ptr a, node_ptr b, node_ptr c) {
      return op(OR, op(AND, a, all({0, 1})), op(OR, op(AND, c, all({2, 3, 4})), op(AND, b, vote)));
    };
    node_ptr formula = op(OP_GLOBAL, op(NOT, event(v("a"), v("b"), v("c"))));
    auto holds = [&](unsigned bits) {
      for (int step = 0; step <= 3; ++step) {
        if (eval(event(step >= 1 ? T() : F(), step >= 2 ? T() : F(), step >= 3 ? T() : F()), params, bits)) {
          return false;
        }
      }
      return true;
    };
    for (unsigned bits : {0U, 3U, 28U, 60U, 99U, 127U}) {
      ASSERT_EQ(holds(bits), holds_under(formula, params, bits)) << monotonicity << " " << bits;
    }
    node_ptr r = region(property(formula, Prop_Ltl), params, bmc_config(monotonicity, true));
    const std::string marks = out_text();
    ASSERT_NE(r, Nil) << monotonicity;
    // Each layer finds its cut sets at the bound they first show at: the
    // two-fault one at 2, the three-fault one at 4, the voted ones at 3.
    EXPECT_EQ(marks, "[(1)......(2).. +1....(3).... +1..(4)... +3...(5)......(>5)......]\n") << monotonicity;
    for (unsigned bits = 0; bits < 128; ++bits) {
      EXPECT_EQ(eval(r, params, bits), holds(bits)) << monotonicity << " " << bits << " " << text_of(r) << " " << marks;
    }
    for (int bound = 1; bound <= 4; ++bound) {
      set_bmc_pb_length(opts, bound);
      node_ptr layered = region(property(formula, Prop_Ltl), params, bmc_config(monotonicity, true));
      node_ptr flat = region(property(formula, Prop_Ltl), params, bmc_config(monotonicity, false));
      out_text();
      ASSERT_TRUE(layered != Nil && flat != Nil) << bound;
      for (unsigned bits = 0; bits < 128; ++bits) {
        EXPECT_EQ(eval(layered, params, bits), eval(flat, params, bits)) << monotonicity << " " << bound << " " << bits;
      }
    }
    set_bmc_pb_length(opts, 5);
  }
}

}  // namespace

namespace {

// Seeded random models: two state variables whose next values are random
// functions of the state and of two or three frozen parameters, and random
// LTL properties. Past the diameter the region equals brute force; at a
// short bound it holds at least wherever brute force says the property
// holds (every cube found is a real violation).
TEST_F(ParamBmcTest, SeededModelsAgreeWithBruteForce) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    const int nparams = 2 + static_cast<int>(rng() % 2);
    const std::vector<std::string> atoms = {"x", "y", "p0", "p1", "p2"};
    auto atom_text = [&](bool with_params) {
      const size_t count = with_params ? static_cast<size_t>(2 + nparams) : 2;
      const std::string a = atoms[rng() % count];
      return rng() % 3 == 0 ? "!" + a : a;
    };
    auto function = [&] {
      const char* ops[] = {" & ", " | ", " xor "};
      // One draw per statement: the same seed gives the same model whatever
      // order the compiler evaluates operands in.
      const std::string left = atom_text(true);
      const char* op = ops[rng() % 3];
      const std::string right = atom_text(true);
      std::string f = "(";
      f += left;
      f += op;
      f += right;
      f += ")";
      return f;
    };
    std::string model = "MODULE main\nFROZENVAR";
    for (int i = 0; i < nparams; ++i) model += " p" + std::to_string(i) + " : boolean;";
    model += "\nVAR x : boolean; y : boolean;\nASSIGN\n";
    const std::string init_param = "p" + std::to_string(rng() % nparams);
    model += "  init(x) := ";
    model += init_param;
    model += "; next(x) := ";
    model += function();
    model += ";\n  init(y) := FALSE; next(y) := ";
    model += function();
    model += ";\n";
    ASSERT_TRUE(load_be(model)) << problems << model;
    std::vector<node_ptr> params;
    for (int i = 0; i < nparams; ++i) params.push_back(v(("p" + std::to_string(i)).c_str()));
    node_ptr x = v("x"), y = v("y");
    const std::vector<node_ptr> formulas = {
        op(OP_GLOBAL, op(OR, x, y)),
        op(OP_FUTURE, op(AND, x, op(NOT, y))),
        op(OP_GLOBAL, op(OP_FUTURE, y)),
        op(OP_GLOBAL, op(IMPLIES, x, op(OP_NEXT, y))),
    };
    const unsigned valuations = 1U << nparams;
    for (node_ptr formula : formulas) {
      std::vector<bool> truth;
      for (unsigned bits = 0; bits < valuations; ++bits) truth.push_back(holds_under(formula, params, bits));
      for (int bound : {1, 8}) {
        set_bmc_pb_length(opts, bound);
        node_ptr r = region(property(formula, Prop_Ltl), params, bmc_config(0, false));
        out_text();
        ASSERT_NE(r, Nil) << model << text_of(formula);
        for (unsigned bits = 0; bits < valuations; ++bits) {
          if (bound == 8) {
            EXPECT_EQ(eval(r, params, bits), truth[bits]) << model << text_of(formula) << " " << bits;
          } else if (truth[bits]) {
            EXPECT_TRUE(eval(r, params, bits)) << model << text_of(formula) << " " << bits;
          }
        }
      }
    }
    release_machine();
    restart();
  }
}

}  // namespace
