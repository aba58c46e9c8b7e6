#ifndef ZOLT_SMTLIB_SMTLIB1PARSER_H
#define ZOLT_SMTLIB_SMTLIB1PARSER_H

// The SMT-LIB 1.2 benchmark reader: the operations its grammar calls for
// sorts, declarations, let and flet scopes, terms and the benchmark's
// attributes, and the conjunction of the formula with its assumptions.

#include "smt/smtlib/parserinterface.h"
#include "smt/smtlib/smtlibtermparser.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <exception>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {

// What one parse hands its scanner: the input and where characters that
// belong to no token go. The other members belong to the scanner and the
// grammar: the text of a string or user value still open, and an exception
// caught on its way through the grammar, which the parse driver rethrows
// once the stack is released.
struct SmtLib1ScannerContext {
  std::istream* in = nullptr;
  std::ostream* stray = nullptr;
  std::string open_text;
  std::exception_ptr pending;
};

class SmtLib1Parser : public ParserInterface {
 public:
  using TermList = std::vector<const Term_*>;
  using SortList = std::vector<const Type*>;
  using IndexList = std::vector<QNumber>;

  explicit SmtLib1Parser(TermManager* mgr);
  ~SmtLib1Parser() override;
  SmtLib1Parser(const SmtLib1Parser&) = delete;
  SmtLib1Parser& operator=(const SmtLib1Parser&) = delete;

  // The benchmark's formula conjoined with its assumptions in reading order.
  const Term_* parse(std::istream& in) override;
  std::string get_logic() const override;
  int get_status() const override;
  void reset();

  // Where characters that belong to no token are written (standard output
  // unless set); the caller keeps the stream alive.
  void set_stray_output(std::ostream* out) { stray_out = out; }

  // Called by the grammar.
  void handle_logic(const std::string& name);
  void handle_status(const std::string& word);
  void handle_extrasort(const std::string& name);
  void handle_declaration(const std::string& name, const Type* t);
  void handle_attribute(const std::string& name, const std::string& value);
  void handle_assumption(const Term_* t);
  void handle_formula(const Term_* t);
  const Type* make_sort(const std::string& name);
  const Type* make_sort(const std::string& name, int width);
  const Type* make_sort(const std::string& name, int width_a, int width_b);
  const Type* make_sort(const SortList& sorts);
  const Type* make_bool_sort();
  const Term_* make_term(const std::string& name);
  const Term_* make_term(const std::string& name, const TermList& args);
  const Term_* make_term(const std::string& name, const QNumber& index, const TermList& args);
  const Term_* make_term(const std::string& name, const QNumber& first, const QNumber& second, const TermList& args);
  const Term_* make_number_term(const std::string& text);
  const Term_* make_number_term(const std::string& digits, uint64_t width, uint32_t base);
  void push_define_namespace();
  void define_symbol(const std::string& name, const Term_* t);
  void pop_define_namespace();
  [[noreturn]] void handle_error(const std::string& message);

 private:
  [[noreturn]] void raise_error(const std::string& message);
  bool is_predicate(const Term_* t) const;
  const Term_* build(const std::string& name, const TermList& args);

  TermManager* mgr;
  hsh::HashMap<std::string, const Type*> sorts;
  SmtLibTermParser* term_parser;
  TermList assumptions;
  const Term_* formula = nullptr;
  std::string logic;
  int status = 0;
  IndexList indices;
  TermList empty_args;
  void* scanner = nullptr;
  std::ostream* stray_out;
};

}  // namespace zolt

#endif
