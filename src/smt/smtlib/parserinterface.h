#ifndef ZOLT_SMTLIB_PARSERINTERFACE_H
#define ZOLT_SMTLIB_PARSERINTERFACE_H

// What the SMT-LIB readers offer their callers (one formula per input) and
// the callbacks through which the SMT-LIB 2 grammar hands a script's
// constructs to its reader.

#include "smt/smtlib/optattributes.h"
#include "smt/terms/term.h"
#include "smt/terms/typeuniverse.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/numbers.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class ParserInterface {
 public:
  // Every error found while reading SMT-LIB text.
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~ParserInterface();
  // Reads the whole input and returns one formula.
  virtual const Term_* parse(std::istream& in) = 0;
  // The logic the input declared, empty when none.
  virtual std::string get_logic() const = 0;
  // 0 unknown, 1 unsat, 2 sat.
  virtual int get_status() const = 0;

  // Fills buf with at most max characters, taking what the stream has ready
  // and waiting for a single character only when nothing is; returns the
  // count stored (0 at the end of the input).
  static std::size_t flex_get_input(std::istream* in, char* buf, std::size_t max);
};

class SmtLib2AbstractParser {
 public:
  using TermList = std::vector<const Term_*>;
  using SortList = std::vector<const Type*>;
  using IndexList = std::vector<QNumber>;
  using TextList = std::vector<std::string>;
  using AttributeList = std::vector<std::pair<std::string, std::string>>;

  // A sort template with parameters.
  class ParametricType;

  virtual ~SmtLib2AbstractParser();

  virtual void set_logic(const std::string& name) = 0;
  virtual void declare_sort(const std::string& name, uint64_t arity) = 0;
  virtual const Type* declare_enum_sort(const std::string& name, const TextList& values) = 0;
  virtual void define_sort(const std::string& name, const SortList& params, const Type* body) = 0;
  virtual void declare_function(const std::string& name, const Type* sort) = 0;
  virtual void define_function(const std::string& name, const Type* sort, const Term_* body) = 0;
  virtual void define_function(const std::string& name, const TermList& params, const Type* sort,
                               const Term_* body) = 0;
  virtual void push(int count) = 0;
  virtual void pop(int count) = 0;
  virtual void assert_formula(const Term_* t) = 0;
  virtual void check_sat() = 0;
  virtual void get_assertions() = 0;
  virtual void get_unsat_core() = 0;
  virtual void get_proof() = 0;
  virtual void set_option(const std::string& key, const std::string& value) = 0;
  virtual void set_option(const std::string& key, int value) = 0;
  virtual void set_option(const std::string& key, double value) = 0;
  virtual void get_info(const std::string& key) = 0;
  virtual void set_info(const std::string& key, const std::string& value) = 0;
  virtual void get_assignment() = 0;
  virtual void get_model() = 0;
  virtual void get_value(const TextList& texts) = 0;
  virtual void exit() = 0;
  virtual void get_interpolant(const TextList& texts) = 0;
  virtual void check_allsat(const TermList& terms) = 0;
  virtual void check_sat_assumptions(const TermList& terms) = 0;
  virtual void get_unsat_assumptions() = 0;
  virtual void reset_assertions() = 0;
  virtual void generic_command(const std::string& name) = 0;
  virtual void generic_command(const std::string& name, const TextList& texts) = 0;
  virtual void handle_error(const char* message) = 0;
  virtual void push_let_namespace(bool flag) = 0;
  virtual void pop_let_namespace(bool flag) = 0;
  virtual void push_bound_variable(const std::string& name, const Term_* var) = 0;
  virtual void pop_bound_variables(uint32_t count) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort, const TermList& args) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices,
                                 const TermList& args) = 0;
  virtual const Term_* make_number_term(const std::string& text) = 0;
  virtual const Term_* make_number_term(const std::string& digits, uint64_t width, uint32_t base) = 0;
  virtual const Term_* make_fresh_variable(const Type* sort) = 0;
  virtual const Term_* make_named_variable(const std::string& name, const Type* sort) = 0;
  virtual const Term_* make_forall_term(const TermList& vars, const Term_* body) = 0;
  virtual const Term_* make_exists_term(const TermList& vars, const Term_* body) = 0;
  virtual void annotate_term(const Term_* t, const AttributeList& attributes) = 0;
  virtual void define_let_binding(const std::string& name, const Term_* t, bool flag) = 0;
  virtual const Type* make_sort(const std::string& name) = 0;
  virtual const Type* make_sort(const std::string& name, const std::vector<uint32_t>& indices) = 0;
  virtual const Type* make_parametric_sort(const std::string& name, const SortList& args) = 0;
  virtual const Type* make_function_sort(const SortList& sorts) = 0;
  virtual void internal_set_parsed_terms(const TermList& terms) = 0;
  virtual void push_minimize(const Term_* t, const opt::OptAttributes& attributes) = 0;
  virtual void push_maximize(const Term_* t, const opt::OptAttributes& attributes) = 0;
  virtual void push_minmax(const TermList& terms, const opt::OptAttributes& attributes) = 0;
  virtual void push_maxmin(const TermList& terms, const opt::OptAttributes& attributes) = 0;
  virtual void assert_soft_formula(const Term_* t, const opt::OptAttributes& attributes) = 0;
  virtual void get_objectives() = 0;
  virtual void load_objective_model(const std::string& name) = 0;

  // The scanner's one-slot buffer of token texts: a text of at most 255
  // characters goes here while the slot is free, any other gets its own
  // copy; the grammar frees the slot or the copy when done with it.
  bool token_text_in_use = false;
  char token_text[256] = {};
};

}  // namespace zolt

#endif
