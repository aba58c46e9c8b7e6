// The SMT-LIB term parser: resolution of applications through bindings,
// bound variables, declared symbols and the built-in handlers; numerals and
// bit-vector literals; let, definition and quantifier scopes.

#include "smt/smtlib/smtlibtermparser.h"

#include "smt/terms/utils/memory.h"

#include <gmpxx.h>

#include <climits>
#include <cstdlib>

namespace zolt {

namespace {

// True for whole numbers from INT_MIN to INT_MAX. The integer test comes first, and the bounds
// themselves are accepted.
bool is_native_int(const QNumber& q) {
  return q.is_integer() && QNumber(static_cast<long>(INT_MIN)) <= q && q <= QNumber(static_cast<long>(INT_MAX));
}

// A term's sort is the output type of its head symbol. Callers compare sorts by pointer, so two
// sorts match only when they are the same Type object.
const Type* smtlibtermparser_sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

}  // namespace

SmtLibTermParser::SmtLibTermParser(TermManager* mgr, bool smtlib1) : mgr_(mgr) {
  init_symbol_handlers(smtlib1);
  // Passing an empty list selects the three-argument define_binding, which records a parameter
  // entry for each of these names. A lookup then hands back a non-null, empty list, and make_term
  // takes its substitution path.
  const TermList none;
  if (smtlib1) {
    define_binding("bit0", none, mgr_->make_bv_number(0, 1));
    define_binding("bit1", none, mgr_->make_bv_number(1, 1));
  } else {
    const Term_* even = mgr_->make_fprounding_even();
    const Term_* zero = mgr_->make_fprounding_zero();
    const Term_* plus = mgr_->make_fprounding_plus_inf();
    const Term_* minus = mgr_->make_fprounding_minus_inf();
    // The long and short spellings are bound to the same term, so a script may mix them freely.
    define_binding("roundNearestTiesToEven", none, even);
    define_binding("RNE", none, even);
    define_binding("roundTowardZero", none, zero);
    define_binding("RTZ", none, zero);
    define_binding("roundTowardPositive", none, plus);
    define_binding("RTP", none, plus);
    define_binding("roundTowardNegative", none, minus);
    define_binding("RTN", none, minus);
    define_binding("pi", none, mgr_->make_pi());
  }
}

SmtLibTermParser::~SmtLibTermParser() {
  // Each handler is deleted through its table entry, so two names must not share one handler
  // object.
  for (auto& entry : handlers_) {
    delete entry.second;
  }
  // Null entries are scope markers; std::free accepts them.
  for (char* name : namespaces_) {
    std::free(name);
  }
  // params_ uses the very key pointers that definitions_ owns, so it is emptied before those
  // strings are freed.
  params_.clear();
  for (auto& entry : definitions_) {
    std::free(const_cast<char*>(entry.first));
  }
}

// The copy comes from xmalloc and must be released with std::free, not delete. The extra byte
// holds the terminator, which the strcmp-based tables rely on.
char* SmtLibTermParser::copy_name(const std::string& name) {
  char* copy = xmalloc<char>(name.size() + 1);
  std::memcpy(copy, name.c_str(), name.size() + 1);
  return copy;
}

void SmtLibTermParser::raise_error(const std::string& message) const { throw ParserInterface::error(message); }

bool SmtLibTermParser::is_builtin(const std::string& name) const { return handlers_.find(name) != handlers_.end(); }

// ------------------------------------------------------------ applications

const Term_* SmtLibTermParser::make_term(const std::string& name, const Type* sort, const IndexList& indices,
                                         const TermList& args) {
  // Indexed names are settled entirely in this block: they either return a term or raise, and
  // never reach bindings or declared symbols. The bvN form is tried only when no handler has that
  // name.
  if (!indices.empty()) {
    auto it = handlers_.find(name);
    if (it != handlers_.end()) {
      if (const Term_* t = (*it->second)(mgr_, name, sort, indices, args)) {
        return t;
      }
    } else if (args.empty() && indices.size() == 1 && name.size() >= 2 && name[0] == 'b' && name[1] == 'v') {
      // (_ bvN w): the value N written in decimal, of width w.
      literal_digits_.assign(name, 2, std::string::npos);
      const QNumber& w = indices[0];
      // The range check keeps std::stol from overflowing and the sign check rules out a zero
      // width. For (_ bv10 3) the digits are "10" and the width is 3, so the literal becomes 10
      // mod 8 = 2.
      if (is_native_int(w) && w > 0) {
        return make_number_term(literal_digits_, static_cast<uint64_t>(std::stol(w.to_str())), 10);
      }
    }
    raise_error("unknown indexed symbol: " + name);
  }

  const TermList* params = nullptr;
  // Lookup order decides shadowing: let bindings, definitions, bound variables, declared symbols,
  // then true and false or the handlers. A declared symbol therefore hides a handler of the same
  // name.
  if (const Term_* bound = do_get_binding(name, &params)) {
    if (sort && sort != smtlibtermparser_sort_of(bound)) {
      raise_error("bad type requested for symbol `" + name + "'");
    }
    if (params) {
      // Cached results hold for one argument list only, so the cache must be empty before each
      // expansion. Clearing here as well as afterwards covers an earlier substitution that left by
      // an exception.
      subst_cache_.clear();
      const Term_* r = mgr_->substitute(bound, *params, args, subst_cache_, subst_marks_);
      subst_cache_.clear();
      return r;
    }
    // No parameter list was recorded, as for let bindings and two-argument definitions, so the
    // name stands for a finished term and cannot be applied.
    if (!args.empty()) {
      raise_error("wrong number of arguments for symbol `" + name + "'");
    }
    return bound;
  }
  if (const Term_* var = get_bound_variable(name)) {
    return var;
  }
  const Symbol* s = mgr_->get_signature()->get_symbol(name.c_str());
  // Without arguments the handlers are never consulted. A built-in constant must therefore be a
  // binding, a declared symbol, or true or false.
  if (args.empty()) {
    if (s) {
      if (sort && sort != s->get_output_type()) {
        raise_error("bad type requested for symbol `" + name + "'");
      }
      if (s->get_arity() != 0) {
        raise_error("symbol `" + name + "' has non-zero arity");
      }
      return mgr_->make_constant(s);
    }
    if (name == "true") {
      return mgr_->get_true_term();
    }
    if (name == "false") {
      return mgr_->get_false_term();
    }
    raise_error("unknown symbol: " + name);
  }
  if (s) {
    if (sort && sort != s->get_output_type()) {
      raise_error("bad type requested for symbol `" + name + "'");
    }
    return mgr_->make_uninterpreted_function(s, args);
  }
  auto it = handlers_.find(name);
  if (it != handlers_.end()) {
    // Null means the handler does not build this form, and control falls through to the unknown
    // symbol error.
    if (const Term_* t = (*it->second)(mgr_, name, sort, args)) {
      return t;
    }
  }
  raise_error("unknown symbol: " + name);
}

// ------------------------------------------------------------------ numbers

const Term_* SmtLibTermParser::make_number_term(const std::string& text, unsigned base) {
  if (base != 10) {
    raise_error("only base-10 numbers implemented");
  }
  return mgr_->make_number(QNumber::from_str(text));
}

const Term_* SmtLibTermParser::make_number_term(const std::string& digits, uint64_t width, unsigned base) {
  QNumber value;
  if (base == 10) {
    value = QNumber::from_str(digits);
  } else if (base == 16 || base == 2) {
    const char* valid = base == 16 ? "0123456789abcdefABCDEF" : "01";
    // This check precedes GMP because mpz_class throws its own exception on malformed text, and
    // would also accept a minus sign or spaces.
    if (digits.find_first_not_of(valid) != std::string::npos) {
      raise_error("bad value for number in base " + std::to_string(base) + ": " + digits);
    }
    // mpz_class rejects an empty string, so empty input leaves value as it was
    // default-constructed.
    if (!digits.empty()) {
      // GMP reads power-of-two bases by shifting, in time linear in
      // the number of digits.
      mpz_class z(digits, static_cast<int>(base));
      value = QNumber(z, mpz_class(1));
    }
  } else {
    raise_error("unsupported base for number: " + std::to_string(base));
  }
  // A literal names its value modulo 2^width: the constant never holds
  // more bits than its sort.
  if (value.is_integer() && value.sign() > 0) {
    BVNumber::trim(value, width);
  }
  return mgr_->make_bv_number(value, width);
}

// ------------------------------------------------------------------- scopes

void SmtLibTermParser::push_let_namespace(bool) { namespaces_.push_back(nullptr); }

// A scope is a null marker followed by its names. After a push and bindings of x and y the list
// ends in null, x, y; popping undoes y, then x, then removes the marker.
void SmtLibTermParser::pop_let_namespace(bool recycle) {
  while (!namespaces_.empty() && namespaces_.back()) {
    char* name = namespaces_.back();
    auto it = let_table_.find(name);
    // The entry is keyed by the copy of the outermost live binding, so
    // it outlives every inner copy freed here.
    TermList& stack = it->second;
    const Term_* value = stack.back();
    stack.pop_back();
    if (stack.empty()) {
      // The erase must come before the free below, since the table hashes and compares the string.
      // When the stack runs empty, name is the copy that serves as the key.
      let_table_.erase(name);
    }
    // Only nullary variables that this parser created itself go back to the pool. The fresh_vars_
    // test keeps out other constants whose names also start with a quote.
    if (recycle && value->get_arity() == 0 && value->get_symbol()->get_name()[0] == '\'' && fresh_vars_.count(value)) {
      fresh_pool_.push_back(value);
    }
    std::free(name);
    namespaces_.pop_back();
  }
  if (!namespaces_.empty()) {
    namespaces_.pop_back();
  }
}

// All checks run before the name is copied, so a rejected binding leaves the tables unchanged.
// With variable_scope set, the name may shadow a declared symbol or a definition.
void SmtLibTermParser::define_let_binding(const std::string& name, const Term_* value, bool variable_scope) {
  if (namespaces_.empty()) {
    raise_error("parse error");
  }
  if (!variable_scope &&
      (mgr_->get_signature()->get_symbol(name.c_str()) || definitions_.find(name.c_str()) != definitions_.end())) {
    raise_error("symbol `" + name + "' already defined");
  }
  // The scan stops at the null marker, so a name may be bound once per scope, while an inner scope
  // can rebind an outer name.
  for (auto k = namespaces_.rbegin(); k != namespaces_.rend() && *k; ++k) {
    if (name == *k) {
      raise_error("symbol `" + name + "' already defined");
    }
  }
  char* copy = copy_name(name);
  namespaces_.push_back(copy);
  auto it = let_table_.find(copy);
  // Only the outermost binding inserts its copy as the key. Inner ones push onto the existing
  // stack, and their copies live just in namespaces_.
  if (it == let_table_.end()) {
    let_table_[copy].push_back(value);
  } else {
    it->second.push_back(value);
  }
}

void SmtLibTermParser::define_binding(const std::string& name, const Term_* value) {
  // get_binding also searches the let table, so a live let name blocks a definition too.
  if (mgr_->get_signature()->get_symbol(name.c_str()) || get_binding(name)) {
    raise_error("symbol `" + name + "' already defined");
  }
  definitions_[copy_name(name)] = value;
}

void SmtLibTermParser::define_binding(const std::string& name, const TermList& params, const Term_* body) {
  if (mgr_->get_signature()->get_symbol(name.c_str()) || get_binding(name)) {
    raise_error("symbol `" + name + "' already defined");
  }
  // Both tables must receive this same pointer, because params_ hashes and compares addresses
  // rather than text.
  char* key = copy_name(name);
  definitions_[key] = body;
  params_[key] = params;
}

void SmtLibTermParser::undefine_binding(const std::string& name) {
  auto it = definitions_.find(name.c_str());
  if (it == definitions_.end()) {
    raise_error("symbol `" + name + "' is not defined");
  }
  // The key is taken out of the entry first, since erasing destroys the entry. The string is freed
  // last because erasing from definitions_ still reads it.
  const char* key = it->first;
  params_.erase(key);
  definitions_.erase(key);
  std::free(const_cast<char*>(key));
}

const Term_* SmtLibTermParser::get_binding(const std::string& name) const { return do_get_binding(name, nullptr); }

const Term_* SmtLibTermParser::do_get_binding(const std::string& name, const TermList** params) const {
  // Reset up front, so let bindings and plain definitions report no parameters. A non-null result
  // points into params_ and is not owned by the caller.
  if (params) {
    *params = nullptr;
  }
  auto let = let_table_.find(name.c_str());
  if (let != let_table_.end()) {
    return let->second.back();
  }
  auto def = definitions_.find(name.c_str());
  if (def == definitions_.end()) {
    return nullptr;
  }
  if (params) {
    // The lookup uses the stored key, not name.c_str(), whose address would never match.
    auto p = params_.find(def->first);
    if (p != params_.end()) {
      *params = &p->second;
    }
  }
  return def->second;
}

void SmtLibTermParser::push_bound_variable(const std::string& name, const Term_* var) {
  bound_vars_.emplace_back(name, var);
  bound_by_name_[name].push_back(var);
}

// The size check precedes any change, so a failing call pops nothing. If x is bound to a and then
// to b, lookup gives b, and popping one variable restores a.
void SmtLibTermParser::pop_bound_variables(unsigned n) {
  if (bound_vars_.size() < n) {
    raise_error("pop_bound_variables: not enough variables to pop");
  }
  for (unsigned i = 0; i < n; ++i) {
    // This is a reference into the last element, so bound_vars_ is popped only after its final
    // use.
    const std::string& name = bound_vars_.back().first;
    auto it = bound_by_name_.find(name);
    it->second.pop_back();
    if (it->second.empty()) {
      bound_by_name_.erase(name);
    }
    bound_vars_.pop_back();
  }
}

const Term_* SmtLibTermParser::get_bound_variable(const std::string& name) const {
  auto it = bound_by_name_.find(name);
  return it == bound_by_name_.end() ? nullptr : it->second.back();
}

// ---------------------------------------------------------------- variables

const Term_* SmtLibTermParser::make_named_variable(const std::string& name, const Type* sort) {
  return mgr_->make_named_variable(name, sort);
}

// Reuses a pooled variable of the same sort before asking the manager for a new one. Pool order
// carries no meaning, so the hit is overwritten by the last entry and the tail dropped.
const Term_* SmtLibTermParser::make_fresh_variable(const Type* sort) {
  for (std::size_t i = 0; i < fresh_pool_.size(); ++i) {
    const Term_* v = fresh_pool_[i];
    if (smtlibtermparser_sort_of(v) == sort) {
      fresh_pool_[i] = fresh_pool_.back();
      fresh_pool_.pop_back();
      return v;
    }
  }
  const Term_* v = mgr_->make_fresh_variable(sort);
  fresh_vars_.insert(v);
  return v;
}

// Pooled variables are also in fresh_vars_, so out may receive a term more than once. Existing
// contents of out are kept.
void SmtLibTermParser::collect_terms_to_keep(TermList& out) const {
  for (const Term_* v : fresh_vars_) {
    out.push_back(v);
  }
  out.insert(out.end(), fresh_pool_.begin(), fresh_pool_.end());
  for (const auto& entry : let_table_) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
  }
  for (const auto& entry : definitions_) {
    out.push_back(entry.second);
  }
  for (const auto& entry : params_) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
  }
}

}  // namespace zolt
