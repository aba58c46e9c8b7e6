// The SMT-LIB 2 script reader: the parse loop over the grammar, the
// commands' effects, sorts and sort definitions, declarations, quantifiers
// and annotations.

#include "smt/smtlib/smtlib2parser.h"

#include "smtlib2bisonparser.hpp"

#include "smt/terms/utils/sort.h"

#include <algorithm>
#include <new>

namespace zolt {

// Turns an SMT-LIB 2 script into a list of formulas in the term manager. parse_list drives the
// generated scanner and grammar, which call back into the command, sort and term methods here;
// terms are built by term_parser, while sorts are resolved in this class. Asserted terms collect
// in formulas, scopes remembers how long that list was at each push, and checked holds a copy
// taken at a satisfiability check. Errors go through raise, which adds the line number as long as
// a scanner is open. The comparison below orders terms by id, counting null as 0, and gives
// get_annotated_terms its order.
bool term_lt(const Term_* a, const Term_* b) { return b && (a ? a->get_id() : 0) < b->get_id(); }

// ------------------------------------------------------------ sort templates

const Type* SmtLib2AbstractParser::ParametricType::instantiate(const Substitution& substitution) const {
  // The result table starts out as the substitution, so a replaced sort is found there before the
  // test for simple sorts could map it to itself. With the template [Pair, 1, 2] and 1 -> Int, 2
  // -> Bool, Pair maps to itself and the result is [Pair, Int, Bool].
  Substitution memo;
  for (const auto& entry : substitution) {
    memo[entry.first] = entry.second;
  }
  // Bottom-up over the template's components with an explicit stack, so
  // that deep sorts do not recurse.
  std::vector<const Type*> stack{sort};
  std::vector<const Type*> images;
  while (!stack.empty()) {
    const Type* s = stack.back();
    // A component that occurs twice in one sort can be pushed twice; the second copy is already
    // solved when it surfaces and is simply dropped.
    if (memo.find(s) != memo.end()) {
      stack.pop_back();
      continue;
    }
    if (s->is_simple()) {
      memo[s] = s;
      stack.pop_back();
      continue;
    }
    const bool function = mgr->is_function_type(s);
    const auto& components = s->get_components();
    images.clear();
    bool ready = true;
    // Component 0 of a function type is skipped, since get_function_type takes just the argument
    // and result types. In a compound type component 0 is the constructor's name and must be
    // carried over to the new type.
    for (std::size_t i = function ? 1 : 0; i < components.size(); ++i) {
      auto it = memo.find(components[i]);
      if (it == memo.end()) {
        ready = false;
        stack.push_back(components[i]);
      } else {
        images.push_back(it->second);
      }
    }
    // s stays on the stack below its unsolved components and is visited again once they have
    // images. images is then refilled from the start, so a partial list from this visit is never
    // used.
    if (!ready) {
      continue;
    }
    stack.pop_back();
    if (function) {
      // The last component is the result type; it has to leave images before the rest is passed as
      // the argument list.
      const Type* result = images.back();
      images.pop_back();
      memo[s] = mgr->get_function_type(images, result);
    } else {
      memo[s] = mgr->get_compound_type(images);
    }
  }
  return memo.find(sort)->second;
}

// ------------------------------------------------------------ construction

SmtLib2Parser::SmtLib2Parser(TermManager* mgr, bool record_named_terms)
    : mgr(mgr), term_parser(new SmtLibTermParser(mgr, false)), record_named_terms(record_named_terms) {
  builtin_sorts["Bool"] = mgr->get_bool_type();
  builtin_sorts["Int"] = mgr->get_int_type();
  builtin_sorts["Real"] = mgr->get_real_type();
  builtin_sorts["RoundingMode"] = mgr->get_fprounding_type();
  // The second number leaves out the hidden bit, as in the indexed form: (_ FloatingPoint 5 11)
  // reaches the same call, get_fp_type(5, 10), as Float16.
  builtin_sorts["Float16"] = mgr->get_fp_type(5, 10);
  builtin_sorts["Float32"] = mgr->get_fp_type(8, 23);
  builtin_sorts["Float64"] = mgr->get_fp_type(11, 52);
  builtin_sorts["Float128"] = mgr->get_fp_type(15, 112);
}

SmtLib2Parser::~SmtLib2Parser() { delete term_parser; }

// ------------------------------------------------------------ the parse loop

const SmtLib2AbstractParser::TermList& SmtLib2Parser::parse_list(std::istream& in) {
  // Only the assertion state starts afresh here. Named terms, annotations and sort definitions are
  // not cleared, so they carry over when one parser reads several streams. The returned reference
  // points into the parser and its content changes with the next call.
  formulas.clear();
  scopes.clear();
  checked.clear();
  check_is_last = false;
  model_blocked = false;
  ScannerContext ctx;
  ctx.in = &in;
  ctx.slot = this;
  void* sc = nullptr;
  if (zolt_smtlib2_parser_lex_init(&sc) != 0) {
    throw std::bad_alloc();
  }
  zolt_smtlib2_parser_set_extra(&ctx, sc);
  // Scripts may declare functions and arrays over Bool, which the term
  // manager of a solver instance refuses unless told otherwise; solving
  // them answers unknown.
  struct BoolArguments {
    TermManager* mgr;
    bool forbidden;
    // The destructor puts the manager's old setting back on each way out, exceptions included.
    ~BoolArguments() { mgr->set_forbid_bool_arguments(forbidden); }
  } bool_arguments{mgr, mgr->forbid_bool_arguments()};
  mgr->set_forbid_bool_arguments(false);
  exit_requested = false;
  // From here on raise can ask the scanner for the line. The guard below sets the pointer back to
  // null after destroying the scanner, so that a later raise does not query a dead one.
  scanner = sc;
  struct ScannerGuard {
    SmtLib2Parser* self;
    void* sc;
    ~ScannerGuard() {
      zolt_smtlib2_parser_lex_destroy(sc);
      self->scanner = nullptr;
    }
  } guard{this, sc};
  try {
    while (!ctx.eof && !exit_requested) {
      // define_sort may free sorts listed here, so the list must not carry entries from one
      // grammar call into the next.
      new_param_sorts.clear();
      zolt_smtlib2_parser_parse(sc, this);
    }
  } catch (const ParserInterface::error& e) {
    // The scanner's own errors are reported with their line, like the
    // grammar's.
    if (ctx.scanner_failed) {
      // The guard lives outside the try block, so the scanner is still open in this handler and
      // raise can read its line number.
      raise(e);
    }
    throw;
  }
  // A check with no assertion after it decides the result, even if its level has been popped
  // since. For assert a, push, assert b, check-sat, pop, formulas is [a] but the list returned is
  // [a, b].
  return check_is_last ? checked : formulas;
}

// Joins the formulas into one conjunction. A single formula comes back as it is, without a
// surrounding and; an empty list gives true.
const Term_* SmtLib2Parser::parse(std::istream& in) {
  const TermList& fs = parse_list(in);
  if (fs.size() == 1) {
    return fs[0];
  }
  const Term_* result = mgr->get_true_term();
  for (const Term_* f : fs) {
    result = mgr->make_and(result, f);
  }
  return result;
}

// The formulas of the script are dropped here. The list holds the :named terms that annotate_term
// recorded, which it does only if record_named_terms was set at construction.
const SmtLib2Parser::NamedTermList& SmtLib2Parser::parse_named(std::istream& in) {
  parse_list(in);
  return named_terms;
}

std::string SmtLib2Parser::get_logic() const { return logic; }

int SmtLib2Parser::get_status() const { return 0; }

void SmtLib2Parser::raise(const std::exception& e) {
  const auto* ze = dynamic_cast<const Exception*>(&e);
  const std::string msg = ze ? ze->get_msg() : std::string(e.what());
  // Without an open scanner there is no line to add, so the error is thrown on with its own kind
  // where that is known, and as a parser error otherwise.
  if (!scanner) {
    if (const auto* pe = dynamic_cast<const ParserInterface::error*>(&e)) {
      throw *pe;
    }
    if (ze) {
      throw *ze;
    }
    throw ParserInterface::error(msg);
  }
  ParserInterface::error err(msg + " (line: " + std::to_string(zolt_smtlib2_parser_get_lineno(scanner)) + ")");
  // The message with the line leaves as a plain Exception, which the ParserInterface::error
  // handler in parse_list does not catch; the line is therefore not added a second time.
  throw Exception(err.get_msg());
}

void SmtLib2Parser::unsupported(const std::string& name) {
  raise(ParserInterface::error("unsupported command: " + name));
}

// Does nothing, so reading goes on after the command, whereas unsupported ends the parse with an
// error.
void SmtLib2Parser::ignored(const std::string&) {}

void SmtLib2Parser::handle_error(const char* message) { raise(ParserInterface::error(message)); }

// ------------------------------------------------------------ commands

void SmtLib2Parser::set_logic(const std::string& name) {
  if (!logic_settable) {
    raise(ParserInterface::error("set-logic is invalid at this point"));
  }
  logic = name;
  logic_settable = false;
}

void SmtLib2Parser::push(int count) {
  if (count < 0) {
    raise(ParserInterface::error("invalid push count"));
  }
  // One entry per level, but a count beyond what pops could ever take back
  // is one level: the stack grows with the script, not with a numeral.
  scopes.insert(scopes.end(), std::min<std::size_t>(static_cast<std::size_t>(count), 1u << 20), formulas.size());
}

// Taking back several levels at once needs only the oldest of them. If the pushes were made at 2
// and 5 formulas, pop 2 reads scopes[0] and cuts formulas back to 2.
void SmtLib2Parser::pop(int count) {
  if (count < 0 || static_cast<std::size_t>(count) > scopes.size()) {
    raise(ParserInterface::error("pop of " + std::to_string(count) + " levels with " + std::to_string(scopes.size()) +
                                 " open"));
  }
  // A count of 0 must stop here, as the index below would otherwise be scopes.size(), one past the
  // end.
  if (count == 0) {
    return;
  }
  formulas.resize(scopes[scopes.size() - static_cast<std::size_t>(count)]);
  scopes.resize(scopes.size() - static_cast<std::size_t>(count));
}

void SmtLib2Parser::assert_formula(const Term_* t) {
  formulas.push_back(t);
  // A new assertion makes an earlier check's copy out of date, so parse_list returns formulas
  // again unless another check follows.
  check_is_last = false;
}

void SmtLib2Parser::record_check(const TermList& assumptions) {
  // After a block-model command later checks are passed over, and the copy made by the last check
  // before it stays in place.
  if (model_blocked) {
    return;
  }
  // This has to be a copy: a later pop shortens formulas, and the assumptions belong to this one
  // check and must not stay among the assertions.
  checked = formulas;
  checked.insert(checked.end(), assumptions.begin(), assumptions.end());
  check_is_last = true;
}

void SmtLib2Parser::internal_set_parsed_terms(const TermList& terms) { formulas = terms; }

void SmtLib2Parser::exit() { exit_requested = true; }

void SmtLib2Parser::check_sat() {
  no_args.clear();
  record_check(no_args);
}

void SmtLib2Parser::get_assertions() { ignored("get-assertions"); }

void SmtLib2Parser::get_unsat_core() { ignored("get-unsat-core"); }

void SmtLib2Parser::get_proof() { ignored("get-proof"); }

void SmtLib2Parser::set_option(const std::string&, const std::string&) { ignored("set-option"); }

void SmtLib2Parser::set_option(const std::string&, int) { ignored("set-option"); }

void SmtLib2Parser::set_option(const std::string&, double) { ignored("set-option"); }

void SmtLib2Parser::get_info(const std::string&) { ignored("get-info"); }

void SmtLib2Parser::set_info(const std::string&, const std::string&) { ignored("set-info"); }

void SmtLib2Parser::get_assignment() { ignored("get-assignment"); }

void SmtLib2Parser::get_model() { ignored("get-model"); }

void SmtLib2Parser::get_value(const TextList&) { ignored("get-value"); }

void SmtLib2Parser::get_interpolant(const TextList&) { ignored("get-interpolant"); }

void SmtLib2Parser::check_allsat(const TermList&) { ignored("check-allsat"); }

void SmtLib2Parser::check_sat_assumptions(const TermList& terms) {
  // All assumptions are tested before anything is recorded, so a non-Boolean one leaves the
  // earlier check's result untouched.
  for (const Term_* t : terms) {
    if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) {
      raise(ParserInterface::error("assumptions must be Boolean"));
    }
  }
  record_check(terms);
}

