#ifndef ZOLT_REWRITING_FREECODERTEST_H
#define ZOLT_REWRITING_FREECODERTEST_H

// The freeness tests of the free coder, one per family of operators: whether
// an application, given which of its arguments are unconstrained, can take
// every value of its sort.

#include "smt/rewriting/freecoder.h"

namespace zolt {

class BVFreeCoderTest : public FreeCoder::test_fun {
 public:
  BVFreeCoderTest(TermManager* m, FreeCoder* c) : mgr(m), coder(c) {}
  bool operator()(const Term_* term, bool during_coding) override;

  bool check_operand_free(const Term_* t, bool during_coding) const;
  bool check_both_operands_free(const Term_* t, bool during_coding) const;
  bool check_both_operands_free_and_not_equal(const Term_* t, bool during_coding) const;
  bool check_one_operand_free(const Term_* t, bool during_coding) const;
  bool check_one_operand_free_and_not_equal(const Term_* t, bool during_coding) const;
  bool check_bv_lt_operands(const Term_* t, bool during_coding) const;
  bool check_multiplication(const Term_* t, bool during_coding) const;

 private:
  TermManager* mgr;
  FreeCoder* coder;
};

class BoolFreeCoderTest : public FreeCoder::test_fun {
 public:
  BoolFreeCoderTest(TermManager* m, FreeCoder* c) : mgr(m), coder(c) {}
  bool operator()(const Term_* term, bool during_coding) override;

  bool check_operand_free(const Term_* t, bool during_coding) const;
  bool check_both_operands_free(const Term_* t, bool during_coding) const;
  bool check_one_operand_free(const Term_* t, bool during_coding) const;
  bool check_term_ite(const Term_* t, bool during_coding) const;

 private:
  TermManager* mgr;
  FreeCoder* coder;
};

// Array reads and writes are never replaced: model reconstruction has no
// calculator that gives an array or an index a value through them. The
// checks say what a replacement would need once it has.
class ArrayFreeCoderTest : public FreeCoder::test_fun {
 public:
  ArrayFreeCoderTest(TermManager* m, FreeCoder* c) : mgr(m), coder(c) {}
  bool operator()(const Term_* term, bool during_coding) override;

  // read(a, i) takes any value when a is free.
  bool is_read_free(const Term_* t, bool during_coding) const;
  // write(a, i, e) reaches every array only with a and e free (any b is
  // write(b, i, b[i])); a fixed element cannot be steered.
  bool is_write_free(const Term_* t, bool during_coding) const;

 private:
  TermManager* mgr;
  FreeCoder* coder;
};

}  // namespace zolt

#endif
