// The untiming of timed models: the names every untimed model gets, the
// frame of timed transitions, reserved names, refused models leaving
// nothing behind, the executors of the discretised environment, the
// untimed forms of timed operators, intervals and properties, the step
// lemma of a time_until clock and the lemmas of chained bounded responses.
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "untime_fixture.h"
#include "extension/core/time/untime/TranslateUntime_private.h"

namespace {

// Flattens small timed models, untimes them and inspects the result as printed text, symbol table
// entries or node structure. The translation has to be set, as a rule by untime(), before disc(),
// untimed() or property_text() is used, since these pass it on without a null test. Names made
// with qualified() belong to the source model, those made with dst_name() to the discretised
// environment. The two lemma tests evaluate the untiming's own formulas over enumerated steps and
// runs, through step_value and run_value, so a lemma is checked by its meaning and not by its
// wording alone.
class UntimeTest : public TimedModelTest {
 protected:
  // The translation was created over env, so it is destroyed before the base fixture takes its own
  // state down. It is null when a test ended before creating one.
  void TearDown() override {
    if (translation != nullptr) TranslateUntime_destroy(translation);
    translation = nullptr;
    TimeTest::TearDown();
  }
  // Flattens the model and untimes it; the report's text ("" on success).
  std::string untime(const std::string& model) {
    int status = -1;
    if (!guarded([&] { status = flatten(model); }) || status != 0) {
      ADD_FAILURE() << "model refused: " << err_text();
      // A text other than "" makes the callers' comparison with "" fail as well, so they stop
      // before using a translation that was not created.
      return "<not flattened>";
    }
    // Counted after flattening and before untiming, so a later difference can come from the
    // untiming alone. The tests of refused models compare with this number.
    layers_before = SymbTable_get_layers_num();
    translation = TranslateUntime_create(env, flat());
    // Asking for the destination model is what runs the translation, so its errors are caught here
    // and not around the create call.
    return report_of([&] { TranslateBase_get_dst_model(TRANSLATE_BASE(translation)); });
  }
  int SymbTable_get_layers_num() { return NodeList_get_length(SymbTable_get_layers(st)); }
  MarvoEnv_ptr disc() { return translate_untime_get_disc_env(translation); }
  SymbTable_ptr dst_st() { return MarvoEnv_get_symb_table(disc()); }
  node_ptr dst_name(const char* text) { return translate_untime_name(disc(), text); }
  // The printed node with the printer's padding of unary operators
  // dropped.
  std::string dst_text(node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(disc()), n);
    std::string printed = s != nullptr ? s : "";
    MMfree(s);
    std::string r;
    for (char c : printed) {
      // Drops a space at the start, after another space or after an opening bracket: "( X p &
      // !b)" becomes "(X p & !b)". The expected texts in the tests are written in this squeezed
      // form.
      if (c == ' ' && (r.empty() || r.back() == ' ' || r.back() == '(')) continue;
      r += c;
    }
    return r;
  }
  // The untimed form of an expression of the source ("" when refused).
  // (The formulas are the model's LTLSPECs, in order.)
  std::string untimed(node_ptr e, bool with_layer = true) {
    // There are two kinds of refusal. One raises a report and comes back as "report: ..."; the
    // other yields Nil, comes back as "" and leaves its message on the error stream, where
    // err_text() finds it. Without a layer the translation has nowhere to declare a monitor.
    node_ptr r = Nil;
    SymbLayer_ptr layer = with_layer ? SymbTable_get_layer(dst_st(), "model") : nullptr;
    std::string report = report_of([&] { r = TranslateUntime_trans_expression(translation, e, layer, errstream()); });
    if (!report.empty()) return "report: " + report;
    return r == Nil ? "" : dst_text(r);
  }
  std::FILE* errstream() { return StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)); }
  // The untimed property of the text.
  std::string property_text(node_ptr e, PropType type) {
    // Goes through the property translation, which wraps the formula in its assumptions and
    // accepts bounded operators that untimed() reports as unsupported. The untimed property is the
    // caller's to destroy, so its text is taken first.
    Prop_ptr p = property(e, type);
    Prop_ptr u = nullptr;
    std::string report = report_of([&] { u = tavox_translate_untime_property(translation, p, nullptr); });
    if (!report.empty()) return "report: " + report;
    std::string r = dst_text(Prop_get_expr(u));
    Prop_destroy(u);
    return r;
  }
  node_ptr time() { return op(TIME, Nil); }
  node_ptr inf() { return op(PLUS_INFINITY, Nil); }
  node_ptr interval(int lo, node_ptr up) { return op(TWODOTS, num(lo), up); }
  TranslateUntime_ptr translation = nullptr;
  int layers_before = 0;
};

// No clock occurs here, yet the domain is timed, so the untiming still adds time and its own
// transitions.
const char* kPlain =
    "@TIME_DOMAIN discrete\nMODULE main\nVAR b : boolean; n : 0..3;\n"
    "INIT !b & n = 0\nTRANS next(b) = !b\n";

// The clock's bound stands behind a condition on b, a form of invariant the untiming accepts. A
// clock bound as a plain disjunct is refused in a later test.
const char* kClocked =
    "@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; b : boolean; p : boolean;\n"
    "INIT x = 0 & !b\nINVAR b -> x <= 3\nTRANS next(b) != b -> next(x) = 0\n";

