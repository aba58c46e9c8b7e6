/*
 * Builds and checks the terms of one SMT vocabulary and hands out the names its symbols may bear.
 * Construction runs through make_term: the arguments are checked against the symbol's type, an
 * installed simplifier may answer instead, and otherwise the term bank makes the term. The first
 * character of a name sorts symbols: a backquote marks built-in ones, a single quote variables, an
 * at sign abstract constants, while digit-shaped names are kept for numerals and constants.
 * Scratch lists, name buffer and context name are shared between calls, so two threads must not
 * use one manager at once.
 */
#include "smt/terms/termmanager.h"

#include <cctype>

namespace zolt {

TermSimplifier::~TermSimplifier() = default;

namespace {

// Empties the manager's context name when the scope ends, also when an
// exception leaves it, so that a failed construction does not lend its name
// to the next error.
class ContextReset {
 public:
  explicit ContextReset(TermManager& m) : m_(m) {}
  ~ContextReset() { m_.set_context_name(""); }
  ContextReset(const ContextReset&) = delete;
  ContextReset& operator=(const ContextReset&) = delete;

 private:
  TermManager& m_;
};

// Counts one nesting level of the simplifier. The decrement sits in the destructor, so the level
// is given back also when the simplifier or the bank throws.
class DepthGuard {
 public:
  explicit DepthGuard(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::size_t& depth_;
};

[[noreturn]] void throw_arity(const Symbol* s, std::size_t got) {
  throw TermManager::error(std::string("wrong arity for symbol ") + s->get_name() + ". expected " +
                           std::to_string(s->get_arity()) + ", got " + std::to_string(got));
}

// The shape of the names of numerals (5, -7, 1/3) and of bit-vector and
// floating-point constants (5_8, 2139095040_8_23).
bool is_constant_shaped_name(const std::string& name) {
  // Skips one leading minus and then needs a digit: -7 goes on to the loop, while - alone or -x is
  // no constant. An empty name ends here too, since name[0] then reads the terminating null.
  std::size_t i = name[0] == '-' ? 1 : 0;
  if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) {
    return false;
  }
  // The test is wider than the real shapes: 5_8 and 1/3 pass, but so does 5/. A name such as 5a
  // fails at the letter and stays free for users.
  for (; i < name.size(); ++i) {
    char c = name[i];
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '/' && c != '_') {
      return false;
    }
  }
  return true;
}

}  // namespace

// Builds the parts in the order of their dependence. The destructor does not run when a
// constructor throws, hence the catch block; parts not yet made are still null there, and deleting
// null does nothing.
TermManager::TermManager() {
  universe_ = new TypeUniverse();
  try {
    signature_ = new Signature(universe_);
    bank_ = new TermBank();
    initialize_standard_signature();
  } catch (...) {
    delete bank_;
    delete signature_;
    delete universe_;
    throw;
  }
}

// Frees in the reverse order of creation, so terms go before their symbols and symbols before
// their types. The simplifier is borrowed and stays alive.
TermManager::~TermManager() {
  delete bank_;
  delete signature_;
  delete universe_;
}

const Type* TermManager::make_function_type_scratch(std::initializer_list<const Type*> args, const Type* result) {
  type_scratch.clear();
  type_scratch.push_back(universe_->get_application_type());
  type_scratch.insert(type_scratch.end(), args.begin(), args.end());
  type_scratch.push_back(result);
  return universe_->make_type(type_scratch);
}

