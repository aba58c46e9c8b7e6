// The handler of a parameter-assignment text.
#include "tool/core/param/TeldParamFileHandler.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "kit/Owned.h"

struct TeldParamFileHandler_TAG {
  MarvoEnv_ptr env;
  node_ptr context;
  hash_ptr assignments;
  Set_t not_found;
  Set_t used;
  Set_t not_required;
  // The names of the table in the order the text first gives them.
  std::vector<node_ptr> order;
  // Where the text was read: an -I file or the text of -p (none: empty).
  std::string source;
  bool source_is_file = false;
  std::unordered_map<node_ptr, int> lines;  // name -> the line of the text that assigns it
};

namespace {

node_ptr pfh_normal(TeldParamFileHandler_ptr self, node_ptr n) { return teld_param_normal(self->env, n); }

// A parameter of the current context by its full name: context.p, or p at
// the system level.
node_ptr pfh_full_name(TeldParamFileHandler_ptr self, node_ptr p) {
  if (self->context == Nil) return p;
  return pfh_normal(self, NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), DOT, self->context, p));
}

// An ordered list destroyed on every way out.
using PfhHeldList = std::unique_ptr<Olist_TAG, void (*)(Olist_ptr)>;

node_ptr pfh_number(TeldParamFileHandler_ptr self, int value) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), NUMBER, NODE_FROM_INT(value), Nil);
}

// Bounds are evaluated against a component symbol table of their own,
// installed in place of the environment's for as long as the handler
// reads; the environment's comes back on every path.
class PfhScratchTable {
 public:
  explicit PfhScratchTable(MarvoEnv_ptr env)
      : env_(env),
        had_(MarvoEnv_has_value(env, ENV_SYMB_TABLE)),
        held_(had_ ? MarvoEnv_get_symb_table(env) : nullptr),
        st_(TeldSymbTable_create(env)) {
    MarvoEnv_set_or_replace_value(env_, ENV_SYMB_TABLE, st_);
  }
  ~PfhScratchTable() {
    if (had_) {
      MarvoEnv_set_or_replace_value(env_, ENV_SYMB_TABLE, held_);
    } else {
      MarvoEnv_remove_value(env_, ENV_SYMB_TABLE);
    }
    SymbTable_destroy(st_);
  }
  PfhScratchTable(const PfhScratchTable&) = delete;
  PfhScratchTable& operator=(const PfhScratchTable&) = delete;
  SymbTable_ptr get() const { return st_; }

 private:
  MarvoEnv_ptr env_;
  bool had_;
  void* held_;
  SymbTable_ptr st_;
};

// A bound of a range or clause, as a number: the parameters assigned so
// far may appear in it.
int pfh_eval_bound(TeldParamFileHandler_ptr self, SymbTable_ptr st, node_ptr bound) {
  node_ptr norm = pfh_normal(self, bound);
  node_ptr value = norm != Nil && node_get_type(norm) == NUMBER
                       ? norm
                       : TeldNode_evaluate_expression(self->env, st, norm, self->assignments);
  if (value == Nil || node_get_type(value) != NUMBER) {
    Teld_warning_or_error_message(
        self->env, false, "Error: invalid type for bound %N in parameter assignment at line %d",
        value != Nil && node_get_type(value) != FAILURE ? value : bound, bound != Nil ? node_get_lineno(bound) : 0);
  }
  return node_get_int(value);
}

