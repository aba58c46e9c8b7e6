#ifndef ZOLT_IC3_HORNREWRITER_H
#define ZOLT_IC3_HORNREWRITER_H

// The Horn-clause rewriter: a fixed sequence of satisfiability-preserving
// passes (cone of influence, inlining of local variables, tautologies,
// resolution of non-recursive relations, binary bodies, one relation with
// a location, merging of clauses of equal signature) that brings a clause
// set towards the shape of a transition system.

#include "ic3/horn/hornclause.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zolt::ic3 {

// Symbols by their identifiers, so that iteration orders are the same on
// every run over the same term manager.
struct Symbol_hash {
  std::size_t operator()(const Symbol* s) const { return static_cast<std::size_t>(s->get_id()); }
};

class HornRewriter {
 public:
  struct Options {
    bool use_binary = false;
    bool use_collapse = false;
    bool use_single = false;
    // 0: no simplification; above 0 inlining, unsatisfiable queries and
    // shared conjuncts in merges; above 1 also resolution.
    int opt_level = 0;
    bool use_coi = false;
  };
  using Clauses = std::vector<HornClause>;
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using SymbolSet = hsh::HashSet<const Symbol*, Symbol_hash>;

  HornRewriter(Logger* logger, TermManager* tm, Options opts, const TermMap& variable_names);
  ~HornRewriter();
  HornRewriter(const HornRewriter&) = delete;
  HornRewriter& operator=(const HornRewriter&) = delete;

  // Runs the pipeline over clauses (left alone); the output is in result.
  bool operator()(const Clauses& clauses);

  // The passes: out is cleared, then filled; the value says whether the
  // pass changed anything.
  bool remove_not_in_coi(const Clauses& in, Clauses& out);
  bool inline_locals(const Clauses& in, Clauses& out);
  bool remove_tautologies(const Clauses& in, Clauses& out);
  bool rename_arguments(const Clauses& in, Clauses& out);
  bool elim_nonrec(const Clauses& in, Clauses& out);
  bool make_binary(const Clauses& in, Clauses& out);
  bool make_single(const Clauses& in, Clauses& out);
  bool collapse(const Clauses& in, Clauses& out);

  bool do_inline_locals(const HornClause& in, HornClause& out);
  std::size_t get_num_vars(const HornClause& c);
  std::size_t get_max_vars(const Clauses& cs);
  std::string debug_dump(const Term_* t);

  // The relations in dependency order (each after those it uses, but
  // along a cycle); cuts, when given, receives the relations that close a
  // cycle.
  void get_topo_order(const Clauses& clauses, std::vector<const Symbol*>& order, SymbolSet* cuts);
  bool do_resolve(const HornClause& c, const Clauses& defs, HornClause& out, int& counter);
  bool do_resolve(const HornClause& c, const HornClause& def, HornClause& out, int& counter);
  const Symbol* get_binary_symbol(const Term_* a, const Term_* b);
  const Term_* make_loc_val(const std::vector<const Term_*>& vars, std::size_t location);
  void collect_conjuncts(const Term_* t, TermSet& set);
  void unify(const HornClause& dst, const HornClause& src, TermSet& dst_locals, TermMap& subst);
  void do_merge(const HornClause& src, HornClause& dst, TermSet& dst_locals);

  // A resolved definition with more body applications than this keeps its
  // relation: copying bodies that each use a relation twice doubles them
  // at every step of a chain.
  static constexpr std::size_t kMaxResolvedBody = 16;

  Logger* logger;
  TermManager* term_manager;
  Options opts;
  TermMap variable_names;
  TermSet conjuncts_dst;
  TermSet conjuncts_src;
  TermSet scratch_terms;
  std::vector<const Term_*> term_stack;
  Clauses result;

 private:
  // A name for a symbol of this rewriter: base, or base with a suffix when
  // the script already has a symbol of that name.
  const Symbol* own_symbol(const std::string& base, const Type* sort);

  SymbolSet own_symbols_;
  // Counter of the fresh variables that keep merged clauses apart.
  int merge_counter_ = 1;
};

}  // namespace zolt::ic3

#endif
