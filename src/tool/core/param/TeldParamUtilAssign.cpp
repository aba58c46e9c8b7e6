// Assignment sets combined, assignments put in the canonical form that
// keys the caches of instantiated components, and every index variable of
// a specification renamed to a fresh name.
#include "tool/core/param/TeldParamUtilAssign.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tool/core/utils/IterationBound.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"
#include "checker/core/cinit/MarvoEnvAccess.h"

namespace {

// Combines sets of parameter assignments, reduces an assignment to a shared list fit for a cache
// key, and gives index variables fresh names. The renaming visits the components one by one, with
// one IndexRenamer for each, and they append to a single list of names. Nodes are compared by
// pointer, so names are brought to a shared form before they are matched. The renaming changes the
// components in place.
const char* const kAssignIndexPrefix = "__index_";

node_ptr assign_normalize(MarvoEnv_ptr env, node_ptr n) { return teld_param_normal(env, n); }

// Renames every index variable of one component; fresh names go to names.
class IndexRenamer {
 public:
  IndexRenamer(TeldComponent_ptr comp, Olist_ptr names)
      : comp_(comp),
        env_(TeldComponent_get_environment(comp)),
        nodes_(MarvoEnv_get_node_mgr(env_)),
        st_(TeldComponent_get_symb_table(comp)),
        names_(names) {}

  // The order matters. contracts() moves parametric refinement entries under the renamed headers,
  // so the refinement pass after it ranks them against headers that already carry the new names.
  // The order of the passes also fixes which construct gets which fresh name.
  void run() {
    connections();
    contracts();
    refinements(TeldComponent_get_param_refine_assoc(comp_), true);
    refinements(TeldComponent_get_refine_assoc(comp_), false);
    contract_formulas();
    teld_param_map_assertions(comp_, [&](node_ptr f) { return rename_iteratives(f); });
    plain_connections();
  }

 private:
  // A fresh index name of the component's table, recorded in order.
  node_ptr fresh() {
    node_ptr name = SymbTable_get_fresh_symbol_name(st_, kAssignIndexPrefix);
    // A name that comes back qualified as DOT(context, name) is cut to its last part, so the list
    // and the renamed constructs hold the bare name.
    if (name != Nil && node_get_type(name) == DOT) name = cdr(name);
    Olist_append(names_, name);
    return name;
  }

  // Returns f itself when there is nothing to rename. Callers compare pointers to decide whether
  // anything must be stored back.
  node_ptr rename_iteratives(node_ptr f) {
    if (f == Nil || !TeldNode_contains_iteratives_nodes(f)) return f;
    return TeldParamExprResolver_rename_iterative_nodes(comp_, f, kAssignIndexPrefix, names_);
  }