// The concrete names a written name denotes, appended to out.
void pfh_expand_name(TeldParamFileHandler_ptr self, SymbTable_ptr st, node_ptr name, std::vector<node_ptr>& out) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  if (name == Nil) return;
  switch (node_get_type(name)) {
    case ATOM:
      out.push_back(name);
      return;
    case DOT: {
      if (car(name) == Nil) {
        out.push_back(cdr(name));
        return;
      }
      std::vector<node_ptr> prefixes;
      pfh_expand_name(self, st, car(name), prefixes);
      for (node_ptr r : prefixes) out.push_back(NodeMgr_find_node(nodes, DOT, r, cdr(name)));
      return;
    }
    case ARRAY: {
      node_ptr x = car(name);
      node_ptr index = cdr(name);
      const bool dotted = x != Nil && node_get_type(x) == DOT;
      std::vector<node_ptr> bases;
      if (x != Nil && node_get_type(x) == ATOM) {
        bases.push_back(x);
      } else if (dotted && car(x) == Nil) {
        bases.push_back(cdr(x));
      } else if (dotted) {
        std::vector<node_ptr> prefixes;
        pfh_expand_name(self, st, car(x), prefixes);
        for (node_ptr r : prefixes) bases.push_back(NodeMgr_find_node(nodes, DOT, r, cdr(x)));
      }
      if (index != Nil && node_get_type(index) == TWODOTS) {
        const int lo = pfh_eval_bound(self, st, car(index));
        const int hi = pfh_eval_bound(self, st, cdr(index));
        // Every name of the range is an entry: a range from the text beyond
        // the limit is refused before any is made.
        const long long count =
            hi >= lo ? (static_cast<long long>(hi) - lo + 1) * static_cast<long long>(bases.size()) : 0;
        if (count > IterationBound_kMaxValues) {
          Teld_warning_or_error_message(self->env, false,
                                        "Error: the name %N in parameter assignment at line %d names %lld parameters, "
                                        "more than the %lld allowed.\n",
                                        name, node_get_lineno(name), count, IterationBound_kMaxValues);
        }
        for (node_ptr base : bases) {
          for (int k = lo; k <= hi; ++k) out.push_back(NodeMgr_find_node(nodes, ARRAY, base, pfh_number(self, k)));
        }
        return;
      }
      if (!dotted) {
        if (!bases.empty()) out.push_back(name);
        return;
      }
      for (node_ptr base : bases) out.push_back(NodeMgr_find_node(nodes, ARRAY, base, index));
      return;
    }
    default:
      // The reader accepts a bit selection (x[1:0]) as a name, which names
      // no parameter: refused like any other bad assignment, not a stop.
      Teld_warning_or_error_message(self->env, false,
                                    "Error: invalid parameter name %N in parameter assignment at line %d", name,
                                    node_get_lineno(name));
  }
}

void pfh_enter(TeldParamFileHandler_ptr self, SymbTable_ptr st, node_ptr eqdef, int line) {
  std::vector<node_ptr> names;
  pfh_expand_name(self, st, pfh_normal(self, car(eqdef)), names);
  for (node_ptr n : names) {
    node_ptr key = pfh_normal(self, n);
    if (find_assoc(self->assignments, key) == nullptr) self->order.push_back(key);
    insert_assoc(self->assignments, key, cdr(eqdef));
    self->lines[key] = line;
  }
}

// One assignment node: its name expanded, or, with iteration clauses, each
// instance of the family expanded in turn. The node as the reader made it
// carries its line, which its normal form, a shared node, may not.
void pfh_read_assignment(TeldParamFileHandler_ptr self, SymbTable_ptr st, node_ptr read) {
  const int line = node_get_lineno(read);
  node_ptr assignment = pfh_normal(self, read);
  node_ptr eqdef = car(assignment);
  node_ptr clauses = cdr(assignment);
  if (clauses == Nil) {
    pfh_enter(self, st, eqdef, line);
    return;
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  // Each clause with the numbers its bounds evaluate to and its relations
  // as written (the expansion adjusts them, refusing what overflows or is
  // too large); the expansion wants them in reverse clause order.
  PfhHeldList normal_clauses(Olist_create(), Olist_destroy);
  for (node_ptr l = clauses; l != Nil; l = cdr(l)) {
    node_ptr clause = car(l);
    node_ptr lower_rel = car(clause);
    node_ptr upper_rel = cdr(clause);
    const int lo = pfh_eval_bound(self, st, car(lower_rel));
    const int hi = pfh_eval_bound(self, st, cdr(upper_rel));
    node_ptr index = pfh_normal(self, cdr(lower_rel));
    node_ptr lower = NodeMgr_find_node(nodes, node_get_type(lower_rel), pfh_number(self, lo), index);
    node_ptr upper = NodeMgr_find_node(nodes, node_get_type(upper_rel), index, pfh_number(self, hi));
    node_set_lineno(lower, node_get_lineno(lower_rel));
    Olist_prepend(normal_clauses.get(), NodeMgr_find_node(nodes, CONS, lower, upper));
  }
  PfhHeldList instances(Olist_create(), Olist_destroy);
  TeldUtils_expand_iteration_bounds_expression(self->env, pfh_normal(self, eqdef), normal_clauses.get(),
                                               instances.get());
  for (node_ptr element : Olist_range<node_ptr>(instances.get())) {
    pfh_enter(self, st, element, line);
  }
}

TeldParamFileHandler_ptr pfh_make(MarvoEnv_ptr env) {
  TeldParamFileHandler_ptr self = new TeldParamFileHandler_TAG();
  self->env = env;
  self->context = Nil;
  self->assignments = new_assoc();
  self->not_found = Set_MakeEmpty();
  self->used = Set_MakeEmpty();
  self->not_required = Set_MakeEmpty();
  return self;
}

template <typename Each>
TeldParamFileHandler_ptr pfh_build(MarvoEnv_ptr env, Each each) {
  TeldParamFileHandler_ptr self = pfh_make(env);
  teld::Owned<TeldParamFileHandler_destroy> owner(self);
  {
    PfhScratchTable table(env);
    each([&](node_ptr assignment) { pfh_read_assignment(self, table.get(), assignment); });
  }
  owner.release();
  return self;
}

// ---- Names with ranges --------------------------------------------------------------

// A name as the pieces it reads in: its base identifier, then dotted
// identifiers and array indexes.
struct PfhPiece {
  bool is_index;
  node_ptr value;
};

bool pfh_flatten(node_ptr n, std::vector<PfhPiece>& out) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case ATOM:
      out.push_back({false, n});
      return true;
    case DOT:
      if (car(n) != Nil && !pfh_flatten(car(n), out)) return false;
      out.push_back({false, cdr(n)});
      return true;
    case ARRAY:
      if (!pfh_flatten(car(n), out)) return false;
      out.push_back({true, cdr(n)});
      return true;
    default:
      return false;
  }
}

