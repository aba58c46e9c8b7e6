// The passes of the Horn-clause rewriter. Each reads one clause vector and
// fills another; the pipeline hands them on by exchange. Every pass keeps
// the clause set satisfiable exactly when its input is: variables of a
// clause are universally quantified in that clause alone, so whatever a
// pass copies from one clause into another is renamed apart wherever it
// could meet a variable already there.

#include "ic3/horn/hornrewriter.h"

#include "ic3/horn/hornclauses.h"
#include "ic3/model/modelmanager.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace zolt::ic3 {

namespace {

// The variables of t, each once, in the order of the walk.
void hornrewriter_vars_of(TermManager* tm, const Term_* t, std::vector<const Term_*>& out) {
  VarsCollector<TrueVarsClassifier> collect(tm, &out);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
}

// The variables of a clause: those of its constraint, then the arguments
// of its applications; a relation of arity 0 is no variable.
void collect_vars(TermManager* tm, const HornClause& c, HornRewriter::TermSet& vars) {
  std::vector<const Term_*> found;
  hornrewriter_vars_of(tm, c.constraint, found);
  for (const Term_* v : found) {
    vars.insert(v);
  }
  auto add_args = [&](const Term_* app) {
    for (const Term_* a : *app) {
      vars.insert(a);
    }
    vars.erase(app);
  };
  for (const Term_* b : c.body) {
    add_args(b);
  }
  if (c.head != nullptr) {
    add_args(c.head);
  }
}

// Only an unsatisfiable answer counts: unknown keeps the clause.
bool is_unsat(TermManager* tm, const Term_* f) {
  // A new environment is built for each call, so nothing asserted for one clause reaches the test
  // of another. It works over the same term manager, which is why f can be asserted as it stands.
  Configuration config;
  Environment env(&config, tm, true);
  env.assert_formula(f);
  return env.check() == 0;
}

// The vectors run in parallel: from[i] is replaced by to[i]. With nothing to replace, the same
// pointer comes back.
const Term_* substitute(TermManager* tm, const Term_* t, const std::vector<const Term_*>& from,
                        const std::vector<const Term_*>& to) {
  return from.empty() ? t : tm->substitute(t, from, to);
}

const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

// A clause without a head puts a null symbol first in its signature; counting it as 0 lets
// SignatureLess compare it without reading through null.
uint64_t id_of(const Symbol* s) { return s == nullptr ? 0 : s->get_id(); }

struct PairHash {
  std::size_t operator()(const std::pair<const Symbol*, const Symbol*>& p) const {
    // The factor makes the hash depend on the order of the pair: identifiers 2 and 3 give 13,
    // while 3 and 2 give 17. Pairs that still collide are told apart by the map's comparison of
    // the pointers.
    return static_cast<std::size_t>(id_of(p.first) * 5 + id_of(p.second));
  }
};

// Clause signatures (head symbol or none, then the body symbols) by the
// symbols' identifiers.
struct SignatureLess {
  bool operator()(const std::vector<const Symbol*>& a, const std::vector<const Symbol*>& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const Symbol* x, const Symbol* y) { return id_of(x) < id_of(y); });
  }
};

}  // namespace

// The name map is copied entry by entry, so the caller's map may go away afterwards. The logger
// and the term manager are held as plain pointers and must outlive the rewriter.
HornRewriter::HornRewriter(Logger* logger, TermManager* tm, Options opts, const TermMap& variable_names)
    : logger(logger), term_manager(tm), opts(opts) {
  for (const auto& [v, c] : variable_names) {
    this->variable_names.insert({v, c});
  }
}

HornRewriter::~HornRewriter() = default;