TEST_F(UntimeTest, AModelWithoutClocksGetsTheUntimedNames) {
  ASSERT_EQ(untime(kPlain), "");
  ASSERT_NE(TranslateBase_get_dst_model(TRANSLATE_BASE(translation)), nullptr);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(dst_st(), dst_name("time")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(dst_st(), dst_name("__delta")));
  EXPECT_TRUE(SymbTable_is_symbol_define(dst_st(), dst_name("__is_timed_trans")));
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(dst_st(), dst_name("__iota")));
  EXPECT_EQ(tavox_translate_untime_get_iota_var(translation), dst_name("__iota"));
  // The translation must recognise the names it added itself, apart from those that come from the
  // model.
  for (const char* n : {"time", "__delta", "__is_timed_trans", "__iota"}) {
    EXPECT_TRUE(translate_untime_is_untiming_symbol(translation, dst_name(n))) << n;
  }
  // A timed transition keeps b and n and advances time by the delay.
  const std::string trans = dst_text(FlatHierarchy_get_trans(
      static_cast<FlatHierarchy_ptr>(TranslateBase_get_dst_model(TRANSLATE_BASE(translation)))));
  // The model's own TRANS says next(b) = !b, which contradicts next(b) = b. Both texts can stand
  // in one relation because each governs a different kind of step, discrete or timed.
  EXPECT_NE(trans.find("next(time) = time + __delta"), std::string::npos) << trans;
  EXPECT_NE(trans.find("next(b) = b"), std::string::npos) << trans;
  EXPECT_NE(trans.find("next(n) = n"), std::string::npos) << trans;
}

TEST_F(UntimeTest, TheExecutorsAreRegisteredInTheDiscretisedEnvironment) {
  ASSERT_EQ(untime(kClocked), "");
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(disc());
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(traces, "smt"), "SMT complete infinite trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt_r"),
               "SMT partial infinite trace execution (restart)");
  // The clock is a real variable of the untimed model.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(dst_st(), dst_name("x")));
  EXPECT_FALSE(SymbTable_is_var_finite(dst_st(), dst_name("x")));
}

// The model declares __iota itself, a name the untiming needs. The refusal must undo what was set
// up before it: the layer count is back at its earlier value, the time variable is Nil and the
// private disc_cmps field is null.
TEST_F(UntimeTest, AReservedNameRefusesTheModelAndLeavesNothingBehind) {
  const std::string report = untime("@TIME_DOMAIN discrete\nMODULE main\nVAR __iota : boolean; b : boolean;\n");
  EXPECT_NE(report, "");
  EXPECT_NE(report.find("Invalid usage of reserved word: __iota"), std::string::npos) << report;
  EXPECT_EQ(SymbTable_get_layers_num(), layers_before);
  EXPECT_EQ(tavox_translate_untime_get_time_var(translation), Nil);
  EXPECT_EQ(translation->disc_cmps, nullptr) << "the discretised packages are down";
}

TEST_F(UntimeTest, ClockInputsAdvanceAndNextAssignmentsHoldOnDiscreteSteps) {
  ASSERT_EQ(untime("@TIME_DOMAIN discrete\nMODULE main\nVAR b : boolean; n : 0..3;\nIVAR z : clock;\n"
                   "ASSIGN init(b) := FALSE; next(b) := !b; next(n) := {1, 2};\n"),
            "");
  // Its value has to carry over from one state to the next and grow by the delay, which next(z) =
  // z + __delta expresses and an input variable could not.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(dst_st(), dst_name("z"))) << "an input clock becomes a state";
  FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(TranslateBase_get_dst_model(TRANSLATE_BASE(translation)));
  const std::string trans = dst_text(FlatHierarchy_get_trans(fh));
  EXPECT_NE(trans.find("next(z) = z + __delta"), std::string::npos) << trans;
  // The flag as a disjunct excuses timed steps from the assignment. Without it a timed step would
  // need next(b) = !b together with the frame's next(b) = b, and no time could ever elapse.
  EXPECT_NE(trans.find("(__is_timed_trans | next(b) = !b)"), std::string::npos) << trans;
  EXPECT_NE(trans.find("(__is_timed_trans | next(n) in 1 union 2)"), std::string::npos)
      << "a set is a choice: " << trans;
  EXPECT_NE(dst_text(FlatHierarchy_get_init(fh)).find("b = FALSE"), std::string::npos);
}

// Here the clock comparison is a disjunct beside b, while kClocked has the bound behind b -> and
// is accepted. The checks after the report show that this later refusal also leaves no layer, no
// iota variable and no packages behind.
TEST_F(UntimeTest, AnInvalidInvariantRefusesTheModel) {
  const std::string report =
      untime("@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; b : boolean;\nINVAR x <= 3 | b\n");
  EXPECT_NE(report.find("The invariant can not contain `Clock`"), std::string::npos) << report;
  EXPECT_EQ(translation->disc_cmps, nullptr);
  EXPECT_EQ(tavox_translate_untime_get_iota_var(translation), Nil);
  EXPECT_EQ(SymbTable_get_layers_num(), layers_before);
}

