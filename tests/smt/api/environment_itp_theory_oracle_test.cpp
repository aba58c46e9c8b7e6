// Interpolants of solver instances over theories, checked by z3: random
// QF_UF, QF_LIA, QF_AX and combined QF_UFLRA problems split into two to
// four groups; for every A prefix and every Boolean system A implies I, I
// and B are unsatisfiable and I names only symbols both parts use. Every
// refutation is also made ie-local and replayed resolution by resolution,
// and its mixed resolutions must lie in subproofs of their own.
#include "smt/api/environment.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/proof_checker.h"
#include "smt/itp/classifier.h"
#include "smt/itp/ielocalproof.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

using Groups = std::vector<std::vector<const Term_*>>;
// Builds the groups of one problem in the instance given, from one seed.
using ThItpGen = std::function<Groups(Environment&, std::mt19937&, int groups)>;

// Collects the results of one family over all rounds. The script and shown grow together, one
// description per check-sat, and thitp_confirm relies on that to name the query that failed.
struct ThItpTally {
  std::string script;
  std::vector<std::string> shown;
  int unsat = 0, interpolants = 0, mixed_proofs = 0;
  // Counts the interpolation attempts that threw, keyed by message.
  std::map<std::string, int> errors;
};

// Collects all uninterpreted symbols, function symbols included. The explicit stack and the seen
// set visit a shared subterm once, so large terms with much sharing stay cheap. Pointers can be
// compared because the caller passes terms of one manager.
void thitp_symbols(TermManager& m, const Term_* t, std::set<const Symbol*>& out) {
  std::vector<const Term_*> todo{t};
  std::set<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    if (!m.is_interpreted(u->get_symbol())) {
      out.insert(u->get_symbol());
    }
    for (const Term_* c : *u) {
      todo.push_back(c);
    }
  }
}

// No declarations are added here or in thitp_confirm, so the script relies on print_formula to
// write them along with the assertion. The push and pop confine them to one query, which lets the
// next query declare the same names again.
std::string thitp_query(TermManager& m, const Term_* f) {
  SmtLib2TermPrinter printer(&m, nullptr);
  std::ostringstream text;
  printer.print_formula(text, f);
  return "(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n";
}

// The ie-local form of the instance's refutation replays, and no chain
// mixes a resolution on a mixed atom with one on another atom. Answers
// whether the refutation resolved on a mixed atom at all.
bool thitp_check_ie_local(Environment& env, const std::string& label) {
  DpllSolver* d = env.get_dpll();
  itp::AtomClassifier* cl = env.get_classifier();
  proof::Proof* p = d->get_unsat_proof();
  // No proof when an assertion was false by itself.
  if (!p) {
    return false;
  }
  itp::IeLocalProofBuilder builder(cl);
  // The rewritten proof q is released at the end of this function; p is only read here and not
  // released.
  proof::Proof* q = builder.make_ie_local(p);
  proof_check::Replay replay;
  // Both conditions have to hold: the replay has to end in the empty clause, and it has to report
  // no error on the way.
  EXPECT_TRUE(replay.derive(q).empty() && replay.error.empty()) << label << " " << replay.error;
  bool mixed = false;
  // The memo is keyed by the proof nodes the replay went through, so walking it visits the chains
  // of the refutation without another traversal.
  for (const auto& entry : replay.memo) {
    auto* c = dynamic_cast<const dpll::proof::BooleanResolutionChain*>(entry.first);
    // Other kinds of node are skipped, and so are chains without steps, since the code below reads
    // step 0.
    if (!c || c->steps().empty()) {
      continue;
    }
    auto is_mixed = [&](dpll::Lit l) {
      const Term_* a = d->term_of_var(dpll::var(l));
      // A variable with no term counts as not mixed.
      return a && cl->term_is_mixed(a);
    };
    // The first step decides what the whole chain has to be. A chain whose steps resolve on a
    // mixed atom and then on an unmixed one fails at the second step.
    const bool first = is_mixed(c->steps()[0].first);
    mixed = mixed || first;
    for (const auto& step : c->steps()) {
      EXPECT_EQ(is_mixed(step.first), first) << label << ": a chain mixes raised and kept resolutions";
      if (first) {
        // Looks at the clause each step resolves with. Under a mixed resolution it has to be
        // derived or come from a theory, not be an input clause.
        EXPECT_EQ(dynamic_cast<const dpll::proof::ClauseHyp*>(step.second), nullptr)
            << label << ": a hypothesis under a mixed resolution";
      }
    }
  }
  // Has to come after the loop, which still reads nodes of q through the memo's keys.
  proof::release(q);
  return mixed;
}