// The order of the steps matters: resolution runs before binary bodies and the single relation,
// since it needs the original relations with their own definitions. The argument must not be the
// result member, which is emptied first. The value is true whatever the passes did.
bool HornRewriter::operator()(const Clauses& clauses) {
  result.clear();
  const Clauses* cur = &clauses;
  Clauses scratch;
  // The caller's vector is read by the first step only; each later step
  // reads the output of the one before.
  auto apply = [&](bool (HornRewriter::*pass)(const Clauses&, Clauses&)) {
    // After the swap scratch holds the output of an earlier step, which does no harm because a
    // pass clears its output first. Input and output are thus two different vectors at every step,
    // as the passes require.
    const bool changed = (this->*pass)(*cur, scratch);
    result.swap(scratch);
    cur = &result;
    return changed;
  };
  if (opts.use_coi) {
    apply(&HornRewriter::remove_not_in_coi);
  }
  if (opts.opt_level > 0) {
    apply(&HornRewriter::inline_locals);
    apply(&HornRewriter::remove_tautologies);
    // Dropping a query or a clause can take the relations of its body out of the cone, so the cone
    // is computed again.
    if (opts.use_coi) {
      apply(&HornRewriter::remove_not_in_coi);
    }
  }
  if (opts.opt_level > 1) {
    // The second round works on the output of the first and computes the order, the cuts and the
    // kept relations anew.
    apply(&HornRewriter::elim_nonrec);
    apply(&HornRewriter::elim_nonrec);
  }
  if (opts.use_binary) {
    apply(&HornRewriter::make_binary);
  }
  // Collapsing is tied to a successful make_single: once all applications use one relation,
  // clauses differ in signature just by having a head and by the number of body applications, so
  // many of them meet.
  if (opts.use_single && apply(&HornRewriter::make_single) && opts.use_collapse) {
    apply(&HornRewriter::collapse);
  }
  apply(&HornRewriter::remove_tautologies);
  return true;
}

const Symbol* HornRewriter::own_symbol(const std::string& base, const Type* sort) {
  // A symbol of the script under our name would be taken for ours, and its
  // clauses mixed with the ones made here.
  if (const Symbol* s = term_manager->get_signature()->get_symbol(base.c_str())) {
    // Both tests are needed. The set tells our symbols from those of the script, and the sort
    // check covers a second run whose combined relation has other arguments: the name would match,
    // but the old symbol could not take them.
    if (own_symbols_.count(s) != 0 && s->get_type() == sort) {
      return s;
    }
  }
  const Symbol* s = term_manager->make_symbol(term_manager->get_unused_symbol_name(base), sort);
  own_symbols_.insert(s);
  return s;
}

// ------------------------------------------------------------ simple passes

bool HornRewriter::remove_not_in_coi(const Clauses& in, Clauses& out) {
  // The search runs backwards from the queries. A relation that no query depends on can be
  // interpreted as true everywhere, which satisfies every clause it heads, so those clauses can
  // go. Without a query the output is empty. Queries come first in the output, then the other
  // clauses in the order they are reached.
  out.clear();
  SymbolSet coi;
  for (const HornClause& c : in) {
    if (c.head == nullptr) {
      out.push_back(c);
      for (const Term_* b : c.body) {
        coi.insert(b->get_symbol());
      }
    }
  }
  hsh::HashSet<std::size_t> added;
  // Sweeps repeat until one adds nothing, because a clause may stand before the one that makes its
  // head relevant. With P's clause first, Q :- P second and a query on Q, the first sweep adds Q's
  // clause and the second adds P's.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
      const HornClause& c = in[i];
      if (c.head == nullptr || coi.empty() || coi.count(c.head->get_symbol()) == 0 || added.count(i) != 0) {
        continue;
      }
      added.insert(i);
      out.push_back(c);
      for (const Term_* b : c.body) {
        coi.insert(b->get_symbol());
      }
      changed = true;
    }
  }
  const int removed = static_cast<int>(in.size()) - static_cast<int>(out.size());
  if (removed != 0) {
    (*logger)("IC3") << loglevel(3) << "removed " << removed << " / " << in.size() << " clauses not in cone" << endlog;
  }
  return removed != 0;
}

bool HornRewriter::remove_tautologies(const Clauses& in, Clauses& out) {
  out.clear();
  std::size_t dropped = 0;
  for (const HornClause& c : in) {
    const bool never = c.constraint->get_symbol() == term_manager->get_false_symbol();
    // A false constraint makes the implication hold whatever the relations are. The solver is
    // asked just for clauses with neither head nor body applications: such a clause says that its
    // constraint is impossible, so it may be dropped exactly when that is proved. If the
    // constraint has a model, the clause must stay, as it makes the whole set unsatisfiable.
    if (never || (opts.opt_level > 0 && c.head == nullptr && c.body.empty() && is_unsat(term_manager, c.constraint))) {
      ++dropped;
      continue;
    }
    out.push_back(c);
  }
  if (dropped > 0) {
    (*logger)("IC3") << loglevel(3) << "removed " << dropped << " / " << in.size() << " tautologies" << endlog;
  }
  return dropped > 0;
}