// The types must come first, since the types of the symbols are composed of them.
void TermManager::initialize_standard_signature() {
  bool_type_ = universe_->make_type("Bool");
  real_type_ = universe_->make_type("Real");
  int_type_ = universe_->make_type("Int");
  array_type_ = universe_->make_type("Array");
  bv_type_ = universe_->make_type("BitVec");
  fprounding_type_ = universe_->make_type("FPRounding");
  fp_type_ = universe_->make_type("FP");

  // typecheck accepts a subtype where its supertype is expected, so an Int term may stand as an
  // argument of the rational operators.
  universe_->set_subtype(real_type_, int_type_);

  const Type* B = bool_type_;
  const Type* R = real_type_;
  const Type* I = int_type_;

  true_symbol_ = add_interpreted_symbol("true", B, SymbolTag::TRUE);
  false_symbol_ = add_interpreted_symbol("false", B, SymbolTag::FALSE);
  true_term_ = bank_->make_term(true_symbol_, nullptr);
  false_term_ = bank_->make_term(false_symbol_, nullptr);

  not_symbol_ = add_interpreted_symbol("not", make_function_type_scratch({B}, B), SymbolTag::NOT);
  and_symbol_ = add_interpreted_symbol("and", make_function_type_scratch({B, B}, B), SymbolTag::AND);
  or_symbol_ = add_interpreted_symbol("or", make_function_type_scratch({B, B}, B), SymbolTag::OR);
  iff_symbol_ = add_interpreted_symbol("iff", make_function_type_scratch({B, B}, B), SymbolTag::IFF);

  // The two number families have separate symbols but share tags: +_rat and +_int both carry PLUS,
  // so the tag tells the operation and the symbol tells the sort.
  rat_plus_symbol_ = add_interpreted_symbol("+_rat", make_function_type_scratch({R, R}, R), SymbolTag::PLUS);
  rat_times_symbol_ = add_interpreted_symbol("*_rat", make_function_type_scratch({R, R}, R), SymbolTag::TIMES);
  rat_divide_symbol_ = add_interpreted_symbol("/_rat", make_function_type_scratch({R, R}, R), SymbolTag::DIVIDE);
  rat_leq_symbol_ = add_interpreted_symbol("<=_rat", make_function_type_scratch({R, R}, B), SymbolTag::LEQ);
  rat_equal_symbol_ = add_interpreted_symbol("=_rat", make_function_type_scratch({R, R}, B), SymbolTag::EQ);

  int_plus_symbol_ = add_interpreted_symbol("+_int", make_function_type_scratch({I, I}, I), SymbolTag::PLUS);
  int_times_symbol_ = add_interpreted_symbol("*_int", make_function_type_scratch({I, I}, I), SymbolTag::TIMES);
  int_leq_symbol_ = add_interpreted_symbol("<=_int", make_function_type_scratch({I, I}, B), SymbolTag::LEQ);
  int_equal_symbol_ = add_interpreted_symbol("=_int", make_function_type_scratch({I, I}, B), SymbolTag::EQ);

  floor_symbol_ = add_interpreted_symbol("floor", make_function_type_scratch({R}, I), SymbolTag::FLOOR);
  pi_symbol_ = add_interpreted_symbol("pi", R, SymbolTag::PI);
  exp_symbol_ = add_interpreted_symbol("exp", make_function_type_scratch({R}, R), SymbolTag::EXP);
  sin_symbol_ = add_interpreted_symbol("sin", make_function_type_scratch({R}, R), SymbolTag::SIN);
  log_symbol_ = add_interpreted_symbol("log", make_function_type_scratch({R}, R), SymbolTag::LOG);
  asin_symbol_ = add_interpreted_symbol("asin", make_function_type_scratch({R}, R), SymbolTag::ASIN);
  pow_symbol_ = add_interpreted_symbol("pow", make_function_type_scratch({R, R}, R), SymbolTag::POW);

  fprounding_even_ = add_interpreted_symbol("fprounding_even", fprounding_type_, SymbolTag::UNKNOWN);
  fprounding_zero_ = add_interpreted_symbol("fprounding_zero", fprounding_type_, SymbolTag::UNKNOWN);
  fprounding_plus_inf_ = add_interpreted_symbol("fprounding_plus_inf", fprounding_type_, SymbolTag::UNKNOWN);
  fprounding_minus_inf_ = add_interpreted_symbol("fprounding_minus_inf", fprounding_type_, SymbolTag::UNKNOWN);

  // Entering these two by hand lets a lookup by Real or Int find the tagged symbols made above.
  equality_symbols_.insert(rat_equal_symbol_);
  equality_by_type_[R] = rat_equal_symbol_;
  equality_symbols_.insert(int_equal_symbol_);
  equality_by_type_[I] = int_equal_symbol_;
}

// ---------------------------------------------------------------- term making

const Term_* TermManager::make_term(const Symbol* s, const TermList& args) {
  // Three steps follow in fixed order: check, simplify, build. A term returned by the simplifier
  // goes straight to the caller.
  ContextReset reset(*this);
  typecheck(s, args);
  if (simplify_enabled_ && simplifier_) {
    // The list may be this manager's scratch list, which the simplifier's
    // own constructions overwrite: it works on a copy, one per nesting
    // level, kept for reuse.
    if (simplifier_depth_ == simplifier_args_.size()) {
      // A level gets its list when it is first reached: a simplifier that calls make_term again
      // arrives with depth 1, finds size 1 and gets a second list.
      simplifier_args_.push_back(std::make_unique<TermList>());
    }
    // The reference stays valid while nested calls lengthen the vector, because the lists live on
    // the heap behind unique_ptr and only the pointers move.
    TermList& copy = *simplifier_args_[simplifier_depth_];
    copy.assign(args.begin(), args.end());
    // Raised once the copy is filled and held through do_make_term, so nested calls take the next
    // list and leave this one alone.
    DepthGuard depth(simplifier_depth_);
    if (const Term_* r = (*simplifier_)(s, copy)) {
      return r;
    }
    return do_make_term(s, copy);
  }
  return do_make_term(s, args);
}

