// The IC3 engine's building blocks around its solver: the factory
// registry, the prover choice by mode and features, the version texts, and
// the solver adapter: labelled formulas, cores, model values, fresh
// variables, clause groups and collection, the configuration it is made
// with, and an unknown answer. Seeded sessions of clauses under random
// temporary, permanent and collected groups are replayed in z3.
#include "ic3/core/ic3solver.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/abstraction/smtitpabsrefiner.h"
#include "ic3/provers/ic3zoltsolver.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/signature.h"
#include "smt/terms/utils/logger.h"

#include "reference_checker.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

#include <regex>

using zolt::Configuration;
using zolt::Exception;
using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using zolt::Type;
using zolt::ic3::IC3SatSolver;
using zolt::ic3::IC3SolverFactory;
using zolt::ic3::IC3ZoltSolver;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::ProverMode;
using zolt::ic3::TransitionSystem;

namespace {

std::string solver_refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

TEST(IC3SolverRegistry, FactoryByNameAndByOptions) {
  IC3SolverFactory* f = IC3SolverFactory::get("zoltrix");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IC3SolverFactory::get("Zoltrix"), nullptr);
  EXPECT_EQ(IC3SolverFactory::get(""), nullptr);
  OptionsManager opts;
  EXPECT_EQ(IC3SolverFactory::get(opts), f);
  EXPECT_EQ(IC3SolverFactory::get_names(), std::vector<std::string>{"zoltrix"});
  TermManager m;
  ModelManager mm(&m);
  zolt::ic3::SmtAbstractor abstractor(&mm, true);
  std::unique_ptr<zolt::ic3::AbsRefiner> refiner(f->new_absrefiner(&abstractor, &opts));
  EXPECT_NE(dynamic_cast<zolt::ic3::SmtItpAbsRefiner*>(refiner.get()), nullptr);
}

TEST(IC3SolverRegistry, VersionTexts) {
  const std::string id = zolt::ic3::get_version_id();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{12}"))) << id;
  const std::string v = zolt::ic3::get_version();
  EXPECT_EQ(v.substr(0, 16 + 12), "zoltic3 version " + id);
  EXPECT_TRUE(std::regex_match(v, std::regex("zoltic3 version [0-9a-f]{12} \\([A-Z][a-z]{2} [0-9]{1,2} [0-9]{4} "
                                             "[0-9:]{8}, Zoltrix [0-9a-f]+, gmp [0-9.]+, gcc [0-9.]+, 64-bit\\)")))
      << v;
}