TEST_F(UntimeTest, OnlyComparisonsWithFrozenBoundsBecomeThresholds) {
  ASSERT_EQ(untime("@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; m : integer;\nFROZENVAR k : integer;\n"),
            "");
  node_ptr b = qualified("b");
  // The bound k is frozen, so diverging time passes it for good, and F (G time > k) may be
  // assumed. This is the general form of the threshold 5 in the properties below.
  const std::string frozen = property_text(op(OP_GLOBAL, op(IMPLIES, op(GE, time(), qualified("k")), b)), Prop_Ltl);
  EXPECT_NE(frozen.find("F (G time > k)"), std::string::npos) << frozen;
  // The bound m may change at any step and could keep ahead of time, so assuming that time ends up
  // above it would discard real runs. The comparison is still recorded, to make its cut points
  // fall on instants.
  const std::string moving = property_text(op(OP_GLOBAL, op(IMPLIES, op(GE, time(), qualified("m")), b)), Prop_Ltl);
  EXPECT_EQ(moving.find("F (G"), std::string::npos) << moving;
  EXPECT_NE(moving.find("time <= m"), std::string::npos) << "the pair is recorded: " << moving;
}

TEST_F(UntimeTest, AnUntimedModelIsNotTranslated) {
  int status = -1;
  ASSERT_TRUE(guarded([&] { status = flatten(kPlain); }));
  ASSERT_EQ(status, 0);
  // The environment's value decides, not the model's text: it is replaced after flattening and
  // before the translation is created. The same kPlain that untimes in the first test then gives a
  // null model, and no report, since this is not an error.
  MarvoEnv_set_or_replace_value(env, "env_time_domain_type", NODE_FROM_INT(1));
  translation = TranslateUntime_create(env, flat());
  EXPECT_EQ(report_of([&] { EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(translation)), nullptr); }), "");
}

TEST_F(UntimeTest, TimedOperatorsUntimeOverIotaAndTheTimedFlag) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr p = qualified("p");
  node_ptr b = qualified("b");
  struct Case {
    node_ptr source;
    const char* untimed;
  };
  // X p asks for a discrete step, so the flag is negated at the current state. For Y the flag sits
  // inside the operator, because it describes the step that leaves the previous state. In the
  // until, b may begin on an open interval, which has no first moment, so p must hold there too;
  // at an instant, where __iota is true, b alone is enough.
  const Case cases[] = {
      {op(OP_NEXT, p), "(X p & !__is_timed_trans)"},         {op(OP_PREC, p), "Y (p & !__is_timed_trans)"},
      {op(X_TILDE, p), "((!__iota & p) | X (!__iota & p))"}, {op(UNTIL, p, b), "(b | (p U (b & (p | __iota))))"},
      {op(OP_FUTURE, p, interval(0, inf())), "F p"},         {op(OP_FUTURE, p), "F p"},
  };
  for (const Case& c : cases) EXPECT_EQ(untimed(c.source), c.untimed) << c.untimed;
}

TEST_F(UntimeTest, MisplacedTimeAndUnsupportedIntervalsAreReported) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr p = qualified("p");
  node_ptr until = op(TIME_UNTIL, p);
  // As a bare expression an interval with a finite upper end is refused. The loop at the end of
  // this test shows that the property road takes the same kind of interval.
  EXPECT_NE(untimed(op(OP_FUTURE, p, interval(1, num(5)))).find("Unsupported bounded operator: "), std::string::npos);
  // A time_until has a value only as one side of a comparison; under a plain negation it is
  // reported.
  const std::string misplaced = untimed(op(NOT, until));
  EXPECT_NE(misplaced.find("usage of LTL operator `time_until`"), std::string::npos) << misplaced;
  const std::string time_alone = untimed(op(NOT, time()));
  EXPECT_NE(time_alone.find("usage of builtin `time`"), std::string::npos) << time_alone;
  // The comparison itself is well placed this time, but the null layer leaves no room for the
  // monitor variable. The answer is Nil with a message, not a report.
  EXPECT_EQ(untimed(op(NOT, op(LE, until, num(3))), false), "") << "no layer for its monitor";
  EXPECT_NE(err_text().find("Constraint cannot contain `time at` operators\n"), std::string::npos);
  EXPECT_EQ(untimed(op(GE, time(), num(5))), "");
  EXPECT_NE(err_text().find("Constraint cannot contain `time` comparisons\n"), std::string::npos);
  // The other side of a time comparison must not move with time, and x is a clock.
  const std::string clocked = untimed(op(LE, qualified("x"), time()));
  EXPECT_NE(clocked.find("constant with respect to time"), std::string::npos) << clocked;
  // Intervals compare time: as properties they untime.
  for (node_ptr f :
       {op(OP_FUTURE, p, interval(2, inf())), op(OP_FUTURE, p, interval(0, num(5))),
        op(OP_GLOBAL, p, interval(0, num(5))), op(OP_ONCE, p, interval(3, inf())),
        op(BOUNDED_U, op(UNTIL, qualified("b"), p), interval(0, num(2))),
        op(BOUNDED_S, op(SINCE, qualified("b"), p), interval(1, inf())), op(OP_HISTORICAL, p, interval(2, inf()))}) {
    EXPECT_EQ(property_text(f, Prop_Ltl).find("report"), std::string::npos) << property_text(f, Prop_Ltl);
  }
}