const Term_* TermManager::do_make_term(const Symbol* s, const TermList& args) {
  // The bank reads as many arguments as the symbol takes, so a list of
  // another length is refused even when type checking is off.
  if (args.size() != s->get_arity()) {
    throw_arity(s, args.size());
  }
  return bank_->make_term(s, args.empty() ? nullptr : args.data());
}

void TermManager::typecheck(const Symbol* s, const TermList& args) {
  if (!typecheck_enabled_) {
    return;
  }
  std::size_t n = s->get_arity();
  if (args.size() != n) {
    throw_arity(s, args.size());
  }
  // A public constructor has set its own name already; a direct call of make_term has not, and
  // then the symbol's name appears in the message.
  if (context_name_[0] == '\0') {
    context_name_ = s->get_name();
  }
  const std::vector<const Type*>& comps = s->get_type()->get_components();
  // Component 0 is the application marker, hence the shift by one: for +_int the arguments 0 and 1
  // are checked against components 1 and 2. A constant has n = 0, so its components are not read.
  for (std::size_t i = 0; i < n; ++i) {
    typecheck(args[i], comps[i + 1], context_name_);
  }
  // Cleared before the simplifier runs, so that the terms it builds report their own names and not
  // that of the outer call.
  context_name_ = "";
}

void TermManager::typecheck(const Term_* t, const Type* expected, const char* where) const {
  // The type of a term is the result type of its head symbol.
  const Type* actual = t->get_symbol()->get_output_type();
  if (actual == expected || universe_->is_subtype(actual, expected)) {
    return;
  }
  throw error("type error. term " + t->to_shallow_str() + " has type " + actual->to_str() + ", but " +
              expected->to_str() + " was expected. (" + where + ")");
}

const Term_* TermManager::make_constant(const Symbol* s) {
  context_name_ = "make_constant";
  argument_scratch.clear();
  return make_term(s, argument_scratch);
}

const Term_* TermManager::make_uninterpreted_function(const Symbol* s, const TermList& args) {
  context_name_ = "make_uninterpreted_function";
  return make_term(s, args);
}

const Term_* TermManager::make_bin(const Symbol* s, const Term_* a, const Term_* b, const char* context) {
  argument_scratch.clear();
  argument_scratch.push_back(a);
  argument_scratch.push_back(b);
  context_name_ = context;
  return make_term(s, argument_scratch);
}

// -------------------------------------------------------------------- symbols

const Symbol* TermManager::make_symbol(const std::string& name, const Type* t) {
  // Keeps user names out of the ranges the manager uses itself. A leading backquote would make
  // is_interpreted true, and a leading quote on a constant would make is_variable true.
  if (name.empty()) {
    throw error("Empty name for symbol");
  }
  if (name[0] == '`' || name[0] == '\'') {
    throw error(std::string("Symbols can't start with the \"") + name[0] + "\" character");
  }
  if (is_constant_shaped_name(name)) {
    // Numerals, bit-vector and floating-point constants are named by
    // their values; a user symbol of such a name would be taken for one.
    throw error("Symbol name " + name + " is reserved for numerals and constants");
  }
  return signature_->add_symbol(name.c_str(), t);
}

const Symbol* TermManager::make_abstract_constant_symbol(const std::string& name, const Type* t) {
  if (name.empty() || name[0] != '@') {
    throw error("Abstract constant " + name + " must start with the \"@\" character");
  }
  if (signature_->compute_arity(t) != 0) {
    throw error("Abstract constant " + name + " can't have a function type");
  }
  // A plain symbol must not turn into an abstract constant while terms that use it as a plain one
  // exist.
  const Symbol* old = signature_->get_symbol(name.c_str());
  if (old && !old->is_abstract_constant()) {
    throw error("Symbol " + name + " already exists and is not an abstract constant");
  }
  const Symbol* s = signature_->add_symbol(name.c_str(), t);
  signature_->mark_abstract_constant(s);
  return s;
}