// The prover each mode takes for models of a few feature words: the
// provers still to be built show the choice in their refusal; IC3Sat is
// made.
TEST(IC3ProverChoice, TableByModeAndFeatures) {
  TermManager m;
  auto var = [&](const std::string& n, const Type* t) { return m.make_constant(m.make_symbol(n, t)); };
  const Type* R = m.get_real_type();
  const Type* I = m.get_int_type();
  const Type* B = m.get_bool_type();
  const Term_* f = nullptr;
  // Models by the formula of their one property over state variables.
  auto model = [&](const std::function<const Term_*(TransitionSystem&)>& prop) {
    auto ts = std::make_unique<TransitionSystem>(&m);
    ts->add_property(prop(*ts), Property::KIND_INVAR);
    auto mm = std::make_unique<ModelManager>(&m);
    mm->init(*ts);
    return mm;
  };
  auto state = [&](TransitionSystem& ts, const std::string& n, const Type* t) {
    const Term_* v = var(n, t);
    ts.add_state_var(v, var(n + ".next", t));
    return v;
  };
  std::map<std::string, std::unique_ptr<ModelManager>> models;
  models["bool"] = model([&](TransitionSystem& ts) { return state(ts, "a", B); });
  models["real"] = model([&](TransitionSystem& ts) { return m.make_leq(state(ts, "r", R), m.make_number(1)); });
  models["int"] = model([&](TransitionSystem& ts) { return m.make_leq(state(ts, "i", I), m.make_number(1)); });
  models["int+real"] = model([&](TransitionSystem& ts) {
    return m.make_and(m.make_leq(state(ts, "i2", I), m.make_number(1)),
                      m.make_leq(state(ts, "r2", R), m.make_number(1)));
  });
  models["na"] = model([&](TransitionSystem& ts) {
    return m.make_leq(m.make_times(state(ts, "x", R), state(ts, "y", R)), m.make_number(1));
  });
  models["uf"] = model([&](TransitionSystem& ts) {
    f = m.make_term(m.make_symbol("f", m.get_function_type({R}, R)), {state(ts, "u", R)});
    return m.make_leq(f, m.make_number(1));
  });
  ASSERT_EQ(models["bool"]->features(), ModelManager::FEAT_BOOL);
  ASSERT_TRUE(models["na"]->features() & ModelManager::FEAT_NA);
  ASSERT_TRUE(models["uf"]->features() & ModelManager::FEAT_UF);

  const std::string concrete = "model features incompatible with concrete ic3";
  const std::string params = "model features incompatible with parameter synthesis";
  const struct {
    int mode;
    const char* model;
    std::string expected;
  } rows[] = {
      {0, "bool", "<no error>"},
      {0, "real", "<no error>"},
      {0, "int", "<no error>"},
      {0, "int+real", concrete},
      {0, "na", concrete},
      {0, "uf", concrete},
      {1, "bool", "<no error>"},
      {1, "na", "<no error>"},
      {1, "uf", "<no error>"},
      {1, "real", "<no error>"},
      {2, "na", "<no error>"},
      {2, "real", "<no error>"},
      {2, "bool", "<no error>"},
      {2, "int", params},
      {2, "uf", params},
      {3, "bool", "<no error>"},
      {3, "int", "<no error>"},
      {4, "int+real", "<no error>"},
      {4, "uf", "<no error>"},
      {5, "uf", "<no error>"},
      {5, "na", concrete},
      {5, "bool", "<no error>"},
      {6, "int+real", "<no error>"},
      {6, "na", "<no error>"},
      {9, "real", "<no error>"},
  };
  zolt::Logger logger;
  OptionsManager opts;
  for (const auto& row : rows) {
    EXPECT_EQ(solver_refusal([&] {
                delete zolt::ic3::new_ic3_prover(logger, models[row.model].get(), &opts,
                                                 static_cast<ProverMode::Mode>(row.mode));
              }),
              row.expected)
        << "mode " << row.mode << ", model " << row.model;
  }
}

// The model's term manager is a solver instance's, with its simplifier,
// as the engine's is.
class AdapterFixture : public ::testing::Test {
 protected:
  AdapterFixture() : owner(&owner_config, false), m(*owner.get_term_manager()), mm(&m) {}
  const Term_* bvar(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
  const Term_* ivar(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_int_type())); }
  std::unique_ptr<IC3SatSolver> make(bool ic3_config = true, bool model_generation = false) {
    return std::unique_ptr<IC3SatSolver>(
        IC3SolverFactory::get("zoltrix")->new_satsolver(&mm, &opts, ic3_config, model_generation));
  }
  static TheoryLit pos(const Term_* t) { return zolt::mk_tlit(t); }
  static TheoryLit neg(const Term_* t) { return zolt::mk_tlit(t, true); }

  Configuration owner_config;
  zolt::Environment owner;
  TermManager& m;
  ModelManager mm;
  OptionsManager opts;
};

TEST_F(AdapterFixture, LabelledFormulas) {
  auto s = make();
  const Term_* x = ivar("x");
  const Term_* l = s->new_var();
  const Term_* f = m.make_leq(x, m.make_number(0));
  s->add_formula(f, pos(l));
  const Term_* g = m.make_leq(m.make_number(5), x);
  const Term_* k = s->new_var();
  s->add_formula(g, neg(k));
  // f follows from l, g from not k; neither binds otherwise.
  EXPECT_FALSE(s->solve({pos(l), pos(f) ^ 1}));
  EXPECT_TRUE(s->solve({neg(l), pos(f) ^ 1, pos(k)}));
  EXPECT_FALSE(s->solve({neg(k), pos(g) ^ 1}));
  EXPECT_FALSE(s->solve({pos(l), neg(k)}));
  EXPECT_TRUE(s->solve({pos(l), pos(k)}));
  s->add_formula(g, zolt::tlit_Undef);
  EXPECT_FALSE(s->solve({pos(l)}));
  EXPECT_TRUE(s->solve({}));
}