TEST_F(UntimeTest, PropertiesCarryTheirAssumptions) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr b = qualified("b");
  node_ptr p = qualified("p");
  // Only states that stand for an instant have to satisfy b; a state of an open interval meets the
  // implication whatever b is.
  EXPECT_EQ(property_text(b, Prop_Invar), "(__iota -> b)");
  const std::string ltl = property_text(op(OP_GLOBAL, op(IMPLIES, op(GE, time(), num(5)), b)), Prop_Ltl);
  EXPECT_NE(ltl.find("F (G time > 5)"), std::string::npos) << ltl;
  // A step that elapses time passes from an instant to an open interval or back, so two timed
  // steps in a row alternate.
  EXPECT_NE(ltl.find("G (!__is_timed_trans | (__iota xor X __iota))"), std::string::npos) << ltl;
  // An open interval must not straddle the bound 5. With time 4 before it, 4.5 inside and 6 after
  // it, time <= 5 holds inside and fails at the next state, so the run is excluded; the value 5
  // has to be reached at an instant of its own.
  EXPECT_NE(ltl.find("G (__iota | ((!(time <= 5) | X time <= 5) & (!(time >= 5) | Y time >= 5)))"), std::string::npos)
      << ltl;
  const std::string until = property_text(op(OP_GLOBAL, op(LE, op(TIME_UNTIL, p), num(3))), Prop_Ltl);
  EXPECT_NE(until.find("__time_at_time_until(p)"), std::string::npos) << until;
  // The clock counts upwards to 0 and so holds the distance negated: with p 2 units ahead it is
  // -2, and time_until(p) <= 3 is read as -(-2) <= 3. The bound 3 therefore turns into the cut
  // point -3.
  EXPECT_NE(until.find("<= -3"), std::string::npos) << "the pair holds r and -3: " << until;
  const std::string at_next = property_text(op(OP_GLOBAL, op(AT_NEXT, b, p)), Prop_Ltl);
  EXPECT_NE(at_next.find("__at_trigger_p__"), std::string::npos) << at_next;
  // The trigger of at_next gets a variable of its own, equal at every state to the form that
  // X_TILDE untimes to. Without this assumption the variable would be free.
  EXPECT_NE(at_next.find("G (\"__at_trigger_p__\" <-> ((!__iota & p) | X (!__iota & p)))"), std::string::npos)
      << "the trigger's definition is assumed: " << at_next;
}

// The value of an untimed step formula over a state and its successor
// (NEXT and X read the successor); 0 with *unread set to a node it cannot
// read.
struct StepValues {
  // Keyed by node pointer, so a lookup succeeds for the very node that the formula holds, not for
  // another one that prints alike.
  std::map<node_ptr, double> now, next;
};

// Truth values are 0 and 1 in the same double as numbers, and any nonzero value counts as true.
// The connectives written with && and || skip their right side once the left decides, so an
// unreadable node there shows up at another grid point.
double step_value(node_ptr e, const StepValues& v, bool at_next, node_ptr* unread) {
  auto val = [&](node_ptr n) { return step_value(n, v, at_next, unread); };
  switch (node_get_type(e)) {
    case TRUE:
      return 1;
    case FALSE:
      return 0;
    case NUMBER:
      return node_get_int(e);
    case NOT:
      return val(car(e)) == 0;
    case AND:
      return val(car(e)) != 0 && val(cdr(e)) != 0;
    case OR:
      return val(car(e)) != 0 || val(cdr(e)) != 0;
    case IMPLIES:
      return val(car(e)) == 0 || val(cdr(e)) != 0;
    case IFF:
      return (val(car(e)) != 0) == (val(cdr(e)) != 0);
    case XOR:
      return (val(car(e)) != 0) != (val(cdr(e)) != 0);
    case EQUAL:
      return val(car(e)) == val(cdr(e));
    case LE:
      return val(car(e)) <= val(cdr(e));
    case LT:
      return val(car(e)) < val(cdr(e));
    case GE:
      return val(car(e)) >= val(cdr(e));
    case GT:
      return val(car(e)) > val(cdr(e));
    case PLUS:
      return val(car(e)) + val(cdr(e));
    case UMINUS:
      return -val(car(e));
    case NEXT:
    case OP_NEXT:
      // There is one successor only. A next inside a next would read a second one, so it falls out
      // of the switch and is reported as unread.
      if (at_next) break;
      return step_value(car(e), v, true, unread);
    default: {
      const auto& state = at_next ? v.next : v.now;
      auto found = state.find(e);
      if (found != state.end()) return found->second;
      break;
    }
  }
  *unread = e;
  return 0;
}

