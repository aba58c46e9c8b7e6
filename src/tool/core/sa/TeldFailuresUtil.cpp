// Failure events and the hierarchical fault tree of the contract
// fault-tree analysis.
#include "tool/core/sa/TeldFailuresUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "safety/core/fault_ext/FMPredicate.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/ft/ftProb.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "kit/Assert.h"

namespace {

std::string printed(MarvoEnv_ptr env, node_ptr n) { return sa_printed(env, n); }

bool is_name(node_ptr n) {
  return n != Nil && (node_get_type(n) == ATOM || node_get_type(n) == DOT || node_get_type(n) == ARRAY);
}

// The identifiers of a dotted name, outermost first (an array element is
// one identifier).
void identifiers(node_ptr name, std::vector<node_ptr>& out) {
  if (name == Nil) return;
  if (node_get_type(name) == DOT) {
    identifiers(car(name), out);
    identifiers(cdr(name), out);
    return;
  }
  out.push_back(name);
}

node_ptr join(MarvoEnv_ptr env, const std::vector<node_ptr>& ids, std::size_t from = 0) {
  node_ptr name = Nil;
  for (std::size_t i = from; i < ids.size(); ++i) name = CompileFlatten_concat_contexts(env, name, ids[i]);
  return name;
}

// The kinds whose children are expressions, rebuilt by the walks below;
// anything else (numbers, constants, words) is kept as it is.
bool has_expression_children(int kind) {
  switch (kind) {
    case AND:
    case OR:
    case NOT:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
    case EQUAL:
    case NOTEQUAL:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case NEXT:
      return true;
    default:
      return false;
  }
}

template <typename OnName>
node_ptr rebuild(MarvoEnv_ptr env, node_ptr expr, OnName on_name) {
  if (expr == Nil) return Nil;
  if (is_name(expr)) return on_name(expr);
  if (!has_expression_children(node_get_type(expr))) return expr;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(expr), rebuild(env, car(expr), on_name),
                           rebuild(env, cdr(expr), on_name));
}

// The last identifier of a printed name, array indexes left out.
std::string last_identifier(std::string text) {
  while (!text.empty() && text.back() == ']') {
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos) break;
    text.erase(open);
  }
  const std::size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The definitions of the failure events, in the order of the result map's
// walk.
struct Definitions {
  std::vector<node_ptr> keys;
  std::unordered_map<node_ptr, node_ptr> def;
  node_ptr find(node_ptr k) const {
    auto it = def.find(k);
    return it != def.end() ? it->second : Nil;
  }
  bool has(node_ptr k) const { return def.count(k) != 0; }
};

Definitions definitions(MarvoEnv_ptr env, hash_ptr results) {
  Definitions d;
  for (auto& [key, value] : assoc_entries<node_ptr, Pair_ptr>(results)) {
    node_ptr k = TeldFailuresUtil_expr_normalize(env, key);
    if (!d.has(k)) d.keys.push_back(k);
    d.def[k] = TeldFailuresUtil_expr_normalize(env, static_cast<node_ptr>(Pair_get_second(value)));
  }
  return d;
}

struct Gates {
  std::vector<node_ptr> order;                 // the intermediate events, top first
  std::unordered_map<node_ptr, node_ptr> def;  // their effective definitions
  std::vector<node_ptr> basic;                 // the basic faults, first seen first
};

bool mentions_failure_port(MarvoEnv_ptr env, node_ptr expr) {
  std::vector<node_ptr> leaves;
  formula_get_leaves(env, expr, false, leaves);
  for (node_ptr l : leaves) {
    if (TeldFailuresUtil_is_failure_port(env, printed(env, l).c_str())) return true;
  }
  return false;
}