const Symbol* TermManager::make_unique_symbol(const std::string& name, const Type* t) {
  // The chosen name still passes through make_symbol, so its refusals apply: a base of 5 throws.
  return make_symbol(get_unused_symbol_name(name), t);
}

std::string TermManager::get_unused_symbol_name(const std::string& base) const {
  std::string candidate = base;
  for (uint64_t i = 0; signature_->get_symbol(candidate.c_str()); ++i) {
    // Cuts the previous suffix off again, so with x and x_0 taken the next try is x_1 and not
    // x_0_1. A free base is returned unchanged.
    candidate.resize(base.size());
    candidate += '_';
    candidate += std::to_string(i);
  }
  return candidate;
}

const Symbol* TermManager::add_interpreted_symbol(const char* name, const Type* t, SymbolTag::tag tag) {
  name_buffer.str(std::string());
  // The backquotes are what is_interpreted looks for, and make_symbol refuses them at the start of
  // a user name. A user may therefore still declare a symbol called and.
  name_buffer << '`' << name << '`';
  const Symbol* s = signature_->add_symbol(name_buffer.str().c_str(), t);
  symbol_tags_[s] = tag;
  return s;
}

bool TermManager::has_application_marker(const Type* t) const {
  return !t->is_simple() && t->get_components()[0] == universe_->get_application_type();
}

const Term_* TermManager::make_fresh_variable(const Type* t) {
  std::string name(1, '\'');
  name += std::to_string(fresh_variable_counter_++);
  if (signature_->get_symbol(name.c_str())) {
    throw error("impossible to create variable " + name + ", because there's already a symbol with the same name");
  }
  if (has_application_marker(t)) {
    throw error("Higher-order variables are not supported");
  }
  const Symbol* s = signature_->add_symbol(name.c_str(), t);
  return bank_->make_term(s, nullptr);
}

const Term_* TermManager::make_named_variable(const std::string& name, const Type* t) {
  if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
    throw error("Variable names can't start with a number");
  }
  if (has_application_marker(t)) {
    throw error("Higher-order variables are not supported");
  }
  std::string quoted(1, '\'');
  quoted += name;
  std::string full = get_unused_symbol_name(quoted);
  const Symbol* s = signature_->add_symbol(full.c_str(), t);
  return bank_->make_term(s, nullptr);
}

// -------------------------------------------------------------- classification

bool TermManager::is_variable(const Symbol* s) const { return s->get_arity() == 0 && s->get_name()[0] == '\''; }

bool TermManager::is_interpreted(const Symbol* s) const {
  // Numerals and enumeration values are not told by their first character, so they are looked up
  // in their tables. They take no arguments, which spares functions the search.
  if (s->get_arity() == 0) {
    if (numerals_.count(s)) {
      return true;
    }
    for (const auto& entry : enum_types_) {
      if (entry.second.count(s)) {
        return true;
      }
    }
  }
  return s->get_name()[0] == '`';
}

bool TermManager::is_uninterpreted_function(const Symbol* s) const { return s->get_arity() > 0 && !is_interpreted(s); }

bool TermManager::is_constant(const Symbol* s) const {
  return s->get_arity() == 0 && !is_interpreted(s) && !is_variable(s);
}

SymbolTag::tag TermManager::get_tag(const Symbol* s) const {
  auto it = symbol_tags_.find(s);
  return it == symbol_tags_.end() ? SymbolTag::UNKNOWN : it->second;
}

bool TermManager::is_number(const Symbol* s, QNumber* value) const {
  auto it = numerals_.find(s);
  if (it == numerals_.end()) {
    return false;
  }
  if (value) {
    *value = it->second;
  }
  return true;
}

// -------------------------------------------------------------------- release

void TermManager::free_symbol(const Symbol* s) {
  const Symbol* live = signature_->get_symbol(s->get_name());
  if (live && live != s) {
    // s was released already and its name declared anew: the newer
    // symbol is not the one being freed.
    return;
  }
  signature_->remove_symbol(s->get_name());
}

void TermManager::free_type(const Type* t) {
  if (t->is_simple()) {
    // The entry goes only if it still points to t, since the name may by now belong to a newer
    // type. This comes before remove_type because the name of t is needed for the lookup.
    auto it = simple_types_.find(t->get_name());
    if (it != simple_types_.end() && it->second == t) {
      simple_types_.erase(t->get_name());
    }
    enum_types_.erase(t);
  }
  universe_->remove_type(t);
}

}  // namespace zolt
