// Interpolation benchmark driver: for a fixed set of generated problems per
// family (propositional, QF_UF, QF_LRA, QF_LIA, QF_AX and combined UF+LRA,
// each split into three interpolation groups), times the unsatisfiability
// check and the interpolants of both A prefixes under each Boolean system,
// with and without proof compaction, and sums the DAG sizes of the
// interpolants. No packaged peer computes these interpolants, so the check's
// own time is the yardstick.
//
//   bench_smt_itp   prints one line per family, system and compaction:
//   family system compaction unsat check_s itp_s dag_nodes

#include "smt/api/environment.h"
#include "smt/terms/termmanager.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using zolt::Environment;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;
using Groups = std::vector<std::vector<const Term_*>>;
using Gen = std::function<Groups(Environment&, std::mt19937&)>;

// Three groups give two proper prefixes to interpolate, {0} and {0, 1}.
constexpr int kGroups = 3;

// Declares the name on first use and reuses the symbol afterwards. The type t is ignored for a
// known name, so a name must be asked for with one type throughout an environment; the generators
// keep to this by giving each type its own prefix.
const Term_* constant(Environment& env, const std::string& name, const Type* t) {
  const zolt::Symbol* s = env.get_symbol(name);
  return env.get_term_manager()->make_constant(s ? s : env.declare_function(name, t));
}

// Shared names <prefix>s<i> and per-group locals <prefix><g>_<i>.
std::string pick_name(std::mt19937& rng, int g, const char* prefix, int shared, int local) {
  // One draw picks both the kind and the index. With 12 shared and 18 local names, k = 5 gives
  // "ps5" in every group, while k = 20 in group 1 gives "p1_8". Shared names are what link the
  // groups to each other.
  const int k = static_cast<int>(rng() % static_cast<unsigned>(shared + local));
  if (k < shared) {
    return std::string(prefix).append("s").append(std::to_string(k));
  }
  return std::string(prefix) + std::to_string(g) + "_" + std::to_string(k - shared);
}

// Builds per_group random clauses for each group, asking atom(g) for every literal and negating it
// on an odd draw. The callback gets the group number so that it can choose that group's local
// names.
Groups clauses(Environment& env, std::mt19937& rng, int per_group, int width,
               const std::function<const Term_*(int)>& atom) {
  TermManager* m = env.get_term_manager();
  Groups out(kGroups);
  for (int g = 0; g < kGroups; ++g) {
    for (int c = 0; c < per_group; ++c) {
      // False is the neutral element of the disjunction, so the first literal needs no special
      // case.
      const Term_* f = m->get_false_term();
      for (int l = 0; l < width; ++l) {
        const Term_* a = atom(g);
        f = m->make_or(f, rng() % 2 ? m->make_not(a) : a);
      }
      out[static_cast<std::size_t>(g)].push_back(f);
    }
  }
  return out;
}

Groups gen_prop(Environment& env, std::mt19937& rng) {
  TermManager* m = env.get_term_manager();
  // 270 clauses in all, over at most 12 + 3 * 18 = 66 variables.
  return clauses(env, rng, 90, 3,
                 [&](int g) { return constant(env, pick_name(rng, g, "p", 12, 18), m->get_bool_type()); });
}

Groups gen_uf(Environment& env, std::mt19937& rng) {
  TermManager* m = env.get_term_manager();
  const Type* U = m->get_type_universe()->make_type("U");
  const zolt::Symbol* f =
      env.get_symbol("f") ? env.get_symbol("f") : env.declare_function("f", m->get_function_type({U}, U));
  // About one term in three is wrapped in f, so that congruence matters as well as plain equality.
  auto term = [&](int g) {
    const Term_* t = constant(env, pick_name(rng, g, "c", 3, 4), U);
    return rng() % 3 == 0 ? m->make_term(f, {t}) : t;
  };
  return clauses(env, rng, 24, 2, [&](int g) { return m->make_equal(term(g), term(g)); });
}