Gates compute_gates(MarvoEnv_ptr env, const Definitions& d, node_ptr top) {
  Gates g;
  std::unordered_map<node_ptr, node_ptr> condition_of;  // condition -> the failure event it defines
  for (node_ptr k : d.keys) {
    if (TeldFailuresUtil_is_failure_port(env, printed(env, k).c_str())) condition_of[d.find(k)] = k;
  }
  std::unordered_map<node_ptr, node_ptr> alias;
  std::unordered_set<node_ptr> seen;
  std::unordered_set<node_ptr> basic_seen;
  std::deque<node_ptr> work{top};
  g.order.push_back(top);
  g.def[top] = Nil;
  bool top_defined = false;
  while (!work.empty()) {
    node_ptr t = TeldFailuresUtil_expr_normalize(env, work.front());
    work.pop_front();
    // Each name once: definitions that refer to each other would
    // otherwise keep the walk going for ever.
    if (!seen.insert(t).second) continue;
    node_ptr def = d.find(t);
    std::vector<node_ptr> leaves;
    formula_get_leaves(env, def, true, leaves);
    auto event = condition_of.find(t);
    for (node_ptr w : leaves) {
      if (!d.has(w) && event != condition_of.end()) {
        std::vector<node_ptr> wi, ei;
        identifiers(w, wi);
        identifiers(event->second, ei);
        if (wi.size() == ei.size() && !ei.empty()) {
          ei.back() = wi.back();
          node_ptr a = join(env, ei);
          if (a != w) alias[w] = a;
        }
      }
      work.push_back(w);
    }
    auto a = alias.find(t);
    node_ptr effective = def;
    if (a != alias.end()) {
      effective = d.find(a->second);
    } else if (def != Nil && !mentions_failure_port(env, def) && d.has(def)) {
      effective = d.find(def);
    }
    if (effective == Nil) {
      if (basic_seen.insert(t).second) g.basic.push_back(t);
      continue;
    }
    if (t == top && !top_defined) {
      g.def[top] = effective;
      top_defined = true;
    } else if (g.def.count(t) == 0 && TeldFailuresUtil_is_failure_port(env, printed(env, t).c_str())) {
      g.def[t] = effective;
      g.order.push_back(t);
    }
  }
  if (!top_defined) {
    g.order.erase(g.order.begin());
    g.def.erase(top);
  }
  return g;
}

// A file created for writing that did not exist before; shown is the name
// its message gives.
std::FILE* create_file(MarvoEnv_ptr env, const std::string& path, const std::string& shown) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  std::FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: cannot create the file \"%s\": %s\n", shown.c_str(),
                          std::strerror(errno));
    if (fd >= 0) ::close(fd);
  }
  return file;
}

}  // namespace

bool TeldFailuresUtil_is_failure_port(MarvoEnv_ptr, const char* text) {
  if (text == nullptr) return false;
  const std::string last = last_identifier(text);
  for (const char* kind : {"FAILURE_O", "FAILURE_I"}) {
    if (last == kind || ends_with(last, std::string("-") + kind)) return true;
  }
  return false;
}

int TeldFailuresUtil_get_failure_port_direction(MarvoEnv_ptr, const char* text) {
  if (text == nullptr) return 0;
  const std::string last = last_identifier(text);
  if (last == "FAILURE_O" || ends_with(last, "-FAILURE_O")) return 1;
  if (last == "FAILURE_I" || ends_with(last, "-FAILURE_I")) return 2;
  return 0;
}

node_ptr TeldFailuresUtil_variable_add_fault(MarvoEnv_ptr env, node_ptr name, const char* suffix) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (name != Nil ? node_get_type(name) : 0) {
    case ATOM:
      return sym_intern(env, (printed(env, name) + "-" + suffix).c_str());
    case DOT:
      return NodeMgr_find_node(nodes, DOT, car(name), TeldFailuresUtil_variable_add_fault(env, cdr(name), suffix));
    case ARRAY:
      return NodeMgr_find_node(nodes, ARRAY, TeldFailuresUtil_variable_add_fault(env, car(name), suffix), cdr(name));
    default:
      error_unreachable_code();
  }
}

node_ptr TeldFailuresUtil_expr_add_prefix(MarvoEnv_ptr env, node_ptr expr, node_ptr prefix, bool drop_first) {
  if (expr == Nil || prefix == Nil) return expr;
  std::vector<node_ptr> head;
  identifiers(prefix, head);
  return rebuild(env, expr, [&](node_ptr name) {
    std::vector<node_ptr> ids = head;
    std::vector<node_ptr> own;
    identifiers(name, own);
    ids.insert(ids.end(), own.begin() + (drop_first && !own.empty() ? 1 : 0), own.end());
    return join(env, ids);
  });
}

node_ptr TeldFailuresUtil_expr_normalize(MarvoEnv_ptr env, node_ptr expr) {
  return rebuild(env, expr, [&](node_ptr name) {
    std::vector<node_ptr> ids;
    identifiers(name, ids);
    return join(env, ids);
  });
}

void formula_get_leaves(MarvoEnv_ptr env, node_ptr expr, bool skip_negated, std::vector<node_ptr>& leaves) {
  if (expr == Nil) return;
  if (is_name(expr)) {
    leaves.push_back(expr);
    return;
  }
  if (!has_expression_children(node_get_type(expr))) return;
  if (skip_negated && node_get_type(expr) == NOT && car(expr) != Nil && node_get_type(car(expr)) == DOT) return;
  formula_get_leaves(env, car(expr), skip_negated, leaves);
  formula_get_leaves(env, cdr(expr), skip_negated, leaves);
}

