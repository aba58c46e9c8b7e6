#ifndef ZOLT_SMTLIB_SMTLIB2PARSER_H
#define ZOLT_SMTLIB_SMTLIB2PARSER_H

// The SMT-LIB 2 script reader: drives the script grammar one command at a
// time and turns the script's sorts, declarations, definitions, assertions
// and annotations into terms of a term manager.

#include "smt/smtlib/parserinterface.h"
#include "smt/smtlib/smtlibtermparser.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <exception>
#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

// Orders terms by id; a null term comes first.
bool term_lt(const Term_* a, const Term_* b);

// What the script reader hands its scanner: the input, the parser whose
// token-text slot the scanner fills, and the end-of-input flag. The other
// members belong to the scanner and the grammar: the text of a string or
// quoted symbol still open, and an exception caught on its way through the
// grammar, which the parse driver rethrows once the stack is released
// (scanner_failed: the scanner threw it).
struct ScannerContext {
  std::istream* in = nullptr;
  SmtLib2AbstractParser* slot = nullptr;
  bool eof = false;
  std::string open_text;
  std::exception_ptr pending;
  bool scanner_failed = false;
  // Where the scanner is: parentheses open, whether the last token opened
  // a command and whether the current one is a command's word, and the
  // token of the command being read (0: a standard one). Our own command
  // words and option keywords are names and keywords elsewhere.
  int depth = 0;
  bool after_open = false;
  bool at_command = false;
  int command = 0;
};

class SmtLib2AbstractParser::ParametricType {
 public:
  using Substitution = hsh::HashMap<const Type*, const Type*>;

  ParametricType() = default;
  ParametricType(TermManager* mgr, const Type* sort, uint64_t arity) : mgr(mgr), sort(sort), arity(arity) {}

  // The template with every sort of the substitution's keys replaced.
  const Type* instantiate(const Substitution& substitution) const;

  TermManager* mgr = nullptr;
  const Type* sort = nullptr;
  uint64_t arity = 0;
};