// The step lemma of a time_until clock holds on every step that meets the
// one-step assumptions of the property and elapses no negative time: read
// off the untiming's own formulas and evaluated on a grid of states, values
// at the clock's cut points and delays included.
TEST_F(UntimeTest, TheStepLemmaOfAnUntilClockFollowsFromItsAssumptions) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr p = qualified("p");
  Prop_ptr source = property(op(OP_GLOBAL, op(LE, op(TIME_UNTIL, p), num(2))), Prop_Ltl);
  Prop_ptr untimed = nullptr;
  ASSERT_EQ(report_of([&] { untimed = tavox_translate_untime_property(translation, source, nullptr); }), "");
  node_ptr lemma = tavox_translate_untime_get_step_lemmas(translation);
  ASSERT_NE(lemma, Nil);
  // The clock is the one name of the lemma that is no port.
  node_ptr port = dst_name("p");
  node_ptr clock = Nil;
  // A lambda cannot name itself, so it receives itself as the second argument. Names and numbers
  // end the descent, and the first name other than the port is kept.
  auto find_clock = [&](node_ptr e, auto& self) -> void {
    if (e == Nil || clock != Nil || node_get_type(e) == NUMBER) return;
    if ((node_get_type(e) == DOT || node_get_type(e) == ATOM) && e != port) {
      clock = e;
      return;
    }
    if (node_get_type(e) == DOT || node_get_type(e) == ATOM) return;
    self(car(e), self);
    self(cdr(e), self);
  };
  find_clock(lemma, find_clock);
  ASSERT_NE(clock, Nil) << dst_text(lemma);
  EXPECT_NE(dst_text(clock).find("__time_at_time_until(p)"), std::string::npos) << dst_text(lemma);

  node_ptr formula = Prop_get_expr(untimed);
  ASSERT_EQ(node_get_type(formula), IMPLIES);
  // The assumptions about one step: the G conjuncts that read no previous
  // state.
  std::vector<node_ptr> steps, todo{car(formula)};
  // A step of the grid has no state before it, so a conjunct with Y anywhere in it is left out
  // whole, including any half that reads X. Fewer assumptions admit more steps, which makes the
  // lemma harder to satisfy, not easier.
  auto reads_prev = [](node_ptr e, auto& self) -> bool {
    if (e == Nil) return false;
    if (node_get_type(e) == OP_PREC) return true;
    if (node_get_type(e) == ATOM || node_get_type(e) == NUMBER) return false;
    return self(car(e), self) || self(cdr(e), self);
  };
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (node_get_type(e) == AND) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    } else if (node_get_type(e) == OP_GLOBAL && !reads_prev(car(e), reads_prev)) {
      steps.push_back(car(e));
    }
  }
  ASSERT_FALSE(steps.empty());
  Prop_destroy(untimed);

  // The cut point for the bound 2 is -2, and the list has values on both sides of it and of 0.
  // Halves are exact in binary, so the equalities in step_value need no tolerance.
  const double reals[] = {-2.5, -2, -1, -0.5, 0, 0.5, 1, 2, 2.5};
  const double delays[] = {0, 0.5, 1, 2};
  node_ptr iota = dst_name("__iota");
  node_ptr timed = dst_name("__is_timed_trans");
  node_ptr delta = dst_name("__delta");
  int premises = 0;
  for (int bits = 0; bits < 32; ++bits) {
    for (double r : reals) {
      for (double r_next : reals) {
        for (double d : delays) {
          StepValues v;
          // The five bits are, from the lowest, iota, p and the timed flag now, then iota and p at
          // the successor. With bits = 5 the step leaves an instant by a timed transition for an
          // open interval, p false at both ends.
          v.now = {{iota, bits & 1}, {port, (bits >> 1) & 1}, {timed, (bits >> 2) & 1}, {delta, d}, {clock, r}};
          // The flag and the delay belong to the step and have no value at the successor, so a
          // formula that read them there would be caught as unread.
          v.next = {{iota, (bits >> 3) & 1}, {port, (bits >> 4) & 1}, {clock, r_next}};
          node_ptr unread = Nil;
          bool assumed = true;
          for (node_ptr c : steps) assumed = assumed && step_value(c, v, false, &unread) != 0;
          ASSERT_EQ(unread, Nil) << "a step assumption the grid cannot read: " << dst_text(unread);
          if (!assumed) continue;
          // Counts the admitted points with a positive clock. If there were none, the lemma could
          // pass without being put to the test.
          premises += r > 0;
          const double holds = step_value(lemma, v, false, &unread);
          ASSERT_EQ(unread, Nil) << dst_text(lemma) << " at " << dst_text(unread);
          ASSERT_NE(holds, 0) << dst_text(lemma) << ": iota, p, timed, iota', p' = " << bits << " (bits from the "
                              << "first), r = " << r << ", r' = " << r_next << ", delay " << d;
        }
      }
    }
  }
  EXPECT_GT(premises, 0) << "the grid reaches the lemma's premise";

  // A clock of time_since grows from a past instant: nothing to foresee.
  ASSERT_EQ(property_text(op(OP_GLOBAL, op(LE, op(TIME_SINCE, p), num(2))), Prop_Ltl).find("report"),
            std::string::npos);
  // The getter answers for the property translated last: the lemma found above is gone once
  // another property has been translated. A caller has to fetch it before the next translation.
  EXPECT_EQ(tavox_translate_untime_get_step_lemmas(translation), Nil);
  EXPECT_EQ(property_text(op(LE, op(TIME_UNTIL, p), num(2)), Prop_Invar).find("report"), std::string::npos);
  EXPECT_EQ(tavox_translate_untime_get_step_lemmas(translation), Nil) << "an invariant has no steps";
}

