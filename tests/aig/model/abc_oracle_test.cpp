// berkeley-abc, run as a separate program, as the oracle of the AIGER
// layer: random circuits with constraints, justice and fairness are read,
// loaded as models, reduced to their cone and written back in the binary
// form; ABC must read every file with the counts we wrote and prove the
// safety part equivalent to the circuit it came from, and the reduced
// model equivalent to the whole one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <unistd.h>

#include "aig/graph/aiger.h"
#include "aig/model/coi.h"
#include "aig_helpers.h"
#include "teld_test_tmpdir.h"

namespace {

using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::Property;

using aig_test::kAbc;
using aig_test::run_abc;

struct Counts {
  long inputs = -1, outputs = -1, latches = -1, ands = -1;
};

Counts abc_counts(const std::string& text) {
  Counts c;
  std::smatch m;
  if (std::regex_search(text, m, std::regex("i/o = +([0-9]+)/ +([0-9]+)"))) {
    c.inputs = std::stol(m[1]);
    c.outputs = std::stol(m[2]);
  }
  if (std::regex_search(text, m, std::regex("lat = +([0-9]+)"))) c.latches = std::stol(m[1]);
  if (std::regex_search(text, m, std::regex("and = +([0-9]+)"))) c.ands = std::stol(m[1]);
  return c;
}

// A random circuit in ASCII: gates over earlier literals, latches with
// every kind of reset, and every kind of property.
std::string random_circuit(std::mt19937_64& rng) {
  const unsigned I = 1 + rng() % 4, L = rng() % 4, A = rng() % 16;
  aiger* a = aiger_init();
  std::vector<unsigned> lits{0, 1};
  for (unsigned i = 1; i <= I + L; ++i) lits.push_back(2 * i);
  for (unsigned i = 1; i <= I; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto any = [&](std::size_t upto) { return lits[rng() % upto] ^ unsigned(rng() & 1); };
  for (unsigned g = 0; g < A; ++g) {
    const unsigned lhs = 2 * (I + L + 1 + g);
    aiger_add_and(a, lhs, any(lits.size()), any(lits.size()));
    lits.push_back(lhs);
  }
  for (unsigned l = 0; l < L; ++l) {
    const unsigned lit = 2 * (I + 1 + l);
    const unsigned kind = rng() % 3;
    aiger_add_latch(a, lit, any(lits.size()), kind == 2 ? lit : kind, nullptr);
  }
  if (rng() % 4 == 0) {
    aiger_add_output(a, any(lits.size()), nullptr);
  } else {
    for (unsigned b = rng() % 3; b > 0; --b) aiger_add_bad(a, any(lits.size()), nullptr);
  }
  for (unsigned c = rng() % 3; c > 0; --c) aiger_add_constraint(a, any(lits.size()), nullptr);
  for (unsigned j = rng() % 3; j > 0; --j) {
    std::vector<unsigned> js;
    for (unsigned k = 1 + rng() % 3; k > 0; --k) js.push_back(any(lits.size()));
    aiger_add_justice(a, unsigned(js.size()), js.data(), nullptr);
  }
  for (unsigned f = rng() % 3; f > 0; --f) aiger_add_fairness(a, any(lits.size()), nullptr);
  std::string text;
  EXPECT_TRUE(aiger_write_to_string(a, aiger_ascii_mode, text));
  aiger_reset(a);
  return text;
}

// The safety part of a circuit as ABC reads it: its bad states (or its one
// output when that is the property) and one constraint, the conjunction of
// its constraints, built from variable `next` on. `extra` inputs join the
// circuit's (the inputs that the model adds for its liveness monitors).
aiger* safety_part(aiger* src, const std::vector<int>& extra, unsigned next) {
  aiger* a = aiger_init();
  for (const aiger_symbol& s : src->inputs) aiger_add_input(a, s.lit, nullptr);
  for (int i : extra) aiger_add_input(a, 2 * unsigned(i), nullptr);
  for (const aiger_symbol& s : src->latches) aiger_add_latch(a, s.lit, s.next, s.reset, nullptr);
  for (const aiger_and& g : src->ands) aiger_add_and(a, g.lhs, g.rhs0, g.rhs1);
  if (src->outputs.size() == 1 && src->bad.empty() && src->justice.empty()) {
    aiger_add_bad(a, src->outputs[0].lit, nullptr);
  }
  for (const aiger_symbol& s : src->bad) aiger_add_bad(a, s.lit, nullptr);
  unsigned c = 1;
  for (const aiger_symbol& s : src->constraints) {
    aiger_add_and(a, 2 * next, c, s.lit);
    c = 2 * next++;
  }
  if (!src->constraints.empty()) aiger_add_constraint(a, c, nullptr);
  a->maxvar = std::max(a->maxvar, src->maxvar);
  return a;
}

// A model as a circuit: `inputs` (a superset of the model's, so that a
// reduced model keeps the inputs of the whole one), its latches, one bad
// state per property (all, or the safety ones) and its constraint (also
// when it folded to true, `with_constraint`, to match a circuit that has
// one).
aiger* model_circuit(const Model& m, const std::vector<int>& input_indices, bool safety_only,
                     bool with_constraint = false) {
  aiger* a = aiger_init();
  std::unordered_map<Aig, unsigned> num;
  const Aig t = m.aigmgr()->aig_true();
  auto index = [](Aig v) { return unsigned(int64_t(AigManager::get_node(v)->left)); };
  unsigned next = unsigned(m.next_var());
  brenlox::AigList inputs;
  for (int i : input_indices) inputs.push_back(m.aigmgr()->aig_var(i));
  for (Aig v : inputs) num[v] = 2 * index(v);
  for (Aig v : m.statevars()) num[v] = 2 * index(v);
  num[t] = 1;
  std::vector<Aig> roots;
  for (Aig v : m.statevars()) {
    roots.push_back(m.init_value(v));
    roots.push_back(m.next_value(v));
  }
  for (const Property& p : m.properties()) roots.push_back(p.lit);
  roots.push_back(m.constraint());
  std::vector<Aig> stack;
  for (Aig r : roots) {
    stack.push_back(AigManager::positive(r));
    while (!stack.empty()) {
      const Aig n = stack.back();
      if (num.count(n)) {
        stack.pop_back();
        continue;
      }
      const AigManager::Aig_* node = AigManager::get_node(n);
      EXPECT_NE(node->right, 0u);
      const Aig l = AigManager::positive(node->left), r2 = AigManager::positive(node->right);
      if (!num.count(l) || !num.count(r2)) {
        if (!num.count(l)) stack.push_back(l);
        if (!num.count(r2)) stack.push_back(r2);
        continue;
      }
      num[n] = 2 * next++;
      aiger_add_and(a, num[n], num[l] ^ unsigned(node->left & 1), num[r2] ^ unsigned(node->right & 1));
      stack.pop_back();
    }
  }
  auto T = [&](Aig x) { return num.at(AigManager::positive(x)) ^ unsigned(x & 1); };
  for (Aig v : inputs) aiger_add_input(a, T(v), nullptr);
  for (Aig v : m.statevars()) {
    const Aig init = m.init_value(v);
    aiger_add_latch(a, T(v), T(m.next_value(v)), init == v ? T(v) : T(init), nullptr);
  }
  for (const Property& p : m.properties()) {
    if (!safety_only || p.kind == Property::INVAR) aiger_add_bad(a, T(AigManager::aig_not(p.lit)), nullptr);
  }
  if (m.constraint() != t || with_constraint) aiger_add_constraint(a, T(m.constraint()), nullptr);
  return a;
}

void save(aiger* a, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(aiger_write_to_file(a, aiger_binary_mode, f));
  std::fclose(f);
}

Counts our_counts(aiger* a) {
  Counts c;
  c.inputs = long(a->inputs.size());
  c.outputs = long(a->outputs.size() + a->bad.size() + a->constraints.size());
  c.latches = long(a->latches.size());
  c.ands = long(a->ands.size());
  return c;
}

TEST(AbcOracleTest, RandomCircuitsAgreeWithAbc) {
  if (access(kAbc, X_OK) != 0) GTEST_SKIP() << "berkeley-abc is not installed (scripts/deps.sh)";
  TeldTempDir dir("teld_abc");
  ASSERT_TRUE(dir.made());
  int agreed = 0, total = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 8; ++round, ++total) {
      const std::string text = random_circuit(rng);
      aiger* src = aiger_init();
      ASSERT_EQ(aiger_read_from_string(src, text), nullptr) << text;
      Model m(nullptr);
      ASSERT_TRUE(m.init_from_aiger(src));
      brenlox::Coi coi(&m);
      Model* r = coi.simplify({});

      std::vector<int> input_indices, extra;
      for (Aig v : m.inputs()) input_indices.push_back(int(int64_t(AigManager::get_node(v)->left)));
      extra.assign(input_indices.begin() + long(src->inputs.size()), input_indices.end());
      aiger* orig = safety_part(src, extra, unsigned(m.next_var()));
      aiger* whole_safety = model_circuit(m, input_indices, true, !src->constraints.empty());
      aiger* whole = model_circuit(m, input_indices, false);
      aiger* reduced = model_circuit(*r, input_indices, false);
      save(orig, dir.file("orig.aig"));
      save(whole_safety, dir.file("ws.aig"));
      save(whole, dir.file("whole.aig"));
      save(reduced, dir.file("reduced.aig"));
      const std::string s = dir.str() + "/";
      const bool has_po = !whole->bad.empty() || !whole->constraints.empty();
      bool ok = true;
      if (has_po) {
        // ABC refuses a sequential check of circuits without latches (it
        // drops the latches that nothing reads) and takes the latches from
        // the first circuit: the one with more latches goes first, and a
        // refused check is made again combinationally.
        auto order = [&](aiger* a, const std::string& fa, const std::string& fb) {
          return a->latches.empty() ? s + fb + " " + s + fa : s + fa + " " + s + fb;
        };
        auto check = [&](aiger* a, const std::string& fa, const std::string& fb) {
          const std::string pair = order(a, fa, fb);
          std::string out = run_abc("dsec " + pair);
          if (out.find("no latches") != std::string::npos) {
            // Both sweep to circuits without latches: compared as such.
            const std::string x = a->latches.empty() ? fb : fa, y = a->latches.empty() ? fa : fb;
            out = run_abc("read " + s + x + "; strash; scleanup; write_aiger " + s + "x.aig; read " + s + y +
                          "; strash; scleanup; write_aiger " + s + "y.aig; cec " + s + "x.aig " + s + "y.aig");
          }
          return out;
        };
        // One run of ABC for the whole circuit unless a check was refused.
        std::string out =
            run_abc("dsec " + order(orig, "orig.aig", "ws.aig") + "; dsec " + order(whole, "whole.aig", "reduced.aig") +
                    "; read " + s + "reduced.aig; print_stats");
        if (out.find("no latches") != std::string::npos) {
          out = check(orig, "orig.aig", "ws.aig") + check(whole, "whole.aig", "reduced.aig") +
                run_abc("read " + s + "reduced.aig; print_stats");
        }
        std::size_t proofs = 0;
        for (std::size_t at = out.find("etworks are equivalent"); at != std::string::npos;
             at = out.find("etworks are equivalent", at + 1)) {
          ++proofs;
        }
        EXPECT_EQ(proofs, 2u) << text << out;
        // ABC keeps only the gates its outputs and latches read, hashed as
        // ours are: the reduced model's counts must be ABC's.
        const Counts theirs = abc_counts(out);
        const Counts ours = our_counts(reduced);
        EXPECT_EQ(theirs.inputs, ours.inputs) << text;
        EXPECT_EQ(theirs.outputs, ours.outputs) << text;
        EXPECT_EQ(theirs.latches, ours.latches) << text;
        EXPECT_EQ(theirs.ands, ours.ands) << text;
        ok = proofs == 2 && theirs.inputs == ours.inputs && theirs.outputs == ours.outputs &&
             theirs.latches == ours.latches && theirs.ands == ours.ands;
      }
      agreed += ok ? 1 : 0;
      for (aiger* a : {src, orig, whole_safety, whole, reduced}) aiger_reset(a);
    }
  }
  std::printf("ABC agreed on %d of %d random circuits\n", agreed, total);
  EXPECT_EQ(agreed, total);
}

}  // namespace