TEST_F(AdapterFixture, CoresModelValuesAndApproximateSolving) {
  auto s = make();
  const Term_* a = bvar("a");
  const Term_* b = bvar("b");
  const Term_* c = bvar("c");
  s->add_clause(neg(b), pos(c));
  s->add_clause(neg(c));
  EXPECT_FALSE(s->solve({pos(a), pos(b)}));
  zolt::hsh::HashSet<TheoryLit> core;
  core.insert(pos(a));
  s->get_unsat_core(core);
  EXPECT_EQ(core.size(), 1u);
  EXPECT_EQ(core.count(neg(b)), 1u);

  EXPECT_TRUE(s->solve({pos(a)}));
  EXPECT_EQ(s->get_model_value(pos(a)), zolt::l_True);
  EXPECT_EQ(s->get_model_value(neg(a)), zolt::l_False);
  EXPECT_EQ(s->get_model_value(pos(b)), zolt::l_False);
  EXPECT_EQ(s->get_model_value(pos(bvar("never"))), zolt::l_Undef);
  EXPECT_FALSE(s->has_var(bvar("never")));
  s->ensure_var(bvar("never"));
  EXPECT_TRUE(s->has_var(bvar("never")));

  // The limit is not applied: a plain answer either way.
  EXPECT_EQ(s->solve_approx({pos(b)}, 1), zolt::l_False);
  EXPECT_EQ(s->solve_approx({pos(a)}, 1), zolt::l_True);
  EXPECT_TRUE(s->add_preferred_for_branching(neg(a)));
  EXPECT_EQ(solver_refusal([&] { s->add_preferred_for_branching(pos(m.make_leq(ivar("x"), m.make_number(1)))); }),
            "only Boolean constants can be set as preferred for branching");
  s->reset_heuristics();
  EXPECT_TRUE(s->solve({}));
}

TEST_F(AdapterFixture, FreshVariables) {
  auto s1 = make();
  auto s2 = make();
  const Term_* v1 = s1->new_var();
  EXPECT_EQ(s2->new_var(), v1);
  EXPECT_STREQ(v1->get_symbol()->get_name(), ".!1");
  // A caller's symbol of another type holding the next name is left alone.
  const Term_* user = ivar(".!2");
  const Term_* v2 = s1->new_var();
  EXPECT_NE(v2, user);
  EXPECT_EQ(v2->get_symbol()->get_output_type(), m.get_bool_type());
  EXPECT_TRUE(s1->solve({pos(v1), neg(v2)}));
}

TEST_F(AdapterFixture, GroupsAndCollection) {
  auto owned = make();
  auto* s = static_cast<IC3ZoltSolver*>(owned.get());
  const Term_* a = bvar("a");
  const Term_* b = bvar("b");
  const Term_* L = s->new_var();
  // A permanent group outside a temporary one changes no level (the
  // instance's first point is the adapter's base, never popped).
  s->begin_perm_clauses();
  s->add_clause(neg(L), pos(a));
  s->end_perm_clauses();
  EXPECT_EQ(s->instance()->num_backtrack_points(), 1u);
  EXPECT_FALSE(s->solve({pos(L), neg(a)}));

  // A temporary clause goes with its group; a permanent one added while
  // the group is open stays, and the group comes back empty.
  s->begin_temp_clauses();
  s->add_clause(neg(b));
  EXPECT_FALSE(s->solve({pos(b)}));
  s->begin_perm_clauses();
  EXPECT_EQ(s->instance()->num_backtrack_points(), 1u);
  s->add_clause(neg(L), pos(b));
  s->end_perm_clauses();
  EXPECT_EQ(s->instance()->num_backtrack_points(), 2u);
  EXPECT_TRUE(s->solve({pos(b)}));
  s->add_clause(pos(a), neg(b));
  s->end_temp_clauses();
  EXPECT_FALSE(s->solve({pos(L), neg(b)}));
  EXPECT_TRUE(s->solve({neg(a), neg(L), pos(b)}));

  // Collection: a null handle removes nothing, a kept clause keeps its
  // handle, a clause marked twice goes once.
  const Term_* c = bvar("c");
  const Term_* F = s->new_var();
  zolt::ic3::ClauseHandle keep = s->add_clause(neg(F), pos(c));
  zolt::ic3::ClauseHandle drop = s->add_clause(neg(F), neg(c), pos(b));
  ASSERT_NE(keep, nullptr);
  ASSERT_NE(drop, nullptr);
  EXPECT_FALSE(s->solve({pos(F), neg(b)}));
  s->begin_gc_clauses(pos(F));
  EXPECT_EQ(s->gc_mark_clause(nullptr, nullptr, false), nullptr);
  EXPECT_EQ(s->gc_mark_clause(keep, nullptr, true), keep);
  s->gc_mark_clause(drop, nullptr, false);
  s->gc_mark_clause(drop, nullptr, false);
  EXPECT_EQ(s->end_gc_clauses(), zolt::tlit_Undef);
  EXPECT_TRUE(s->solve({pos(F), neg(b)}));
  EXPECT_FALSE(s->solve({pos(F), neg(c)}));
}