// Each round builds one random problem in three instances, one per Boolean system. If all three
// find it unsatisfiable, the proof of the first is examined and an interpolant is requested for
// every A prefix from every instance. Queries are gathered in tally, and z3 is not run until
// thitp_confirm.
void thitp_run(const ThItpGen& gen, int rounds, uint32_t seed, ThItpTally& tally, const std::string& family) {
  for (int round = 0; round < rounds; ++round) {
    // The probe draws just the number of groups, which has to be known before the instances are
    // built.
    std::mt19937 probe(seed + static_cast<uint32_t>(round));
    const int groups = 2 + static_cast<int>(probe() % 3);
    std::vector<std::unique_ptr<Environment>> envs;
    std::vector<Groups> formulas;
    bool unsat = true;
    // The loop ends at the first instance that does not answer unsat, so envs may hold fewer than
    // three entries. The test after the loop has to skip the round before anything indexes envs by
    // mode.
    for (int mode = 0; mode < 3 && unsat; ++mode) {
      Configuration cfg;
      cfg.interpolation = true;
      cfg.proof_generation = true;
      cfg.preprocessor.toplevel_propagation = false;
      cfg.dpll.interpolation_mode = mode;
      envs.push_back(std::make_unique<Environment>(&cfg, false));
      Environment& env = *envs.back();
      // Each instance gets a generator restarted from the round's seed, so gen makes the same
      // draws and builds the same problem in each.
      std::mt19937 rng(seed + static_cast<uint32_t>(round));
      // Drops the number the probe used for the group count, so the problem's draws do not begin
      // with that value.
      rng();
      formulas.push_back(gen(env, rng, groups));
      for (int g = 0; g < groups; ++g) {
        env.new_interpolation_group();
      }
      for (int g = 0; g < groups; ++g) {
        env.set_interpolation_group(g);
        for (const Term_* f : formulas.back()[static_cast<std::size_t>(g)]) {
          env.assert_formula(f);
        }
      }
      unsat = env.check() == 0;
    }
    if (!unsat) {
      continue;
    }
    ++tally.unsat;
    const std::string label = family + " round " + std::to_string(round);
    // Done once per round, on the refutation of the instance with mode 0.
    if (thitp_check_ie_local(*envs[0], label)) {
      ++tally.mixed_proofs;
    }
    // With three groups there are two prefixes, and with three modes that makes up to 6
    // interpolants and 12 queries for the round.
    for (int k = 1; k < groups; ++k) {
      std::vector<int> A;
      for (int g = 0; g < k; ++g) {
        A.push_back(g);
      }
      for (int mode = 0; mode < 3; ++mode) {
        Environment& env = *envs[static_cast<std::size_t>(mode)];
        TermManager& m = *env.get_term_manager();
        const Groups& fs = formulas[static_cast<std::size_t>(mode)];
        // A and B are built again from this instance's own formulas. Terms of two managers cannot
        // be joined, and the symbol sets below compare pointers. True is the neutral start of a
        // conjunction.
        const Term_* a = m.get_true_term();
        const Term_* b = m.get_true_term();
        for (int g = 0; g < groups; ++g) {
          for (const Term_* f : fs[static_cast<std::size_t>(g)]) {
            (g < k ? a : b) = m.make_and(g < k ? a : b, f);
          }
        }
        const Term_* I = nullptr;
        try {
          I = env.get_interpolant(A);
        } catch (const Exception& e) {
          // A refusal does not fail the test by itself. It is counted and the next mode is tried;
          // the lower bound on interpolants in each test catches a family where too many attempts
          // throw.
          ++tally.errors[e.get_msg()];
          continue;
        }
        ++tally.interpolants;
        std::set<const Symbol*> sa, sb, si;
        thitp_symbols(m, a, sa);
        thitp_symbols(m, b, sb);
        thitp_symbols(m, I, si);
        for (const Symbol* s : si) {
          EXPECT_TRUE(sa.count(s) && sb.count(s))
              << label << " mode " << mode << ": " << s->get_name() << " is not shared in " << I->to_str();
        }
        const std::string what =
            label + " A=" + std::to_string(k) + " mode " + std::to_string(mode) + ": " + I->to_str();
        // The two queries and their descriptions are appended in the same order. If one is added
        // or moved, its entry in shown has to move with it.
        tally.script += thitp_query(m, m.make_and(a, m.make_not(I)));
        tally.shown.push_back("A does not imply I, " + what);
        tally.script += thitp_query(m, m.make_and(I, b));
        tally.shown.push_back("I and B are consistent, " + what);
      }
    }
  }
}

