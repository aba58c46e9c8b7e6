// Random terms of every theory, with shared subterms, quantifiers and
// :named subterms, printed as scripts (print_formula, print_terms) and read
// back into the same term manager: the reader gives the same handles, up to
// the renaming of bound variables, and the same names.

#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/rewriting/stdtermsimplifier.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
namespace {

// Generates random, well-sorted terms over integers, reals, 8-bit vectors, floating point and
// arrays. One method per sort picks an operator and calls the others with depth d - 1, until depth
// 0 yields a leaf from that sort's pool. A fixed seed makes the sequence repeatable, provided the
// draws happen in a fixed order: operands are therefore drawn into locals before the call that
// combines them, since C++ does not fix the order in which function arguments are evaluated. Some
// built terms go back into the pools, so later terms share them.
class RoundTripGen {
 public:
  RoundTripGen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    I = m.get_int_type();
    R = m.get_real_type();
    BV = m.get_bv_type(8);
    FP = m.get_fp_type(5, 10);
    // The name with a space can only be written between bars in SMT-LIB 2, and a negative number
    // has no literal of its own, so these leaves exercise quoting and negation.
    ints = {m.make_constant(m.make_symbol("x", I)), m.make_constant(m.make_symbol("y z", I)), m.make_number(-3)};
    reals = {m.make_constant(m.make_symbol("r", R)), m.make_constant(m.make_symbol("|q|", R))};
    // 200 has its top bit set in 8 bits: the signed operations below see it as 200 - 256 = -56.
    bvs = {m.make_constant(m.make_symbol("s", BV)), m.make_bv_number(200, 8)};
    // 15360 is 15 * 2^10, so as a pattern with 5 exponent and 10 fraction bits it has exponent
    // field 15 and fraction 0, which is 1.0.
    fps = {m.make_constant(m.make_symbol("h", FP)), m.make_fp_bits_number(QNumber(15360), 5, 10)};
    bools = {m.make_constant(m.make_symbol("p", m.get_bool_type()))};
    f = m.make_symbol("f", m.get_function_type({I, R}, I));
    arr = m.make_constant(m.make_symbol("a", m.get_array_type(I, BV)));
  }

  // Draws from 0 to n - 1. n must be at least 1, because for 0 the unsigned bound would wrap round
  // to the largest value.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  // A term of the pool of its sort now and then, so that subterms are
  // shared and the printers bind them.
  const Term_* reuse(std::vector<const Term_*>& pool, const Term_* fresh) {
    // Once the pool has more than four terms, one call in four drops the fresh term and returns an
    // older one. Pooled terms never hold the bound variable free, so they may be returned inside a
    // quantifier too.
    if (pool.size() > 4 && pick(4) == 0) {
      return pool[pick(pool.size())];
    }
    // A term over a bound variable stays inside its quantifier.
    if (!scoped_int) {
      pool.push_back(fresh);
    }
    return fresh;
  }

  const Term_* integer(int d) {
    if (d == 0) {
      // Inside a quantifier about half of the integer leaves are the bound variable; outside, the
      // pool is the only source.
      return scoped_int ? (pick(2) ? scoped_int : ints[pick(ints.size())]) : ints[pick(ints.size())];
    }
    switch (pick(6)) {
      case 0: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return reuse(ints, m.make_plus(draw1, draw2));
      }
      case 1:
        // Elements of a braced list are evaluated from left to right, so these two draws need no
        // locals.
        return reuse(ints, m.make_uninterpreted_function(f, {integer(d - 1), real(d - 1)}));
      case 2: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = integer(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
      case 3:
        return m.make_times(m.make_number(5), integer(d - 1));
      case 4:
        return m.make_floor(real(d - 1));
      default:
        return m.make_int_from_ubv(bitvector(d - 1));
    }
  }