void get_all_subtrees(MarvoEnv_ptr env, node_ptr expr, int kind, std::vector<node_ptr>& out) {
  if (expr == Nil) return;
  const int k = node_get_type(expr);
  if (k == TRUE || k == FALSE) {
    out.push_back(expr);
    return;
  }
  if (is_name(expr)) {
    if (kind == -1) out.push_back(expr);
    return;
  }
  if (!has_expression_children(k)) return;
  for (node_ptr child : {car(expr), cdr(expr)}) {
    if (child == Nil) continue;
    if (kind != -1 && k == kind && node_get_type(child) != kind) {
      out.push_back(child);
    } else {
      get_all_subtrees(env, child, kind, out);
    }
  }
}

int TeldFailuresUtil_print_hft(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top, bool write_model,
                               std::vector<node_ptr>& gates, const char* shown_prefix) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const Definitions d = definitions(env, results);
  const Gates g = compute_gates(env, d, TeldFailuresUtil_expr_normalize(env, top));
  gates = g.order;
  // The tree is printed before any file is made: a file that cannot be
  // written never takes the result with it.
  StreamMgr_print_output(streams, "\n\n");
  for (node_ptr gate : g.order) {
    StreamMgr_nprint_output(streams, printer, "Intermediate Event: %N := %N;\n", gate, g.def.at(gate));
  }
  StreamMgr_print_output(streams, "\n");
  for (node_ptr fault : g.basic) StreamMgr_nprint_output(streams, printer, "Basic Fault:        %N;\n", fault);
  if (!write_model) return 0;
  const std::string path = std::string(prefix) + "model.duz";
  std::FILE* model = create_file(env, path, std::string(shown_prefix != nullptr ? shown_prefix : prefix) + "model.duz");
  if (model == nullptr) return 1;
  // Every intermediate event a define over the basic faults, which are
  // free boolean variables.
  std::fprintf(model, "MODULE main\n DEFINE\n");
  for (node_ptr gate : g.order) {
    std::fprintf(model, "  %s := %s;\n", printed(env, gate).c_str(), printed(env, g.def.at(gate)).c_str());
  }
  std::fprintf(model, "VAR\n");
  for (node_ptr fault : g.basic) std::fprintf(model, "  %s : boolean;\n", printed(env, fault).c_str());
  const bool written = std::ferror(model) == 0;
  if (std::fclose(model) != 0 || !written) {
    StreamMgr_print_error(streams, "Error: cannot write the file \"%s\": %s\n",
                          (std::string(shown_prefix != nullptr ? shown_prefix : prefix) + "model.duz").c_str(),
                          std::strerror(errno));
    return 1;
  }
  return 0;
}

namespace {

// A literal of a cut set: a basic fault, or its negation.
using CutLiteral = std::pair<node_ptr, bool>;
using CutSet = std::vector<CutLiteral>;  // sorted, no literal twice

// The disjunctive form of the definitions below an event, in basic faults,
// minimised as it is built: a product that holds another is dropped, and
// so is one with a fault and its negation. Past the limit of products the
// expansion gives up (the list is then left out of the report).
struct CutSetExpansion {
  MarvoEnv_ptr env;
  const Gates& gates;
  std::size_t limit;
  bool overflow = false;
  std::unordered_map<node_ptr, std::vector<CutSet>> done = {};
  std::unordered_set<node_ptr> open = {};  // the events being expanded, against definitions that reach themselves

  static bool includes(const CutSet& big, const CutSet& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
  }

  // The sets, a set that holds another one removed.
  std::vector<CutSet> minimal(std::vector<CutSet> sets) {
    std::sort(sets.begin(), sets.end(), before);
    std::vector<CutSet> kept;
    for (CutSet& s : sets) {
      bool covered = false;
      for (const CutSet& k : kept) covered = covered || includes(s, k);
      if (!covered) kept.push_back(std::move(s));
    }
    if (kept.size() > limit) overflow = true;
    return kept;
  }

  std::vector<CutSet> literal(node_ptr name, bool negated) { return {CutSet{{name, negated}}}; }

  std::vector<CutSet> product(const std::vector<CutSet>& a, const std::vector<CutSet>& b) {
    if (overflow) return {};
    std::vector<CutSet> out;
    for (const CutSet& x : a) {
      for (const CutSet& y : b) {
        if (out.size() > limit * limit) {
          overflow = true;
          return {};
        }
        CutSet joined;
        std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(joined));
        bool contradicts = false;
        for (std::size_t i = 1; i < joined.size(); ++i) {
          contradicts = contradicts || joined[i].first == joined[i - 1].first;
        }
        if (!contradicts) out.push_back(std::move(joined));
      }
    }
    return minimal(std::move(out));
  }