// The assertion on the count returns from this function and not from the test calling it, so the
// caller still records its properties afterwards. The loop below needs the counts to agree because
// it indexes shown by answer.
void thitp_confirm(const ThItpTally& tally) {
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", tally.script);
  ASSERT_EQ(got.size(), tally.shown.size()) << tally.script;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], "unsat") << tally.shown[i];
  }
}

std::string thitp_errors(const ThItpTally& tally) {
  std::string out;
  for (const auto& [msg, n] : tally.errors) {
    out += msg + ": " + std::to_string(n) + "\n";
  }
  return out;
}

// The type matters only when the name is new. A name already declared comes back with its first
// type, so a generator has to use each name with one type.
const Term_* thitp_const(Environment& env, const std::string& name, const Type* t) {
  const Symbol* s = env.get_symbol(name);
  return env.get_term_manager()->make_constant(s ? s : env.declare_function(name, t));
}

// The same lookup for function symbols: the argument and result types are ignored when the name
// already exists.
const Symbol* thitp_fun(Environment& env, const std::string& name, std::vector<const Type*> args, const Type* result) {
  if (const Symbol* s = env.get_symbol(name)) {
    return s;
  }
  TermManager* m = env.get_term_manager();
  return env.declare_function(name, m->get_function_type(args, result));
}

// Clauses of one to two literals over the atoms the function gives.
Groups thitp_clauses(std::mt19937& rng, int groups, int per_group, const std::function<const Term_*(int g)>& atom,
                     TermManager* m) {
  Groups out(static_cast<std::size_t>(groups));
  for (int g = 0; g < groups; ++g) {
    for (int c = 0; c < per_group; ++c) {
      const Term_* f = m->get_false_term();
      // Two literals in one case out of four, otherwise one. Mostly unit clauses make a
      // contradiction between groups more likely.
      for (int l = 1 + static_cast<int>(rng() % 4 == 0); l > 0; --l) {
        const Term_* a = atom(g);
        // The atom is drawn in the statement before, so the only draw here is the sign, negative
        // in one case out of three.
        f = m->make_or(f, rng() % 3 == 0 ? m->make_not(a) : a);
      }
      out[static_cast<std::size_t>(g)].push_back(f);
    }
  }
  return out;
}

// Two shared and two local constants per group: the names a group sees.
std::vector<std::string> thitp_vocab(int g, const char* local) {
  // For group 1 and the prefix c this gives s0, s1, c1_0 and c1_1. The caller's prefix keeps local
  // names apart from the s names.
  return {"s0", "s1", std::string(local) + std::to_string(g) + "_0", std::string(local) + std::to_string(g) + "_1"};
}

