// Horn clauses to a transition system: the state variables, formulas and
// property of the converted model, the messages of the cases without a
// transition clause, an initial clause or relations in the query, the
// shapes the conversion refuses, fresh names that never take a script's
// symbol, and HORN scripts read through the flat interface. Generated
// programs of several relations check every pass and the whole conversion
// against z3's Horn engine: the same answer before and after each pass,
// and IC3's verdict on the converted model equal to z3's on the script.
// TELD_IC3_CHC_SEEDS="first:count" sweeps more programs.
#include "ic3/horn_fixture.h"
#include "ic3/horn/hornmanager.h"
#include "ic3/horn/hornrewriter.h"
#include "ic3/model/modelmanager.h"
#include "ic3/front/zoltic3.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"

#include "ic3/chc_programs.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using zolt::Term_;
using zolt::ic3::HornClause;
using zolt::ic3::HornManager;
using zolt::ic3::HornRewriter;
using zolt::ic3::ModelManager;

// A model manager over a term manager that simplifies as the readers do,
// so that expected formulas built here meet the converted ones.
struct Conversion {
  zolt::TermManager tm;
  zolt::StdTermSimplifier simplifier{&tm};
  zolt::TermManager::SimplifierSwitch use{tm, &simplifier};
  ModelManager mm{&tm};
  std::ostringstream log;
  zolt::Logger logger;

  Conversion() {
    tm.set_simplify_enabled(true);
    logger.set_stream(log);
    logger.set_verbosity(3);
    logger.enable_section("IC3");
  }

  std::string convert(const std::string& script) {
    std::istringstream in(script);
    try {
      HornManager(&logger, &mm, nullptr).parse(in);
    } catch (const zolt::Exception& e) {
      return e.get_msg();
    }
    return "";
  }

  const Term_* num(long n) { return tm.make_number(n); }
  const Term_* cur(std::size_t i) { return mm.statevars().at(i); }
  const Term_* next(std::size_t i) { return mm.nextstatevars().at(i); }
  const Term_* property() { return mm.properties().at(0).formula; }
};

const std::string kCounter =
    "(set-logic HORN)(declare-fun R (Int) Bool)"
    "(assert (forall ((x Int)) (=> (= x 0) (R x))))"
    "(assert (forall ((x Int) (y Int)) (=> (and (R x) (= y (+ x 1))) (R y))))";

TEST(HornConversion, StatesFormulasAndProperty) {
  {
    Conversion c;
    ASSERT_EQ(c.convert(kCounter + "(assert (forall ((x Int)) (=> (and (R x) (< x 0)) false)))"), "");
    ASSERT_EQ(c.mm.statevars().size(), 1u);
    const Term_* x = c.cur(0);
    const Term_* x1 = c.next(0);
    EXPECT_EQ(c.mm.init_formula(), c.tm.make_equal(x, c.num(0)));
    EXPECT_EQ(c.mm.trans_formula(), c.tm.make_equal(x1, c.tm.make_plus(x, c.num(1))));
    ASSERT_EQ(c.mm.properties().size(), 1u);
    EXPECT_EQ(c.mm.properties()[0].kind, zolt::ic3::Property::KIND_INVAR);
    EXPECT_EQ(c.property(), c.tm.make_leq(c.num(0), x));
    EXPECT_NE(c.log.str().find("initializing from 3 horn clauses\n"), std::string::npos) << c.log.str();
    EXPECT_NE(c.log.str().find("converting to model with 1 state vars (1 original, 0 extra)"), std::string::npos)
        << c.log.str();
  }
  {
    // No query: the property is true.
    Conversion c;
    ASSERT_EQ(c.convert(kCounter), "");
    EXPECT_EQ(c.property(), c.tm.get_true_term());
  }
  {
    // A query over a constraint alone: its variables are the state.
    Conversion c;
    ASSERT_EQ(c.convert("(set-logic HORN)(assert (forall ((a Int) (b Int)) (=> (and (> a 0) (< b a)) false)))"), "");
    EXPECT_NE(c.log.str().find("combinational problem detected (bad state does not involve unknown relations)"),
              std::string::npos)
        << c.log.str();
    ASSERT_EQ(c.mm.statevars().size(), 2u);
    EXPECT_NE(std::string(c.next(0)->get_symbol()->get_name()).find(".xpv{"), std::string::npos);
    EXPECT_EQ(c.mm.init_formula(), c.tm.get_true_term());
    EXPECT_NE(c.log.str().find("(0 original, 2 extra)"), std::string::npos) << c.log.str();
  }
  {
    // No initial clause: no initial state.
    Conversion c;
    ASSERT_EQ(c.convert("(set-logic HORN)(declare-fun R (Int) Bool)"
                        "(assert (forall ((x Int)) (=> (R x) (R (+ x 1)))))"
                        "(assert (forall ((x Int)) (=> (and (R x) (> x 3)) false)))"),
              "");
    EXPECT_NE(c.log.str().find("initial states not found, assuming FALSE"), std::string::npos) << c.log.str();
    EXPECT_EQ(c.mm.init_formula(), c.tm.get_false_term());
  }
  {
    // A local of the initial clause keeps its existential reading as a
    // state variable of its own.
    Conversion c;
    ASSERT_EQ(c.convert("(set-logic HORN)(declare-fun R (Int) Bool)"
                        "(assert (forall ((x Int) (k Int)) (=> (and (<= 0 k) (<= k 5) (= x (* 2 k))) (R x))))"
                        "(assert (forall ((x Int) (y Int)) (=> (and (R x) (= y (+ x 2))) (R y))))"
                        "(assert (forall ((x Int)) (=> (and (R x) (= x 3)) false)))"),
              "");
    ASSERT_EQ(c.mm.statevars().size(), 2u) << c.log.str();
    EXPECT_NE(std::string(c.next(1)->get_symbol()->get_name()).find(".xiv{"), std::string::npos);
    EXPECT_NE(c.log.str().find("(1 original, 1 extra)"), std::string::npos) << c.log.str();
  }
  {
    // Facts and queries only: no step is taken, the query's arguments are
    // the state.
    Conversion c;
    ASSERT_EQ(c.convert("(set-logic HORN)(declare-fun R (Int Int) Bool)"
                        "(assert (forall ((x Int) (y Int)) (=> (and (= x 1) (= y 2)) (R x y))))"
                        "(assert (forall ((x Int) (y Int)) (=> (and (R x y) (= x y)) false)))"),
              "");
    EXPECT_NE(c.log.str().find("transition relation not found, assuming FALSE"), std::string::npos) << c.log.str();
    EXPECT_EQ(c.mm.trans_formula(), c.tm.get_false_term());
    ASSERT_EQ(c.mm.statevars().size(), 2u);
    EXPECT_EQ(c.mm.init_formula(),
              c.tm.make_and(c.tm.make_equal(c.cur(0), c.num(1)), c.tm.make_equal(c.cur(1), c.num(2))));
  }
}

