// Architecture parameters: the collector that finds the parameters in
// structural positions of every component type, and the table of the
// instantiator that records them and lifts the role to the parents whose
// connections set a sub-instance's architecture parameter.
#include "tool/core/param/TeldArchParamHandler.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// The shared atom of a parameter name as the tables key it: a name with an
// empty context stands for its last part.
node_ptr arch_param_key(MarvoEnv_ptr env, node_ptr name) {
  // Nil stands for no name and has no atom to look up.
  if (name == Nil) return Nil;
  node_ptr plain = TeldNode_remove_nil_context_from_expr(env, name);
  return NodeMgr_find_atom(MarvoEnv_get_node_mgr(env), plain);
}

// The name a component's entry is kept under: every copy made from a
// parametric type shares the entry of that type.
node_ptr arch_component_key(MarvoEnv_ptr env, TeldComponent_ptr comp) {
  node_ptr original = TeldComponent_get_original_name(comp);
  // A component with no original name is kept under its own name.
  return NodeMgr_find_atom(MarvoEnv_get_node_mgr(env), original != Nil ? original : TeldComponent_get_name(comp));
}

// Adds param to the set kept under key, making the set on first use.
void arch_table_add(hash_ptr table, node_ptr key, node_ptr param) {
  auto* set = static_cast<Set_t>(find_assoc(table, key));
  // Set_AddMember returns the updated set, which has to be stored back or the table would keep the
  // old one.
  insert_assoc(table, key, Set_AddMember(set, param));
}

// ---- Collection ------------------------------------------------------------------------

class ArchCollector {
 public:
  // One collector serves one component. The result is passed by address because adding a member
  // replaces the caller's set handle.
  ArchCollector(MarvoEnv_ptr env, TeldComponent_ptr comp, Set_t* result) : env_(env), comp_(comp), result_(result) {}

  // The parameters among the variables of expr, following DEFINE bodies.
  void from_expr(node_ptr expr) {
    if (expr == Nil) return;
    // This set is built for the call and released below; a variable used several times in expr is
    // handled once.
    Set_t vars = teld_utils_get_vars_on_expr(env_, expr, Set_MakeEmpty());
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      from_var(static_cast<node_ptr>(Set_GetMember(vars, it)));
    }
    Set_ReleaseSet(vars);
  }

  // The lower and upper expressions of an iteration bound, or of every
  // bound of a list of them (a for clause of a refinement holds a list).
  void from_bound_node(node_ptr bound) {
    // Also ends the recursion below, at the Nil that closes a list or at a node that is no pair.
    if (bound == Nil || node_get_type(bound) != CONS) return;
    node_ptr left = car(bound);
    // A comparison as left child marks a single bound, otherwise the pair is a list cell. For
    // CONS(0 <= i, i < N) the expressions 0 and N are searched, and the index i is passed over.
    if (left != Nil && (node_get_type(left) == LT || node_get_type(left) == LE)) {
      from_expr(car(left));
      node_ptr right = cdr(bound);
      if (right != Nil) from_expr(cdr(right));
      return;
    }
    // List cell: the head is a bound or a nested list, the tail holds the rest.
    from_bound_node(car(bound));
    from_bound_node(cdr(bound));
  }

  void from_bound(IterationBound_ptr bound) {
    if (bound == nullptr) return;
    // Reads the comparisons and not the lower and upper nodes, since a setter may have replaced
    // those by numbers, which would hide the parameter.
    from_expr(car(IterationBound_get_left_side(bound)));
    from_expr(cdr(IterationBound_get_right_side(bound)));
  }

  // A refinement body: its guard and its bounds; plain names add nothing.
  void from_refinement_body(node_ptr body) {
    if (body == Nil || node_get_type(body) != TELD_REFINEDBY_BODY) return;
    node_ptr element;
    node_ptr guard;
    // The element, the contract reference, is split off and left unread.
    ParamNodes_split_refinedby_body(body, &element, &guard);
    from_expr(guard);
    from_bound_node(cdr(body));
  }

  void from_iteratives(node_ptr formula) {
    if (formula == Nil || !TeldNode_contains_iteratives_nodes(formula)) return;
    Set_t iteratives = TeldNode_get_iterative_nodes(formula);
    for (Set_Iterator_t it = Set_GetFirstIter(iteratives); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      // The right child of an iterative node holds its bounds; the formula it iterates over is not
      // searched.
      from_bound_node(cdr(static_cast<node_ptr>(Set_GetMember(iteratives, it))));
    }
    Set_ReleaseSet(iteratives);
  }

 private:
  // Sorts a variable into one of three cases: a parameter is recorded, a DEFINE is followed into
  // its body, and anything else is dropped. With DEFINE M := N + 1 and a bound i < M, the variable
  // M leads to the body, where the parameter N is found.
  void from_var(node_ptr var) {
    if (!TeldComponent_is_symbol_declared(comp_, var)) return;
    if (TeldComponent_is_symbol_parameter(comp_, var)) {
      NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_);
      // The component goes left and the parameter right;
      // TeldArchParamHandler_add_arch_parameters_from_collector takes the entry apart in that
      // order.
      node_ptr entry = NodeMgr_find_node(nodes, DOT, NodeMgr_find_atom(nodes, TeldComponent_get_name(comp_)),
                                         arch_param_key(env_, var));
      // Entries are shared nodes, so a parameter found in two places gives the same entry and is
      // added once.
      if (!Set_IsMember(*result_, entry)) *result_ = Set_AddMember(*result_, entry);
      return;
    }
    if (!TeldComponent_is_symbol_define(comp_, var)) return;
    // A DEFINE met again on the path is defined through itself (the static
    // checks report it): its body is not followed again.
    node_ptr resolved = TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(comp_), var, Nil);
    if (std::find(defines_.begin(), defines_.end(), resolved) != defines_.end()) return;
    defines_.push_back(resolved);
    from_expr(TeldComponent_get_define_body(comp_, var));
    // Taken off again so that the stack holds just the current path. A DEFINE used by two others
    // is then followed from both and not mistaken for a circular one.
    defines_.pop_back();
  }

  MarvoEnv_ptr env_;
  TeldComponent_ptr comp_;
  // The caller's set handle, updated in place as entries are found.
  Set_t* result_;
  // The DEFINEs whose bodies are being searched, outermost first; empty again when a top-level
  // search ends.
  std::vector<node_ptr> defines_;
};