bool HornRewriter::inline_locals(const Clauses& in, Clauses& out) {
  out.clear();
  std::size_t count = 0;
  for (std::size_t j = 0; j < in.size(); ++j) {
    out.emplace_back();
    if (do_inline_locals(in[j], out.back())) {
      (*logger)("IC3") << loglevel(5) << "[inline_locals:" << __LINE__ << "] inlined locals in clause " << j << endlog;
      ++count;
    }
  }
  if (count > 0) {
    (*logger)("IC3") << loglevel(3) << "simplified " << count << " / " << in.size() << " clauses via inlining"
                     << endlog;
  }
  return count > 0;
}

bool HornRewriter::do_inline_locals(const HornClause& in, HornClause& out) {
  // Only variables that no relation application sees may be substituted
  // away: they are existential in the body.
  ToplevelPropagator propagate(term_manager, nullptr, false, true, true);
  propagate.set_logger(logger);
  auto protect = [&](const Term_* app) {
    if (app->get_arity() == 0) {
      // A relation without arguments is a constant of sort Bool, so the term itself has to be
      // protected, not just its children.
      propagate.set_protected(app);
    }
    for (const Term_* a : *app) {
      propagate.set_protected(a);
    }
  };
  for (const Term_* b : in.body) {
    protect(b);
  }
  if (in.head != nullptr) {
    protect(in.head);
  }
  // With head P(y) and constraint x = y + 1 and x > 3, the local x may be replaced, leaving y + 1
  // > 3, while y has to stay because P sees it.
  const Term_* c = propagate(in.constraint, -1);
  // Head and body are copied unchanged. That is right because their variables were protected, so
  // the new constraint still speaks of the same arguments.
  out = in;
  if (c != in.constraint) {
    out.constraint = c;
    return true;
  }
  return false;
}

bool HornRewriter::rename_arguments(const Clauses& in, Clauses& out) {
  out.clear();
  bool changed = false;
  for (const HornClause& c : in) {
    out.push_back(c);
    HornClause& r = out.back();
    // The same map is applied to the constraint, the body and the head. Renaming a variable in one
    // of them alone would cut the link between the constraint and the arguments.
    auto rename = [&](const Term_*& t) {
      TermManager::TermMap map;
      for (const auto& [v, n] : variable_names) {
        map.insert({v, n});
      }
      const Term_* s = term_manager->substitute(t, map, term_manager->get_visit_marks(), false);
      if (s != t) {
        t = s;
        changed = true;
      }
    };
    rename(r.constraint);
    for (const Term_*& b : r.body) {
      rename(b);
    }
    if (r.head != nullptr) {
      rename(r.head);
    }
  }
  return changed;
}

std::size_t HornRewriter::get_num_vars(const HornClause& c) {
  // A set is used so that a variable counts once however often it occurs: x < y with P(x) and Q(y)
  // has two variables, not four.
  TermSet vars;
  collect_vars(term_manager, c, vars);
  return vars.size();
}

std::size_t HornRewriter::get_max_vars(const Clauses& cs) {
  std::size_t n = 0;
  for (const HornClause& c : cs) {
    n = std::max(n, get_num_vars(c));
  }
  return n;
}

std::string HornRewriter::debug_dump(const Term_* t) {
  SmtLib2TermPrinter printer(term_manager, nullptr, std::string(), std::string(), true);
  std::ostringstream out;
  printer.print_atom(out, t, true);
  return out.str();
}

// -------------------------------------------------------------- resolution

void HornRewriter::get_topo_order(const Clauses& clauses, std::vector<const Symbol*>& order, SymbolSet* cuts) {
  // A depth-first walk with its own stack. In state, 0 is not visited, 1 is opened with its
  // dependencies still pending, and 2 is finished and placed in order. For A :- B and B :- C the
  // order is C, B, A. Heads of clauses are the starting points, so a relation that occurs in query
  // bodies alone does not appear.
  hsh::HashMap<const Symbol*, SymbolSet, Symbol_hash> deps;
  hsh::HashMap<const Symbol*, int, Symbol_hash> state;
  std::vector<const Symbol*> stack;
  for (const HornClause& c : clauses) {
    if (c.head == nullptr) {
      continue;
    }
    const Symbol* s = c.head->get_symbol();
    SymbolSet& d = deps[s];
    if (state.find(s) == state.end()) {
      state[s] = 0;
      stack.push_back(s);
    }
    for (const Term_* b : c.body) {
      d.insert(b->get_symbol());
      state[b->get_symbol()] = 0;
    }
  }
  while (!stack.empty()) {
    const Symbol* t = stack.back();
    const int st = state[t];
    // A relation may be pushed by several users before it is opened. The copies left deeper in the
    // stack are discarded here, so it enters order once.
    if (st == 2) {
      stack.pop_back();
      continue;
    }
    bool finish = st == 1;
    if (st == 0) {
      // The symbol is marked open before its dependencies are looked at, so that a relation using
      // itself finds itself open and is cut.
      state[t] = 1;
      bool pushed = false;
      auto it = deps.find(t);
      if (it != deps.end()) {
        for (const Symbol* b : it->second) {
          const int bs = state[b];
          if (bs == 0) {
            stack.push_back(b);
            pushed = true;
          } else if (bs == 1 && cuts != nullptr) {
            // An open dependency lies on the path that led here, so this edge closes a cycle. For
            // A :- B and B :- A, starting from A, B finds A open: A is cut and the order is B, A.
            cuts->insert(b);
          }
        }
      }
      finish = !pushed;
    }
    if (finish) {
      stack.pop_back();
      state[t] = 2;
      order.push_back(t);
    }
  }
}