// The value of an untimed formula at state i of a finite run: Y is false at
// the first state, X at the last reads nothing and sets *open, F and U need
// their witness inside the run; 0 with *unread set to a node it cannot read.
double run_value(node_ptr e, const std::vector<std::map<node_ptr, double>>& run, std::size_t i, bool* open,
                 node_ptr* unread) {
  auto val = [&](node_ptr n, std::size_t at) { return run_value(n, run, at, open, unread); };
  switch (node_get_type(e)) {
    case TRUE:
      return 1;
    case FALSE:
      return 0;
    case NUMBER:
      return node_get_int(e);
    case NOT:
      return val(car(e), i) == 0;
    case AND:
      return val(car(e), i) != 0 && val(cdr(e), i) != 0;
    case OR:
      return val(car(e), i) != 0 || val(cdr(e), i) != 0;
    case IMPLIES:
      return val(car(e), i) == 0 || val(cdr(e), i) != 0;
    case IFF:
      return (val(car(e), i) != 0) == (val(cdr(e), i) != 0);
    case XOR:
      return (val(car(e), i) != 0) != (val(cdr(e), i) != 0);
    case EQUAL:
      return val(car(e), i) == val(cdr(e), i);
    case LE:
      return val(car(e), i) <= val(cdr(e), i);
    case LT:
      return val(car(e), i) < val(cdr(e), i);
    case GE:
      return val(car(e), i) >= val(cdr(e), i);
    case GT:
      return val(car(e), i) > val(cdr(e), i);
    case PLUS:
      return val(car(e), i) + val(cdr(e), i);
    case UMINUS:
      return -val(car(e), i);
    case NEXT:
    case OP_NEXT:
      if (i + 1 < run.size()) return val(car(e), i + 1);
      *open = true;
      return 0;
    case OP_PREC:
      // Y yields a truth value, whereas X passes on the operand's value, which may be a number.
      return i > 0 && val(car(e), i - 1) != 0;
    case OP_FUTURE:
      for (std::size_t j = i; j < run.size(); ++j) {
        if (val(car(e), j) != 0) return 1;
      }
      return 0;
    case UNTIL:
      for (std::size_t j = i; j < run.size(); ++j) {
        // The target is tested before the left side, so the left side need not hold at the
        // witness: with p at states 0 and 1 and b at state 2 alone, p U b is 1 from state 0. The
        // current state counts as a witness too.
        if (val(cdr(e), j) != 0) return 1;
        if (val(car(e), j) == 0) return 0;
      }
      return 0;
    default: {
      auto found = run[i].find(e);
      if (found != run[i].end()) return found->second;
      break;
    }
  }
  *unread = e;
  return 0;
}