  static bool before(const CutSet& a, const CutSet& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

  // The minimal sets of two lists that are each minimal and in the order
  // minimal() leaves, in that order: what minimal() makes of their union.
  // A set of a goes when b holds a proper subset of it, a set of b when a
  // holds a subset of it (a set in both is kept once), and the survivors
  // merge. This costs |a| * |b| inclusions where minimal() of the union
  // costs (|a| + |b|)^2: a chain of disjunctions adds one set at a time.
  std::vector<CutSet> either(std::vector<CutSet> a, const std::vector<CutSet>& b) {
    // Past the limit the sets are not listed: nothing more is expanded.
    if (overflow) return {};
    TELD_ASSERT(std::is_sorted(a.begin(), a.end(), before) && std::is_sorted(b.begin(), b.end(), before));
    std::vector<CutSet> left;
    for (CutSet& x : a) {
      bool covered = false;
      for (const CutSet& y : b) covered = covered || (y.size() < x.size() && includes(x, y));
      if (!covered) left.push_back(std::move(x));
    }
    std::vector<const CutSet*> right;
    for (const CutSet& y : b) {
      bool covered = false;
      for (const CutSet& x : left) covered = covered || includes(y, x);
      if (!covered) right.push_back(&y);
    }
    std::vector<CutSet> kept;
    kept.reserve(left.size() + right.size());
    std::size_t i = 0;
    for (const CutSet* y : right) {
      while (i < left.size() && before(left[i], *y)) kept.push_back(std::move(left[i++]));
      kept.push_back(*y);
    }
    while (i < left.size()) kept.push_back(std::move(left[i++]));
    if (kept.size() > limit) overflow = true;
    return kept;
  }

  std::vector<CutSet> event(node_ptr name) {
    node_ptr n = TeldFailuresUtil_expr_normalize(env, name);
    auto def = gates.def.find(n);
    if (def == gates.def.end()) return literal(n, false);
    if (auto hit = done.find(n); hit != done.end()) return hit->second;
    // An event whose definition reaches back to it adds nothing there: no
    // fault makes it happen through itself.
    if (!open.insert(n).second) return {};
    std::vector<CutSet> sets = expand(def->second, false);
    open.erase(n);
    return done[n] = sets;
  }

  std::vector<CutSet> expand(node_ptr e, bool negated) {
    if (overflow || e == Nil) return {};
    switch (node_get_type(e)) {
      case TRUE:
        return negated ? std::vector<CutSet>{} : std::vector<CutSet>{CutSet{}};
      case FALSE:
        return negated ? std::vector<CutSet>{CutSet{}} : std::vector<CutSet>{};
      case NOT:
        return expand(car(e), !negated);
      case AND:
        return negated ? either(expand(car(e), true), expand(cdr(e), true))
                       : product(expand(car(e), false), expand(cdr(e), false));
      case OR:
        return negated ? product(expand(car(e), true), expand(cdr(e), true))
                       : either(expand(car(e), false), expand(cdr(e), false));
      case IMPLIES:
        return negated ? product(expand(car(e), false), expand(cdr(e), true))
                       : either(expand(car(e), true), expand(cdr(e), false));
      default:
        break;
    }
    // A negated event is a literal, as the gate computation takes it; any
    // other formula stands for itself.
    node_ptr n = is_name(e) ? TeldFailuresUtil_expr_normalize(env, e) : e;
    if (negated || !is_name(e)) return literal(n, negated);
    return event(n);
  }
};

}  // namespace

void TeldFailuresUtil_print_cut_sets(MarvoEnv_ptr env, hash_ptr results, node_ptr top) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const Definitions d = definitions(env, results);
  top = TeldFailuresUtil_expr_normalize(env, top);
  const Gates g = compute_gates(env, d, top);
  constexpr std::size_t kLimit = 1000;
  CutSetExpansion expansion{env, g, kLimit};
  std::vector<CutSet> sets = expansion.event(top);
  if (expansion.overflow) {
    StreamMgr_nprint_output(streams, printer, "\nMinimal cut sets of %N: more than %d, not listed.\n", top,
                            static_cast<int>(kLimit));
    return;
  }
  // Printed in the order of their texts, the smallest sets first.
  std::vector<std::pair<std::size_t, std::string>> texts;
  for (const CutSet& s : sets) {
    std::vector<std::string> names;
    // Built by appending: GCC 12 warns wrongly about a literal plus a
    // temporary string.
    for (const auto& [name, negated] : s) {
      std::string n(negated ? "!" : "");
      n += printed(env, name);
      names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end());
    std::string text("{");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) text += ", ";
      text += names[i];
    }
    text += "}";
    texts.emplace_back(s.size(), std::move(text));
  }
  std::sort(texts.begin(), texts.end());
  if (texts.empty()) {
    StreamMgr_nprint_output(streams, printer,
                            "\nMinimal cut sets of %N: none, no combination of faults makes it happen.\n", top);
    return;
  }
  StreamMgr_nprint_output(streams, printer, "\nMinimal cut sets of %N (%d):\n", top, static_cast<int>(texts.size()));
  for (const auto& t : texts) StreamMgr_print_output(streams, "  %s\n", t.second.c_str());
  if (texts.front().first != 0) return;
  // The empty cut set: the top event happens with no fault. The events
  // defined as TRUE tell where: a refinement that fails whatever the
  // faults, or an environment that never gives the assumption.
  for (node_ptr gate : g.order) {
    node_ptr def = g.def.at(gate);
    if (def == Nil || node_get_type(def) != TRUE) continue;
    std::string contract = printed(env, gate);
    const bool output = TeldFailuresUtil_get_failure_port_direction(env, contract.c_str()) == 1;
    contract.erase(contract.rfind('-'));
    StreamMgr_nprint_output(streams, printer,
                            output ? "The refinement of %s fails with no fault: %N := TRUE.\n"
                                   : "The environment of %s breaks its assumption with no fault: %N := TRUE.\n",
                            contract.c_str(), gate);
  }
}

