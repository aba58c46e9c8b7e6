#ifndef ZOLT_SMTLIB_SMTLIBTERMPRINTER_H
#define ZOLT_SMTLIB_SMTLIBTERMPRINTER_H

// SMT-LIB printers: version 1 benchmarks, version 2 scripts and the text of
// single terms, with the spelling of names, sorts and numbers.

#include "smt/terms/termprinter.h"

#include <string>
#include <utility>
#include <vector>

namespace zolt {

class SmtLibTermPrinter : public TermPrinter {
 public:
  using Annotations = hsh::HashMap<const Term_*, std::vector<std::pair<std::string, std::string>>>;
  // Bit-vector values wider than this are written in decimal whatever the
  // format asks; a sort whose text is longer than MAX_SORT_TEXT is refused.
  static constexpr unsigned long MAX_BV_DIGITS = 1u << 16;
  static constexpr std::size_t MAX_SORT_TEXT = 1u << 20;
  // Sort texts up to this length are kept for the next use.
  static constexpr std::size_t MAX_CACHED_SORT_TEXT = 256;

  SmtLibTermPrinter(bool smtlib1, TermManager* mgr, const Configuration::Printer* printer_config,
                    const std::string& logic, const std::string& status);
  ~SmtLibTermPrinter() override;

  std::string to_smtlib(const Symbol* s);
  std::string to_smtlib(const Type* t);
  std::string to_smtlib(const QNumber& q) const;
  std::string to_smtlib(const std::string& name) const;
  static std::string to_smtlib_bin(const QNumber& n, std::size_t w);
  static std::string to_smtlib_hex(const QNumber& n, std::size_t w);
  bool is_interpreted(const Symbol* s) const { return mgr->is_interpreted(s); }

  // Writes t alone; with share set, subterms used several times are let-bound.
  void print_atom(std::ostream& out, const Term_* t, bool share);

 protected:
  void print_type_declaration(std::ostream& out, const Type* t) override;
  void print_symbol_declaration(std::ostream& out, const Symbol* s) override;
  void print_single_term(std::ostream& out, const Term_* t, bool flag) override;
  void get_define_label(const Term_* t, std::string& label) override;
  void print_label_application(std::ostream& out, const std::string& label, const Term_* t,
                               const std::vector<const Symbol*>& free_vars) override;
  void print_term_and_children(std::ostream& out, const Term_* t, const std::vector<std::string>& child_texts) override;
  void print_define_section_start(std::ostream& out) override;
  void print_define_start(std::ostream& out, const std::string& label, const Term_* t) override;
  void print_define_end(std::ostream& out, const Term_* t) override;
  void print_start(std::ostream& out) override;
  void print_end(std::ostream& out) override;
  void print_formula_term(std::ostream& out, const std::string& text, const Term_* t) override;

  // Version 2: defines are define-fun commands and the formula an assert.
  bool commands_mode() const { return !smtlib1 && use_defines && (!single_term || api_trace); }
  void print_free_variable_list(std::ostream& out, const Term_* t, const std::vector<const Symbol*>& vars);
  std::string numeral_text(const Symbol* s, const QNumber& n);
  std::string indexed_operator_text(const Symbol* s, SymbolTag::tag tag);
  // "|" name "|" with inner bars escaped; refuses names that cannot be read back.
  std::string barred(const std::string& name) const;
  [[noreturn]] void refuse(const Symbol* s) const;
  void check_unique_spelling(const Symbol* s, const std::string& text);
  void do_print_atom(const Term_* u, std::ostream& out, hsh::HashMap<const Term_*, std::string>& labels);
  // Appends the text of t to out (refused past MAX_SORT_TEXT).
  void append_type(std::string& out, const Type* t);
  // The text of t in the SMT-LIB 1 format (empty for a sort without one).
  std::string smtlib1_type_text(const Type* t);

  bool smtlib1;
  std::string logic;
  std::string status;
  int open_lets = 0;
  hsh::HashMap<const Symbol*, std::string> symbol_names;
  hsh::HashMap<int, std::string> tag_names;
  hsh::HashMap<const Type*, std::string> type_names;
  bool single_term = false;
  bool line_breaks = true;
  // The symbol that owns each spelling of a user symbol, so that two
  // symbols never end up with one name in the same output.
  hsh::HashMap<std::string, const Symbol*> spelling_owner;

  // Used by the version 2 printer only.
  bool use_defines = false;
  bool api_trace = false;
  std::string annotation_suffix;
  TextCache trace_cache;
  const Annotations* annotations = nullptr;
};

class SmtLib1TermPrinter : public SmtLibTermPrinter {
 public:
  SmtLib1TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config,
                     const std::string& logic = std::string(), const std::string& status = std::string());
  ~SmtLib1TermPrinter() override;
};

class SmtLib2TermPrinter : public SmtLibTermPrinter {
 public:
  SmtLib2TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config,
                     const std::string& logic = std::string(), const std::string& status = std::string(),
                     bool use_defines = true, const Annotations* annotations = nullptr);
  ~SmtLib2TermPrinter() override;

  // A script in which each term of the list is defined, ending in (assert true).
  void print_terms(std::ostream& out, const std::vector<const Term_*>& terms);
  // One assertion of an API trace; a non-empty annotation goes inside (! ...).
  void apitracer_print_term(std::ostream& out, const Term_* t, const std::string& annotation);
};

}  // namespace zolt

#endif