node_ptr pfh_rebuild(NodeMgr_ptr nodes, const std::vector<PfhPiece>& pieces) {
  node_ptr n = Nil;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].is_index) {
      n = NodeMgr_find_node(nodes, ARRAY, n, pieces[k].value);
    } else {
      n = k == 0 ? pieces[k].value : NodeMgr_find_node(nodes, DOT, n, pieces[k].value);
    }
  }
  return n;
}

bool pfh_is_range(node_ptr index) {
  return index != Nil && node_get_type(index) == TWODOTS && car(index) != Nil && cdr(index) != Nil &&
         node_get_type(car(index)) == NUMBER && node_get_type(cdr(index)) == NUMBER;
}

bool pfh_has_range(node_ptr n) {
  std::vector<PfhPiece> pieces;
  if (!pfh_flatten(n, pieces)) return false;
  for (const PfhPiece& p : pieces) {
    if (p.is_index && pfh_is_range(p.value)) return true;
  }
  return false;
}

// Whether the concrete name lies in the member: the same pieces, every
// index equal to the member's or inside its range.
bool pfh_member_holds(const std::vector<PfhPiece>& member, const std::vector<PfhPiece>& given) {
  if (member.size() != given.size()) return false;
  for (std::size_t k = 0; k < member.size(); ++k) {
    if (member[k].is_index != given[k].is_index) return false;
    node_ptr m = member[k].value;
    node_ptr g = given[k].value;
    if (member[k].is_index && pfh_is_range(m)) {
      if (g == Nil || node_get_type(g) != NUMBER) return false;
      const int u = node_get_int(g);
      if (u < node_get_int(car(m)) || u > node_get_int(cdr(m))) return false;
    } else if (member[k].is_index && m != Nil && g != Nil && node_get_type(m) == NUMBER && node_get_type(g) == NUMBER) {
      if (node_get_int(m) != node_get_int(g)) return false;
    } else if (m != g) {
      return false;
    }
  }
  return true;
}

node_ptr pfh_range(NodeMgr_ptr nodes, int lo, int hi) {
  node_ptr low = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(lo), Nil);
  if (lo == hi) return low;
  return NodeMgr_find_node(nodes, TWODOTS, low, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(hi), Nil));
}

