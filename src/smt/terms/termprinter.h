#ifndef ZOLT_SMTLIB_TERMPRINTER_H
#define ZOLT_SMTLIB_TERMPRINTER_H

// Base of the printers that write solver terms as text: the order of a printed
// formula (start, declarations, defines, formula, end) and the bottom-up walk
// that gives every distinct subterm its text once.

#include "smt/terms/utils/configuration.h"
#include "smt/terms/termmanager.h"

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {

class TermPrinter {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // Declaration order: symbols by id; simple types before compound ones,
  // simple ones by id, compound ones by size and then component-wise.
  struct sym_ty_lt {
    bool operator()(const Symbol* a, const Symbol* b) const { return a->get_id() < b->get_id(); }
    bool operator()(const Type* a, const Type* b) const;
  };

  using SymbolSet = std::set<const Symbol*, sym_ty_lt>;
  using TypeSet = std::set<const Type*, sym_ty_lt>;
  using TextCache = hsh::HashMap<const Term_*, std::string>;

  TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config);
  virtual ~TermPrinter();
  TermPrinter(const TermPrinter&) = delete;
  TermPrinter& operator=(const TermPrinter&) = delete;

  void print_term(std::ostream& out, const Term_* t, bool flag) { print_single_term(out, t, flag); }
  void print_formula(std::ostream& out, const Term_* t);
  // Writes the defines t needs that the cache does not hold yet; returns t's text.
  std::string do_print_term(std::ostream& out, const Term_* t, TextCache& cache);

  static void collect_symbols_and_types(TermManager* mgr, const Term_* t, SymbolSet& symbols, TypeSet& types);

 protected:
  virtual void print_type_declaration(std::ostream& out, const Type* t) = 0;
  virtual void print_symbol_declaration(std::ostream& out, const Symbol* s) = 0;
  virtual void print_single_term(std::ostream& out, const Term_* t, bool flag) = 0;
  virtual void get_define_label(const Term_* t, std::string& label) = 0;
  virtual void print_label_application(std::ostream& out, const std::string& label, const Term_* t,
                                       const std::vector<const Symbol*>& free_vars) = 0;
  virtual void print_term_and_children(std::ostream& out, const Term_* t,
                                       const std::vector<std::string>& child_texts) = 0;
  virtual void print_define_section_start(std::ostream&) {}
  virtual void print_define_section_end(std::ostream&) {}
  virtual void print_define_start(std::ostream& out, const std::string& label, const Term_* t) = 0;
  virtual void print_define_end(std::ostream& out, const Term_* t) = 0;
  virtual void print_start(std::ostream&) {}
  virtual void print_end(std::ostream&) {}
  virtual void print_formula_term(std::ostream& out, const std::string& text, const Term_* t) = 0;

  // The per-term step of the printing walk.
  class VisitorCallback {
   public:
    VisitorCallback(TermPrinter* printer, std::ostream& out, TextCache& cache)
        : printer(printer), out(out), cache(cache) {}
    int visit(const Term_* u, bool preorder);

    TermPrinter* printer;
    std::ostream& out;
    TextCache& cache;
    std::vector<std::string> child_texts;
    std::ostringstream buffer;
  };

  TermManager* mgr;
  const Configuration::Printer* printer_config;
  TermManager::FreeVariableMap free_var_map;
  TermManager::FreeVariableSetMap free_var_set_map;
};

}  // namespace zolt

#endif