// Callback for the table of parametric refinements. Parameters can occur in the key, which carries
// a guard and a bound, as well as in the set of bodies.
assoc_retval arch_collect_param_refinement(void* key, void* value, void* arg) {
  auto* collector = static_cast<ArchCollector*>(arg);
  auto* header = static_cast<node_ptr>(key);
  // CONS(id, CONS(CONS(index, guard), bound)).
  if (header != Nil && node_get_type(header) == CONS && cdr(header) != Nil) {
    node_ptr index_guard = car(cdr(header));
    // The guard alone is searched; the index beside it is passed over.
    if (index_guard != Nil) collector->from_expr(cdr(index_guard));
    collector->from_bound_node(cdr(cdr(header)));
  }
  auto* bodies = static_cast<Set_t>(value);
  for (Set_Iterator_t it = Set_GetFirstIter(bodies); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    collector->from_refinement_body(static_cast<node_ptr>(Set_GetMember(bodies, it)));
  }
  return ASSOC_CONTINUE;
}

// Callback for the plain refinements: their keys carry no guard or bound to search, but a body may
// still have both.
assoc_retval arch_collect_refinement(void*, void* value, void* arg) {
  auto* collector = static_cast<ArchCollector*>(arg);
  auto* bodies = static_cast<Set_t>(value);
  for (Set_Iterator_t it = Set_GetFirstIter(bodies); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    collector->from_refinement_body(static_cast<node_ptr>(Set_GetMember(bodies, it)));
  }
  return ASSOC_CONTINUE;
}

node_ptr arch_collect_behaviour(TeldComponent_ptr, node_ptr e, void* arg) {
  static_cast<ArchCollector*>(arg)->from_iteratives(e);
  // The formula is handed back unchanged, as the collection just reads it.
  return e;
}