FaultTree_ptr TeldFailuresUtil_build_ftplus(MarvoEnv_ptr env, hash_ptr results, node_ptr top,
                                            std::vector<node_ptr>& gates) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const Definitions d = definitions(env, results);
  top = TeldFailuresUtil_expr_normalize(env, top);
  const Gates g = compute_gates(env, d, top);
  gates = g.order;
  if (g.order.size() > 2000) {
    StreamMgr_print_output(streams, "\nSKIP GENERATION OF FT+\n");
    return nullptr;
  }
  std::unordered_set<node_ptr> basic(g.basic.begin(), g.basic.end());
  auto is_basic = [&](node_ptr e) { return basic.count(TeldFailuresUtil_expr_normalize(env, e)) != 0; };
  // The disjuncts of an event's definition and the inputs of one disjunct,
  // as the tree below reads them: a definition that is no disjunction is one
  // disjunct (a conjunction stays one AND gate: its leaves taken apart would
  // be read as alternatives), and a disjunct is the AND of its leaves.
  auto disjuncts_of = [&](node_ptr def) {
    std::vector<node_ptr> out;
    get_all_subtrees(env, def, OR, out);
    if (out.empty()) out.push_back(def);
    return out;
  };
  auto inputs_of = [&](node_ptr dj) {
    std::vector<node_ptr> out;
    get_all_subtrees(env, dj, -1, out);
    return out;
  };
  // What an event or a disjunct is whatever the basic faults: 1 always, 0
  // never, -1 it depends on them. An event that can never happen is no
  // event, and one that always happens needs none, so the constant parts are
  // folded away and the written tree has the report's cut sets. An event met
  // again inside its own definition depends on the faults.
  std::unordered_map<node_ptr, int> constant;
  std::function<int(node_ptr)> event_value;
  auto disjunct_value = [&](node_ptr dj) {
    if (is_basic(dj)) return -1;
    int value = 1;
    for (node_ptr leaf : inputs_of(dj)) {
      const int t = node_get_type(leaf);
      node_ptr l = TeldFailuresUtil_expr_normalize(env, leaf);
      const int v = t == TRUE ? 1 : t == FALSE ? 0 : g.def.count(l) != 0 ? event_value(l) : -1;
      if (v == 0) return 0;
      if (v == -1) value = -1;
    }
    return value;
  };
  event_value = [&](node_ptr e) {
    auto known = constant.find(e);
    if (known != constant.end()) return known->second;
    constant[e] = -1;
    int value = 0;
    for (node_ptr dj : disjuncts_of(g.def.at(e))) {
      const int v = disjunct_value(dj);
      if (v == 1) {
        value = 1;
        break;
      }
      if (v == -1) value = -1;
    }
    constant[e] = value;
    return value;
  };
  int n = 1;
  // Built by appending: GCC 12 warns wrongly about a literal plus a
  // temporary string.
  auto numbered = [](const char* prefix, int k) {
    std::string s(prefix);
    s += std::to_string(k);
    return s;
  };
  auto gate_name = [&](int k) { return numbered("G", k); };
  // One name per basic fault, per intermediate event and per disjunct,
  // wherever the tree meets it again: a fault under two names would read as
  // two faults, and every file would have a cut set the report has not.
  std::unordered_map<node_ptr, std::string> event_names, or_names, and_names;
  auto event_leaf = [&](node_ptr fault) {
    node_ptr key = TeldFailuresUtil_expr_normalize(env, fault);
    auto [it, fresh] = event_names.try_emplace(key);
    if (fresh) it->second = numbered("E", ++n);
    return ft_make_leaf(env, it->second.c_str(), printed(env, fault).c_str(), "", "");
  };
  FaultTree_ptr root = ft_make_or(env, gate_name(1).c_str(), printed(env, top).c_str(), nullptr);
  if (g.def.count(top) == 0) {
    // A top event without definition (a contract nothing refines) is a
    // basic fault, as the report lists it: its only cut set is itself, so
    // the tree's one event is the top event.
    ft_add_child(root, event_leaf(top));
    return root;
  }
  const int top_value = event_value(top);
  if (top_value != -1) {
    // Never: an OR gate with no input. Always, with no fault: its one input
    // an AND gate with none, the one empty cut set.
    if (top_value == 1) ft_add_child(root, ft_make_and(env, gate_name(++n).c_str(), "TRUE", nullptr));
    return root;
  }
  // Breadth first: each gate's disjuncts below it, an AND gate per disjunct
  // that is not a basic fault. Only events that depend on the faults are
  // queued, so every gate met has a disjunct that does too.
  std::deque<std::pair<node_ptr, FaultTree_ptr>> queue{{top, root}};
  while (!queue.empty()) {
    auto [name, gate] = queue.front();
    queue.pop_front();
    std::vector<node_ptr> disjuncts;
    for (node_ptr dj : disjuncts_of(g.def.at(name))) {
      if (disjunct_value(dj) != 0) disjuncts.push_back(dj);
    }
    int reserved = n;
    for (node_ptr dj : disjuncts) {
      if (!is_basic(dj) && and_names.count(dj) == 0) ++n;
    }
    for (node_ptr dj : disjuncts) {
      if (is_basic(dj)) ft_add_child(gate, event_leaf(dj));
    }
    for (node_ptr dj : disjuncts) {
      if (is_basic(dj)) continue;
      auto [named, fresh] = and_names.try_emplace(dj);
      if (fresh) named->second = gate_name(++reserved);
      FaultTree_ptr conj = ft_make_and(env, named->second.c_str(), printed(env, dj).c_str(), nullptr);
      ft_add_child(gate, conj);
      const std::vector<node_ptr> leaves = inputs_of(dj);
      for (node_ptr leaf : leaves) {
        node_ptr l = TeldFailuresUtil_expr_normalize(env, leaf);
        // An input that always happens adds nothing to its AND gate.
        if (g.def.count(l) == 0 || event_value(l) == 1) continue;
        auto [sub_name, sub_fresh] = or_names.try_emplace(l);
        if (sub_fresh) sub_name->second = gate_name(++n);
        FaultTree_ptr sub = ft_make_or(env, sub_name->second.c_str(), printed(env, l).c_str(), nullptr);
        ft_add_child(conj, sub);
        queue.emplace_back(l, sub);
      }
      for (node_ptr leaf : leaves) {
        node_ptr l = TeldFailuresUtil_expr_normalize(env, leaf);
        if (g.def.count(l) != 0 || node_get_type(leaf) == TRUE) continue;
        ft_add_child(conj, event_leaf(l));
      }
    }
  }
  return root;
}