  void connections() {
    Olist_ptr pcs = TeldComponent_get_param_connections(comp_);
    for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(pcs)) {
      // The old names first: renaming one bound rewrites the others'
      // relations, not their objects.
      std::vector<node_ptr> olds;
      Olist_ptr bounds = ParamTeldConnection_get_iteration_bounds(pc);
      for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(bounds)) {
        olds.push_back(IterationBound_get_index_var(element));
      }
      for (node_ptr old : olds) ParamTeldConnection_rename_index_var(pc, old, fresh());
      // Read only after the bounds are renamed: a right side fetched earlier could still mention
      // the old indexes, and storing it back would bring them in again.
      node_ptr right = ParamTeldConnection_get_right_side(pc);
      node_ptr renamed = rename_iteratives(right);
      if (renamed != right) ParamTeldConnection_set_right_side(pc, renamed);
    }
  }

  void contracts() {
    Olist_ptr pcs = TeldComponent_get_param_contracts(comp_);
    for (ParamTeldContract_ptr pc : Olist_range<ParamTeldContract_ptr>(pcs)) {
      IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
      // A contract without a bound has no index, so it uses up no fresh name.
      if (bound == nullptr) continue;
      node_ptr name = fresh();
      // Header and old index are taken before the rename, because the refinement table is still
      // keyed by the old header and its members still mention the old index.
      node_ptr old_header = ParamTeldContract_get_header_node(pc);
      node_ptr old_index = assign_normalize(env_, IterationBound_get_index_var(bound));
      Set_t refining = TeldComponent_get_param_contract_refinement(comp_, old_header);
      ParamTeldContract_rename_index_var(pc, name);
      if (refining == nullptr) continue;
      node_ptr new_index = assign_normalize(env_, name);
      Set_t renamed = Set_MakeEmpty();
      for (Set_Iterator_t s = Set_GetFirstIter(refining); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
        auto* written = static_cast<node_ptr>(Set_GetMember(refining, s));
        // Normalising and substituting can build new nodes; the scope ties them to the line of the
        // member as written.
        MarvoLineScope line(node_get_lineno(written));
        node_ptr member = assign_normalize(env_, written);
        renamed = Set_AddMember(renamed, TeldNode_substitute(nodes_, member, old_index, new_index));
      }
      // Without the removal the table would keep an entry under the old header beside the new one.
      // The set refining is not read again after this point.
      TeldComponent_remove_param_refinedby(comp_, old_header);
      TeldComponent_add_param_refinedby(comp_, ParamTeldContract_get_header_node(pc), renamed);
    }
  }

  // The index variables of a bound node or of a list of them.
  void bound_indexes(node_ptr bound, std::vector<node_ptr>& out) {
    if (bound == Nil || node_get_type(bound) != CONS) return;
    // A bound is recognised by a left half that is LT or LE, with the index on the right of the
    // comparison: in CONS(LE(lo, i), rest) i is collected and the search stops. Any other CONS is
    // taken as a list cell and both halves are searched, so indexes come out from left to right.
    node_ptr left = car(bound);
    if (left != Nil && (node_get_type(left) == LT || node_get_type(left) == LE)) {
      if (cdr(left) != Nil) out.push_back(cdr(left));
      return;
    }
    bound_indexes(car(bound), out);
    bound_indexes(cdr(bound), out);
  }

  // The bounds sit in the cdr of the body node. A member of another kind, or one without bounds,
  // comes back unchanged and uses up no name.
  node_ptr rename_body(node_ptr member) {
    if (member == Nil || node_get_type(member) != TELD_REFINEDBY_BODY || cdr(member) == Nil) return member;
    std::vector<node_ptr> indexes;
    bound_indexes(cdr(member), indexes);
    // The renamed body keeps the line of the one written.
    MarvoLineScope line(node_get_lineno(member));
    node_ptr body = assign_normalize(env_, member);
    for (node_ptr index : indexes) {
      // Each pass works on the result of the one before, so with indexes i and j the second
      // substitution keeps the first. It covers the whole member, bounds included, which keeps a
      // bound and its uses on the same name.
      body = TeldNode_substitute(nodes_, body, assign_normalize(env_, index), assign_normalize(env_, fresh()));
    }
    return body;
  }

  // The table's entries in the order the contracts they refine are
  // declared, so that the fresh names are the same on every run (the
  // table's own order is that of its pointers); any other key after them,
  // by its text.
  std::vector<std::pair<node_ptr, Set_t>> ordered(hash_ptr table, bool parametric) {
    std::vector<node_ptr> declared;
    if (parametric) {
      for (ParamTeldContract_ptr pc : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp_))) {
        declared.push_back(assign_normalize(env_, ParamTeldContract_get_header_node(pc)));
      }
    } else {
      for (TeldContract_ptr k : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp_))) {
        declared.push_back(assign_normalize(env_, TeldContract_get_id(k)));
      }
    }
    // The position of the key's contract in declaration order, or the list's size when none
    // matches. With three declared contracts the known keys rank 0 to 2 and an unknown one 3,
    // which puts it last.
    auto rank = [&](node_ptr key) {
      node_ptr normal = assign_normalize(env_, key);
      for (std::size_t i = 0; i < declared.size(); ++i) {
        if (declared[i] == normal) return i;
      }
      return declared.size();
    };
    std::vector<std::pair<node_ptr, Set_t>> entries = assoc_entries<node_ptr, Set_t>(table);
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
      const std::size_t ra = rank(a.first), rb = rank(b.first);
      if (ra != rb) return ra < rb;
      // Text decides only between two undeclared keys. Entries with the same declared rank count
      // as equal, as a valid sort order requires.
      return ra == declared.size() && TeldNode_sprint(env_, a.first) < TeldNode_sprint(env_, b.first);
    });
    return entries;
  }

  void refinements(hash_ptr table, bool parametric) {
    // Keys first: the table is rewritten while they are visited.
    const auto entries = ordered(table, parametric);
    for (const auto& [key, set] : entries) {
      Set_t renamed = Set_MakeEmpty();
      for (Set_Iterator_t s = Set_GetFirstIter(set); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
        renamed = Set_AddMember(renamed, rename_body(static_cast<node_ptr>(Set_GetMember(set, s))));
      }
      if (parametric) {
        TeldComponent_update_param_refinedby(comp_, key, renamed);
        // Released only once the table holds the replacement, and not when both are the same
        // object, since that would release the set just stored.
        if (set != renamed) Set_ReleaseSet(set);
      } else {
        TeldComponent_update_refinedby(comp_, key, renamed);
      }
    }
  }

  // Assumptions and guarantees that refer to named assertions are skipped by the helper; run()
  // renames the assertions themselves in a separate step.
  void contract_formulas() {
    auto rename = [&](node_ptr f) { return rename_iteratives(f); };
    teld_param_map_contract_formulas(TeldComponent_get_contract_list(comp_), rename);
    teld_param_map_contract_formulas(TeldComponent_get_param_contracts(comp_), rename);
  }

  void plain_connections() {
    // Updating a connection replaces its list element: targets and new
    // sources are gathered first.
    std::vector<std::pair<node_ptr, node_ptr>> updates;
    Olist_ptr connections = TeldComponent_get_connection_list(comp_);
    for (node_ptr connection : Olist_range<node_ptr>(connections)) {
      node_ptr renamed = rename_iteratives(cdr(connection));
      if (renamed != cdr(connection)) updates.emplace_back(car(connection), renamed);
    }
    for (auto& [target, source] : updates) TeldComponent_update_connection(comp_, target, source);
  }

  TeldComponent_ptr comp_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nodes_;
  SymbTable_ptr st_;
  // Borrowed from the caller and shared by the renamers of all components.
  Olist_ptr names_;
};

}  // namespace

