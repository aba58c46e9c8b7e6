// The expansions of the built-in symbols that carry semantics of their own
// (integer division, chains, bvsmod, reductions, floating-point literals and
// conversions under a rounding mode...), printed and proved equal to the
// SMT-LIB symbol by z3, all in one script.

#include "smt/solver_process.h"
#include "termparser_test_util.h"

#include "smt/terms/smtlibtermprinter.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace zolt {
namespace {

using testutil::TermParserTest;

// Builds terms through the term parser, prints each one back as SMT-LIB text and asks z3 to refute
// that it differs from the symbol it came from. The fixture supplies the printing and the solver
// run; the test gathers pairs, writes one script with a push/pop block for each, and matches
// answer lines to pairs by position. The order of the cases is therefore the order of the output.
// Constants used in a case must be declared in the script text under the same name and sort.
class HandlersOracle : public TermParserTest {
 protected:
  void SetUp() override {
    if (access("/usr/bin/z3", X_OK) != 0) {
      GTEST_SKIP() << "z3 not installed";
    }
  }

  std::string text(const Term_* e) {
    SmtLib2TermPrinter printer(&m, nullptr);
    std::ostringstream out;
    printer.print_atom(out, e, true);
    return out.str();
  }

  static std::string run_z3(const std::string& script) {
    return smt_test::run_solver_text("/usr/bin/z3 -T:60", script);
  }
};

struct Equivalence {
  const char* smtlib;      // the symbol applied, as z3 reads it
  const Term_* expansion;  // what the term parser built for it
  const char* assumption;  // side condition, or null
};

TEST_F(HandlersOracle, ExpansionsAreEquivalentToTheSymbols) {
  const Term_* s4 = cnst("s4", m.get_bv_type(4));
  const Term_* b1 = cnst("b1", m.get_bv_type(1));
  const Term_* e8 = cnst("e8", m.get_bv_type(8));
  const Term_* m23 = cnst("m23", m.get_bv_type(23));
  const Term_* rne = sym("RNE");
  const Term_* tenth = p2.make_number_term("0.1", 10);
  // The 24 counts the hidden leading bit of the significand, so only 23 fraction bits are stored.
  // That is why m23 is 23 bits wide and 1 + 8 + 23 makes 32.
  const IL f32{QNumber(8), QNumber(24)};
  // Division by the variable y needs a side condition because SMT-LIB leaves the value at zero
  // open, so the expansion need not agree with z3 there. Among the literals, bv300 at width 8
  // stands for 300 - 256 = 44, and the fp literal with fraction 1L << 21 is -(1 + 2^21/2^23) =
  // -1.25.
  std::vector<Equivalence> cases = {
      {"(div x y)", app("div", {x, y}), "(not (= y 0))"},
      {"(div x 3)", app("div", {x, n(3)}), nullptr},
      {"(div x (- 3))", app("div", {x, n(-3)}), nullptr},
      {"(mod x (- 3))", app("mod", {x, n(-3)}), nullptr},
      {"(mod x 3)", app("mod", {x, n(3)}), nullptr},
      {"(abs x)", app("abs", {x}), nullptr},
      {"(xor p q r)", app("xor", {p, q, r}), nullptr},
      {"(distinct x y z)", app("distinct", {x, y, z}), nullptr},
      {"(distinct p q r)", app("distinct", {p, q, r}), nullptr},
      {"(=> p q r)", app("=>", {p, q, r}), nullptr},
      {"(= p q r)", app("=", {p, q, r}), nullptr},
      {"(< x y z)", app("<", {x, y, z}), nullptr},
      {"(<= x y z)", app("<=", {x, y, z}), nullptr},
      {"(> x y z)", app(">", {x, y, z}), nullptr},
      {"(>= x y z)", app(">=", {x, y, z}), nullptr},
      {"(ite p q r)", app("ite", {p, q, r}), nullptr},
      {"(- x y z)", app("-", {x, y, z}), nullptr},
      {"(- u)", app("-", {u}), nullptr},
      {"(is_int u)", app("is_int", {u}), nullptr},
      {"(bvsmod s t)", app("bvsmod", {s, t}), nullptr},
      {"(bvsmod s4 #x0)", app("bvsmod", {s4, bv(0, 4)}), nullptr},
      {"(bvredand s)", app("bvredand", {s}), nullptr},
      {"(bvredor s)", app("bvredor", {s}), nullptr},
      {"((_ repeat 5) s4)", idx("repeat", {QNumber(5)}, {s4}), nullptr},
      {"((_ repeat 6) s4)", idx("repeat", {QNumber(6)}, {s4}), nullptr},
      {"(bvxnor s t)", app("bvxnor", {s, t}), nullptr},
      {"(bvnand s t)", app("bvnand", {s, t}), nullptr},
      {"(bvnor s t)", app("bvnor", {s, t}), nullptr},
      {"(bvsgt s t)", app("bvsgt", {s, t}), nullptr},
      {"(bvuge s t)", app("bvuge", {s, t}), nullptr},
      {"(_ bv300 8)", idx("bv300", {QNumber(8)}), nullptr},
      {"(fp #b1 #b01111111 #b01000000000000000000000)", app("fp", {bv(1, 1), bv(127, 8), bv(1L << 21, 23)}), nullptr},
      {"(fp #b0 #b00000000 #b00000000000000000000001)", app("fp", {bv(0, 1), bv(0, 8), bv(1, 23)}), nullptr},
      {"(fp b1 e8 m23)", app("fp", {b1, e8, m23}), nullptr},
      {"((_ to_fp 8 24) RTP 0.1)", idx("to_fp", f32, {sym("RTP"), tenth}), nullptr},
      {"((_ to_fp 8 24) RNE s)", idx("to_fp", f32, {rne, s}), nullptr},
      {"(fp.gt f g)", app("fp.gt", {f, g}), nullptr},
      {"(fp.geq f g)", app("fp.geq", {f, g}), nullptr},
      {"(_ -zero 5 11)", idx("-zero", {QNumber(5), QNumber(11)}), nullptr},
      {"(_ +zero 8 24)", idx("+zero", f32), nullptr},
  };
  // A rational under a rounding-mode variable, checked one mode at a time
  // (z3 answers the disjunction of the modes wrongly). The solver's modes
  // are the four directed ones: SMT-LIB's fifth, RNA, is no value of its sort.
  const std::pair<const char*, const Term_*> rationals[] = {
      {"((_ to_fp 8 24) rm 0.1)", idx("to_fp", f32, {rm, tenth})},
      {"((_ to_fp 8 24) rm (/ 1.0 3.0))", idx("to_fp", f32, {rm, p2.make_number_term("1/3", 10)})},
      {"((_ to_fp 8 24) rm (- 0.1))", idx("to_fp", f32, {rm, app("-", {tenth})})},
  };
  for (const auto& [smtlib, expansion] : rationals) {
    for (const char* mode : {"(= rm RNE)", "(= rm RTZ)", "(= rm RTP)", "(= rm RTN)"}) {
      // The mode equation goes into the assumption field, so each rational gives four cases, each
      // with rm pinned to one value.
      cases.push_back({smtlib, expansion, mode});
    }
  }
  // The declarations precede the first push, so they outlive each pop. The timeout option is in
  // milliseconds and bounds a single check-sat, while the -T:60 argument bounds the whole run in
  // seconds.
  std::string script =
      "(set-logic ALL)\n(set-option :timeout 20000)\n(declare-fun p () Bool)\n(declare-fun q () Bool)\n(declare-fun r "
      "() Bool)\n"
      "(declare-fun x () Int)\n(declare-fun y () Int)\n(declare-fun z () Int)\n(declare-fun u () Real)\n"
      "(declare-fun s () (_ BitVec 8))\n(declare-fun t () (_ BitVec 8))\n(declare-fun s4 () (_ BitVec 4))\n"
      "(declare-fun b1 () (_ BitVec 1))\n(declare-fun e8 () (_ BitVec 8))\n(declare-fun m23 () (_ BitVec 23))\n"
      "(declare-fun f () (_ FloatingPoint 8 24))\n(declare-fun g () (_ FloatingPoint 8 24))\n"
      "(declare-fun rm () RoundingMode)\n";
  for (const Equivalence& e : cases) {
    // Without its own scope a refuted pair would leave a contradiction asserted, and the later
    // checks would then answer unsat whatever their terms were.
    script += "(push 1)\n";
    if (e.assumption) {
      script += std::string("(assert ") + e.assumption + ")\n";
    }
    // unsat here means that no assignment tells the two sides apart. On floating-point terms = is
    // identity and not fp.eq, so a wrong sign on a zero is noticed.
    script += "(assert (not (= " + text(e.expansion) + " " + e.smtlib + ")))\n(check-sat)\n(pop 1)\n";
  }
  std::istringstream answers(run_z3(script));
  std::string line;
  std::size_t i = 0;
  for (; std::getline(answers, line); ++i) {
    // An error message from z3 is also a line of output. Stopping at a surplus line keeps cases[i]
    // below within range.
    ASSERT_LT(i, cases.size()) << line << "\n" << script;
    EXPECT_EQ(line, "unsat") << cases[i].smtlib << " expands to " << text(cases[i].expansion);
  }
  // A run cut short prints fewer lines, and the loop alone would accept that; the count makes the
  // missing answers fail.
  EXPECT_EQ(i, cases.size()) << script;
}

}  // namespace
}  // namespace zolt
