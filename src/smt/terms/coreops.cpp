// Boolean, arithmetic, transcendental, equality, if-then-else and quantifier
// operators of the term manager.

#include "smt/terms/termmanager.h"
#include "smt/terms/opsutil.h"

namespace zolt {

namespace {

// Compares output types by pointer. One operand that is not Int makes the result false, so a sum
// of an Int and a Real term is built with the rational symbol.
bool both_int(const TermManager& m, const Term_* a, const Term_* b) {
  return a->get_symbol()->get_output_type() == m.get_int_type() &&
         b->get_symbol()->get_output_type() == m.get_int_type();
}

}  // namespace

// ------------------------------------------------------------------- Boolean

const Term_* TermManager::make_and(const Term_* a, const Term_* b) { return make_bin(and_symbol_, a, b, "make_and"); }

const Term_* TermManager::make_or(const Term_* a, const Term_* b) { return make_bin(or_symbol_, a, b, "make_or"); }

const Term_* TermManager::make_iff(const Term_* a, const Term_* b) { return make_bin(iff_symbol_, a, b, "make_iff"); }

namespace {

using ops::make_unary;

}  // namespace

// The unary operators lend argument_scratch, the list shared by the manager's operators, so its
// contents do not last from one operator to the next.
const Term_* TermManager::make_not(const Term_* a) {
  return make_unary(*this, argument_scratch, not_symbol_, a, "make_not");
}

// ---------------------------------------------------------------- arithmetic

const Term_* TermManager::make_plus(const Term_* a, const Term_* b) {
  return make_bin(both_int(*this, a, b) ? int_plus_symbol_ : rat_plus_symbol_, a, b, "make_plus");
}

// The operands alone pick the symbol: two Int factors give int_times_symbol_, any other pair
// rat_times_symbol_.
const Term_* TermManager::make_times(const Term_* a, const Term_* b) {
  return make_bin(both_int(*this, a, b) ? int_times_symbol_ : rat_times_symbol_, a, b, "make_times");
}

const Term_* TermManager::make_leq(const Term_* a, const Term_* b) {
  return make_bin(both_int(*this, a, b) ? int_leq_symbol_ : rat_leq_symbol_, a, b, "make_leq");
}

// Division has no integer variant: two Int operands also get rat_divide_symbol_, whereas
// make_times would switch to the Int symbol for them.
const Term_* TermManager::make_divide(const Term_* a, const Term_* b) {
  return make_bin(rat_divide_symbol_, a, b, "make_divide");
}

const Term_* TermManager::make_floor(const Term_* a) {
  return make_unary(*this, argument_scratch, floor_symbol_, a, "make_floor");
}

const Term_* TermManager::make_exp(const Term_* a) {
  return make_unary(*this, argument_scratch, exp_symbol_, a, "make_exp");
}

const Term_* TermManager::make_sin(const Term_* a) {
  return make_unary(*this, argument_scratch, sin_symbol_, a, "make_sin");
}

const Term_* TermManager::make_log(const Term_* a) {
  return make_unary(*this, argument_scratch, log_symbol_, a, "make_log");
}

const Term_* TermManager::make_asin(const Term_* a) {
  return make_unary(*this, argument_scratch, asin_symbol_, a, "make_asin");
}

const Term_* TermManager::make_pow(const Term_* a, const Term_* b) { return make_bin(pow_symbol_, a, b, "make_pow"); }

// Pi takes no arguments, but argument_scratch can still hold the operands of an earlier operator.
// Without the clear they would be passed on as arguments of pi.
const Term_* TermManager::make_pi() {
  argument_scratch.clear();
  return make_term(pi_symbol_, argument_scratch);
}

// ------------------------------------------------------- per-type symbols

std::string TermManager::type_part(const Type* t) const {
  // Real is spelled "rat" in symbol names, so equality over Real is called =_rat and its
  // if-then-else ite_rat. Types other than Real and Int use their printed form.
  if (t == real_type_) {
    return "rat";
  }
  if (t == int_type_) {
    return "int";
  }
  return t->to_str();
}

namespace {

// The numeric branch or side type of two arguments: Int when both are Int,
// else Real; a non-numeric first side decides alone.
const Type* joined_type(const TermManager& m, const Term_* a, const Term_* b, bool* numeric) {
  // Only a's type decides whether the pair counts as numeric. The pointer test beside the subtype
  // test accepts Real itself, however is_subtype treats a type compared with itself.
  const Type* A = a->get_symbol()->get_output_type();
  *numeric = m.get_type_universe()->is_subtype(A, m.get_real_type()) || A == m.get_real_type();
  if (!*numeric) {
    return A;
  }
  return both_int(m, a, b) ? m.get_int_type() : m.get_real_type();
}

}  // namespace

const Term_* TermManager::make_equal(const Term_* a, const Term_* b) {
  bool numeric = false;
  const Type* t = joined_type(*this, a, b, &numeric);
  const Symbol* s = nullptr;
  // Numeric sides use the two ready-made symbols and bypass the per-type cache. Other types go
  // through make_equality_symbol, which throws when the first side is Boolean; make_iff serves
  // that case.
  if (numeric) {
    s = t == int_type_ ? int_equal_symbol_ : rat_equal_symbol_;
  } else {
    s = make_equality_symbol(t);
  }
  argument_scratch.clear();
  argument_scratch.push_back(a);
  argument_scratch.push_back(b);
  context_name_ = "make_equal";
  return make_term(s, argument_scratch);
}

// Returns the one equality symbol of t, creating it on the first request. Later calls find it in
// equality_by_type_, so a name such as =_rat is registered once by this method.
const Symbol* TermManager::make_equality_symbol(const Type* t) {
  if (t == bool_type_) {
    throw error("Equality arguments can't be Boolean");
  }
  auto it = equality_by_type_.find(t);
  if (it != equality_by_type_.end()) {
    return it->second;
  }
  std::string name = "=_" + type_part(t);
  const Symbol* s = add_interpreted_symbol(name.c_str(), make_function_type_scratch({t, t}, bool_type_), SymbolTag::EQ);
  // Both containers must be updated together: the set is what is_equality consults, the map is
  // what the next request for t consults.
  equality_symbols_.insert(s);
  equality_by_type_[t] = s;
  return s;
}

// The branches fix the type, not the condition: an Int and a Real branch join to Real and use
// ite_rat. Boolean branches end in the error of make_term_ite_symbol.
const Term_* TermManager::make_term_ite(const Term_* c, const Term_* t, const Term_* e) {
  bool numeric = false;
  const Type* bt = joined_type(*this, t, e, &numeric);
  const Symbol* s = make_term_ite_symbol(bt);
  // The arguments go in only now, because make_term_ite_symbol may build a function type in the
  // shared scratch lists.
  argument_scratch.clear();
  argument_scratch.push_back(c);
  argument_scratch.push_back(t);
  argument_scratch.push_back(e);
  context_name_ = "make_term_ite";
  return make_term(s, argument_scratch);
}

const Symbol* TermManager::make_term_ite_symbol(const Type* t) {
  if (t == bool_type_) {
    throw error("Term-ITE arguments can't be Boolean");
  }
  auto it = ite_by_type_.find(t);
  if (it != ite_by_type_.end()) {
    return it->second;
  }
  std::string name = "ite_" + type_part(t);
  const Symbol* s =
      add_interpreted_symbol(name.c_str(), make_function_type_scratch({bool_type_, t, t}, t), SymbolTag::ITE);
  // The set serves is_term_ite and the map serves the lookup above, so a new symbol has to enter
  // both.
  ite_symbols_.insert(s);
  ite_by_type_[t] = s;
  return s;
}

const Term_* TermManager::make_forall(const Term_* var, const Term_* body) {
  context_name_ = "make_forall";
  return make_quantifier(SymbolTag::FORALL, var, body);
}

const Term_* TermManager::make_exists(const Term_* var, const Term_* body) {
  context_name_ = "make_exists";
  return make_quantifier(SymbolTag::EXISTS, var, body);
}

const Term_* TermManager::make_quantifier(SymbolTag::tag kind, const Term_* var, const Term_* body) {
  if (!is_variable(var->get_symbol())) {
    // The caller has already set the context name to make_forall or make_exists. It is reset here
    // so that it does not outlive the failed call.
    context_name_ = "";
    throw error("type error. term " + var->to_shallow_str() + " is not a variable");
  }
  // Making the symbol may not touch the context name, but it does reuse the
  // scratch lists: fill the arguments afterwards.
  const Symbol* s = make_quantifier_symbol(kind, var->get_symbol()->get_output_type());
  argument_scratch.clear();
  argument_scratch.push_back(var);
  argument_scratch.push_back(body);
  return make_term(s, argument_scratch);
}

const Symbol* TermManager::make_forall_symbol(const Type* t) { return make_quantifier_symbol(SymbolTag::FORALL, t); }

const Symbol* TermManager::make_exists_symbol(const Type* t) { return make_quantifier_symbol(SymbolTag::EXISTS, t); }

// Serves both quantifiers, with separate caches for each. A kind other than FORALL is handled as
// EXISTS. The symbol maps a variable of type t and a Boolean body to a Boolean.
const Symbol* TermManager::make_quantifier_symbol(SymbolTag::tag kind, const Type* t) {
  bool universal = kind == SymbolTag::FORALL;
  auto& by_type = universal ? forall_by_type_ : exists_by_type_;
  auto it = by_type.find(t);
  if (it != by_type.end()) {
    return it->second;
  }
  std::string name = (universal ? "forall_" : "exists_") + type_part(t);
  const Symbol* s = add_interpreted_symbol(name.c_str(), make_function_type_scratch({t, bool_type_}, bool_type_),
                                           universal ? SymbolTag::FORALL : SymbolTag::EXISTS);
  (universal ? forall_symbols_ : exists_symbols_).insert(s);
  by_type[t] = s;
  return s;
}

// Replaces each x in f by a variable with the name and type of x's symbol, then binds these
// variables. With no xs, f comes back unchanged.
const Term_* TermManager::existentially_quantify(const Term_* f, const TermList& xs) {
  if (xs.empty()) {
    return f;
  }
  TermList vars;
  vars.reserve(xs.size());
  for (const Term_* x : xs) {
    const Symbol* s = x->get_symbol();
    vars.push_back(make_named_variable(s->get_name(), s->get_output_type()));
  }
  // xs and vars correspond by position, which is why vars is filled in the order of xs.
  const Term_* result = substitute(f, xs, vars);
  // Wraps from the last variable to the first, so xs = [a, b] gives exists a, exists b, body. The
  // test runs before the decrement, which lets the unsigned index stop after 0.
  for (std::size_t i = vars.size(); i-- > 0;) {
    result = make_exists(vars[i], result);
  }
  return result;
}

// ---------------------------------------------------------------- recognisers

namespace {

// Writes *type only on success and only if the caller passed a pointer. The component counts from
// the start of the function type, where index 0 lies before the first argument.
bool report(bool found, const Symbol* s, std::size_t component, const Type** type) {
  if (found && type) {
    *type = s->get_type()->get_components()[component];
  }
  return found;
}

}  // namespace

bool TermManager::is_equality(const Symbol* s, const Type** type) const {
  return report(equality_symbols_.count(s) != 0, s, 1, type);
}

// Reads component 2 because component 1 is the Boolean condition; the branch type starts one place
// later than the side type of an equality.
bool TermManager::is_term_ite(const Symbol* s, const Type** type) const {
  return report(ite_symbols_.count(s) != 0, s, 2, type);
}

bool TermManager::is_forall(const Symbol* s, const Type** type) const {
  return report(forall_symbols_.count(s) != 0, s, 1, type);
}

bool TermManager::is_exists(const Symbol* s, const Type** type) const {
  return report(exists_symbols_.count(s) != 0, s, 1, type);
}

// A failed is_forall leaves *type untouched, so is_exists can still fill it.
bool TermManager::is_quantifier(const Symbol* s, const Type** type) const {
  return is_forall(s, type) || is_exists(s, type);
}

bool TermManager::is_quantifier(SymbolTag::tag kind, const Symbol* s, const Type** type) const {
  return kind == SymbolTag::FORALL ? is_forall(s, type) : is_exists(s, type);
}

}  // namespace zolt
