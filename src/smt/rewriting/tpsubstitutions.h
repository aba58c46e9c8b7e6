#ifndef ZOLT_PREPROCESSING_TPSUBSTITUTIONS_H
#define ZOLT_PREPROCESSING_TPSUBSTITUTIONS_H

// The substitution rules of the top-level propagator: each tells whether an
// atom defines a variable, and by which value.

#include "smt/rewriting/toplevelpropagator.h"

#include <string>
#include <vector>

namespace zolt {
namespace tpsubst {

using subst_check_fun = ToplevelPropagator::subst_check_fun;

// x = t or t = x: x := t.
class EqSubst : public subst_check_fun {
 public:
  explicit EqSubst(bool values_only = false) : values_only_(values_only) {}
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var, const Term_** value,
                  bool* keep) override;
  std::string get_signature() override { return "EqSubst"; }
  // Numerals, enumeration values, and arrays built of constant arrays,
  // writes and numerals only.
  bool is_value(TermManager* m, const Term_* t);

 private:
  bool accept(ToplevelPropagator* p, TermManager* m, const Term_* cand, const Term_* other);

  bool values_only_;
  std::vector<bool> visit_marks_;
};

// A linear equation solved for a variable of coefficient 1 or -1.
class RatPolyEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  bool is_expensive() const override { return true; }
  std::string get_signature() override { return "RatPolyEqSubst"; }

 private:
  std::vector<const Term_*> work_stack_;
};

// p iff q: the variable side := the other side.
class IffSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "IffSubst"; }
};

// not (p iff q): the variable side := not the other side.
class NotIffSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "NotIffSubst"; }
};

// p: p := true.
class BoolConstSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "BoolConstSubst"; }
};

// not p: p := false.
class NegBoolConstSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "NegBoolConstSubst"; }
};

// (zero_extend x) = c: x := the low bits of c.
class BVZextEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "BVZextEqSubst"; }
};

// (sign_extend x) = c: x := the low bits of c.
class BVSextEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "BVSextEqSubst"; }
};

// (extract hi lo x) = c: x := c between fresh parts for the other bits.
class BVSelectEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "BVSelectEqSubst"; }

 private:
  const Term_* fresh_part(TermManager* m, const std::string& name, unsigned long width);

  // The parts this rule made, by the name it asked for: a symbol of that
  // name that the rule did not make belongs to someone else.
  hsh::HashMap<std::string, const Symbol*> parts_;
};

// not (x = c) over 1-bit vectors: x := the other value.
class BVDiseqOneSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  std::string get_signature() override { return "BVDiseqOneSubst"; }
};

// (select A i) = t with i a numeral: the read := t, keeping the equation.
class ArrayReadEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var, const Term_** value,
                  bool* keep) override;
  std::string get_signature() override { return "ArrayReadEqSubst"; }
};

// Registers the ten standard rules (all but ArrayReadEqSubst).
void register_standard_substitutions(ToplevelPropagator* p);

}  // namespace tpsubst
}  // namespace zolt

#endif
