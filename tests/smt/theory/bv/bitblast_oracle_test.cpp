// The bit-blasted operators against the term manager's constant folding:
// one table of operators, each checked in the three bit-blast modes (clauses
// directly; through an AIG with Tseitin or cut-based conversion) for every
// input of widths 1 to 5 and for random inputs of widths up to 64. The
// engine must give the output exactly the folded value under each input,
// and blasting the application to numerals must fold to that value with no
// variable and no clause.

#include "smt/theory/bv/bitblast_test_util.h"

#include <sstream>

namespace zolt::bvtest {
namespace {

using Args = std::vector<const Term_*>;

std::vector<unsigned> same(unsigned w, unsigned n) { return std::vector<unsigned>(n, w); }

// Amounts below, at and past the width (all of them for small widths).
std::vector<unsigned> amounts(unsigned w, unsigned limit) {
  if (w <= 5) {
    std::vector<unsigned> r;
    for (unsigned k = 0; k <= limit; ++k) {
      r.push_back(k);
    }
    return r;
  }
  return {0, 1, w / 2, w - 1, w, w + 1, limit};
}

// Extraction bounds msb * 128 + lsb.
std::vector<unsigned> extract_bounds(unsigned w) {
  std::vector<unsigned> r;
  for (unsigned msb = 0; msb < w; ++msb) {
    for (unsigned lsb = 0; lsb <= msb; ++lsb) {
      if (w <= 5 || lsb == 0 || msb == w - 1 || msb == lsb) {
        r.push_back(msb * 128 + lsb);
      }
    }
  }
  return r;
}

std::vector<OpCase> op_table() {
  auto binary = [](unsigned w, unsigned) { return same(w, 2); };
  auto unary = [](unsigned w, unsigned) { return same(w, 1); };
  auto no_param = [](unsigned) { return std::vector<unsigned>{0}; };
  auto boolean = [](unsigned n) { return [n](unsigned, unsigned) { return same(0, n); }; };
  auto shift_amounts = [](unsigned w) {
    // Numeral amounts fit the word: at most 2^w - 1.
    std::vector<unsigned> r;
    for (unsigned k : amounts(w, 2 * w + 1)) {
      if (w >= 32 || k < (1u << w)) {
        r.push_back(k);
      }
    }
    return r;
  };
  // Constant first factors: every value up to width 4, else zero, one,
  // powers of two, all ones within 31 bits and an odd mixture.
  auto factors = [](unsigned w) {
    std::vector<unsigned> r;
    if (w <= 4) {
      for (unsigned k = 0; k < (1u << w); ++k) {
        r.push_back(k);
      }
      return r;
    }
    const unsigned top = w > 31 ? 31 : w;
    return std::vector<unsigned>{0,
                                 1,
                                 2,
                                 3,
                                 1u << (top - 1),
                                 (1u << (top - 1)) - 1 + (1u << (top - 1)),
                                 0x2du & ((1u << (top - 1)) - 1 + (1u << (top - 1)))};
  };
  auto by_numeral = [](const Term_* (TermManager::*op)(const Term_*, const Term_*)) {
    return [op](TermManager& m, const Args& a, unsigned w, unsigned k) {
      return (m.*op)(a[0], m.make_bv_number(static_cast<int>(k), w));
    };
  };
  return {
      {"bvnot", unary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_not(a[0]); }},
      {"bvand", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_and(a[0], a[1]); }},
      {"bvor", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_or(a[0], a[1]); }},
      {"bvxor", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_xor(a[0], a[1]); }},
      {"bvcomp", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_comp(a[0], a[1]); }},
      {"equal", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_equal(a[0], a[1]); }},
      {"bvshl", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_lshl(a[0], a[1]); }},
      {"bvlshr", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_lshr(a[0], a[1]); }},
      {"bvashr", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_ashr(a[0], a[1]); }},
      {"bvshl_numeral", unary, by_numeral(&TermManager::make_bv_lshl), shift_amounts},
      {"bvlshr_numeral", unary, by_numeral(&TermManager::make_bv_lshr), shift_amounts},
      {"bvashr_numeral", unary, by_numeral(&TermManager::make_bv_ashr), shift_amounts},
      {"rotate_left", unary,
       [](TermManager& m, const Args& a, unsigned, unsigned k) { return m.make_bv_rotate_left(k, a[0]); },
       [](unsigned w) { return amounts(w, 2 * w + 1); }},
      {"rotate_right", unary,
       [](TermManager& m, const Args& a, unsigned, unsigned k) { return m.make_bv_rotate_right(k, a[0]); },
       [](unsigned w) { return amounts(w, 2 * w + 1); }},
      {"extract", unary,
       [](TermManager& m, const Args& a, unsigned, unsigned k) { return m.make_bv_extract(k / 128, k % 128, a[0]); },
       extract_bounds},
      {"concat",
       [](unsigned w, unsigned k) {
         return std::vector<unsigned>{w, k};
       },
       [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_concat(a[0], a[1]); },
       [](unsigned) {
         return std::vector<unsigned>{1, 2, 3};
       }},
      {"zero_extend", unary,
       [](TermManager& m, const Args& a, unsigned, unsigned k) { return m.make_bv_zero_extend(k, a[0]); },
       [](unsigned) {
         return std::vector<unsigned>{0, 1, 3};
       }},
      {"sign_extend", unary,
       [](TermManager& m, const Args& a, unsigned, unsigned k) { return m.make_bv_sign_extend(k, a[0]); },
       [](unsigned) {
         return std::vector<unsigned>{0, 1, 3};
       }},
      {"bvult", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_ult(a[0], a[1]); }},
      {"bvslt", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_slt(a[0], a[1]); }},
      {"bvule", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_ule(a[0], a[1]); }},
      {"bvsle", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_sle(a[0], a[1]); }},
      {"bvneg", unary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_neg(a[0]); }},
      {"bvadd", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_add(a[0], a[1]); }},
      {"bvsub", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_sub(a[0], a[1]); }},
      {"bvmul", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_mul(a[0], a[1]); },
       no_param, 64, nullptr, true},
      {"bvmul_numeral", unary,
       [](TermManager& m, const Args& a, unsigned w, unsigned k) {
         return m.make_bv_mul(m.make_bv_number(static_cast<int>(k), w), a[0]);
       },
       factors, 64, nullptr, true},
      // Division by zero as SMT-LIB 2.6 has it: the quotient all ones (1
      // for a negative signed dividend), the remainder the dividend.
      {"bvudiv", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_udiv(a[0], a[1]); },
       no_param, 64, [](uint64_t, unsigned w) { return low_bits(w); }, true},
      {"bvsdiv", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_sdiv(a[0], a[1]); },
       no_param, 64, [](uint64_t x, unsigned w) { return (x >> (w - 1)) & 1 ? uint64_t(1) : low_bits(w); }, true},
      {"bvurem", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_urem(a[0], a[1]); },
       no_param, 64, [](uint64_t x, unsigned) { return x; }, true},
      {"bvsrem", binary, [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_bv_srem(a[0], a[1]); },
       no_param, 64, [](uint64_t x, unsigned) { return x; }, true},
      {"and", boolean(2), [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_and(a[0], a[1]); },
       no_param, 1},
      {"or", boolean(2), [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_or(a[0], a[1]); },
       no_param, 1},
      {"not", boolean(1), [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_not(a[0]); }, no_param,
       1},
      {"iff", boolean(2), [](TermManager& m, const Args& a, unsigned, unsigned) { return m.make_iff(a[0], a[1]); },
       no_param, 1},
  };
}