Groups gen_la(Environment& env, std::mt19937& rng, bool integer) {
  TermManager* m = env.get_term_manager();
  const Type* T = integer ? m->get_int_type() : m->get_real_type();
  return clauses(env, rng, 40, 2, [&](int g) {
    const Term_* x = constant(env, pick_name(rng, g, "n", 3, 3), T);
    const Term_* y = constant(env, pick_name(rng, g, "n", 3, 3), T);
    // The draws are cast to int before the subtraction, which would wrap around in unsigned
    // arithmetic. Coefficients run from 1 to 3 for x and from -2 to 2 for y, and the bound from -4
    // to 4; draws of 2, 0 and 8 give 3x - 2y <= 4.
    const Term_* lhs = m->make_plus(m->make_times(m->make_number(1 + static_cast<int>(rng() % 3)), x),
                                    m->make_times(m->make_number(static_cast<int>(rng() % 5) - 2), y));
    return m->make_leq(lhs, m->make_number(static_cast<int>(rng() % 9) - 4));
  });
}

Groups gen_ax(Environment& env, std::mt19937& rng) {
  TermManager* m = env.get_term_manager();
  const Type* I = m->get_type_universe()->make_type("Index");
  const Type* E = m->get_type_universe()->make_type("Elem");
  const Type* A = m->get_array_type(I, E);
  // About one array in three is a write over a constant array, so a read from it depends on
  // whether the two indices are equal.
  auto array = [&](int g) {
    const Term_* a = constant(env, pick_name(rng, g, "a", 1, 2), A);
    return rng() % 3 == 0 ? m->make_array_write(a, constant(env, pick_name(rng, g, "i", 2, 2), I),
                                                constant(env, pick_name(rng, g, "e", 2, 2), E))
                          : a;
  };
  return clauses(env, rng, 24, 2, [&](int g) -> const Term_* {
    // A quarter of the atoms compare two indices, which can settle those reads; the rest equate a
    // read with an element.
    if (rng() % 4 == 0) {
      return m->make_equal(constant(env, pick_name(rng, g, "i", 2, 2), I),
                           constant(env, pick_name(rng, g, "i", 2, 2), I));
    }
    return m->make_equal(m->make_array_read(array(g), constant(env, pick_name(rng, g, "i", 2, 2), I)),
                         constant(env, pick_name(rng, g, "e", 2, 2), E));
  });
}

Groups gen_uflra(Environment& env, std::mt19937& rng) {
  TermManager* m = env.get_term_manager();
  const Type* R = m->get_real_type();
  const zolt::Symbol* f =
      env.get_symbol("f") ? env.get_symbol("f") : env.declare_function("f", m->get_function_type({R}, R));
  Groups out = clauses(env, rng, 6, 2, [&](int g) -> const Term_* {
    const Term_* x = constant(env, pick_name(rng, g, "r", 2, 3), R);
    const Term_* y = constant(env, pick_name(rng, g, "r", 2, 3), R);
    return rng() % 2 ? m->make_equal(m->make_term(f, {x}), y)
                     : m->make_leq(m->make_plus(x, m->make_times(m->make_number(-1), y)),
                                   m->make_number(static_cast<int>(rng() % 3) - 1));
  });
  // These names match the ones pick_name builds for index 0, so the constants below are the same
  // ones the random clauses use.
  const Term_* s0 = constant(env, "rs0", R);
  for (int g = 0; g < kGroups; ++g) {
    const Term_* x = constant(env, std::string("r").append(std::to_string(g)).append("_0"), R);
    auto& group = out[static_cast<std::size_t>(g)];
    // Two bounds instead of an equality: x = s0 has to be derived by arithmetic before congruence
    // can conclude f(x) = f(s0).
    group.push_back(m->make_leq(x, s0));
    group.push_back(m->make_leq(s0, x));
    const Term_* fx = m->make_term(f, {x});
    // Groups 0 and 2 require f(x) >= 1 and group 1 requires f(x) <= 0. As each x equals s0, the
    // groups contradict each other and every problem of this family is unsatisfiable, whatever the
    // random clauses say.
    group.push_back(g % 2 ? m->make_leq(fx, m->make_number(0)) : m->make_leq(m->make_number(1), fx));
  }
  return out;
}