void SmtLib2Parser::get_unsat_assumptions() { ignored("get-unsat-assumptions"); }

void SmtLib2Parser::reset_assertions() { ignored("reset-assertions"); }

void SmtLib2Parser::generic_command(const std::string& name) { generic_command(name, TextList()); }

void SmtLib2Parser::generic_command(const std::string& name, const TextList&) {
  // Questions about the solver and its model change no formula.
  if (name == "get-option" || name == "echo") {
    ignored(name);
    return;
  }
  if (name == "block-model" || name == "block-model-values") {
    model_blocked = true;
    return;
  }
  unsupported(name);
}

void SmtLib2Parser::push_minimize(const Term_*, const opt::OptAttributes&) { unsupported("minimize"); }

void SmtLib2Parser::push_maximize(const Term_*, const opt::OptAttributes&) { unsupported("maximize"); }

void SmtLib2Parser::push_minmax(const TermList&, const opt::OptAttributes&) { unsupported("minmax"); }

void SmtLib2Parser::push_maxmin(const TermList&, const opt::OptAttributes&) { unsupported("maxmin"); }

void SmtLib2Parser::assert_soft_formula(const Term_*, const opt::OptAttributes&) { unsupported("assert-soft"); }

void SmtLib2Parser::get_objectives() { unsupported("get-objectives"); }