TEST(HornConversion, RefusedShapes) {
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      // Two applications of a recursive relation in one body.
      {"(set-logic HORN)(declare-fun R (Int) Bool)(assert (forall ((x Int)) (=> (= x 1) (R x))))"
       "(assert (forall ((x Int) (y Int)) (=> (and (R x) (R y)) (R (+ x y)))))"
       "(assert (forall ((x Int)) (=> (and (R x) (= x 0)) false)))",
       "non-unary clause found"},
      // One relation from the start: its clauses are not merged.
      {kCounter + "(assert (forall ((x Int)) (=> (= x 5) (R x))))(assert (forall ((x Int)) (=> (R x) false)))",
       "multiple init not collapsed"},
      {kCounter + "(assert (forall ((x Int) (y Int)) (=> (and (R x) (= y (+ x 2))) (R y))))"
                  "(assert (forall ((x Int)) (=> (R x) false)))",
       "multiple trans not collapsed"},
      {kCounter + "(assert (forall ((x Int)) (=> (and (R x) (< x 0)) false)))"
                  "(assert (forall ((x Int)) (=> (and (R x) (= x 9)) false)))",
       "multiple bad not collapsed"},
      // A relation inside another operator: its interpretation is what the
      // clauses ask for, not an arbitrary function.
      {"(set-logic HORN)(declare-fun P (Int) Bool)(assert (forall ((x Int)) (=> (= x 0) (P x))))"
       "(assert (forall ((x Int)) (=> (ite (P x) (> x 5) false) false)))",
       "relation applied in the constraint part of a clause: P"},
  };
  for (const auto& c : cases) {
    Conversion conv;
    EXPECT_EQ(conv.convert(c.script), c.error) << c.script;
    EXPECT_TRUE(conv.mm.properties().empty()) << c.script;
  }
  // Two relations left after rewriting.
  ic3_horn::HornScript h;
  ASSERT_EQ(h.read("(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)"
                   "(assert (forall ((x Int)) (=> (P x) (Q x))))"),
            "");
  Conversion conv;
  EXPECT_THROW(
      try {
        HornManager(&conv.logger, &conv.mm, nullptr).convert(&h.tm, h.parser.clauses);
      } catch (const zolt::Exception& e) {
        EXPECT_EQ(e.get_msg(), "multiple relations found");
        throw;
      },
      zolt::Exception);
}

