#ifndef ZOLT_IC3_HORNCLAUSES_H
#define ZOLT_IC3_HORNCLAUSES_H

// The reader of constrained Horn clauses: the SMT-LIB 2 script reader with
// the hooks that, once a script selects the logic HORN, keep quantified
// variables visible and turn every assertion into a Horn clause; and the
// supply of named fresh variables that the Horn-clause passes share.

#include "ic3/horn/hornclause.h"
#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::ic3 {

// Relation applications by the identifier of their symbol, then of the
// application itself: the order of every clause body.
bool symbol_term_lt(const Term_* a, const Term_* b);

// New variables named ".PREFIX{n}". A name the term manager already knows
// is skipped, so that a variable made here is never one of the script's.
class VarCache {
 public:
  VarCache(TermManager* tm, std::string prefix) : term_manager(tm), prefix(std::move(prefix)) {}

  const Term_* mkvar(const Type* sort);

  TermManager* term_manager;
  std::string prefix;
  // One counter for all sorts; a user may carry it from cache to cache.
  int next_id = 1;
};

class Smt2HornParser : public SmtLib2Parser {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit Smt2HornParser(TermManager* tm);
  ~Smt2HornParser() override;

  void set_logic(const std::string& name) override;
  void declare_function(const std::string& name, const Type* sort) override;
  void assert_formula(const Term_* t) override;
  const Term_* make_fresh_variable(const Type* sort) override;
  const Term_* make_named_variable(const std::string& name, const Type* sort) override;
  const Term_* make_forall_term(const TermList& vars, const Term_* body) override;
  const Term_* make_exists_term(const TermList& vars, const Term_* body) override;

  bool is_forall(const Symbol* s) const { return forall_symbols.count(s) != 0; }
  bool is_relation(const Symbol* s) const { return relations.count(s) != 0; }
  // The quantifier of one variable of sort: the application of a Boolean
  // function of (sort, Bool), so that the bound variable stays a term.
  const Symbol* make_forall_symbol(const Type* sort);
  const Term_* make_forall(const Term_* var, const Term_* body);
  // The matrix below the leading quantifiers; vars receives the quantified
  // variables that occur in it.
  const Term_* split_forall(const Term_* t, hsh::HashSet<const Term_*>& vars);
  // Fills clause from one asserted formula.
  void make_horn_clause(const Term_* t, HornClause& clause);
  const Term_* make_equal(const Term_* a, const Term_* b);
  // A variable of sort: the name given, or the next ".x{n}" that is free.
  const Term_* new_variable(const Type* sort, const std::string* name);

  bool horn_mode = false;
  hsh::HashSet<const Symbol*> relations;
  hsh::HashSet<const Term_*> variables;
  hsh::HashSet<const Term_*> clause_variables;
  std::ostringstream name_buffer;
  int next_fresh_id = 1;
  std::vector<HornClause> clauses;
  std::vector<const Term_*> work_terms;
  std::vector<bool> work_negated;
  hsh::HashSet<const Term_*> used_arguments;
  hsh::HashSet<const Symbol*> forall_symbols;
  hsh::HashMap<const Type*, const Symbol*> forall_symbol_of_sort;
  std::map<std::string, const Term_*> named_constants;
  // Each quantified variable and the constant that carries the name the
  // script gave it (the variable itself where that name is taken).
  hsh::HashMap<const Term_*, const Term_*> variable_names;

 private:
  bool has_quantifier(const Term_* t);
};

}  // namespace zolt::ic3

#endif