// Replaces applications of a relation by the body of its single defining clause and drops that
// clause. Relations that are cut, that head a clause without body applications, or that occur in a
// query are kept. Since every cycle holds a cut relation, unfolding the others comes to an end.
bool HornRewriter::elim_nonrec(const Clauses& in, Clauses& out) {
  out.clear();
  std::vector<const Symbol*> order;
  SymbolSet keep;
  get_topo_order(in, order, &keep);
  for (const HornClause& c : in) {
    if (c.head != nullptr && c.body.empty()) {
      keep.insert(c.head->get_symbol());
    } else if (c.head == nullptr) {
      for (const Term_* b : c.body) {
        keep.insert(b->get_symbol());
      }
    }
  }
  Clauses defs;
  hsh::HashSet<std::size_t> done;
  int counter = 0;
  std::size_t simplified = 0;
  for (const Symbol* s : order) {
    if (keep.count(s) != 0) {
      continue;
    }
    std::size_t k = in.size();
    std::size_t found = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i].head != nullptr && in[i].head->get_symbol() == s) {
        k = i;
        ++found;
      }
    }
    // With several clauses, each use would have to be split into one copy per clause, and with
    // none there is nothing to unfold; both cases keep the relation.
    if (found != 1) {
      continue;
    }
    HornClause d;
    const bool inlined = do_resolve(in[k], defs, d, counter);
    // If R0 is kept and each later relation uses the previous one twice, the bodies of R1 to R4
    // grow to 2, 4, 8 and 16 applications and are accepted. R5 would reach 32, so it keeps its
    // relation, and R6 starts again with a body of two. The rejected clause is handled by the loop
    // below like any other.
    if (d.body.size() > kMaxResolvedBody) {
      continue;
    }
    simplified += inlined ? 1 : 0;
    // Going in dependency order, d has already been resolved against the earlier definitions, so
    // its body applies none of the relations they eliminate.
    defs.push_back(d);
    done.insert(k);
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (done.count(i) != 0) {
      continue;
    }
    out.emplace_back();
    if (do_resolve(in[i], defs, out.back(), counter)) {
      ++simplified;
    }
  }
  if (simplified > 0) {
    (*logger)("IC3") << loglevel(3) << "simplified " << simplified << " / " << in.size() << " clauses via inlining"
                     << endlog;
  }
  if (!done.empty()) {
    (*logger)("IC3") << loglevel(3) << "removed " << done.size() << " / " << in.size() << " clauses via resolution"
                     << endlog;
  }
  return !done.empty();
}

bool HornRewriter::do_resolve(const HornClause& c, const Clauses& defs, HornClause& out, int& counter) {
  out = c;
  if (defs.empty()) {
    return false;
  }
  bool changed = false;
  // One sweep is enough: a definition does not bring back a relation that an earlier one
  // eliminated.
  for (const HornClause& d : defs) {
    HornClause t;
    if (do_resolve(out, d, t, counter)) {
      out = t;
      changed = true;
    }
  }
  if (!changed) {
    return false;
  }
  const HornClause copy = out;
  // Parameters that linked a removed application to its clause may now be seen by no relation, so
  // they can be inlined as locals. The value reports whether that changed the constraint; a
  // resolution alone does not count.
  return do_inline_locals(copy, out);
}