int TeldFailuresUtil_print_hft_ftplus(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top,
                                      std::vector<node_ptr>& gates, const char* xml_file) {
  FaultTree_ptr root = TeldFailuresUtil_build_ftplus(env, results, top, gates);
  if (root == nullptr) return 0;
  const int status = Sa_print_ft(env, nullptr, root, nullptr, prefix, false, false, false, xml_file);
  ft_destroy_tree(root);
  // Generated once its files are written, never before a failure.
  if (status == 0) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "FT+ generated: %N\n",
                            TeldFailuresUtil_expr_normalize(env, top));
  }
  return status;
}

node_ptr TeldFailuresUtil_get_new_hvar(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr predicate) {
  std::vector<node_ptr> ids;
  identifiers(TeldFailuresUtil_expr_normalize(env, predicate), ids);
  const std::string base = ids.empty() ? std::string("hvar") : last_identifier(printed(env, ids.back()));
  ids.pop_back();
  node_ptr context = join(env, ids);
  node_ptr name = Nil;
  // The table's fresh names are fresh without a context; in the
  // predicate's they are tried until one is free there too.
  do {
    node_ptr fresh = SymbTable_get_fresh_symbol_name(st, (base + "_").c_str());
    std::vector<node_ptr> own;
    identifiers(fresh, own);
    name = CompileFlatten_concat_contexts(env, context, own.back());
  } while (SymbTable_is_symbol_declared(st, name));
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  if (layer == nullptr) layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(layer, name, SymbType_create(env, TAG_BOOLEAN, Nil));
  return name;
}