// Counts distinct terms by pointer, so a shared subterm counts once. A term can be on the stack
// several times before its first visit, hence the check when it is popped. The explicit stack
// keeps deep terms from exhausting the call stack.
std::size_t dag_size(const Term_* t) {
  std::set<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    for (const Term_* c : *u) {
      todo.push_back(c);
    }
  }
  return seen.size();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  struct Family {
    const char* name;
    Gen gen;
    int problems;
  };
  const std::vector<Family> families = {
      {"prop", gen_prop, 30},
      {"QF_UF", gen_uf, 40},
      {"QF_LRA", [](Environment& e, std::mt19937& r) { return gen_la(e, r, false); }, 40},
      {"QF_LIA", [](Environment& e, std::mt19937& r) { return gen_la(e, r, true); }, 40},
      {"QF_AX", gen_ax, 40},
      {"QF_UFLRA", gen_uflra, 40},
  };
  // Indexed by the value given to interpolation_mode, so the order has to follow that setting's
  // numbering.
  const char* systems[] = {"mcmillan", "symmetric", "mcmillan'"};
  for (const Family& fam : families) {
    for (int mode = 0; mode < 3; ++mode) {
      for (bool compact : {false, true}) {
        int unsat = 0, failed = 0;
        double check_s = 0, itp_s = 0;
        std::size_t nodes = 0;
        for (int k = 0; k < fam.problems; ++k) {
          // The environment is given a pointer to this configuration, so cfg is declared first and
          // destroyed last.
          zolt::Configuration cfg;
          cfg.interpolation = true;
          cfg.proof_generation = true;
          cfg.preprocessor.toplevel_propagation = false;
          cfg.dpll.interpolation_mode = mode;
          cfg.dpll.proof_simplification = compact;
          auto env = std::make_unique<Environment>(&cfg, false);
          // The seed depends on k alone, so every system and compaction setting gets the same
          // problems and their output lines can be compared.
          std::mt19937 rng(1000u + static_cast<unsigned>(k));
          const Groups groups = fam.gen(*env, rng);
          // All groups are created before any is selected; the next loop then addresses them as 0
          // to 2. A selected group applies to the assertions that follow it.
          for (int g = 0; g < kGroups; ++g) {
            env->new_interpolation_group();
          }
          for (int g = 0; g < kGroups; ++g) {
            env->set_interpolation_group(g);
            for (const Term_* f : groups[static_cast<std::size_t>(g)]) {
              env->assert_formula(f);
            }
          }
          auto t0 = std::chrono::steady_clock::now();
          const int status = env->check();
          check_s += seconds_since(t0);
          // Only status 0 counts as unsatisfiable and goes on to interpolation. The check time of
          // the other problems is already in check_s, so that sum covers more problems than itp_s
          // does.
          if (status != 0) {
            continue;
          }
          ++unsat;
          t0 = std::chrono::steady_clock::now();
          // Stops at {0, 1}, because taking all three groups into A would leave nothing on the
          // other side.
          for (int a = 1; a < kGroups; ++a) {
            std::vector<int> A;
            for (int g = 0; g < a; ++g) {
              A.push_back(g);
            }
            try {
              // A request that throws adds no nodes and is counted in failed, but its time stays
              // in itp_s. The walk of dag_size is timed too.
              nodes += dag_size(env->get_interpolant(A));
            } catch (const zolt::Exception&) {
              ++failed;
            }
          }
          itp_s += seconds_since(t0);
        }
        // The last column is the number of failed requests, at most twice the unsat count.
        std::printf("%s %s %d %d %.4f %.4f %zu %d\n", fam.name, systems[mode], compact ? 1 : 0, unsat, check_s, itp_s,
                    nodes, failed);
        // Shows each line as soon as its configuration is done, even when the output goes to a
        // pipe or file.
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