bool HornRewriter::do_resolve(const HornClause& c, const HornClause& def, HornClause& out, int& counter) {
  const Symbol* rel = def.head->get_symbol();
  bool resolved = false;
  out = c;
  // The variables of the definition other than its parameters: those of
  // its constraint and the arguments of its body.
  std::vector<const Term_*> own;
  hornrewriter_vars_of(term_manager, def.constraint, own);
  for (const Term_* b : def.body) {
    own.insert(own.end(), b->begin(), b->end());
  }
  // Each round unfolds one application, so def must not apply its own relation, or the loop would
  // not end. Take P(a) and P(b) in the body and the definition P(x) :- Q(x, y), with y new to the
  // clause. The first round gives Q(a, y); in the second y is present, so the result is Q(b, z)
  // with a fresh z.
  while (true) {
    auto at = std::find_if(out.body.begin(), out.body.end(), [&](const Term_* b) { return b->get_symbol() == rel; });
    if (at == out.body.end()) {
      return resolved;
    }
    const Term_* app = *at;
    std::vector<const Term_*> from;
    std::vector<const Term_*> to;
    scratch_terms.clear();
    for (std::size_t i = 0; i < app->get_arity(); ++i) {
      const Term_* p = def.head->get_child(i);
      scratch_terms.insert(p);
      // Parameters are bound by position. This relies on the head of def having distinct variables
      // as arguments, since from would otherwise list one variable with two targets.
      if (app->get_child(i) != p) {
        from.push_back(p);
        to.push_back(app->get_child(i));
      }
    }
    // A variable of the definition that the clause already has would tie
    // the copy to it (or two copies of the definition to each other): it
    // gets a fresh variable for this copy.
    TermSet present;
    collect_vars(term_manager, out, present);
    VarCache fresh(term_manager, "z");
    fresh.next_id = counter;
    TermSet renamed;
    for (const Term_* w : own) {
      // The list own may name a variable several times and may include parameters. Parameters are
      // skipped because they are bound above. The insertion comes last in the test, so a variable
      // gets one new name per copy however often it occurs.
      if (scratch_terms.count(w) == 0 && present.count(w) != 0 && renamed.insert(w).second) {
        from.push_back(w);
        to.push_back(fresh.mkvar(sort_of(w)));
      }
    }
    counter = fresh.next_id;
    out.constraint = term_manager->make_and(out.constraint, substitute(term_manager, def.constraint, from, to));
    out.body.erase(std::find(out.body.begin(), out.body.end(), app));
    for (const Term_* b : def.body) {
      out.body.push_back(substitute(term_manager, b, from, to));
    }
    resolved = true;
  }
}

// ------------------------------------------------- binary bodies, one relation

const Symbol* HornRewriter::get_binary_symbol(const Term_* a, const Term_* b) {
  std::vector<const Type*> sorts;
  for (const Term_* t : {a, b}) {
    for (const Term_* x : *t) {
      sorts.push_back(sort_of(x));
    }
  }
  const std::string name =
      std::string("..bin{") + a->get_symbol()->get_name() + "," + b->get_symbol()->get_name() + "}";
  // The arguments of a come first, then those of b: P over Int, Bool and Q over Int give a
  // relation over Int, Bool, Int. If neither has arguments the symbol is a plain Bool constant,
  // matching the choice between make_constant and make_term in make_binary.
  const Type* sort = sorts.empty() ? term_manager->get_bool_type()
                                   : term_manager->get_function_type(sorts, term_manager->get_bool_type());
  return own_symbol(name, sort);
}

bool HornRewriter::make_binary(const Clauses& in, Clauses& out) {
  out.clear();
  hsh::HashMap<std::pair<const Symbol*, const Symbol*>, const Symbol*, PairHash> cache;
  Clauses new_defs;
  bool changed = false;
  for (const HornClause& c : in) {
    if (c.body.size() < 3) {
      out.push_back(c);
      continue;
    }
    changed = true;
    HornClause r = c;
    // The body is folded from the back: A, B, C, D becomes A, B, bin(C, D) and then A, bin(B,
    // bin(C, D)). Each round takes two applications off and puts one back, so the loop ends at
    // two.
    while (r.body.size() > 2) {
      const Term_* b = r.body.back();
      r.body.pop_back();
      const Term_* a = r.body.back();
      r.body.pop_back();
      const auto key = std::make_pair(a->get_symbol(), b->get_symbol());
      auto it = cache.find(key);
      const bool fresh_pair = it == cache.end();
      const Symbol* bin = fresh_pair ? get_binary_symbol(a, b) : it->second;
      if (fresh_pair) {
        cache.insert({key, bin});
      }
      std::vector<const Term_*> args(a->begin(), a->end());
      args.insert(args.end(), b->begin(), b->end());
      const Term_* app = args.empty() ? term_manager->make_constant(bin) : term_manager->make_term(bin, args);
      r.body.push_back(app);
      if (fresh_pair) {
        HornClause def;
        // The definition says just that both applications hold. The constraint stays in the clause
        // being shortened, which is what lets other clauses with the same pair of relations share
        // the definition.
        def.constraint = term_manager->get_true_term();
        def.head = app;
        def.body = {a, b};
        new_defs.push_back(def);
      }
    }
    out.push_back(r);
  }
  out.insert(out.end(), new_defs.begin(), new_defs.end());
  if (changed) {
    (*logger)("IC3") << loglevel(3) << "reduced " << in.size() << " general clauses to " << out.size()
                     << " binary clauses" << endlog;
  }
  return changed;
}

