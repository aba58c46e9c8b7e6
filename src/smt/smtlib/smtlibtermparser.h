#ifndef ZOLT_SMTLIB_SMTLIBTERMPARSER_H
#define ZOLT_SMTLIB_SMTLIBTERMPARSER_H

// The term builder shared by the SMT-LIB readers: it turns parsed
// applications, numerals and bit-vector literals into terms of a term
// manager and keeps the name scopes of a script (let, define-fun parameters,
// quantified variables and definitions).

#include "smt/smtlib/parserinterface.h"
#include "smt/terms/termmanager.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class SmtLibTermParser {
 public:
  using TermList = std::vector<const Term_*>;
  using IndexList = std::vector<QNumber>;

  // Builds the terms of one family of built-in symbols. The term parser
  // calls the plain form with at least one argument and the indexed form
  // with at least one index; a form a handler does not build returns null.
  class SymbolHandler {
   public:
    virtual ~SymbolHandler();
    virtual const Term_* operator()(TermManager* mgr, const std::string& name, const Type* sort,
                                    const TermList& args) const;
    virtual const Term_* operator()(TermManager* mgr, const std::string& name, const Type* sort,
                                    const IndexList& indices, const TermList& args) const;

    // The argument count is n (exact) or at least n.
    void check_arity(const char* name, std::size_t n, const TermList& args, bool exact) const;
    void check_idx_arity(const char* name, std::size_t n, const IndexList& indices) const;
    // Index i as a signed 32-bit integer.
    int check_idx_int(const char* name, const IndexList& indices, std::size_t i) const;
  };

  struct StrEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };
  // Parameter lists are keyed by the definition table's own key copies.
  struct TermParams_hash_eq {
    uint64_t operator()(const char* k) const { return reinterpret_cast<uintptr_t>(k); }
    bool operator()(const char* a, const char* b) const { return a == b; }
  };

  SmtLibTermParser(TermManager* mgr, bool smtlib1);
  ~SmtLibTermParser();
  SmtLibTermParser(const SmtLibTermParser&) = delete;
  SmtLibTermParser& operator=(const SmtLibTermParser&) = delete;

  const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices, const TermList& args);
  const Term_* make_number_term(const std::string& text, unsigned base);
  const Term_* make_number_term(const std::string& digits, uint64_t width, unsigned base);

  void push_let_namespace(bool unused);
  void pop_let_namespace(bool recycle);
  void define_let_binding(const std::string& name, const Term_* value, bool variable_scope);
  void define_binding(const std::string& name, const Term_* value);
  void define_binding(const std::string& name, const TermList& params, const Term_* body);
  void undefine_binding(const std::string& name);
  const Term_* get_binding(const std::string& name) const;
  const Term_* do_get_binding(const std::string& name, const TermList** params) const;

  void push_bound_variable(const std::string& name, const Term_* var);
  void pop_bound_variables(unsigned n);
  const Term_* get_bound_variable(const std::string& name) const;

  const Term_* make_named_variable(const std::string& name, const Type* sort);
  const Term_* make_fresh_variable(const Type* sort);

  void collect_terms_to_keep(TermList& out) const;
  bool is_builtin(const std::string& name) const;
  [[noreturn]] void raise_error(const std::string& message) const;
  void init_symbol_handlers(bool smtlib1);

 private:
  using LetTable = hsh::HashMap<const char*, TermList, hsh::hash<const char*>, StrEq>;
  using DefTable = hsh::HashMap<const char*, const Term_*, hsh::hash<const char*>, StrEq>;
  using ParamTable = hsh::HashMap<const char*, TermList, TermParams_hash_eq, TermParams_hash_eq>;

  static char* copy_name(const std::string& name);

  TermManager* mgr_;
  hsh::HashMap<std::string, SymbolHandler*> handlers_;
  LetTable let_table_;
  std::vector<char*> namespaces_;
  DefTable definitions_;
  ParamTable params_;
  hsh::HashSet<const Term_*> fresh_vars_;
  TermList fresh_pool_;
  TermManager::TermMap subst_cache_;
  std::vector<bool> subst_marks_;
  std::string literal_digits_;
  std::vector<std::pair<std::string, const Term_*>> bound_vars_;
  // The variables bound under each name, innermost last: a lookup costs
  // the same however many variables a quantifier binds.
  hsh::HashMap<std::string, std::vector<const Term_*>> bound_by_name_;
};

}  // namespace zolt

#endif