// Searches one component for parameters that shape its structure. Port and subcomponent
// declarations, guards, bounds and parameter assumptions are searched as whole expressions,
// whereas temporal formulas count through their iteration bounds alone. So N is collected when it
// sizes an array of ports, but not when a guarantee merely compares a variable with N.
void arch_collect_component(MarvoEnv_ptr env, TeldComponent_ptr comp, Set_t* result) {
  ArchCollector collector(env, comp, result);

  for (node_ptr port : Olist_range<node_ptr>(TeldComponent_get_param_ports(comp))) {
    node_ptr decl = ParamNodes_check_param_port_instance(port);
    collector.from_expr(cdr(port));
    collector.from_expr(TeldComponent_get_array_port_size_node(comp, decl));
    // A parametric range type names its bounds.
    collector.from_expr(TeldComponent_get_port_type(comp, decl));
  }

  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_param_sub_list(comp))) {
    collector.from_expr(cdr(sub));
    node_ptr decl = car(sub);
    // A missing declaration is mapped to 0 so that node_get_type is not called on Nil; it then
    // ends in the default case.
    switch (decl == Nil ? 0 : node_get_type(decl)) {
      case TELD_SUB:
        break;
      case TELD_SUB_ARRAY: {
        // SUB_ARRAY(CONS(name, type), ARRAY_TYPE(0..size, ...)).
        node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
        // Of a range 0..N the right end is searched, which finds N; other forms of range add
        // nothing.
        if (range != Nil && node_get_type(range) == TWODOTS) collector.from_expr(cdr(range));
        break;
      }
      default:
        std::printf("invalid sub type!");
        error_unreachable_code();
    }
  }

  for (ParamTeldContract_ptr pc : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
    collector.from_bound(ParamTeldContract_get_iteration_bound(pc));
    collector.from_expr(ParamTeldContract_get_guard(pc));
  }

  // The two sides are left out on purpose of this pass: a parameter on the right becomes
  // architectural through what it sets, which ArchRecognizer works out later.
  for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
    collector.from_expr(ParamTeldConnection_get_guard(pc));
    Olist_ptr bounds = ParamTeldConnection_get_iteration_bounds(pc);
    for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(bounds)) {
      collector.from_bound(element);
    }
  }

  Olist_ptr assumptions = TeldComponent_get_parameter_assumptions(comp);
  // An assumption is searched in full, so a parameter it mentions is collected even if no size or
  // bound uses it.
  for (node_ptr element : Olist_range<node_ptr>(assumptions)) {
    collector.from_expr(element);
  }

  assoc_foreach(TeldComponent_get_param_refine_assoc(comp), arch_collect_param_refinement, &collector);
  assoc_foreach(TeldComponent_get_refine_assoc(comp), arch_collect_refinement, &collector);

  // Formulas count only through the bounds of their iterative formulas.
  for (Olist_ptr list : {TeldComponent_get_ltlspec_list(comp), TeldComponent_get_ltlspec_ref_list(comp)}) {
    for (node_ptr element : Olist_range<node_ptr>(list)) {
      collector.from_iteratives(element);
    }
  }
  // The parametric contracts come round a second time: the loop further up took their bound and
  // guard, this one takes the iterations inside their formulas.
  for (Olist_ptr list : {TeldComponent_get_contract_list(comp), TeldComponent_get_param_contracts(comp)}) {
    for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(list)) {
      collector.from_iteratives(TeldContract_get_assumption(contract));
      collector.from_iteratives(TeldContract_get_guarantee(contract));
    }
  }
  collector.from_iteratives(TeldComponent_get_constraint(comp));
  TeldComponent_apply_to_behaviours(comp, arch_collect_behaviour, &collector);
}

// ---- Recognition ------------------------------------------------------------------------

class ArchRecognizer {
 public:
  // Lifts the architectural role from sub-instances to their parents. It reads and extends the
  // instantiator's own table, so a parameter added for one type is at once visible when its
  // parent's connections are examined. The three sets are private to one run.
  explicit ArchRecognizer(TeldInstantiator_ptr inst)
      : inst_(inst),
        env_(TeldInstantiator_get_environment(inst)),
        spec_(TeldInstantiator_get_teld_spec(inst)),
        visited_(Set_MakeEmpty()),
        open_(Set_MakeEmpty()),
        walked_(Set_MakeEmpty()) {}
  ~ArchRecognizer() {
    Set_ReleaseSet(walked_);
    Set_ReleaseSet(visited_);
    Set_ReleaseSet(open_);
  }
  // A copy would release the same three sets a second time.
  ArchRecognizer(const ArchRecognizer&) = delete;
  ArchRecognizer& operator=(const ArchRecognizer&) = delete;