const Term_* HornRewriter::make_loc_val(const std::vector<const Term_*>& vars, std::size_t location) {
  const Term_* t = term_manager->get_true_term();
  for (std::size_t k = 0; k < vars.size(); ++k) {
    // Bit k of the location decides whether vars[k] occurs plainly or negated: location 5 over
    // three variables gives v0, not v1, v2. The first test avoids shifting by the width of the
    // type or more, which is undefined; such high bits count as 0.
    const bool one = k < 8 * sizeof(std::size_t) && ((location >> k) & 1u) != 0;
    t = term_manager->make_and(t, one ? vars[k] : term_manager->make_not(vars[k]));
  }
  return t;
}

bool HornRewriter::make_single(const Clauses& in, Clauses& out) {
  out.clear();
  std::vector<const Symbol*> order;
  get_topo_order(in, order, nullptr);
  // A relation that only query bodies use heads no clause: it is numbered
  // after the others, and no clause ever reaches its location.
  SymbolSet known;
  for (const Symbol* s : order) {
    known.insert(s);
  }
  for (const HornClause& c : in) {
    for (const Term_* b : c.body) {
      if (known.insert(b->get_symbol()).second) {
        order.push_back(b->get_symbol());
      }
    }
  }
  const std::size_t n = order.size();
  if (n <= 1) {
    out = in;
    return false;
  }
  std::vector<const Type*> slot_sorts;
  hsh::HashMap<const Symbol*, std::vector<std::size_t>> slots_of;
  hsh::HashMap<const Symbol*, std::size_t> idx;
  for (std::size_t i = 0; i < n; ++i) {
    const Symbol* s = order[i];
    idx[s] = i;
    std::vector<const Type*> args;
    const Type* result = nullptr;
    if (s->get_arity() > 0) {
      term_manager->is_function_type(s->get_type(), &args, &result);
    }
    std::vector<std::size_t>& slots = slots_of[s];
    std::size_t cursor = 0;
    for (const Type* t : args) {
      // An argument takes the first slot of its sort at or after the cursor, and the cursor then
      // moves past it, so two arguments of one relation do not share a slot while different
      // relations do. P(Int, Bool) takes slots 0 and 1. Q(Bool, Int) then takes 1 and a new slot
      // 2, which makes three slots instead of four.
      std::size_t p = cursor;
      while (p < slot_sorts.size() && slot_sorts[p] != t) {
        ++p;
      }
      if (p == slot_sorts.size()) {
        slot_sorts.push_back(t);
      }
      slots.push_back(p);
      cursor = p + 1;
    }
  }
  // The smallest number of bits, at least one, that gives every relation its own code: 2 relations
  // need 1 bit, 5 need 3.
  std::size_t bits = 1;
  while ((std::size_t{1} << bits) < n) {
    ++bits;
  }
  const std::size_t data_slots = slot_sorts.size();
  // The location bits go behind the data slots, so the positions stored in slots_of stay valid.
  slot_sorts.insert(slot_sorts.end(), bits, term_manager->get_bool_type());
  const Symbol* rel = own_symbol(".{rel}", term_manager->get_function_type(slot_sorts, term_manager->get_bool_type()));
  VarCache loc(term_manager, "loc");
  VarCache filler(term_manager, "y");
  for (const HornClause& c : in) {
    HornClause r;
    r.constraint = c.constraint;
    auto encode = [&](const Term_* app) {
      std::vector<const Term_*> args(data_slots, nullptr);
      const std::vector<std::size_t>& slots = slots_of[app->get_symbol()];
      for (std::size_t j = 0; j < app->get_arity(); ++j) {
        args[slots[j]] = app->get_child(j);
      }
      for (std::size_t p = 0; p < data_slots; ++p) {
        if (args[p] == nullptr) {
          // A slot that this relation does not use gets an unconstrained variable: its value must
          // not matter, and a fixed one would restrict which applications match.
          args[p] = filler.mkvar(slot_sorts[p]);
        }
      }
      std::vector<const Term_*> bitvars;
      for (std::size_t k = 0; k < bits; ++k) {
        bitvars.push_back(loc.mkvar(term_manager->get_bool_type()));
      }
      args.insert(args.end(), bitvars.begin(), bitvars.end());
      // The location is fixed through the constraint, not by passing true and false, so that all
      // arguments remain variables as the other methods expect. With two bits, relation number 2
      // adds not b0 and b1.
      r.constraint = term_manager->make_and(r.constraint, make_loc_val(bitvars, idx[app->get_symbol()]));
      return term_manager->make_term(rel, args);
    };
    for (const Term_* b : c.body) {
      r.body.push_back(encode(b));
    }
    if (c.head != nullptr) {
      r.head = encode(c.head);
    }
    out.push_back(r);
  }
  (*logger)("IC3") << loglevel(3) << "combined " << n << " relations into a single one "
                   << "(with " << slot_sorts.size() << " arguments)" << endlog;
  return true;
}