void SmtLib2Parser::load_objective_model(const std::string&) { unsupported("load-objective-model"); }

// ------------------------------------------------------------ term building

void SmtLib2Parser::push_let_namespace(bool flag) { term_parser->push_let_namespace(flag); }

void SmtLib2Parser::pop_let_namespace(bool flag) { term_parser->pop_let_namespace(flag); }

void SmtLib2Parser::push_bound_variable(const std::string& name, const Term_* var) {
  term_parser->push_bound_variable(name, var);
}

void SmtLib2Parser::pop_bound_variables(uint32_t count) { term_parser->pop_bound_variables(count); }

void SmtLib2Parser::define_let_binding(const std::string& name, const Term_* t, bool flag) {
  term_parser->define_let_binding(name, t, flag);
}

const Term_* SmtLib2Parser::make_fresh_variable(const Type* sort) { return term_parser->make_fresh_variable(sort); }

const Term_* SmtLib2Parser::make_named_variable(const std::string& name, const Type* sort) {
  return term_parser->make_named_variable(name, sort);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort) {
  // The shorter overloads fill the missing lists from member scratch lists, emptied before each
  // use, and all end in the four-argument form.
  no_indices.clear();
  no_args.clear();
  return make_term(name, sort, no_indices, no_args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort, const IndexList& indices) {
  no_args.clear();
  return make_term(name, sort, indices, no_args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort, const TermList& args) {
  no_indices.clear();
  return make_term(name, sort, no_indices, args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const Type* sort, const IndexList& indices,
                                      const TermList& args) {
  return term_parser->make_term(name, sort, indices, args);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& text) {
  return term_parser->make_number_term(text, 10);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& digits, uint64_t width, uint32_t base) {
  return term_parser->make_number_term(digits, width, base);
}

// ------------------------------------------------------------ sorts

const Type* SmtLib2Parser::placeholder(uint64_t i, bool lookup_only) {
  // Placeholders are simple types named by their number, "1", "2" and so on, and are shared by all
  // parametric sorts. An unquoted SMT-LIB symbol cannot start with a digit, so ordinary sort names
  // do not meet them. With lookup_only set, no new type is to be made.
  name_formatter.str(std::string());
  name_formatter.clear();
  name_formatter << i;
  return mgr->get_simple_type(name_formatter.str(), lookup_only);
}

// The order of the lookups matters: define_sort also registers the defined name as a simple type,
// so asking the manager before parametric_sorts would yield that bare type instead of the
// definition's body. The manager is asked by lookup only, so an unknown name is an error and not a
// silent declaration.
const Type* SmtLib2Parser::make_sort(const std::string& name) {
  auto b = builtin_sorts.find(name);
  if (b != builtin_sorts.end()) {
    return b->second;
  }
  auto p = parametric_sorts.find(name);
  if (p != parametric_sorts.end()) {
    if (p->second.arity == 0) {
      return p->second.sort;
    }
    raise(ParserInterface::error("wrong number of parameters for sort " + name));
  }
  if (const Type* t = mgr->get_simple_type(name, true)) {
    return t;
  }
  raise(ParserInterface::error("undeclared sort " + name));
}

const Type* SmtLib2Parser::make_sort(const std::string& name, const std::vector<uint32_t>& indices) {
  if (name == "BitVec" && indices.size() == 1) {
    return mgr->get_bv_type(indices[0]);
  }
  if (name == "FloatingPoint" && indices.size() == 2) {
    // The term manager counts the significand without its hidden bit;
    // a width of 0 stays 0 so that the manager refuses it.
    const std::size_t sb = indices[1];
    // The script's width includes the hidden bit: (_ FloatingPoint 8 24) becomes get_fp_type(8,
    // 23), the same call as for Float32.
    return mgr->get_fp_type(indices[0], sb == 0 ? 0 : sb - 1);
  }
  std::string msg = "Unknown indexed sort " + name;
  for (uint32_t i : indices) {
    msg += ' ';
    msg += std::to_string(i);
  }
  raise(ParserInterface::error(msg));
}

const Type* SmtLib2Parser::make_parametric_sort(const std::string& name, const SortList& args) {
  if (args.empty()) {
    raise(ParserInterface::error("parse error"));
  }
  if (name == "Array") {
    if (args.size() != 2) {
      raise(ParserInterface::error("wrong number of parameters for sort Array"));
    }
    return mgr->get_array_type(args[0], args[1]);
  }
  auto p = parametric_sorts.find(name);
  if (p == parametric_sorts.end()) {
    raise(ParserInterface::error("sort " + name + " is not parametric"));
  }
  if (p->second.arity != args.size()) {
    raise(ParserInterface::error("wrong number of parameters for sort " + name));
  }
  // A null sort marks a sort that was declared but not yet used with arguments; one made by
  // define_sort already has its template. An arity of 0 cannot get here, because args is not empty
  // and the counts were found equal.
  if (!p->second.sort) {
    // A declared sort gets its template at its first use, where the
    // script has written as many sorts as the template has placeholders.
    SortList components{mgr->get_simple_type(name, false)};
    for (uint64_t i = 1; i <= p->second.arity; ++i) {
      components.push_back(placeholder(i, false));
    }
    p->second.sort = mgr->get_compound_type(components);
  }
  ParametricType::Substitution subst;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Looking up is enough: whichever way the template was made, placeholders 1 to arity were
    // created with it, and args has exactly arity entries.
    subst[placeholder(i + 1, true)] = args[i];
  }
  return p->second.instantiate(subst);
}

// The last sort is the result and those before it the arguments: [Int, Int, Bool] is a function
// from two Ints to Bool. A single sort stands for a constant and is returned unchanged.
const Type* SmtLib2Parser::make_function_sort(const SortList& sorts) {
  if (sorts.empty()) {
    raise(ParserInterface::error("parse error"));
  }
  if (sorts.size() == 1) {
    return sorts[0];
  }
  SortList args(sorts.begin(), sorts.end() - 1);
  return mgr->get_function_type(args, sorts.back());
}

void SmtLib2Parser::declare_sort(const std::string& name, uint64_t arity) {
  if (arity == 0) {
    // The universe grows only if the call really makes a new type. A name that already existed is
    // thus kept out of new_param_sorts, and define_sort will not free it.
    const std::size_t before = mgr->get_type_universe()->size();
    const Type* t = mgr->get_simple_type(name, false);
    if (mgr->get_type_universe()->size() > before) {
      new_param_sorts.push_back(t);
    }
    return;
  }
  // The template [name, placeholder 1, ..., placeholder n] is made when
  // the sort is first instantiated: an arity written as a huge numeral
  // would otherwise have the reader make that many placeholder sorts.
  mgr->get_simple_type(name, false);
  parametric_sorts[name] = ParametricType(mgr, nullptr, arity);
}

const Type* SmtLib2Parser::declare_enum_sort(const std::string& name, const TextList& values) {
  return mgr->get_enum_type(name, values);
}

void SmtLib2Parser::define_sort(const std::string& name, const SortList& params, const Type* body) {
  mgr->get_simple_type(name, false);
  if (params.empty()) {
    parametric_sorts[name] = ParametricType(mgr, body, 0);
    new_param_sorts.clear();
    return;
  }
  ParametricType::Substitution subst;
  SortList placeholders;
  for (std::size_t i = 0; i < params.size(); ++i) {
    placeholders.push_back(placeholder(i + 1, false));
    // For (define-sort P (X Y) (Array Y X)), X maps to 1 and Y to 2, so the template is (Array 2
    // 1) and (P Int Bool) later gives (Array Bool Int).
    subst[params[i]] = placeholders.back();
  }
  const Type* tmpl = ParametricType(mgr, body, params.size()).instantiate(subst);
  parametric_sorts[name] = ParametricType(mgr, tmpl, params.size());
  // Only the sorts that reading this definition created go: a parameter
  // named like a sort in use (Int, a declared sort) resolved to that sort,
  // which must live on.
  for (const Type* t : new_param_sorts) {
    if (std::find(params.begin(), params.end(), t) != params.end() &&
        std::find(placeholders.begin(), placeholders.end(), t) == placeholders.end()) {
      mgr->free_type(t);
    }
  }
  new_param_sorts.clear();
}

// ------------------------------------------------------------ declarations

void SmtLib2Parser::declare_function(const std::string& name, const Type* sort) {
  // Both tests come before make_symbol, so a refused name creates no symbol. The binding test also
  // covers names introduced by define_function and by :named annotations.
  if (term_parser->is_builtin(name)) {
    raise(ParserInterface::error("`" + name + "' is a built-in function"));
  }
  if (term_parser->get_binding(name)) {
    raise(ParserInterface::error("`" + name + "' is already defined"));
  }
  mgr->make_symbol(name, sort);
}

void SmtLib2Parser::define_function(const std::string& name, const Type*, const Term_* body) {
  // A definition makes no symbol in the manager; the name is bound to the body in term_parser.
  term_parser->define_binding(name, body);
}

void SmtLib2Parser::define_function(const std::string& name, const TermList& params, const Type* sort,
                                    const Term_* body) {
  if (params.empty()) {
    define_function(name, sort, body);
    return;
  }
  term_parser->define_binding(name, params, body);
}

const Term_* SmtLib2Parser::make_quantifier(const char* word, const TermList& vars, const Term_* body) {
  const Term_* result = body;
  TermList args(2);
  // Works from the last variable outwards, so the first one ends up outermost: for x, y and body p
  // it builds (forall y p) and then (forall x (forall y p)). With no variables the body is
  // returned as it is.
  for (std::size_t i = vars.size(); i-- > 0;) {
    args[0] = vars[i];
    args[1] = result;
    result = make_term(word, mgr->get_bool_type(), args);
  }
  // Removes one binding for each entry of vars, so the caller must have pushed exactly that many
  // and must not pop them itself.
  pop_bound_variables(static_cast<uint32_t>(vars.size()));
  return result;
}

const Term_* SmtLib2Parser::make_forall_term(const TermList& vars, const Term_* body) {
  return make_quantifier("forall", vars, body);
}

const Term_* SmtLib2Parser::make_exists_term(const TermList& vars, const Term_* body) {
  return make_quantifier("exists", vars, body);
}

void SmtLib2Parser::annotate_term(const Term_* t, const AttributeList& attributes) {
  for (const auto& a : attributes) {
    if (a.first != ":named") {
      continue;
    }
    // Naming the same term twice with one name is accepted and recorded once in named_terms; the
    // same name on a different term is an error. A new name is bound like a definition, so later
    // text can use it in place of the term.
    const Term_* bound = term_parser->get_binding(a.second);
    if (!bound) {
      define_function(a.second, t->get_symbol()->get_output_type(), t);
      if (record_named_terms) {
        named_terms.push_back(NamedTerm{a.second, t});
      }
    } else if (bound != t) {
      raise(ParserInterface::error("name `" + a.second + "' already used"));
    }
  }
  // Attributes add up over repeated annotations of one term, :named included. The entry is made
  // even for an empty attribute list, in which case get_annotations returns an empty list and not
  // null.
  AttributeList& list = annotations[t];
  list.insert(list.end(), attributes.begin(), attributes.end());
}

const SmtLib2AbstractParser::AttributeList* SmtLib2Parser::get_annotations(const Term_* t) const {
  auto it = annotations.find(t);
  return it == annotations.end() ? nullptr : &it->second;
}

void SmtLib2Parser::get_annotated_terms(TermList& out) const {
  out.clear();
  for (const auto& entry : annotations) {
    out.push_back(entry.first);
  }
  // Sorting by term id makes the order independent of how the annotations container iterates.
  sortimpl::sort(out.data(), out.size(), term_lt);
}

}  // namespace zolt