// Two bounded responses whose targets both have clocks, assumed: the
// engines check the property with a lemma per response inside their G,
// the time until the response's target bounded by the time until its
// trigger plus the bound.
// The lemma holds on every run that meets the untiming's assumptions and
// the responses: finite runs of four states (instants and open intervals,
// delays on a grid) whose clocks follow the untiming's own definitions,
// kept when every assumption and every response holds at every state, the
// lemma read at each state (F and U witnessed inside the run).
TEST_F(UntimeTest, ChainedBoundedResponsesBoundOneClockByTheOther) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr b = qualified("b");
  node_ptr p = qualified("p");
  node_ptr p_to_b = op(IMPLIES, p, op(OP_FUTURE, b, interval(0, num(1))));
  node_ptr b_to_p = op(IMPLIES, b, op(OP_FUTURE, p, interval(0, num(2))));
  node_ptr both = op(OP_GLOBAL, op(AND, p_to_b, b_to_p));
  // Nothing to add for one response alone (its trigger has no clock), nor
  // to a G whose violation is sought.
  for (node_ptr plain : {op(IMPLIES, op(OP_GLOBAL, b_to_p), op(OP_FUTURE, b)), both}) {
    Prop_ptr untimed_plain = nullptr;
    Prop_ptr source = property(plain, Prop_Ltl);
    ASSERT_EQ(report_of([&] { untimed_plain = tavox_translate_untime_property(translation, source, nullptr); }), "");
    EXPECT_EQ(tavox_translate_untime_get_strengthened(translation), Nil) << dst_text(Prop_get_expr(untimed_plain));
    Prop_destroy(untimed_plain);
  }

  // The responses assumed: each gets its lemma.
  Prop_ptr source = property(op(IMPLIES, both, op(OP_FUTURE, b)), Prop_Ltl);
  // With both responses on the assumed side of an implication, a conjunct that follows from them
  // narrows nothing, so the strengthened formula keeps the verdict.
  Prop_ptr untimed = nullptr;
  ASSERT_EQ(report_of([&] { untimed = tavox_translate_untime_property(translation, source, nullptr); }), "");
  node_ptr formula = Prop_get_expr(untimed);
  node_ptr strengthened = tavox_translate_untime_get_strengthened(translation);
  ASSERT_NE(strengthened, Nil);
  ASSERT_EQ(node_get_type(formula), IMPLIES);
  ASSERT_EQ(node_get_type(strengthened), IMPLIES);
  EXPECT_EQ(car(strengthened), car(formula)) << "the same assumptions";
  const std::string text = dst_text(cdr(strengthened));
  EXPECT_EQ(dst_text(cdr(formula)).find("F b & !b"), std::string::npos) << "the property itself is kept";
  Prop_destroy(untimed);

  // The conjuncts of the strengthened G: the two responses and the lemmas.
  ASSERT_EQ(node_get_type(cdr(strengthened)), IMPLIES) << text;
  // The G is taken off before the split, since its body is the conjunction. An implication is then
  // a response and anything else a lemma, which works because lemmas are written as disjunctions;
  // a check below confirms that shape.
  std::vector<node_ptr> responses, lemmas, todo{car(cdr(strengthened))};
  ASSERT_EQ(node_get_type(todo.back()), OP_GLOBAL) << text;
  todo.back() = car(todo.back());
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (node_get_type(e) == AND) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    } else if (node_get_type(e) == IMPLIES) {
      responses.push_back(e);
    } else {
      lemmas.push_back(e);
    }
  }
  ASSERT_EQ(responses.size(), 2u) << text;
  ASSERT_EQ(lemmas.size(), 2u) << text;
  // (F x & !x) -> ..., written as a disjunction.
  EXPECT_NE(text.find("!(F b & !b) | -\"__time_at_time_until(p)__\" <= -\"__time_at_time_until(b)__\" + 2"),
            std::string::npos)
      << text;
  // The same with the roles exchanged, and with the bound 1 of the other response.
  EXPECT_NE(text.find("!(F p & !p) | -\"__time_at_time_until(b)__\" <= -\"__time_at_time_until(p)__\" + 1"),
            std::string::npos)
      << text;
  for (node_ptr l : lemmas) ASSERT_TRUE(node_get_type(l) == OR && node_get_type(car(l)) == NOT) << dst_text(l);

  // The assumptions that hold at every state.
  std::vector<node_ptr> assumed;
  todo = {car(formula)};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (node_get_type(e) == AND) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    } else if (node_get_type(e) == OP_GLOBAL) {
      assumed.push_back(car(e));
    }
  }
  ASSERT_FALSE(assumed.empty());
  node_ptr clock_b = Nil;
  node_ptr clock_p = Nil;
  // The search covers the strengthened property, which mentions both clocks, and tells them apart
  // by their printed names.
  auto find_clocks = [&](node_ptr e, auto& self) -> void {
    if (e == Nil || node_get_type(e) == NUMBER) return;
    if (node_get_type(e) == DOT || node_get_type(e) == ATOM) {
      const std::string name = dst_text(e);
      if (name.find("time_until(b)") != std::string::npos) clock_b = e;
      if (name.find("time_until(p)") != std::string::npos) clock_p = e;
      return;
    }
    self(car(e), self);
    self(cdr(e), self);
  };
  find_clocks(cdr(strengthened), find_clocks);
  ASSERT_NE(clock_b, Nil) << text;
  ASSERT_NE(clock_p, Nil) << text;

  node_ptr iota = dst_name("__iota");
  node_ptr timed = dst_name("__is_timed_trans");
  node_ptr delta = dst_name("__delta");
  node_ptr port_b = dst_name("b");
  node_ptr port_p = dst_name("p");
  node_ptr time_var = dst_name("time");
  constexpr std::size_t n = 4;
  const double delays[] = {0.5, 1, 2.5};
  // The last state has no successor to derive a clock from, so its value is guessed from this
  // list, and the assumptions discard the runs where the guess does not fit.
  const double last_values[] = {-3, 0, 1.5};
  int runs = 0;
  int premises = 0;
  for (unsigned iotas = 0; iotas < (1u << n); ++iotas) {
    auto at = [](unsigned bits, std::size_t i) { return ((bits >> i) & 1u) != 0; };
    bool alternates = true;
    // Two open intervals may not be neighbours, as an instant lies between them; two instants may,
    // joined by a discrete step. Thus iotas = 9, with intervals at states 1 and 2, is skipped,
    // while iotas = 5 alternates all along.
    for (std::size_t i = 0; i + 1 < n; ++i) alternates = alternates && (at(iotas, i) || at(iotas, i + 1));
    if (!alternates) continue;
    // The steps that elapse time take a delay of the grid each.
    std::vector<std::size_t> elapses;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // Time elapses exactly where iota changes. Equal neighbours that got this far are two
      // instants, and their step keeps the delay 0.
      if (at(iotas, i) != at(iotas, i + 1)) elapses.push_back(i);
    }
    std::size_t choices = 1;
    for (std::size_t k = 0; k < elapses.size(); ++k) choices *= 3;
    // The low n bits give b at the states, the high n bits give p.
    for (unsigned bits = 0; bits < (1u << (2 * n)); ++bits) {
      for (std::size_t choice = 0; choice < choices; ++choice) {
        for (double last_b : last_values) {
          for (double last_p : last_values) {
            std::vector<std::map<node_ptr, double>> run(n);
            std::vector<double> d(n, 0);
            std::size_t c = choice;
            for (std::size_t i : elapses) {
              // The choice is read as digits in base 3, the lowest for the first step that
              // elapses: choice 5 gives the delays 2.5, 1 and, if a third step elapses, 0.5.
              d[i] = delays[c % 3];
              c /= 3;
            }
            double now = 0;
            for (std::size_t i = 0; i < n; ++i) {
              run[i] = {{iota, at(iotas, i)}, {port_b, at(bits, i)}, {port_p, at(bits, n + i)},
                        {timed, d[i] > 0},    {delta, d[i]},         {time_var, now}};
              now += d[i];
            }
            // Each clock from the last state back: 0 where its target holds
            // on an open interval or on the interval ahead, the delay before
            // an instant with it, else its successor's value less the delay.
            for (auto [clock, port, last] :
                 {std::tuple{clock_b, port_b, last_b}, std::tuple{clock_p, port_p, last_p}}) {
              run[n - 1][clock] = last;
              // Runs from the last but one state down to 0, since each value is built on its
              // successor's. The decrement inside the test keeps the unsigned index from wrapping.
              for (std::size_t i = n - 1; i-- > 0;) {
                const bool q = run[i][port] != 0;
                const bool q_next = run[i + 1][port] != 0;
                const bool interval_next = run[i + 1][iota] == 0;
                // Without a target nearby the distance grows by the delay on the way back: a
                // successor at -3 behind a delay of 1 gives -4.
                double r = run[i + 1][clock] - d[i];
                if ((run[i][iota] == 0 && q) || (interval_next && q_next)) {
                  r = 0;
                } else if (q_next) {
                  r = -d[i];
                }
                run[i][clock] = r;
              }
            }
            bool kept = true;
            for (std::size_t i = 0; i < n && kept; ++i) {
              for (node_ptr a : assumed) {
                bool open = false;
                node_ptr unread = Nil;
                const double v = run_value(a, run, i, &open, &unread);
                ASSERT_EQ(unread, Nil) << "an assumption the run cannot read: " << dst_text(unread);
                // An assumption that reads past the last state is undecided there and does not
                // reject the run.
                if (!open && v == 0) kept = false;
              }
              for (node_ptr r : responses) {
                bool open = false;
                node_ptr unread = Nil;
                // The responses are held to more than the assumptions: an undecided one rejects
                // the run, and so does a trigger whose target would come after the last state,
                // because F needs its witness inside.
                kept = kept && run_value(r, run, i, &open, &unread) != 0 && !open;
                ASSERT_EQ(unread, Nil) << dst_text(unread);
              }
            }
            if (!kept) continue;
            ++runs;
            for (std::size_t i = 0; i < n; ++i) {
              for (node_ptr l : lemmas) {
                bool open = false;
                node_ptr unread = Nil;
                // The lemma is !(premise) | bound, so the first car gives the negation and the
                // second its operand F x & !x.
                premises += run_value(car(car(l)), run, i, &open, &unread) != 0;
                ASSERT_NE(run_value(l, run, i, &open, &unread), 0)
                    << dst_text(l) << " at state " << i << " of a run: iota " << iotas << ", b and p " << bits
                    << " (bits from the first state), delays " << d[0] << " " << d[1] << " " << d[2] << ", clocks "
                    << run[i][clock_b] << " " << run[i][clock_p];
                ASSERT_EQ(unread, Nil) << dst_text(unread);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(runs, 0) << "runs meet the assumptions";
  EXPECT_GT(premises, 0) << "the runs reach the lemmas' premises";
}

TEST_F(UntimeTest, ProblemsUntimeTheirSpecificationAsAnLtlProperty) {
  ASSERT_EQ(untime(kClocked), "");
  node_ptr b = qualified("b");
  node_ptr p = qualified("p");
  node_ptr name = qualified("problem");
  // The nesting follows the shape in which the problem is taken apart below: a context, a
  // definition with its name, then the recall expression paired with a list cell that holds the
  // specification.
  node_ptr kltl =
      op(KLTL_PROB, op(CONTEXT, Nil, op(EQDEF, name, op(KLTL_PROBLEM, op(OP_NEXT, b), op(CONS, Nil, op(OP_NEXT, p))))));
  node_ptr untimed_kltl = Nil;
  ASSERT_EQ(report_of([&] { untimed_kltl = TranslateUntime_trans_kltlproblem(translation, kltl, nullptr); }), "");
  // Steps from the context to the definition and on to the problem itself. Its car is the recall
  // expression, untimed bare; the specification behind the list cell gets the assumptions as an
  // LTL property does.
  node_ptr body = cdr(cdr(car(untimed_kltl)));
  EXPECT_EQ(dst_text(car(body)), "(X b & !__is_timed_trans)") << "the recall expression";
  const std::string spec = dst_text(cdr(cdr(body)));
  EXPECT_NE(spec.find("-> (X p & !__is_timed_trans)"), std::string::npos) << spec;
  EXPECT_NE(spec.find("__iota xor X __iota"), std::string::npos) << spec;

  node_ptr psynth =
      op(PSYNTH_PROB, op(CONTEXT, Nil, op(PSYNTH_PROBLEM, op(COLON, op(PSYNTH_VALID, b, op(OP_NEXT, p)), Nil), name)));
  node_ptr untimed_psynth = Nil;
  ASSERT_EQ(report_of([&] { untimed_psynth = TranslateUntime_trans_psynth(translation, psynth, nullptr); }), "");
  // Context, problem, colon, quantifier: the quantifier keeps its kind and its parameter side, and
  // the formula under it becomes assumptions -> formula.
  node_ptr quantifier = car(car(cdr(car(untimed_psynth))));
  EXPECT_EQ(node_get_type(quantifier), PSYNTH_VALID);
  EXPECT_NE(dst_text(cdr(quantifier)).find("-> (X p & !__is_timed_trans)"), std::string::npos);
  EXPECT_NE(report_of([&] { TranslateUntime_trans_psynth(translation, b, nullptr); }), "") << "not a problem";
}

}  // namespace