// A collected clause goes even when it forced a literal: here (-F | c)
// and the unit -c set -F, which sets -d through (F | -d), at the base
// level or at a temporary group's level; and a temporary clause (F) that
// the collected one contradicted holds again.
TEST_F(AdapterFixture, CollectedReasonTakesItsImplicationsAlong) {
  const Term_* c = bvar("c");
  const Term_* d = bvar("d");
  for (int group : {0, 1, 2})
    for (bool ic3_config : {true, false}) {
      SCOPED_TRACE(std::to_string(group) + std::to_string(ic3_config));
      auto s = make(ic3_config);
      const Term_* F = s->new_var();
      zolt::ic3::ClauseHandle frame = s->add_clause(neg(F), pos(c));
      s->add_clause(pos(F), neg(d));
      if (group > 0) s->begin_temp_clauses();
      s->add_clause(neg(c));
      if (group == 2) {
        s->add_clause(pos(F));
        EXPECT_FALSE(s->solve({}));
      }
      EXPECT_FALSE(s->solve({pos(F)}));
      s->begin_gc_clauses(pos(F));
      s->gc_mark_clause(frame, nullptr, false);
      EXPECT_EQ(s->end_gc_clauses(), zolt::tlit_Undef);
      EXPECT_TRUE(s->solve({pos(F)}));
      EXPECT_TRUE(s->solve({pos(d)}));
      EXPECT_FALSE(s->solve({pos(c)}));
      if (group > 0) {
        s->end_temp_clauses();
        EXPECT_TRUE(s->solve({pos(F), pos(c), pos(d)}));
      }
    }
}

// What the engine found from a collected clause goes with it: a learnt
// clause forcing -F, a copy of a clause that the learnt one satisfied when
// it came, and a permanent part made contradictory by frame clauses.
TEST_F(AdapterFixture, CollectionForgetsWhatRestedOnTheClauses) {
  const Term_* a = bvar("a");
  const Term_* q = bvar("q");
  for (bool ic3_config : {true, false}) {
    SCOPED_TRACE(ic3_config);
    auto s = make(ic3_config);
    const Term_* F = s->new_var();
    const Term_* G = s->new_var();
    zolt::ic3::ClauseHandle f1 = s->add_clause(neg(F), pos(a));
    zolt::ic3::ClauseHandle f2 = s->add_clause(neg(F), neg(a));
    EXPECT_FALSE(s->solve({pos(F)}));
    zolt::ic3::ClauseHandle copy = s->add_clause(neg(F), neg(a));
    ASSERT_NE(copy, nullptr);
    s->begin_gc_clauses(pos(F));
    s->gc_mark_clause(f1, nullptr, false);
    s->gc_mark_clause(f2, nullptr, false);
    s->end_gc_clauses();
    EXPECT_TRUE(s->solve({pos(F)}));
    EXPECT_FALSE(s->solve({pos(F), pos(a)}));

    // G must hold, and its frame clauses contradict: nothing is
    // satisfiable until one of them goes. The search finds it (the engine
    // learns that its base is contradictory), not the clauses' arrival.
    s->add_clause(pos(G), pos(q));
    s->add_clause(pos(G), neg(q));
    zolt::ic3::ClauseHandle g1 = s->add_clause(neg(G), pos(a));
    s->add_clause(neg(G), neg(a));
    EXPECT_FALSE(s->solve({}));
    EXPECT_FALSE(s->solve({neg(F)}));
    s->begin_gc_clauses(pos(G));
    s->gc_mark_clause(g1, nullptr, false);
    s->end_gc_clauses();
    EXPECT_TRUE(s->solve({}));
    EXPECT_TRUE(s->solve({neg(F)}));
  }
}

