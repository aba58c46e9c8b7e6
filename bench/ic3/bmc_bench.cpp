// SMT bounded model checking benchmark driver: a family of integer
// counters with enable inputs and a bound on their sum; times the IC3
// engine's BMC prover (mode 4, through the flat interface) checking the
// depths 0 to 40, and writes the same unrolling as one SMT-LIB 2 script
// per problem (the initial states, then per depth a check of the
// violation under push and pop, then the transition), for a peer to time
// on the same files (bench/ic3/run.sh).
//
//   bench_ic3_bmc OUTDIR   prints "family seconds problems undecided file..."

#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrixrecords.h"

#include "ic3/reference_checker.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDepth = 40;

// n counters from 0, each stepping by one on an enable input of its own
// (the step bounds are stated too, as a model checker's front end would
// add them); the property bounds their sum by 40 n, which holds up to
// depth 40 and fails at 41.
struct Built {
  std::vector<const zolt::Term_*> vars, nexts, inputs;
  const zolt::Term_* init = nullptr;
  const zolt::Term_* trans = nullptr;
  const zolt::Term_* prop = nullptr;
};

Built build(zolt::TermManager& m, int n) {
  Built b;
  b.init = m.get_true_term();
  b.trans = m.get_true_term();
  const zolt::Term_* sum = m.make_number(0);
  for (int i = 0; i < n; ++i) {
    const std::string name = std::string("c").append(std::to_string(i));
    const zolt::Term_* c = m.make_constant(m.make_symbol(name, m.get_int_type()));
    const zolt::Term_* cn = m.make_constant(m.make_symbol(name + ".next", m.get_int_type()));
    const zolt::Term_* en = m.make_constant(m.make_symbol("en" + std::to_string(i), m.get_bool_type()));
    b.vars.push_back(c);
    b.nexts.push_back(cn);
    b.inputs.push_back(en);
    b.init = m.make_and(b.init, m.make_equal(c, m.make_number(0)));
    const zolt::Term_* up = m.make_plus(c, m.make_number(1));
    const zolt::Term_* bounds = m.make_and(m.make_leq(c, cn), m.make_leq(cn, up));
    const zolt::Term_* step =
        m.make_and(m.make_or(m.make_not(en), m.make_equal(cn, up)), m.make_or(en, m.make_equal(cn, c)));
    b.trans = m.make_and(b.trans, m.make_and(bounds, step));
    sum = m.make_plus(sum, c);
  }
  b.prop = m.make_leq(sum, m.make_number(kDepth * n));
  return b;
}

std::string script(zolt::TermManager& m, const Built& b) {
  auto name = [](const zolt::Term_* v, int k) {
    return std::string("|").append(v->get_symbol()->get_name()).append("@").append(std::to_string(k)).append("|");
  };
  auto at = [&](const zolt::Term_* t, int k) {
    return ic3_test::smt_text(m, t, [&](const zolt::Term_* leaf) {
      for (std::size_t i = 0; i < b.nexts.size(); ++i) {
        if (b.nexts[i] == leaf) return name(b.vars[i], k + 1);
      }
      return name(leaf, k);
    });
  };
  std::string out = "(set-logic QF_LIA)\n";
  for (int k = 0; k <= kDepth + 1; ++k) {
    for (const zolt::Term_* v : b.vars) out += "(declare-fun " + name(v, k) + " () Int)\n";
    for (const zolt::Term_* v : b.inputs) out += "(declare-fun " + name(v, k) + " () Bool)\n";
  }
  out += "(assert " + at(b.init, 0) + ")\n";
  for (int k = 0; k <= kDepth; ++k) {
    out += "(push 1)\n(assert (not " + at(b.prop, k) + "))\n(check-sat)\n(pop 1)\n";
    out += "(assert " + at(b.trans, k) + ")\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3_bmc OUTDIR\n");
    return 2;
  }
  const std::vector<int> problems = {1, 2, 4, 8, 16};
  double seconds = 0;
  int undecided = 0;
  std::string files;
  for (std::size_t k = 0; k < problems.size(); ++k) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    zolt::TermManager& m = *zolt::flat::tmgr(env);
    const Built b = build(m, problems[k]);
    const std::string file = std::string(argv[1]) + "/counter-" + std::to_string(k) + ".smt2";
    std::ofstream(file) << script(m, b);
    files += " " + file;
    using zolt::flat::H;
    zolt_ic3 h = zolt_create_ic3(env);
    for (std::size_t i = 0; i < b.vars.size(); ++i) zolt_ic3_add_state_var(h, H(b.vars[i]), H(b.nexts[i]));
    zolt_ic3_set_init(h, H(b.init));
    zolt_ic3_set_trans(h, H(b.trans));
    zolt_ic3_add_invar_property(h, H(b.prop));
    zolt_ic3_setopt(h, "bmc.max_k", std::to_string(kDepth).c_str());
    const auto start = std::chrono::steady_clock::now();
    int r = zolt_ic3_init(h, 4);
    if (r == 0) r = zolt_ic3_prove(h, 0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Safe to depth 40: the prover answers unknown at the bound.
    if (r != -4) {
      std::fprintf(stderr, "counter-%zu: %d %s\n", k, r, zolt_ic3_last_error_message(h));
    } else {
      ++undecided;
    }
    zolt_destroy_ic3(h);
    zolt_destroy_env(env);
  }
  std::printf("counter %.3f %zu %d%s\n", seconds, problems.size(), undecided, files.c_str());
  return 0;
}