node_ptr TeldFailuresUtil_construct_hvar(MarvoEnv_ptr env, node_ptr predicate, node_ptr hvar) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr next_p = NodeMgr_find_node(nodes, NEXT, predicate, Nil);
  node_ptr next_h = NodeMgr_find_node(nodes, NEXT, hvar, Nil);
  node_ptr raised = ExprMgr_implies(em, predicate, hvar);
  node_ptr kept = ExprMgr_implies(em, hvar, next_h);
  node_ptr low =
      ExprMgr_implies(em, ExprMgr_and(em, ExprMgr_not(em, next_p), ExprMgr_not(em, hvar)), ExprMgr_not(em, next_h));
  return ExprMgr_and(em, ExprMgr_and(em, raised, kept), low);
}

node_ptr TeldFailuresUtil_convert_hvar_to_fm(MarvoEnv_ptr env, node_ptr expr, hash_ptr hvar_to_pred) {
  return rebuild(env, expr, [&](node_ptr name) {
    auto pred = static_cast<node_ptr>(find_assoc(hvar_to_pred, name));
    if (pred == Nil) pred = static_cast<node_ptr>(find_assoc(hvar_to_pred, TeldFailuresUtil_expr_normalize(env, name)));
    return pred != Nil ? pred : name;
  });
}

void get_failure_variables(MarvoEnv_ptr env, node_ptr expr, std::vector<node_ptr>& out) {
  std::vector<node_ptr> leaves;
  formula_get_leaves(env, expr, false, leaves);
  for (node_ptr l : leaves) {
    if (TeldFailuresUtil_is_failure_port(env, printed(env, l).c_str())) out.push_back(l);
  }
}

node_ptr TeldFailuresUtil_construct_dnf(MarvoEnv_ptr env, bdd_handle bdd) { return construct_dnf(env, bdd); }

bdd_handle TeldFailuresUtil_compute_minimal_cutsets(MarvoEnv_ptr env, node_ptr expr) {
  return compute_minimal_cutsets(env, expr, TeldFailuresUtil_is_failure_port);
}

// ---- Extended leaf models ------------------------------------------------------------

namespace {

// The fault-mode predicate records of a list, and the list, gone with it.
struct PredList {
  Olist_ptr list = Olist_create();
  ~PredList() {
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      FMPredicate_destroy(static_cast<FMPredicate_ptr>(Oiter_element(it)));
    }
    Olist_destroy(list);
  }
  PredList() = default;
  PredList(const PredList&) = delete;
  PredList& operator=(const PredList&) = delete;
};

// A probability text is a whole number in [0, 1]; a missing one passes.
bool valid_probability(const char* text) {
  if (text == nullptr) return true;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end != text && *end == '\0' && errno != ERANGE && v >= 0.0 && v <= 1.0;
}

// The fault tree reads the library without its semantic check: a
// probability outside [0, 1] (a negative one, nan) would pass into the
// events file and every figure computed from it. Each is reported at the
// library's file and line; true when there is none.
bool probabilities_valid(FeMaps_ptr maps, const char* file, StreamMgr_ptr streams) {
  bool valid = true;
  auto refuse = [&](FeLibElem_ptr elem, const char* what, const char* name, const char* prob) {
    StreamMgr_print_error(streams, "Error: file %s: line %ld: %s '%s' invalid probability value '%s'\n", file,
                          FeLibElem_get_line(elem), what, name, prob);
    valid = false;
  };
  for (string_ptr nc_name : Olist_range<string_ptr>(FeMaps_get_ncs(maps))) {
    NCinfo* nc = FeMaps_get_nc_info(maps, UStringMgr_get_string_text(nc_name));
    if (nc == nullptr) continue;
    for (FMinfo* fm : nc->fault_models) {
      for (const FaultModeInfo& mode : fm->fault_modes) {
        const char* name = UStringMgr_get_string_text(mode.name);
        if (!valid_probability(mode.prob)) refuse(mode.elem, "In Fault Mode", name, mode.prob);
        if (mode.latent.elem != nullptr && !valid_probability(mode.latent.prob)) {
          refuse(mode.latent.elem, "In the latency of Fault Mode", name, mode.latent.prob);
        }
      }
    }
  }
  for (string_ptr cc_name : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const char* name = UStringMgr_get_string_text(cc_name);
    CCinfo* cc = FeMaps_get_cc_info(maps, name);
    if (cc != nullptr && !valid_probability(cc->prob.c_str()))
      refuse(cc->elem, "In Common Cause", name, cc->prob.c_str());
  }
  return valid;
}