// A clause of a temporary group goes with the group, whatever its shape:
// a unit, a unit written twice, or one the engine reduces to a unit.
TEST_F(AdapterFixture, TemporaryUnitsGoWithTheirGroup) {
  const Term_* a = bvar("a");
  const Term_* b = bvar("b");
  const std::vector<std::vector<TheoryLit>> shapes = {{pos(a)}, {pos(a), pos(a)}, {pos(a), pos(b), pos(b)}};
  for (const auto& shape : shapes)
    for (bool ic3_config : {true, false}) {
      auto s = make(ic3_config);
      SCOPED_TRACE(shape.size());
      s->begin_temp_clauses();
      // A search leaves its trail standing: the clause comes in above the
      // base level.
      EXPECT_TRUE(s->solve({pos(b)}));
      s->add_clause(shape);
      EXPECT_FALSE(s->solve({neg(a), neg(b)}));
      s->end_temp_clauses();
      EXPECT_TRUE(s->solve({neg(a), neg(b)}));
      // Through a permanent group opened inside the temporary one too.
      s->begin_temp_clauses();
      s->add_clause(shape);
      s->begin_perm_clauses();
      s->end_perm_clauses();
      EXPECT_TRUE(s->solve({neg(a), neg(b)}));
      s->end_temp_clauses();
    }
}

TEST_F(AdapterFixture, ConfigurationModelGenerationAndUnknown) {
  ASSERT_FALSE(opts.zoltrixopts(OptionsManager::SOLVER).config.model_generation);
  auto s = make(false, true);
  EXPECT_TRUE(s->build_smt_model());
  EXPECT_FALSE(opts.zoltrixopts(OptionsManager::SOLVER).config.model_generation);
  const Term_* x = ivar("x");
  s->add_formula(m.make_equal(x, m.make_number(4)), zolt::tlit_Undef);
  ASSERT_TRUE(s->solve({}));
  EXPECT_EQ(s->get_smt_model_value(x), m.make_number(4));
  auto plain = make(false, false);
  EXPECT_FALSE(plain->build_smt_model());
  plain->add_formula(m.make_equal(x, m.make_number(4)), zolt::tlit_Undef);
  ASSERT_TRUE(plain->solve({}));
  EXPECT_EQ(plain->get_smt_model_value(x), nullptr);

  // The plain job's configuration substitutes top-level units away; the
  // adapter's clauses must still see them, and a clause the engine could
  // drop as satisfied keeps a live handle.
  const Term_* a = bvar("a");
  plain->add_formula(a, zolt::tlit_Undef);
  zolt::ic3::ClauseHandle h = plain->add_clause(pos(a), pos(bvar("b")));
  EXPECT_TRUE(plain->solve({}));
  plain->add_clause(neg(a));
  EXPECT_FALSE(plain->solve({}));
  plain->gc_mark_clause(h, nullptr, false);
  plain->end_gc_clauses();

  // An instance that answers unknown makes solve fail, never answer false.
  Configuration off;
  off.debug.solver_enabled = false;
  IC3ZoltSolver unknown(&mm, off);
  try {
    unknown.solve({});
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_msg(), "ic3 solver returned unknown");
    EXPECT_EQ(e.code(), -1);
  }
}