class OperatorOracle : public BitBlastFixture, public ::testing::WithParamInterface<std::tuple<OpCase, int>> {
 protected:
  const OpCase& op() const { return std::get<0>(GetParam()); }
  int mode() const { return std::get<1>(GetParam()); }

  // The words of the application and of its inputs: read from the word
  // clausifier's cache in mode 0; in the AIG modes the cone is converted
  // and fresh literals equal to the bits stand for each word.
  void words_of(const Term_* app, const Args& vars, Word& out, std::vector<Word>& inputs) {
    inputs.clear();
    if (mode() == 0) {
      wc->bit_blast(app, sink.get());
      EXPECT_TRUE(wc->get_bits(app, out));
      for (const Term_* v : vars) {
        inputs.emplace_back();
        EXPECT_TRUE(wc->get_bits(v, inputs.back()));
      }
      return;
    }
    aig->bit_blast_term(app);
    EXPECT_TRUE(aig->make_bits(app, out, sink.get()));
    for (const Term_* v : vars) {
      inputs.emplace_back();
      EXPECT_TRUE(aig->make_bits(v, inputs.back(), sink.get()));
    }
  }

  // The application of the case's operator to fresh variables, blasted
  // into a fresh engine; the inputs' words in inputs.
  const Term_* blast_case(unsigned w, unsigned k, std::vector<Word>& inputs, std::vector<unsigned>& widths) {
    reset_engine(mode());
    widths = op().arg_widths(w, k);
    Args vars;
    for (unsigned aw : widths) {
      std::ostringstream name;
      name << "v" << fresh_++;
      vars.push_back(var(name.str(), aw));
    }
    const Term_* app = op().make(m, vars, w, k);
    words_of(app, vars, out_, inputs);
    return app;
  }