  const Term_* real(int d) {
    if (d == 0) {
      return reals[pick(reals.size())];
    }
    switch (pick(3)) {
      case 0: {
        const auto draw1 = real(d - 1);
        const auto draw2 = integer(d - 1);
        // The sum mixes a real and an integer operand, so printing and reading must agree on how
        // the integer is taken as a real.
        return reuse(reals, m.make_plus(draw1, draw2));
      }
      case 1:
        return m.make_times(m.make_number(-2), real(d - 1));
      default: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = real(d - 1);
        const auto draw3 = real(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
    }
  }

  const Term_* bitvector(int d) {
    if (d == 0) {
      return bvs[pick(bvs.size())];
    }
    switch (pick(5)) {
      case 0: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return reuse(bvs, m.make_bv_add(draw1, draw2));
      }
      case 1: {
        // Bits 5 to 2 and bits 3 to 0 are four bits each, so the concatenation is 8 bits wide
        // again, as the pool's sort demands.
        const auto draw1 = m.make_bv_extract(5, 2, bitvector(d - 1));
        const auto draw2 = m.make_bv_extract(3, 0, bitvector(d - 1));
        return m.make_bv_concat(draw1, draw2);
      }
      case 2: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = bitvector(d - 1);
        // The write always starts from the array constant, so arrays appear only as a write
        // directly under a read.
        const auto draw3 = m.make_array_write(arr, draw1, draw2);
        const auto draw4 = integer(d - 1);
        return m.make_array_read(draw3, draw4);
      }
      case 3: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_rotate_left(3, m.make_bv_xor(draw1, draw2));
      }
      default:
        return m.make_fp_to_ubv(8, m.make_fprounding_zero(), floating(d - 1));
    }
  }

  const Term_* floating(int d) {
    if (d == 0) {
      return fps[pick(fps.size())];
    }
    switch (pick(3)) {
      case 0: {
        const auto draw1 = floating(d - 1);
        const auto draw2 = floating(d - 1);
        return reuse(fps, m.make_fp_mul(m.make_fprounding_even(), draw1, draw2));
      }
      case 1:
        return m.make_fp_neg(floating(d - 1));
      default:
        return m.make_fp_from_sbv(5, 10, m.make_fprounding_plus_inf(), bitvector(d - 1));
    }
  }

  const Term_* boolean(int d) {
    if (d == 0) {
      if (pick(2)) return bools[pick(bools.size())];
      // The second operand is drawn inside the call, after this one has already been fixed.
      const auto draw1 = integer(0);  // drawn before the right side
      return m.make_leq(draw1, integer(0));
    }
    switch (pick(9)) {
      case 0: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return reuse(bools, m.make_and(draw1, draw2));
      }
      case 1: {
        const auto draw1 = m.make_not(boolean(d - 1));
        const auto draw2 = boolean(d - 1);
        return m.make_or(draw1, draw2);
      }
      case 2: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_equal(draw1, draw2);
      }
      case 3: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_slt(draw1, draw2);
      }
      case 4: {
        const auto draw1 = floating(d - 1);
        const auto draw2 = floating(d - 1);
        return m.make_fp_le(draw1, draw2);
      }
      case 5: {
        const auto draw1 = real(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_leq(draw1, draw2);
      }
      case 6: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return m.make_iff(draw1, draw2);
      }
      // Draws 7 and 8 both land here, so two in nine formulas above depth 0 take this branch.
      default: {
        if (!quantifiers) {
          return m.make_not(boolean(d - 1));
        }
        // Quantifiers don't nest in each other: under one, this branch yields a comparison with
        // the bound variable instead. That keeps a single variable in scope and lets the reset
        // below go straight to null.
        if (scoped_int) {
          return m.make_leq(scoped_int, integer(d - 1));
        }
        // A quantifier over an integer variable used in its body.
        const Term_* v = m.make_named_variable("v", I);
        // Has to be set before the body is drawn, so that the leaves can use v and reuse() stops
        // filling the pools.
        scoped_int = v;
        const auto draw1 = m.make_leq(v, integer(d - 1));
        const auto draw2 = boolean(d - 1);
        const Term_* body = m.make_or(draw1, draw2);
        // Cleared once the body is complete; left set, v would turn up free in later terms and
        // pooling would stay off.
        scoped_int = nullptr;
        return pick(2) ? m.make_forall(v, body) : m.make_exists(v, body);
      }
    }
  }

  TermManager& m;
  std::mt19937 rng;
  const Type* I;
  const Type* R;
  const Type* BV;
  const Type* FP;
  std::vector<const Term_*> ints, reals, bvs, fps, bools;
  const Symbol* f;
  const Term_* arr;
  // Null outside a quantifier. It serves both as an extra integer leaf and as the switch that
  // turns pooling off.
  const Term_* scoped_int = nullptr;
  // Turned off by the test that compares handles directly, where a renamed bound variable would
  // count as a difference.
  bool quantifiers = true;
};