// Seeded sessions: clauses over Boolean and linear-arithmetic atoms and
// labelled formulas under random nestings of temporary and permanent
// groups, frame clauses (each with its frame's label, which only
// assumptions mention) collected at random, and solves under random
// assumptions. Every answer is z3's on the clauses alive at that moment,
// and every core with the alive clauses is unsatisfiable in z3.
TEST_F(AdapterFixture, RandomSessionsAgreeWithZ3) {
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> expected, what;
  int solves = 0, unsat = 0, collected = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_SOLVER_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    std::mt19937 rng(seed);
    Configuration tm_config;
    zolt::Environment tm_owner(&tm_config, false);
    TermManager& tm = *tm_owner.get_term_manager();
    ModelManager model(&tm);
    std::unique_ptr<IC3SatSolver> s(
        IC3SolverFactory::get("zoltrix")->new_satsolver(&model, &opts, seed % 2 == 0, false));
    std::vector<const Term_*> bools, ints, labels;
    std::string decls;
    for (int i = 0; i < 5; ++i) {
      const std::string n = "p" + std::to_string(i);
      bools.push_back(tm.make_constant(tm.make_symbol(n, tm.get_bool_type())));
      decls += "(declare-fun " + n + " () Bool)\n";
    }
    for (int i = 0; i < 2; ++i) {
      const std::string n = "x" + std::to_string(i);
      ints.push_back(tm.make_constant(tm.make_symbol(n, tm.get_int_type())));
      decls += "(declare-fun " + n + " () Int)\n";
    }
    for (int i = 0; i < 2; ++i) {
      labels.push_back(s->new_var());
      decls += "(declare-fun " + ic3_test::smt_text(tm, labels.back()) + " () Bool)\n";
    }
    auto atom = [&]() -> const Term_* {
      if (rng() % 3) return bools[rng() % bools.size()];
      const Term_* x = ints[rng() % 2];
      const Term_* k = tm.make_number(static_cast<int>(rng() % 5) - 2);
      switch (rng() % 3) {
        case 0:
          return tm.make_equal(x, k);
        case 1:
          return tm.make_leq(x, k);
        default:
          return tm.make_leq(tm.make_plus(x, ints[(rng() % 2)]), k);
      }
    };
    // One draw per statement: the same seed gives the same session whatever
    // order the compiler evaluates arguments in.
    auto lit = [&]() {
      const Term_* a = atom();
      const bool negated = rng() % 2;
      return zolt::mk_tlit(a, negated);
    };
    auto lit_text = [&](TheoryLit l) {
      const std::string a = ic3_test::smt_text(tm, zolt::tlit_atom(l));
      return zolt::tlit_negated(l) ? "(not " + a + ")" : a;
    };
    auto clause_text = [&](const std::vector<TheoryLit>& c) {
      std::string t = "(or false";
      for (TheoryLit l : c) t.append(" ").append(lit_text(l));
      return t.append(")");
    };
    // What is alive: per backtrack level, the texts added there; frame
    // clauses with their handles live at level 0 and may be collected.
    std::vector<std::vector<std::string>> levels{{}};
    struct Frame {
      std::string text;
      zolt::ic3::ClauseHandle handle;
      std::size_t label;
    };
    std::vector<Frame> frames;
    int perm_suspended = -1;
    for (int step = 0; step < 50; ++step) {
      const unsigned op = rng() % 14;
      const bool in_perm = perm_suspended >= 0;
      if (op < 3) {
        std::vector<TheoryLit> c;
        for (unsigned n = 1 + rng() % 3; n > 0; --n) c.push_back(lit());
        s->add_clause(c);
        levels.back().push_back(clause_text(c));
      } else if (op == 3) {
        const Term_* a0 = atom();
        const Term_* a1 = atom();
        const Term_* a2 = atom();
        const Term_* f = tm.make_or(tm.make_and(a0, a1), a2);
        const std::size_t li = rng() % labels.size();
        const TheoryLit label = rng() % 3 == 0 ? zolt::tlit_Undef : zolt::mk_tlit(labels[li], rng() % 2);
        s->add_formula(f, label);
        std::string t = ic3_test::smt_text(tm, f);
        if (label != zolt::tlit_Undef) t = "(or " + lit_text(zolt::tlit_neg(label)) + " " + t + ")";
        levels.back().push_back(t);
      } else if ((op == 4 || op == 5) && levels.size() == 1) {
        const std::size_t li = rng() % labels.size();
        std::vector<TheoryLit> c{zolt::mk_tlit(labels[li], true)};
        for (unsigned n = 1 + rng() % 2; n > 0; --n) c.push_back(lit());
        frames.push_back({clause_text(c), s->add_clause(c), li});
      } else if (op == 6 && !frames.empty()) {
        const std::size_t li = rng() % labels.size();
        s->begin_gc_clauses(zolt::mk_tlit(labels[li]));
        std::vector<Frame> kept;
        for (Frame& fr : frames) {
          if (fr.label != li) {
            kept.push_back(fr);
            continue;
          }
          const bool keep = rng() % 2 || fr.handle == nullptr;
          fr.handle = s->gc_mark_clause(fr.handle, nullptr, keep);
          if (keep) {
            kept.push_back(fr);
          } else {
            ++collected;
          }
        }
        EXPECT_EQ(s->end_gc_clauses(), zolt::tlit_Undef);
        frames = kept;
      } else if (op == 7 && !in_perm) {
        s->begin_temp_clauses();
        levels.emplace_back();
      } else if (op == 8 && !in_perm && levels.size() > 1) {
        s->end_temp_clauses();
        levels.pop_back();
      } else if (op == 9 && !in_perm) {
        s->begin_perm_clauses();
        perm_suspended = levels.size() > 1 ? 1 : 0;
        if (perm_suspended) levels.pop_back();
      } else if (op == 10 && in_perm) {
        s->end_perm_clauses();
        if (perm_suspended) levels.emplace_back();
        perm_suspended = -1;
      } else {
        std::vector<TheoryLit> assumptions;
        std::string assumed;
        for (const Term_* l : labels) {
          if (rng() % 3) {
            assumptions.push_back(zolt::mk_tlit(l));
            assumed += " " + lit_text(assumptions.back());
          }
        }
        for (unsigned n = rng() % 3; n > 0; --n) {
          const Term_* a = atom();
          if (tm.is_constant(a->get_symbol()) || rng() % 2) {
            assumptions.push_back(zolt::mk_tlit(a, rng() % 2));
            assumed += " " + lit_text(assumptions.back());
          }
        }
        std::string alive;
        for (const auto& level : levels)
          for (const std::string& t : level) alive += "(assert " + t + ")\n";
        for (const Frame& fr : frames) alive += "(assert " + fr.text + ")\n";
        const bool sat = s->solve(assumptions);
        ++solves;
        const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step);
        script += "(reset)\n(set-option :print-success false)\n" + decls + alive + "(push 1)\n(assert (and true" +
                  assumed + "))\n(check-sat)\n(pop 1)\n";
        expected.push_back(sat ? "sat" : "unsat");
        what.push_back(at + " answer");
        if (!sat) {
          ++unsat;
          zolt::hsh::HashSet<TheoryLit> core;
          s->get_unsat_core(core);
          std::string core_text = "(and true";
          for (TheoryLit l : core) {
            EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), zolt::tlit_neg(l)), assumptions.end())
                << at << ": " << lit_text(l) << " assumed" << assumed;
            core_text += " " + lit_text(zolt::tlit_neg(l));
          }
          script += "(assert " + core_text + "))\n(check-sat)\n";
          expected.push_back("unsat");
          what.push_back(at + " core");
        }
      }
    }
  }
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", script);
  ASSERT_EQ(got.size(), expected.size()) << smt_test::run_solver_text("z3", script).substr(0, 2000);
  int agree = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], expected[i]) << what[i];
    agree += got[i] == expected[i];
  }
  std::printf("%d of %zu answers and cores agree with z3 (%d solves, %d unsat, %d frame clauses collected)\n", agree,
              got.size(), solves, unsat, collected);
  EXPECT_GT(unsat, 0);
  EXPECT_GT(collected, 0);
}

}  // namespace