TEST(HornConversion, IfThenElseTermsNamedInAllThreeFormulas) {
  Conversion c;
  const zolt::Term_* x = c.tm.make_constant(c.tm.make_symbol("x", c.tm.get_int_type()));
  const zolt::Term_* b = c.tm.make_constant(c.tm.make_symbol("b", c.tm.get_bool_type()));
  const zolt::Term_* init = c.tm.make_equal(x, c.num(0));
  const zolt::Term_* trans = c.tm.get_true_term();
  const zolt::Term_* bad = c.tm.make_equal(x, c.tm.make_term_ite(b, c.num(1), c.num(2)));
  HornManager(&c.logger, &c.mm, nullptr).encode_constraints(&c.tm, &init, &trans, &bad);
  // The if-then-else is gone from the bad states; its definition is in
  // every formula.
  EXPECT_EQ(bad->to_str().find("ite"), std::string::npos) << bad->to_str();
  EXPECT_NE(init->to_str().find(".constr"), std::string::npos) << init->to_str();
  EXPECT_NE(trans->to_str().find(".constr"), std::string::npos) << trans->to_str();
}

// Proves property 0 of a HORN script read through the flat interface, with
// a processor-time budget: 0 holds, 1 violated, below 0 no verdict, and
// the reader's error in error.
int prove_script(const std::string& script, double seconds, std::string* error = nullptr, int level = 2) {
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  struct Budget {
    double end;
  } budget{zolt::get_cpu_time_sec() + seconds};
  zolt_set_termination_test(
      env, [](void* b) { return zolt::get_cpu_time_sec() > static_cast<Budget*>(b)->end ? 1 : 0; }, &budget);
  zolt_ic3 h = zolt_create_ic3(env);
  int verdict = -10;
  EXPECT_EQ(zolt_ic3_setopt(h, "horn.optimization_level", std::to_string(level).c_str()), 0);
  if (zolt_ic3_from_vmtlib(h, script.c_str()) != 0) {
    if (error != nullptr) *error = zolt_ic3_last_error_message(h);
  } else if (zolt_ic3_init(h, 0) == 0) {
    verdict = zolt_ic3_prove(h, 0);
  }
  zolt_destroy_ic3(h);
  zolt_destroy_env(env);
  return verdict;
}

// Relations under the engine's fresh names, and variables named like its
// fresh copies; the query asks for x = bound.
std::string taken_names_script(const char* bound) {
  return "(set-logic HORN)(declare-fun |.{rel}| (Int) Bool)(declare-fun Q (Int) Bool)"
         "(declare-fun |.loc{1}| () Bool)(declare-fun |.loc{2}| () Bool)"
         "(assert |.loc{1}|)"
         "(assert (forall ((|.y{1}| Int)) (=> (and |.loc{1}| (= |.y{1}| 0)) (|.{rel}| |.y{1}|))))"
         "(assert (forall ((|.xpv{1}| Int) (|.z{0}| Int)) (=> (and (|.{rel}| |.xpv{1}|) (< |.xpv{1}| 6)"
         " (= |.z{0}| (+ |.xpv{1}| 1))) (Q |.z{0}|))))"
         "(assert (forall ((x Int)) (=> (Q x) (|.{rel}| x))))"
         "(assert (forall ((x Int)) (=> (and (|.{rel}| x) (= x " +
         std::string(bound) + ")) false)))";
}

TEST(HornConversion, FlatInterfaceProvesAndRefutes) {
  const std::string safe = kCounter + "(assert (forall ((x Int)) (=> (and (R x) (< x 0)) false)))";
  const std::string unsafe = kCounter + "(assert (forall ((x Int)) (=> (and (R x) (= x 4)) false)))";
  EXPECT_EQ(prove_script(safe, 20), 0);
  EXPECT_EQ(prove_script(unsafe, 20), 1);
  // The script's own symbols under the engine's fresh names are never
  // taken for them: a relation .{rel}, a 0-ary relation named like a
  // location bit, variables named like the fresh copies.
  for (const char* bound : {"6", "7"}) {
    const std::string script = taken_names_script(bound);
    const std::string z3 = smt_test::run_solver_lines("z3 -T:20", script + "(check-sat)").at(0);
    std::string error;
    const int verdict = prove_script(script, 20, &error);
    ASSERT_GE(verdict, 0) << error;
    EXPECT_EQ(verdict == 0 ? "sat" : "unsat", z3) << script;
  }
}

// The answer of z3's Horn engine: "sat", "unsat" or anything else.
std::string z3_horn(const std::string& script) {
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -T:20", script);
  return lines.empty() ? "" : lines.front();
}