  // Reads the parametric and the plain connections of one type. Through definition it may first
  // descend into the types of the sub-instances whose parameters are set, so that their own
  // parameters are settled before this type depends on them.
  void update(TeldComponent_ptr comp) {
    node_ptr name = NodeMgr_find_atom(MarvoEnv_get_node_mgr(env_), TeldComponent_get_name(comp));
    // A type met again below itself is a circular definition, which the
    // static checks report; here it only must not recurse for ever.
    if (Set_IsMember(open_, name)) return;
    open_ = Set_AddMember(open_, name);
    Olist_ptr pcs = TeldComponent_get_param_connections(comp);
    for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(pcs)) {
      definition(comp, ParamTeldConnection_get_left_side(pc), ParamTeldConnection_get_right_side(pc));
    }
    Olist_ptr connections = TeldComponent_get_connection_list(comp);
    for (node_ptr connection : Olist_range<node_ptr>(connections)) {
      definition(comp, car(connection), cdr(connection));
    }
    // The type counts as visited just after its last connection has been read; until then it is
    // open, and meeting it again returns at once.
    open_ = Set_RemoveMember(open_, name);
    visited_ = Set_AddMember(visited_, name);
  }

  // Every type of the instance tree from comp down, also one that no
  // connection of its parent reaches (its values come from the assignment
  // text): a parameter it passes down to an architecture parameter of its
  // own sub-instances is known as architectural only once its connections
  // have been read.
  void update_tree(TeldComponent_ptr comp) {
    node_ptr name = NodeMgr_find_atom(MarvoEnv_get_node_mgr(env_), TeldComponent_get_name(comp));
    // Kept apart from visited_: a type that update reached through a connection has had its
    // connections read, but its subtree may still hold types that no connection reaches.
    if (Set_IsMember(walked_, name)) return;
    // Marked before descending, so a circular tree of types ends here.
    walked_ = Set_AddMember(walked_, name);
    if (!Set_IsMember(visited_, name)) update(comp);
    Set_t types = TeldComponent_get_sub_component_types(comp);
    for (Set_Iterator_t it = Set_GetFirstIter(types); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      TeldComponent_ptr sub = TeldSpec_get_component(spec_, static_cast<node_ptr>(Set_GetMember(types, it)));
      // A type name without a component in the specification is passed over.
      if (sub != nullptr) update_tree(sub);
    }
    Set_ReleaseSet(types);
  }

 private:
  // Handles one connection, left := right. If P holds a sub-instance s of type S and connects s.N
  // := M + 1, and N is architectural in S, then M becomes architectural in P. A parent of P that
  // sets M is then treated the same way.
  void definition(TeldComponent_ptr comp, node_ptr left, node_ptr right) {
    // The test comes first because the steps below rely on left being a pair: the instance in car
    // and its parameter in cdr.
    if (!TeldParamUtil_is_subcomp_parameter(spec_, comp, left)) return;
    TeldComponent_ptr sub = TeldParamUtil_get_param_subcomp(spec_, comp, car(left));
    // The role is known bottom-up: the sub-instance's type first.
    if (!Set_IsMember(visited_, NodeMgr_find_atom(MarvoEnv_get_node_mgr(env_), TeldComponent_get_name(sub))))
      update(sub);
    // Asked after the update above, as that may be what adds the parameter to the table.
    if (!TeldArchParamHandler_is_an_arch_parameter(inst_, sub, cdr(left)) || right == Nil) return;
    Set_t vars = teld_utils_get_vars_on_expr(env_, right, Set_MakeEmpty());
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* var = static_cast<node_ptr>(Set_GetMember(vars, it));
      // Declared is tested before parameter, as in from_var; variables of other kinds do not take
      // on the role.
      if (TeldComponent_is_symbol_declared(comp, var) && TeldComponent_is_symbol_parameter(comp, var)) {
        add(comp, var);
      }
    }
    Set_ReleaseSet(vars);
  }

  void add(TeldComponent_ptr comp, node_ptr param) {
    // Both keys are built by the helpers that the lookups use, so what is added for a copy of a
    // parametric type is recorded for that type.
    arch_table_add(TeldInstantiator_get_arch_param_assoc(inst_), arch_component_key(env_, comp),
                   arch_param_key(env_, param));
  }

  TeldInstantiator_ptr inst_;
  MarvoEnv_ptr env_;
  TeldSpec_ptr spec_;
  // Types whose connections have all been read.
  Set_t visited_;
  // Types whose connections are being read at this moment: the chain of nested update calls.
  Set_t open_;
  // Types whose subtree update_tree has entered.
  Set_t walked_;
};

}  // namespace