// The library's entries for a module that no instance of the model has:
// they extend nothing.
void modules_not_in_model(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, std::vector<TeldLibraryEntry>& out) {
  for (string_ptr nc_name : Olist_range<string_ptr>(FeMaps_get_ncs(maps))) {
    const char* name = UStringMgr_get_string_text(nc_name);
    NCinfo* nc = FeMaps_get_nc_info(maps, name);
    if (nc == nullptr) continue;
    Olist_ptr instances = HrcNode_find_hrc_nodes_by_mod_type(root, sym_intern(env, name));
    if (Olist_is_empty(instances)) out.push_back({name, FeLibElem_get_line(nc->elem)});
    Olist_destroy(instances);
  }
}

}  // namespace

FlatHierarchy_ptr TeldFailuresUtil_extend_model(MarvoEnv_ptr env, HrcNode_ptr root, const char* fault_library,
                                                Olist_ptr hvars, hash_ptr hvar_to_pred,
                                                std::vector<TeldLibraryEntry>* unmatched) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  FeLibDoc_ptr doc = FeLibDoc_create(fault_library);
  if (doc == nullptr) return nullptr;
  struct Maps {
    FeMaps_ptr maps;
    ~Maps() {
      if (maps != nullptr) FeMaps_destroy(maps);
    }
  } maps{FeMaps_create(doc, MarvoEnv_get_string_mgr(env), streams, MarvoEnv_get_opts_handler(env))};
  if (maps.maps == nullptr) return nullptr;
  if (!probabilities_valid(maps.maps, fault_library, streams)) return nullptr;
  if (unmatched != nullptr) modules_not_in_model(env, root, maps.maps, *unmatched);
  // The nominal model is flattened alone first, under the caller's input
  // file: its own errors name its file, and those of the extended tree
  // below are the library's.
  {
    SymbTable_ptr nominal_st = TeldSymbTable_create(env);
    FlatHierarchy_ptr nominal = nullptr;
    const bool fine = ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                       [&] { nominal = HrcToFlatHierarchy(env, root, nominal_st, nullptr); });
    if (nominal != nullptr) FlatHierarchy_destroy(nominal);
    TeldSymbTable_destroy(nominal_st);
    if (!fine) return nullptr;
  }
  PredList found;
  // The extension's reports name the library, at the lines of its elements.
  HrcNode_ptr extended = [&] {
    const ParserInputFileGuard file(MarvoEnv_get_opts_handler(env), fault_library);
    return Fe_extend_all_nominal_hrcs(env, root, maps.maps, nullptr, found.list);
  }();
  if (extended == nullptr) return nullptr;
  struct Tree {
    HrcNode_ptr root;
    ~Tree() { HrcNode_destroy_recur(root); }
  } tree{extended};
  PredList preds;
  Olist_destroy(preds.list);
  preds.list = Fe_construct_fault_mode_preds(env, extended, maps.maps, found.list, nullptr, nullptr);

  SymbTable_ptr st = TeldSymbTable_create(env);
  FlatHierarchy_ptr fh = nullptr;
  // The flattener's reports on the extended tree name the library, whose
  // texts carry the lines of their elements.
  const bool flattened = [&] {
    const ParserInputFileGuard file(MarvoEnv_get_opts_handler(env), fault_library);
    return ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { fh = HrcToFlatHierarchy(env, extended, st, nullptr); });
  }();
  if (!flattened) {
    TeldSymbTable_destroy(st);
    return nullptr;
  }
  // One history variable per predicate, remembering from its first state
  // on that the fault mode was entered: the cut sets speak of these.
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr trans = FlatHierarchy_get_trans(fh) != Nil ? FlatHierarchy_get_trans(fh) : ExprMgr_true(em);
  for (Oiter it = Olist_first(preds.list); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr pred = FMPredicate_get_pred(static_cast<FMPredicate_ptr>(Oiter_element(it)));
    node_ptr hvar = TeldFailuresUtil_get_new_hvar(env, st, pred);
    FlatHierarchy_add_var(fh, hvar);
    insert_assoc(hvar_to_pred, hvar, pred);
    Olist_append(hvars, hvar);
    trans = ExprMgr_and(em, trans, TeldFailuresUtil_construct_hvar(env, pred, hvar));
  }
  FlatHierarchy_set_trans(fh, trans);
  return fh;
}

ReqanProxy_ptr TeldFailuresUtil_init_encoders(MarvoEnv_ptr env, FlatHierarchy_ptr extended) {
  // The proxy saves what the environment holds, installs the model with a
  // decision-diagram manager of its own and commits every layer.
  ReqanProxy_ptr proxy = ReqanProxy_create(env, extended, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, false, false);
  ReqanProxy_set_up(proxy, REQAN_PROXY_SMT, nullptr);
  return proxy;
}

void TeldFailuresUtil_deinit_encoders(ReqanProxy_ptr installed) {
  if (installed == nullptr) return;
  SymbTable_ptr st = ReqanProxy_get_symb_table(installed);
  ReqanProxy_destroy(installed);
  TeldSymbTable_destroy(st);
}
