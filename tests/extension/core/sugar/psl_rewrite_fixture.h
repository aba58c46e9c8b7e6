// An environment for the PSL rewritings: the PSL test environment with the
// SERE and suffix memo tables, and helpers that read SEREs and properties
// from text, print nodes as PSL text, and compare meanings with the
// brute-force evaluators of psl_oracle.h.
#ifndef TELD_TESTS_EXTENSION_CORE_SUGAR_PSL_REWRITE_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_SUGAR_PSL_REWRITE_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/parser/psl/psl_fixture.h"
#include "extension/core/sugar/PslSprint.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SuffixRewrite.h"
#include "psl_oracle.h"

class PslRewriteTest : public PslTest {
 protected:
  void SetUp() override {
    PslTest::SetUp();
    sere_memoize_init(env);
    suffix_operator_memoize_init(env);
  }
  void TearDown() override {
    suffix_operator_memoize_quit(env);
    sere_memoize_quit(env);
    PslTest::TearDown();
  }

  // The SERE written inside the outer braces of text ("a ; b" is {a ; b}).
  node_ptr sere(const std::string& text) { return parse("sequence {" + text + "};"); }
  node_ptr prop(const std::string& text) { return parse(text + ";"); }

  // The PSL text of a node (for kinds without one, the prefix form).
  std::string text(node_ptr n) {
    if (n == Nil) return "<null>";
    char* s = nullptr;
    if (reports([&] { s = psl_node_sprint_expr(env, n); })) return sx(n);
    std::string out = s;
    MMfree(s);
    return out;
  }

  // The first word of length up to max_len over the atoms on which the
  // two SEREs differ, "" when they agree on all.
  std::string sere_difference(node_ptr x, node_ptr y, int atoms, int max_len) {
    psl_oracle::SereMatcher m(atom_names(atoms));
    std::string out;
    m.for_each_word({x, y}, 1 << atoms, max_len, [&](const psl_oracle::Word& w, const std::vector<bool>& in) {
      if (in[0] == in[1]) return true;
      out = psl_oracle::word_text(w) + (in[0] ? " matched" : " not matched") + " by " + text(x) + " only, not by " +
            text(y);
      return false;
    });
    return out;
  }

  // The first lasso u v^w (|u| up to max_u, |v| from 1 to max_v) on which
  // the formulas differ at the start.
  std::string lasso_difference(node_ptr x, node_ptr y, int atoms, int max_u, int max_v) {
    const auto us = psl_oracle::all_words(1 << atoms, max_u);
    const auto vs = psl_oracle::all_words(1 << atoms, max_v);
    const std::vector<std::string> names = atom_names(atoms);
    for (const auto& u : us) {
      for (const auto& v : vs) {
        if (v.empty()) continue;
        psl_oracle::LassoEval e(names, u, v);
        const bool in_x = e.holds_at_start(x);
        if (in_x != e.holds_at_start(y)) {
          return psl_oracle::word_text(u) + psl_oracle::word_text(v) + "^w: " + text(x) + (in_x ? " holds" : " fails") +
                 ", " + text(y) + (in_x ? " fails" : " holds");
        }
      }
    }
    return "";
  }

  static std::vector<std::string> atom_names(int atoms) {
    std::vector<std::string> out;
    for (int i = 0; i < atoms; ++i) out.push_back(std::string(1, static_cast<char>('a' + i)));
    return out;
  }
};

#endif