Set_t TeldParamUtil_unify_assignment_sets(MarvoEnv_ptr env, Set_t a_set, Set_t b_set, bool* combined) {
  *combined = false;
  // The result here is the caller's own argument, not a copy, so a caller must check *combined
  // before releasing both input and result. Two empty sets give back b_set.
  if (Set_IsEmpty(a_set)) return b_set;
  if (Set_IsEmpty(b_set)) return a_set;
  *combined = true;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t a = Set_GetFirstIter(a_set); !Set_IsEndIter(a); a = Set_GetNextIter(a)) {
    auto* a_list = static_cast<node_ptr>(Set_GetMember(a_set, a));
    for (Set_Iterator_t b = Set_GetFirstIter(b_set); !Set_IsEndIter(b); b = Set_GetNextIter(b)) {
      auto* b_list = static_cast<node_ptr>(Set_GetMember(b_set, b));
      // Nil stands for the empty assignment, so joining it with b_list gives b_list itself. Two
      // sets of 2 and 3 members give at most 6 lists, fewer when some coincide.
      result = Set_AddMember(result, a_list == Nil ? b_list : TeldNode_merge_cons(nodes, a_list, b_list));
    }
  }
  return result;
}

// The order of comp's parameter set, not that of the assignment, decides the order of the result,
// so "n = 2, m = 3" and "m = 3, n = 2" give one node. Entries for other names are dropped, and a
// parameter without a value leaves no entry.
node_ptr TeldParamUtil_get_unique_assignment(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr assignment) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr list = assign_normalize(env, assignment);
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(inst, comp);
  node_ptr result = Nil;
  for (Set_Iterator_t p = Set_GetFirstIter(params); !Set_IsEndIter(p); p = Set_GetNextIter(p)) {
    auto* param = static_cast<node_ptr>(Set_GetMember(params, p));
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr entry = car(l);
      node_ptr name = car(entry);
      if (name == Nil) continue;
      node_ptr found = Nil;
      if (NodeMgr_find_atom(nodes, name) == param) {
        found = entry;
      } else if (node_get_type(name) == DOT && car(name) == Nil && NodeMgr_find_atom(nodes, cdr(name)) == param) {
        // A name under a Nil context, DOT(Nil, n), also matches n. The entry is rebuilt with the
        // bare name, so both spellings lead to the same key.
        found = NodeMgr_find_node(nodes, EQDEF, cdr(name), cdr(entry));
      }
      if (found == Nil) continue;
      result = NodeMgr_find_node(nodes, CONS, found, result);
      // The first matching entry wins: of "n = 2, n = 5" only n = 2 is kept.
      break;
    }
  }
  return result;
}

// The caller owns the returned list, which is empty when no component has an index variable.
Olist_ptr TeldParamUtil_rename_all_indexes(TeldSpec_ptr spec) {
  Olist_ptr names = Olist_create();
  std::unique_ptr<TeldSpecIter_TAG, void (*)(TeldSpecIter_ptr)> it(TeldSpecIter_create(spec, 1), TeldSpecIter_destroy);
  for (; !TeldSpecIter_is_end(it.get()); TeldSpecIter_next(it.get())) {
    IndexRenamer(TeldSpecIter_get_element(it.get()), names).run();
  }
  return names;
}