// Gathers the entries of all components that the iterator yields into a new set of
// component.parameter nodes, which the caller has to release. Nothing is written to an
// instantiator here; the next function does that.
Set_t ArchParameterCollector_collect(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  Set_t result = Set_MakeEmpty();
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it))
    arch_collect_component(env, TeldSpecIter_get_element(it), &result);
  TeldSpecIter_destroy(it);
  return result;
}

hash_ptr TeldArchParamHandler_get_arch_param_assoc(TeldInstantiator_ptr self) {
  return TeldInstantiator_get_arch_param_assoc(self);
}

// Seeds the table with the collected entries. This has to come before the recognition, which lifts
// roles from parameters already in the table and finds nothing to lift in an empty one. The
// collected set stays with the caller.
void TeldArchParamHandler_add_arch_parameters_from_collector(TeldInstantiator_ptr self, Set_t collected) {
  hash_ptr table = TeldInstantiator_get_arch_param_assoc(self);
  for (Set_Iterator_t it = Set_GetFirstIter(collected); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* entry = static_cast<node_ptr>(Set_GetMember(collected, it));
    // The left child of an entry is the component's name atom and becomes the key; the right child
    // is the parameter in its table form.
    arch_table_add(table, car(entry), cdr(entry));
  }
}

void TeldArchParamHandler_recognize_arch_parameters(TeldInstantiator_ptr self) {
  TeldComponent_ptr system = TeldSpec_get_system_component(TeldInstantiator_get_teld_spec(self));
  // Without a system component there is no instance tree to walk, and the table keeps just what
  // was collected.
  if (system == nullptr) return;
  ArchRecognizer recognizer(self);
  recognizer.update_tree(system);
}

bool TeldArchParamHandler_is_an_arch_parameter(TeldInstantiator_ptr self, TeldComponent_ptr comp, node_ptr name) {
  Set_t set = TeldArchParamHandler_get_component_arch_parameters(self, comp);
  // A component without an entry has no architecture parameters, so the answer is no and the name
  // is not normalised.
  if (set == nullptr || name == Nil) return false;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(self);
  // The name goes through the same key helper as the stored ones; otherwise membership, which
  // compares nodes, would miss it.
  return Set_IsMember(set, arch_param_key(env, teld_param_normal(env, name)));
}

// Returns the table's own set, or null when nothing is recorded for the type. Callers must not
// release it, and a later addition for the type may replace it.
Set_t TeldArchParamHandler_get_component_arch_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(self);
  return static_cast<Set_t>(find_assoc(TeldInstantiator_get_arch_param_assoc(self), arch_component_key(env, comp)));
}

bool TeldArchParamHandler_is_component_parametric(TeldInstantiator_ptr self, TeldComponent_ptr comp) {
  Set_t set = TeldArchParamHandler_get_component_arch_parameters(self, comp);
  // Having no entry and having an empty one both mean not parametric.
  return set != nullptr && !Set_IsEmpty(set);
}

// Lists the architecture parameters that still lack a value, as component.parameter nodes in a new
// set that the caller releases. Copies of one parametric type share the parameter set, but the
// value is asked of the individual component, so one copy can be listed while another is complete.
Set_t TeldArchParamHandler_get_non_instantiated_parameters(TeldInstantiator_ptr self) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(self));
  Set_t result = Set_MakeEmpty();
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr comp = TeldSpecIter_get_element(it);
    Set_t params = TeldArchParamHandler_get_component_arch_parameters(self, comp);
    for (Set_Iterator_t p = Set_GetFirstIter(params); !Set_IsEndIter(p); p = Set_GetNextIter(p)) {
      auto* param = static_cast<node_ptr>(Set_GetMember(params, p));
      // Nil means that no value has been given yet; a parameter with a value is left out.
      if (TeldComponent_get_arch_parameter_value(comp, param) != Nil) continue;
      // Uses the component's own name and not the shared table key, which tells copies of the same
      // type apart.
      result = Set_AddMember(result, NodeMgr_find_node(nodes, DOT, TeldComponent_get_name(comp), param));
    }
  }
  TeldSpecIter_destroy(it);
  return result;
}