// a and b are equal up to a consistent renaming of bound variables.
bool roundtrip_alpha_eq(TermManager& m, const Term_* a, const Term_* b,
                        std::vector<std::pair<const Term_*, const Term_*>>& bound) {
  if (a == b) {
    return true;
  }
  if (a->get_arity() == 0 || b->get_arity() == 0) {
    // Searches from the innermost binding, so an inner variable hides an outer one. The first pair
    // that matches on either side decides: with pairs (v, v1) and then (v, v2), v against v1 is
    // unequal, because v now belongs to v2.
    for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
      if (it->first == a || it->second == b) {
        return it->first == a && it->second == b;
      }
    }
    // Differing leaves that are not bound on either side are different constants or numbers.
    return false;
  }
  // Ordinary symbols must be identical, while two quantifier symbols need only the same tag:
  // forall matches forall, never exists.
  if (a->get_symbol() != b->get_symbol() &&
      !(m.is_quantifier(a->get_symbol(), nullptr) && m.get_tag(a->get_symbol()) == m.get_tag(b->get_symbol()))) {
    return false;
  }
  if (a->get_arity() != b->get_arity()) {
    return false;
  }
  if (m.is_quantifier(a->get_symbol(), nullptr)) {
    bound.emplace_back((*a)[0], (*b)[0]);
    // The result is stored instead of returned at once, so the binding is popped on failure as
    // well. Variables of different types fail before the bodies are compared.
    bool same = (*a)[0]->get_symbol()->get_output_type() == (*b)[0]->get_symbol()->get_output_type() &&
                roundtrip_alpha_eq(m, (*a)[1], (*b)[1], bound);
    bound.pop_back();
    return same;
  }
  for (std::size_t i = 0; i < a->get_arity(); ++i) {
    if (!roundtrip_alpha_eq(m, (*a)[i], (*b)[i], bound)) {
      return false;
    }
  }
  return true;
}

class SmtLib2RoundTrip : public ::testing::Test {
 protected:
  SmtLib2RoundTrip() { m.set_forbid_bool_arguments(false); }

  void expect_same(const Term_* want, const Term_* got, const std::string& text) {
    std::vector<std::pair<const Term_*, const Term_*>> bound;
    EXPECT_TRUE(roundtrip_alpha_eq(m, want, got, bound)) << want->to_str() << "\n" << got->to_str() << "\n" << text;
  }

  // Walks the term with an explicit work list and stops at the first quantifier found.
  bool has_quantifier(const Term_* t) {
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (m.is_quantifier(u->get_symbol(), nullptr)) {
        return true;
      }
      todo.insert(todo.end(), u->begin(), u->end());
    }
    return false;
  }

  TermManager m;
};