// What remains of a member with ranges once the given name is taken out,
// splitting level by level from the outermost array access inward.
std::vector<node_ptr> pfh_remainders(NodeMgr_ptr nodes, std::vector<PfhPiece> member,
                                     const std::vector<PfhPiece>& given) {
  std::vector<node_ptr> result;
  for (std::size_t k = member.size(); k-- > 0;) {
    if (!member[k].is_index) continue;
    node_ptr m = member[k].value;
    if (!pfh_is_range(m)) {
      bool range_left = false;
      for (std::size_t j = 0; j < k; ++j)
        range_left = range_left || (member[j].is_index && pfh_is_range(member[j].value));
      if (!range_left) break;
      continue;
    }
    const int lo = node_get_int(car(m));
    const int hi = node_get_int(cdr(m));
    const int u = node_get_int(given[k].value);
    auto with = [&](node_ptr index) {
      std::vector<PfhPiece> copy = member;
      copy[k].value = index;
      result.push_back(pfh_rebuild(nodes, copy));
    };
    if (lo < u && u < hi) {
      with(pfh_range(nodes, lo, u - 1));
      with(pfh_range(nodes, u + 1, hi));
    } else if (u == lo && u < hi) {
      with(pfh_range(nodes, u + 1, hi));
    } else if (u == hi && lo < u) {
      with(pfh_range(nodes, lo, hi - 1));
    }
    member[k].value = given[k].value;
  }
  return result;
}

}  // namespace

TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments) {
  PfhHeldList list_owner(assignments, Olist_destroy);
  return pfh_build(env, [&](auto read) {
    if (assignments == nullptr) return;
    for (node_ptr element : Olist_range<node_ptr>(assignments)) {
      read(element);
    }
  });
}

TeldParamFileHandler_ptr TeldParamFileHandler_create_from_cons(MarvoEnv_ptr env, node_ptr assignments) {
  return pfh_build(env, [&](auto read) {
    for (node_ptr l = assignments; l != Nil; l = cdr(l)) read(car(l));
  });
}

TeldParamFileHandler_ptr TeldParamFileHandler_copy(TeldParamFileHandler_ptr self) {
  return new TeldParamFileHandler_TAG{self->env,
                                      self->context,
                                      copy_assoc(self->assignments),
                                      Set_Copy(self->not_found),
                                      Set_Copy(self->used),
                                      Set_Copy(self->not_required),
                                      self->order,
                                      self->source,
                                      self->source_is_file,
                                      self->lines};
}

void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self) {
  if (self == nullptr) return;
  free_assoc(self->assignments);
  Set_ReleaseSet(self->not_found);
  Set_ReleaseSet(self->used);
  Set_ReleaseSet(self->not_required);
  delete self;
}

hash_ptr TeldParamFileHandler_get_param_assoc(TeldParamFileHandler_ptr self) { return self->assignments; }

void TeldParamFileHandler_set_source(TeldParamFileHandler_ptr self, const char* source, bool is_file) {
  self->source = source != nullptr ? source : "";
  self->source_is_file = is_file;
}

std::string TeldParamFileHandler_get_origin(TeldParamFileHandler_ptr self, node_ptr name) {
  if (self->source.empty()) return "";
  if (!self->source_is_file) return "-p \"" + self->source + "\": ";
  auto it = self->lines.find(pfh_normal(self, name));
  const int line = it != self->lines.end() ? it->second : 0;
  return "file " + self->source + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : std::string());
}

node_ptr TeldParamFileHandler_get_context(TeldParamFileHandler_ptr self) { return self->context; }
void TeldParamFileHandler_set_context(TeldParamFileHandler_ptr self, node_ptr context) { self->context = context; }

void TeldParamFileHandler_add_instance_to_context(TeldParamFileHandler_ptr self, node_ptr instance) {
  self->context = self->context == Nil ? instance : CompileFlatten_concat_contexts(self->env, self->context, instance);
}

void TeldParamFileHandler_pop_context(TeldParamFileHandler_ptr self) {
  if (self->context != Nil) self->context = TeldNode_pop_context(self->env, self->context);
}

hash_ptr TeldParamFileHandler_get_subinst_parameters(TeldParamFileHandler_ptr self, Set_t params, node_ptr instance) {
  if (instance != Nil) TeldParamFileHandler_add_instance_to_context(self, instance);
  hash_ptr result = new_assoc();
  for (Set_Iterator_t it = Set_GetFirstIter(params); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr p = pfh_normal(self, static_cast<node_ptr>(Set_GetMember(params, it)));
    node_ptr full = pfh_full_name(self, p);
    auto* value = static_cast<node_ptr>(find_assoc(self->assignments, full));
    if (value == Nil) continue;
    insert_assoc(result, p, value);
    self->used = Set_AddMember(self->used, full);
  }
  if (instance != Nil) TeldParamFileHandler_pop_context(self);
  return result;
}