TEST(EnvironmentTheoryInterpolation, QfUfGroupsGiveInterpolantsZ3Confirms) {
  ThItpTally tally;
  // The rounds use seeds 300 to 339. The families start at 300, 500, 700 and 900, so their ranges
  // do not overlap.
  thitp_run(
      [](Environment& env, std::mt19937& rng, int groups) {
        TermManager* m = env.get_term_manager();
        const Type* U = m->get_type_universe()->make_type("U");
        auto term = [&](int g) {
          const auto names = thitp_vocab(g, "c");
          const Term_* t = thitp_const(env, names[rng() % names.size()], U);
          // A quarter of the terms apply f, which all groups share, and a quarter apply a function
          // named after the group. The rest are plain constants.
          switch (rng() % 4) {
            case 0:
              return m->make_term(thitp_fun(env, "f", {U}, U), {t});
            case 1:
              return m->make_term(thitp_fun(env, std::string("h").append(std::to_string(g)), {U}, U), {t});
            default:
              return t;
          }
        };
        return thitp_clauses(
            rng, groups, 4,
            [&](int g) {
              // One draw per statement: the same seed whatever order the
              // compiler evaluates arguments in.
              const Term_* a = term(g);
              return m->make_equal(a, term(g));
            },
            m);
      },
      40, 300, tally, "QF_UF");
  // Without enough interpolants the z3 run would confirm little. The messages of the attempts that
  // threw are printed to show why.
  EXPECT_GT(tally.interpolants, 10) << thitp_errors(tally);
  thitp_confirm(tally);
  RecordProperty("unsat", tally.unsat);
  RecordProperty("errors", thitp_errors(tally));
}

TEST(EnvironmentTheoryInterpolation, QfLiaGroupsGiveInterpolantsZ3Confirms) {
  ThItpTally tally;
  thitp_run(
      [](Environment& env, std::mt19937& rng, int groups) {
        TermManager* m = env.get_term_manager();
        const Type* I = m->get_int_type();
        auto var = [&](int g) {
          const auto names = thitp_vocab(g, "n");
          return thitp_const(env, names[rng() % names.size()], I);
        };
        return thitp_clauses(
            rng, groups, 3,
            [&](int g) {
              // The constant lies between -3 and 3. Each draw has a statement of its own, which
              // fixes their order.
              const Term_* k = m->make_number(static_cast<int>(rng() % 7) - 3);
              const Term_* x = var(g);
              const Term_* y = var(g);
              // The coefficient of x is 1 to 3 and never zero, while that of y runs from -2 to 2
              // and may vanish. Equalities can then fail over the integers alone: 2x + 0y = 1 has
              // a real solution but no integer one.
              const int cx = 1 + static_cast<int>(rng() % 3);
              const int cy = static_cast<int>(rng() % 5) - 2;
              const Term_* lhs =
                  m->make_plus(m->make_times(m->make_number(cx), x), m->make_times(m->make_number(cy), y));
              return rng() % 4 == 0 ? m->make_equal(lhs, k) : m->make_leq(lhs, k);
            },
            m);
      },
      40, 500, tally, "QF_LIA");
  EXPECT_GT(tally.interpolants, 10) << thitp_errors(tally);
  thitp_confirm(tally);
  RecordProperty("unsat", tally.unsat);
  RecordProperty("errors", thitp_errors(tally));
}

TEST(EnvironmentTheoryInterpolation, QfAxGroupsGiveInterpolantsZ3Confirms) {
  ThItpTally tally;
  thitp_run(
      [](Environment& env, std::mt19937& rng, int groups) {
        TermManager* m = env.get_term_manager();
        const Type* Ix = m->get_type_universe()->make_type("Index");
        const Type* El = m->get_type_universe()->make_type("Elem");
        const Type* Ar = m->get_array_type(Ix, El);
        auto pick = [&](int g, const char* kind, const Type* t) {
          const std::string base = std::string(kind) + std::to_string(g);
          // One shared name and two local ones: for kind a and group 1 these are ash, a1_0 and
          // a1_1. Arrays, indices and elements use different kinds, so no name is asked for with
          // two types.
          const std::string names[] = {std::string(kind) + "sh", base + "_0", base + "_1"};
          return thitp_const(env, names[rng() % 3], t);
        };
        auto array = [&](int g) {
          const Term_* a = pick(g, "a", Ar);
          // Two draws out of three give the plain array; the third wraps it in one write.
          if (rng() % 3 != 0) {
            return a;
          }
          // One draw per statement, as below.
          const Term_* i = pick(g, "i", Ix);
          return m->make_array_write(a, i, pick(g, "e", El));
        };
        return thitp_clauses(
            rng, groups, 3,
            [&](int g) -> const Term_* {
              // A quarter of the atoms equate indices and a quarter equate arrays. The remaining
              // half equate a read with an element, which ties the writes to the element
              // constants.
              switch (rng() % 4) {
                case 0: {
                  const Term_* i = pick(g, "i", Ix);
                  return m->make_equal(i, pick(g, "i", Ix));
                }
                case 1: {
                  const Term_* a = array(g);
                  return m->make_equal(a, array(g));
                }
                default: {
                  const Term_* a = array(g);
                  const Term_* read = m->make_array_read(a, pick(g, "i", Ix));
                  return m->make_equal(read, pick(g, "e", El));
                }
              }
            },
            m);
      },
      60, 700, tally, "QF_AX");
  EXPECT_GT(tally.interpolants, 10) << thitp_errors(tally);
  thitp_confirm(tally);
  RecordProperty("unsat", tally.unsat);
  RecordProperty("errors", thitp_errors(tally));
}