  // The application to numerals blasted apart: it must fold to the
  // expected word without a fresh literal or a clause.
  void expect_folds(unsigned w, unsigned k, const std::vector<uint64_t>& values, const std::vector<unsigned>& widths,
                    uint64_t expected, const std::string& what) {
    Args args;
    for (std::size_t i = 0; i < values.size(); ++i) {
      args.push_back(constant(values[i], widths[i]));
    }
    const Term_* app = op().make(m, args, w, k);
    RecordingSink rec;
    Word out;
    if (mode() == 0) {
      bv::WordClausifier fresh(&m, &cfg.theory.bv);
      fresh.bit_blast(app, &rec);
      ASSERT_TRUE(fresh.get_bits(app, out));
    } else {
      // Nothing is written while blasting into the graph: the list itself
      // must be made of the constant node.
      bv::AigWordClausifier fresh(&m, &cfg.theory.bv);
      for (bv::AigWordClausifier::Aig a : *fresh.bit_blast_term(app)) {
        ASSERT_TRUE(a == fresh.get_aig_manager().aig_true() || a == fresh.get_aig_manager().aig_false()) << what;
        out.push_back(a == fresh.get_aig_manager().aig_true() ? l_true : l_false);
      }
    }
    EXPECT_EQ(rec.next_lit, 2) << what;
    EXPECT_TRUE(rec.clauses.empty()) << what;
    uint64_t v = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i].is_constant()) << what;
      v |= uint64_t(out[i] == l_true) << i;
    }
    EXPECT_EQ(v, expected) << what;
  }

  void check(unsigned w, unsigned k, const std::vector<uint64_t>& values, const Term_* app,
             const std::vector<Word>& inputs, const std::vector<unsigned>& widths) {
    std::ostringstream text;
    text << op().name << " mode=" << mode() << " w=" << w << " k=" << k << " in:";
    for (uint64_t v : values) {
      text << " " << v;
    }
    const std::string what = text.str();
    const uint64_t expected =
        op().by_zero && values.size() == 2 && values[1] == 0 ? op().by_zero(values[0], w) : fold(app, values, widths);
    std::vector<dpll::Lit> assumptions;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      fix(inputs[i], values[i], assumptions);
    }
    expect_only_value(out_, expected, assumptions, what);
    expect_folds(w, k, values, widths, expected, what);
  }

  // What the folding of app makes of the inputs: app's arguments are the
  // variables in order, or numerals that stay.
  uint64_t fold(const Term_* app, const std::vector<uint64_t>& values, const std::vector<unsigned>& widths) {
    Args args;
    std::size_t next = 0;
    for (const Term_* a : *app) {
      if (m.is_number(a->get_symbol())) {
        args.push_back(a);
      } else {
        args.push_back(constant(values[next], widths[next]));
        ++next;
      }
    }
    TermManager::SimplifySwitch on(m, true);
    return value_of(m.make_term(app->get_symbol(), args));
  }

  int fresh_ = 0;
  Word out_;  // the application's word from the last blast_case
};

TEST_P(OperatorOracle, EveryInputOfSmallWidths) {
  const OpCase& c = op();
  for (unsigned w = 1; w <= std::min(5u, c.max_width); ++w) {
    for (unsigned k : c.params(w)) {
      std::vector<Word> inputs;
      std::vector<unsigned> widths;
      const Term_* app = blast_case(w, k, inputs, widths);
      unsigned bits = 0;
      for (unsigned aw : widths) {
        bits += aw == 0 ? 1 : aw;
      }
      for (uint64_t all = 0; all < (uint64_t(1) << bits); ++all) {
        std::vector<uint64_t> values;
        unsigned at = 0;
        for (unsigned aw : widths) {
          unsigned n = aw == 0 ? 1 : aw;
          values.push_back((all >> at) & low_bits(n));
          at += n;
        }
        check(w, k, values, app, inputs, widths);
        if (HasFatalFailure() || HasNonfatalFailure()) {
          return;
        }
      }
    }
  }
}

TEST_P(OperatorOracle, RandomInputsOfWidthsUpTo64) {
  const OpCase& c = op();
  if (c.max_width < 6) {
    return;  // the Boolean connectives have no width to vary
  }
  std::mt19937_64 rng(std::hash<std::string>()(c.name));
  // Products and quotients grow with the square of the width: fewer widths
  // keep them within a few seconds.
  const std::vector<unsigned> all_widths{6u, 17u, 32u, 33u, 63u, 64u, static_cast<unsigned>(6 + rng() % 59)};
  const std::vector<unsigned> few_widths{8u, static_cast<unsigned>(9 + rng() % 55), 64u};
  for (unsigned w : c.quadratic ? few_widths : all_widths) {
    auto params = c.params(w);
    const unsigned k = params[rng() % params.size()];
    std::vector<Word> inputs;
    std::vector<unsigned> widths;
    const Term_* app = blast_case(w, k, inputs, widths);
    if (out_.size() > 64) {
      // Values are read as 64-bit numbers: narrow the arguments instead.
      w -= static_cast<unsigned>(out_.size() - 64);
      app = blast_case(w, k, inputs, widths);
    }
    for (int round = 0; round < (c.quadratic ? 2 : 4); ++round) {
      std::vector<uint64_t> values;
      for (unsigned aw : widths) {
        uint64_t v = rng();
        // Small values as well, so that shift amounts fall below the width.
        values.push_back((round % 2 ? v % 80 : v) & low_bits(aw));
      }
      check(w, k, values, app, inputs, widths);
      if (HasFatalFailure() || HasNonfatalFailure()) {
        return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitBlasters, OperatorOracle,
                         ::testing::Combine(::testing::ValuesIn(op_table()), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<OpCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zolt::bvtest
