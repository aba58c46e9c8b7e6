#ifndef ZOLT_SMTLIB_SMTLIB2APITRACER_H
#define ZOLT_SMTLIB_SMTLIB2APITRACER_H

// The recorder that writes the calls made on a solver instance as an
// SMT-LIB 2 script: declarations either global (every subterm then gets one
// labelled define-fun for the tracer's whole life) or following the push
// levels (terms written out inside each command).

#include "smt/smtlib/apitracer.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class SmtLib2ApiTracer : public ApiTracer {
 public:
  // Writes the head of the script at once.
  SmtLib2ApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool global_declarations,
                   bool dump_settings);
  ~SmtLib2ApiTracer() override;

  // The calls of the optimising instance are ignored, as the interface
  // does.
  ZOLT_API_TRACER_PLAIN_OVERRIDES

  // The settings block: one set-option per configuration key, the tracing
  // keys left out.
  void do_print_config(const Configuration* configuration);
  // Writes the declarations t needs that are not in force.
  void do_print_new_declarations(const Term_* t);
  // Gathers them: the uninterpreted symbols of t not declared yet and the
  // user types their result types use.
  void find_symbols_and_types_to_declare(const Term_* t, TermPrinter::SymbolSet& symbols, TermPrinter::TypeSet& types);
  // Writes a define-fun for every subterm of t (t included) that has none
  // yet; does not flush.
  void do_print_formula(const Term_* t);
  // Writes t's label to stream, or to the trace when stream is null.
  std::ostream& outlabel(const Term_* t, std::ostream* stream);

 protected:
  // Whether the plain calls reach the script, and the declarations made
  // for them; a subclass may suspend them.
  virtual bool records_calls() const { return true; }
  virtual bool records_declarations() const { return true; }

  // The printer with the hooks the tracer writes declarations and
  // definitions through.
  class Printer : public SmtLib2TermPrinter {
   public:
    using SmtLib2TermPrinter::SmtLib2TermPrinter;
    using SmtLibTermPrinter::print_free_variable_list;
    using SmtLibTermPrinter::print_label_application;
    using SmtLibTermPrinter::print_symbol_declaration;
    using SmtLibTermPrinter::print_type_declaration;
  };

  // How a command refers to t: its label in global mode (after the
  // definitions it needs), the term written out in scoped mode.
  void write_reference(std::ostream& cmd, const Term_* t);
  // Declarations, then in global mode the definitions, of t.
  void prepare(const Term_* t);
  // Takes what was declared or defined since the last push level out of
  // force (a pop), or since the first one (a reset).
  void cut_scopes(bool to_first);
  // Writes one composed command whole and flushes.
  void emit(const std::ostringstream& cmd);
  void visit_type(const Type* t, TermPrinter::TypeSet& set);
  bool is_defined(const Term_* t) const { return defined_terms.count(t) != 0 || fresh_defs.count(t) != 0; }
  void build_definition(const Term_* u, const TermManager::FreeVariableMap& fv);
  void write_argument(const Term_* a, const TermManager::FreeVariableMap& fv);

  Printer printer;
  TermPrinter::SymbolSet declared_symbols;
  // Declarations in order, a null entry for each push level open; scoped
  // mode only.
  std::vector<const Symbol*> symbol_scopes;
  TermPrinter::TypeSet declared_types;
  std::vector<const Type*> type_scopes;
  TermPrinter::SymbolSet pending_symbols;
  TermPrinter::TypeSet pending_types;
  int itp_group = -1;
  bool global_decls;
  hsh::HashSet<const Term_*> defined_terms;
  // In scoped mode a replaying solver forgets a define-fun at the pop of
  // its level: the definitions then follow the push levels as the
  // declarations do.
  std::vector<const Term_*> def_scopes;
  std::vector<const Term_*> def_stack;
  std::ostringstream def_buffer;
  std::vector<std::pair<const Term_*, std::string>> pending_defs;
  // The definitions of the call in progress, entered in defined_terms only
  // once they are all written: a printer refusal half-way leaves no term
  // that counts as defined without its define-fun in the script.
  hsh::HashSet<const Term_*> fresh_defs;
  std::vector<bool> walk_marks;
};

}  // namespace zolt

#endif