void TeldParamFileHandler_check_subinst_assignments(TeldParamFileHandler_ptr self, hash_ptr assigned,
                                                    node_ptr connections) {
  for (node_ptr l = connections; l != Nil; l = cdr(l)) {
    node_ptr p = pfh_normal(self, car(car(l)));
    if (find_assoc(assigned, p) == nullptr) continue;
    node_ptr full = pfh_full_name(self, p);
    Teld_warning_or_error_message(self->env, false, "%sError: parameter '%N' already assigned with connections\n",
                                  TeldParamFileHandler_get_origin(self, full).c_str(), full);
  }
}

Set_t TeldParamFileHandler_get_unused_params(TeldParamFileHandler_ptr self) {
  struct Walk {
    Set_t used;
    Set_t result;
  } walk{self->used, Set_MakeEmpty()};
  assoc_foreach(
      self->assignments,
      [](void* key, void*, void* arg) -> assoc_retval {
        auto* w = static_cast<Walk*>(arg);
        if (!Set_IsMember(w->used, key)) w->result = Set_AddMember(w->result, key);
        return ASSOC_CONTINUE;
      },
      &walk);
  return walk.result;
}

Set_t TeldParamFileHandler_get_not_found_parameters(TeldParamFileHandler_ptr self) { return self->not_found; }

void TeldParamFileHandler_set_not_found_parameters(TeldParamFileHandler_ptr self, Set_t set) {
  if (set == self->not_found) return;
  Set_ReleaseSet(self->not_found);
  self->not_found = set;
}

void TeldParamFileHandler_remove_from_not_founds(TeldParamFileHandler_ptr self, node_ptr name) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr given_name = pfh_normal(self, name);
  std::vector<PfhPiece> given;
  const bool flat = pfh_flatten(given_name, given);
  for (Set_Iterator_t it = Set_GetFirstIter(self->not_found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* member = static_cast<node_ptr>(Set_GetMember(self->not_found, it));
    if (!pfh_has_range(member)) {
      if (member != given_name) continue;
      self->not_found = Set_RemoveMember(self->not_found, member);
      return;
    }
    std::vector<PfhPiece> pieces;
    if (!flat || !pfh_flatten(member, pieces) || !pfh_member_holds(pieces, given)) continue;
    std::vector<node_ptr> rest = pfh_remainders(nodes, pieces, given);
    self->not_found = Set_RemoveMember(self->not_found, member);
    for (node_ptr r : rest) self->not_found = Set_AddMember(self->not_found, r);
    return;
  }
}

void TeldParamFileHandler_print_not_found_parameters(TeldParamFileHandler_ptr self, std::FILE* file, bool compact) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  bool first = true;
  auto print_one = [&](node_ptr n) {
    if (!first) std::fprintf(file, ", ");
    first = false;
    print_node(printer, file, n);
  };
  for (Set_Iterator_t it = Set_GetFirstIter(self->not_found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* member = static_cast<node_ptr>(Set_GetMember(self->not_found, it));
    if (compact || !pfh_has_range(member)) {
      print_one(member);
      continue;
    }
    std::vector<node_ptr> names;
    {
      PfhScratchTable table(self->env);
      pfh_expand_name(self, table.get(), member, names);
    }
    for (node_ptr n : names) print_one(n);
  }
}

void TeldParamFileHandler_add_not_required_parameter(TeldParamFileHandler_ptr self, node_ptr name) {
  // Put in the context the way the required names are (s.n in context a is
  // a.s.n, not a.(s.n)), so that the two sets compare.
  node_ptr n = pfh_normal(self, name);
  node_ptr full =
      self->context == Nil ? n : pfh_normal(self, CompileFlatten_concat_contexts(self->env, self->context, n));
  self->not_required = Set_AddMember(self->not_required, full);
}

Set_t TeldParamFileHandler_get_not_required_parameters(TeldParamFileHandler_ptr self) { return self->not_required; }

void TeldParamFileHandler_print_assignments(TeldParamFileHandler_ptr self, std::FILE* file) {
  // In text order, so that equal texts give equal files on every run.
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  bool first = true;
  for (node_ptr key : self->order) {
    auto* value = static_cast<node_ptr>(find_assoc(self->assignments, key));
    if (value == Nil) continue;
    if (!first) std::fprintf(file, ", ");
    first = false;
    print_node(printer, file, NodeMgr_find_node(nodes, EQUAL, key, value));
  }
}
