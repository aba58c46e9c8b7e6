// The SMT-LIB 1.2 benchmark reader: the parse driver, the sort table, the
// benchmark's attributes and the term building that the grammar calls.

#include "smt/smtlib/smtlib1parser.h"

#include "smtlib1bisonparser.hpp"

#include <iostream>
#include <new>

namespace zolt {

// Turns one SMT-LIB 1.2 benchmark into a single formula. parse() clears the last result, sets up a
// scanner and runs the grammar, which calls back into the handle_, make_ and define_ methods;
// these fill the sort table, the assumptions, the formula, the logic and the status. Terms are
// built by term_parser, and its errors are thrown again with the line the scanner has reached. The
// logic and status stay readable until the next parse() or reset().
SmtLib1Parser::SmtLib1Parser(TermManager* mgr)
    : mgr(mgr), term_parser(new SmtLibTermParser(mgr, true)), stray_out(&std::cout) {
  reset();
}

// The parser owns term_parser, which is why the header forbids copying: two copies would delete it
// twice.
SmtLib1Parser::~SmtLib1Parser() { delete term_parser; }

void SmtLib1Parser::reset() {
  formula = nullptr;
  assumptions.clear();
  logic.clear();
  status = 0;
  sorts.clear();
  sorts["Int"] = mgr->get_int_type();
  sorts["Real"] = mgr->get_real_type();
  // The default Array maps Int to Int; handle_logic() replaces this entry for QF_AX.
  sorts["Array"] = mgr->get_array_type(mgr->get_int_type(), mgr->get_int_type());
  sorts["U"] = mgr->get_simple_type("U", false);
}

const Term_* SmtLib1Parser::parse(std::istream& in) {
  // Has to come first: a formula left from an earlier input would make handle_formula() reject
  // this one as a second :formula.
  reset();
  SmtLib1ScannerContext ctx;
  ctx.in = &in;
  ctx.stray = stray_out;
  void* sc = nullptr;
  // A failure here is thrown before the guard exists, so no scanner is destroyed that was never
  // made.
  if (zolt_smtlib1_parser_lex_init(&sc) != 0) {
    throw std::bad_alloc();
  }
  zolt_smtlib1_parser_set_extra(&ctx, sc);
  // From here until the guard runs, raise_error() can ask the scanner for its line.
  scanner = sc;
  struct ScannerGuard {
    SmtLib1Parser* self;
    void* sc;
    // Runs on normal return and on a throw alike. Clearing the pointer keeps later errors from
    // asking a destroyed scanner for its line. The guard is declared after ctx, so the scanner
    // goes before the context it points to.
    ~ScannerGuard() {
      zolt_smtlib1_parser_lex_destroy(sc);
      self->scanner = nullptr;
    }
  } guard{this, sc};
  // Every failure leaves the grammar as an exception: its result code
  // says nothing more.
  zolt_smtlib1_parser_parse(sc, this);
  // An input without a formula counts as true, so its assumptions alone make the result. With
  // formula f and assumptions a then b, the loop builds and(and(f, a), b).
  const Term_* result = formula ? formula : mgr->get_true_term();
  for (const Term_* a : assumptions) {
    result = mgr->make_and(result, a);
  }
  return result;
}

std::string SmtLib1Parser::get_logic() const { return logic; }

int SmtLib1Parser::get_status() const { return status; }

// ------------------------------------------------------------ errors

void SmtLib1Parser::raise_error(const std::string& message) {
  // Outside a parse there is no scanner to ask, so the message goes out without a line. During one
  // it reads like "unknown sort: Foo (line: 12)".
  if (!scanner) {
    throw ParserInterface::error(message);
  }
  throw ParserInterface::error(message + " (line: " + std::to_string(zolt_smtlib1_parser_get_lineno(scanner)) + ")");
}

void SmtLib1Parser::handle_error(const std::string& message) { raise_error(message); }

// ------------------------------------------------------------ attributes

void SmtLib1Parser::handle_logic(const std::string& name) {
  logic = name;
  // This logic brings its own sorts, and Array then maps Index to Element. Only sorts looked up
  // after this call see the change, and a later extra sort named Index or Element is refused as a
  // duplicate.
  if (name == "QF_AX") {
    const Type* index = mgr->get_simple_type("Index", false);
    const Type* element = mgr->get_simple_type("Element", false);
    sorts["Index"] = index;
    sorts["Element"] = element;
    sorts["Array"] = mgr->get_array_type(index, element);
  }
}

void SmtLib1Parser::handle_status(const std::string& word) {
  if (word == "unsat") {
    status = 1;
  } else if (word == "sat") {
    status = 2;
  } else if (word == "unknown") {
    status = 0;
  } else {
    raise_error("unrecognized status: " + word);
  }
}

void SmtLib1Parser::handle_extrasort(const std::string& name) {
  // The built-in names count too, so declaring U or Int again is an error instead of a silent
  // change of what later lookups return.
  if (sorts.find(name) != sorts.end()) {
    raise_error("a sort with name `" + name + "' is already present");
  }
  sorts[name] = mgr->get_simple_type(name, false);
}

// The symbol is made in the term manager and not noted here, so reset() does not remove it.
void SmtLib1Parser::handle_declaration(const std::string& name, const Type* t) { mgr->make_symbol(name, t); }

// Attributes that arrive here are accepted and dropped.
void SmtLib1Parser::handle_attribute(const std::string&, const std::string&) {}

bool SmtLib1Parser::is_predicate(const Term_* t) const {
  // Looks only at the result type of the top symbol, by pointer, so it relies on the manager
  // returning the same Bool type each time.
  return t->get_symbol()->get_output_type() == mgr->get_bool_type();
}

void SmtLib1Parser::handle_assumption(const Term_* t) {
  if (!is_predicate(t)) {
    raise_error("assumptions must be predicates (term: " + t->to_shallow_str() + ")");
  }
  assumptions.push_back(t);
}

void SmtLib1Parser::handle_formula(const Term_* t) {
  // A null formula means none was read yet; a second one is refused even if it is no predicate.
  if (formula) {
    raise_error("only one :formula section can be present");
  }
  if (!is_predicate(t)) {
    raise_error("formula must be a predicate (term: " + t->to_shallow_str() + ")");
  }
  formula = t;
}

// ------------------------------------------------------------ sorts

const Type* SmtLib1Parser::make_sort(const std::string& name) {
  auto it = sorts.find(name);
  // raise_error() never returns, so the iterator is valid when it is read below.
  if (it == sorts.end()) {
    raise_error("unknown sort: " + name);
  }
  return it->second;
}

const Type* SmtLib1Parser::make_sort(const std::string& name, int width) {
  if (name != "BitVec") {
    raise_error("only BitVec sort can have a width");
  }
  return mgr->get_bv_type(static_cast<unsigned long>(width));
}

const Type* SmtLib1Parser::make_sort(const std::string& name, int width_a, int width_b) {
  if (name != "Array") {
    raise_error("only Array sort can have [w1:w2] widths");
  }
  // The first width is the index and the second the element: 32 and 8 give an array from 32-bit to
  // 8-bit vectors.
  return mgr->get_array_type(mgr->get_bv_type(static_cast<unsigned long>(width_a)),
                             mgr->get_bv_type(static_cast<unsigned long>(width_b)));
}

const Type* SmtLib1Parser::make_sort(const SortList& list) {
  if (list.empty()) {
    raise_error("parse error");
  }
  // The last sort is the result and those before it are the arguments: {Int, Real, Bool} is a
  // function from Int and Real to Bool. A lone sort is returned as it is, not as a function
  // without arguments.
  if (list.size() == 1) {
    return list[0];
  }
  const SortList args(list.begin(), list.end() - 1);
  return mgr->get_function_type(args, list.back());
}

const Type* SmtLib1Parser::make_bool_sort() { return mgr->get_bool_type(); }

// ------------------------------------------------------------ terms

// The term parser's errors gain the line where they were found.
const Term_* SmtLib1Parser::build(const std::string& name, const TermList& args) {
  try {
    // The indices come from the member, not a parameter, so each make_term() must set it before
    // calling.
    return term_parser->make_term(name, nullptr, indices, args);
  } catch (const Exception& e) {
    raise_error(e.get_msg());
  }
}

const Term_* SmtLib1Parser::make_term(const std::string& name) {
  // Leftover indices from the previous indexed term would otherwise be applied to this name.
  indices.clear();
  return build(name, empty_args);
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const TermList& args) {
  indices.clear();
  return build(name, args);
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const QNumber& index, const TermList& args) {
  indices.clear();
  indices.push_back(index);
  return build(name, args);
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const QNumber& first, const QNumber& second,
                                      const TermList& args) {
  indices.clear();
  // The order is kept as given: first 7 and second 4 reach the term parser as {7, 4}.
  indices.push_back(first);
  indices.push_back(second);
  return build(name, args);
}

const Term_* SmtLib1Parser::make_number_term(const std::string& text) {
  try {
    return term_parser->make_number_term(text, 10);
  } catch (const Exception& e) {
    raise_error(e.get_msg());
  }
}

const Term_* SmtLib1Parser::make_number_term(const std::string& digits, uint64_t width, uint32_t base) {
  try {
    return term_parser->make_number_term(digits, width, base);
  } catch (const Exception& e) {
    raise_error(e.get_msg());
  }
}

// ------------------------------------------------------------ let and flet

void SmtLib1Parser::push_define_namespace() { term_parser->push_let_namespace(false); }

void SmtLib1Parser::define_symbol(const std::string& name, const Term_* t) {
  try {
    // The binding belongs to the scopes that push_define_namespace() and pop_define_namespace()
    // open and close; all three pass the same false flag.
    term_parser->define_let_binding(name, t, false);
  } catch (const Exception& e) {
    raise_error(e.get_msg());
  }
}

void SmtLib1Parser::pop_define_namespace() {
  try {
    term_parser->pop_let_namespace(false);
  } catch (const Exception& e) {
    raise_error(e.get_msg());
  }
}

}  // namespace zolt