class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
 public:
  struct NamedTerm {
    std::string name;
    const Term_* term;
  };
  using NamedTermList = std::vector<NamedTerm>;
  using Annotations = hsh::HashMap<const Term_*, AttributeList>;

  SmtLib2Parser(TermManager* mgr, bool record_named_terms);
  ~SmtLib2Parser() override;
  SmtLib2Parser(const SmtLib2Parser&) = delete;
  SmtLib2Parser& operator=(const SmtLib2Parser&) = delete;

  // Reads the script; the formulas of the problem it checks last, in
  // script order: the assertions in force at its last check-sat (with the
  // check's assumptions after them), or those in force at its end when it
  // asserts more after its last check or has none.
  const TermList& parse_list(std::istream& in);
  const Term_* parse(std::istream& in) override;
  const NamedTermList& parse_named(std::istream& in);
  std::string get_logic() const override;
  int get_status() const override;

  const AttributeList* get_annotations(const Term_* t) const;
  void get_annotated_terms(TermList& out) const;

  void set_logic(const std::string& name) override;
  void declare_sort(const std::string& name, uint64_t arity) override;
  const Type* declare_enum_sort(const std::string& name, const TextList& values) override;
  void define_sort(const std::string& name, const SortList& params, const Type* body) override;
  void declare_function(const std::string& name, const Type* sort) override;
  void define_function(const std::string& name, const Type* sort, const Term_* body) override;
  void define_function(const std::string& name, const TermList& params, const Type* sort, const Term_* body) override;
  void push(int count) override;
  void pop(int count) override;
  void assert_formula(const Term_* t) override;
  void check_sat() override;
  void get_assertions() override;
  void get_unsat_core() override;
  void get_proof() override;
  void set_option(const std::string& key, const std::string& value) override;
  void set_option(const std::string& key, int value) override;
  void set_option(const std::string& key, double value) override;
  void get_info(const std::string& key) override;
  void set_info(const std::string& key, const std::string& value) override;
  void get_assignment() override;
  void get_model() override;
  void get_value(const TextList& texts) override;
  void exit() override;
  void get_interpolant(const TextList& texts) override;
  void check_allsat(const TermList& terms) override;
  void check_sat_assumptions(const TermList& terms) override;
  void get_unsat_assumptions() override;
  void reset_assertions() override;
  void generic_command(const std::string& name) override;
  void generic_command(const std::string& name, const TextList& texts) override;
  void handle_error(const char* message) override;
  void push_let_namespace(bool flag) override;
  void pop_let_namespace(bool flag) override;
  void push_bound_variable(const std::string& name, const Term_* var) override;
  void pop_bound_variables(uint32_t count) override;
  const Term_* make_term(const std::string& name, const Type* sort) override;
  const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices) override;
  const Term_* make_term(const std::string& name, const Type* sort, const TermList& args) override;
  const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices,
                         const TermList& args) override;
  const Term_* make_number_term(const std::string& text) override;
  const Term_* make_number_term(const std::string& digits, uint64_t width, uint32_t base) override;
  const Term_* make_fresh_variable(const Type* sort) override;
  const Term_* make_named_variable(const std::string& name, const Type* sort) override;
  const Term_* make_forall_term(const TermList& vars, const Term_* body) override;
  const Term_* make_exists_term(const TermList& vars, const Term_* body) override;
  void annotate_term(const Term_* t, const AttributeList& attributes) override;
  void define_let_binding(const std::string& name, const Term_* t, bool flag) override;
  const Type* make_sort(const std::string& name) override;
  const Type* make_sort(const std::string& name, const std::vector<uint32_t>& indices) override;
  const Type* make_parametric_sort(const std::string& name, const SortList& args) override;
  const Type* make_function_sort(const SortList& sorts) override;
  void internal_set_parsed_terms(const TermList& terms) override;
  void push_minimize(const Term_* t, const opt::OptAttributes& attributes) override;
  void push_maximize(const Term_* t, const opt::OptAttributes& attributes) override;
  void push_minmax(const TermList& terms, const opt::OptAttributes& attributes) override;
  void push_maxmin(const TermList& terms, const opt::OptAttributes& attributes) override;
  void assert_soft_formula(const Term_* t, const opt::OptAttributes& attributes) override;
  void get_objectives() override;
  void load_objective_model(const std::string& name) override;

 protected:
  // Rethrows e's message with the line of the parse in progress.
  [[noreturn]] void raise(const std::exception& e);
  [[noreturn]] void unsupported(const std::string& name);
  void ignored(const std::string& name);

  TermManager* mgr;
  std::string logic;

 private:
  const Type* placeholder(uint64_t i, bool lookup_only);
  const Term_* make_quantifier(const char* word, const TermList& vars, const Term_* body);
  void record_check(const TermList& assumptions);

  SmtLibTermParser* term_parser;
  hsh::HashMap<std::string, const Type*> builtin_sorts;
  bool record_named_terms;
  bool exit_requested = false;
  bool logic_settable = true;
  TermList formulas;
  // The size of formulas at each open push.
  std::vector<std::size_t> scopes;
  // The problem of the last check, while no assertion has followed it.
  TermList checked;
  bool check_is_last = false;
  // A block-model makes later checks ask what no formula of the script
  // says: they leave the problem of the earlier check in place.
  bool model_blocked = false;
  NamedTermList named_terms;
  hsh::HashMap<std::string, ParametricType> parametric_sorts;
  Annotations annotations;
  IndexList no_indices;
  TermList no_args;
  std::ostringstream name_formatter;
  void* scanner = nullptr;
  // Sorts that declare_sort created since the current command began: the
  // parameters of a define-sort among them are the only sorts it releases.
  std::vector<const Type*> new_param_sorts;
};

}  // namespace zolt

#endif
