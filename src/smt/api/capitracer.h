#ifndef ZOLT_API_CAPITRACER_H
#define ZOLT_API_CAPITRACER_H

// The recorder that writes the calls made on a solver instance as a C
// program: compiled against zoltrix.h and linked with the flat interface,
// it makes the same calls in the same order and prints the answer of every
// check. Every type, declaration and term of the trace becomes one variable
// of main, created once, before its first use.

#include "smt/smtlib/apitracer.h"
#include "smt/terms/utils/hashtable.h"

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class CApiTracer : public ApiTracer {
 public:
  // Writes the program's head and the opening of main at once, with the
  // configuration's settings when dump_config is set.
  CApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool dump_config);
  // Writes the closing of main.
  ~CApiTracer() override;

  // The calls of the optimising instance are ignored, as the interface
  // does.
  ZOLT_API_TRACER_PLAIN_OVERRIDES

  // The include lines of the program and the statement that creates its
  // environment, newlines included: what a subclass changes of the frame.
  virtual std::string do_get_zoltrix_include() const;
  virtual std::string do_get_make_env() const;

  // The head, the helper functions and the opening of main; set_config
  // lists the settings of config, or holds a placeholder when it is null.
  void print_header(const Configuration* config);
  void print_footer();

  // The name of t's type variable; declarations of t and of the components
  // it needs that are still missing go to pending_type_statements.
  std::string do_get_type(const Type* t);
  // The head of the C expression that applies s: a call left open for its
  // arguments, or a whole expression for a symbol without arguments; empty
  // for a symbol the program cannot build (an #error line says which).
  std::string do_get_str(const Symbol* s);
  // Writes the statements that create every subterm of t without a
  // variable, so that "t" and t's id names t afterwards; does not flush.
  void do_print_formula(const Term_* t);

  // The C string literal of text, quotes included.
  static std::string c_literal(const std::string& text);

 protected:
  // For a subclass whose hooks must write the frame: the subclass calls
  // print_header from its own constructor, once its hooks are in place.
  struct DeferHeader {};
  CApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, DeferHeader);

  // The declaration statement of s, whose type variable is type_name.
  static std::string declaration(const Symbol* s, const std::string& type_name);
  // Writes the pending type statements and empties them.
  void write_pending_types();
  // The statements of one traced call end with a flush.
  void flush() { out.flush(); }

  std::vector<const Term_*> term_stack;
  std::vector<std::pair<const Term_*, std::string>> term_statements;
  // Statements a term's own statement needs right before it: the modulus
  // of a congruence, or the #error line of a symbol without a statement.
  std::vector<std::pair<const Symbol*, std::string>> pending_symbol_statements;
  // The declarations of the symbols a formula uses for the first time.
  // They are written with the type declarations, ahead of every term
  // statement: inside the statement of the first term processed they could
  // sort after another term that uses the symbol.
  std::vector<std::string> pending_declarations;
  hsh::HashSet<const Symbol*> declared_symbols;
  hsh::HashMap<const Type*, std::string> type_var_names;
  int next_type_index = 1;
  std::vector<std::string> pending_type_statements;
  hsh::HashSet<const Term_*> printed_terms;
  std::ostringstream scratch;
};

}  // namespace zolt

#endif