// ------------------------------------------------------------------ merging

void HornRewriter::collect_conjuncts(const Term_* t, TermSet& set) {
  term_stack.assign(1, t);
  // scratch_terms serves as the visited set here, so a subterm shared by several conjuncts is
  // expanded once. do_resolve uses the same member, hence its content must not be needed across a
  // call.
  scratch_terms.clear();
  set.clear();
  while (!term_stack.empty()) {
    const Term_* u = term_stack.back();
    term_stack.pop_back();
    if (!scratch_terms.insert(u).second) {
      continue;
    }
    if (u->get_symbol() == term_manager->get_and_symbol()) {
      term_stack.push_back(u->get_child(0));
      term_stack.push_back(u->get_child(1));
    } else if (u->get_symbol() == term_manager->get_not_symbol() &&
               u->get_child(0)->get_symbol() == term_manager->get_or_symbol()) {
      // A negated disjunction is a conjunction of negations, so a and not (b or c) yields a, not
      // b, not c. Splitting it lets more conjuncts match between two clauses.
      term_stack.push_back(term_manager->make_not(u->get_child(0)->get_child(0)));
      term_stack.push_back(term_manager->make_not(u->get_child(0)->get_child(1)));
    } else {
      set.insert(u);
    }
  }
}

// Builds in subst the map from the variables of src to those of dst. Both clauses must have the
// same signature, since bodies and heads are matched by position. Argument variables are paired
// first; the remaining variables are local to the constraint of src and may reuse locals of dst,
// because an existential variable can serve both sides of a disjunction.
void HornRewriter::unify(const HornClause& dst, const HornClause& src, TermSet& dst_locals, TermMap& subst) {
  TermSet src_vars;
  collect_vars(term_manager, src, src_vars);
  subst.clear();
  TermSet dst_args;
  auto pair_args = [&](const Term_* d, const Term_* s) {
    for (std::size_t j = 0; j < s->get_arity(); ++j) {
      subst[s->get_child(j)] = d->get_child(j);
      src_vars.erase(s->get_child(j));
      dst_args.insert(d->get_child(j));
    }
  };
  for (std::size_t k = 0; k < src.body.size(); ++k) {
    pair_args(dst.body[k], src.body[k]);
  }
  if (dst.head != nullptr) {
    pair_args(dst.head, src.head);
  }
  hsh::HashMap<const Type*, std::vector<const Term_*>> dst_by_sort;
  for (const Term_* w : dst_locals) {
    if (src_vars.count(w) != 0) {
      src_vars.erase(w);
      // A local with the same name on both sides stands for itself. It is taken out of the pool so
      // that no other variable of src is mapped to it.
      subst[w] = w;
    } else {
      dst_by_sort[sort_of(w)].push_back(w);
    }
  }
  hsh::HashMap<const Type*, std::vector<const Term_*>> src_by_sort;
  std::vector<const Type*> sorts;
  for (const Term_* v : src_vars) {
    std::vector<const Term_*>& list = src_by_sort[sort_of(v)];
    if (list.empty()) {
      sorts.push_back(sort_of(v));
    }
    list.push_back(v);
  }
  VarCache fresh(term_manager, "z");
  fresh.next_id = merge_counter_;
  std::vector<const Term_*> added;
  for (const Type* t : sorts) {
    const std::vector<const Term_*>& s = src_by_sort[t];
    auto d = dst_by_sort.find(t);
    // With three Int locals in src and two free ones in dst, two are reused and the third is added
    // to the merged clause, under its own name unless that is already an argument of dst.
    const std::size_t m = d == dst_by_sort.end() ? 0 : std::min(s.size(), d->second.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (k < m) {
        subst[s[k]] = d->second[k];
      } else if (dst_args.count(s[k]) != 0) {
        // The local would become an argument of the merged clause.
        const Term_* v = fresh.mkvar(t);
        subst[s[k]] = v;
        added.push_back(v);
      } else {
        added.push_back(s[k]);
      }
    }
  }
  merge_counter_ = fresh.next_id;
  for (const Term_* v : added) {
    // The added variables become locals of dst, so the next clause merged into it can reuse them
    // instead of adding more.
    dst_locals.insert(v);
  }
}