TEST(EnvironmentTheoryInterpolation, CombinedUfLraGroupsResolveOnMixedEqualities) {
  // Local reals under a shared function: the theories exchange equalities
  // between terms of different groups, on which the refutations resolve.
  ThItpTally tally;
  thitp_run(
      [](Environment& env, std::mt19937& rng, int groups) {
        TermManager* m = env.get_term_manager();
        const Type* R = m->get_real_type();
        auto var = [&](int g) {
          const auto names = thitp_vocab(g, "r");
          return thitp_const(env, names[rng() % names.size()], R);
        };
        // Declared once for the instance and used by all groups, so f may occur in interpolants
        // when both parts mention it.
        const Symbol* f = thitp_fun(env, "f", {R}, R);
        // The same name that thitp_vocab lists, so this is the constant the random clauses may use
        // too.
        const Term_* s0 = thitp_const(env, "s0", R);
        // A single random clause per group, as the contradiction is meant to come from the bounds
        // added below.
        Groups out = thitp_clauses(
            rng, groups, 1,
            [&](int g) -> const Term_* {
              const Term_* x = var(g);
              const Term_* y = var(g);
              const Term_* k = m->make_number(static_cast<int>(rng() % 3) - 1);
              switch (rng() % 3) {
                case 0:
                  return m->make_equal(m->make_term(f, {x}), y);
                case 1:
                  return m->make_leq(m->make_plus(x, m->make_times(m->make_number(-1), y)), k);
                default:
                  return m->make_leq(m->make_term(f, {x}), k);
              }
            },
            m);
        // Each group pins a local variable near s0 and bounds f of it, so
        // that arithmetic equates locals of different groups and the
        // equality of their f values follows.
        for (int g = 0; g < groups; ++g) {
          const Term_* x = thitp_const(env, std::string("r").append(std::to_string(g)).append("_0"), R);
          // One in four cases and otherwise 0. With 0, the two bounds on x force it to equal s0;
          // with 1 they leave it room between s0 and s0 + 1.
          const Term_* d = m->make_number(static_cast<int>(rng() % 4 == 0));
          auto& group = out[static_cast<std::size_t>(g)];
          group.push_back(m->make_leq(x, m->make_plus(s0, d)));
          group.push_back(m->make_leq(s0, x));
          const Term_* fx = m->make_term(f, {x});
          // Even groups ask for f(x) >= 1 and odd ones for f(x) <= 0. When d is 0 in groups 0 and
          // 1, r0_0 and r1_0 both equal s0, so their f values agree and the two bounds clash.
          group.push_back(g % 2 ? m->make_leq(fx, m->make_number(0)) : m->make_leq(m->make_number(1), fx));
        }
        return out;
      },
      40, 900, tally, "QF_UFLRA");
  EXPECT_GT(tally.interpolants, 10) << thitp_errors(tally);
  // Without such a proof the checks on mixed resolutions in thitp_check_ie_local would have
  // nothing to examine.
  EXPECT_GT(tally.mixed_proofs, 0) << "no refutation resolved on a mixed equality";
  thitp_confirm(tally);
  RecordProperty("unsat", tally.unsat);
  RecordProperty("mixed", tally.mixed_proofs);
  RecordProperty("errors", thitp_errors(tally));
}

}  // namespace
}  // namespace zolt::testutil