// Every variable of out that in does not have was made by the pass: its
// term is younger than every term before the pass.
void expect_new_vars(zolt::TermManager& tm, const std::vector<HornClause>& in, const std::vector<HornClause>& out,
                     uint64_t before, const std::string& where) {
  HornRewriter::TermSet old_vars;
  auto vars = [&](const HornClause& c, HornRewriter::TermSet& set) {
    std::vector<const Term_*> found;
    zolt::ic3::VarsCollector<zolt::ic3::TrueVarsClassifier> collect(&tm, &found);
    zolt::TermVisitor<zolt::ic3::VarsCollector<zolt::ic3::TrueVarsClassifier>> walk(&collect, true,
                                                                                    &tm.get_visit_marks());
    walk.visit(c.constraint, true);
    for (const Term_* v : found) set.insert(v);
    for (const Term_* b : c.body)
      for (const Term_* a : *b) set.insert(a);
    if (c.head != nullptr)
      for (const Term_* a : *c.head) set.insert(a);
  };
  for (const HornClause& c : in) vars(c, old_vars);
  HornRewriter::TermSet new_vars;
  for (const HornClause& c : out) vars(c, new_vars);
  for (const Term_* v : new_vars) {
    if (old_vars.count(v) == 0) {
      EXPECT_GT(v->get_id(), before) << v->to_str() << " is no new variable after " << where;
    }
  }
}

TEST(HornConversion, EveryPassKeepsZ3sAnswer) {
  // The pipeline's passes one after the other, on programs of several
  // relations and on relations under the engine's fresh names; after
  // each, the clauses written and answered by z3, and the variables the
  // pass brought in checked to be new.
  using Pass = bool (HornRewriter::*)(const std::vector<HornClause>&, std::vector<HornClause>&);
  const std::vector<std::pair<std::string, Pass>> passes = {
      {"coi", &HornRewriter::remove_not_in_coi},
      {"inline", &HornRewriter::inline_locals},
      {"tautologies", &HornRewriter::remove_tautologies},
      {"elim_nonrec", &HornRewriter::elim_nonrec},
      {"elim_nonrec", &HornRewriter::elim_nonrec},
      {"binary", &HornRewriter::make_binary},
      {"single", &HornRewriter::make_single},
      {"collapse", &HornRewriter::collapse},
  };
  std::map<std::string, int> agree;
  int decided = 0;
  std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_CHC_SEEDS", {1, 2, 3, 4, 5, 6});
  seeds.push_back(0);
  for (uint32_t seed : seeds) {
    const std::string script = seed == 0 ? taken_names_script("6") : ic3_chc::ProgramGenerator(seed).make();
    const std::string expected = z3_horn(script + (seed == 0 ? "(check-sat)" : ""));
    if (expected != "sat" && expected != "unsat") continue;
    ++decided;
    ic3_horn::HornScript h;
    ASSERT_EQ(h.read(script), "") << script;
    zolt::Logger quiet;
    HornRewriter::Options opts;
    opts.opt_level = 2;
    HornRewriter rw(&quiet, &h.tm, opts, h.parser.variable_names);
    std::vector<HornClause> cur = h.parser.clauses;
    for (const auto& [name, pass] : passes) {
      std::vector<HornClause> out;
      const uint64_t before = h.tm.make_fresh_variable(h.tm.get_int_type())->get_id();
      (rw.*pass)(cur, out);
      expect_new_vars(h.tm, cur, out, before, name);
      cur.swap(out);
      const std::string answer = z3_horn(h.write(cur));
      if (answer == "sat" || answer == "unsat") {
        EXPECT_EQ(answer, expected) << "seed " << seed << " after " << name << "\n" << script;
        agree[name] += answer == expected ? 1 : 0;
      }
    }
  }
  std::string counts;
  for (const auto& [name, n] : agree) counts += " " + name + " " + std::to_string(n);
  std::printf("z3 agrees after each pass on %d programs:%s\n", decided, counts.c_str());
  EXPECT_GT(decided, 0);
}

TEST(HornConversion, IC3OnTheConvertedModelAgreesWithZ3) {
  int agreed = 0;
  int refused = 0;
  int undecided = 0;
  for (uint32_t seed : teld_test_seeds<uint32_t>("TELD_IC3_CHC_SEEDS", {2, 3, 9, 13, 17, 18, 25})) {
    const std::string script = ic3_chc::ProgramGenerator(seed).make();
    const std::string expected = z3_horn(script);
    // Every level of the pipeline, one after the other over the seeds.
    std::string error;
    const int verdict = prove_script(script, 2, &error, static_cast<int>(seed % 3));
    if (!error.empty()) {
      ++refused;
      continue;
    }
    if (verdict < 0 || (expected != "sat" && expected != "unsat")) {
      ++undecided;
      continue;
    }
    EXPECT_EQ(verdict == 0 ? "sat" : "unsat", expected) << "seed " << seed << " level " << seed % 3 << "\n" << script;
    ++agreed;
  }
  std::printf("IC3 on converted programs against z3: %d agree, %d refused, %d undecided\n", agreed, refused, undecided);
  EXPECT_GT(agreed, 0);
}

}  // namespace