TEST_F(SmtLib2RoundTrip, PrintedFormulasReadBack) {
  // One generator serves all rounds, so its pools grow and later formulas share more subterms.
  RoundTripGen gen(m, 11);
  for (int k = 0; k < 40; ++k) {
    // The depth cycles through 1, 2, 3 and 4.
    const Term_* t = gen.boolean(1 + k % 4);
    // Shared subterms as defines, then as lets.
    for (bool defines : {true, false}) {
      if (!defines && has_quantifier(t)) {
        continue;  // the let form is written for quantifier-free formulas only
      }
      std::ostringstream out;
      SmtLib2TermPrinter(&m, nullptr, "ALL", "unknown", defines).print_formula(out, t);
      // Each script gets a new reader, so names defined by one script can't clash with those of
      // the next.
      SmtLib2Parser reader(&m, false);
      std::istringstream in(out.str());
      const Term_* back = nullptr;
      try {
        back = reader.parse(in);
      } catch (const Exception& e) {
        ADD_FAILURE() << e.get_msg() << "\n" << out.str();
        // The result is still null here, and expect_same() would dereference it.
        continue;
      }
      expect_same(t, back, out.str());
      EXPECT_EQ(reader.get_logic(), "ALL");
    }
  }
}

TEST_F(SmtLib2RoundTrip, SimplifiedTermsWithFractionsReadBack) {
  // As a solver instance builds terms: the construction-time simplifier
  // folds the printed fractions, such as (/ 3 4), back into numbers.
  StdTermSimplifier simplifier(&m);
  // The simplifier is declared ahead of both switches, so it outlives them when the scope ends.
  // They must be active before the generator builds its first term, or the terms would differ from
  // those the reader builds.
  TermManager::SimplifierSwitch with_simplifier(m, &simplifier);
  TermManager::SimplifySwitch simplifying(m, true);
  RoundTripGen gen(m, 3);
  gen.quantifiers = false;
  gen.reals.push_back(m.make_number(QNumber(3, 4)));
  gen.reals.push_back(m.make_number(QNumber(-7, 2)));
  for (int k = 0; k < 20; ++k) {
    const Term_* t = gen.boolean(1 + k % 4);
    std::ostringstream out;
    SmtLib2TermPrinter(&m, nullptr).print_formula(out, t);
    SmtLib2Parser reader(&m, false);
    std::istringstream in(out.str());
    // Without quantifiers there is nothing to rename, so the handle itself must come back.
    EXPECT_EQ(reader.parse(in), t) << out.str();
  }
}

TEST_F(SmtLib2RoundTrip, PrintedTermListsKeepTheirNames) {
  RoundTripGen gen(m, 5);
  for (int k = 0; k < 10; ++k) {
    // The five terms have five different sorts and so are distinct keys in the annotation map;
    // each gets exactly one name, n0 to n4.
    std::vector<const Term_*> terms = {gen.boolean(3), gen.integer(2), gen.bitvector(2), gen.floating(2), gen.real(1)};
    SmtLibTermPrinter::Annotations notes;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      notes[terms[i]].push_back({"named", "n" + std::to_string(i)});
    }
    std::ostringstream out;
    SmtLib2TermPrinter(&m, nullptr, "", "", true, &notes).print_terms(out, terms);
    // Recording must be on, since parse_named() gives an empty list without it.
    SmtLib2Parser reader(&m, true);
    std::istringstream in(out.str());
    SmtLib2Parser::NamedTermList named;
    try {
      named = reader.parse_named(in);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.get_msg() << "\n" << out.str();
      continue;
    }
    ASSERT_EQ(named.size(), terms.size()) << out.str();
    for (const auto& n : named) {
      // The index is taken from the name, "n3" giving 3, so the check doesn't depend on the order
      // in which the reader lists the terms.
      const std::size_t i = std::stoul(n.name.substr(1));
      ASSERT_LT(i, terms.size());
      expect_same(terms[i], n.term, out.str());
      // The annotation is kept with the term it names.
      const auto* attrs = reader.get_annotations(n.term);
      ASSERT_NE(attrs, nullptr);
      // The key is printed from "named" but comes back with its colon.
      EXPECT_EQ(attrs->back(), std::make_pair(std::string(":named"), n.name));
    }
  }
}

}  // namespace
}  // namespace zolt