// Two clauses with the same head and body relations hold together exactly when one clause with the
// disjunction of their constraints does, once the variables of src are expressed in those of dst.
void HornRewriter::do_merge(const HornClause& src, HornClause& dst, TermSet& dst_locals) {
  TermMap subst;
  unify(dst, src, dst_locals, subst);
  TermManager::TermMap map;
  for (const auto& [from, to] : subst) {
    map.insert({from, to});
  }
  const Term_* s = term_manager->substitute(src.constraint, map, term_manager->get_visit_marks(), false);
  const Term_* common = term_manager->get_true_term();
  const Term_* dst_only = dst.constraint;
  const Term_* src_only = s;
  if (opts.opt_level > 0) {
    collect_conjuncts(dst.constraint, conjuncts_dst);
    collect_conjuncts(s, conjuncts_src);
    dst_only = term_manager->get_true_term();
    std::vector<const Term_*> shared;
    for (const Term_* c : conjuncts_dst) {
      if (conjuncts_src.count(c) != 0) {
        shared.push_back(c);
        common = term_manager->make_and(common, c);
      } else {
        dst_only = term_manager->make_and(dst_only, c);
      }
    }
    // Removal waits until the walk over conjuncts_dst is finished, so the set is not changed while
    // it is iterated.
    for (const Term_* c : shared) {
      conjuncts_dst.erase(c);
      conjuncts_src.erase(c);
    }
    src_only = term_manager->get_true_term();
    for (const Term_* c : conjuncts_src) {
      src_only = term_manager->make_and(src_only, c);
    }
  }
  // Shared conjuncts are factored out: p and a merged with p and b gives p and (a or b). If one
  // side has nothing left, its part is true and the whole reduces to the shared conjuncts, which
  // is right because the other clause is then implied.
  dst.constraint = term_manager->make_and(common, term_manager->make_or(dst_only, src_only));
}

bool HornRewriter::collapse(const Clauses& in, Clauses& out) {
  out.clear();
  // Clauses by their signature: the head symbol and the body symbols.
  std::map<std::vector<const Symbol*>, std::size_t, SignatureLess> position;
  // Runs parallel to out: locals[i] holds the variables of out[i] that occur in its constraint but
  // in no application. position maps a signature to that common index.
  std::vector<TermSet> locals;
  bool merged = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const HornClause& c = in[i];
    // The order of the body counts, so P, Q and Q, P are different signatures and unify can match
    // by position. After make_binary and make_single at most six signatures remain: with or
    // without a head, and zero, one or two body applications.
    std::vector<const Symbol*> sig{c.head != nullptr ? c.head->get_symbol() : nullptr};
    for (const Term_* b : c.body) {
      sig.push_back(b->get_symbol());
    }
    auto it = position.find(sig);
    if (it != position.end()) {
      (*logger)("IC3") << loglevel(5) << "[collapse:" << __LINE__ << "] merging from src " << i << " to dst "
                       << it->second << endlog;
      do_merge(c, out[it->second], locals[it->second]);
      merged = true;
      continue;
    }
    position.emplace(sig, out.size());
    std::vector<const Term_*> found;
    hornrewriter_vars_of(term_manager, c.constraint, found);
    TermSet own;
    for (const Term_* v : found) {
      own.insert(v);
    }
    auto drop = [&](const Term_* app) {
      for (const Term_* a : *app) {
        own.erase(a);
      }
      own.erase(app);
    };
    for (const Term_* b : c.body) {
      drop(b);
    }
    if (c.head != nullptr) {
      drop(c.head);
    }
    locals.push_back(std::move(own));
    out.push_back(c);
  }
  if (merged) {
    (*logger)("IC3") << loglevel(3) << "collapsed " << in.size() << " to " << out.size() << " clauses" << endlog;
  }
  return merged;
}

}  // namespace zolt::ic3
