// The hierarchy flattener of hybrid models: declarations with the reserved
// names checked, event variables, the network of processes and the
// properties of every instance.
#include "hybrid/core/hrc/BrelanHrcFlattener.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "kit/Assert.h"
#include "checker/core/hrc/hrcSymbTableUtils.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Owned.h"

// Walks a tree of module instances twice: first to declare the symbols of each instance in one
// layer, then to merge each process with the instances below it into one flat node and turn that
// node into a process of an asynchronous network. Main becomes a process named Nil, and each child
// of main starts another. The declaring walk has to come first, because flattening resolves names
// through the table it fills and because it gives an EVENT declaration to processes without one.
// Both walks undo their partial result on failure and rethrow.
struct BrelanHrcFlattener_TAG {
  EnvObject_TAG parent;
  BrelanHrcNode_ptr root;  // the instance of main (not owned)
  // The network of the last build (not owned: its caller destroys it);
  // none before.
  BrelanNetworkAsync_ptr network;
  bool discrete;         // discrete processes and network, else hybrid ones
  Olist_ptr properties;  // property nodes (the list owned); none before the build
  SymbTable_ptr table;   // where symbols are declared and expressions typed
  SymbLayer_ptr layer;   // the layer receiving the declarations
};

namespace {

MarvoEnv_ptr env_of(BrelanHrcFlattener_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Nil, the context of main, passes through untouched instead of being handed to the normaliser.
node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return n == Nil ? Nil : MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

node_ptr in_context(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  return CompileFlatten_concat_contexts(env, context, name);
}

// The parser's line for the reports of a declaration; back on every way
// out.
class ParserLine {
 public:
  // Guards can be nested: each one puts back the line it found, in reverse order of creation, also
  // when an error report leaves by an exception. Copying is deleted because a copy would restore
  // the line a second time.
  explicit ParserLine(int line) : saved_(marvo_yylineno) { marvo_yylineno = line; }
  ~ParserLine() { marvo_yylineno = saved_; }
  ParserLine(const ParserLine&) = delete;
  ParserLine& operator=(const ParserLine&) = delete;

 private:
  int saved_;
};

HrcNode_ptr hrc(BrelanHrcNode_ptr n) { return HRC_NODE(n); }

// The children in declaration order (the node keeps the last added first).
std::vector<BrelanHrcNode_ptr> children_of(BrelanHrcNode_ptr node) {
  std::vector<BrelanHrcNode_ptr> result;
  // Processes are created in the order this returns, so the reversal below decides the order of
  // the processes in the network.
  Slist_ptr list = HrcNode_get_child_hrc_nodes(hrc(node));
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    result.push_back(BRELAN_HRC_NODE(Siter_element(it)));
  }
  std::reverse(result.begin(), result.end());
  return result;
}

// ---- Declarations -----------------------------------------------------------------------

using Reserved = std::unordered_set<node_ptr>;

// Holds each name in two forms. Variables, parameters and defines are looked up with the context
// of their node, whereas enumeration values and constants are looked up bare, so the bare time,
// stutter and delta names are needed too. Main and the processes add their own time and delta
// variables, and main also those of its children.
Reserved reserved_names(MarvoEnv_ptr env, BrelanHrcNode_ptr node, node_ptr c) {
  node_ptr time = brelan_utils_get_time_symbol(env);
  node_ptr delta = brelan_utils_get_delta_symbol(env);
  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  Reserved r;
  const bool is_main = BrelanHrcNode_is_main(node);
  if (is_main || BrelanHrcNode_is_proc(node)) {
    r.insert(brelan_utils_get_time_var(env, c));
    r.insert(brelan_utils_get_delta_var(env, c));
  }
  r.insert(in_context(env, c, time));
  r.insert(in_context(env, c, stutter));
  r.insert(time);
  r.insert(stutter);
  r.insert(delta);
  for (BrelanHrcNode_ptr child : children_of(node)) {
    // c is the node's own flattened name (the walk starts at the root with
    // none): the child's follows from it, not from a walk back to the root
    // for every child, which costs the depth each time on a chain.
    node_ptr name = hrc_prefix_utils_concat_context(env, c, HrcNode_get_instance_name(hrc(child)));
    if (is_main) {
      r.insert(brelan_utils_get_time_var(env, name));
      r.insert(brelan_utils_get_delta_var(env, name));
    }
    r.insert(in_context(env, name, time));
    r.insert(in_context(env, name, stutter));
  }
  return r;
}

// The report of a name the hybrid layer keeps for itself, at the line of
// its declaration.
[[noreturn]] void refuse_reserved_name(MarvoEnv_ptr env, node_ptr name, int line) {
  ParserLine at(line);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "'%N' is a reserved name: a hybrid model keeps the names %N, %N, %N and %N for its "
                         "clock, the length of its steps and its events",
                         name, brelan_utils_get_time_symbol(env), brelan_utils_get_delta_symbol(env),
                         brelan_utils_get_time_event_value(env), brelan_utils_get_not_time_event_value(env));
  ErrorMgr_finish_parsing_err(errmgr);
}

void refuse_reserved(MarvoEnv_ptr env, const Reserved& r, node_ptr name, int line) {
  // The set compares node addresses, so the name is normalised before the lookup; an equal name
  // built as a separate node would otherwise be missed.
  if (r.count(normalize(env, name)) == 0) return;
  refuse_reserved_name(env, name, line);
}

// The values of the events are constants of the whole model: no name of
// a module may be one of them, whatever its context.
void refuse_event_value(MarvoEnv_ptr env, node_ptr name, int line) {
  // The comparison leaves out the context because an event value has none: a variable with such a
  // name is refused in main and in a deeply nested instance alike.
  node_ptr bare = normalize(env, name);
  if (bare == normalize(env, brelan_utils_get_time_event_value(env)) ||
      bare == normalize(env, brelan_utils_get_not_time_event_value(env))) {
    refuse_reserved_name(env, name, line);
  }
}

void brelan_hrc_symb_table_utils_check_res_symb_var(MarvoEnv_ptr env, Oiter declarations, node_ptr context,
                                                    const Reserved& r) {
  for (node_ptr decl : Olist_range<node_ptr>(declarations)) {
    const int line = node_get_lineno(decl);
    refuse_event_value(env, car(decl), line);
    refuse_reserved(env, r, in_context(env, context, car(decl)), line);
    node_ptr type = cdr(decl);
    // An enumeration brings its values into the model along with the variable, so each of them is
    // checked as well. The line reported is the one of the declaration.
    if (type != Nil && node_get_type(type) == SCALAR) {
      for (node_ptr v = car(type); v != Nil; v = cdr(v)) refuse_reserved(env, r, car(v), line);
    }
  }
}

void check_reserved(MarvoEnv_ptr env, BrelanHrcNode_ptr node, node_ptr c) {
  // The set is built once per node and serves all its kinds of declaration. The check runs before
  // anything of the node is declared, so a refused name leaves no symbol of this node in the
  // layer.
  const Reserved r = reserved_names(env, node, c);
  HrcNode_ptr n = hrc(node);
  for (node_ptr p : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(n))) {
    refuse_reserved(env, r, in_context(env, c, car(p)), node_get_lineno(p));
  }
  brelan_hrc_symb_table_utils_check_res_symb_var(env, HrcNode_get_state_variables_iter(n), c, r);
  brelan_hrc_symb_table_utils_check_res_symb_var(env, HrcNode_get_frozen_variables_iter(n), c, r);
  brelan_hrc_symb_table_utils_check_res_symb_var(env, HrcNode_get_input_variables_iter(n), c, r);
  brelan_hrc_symb_table_utils_check_res_symb_var(env, HrcNode_get_frozen_functions_iter(n), c, r);
  for (node_ptr d : Olist_range<node_ptr>(HrcNode_get_defines_iter(n))) {
    refuse_reserved(env, r, in_context(env, c, car(d)), node_get_lineno(d));
  }
  for (node_ptr k : Olist_range<node_ptr>(HrcNode_get_constants_iter(n))) {
    // A constant belongs to the whole model and not to an instance, so it is looked up without the
    // context c.
    refuse_reserved(env, r, k, node_get_lineno(k));
  }
}

// Declares a node before its children, extending the context by one instance name at each level:
// Nil for main, p for its child p, p.q for a child q of p. Children come in stored order, the last
// added first. Each declares under its own context, so the order matters little, except that it
// decides which of several errors is reported first.
void populate_rec(SymbTable_ptr table, SymbLayer_ptr layer, BrelanHrcNode_ptr node, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  brelan_hrc_symb_table_utils_populate_symb_table(table, layer, node, context);
  Slist_ptr list = HrcNode_get_child_hrc_nodes(hrc(node));
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    auto* child = BRELAN_HRC_NODE(Siter_element(it));
    populate_rec(table, layer, child,
                 hrc_prefix_utils_concat_context(env, context, HrcNode_get_instance_name(hrc(child))));
  }
}

// ---- The network -------------------------------------------------------------------------

struct FlattenWalk {
  BrelanHrcFlattener_ptr self;
  node_ptr context = Nil;
  node_ptr proc_name = Nil;
  BrelanHrcNode_ptr dest = nullptr;
};

// Names in e are resolved in the context c through the table, so the declarations must have been
// made before this is called.
node_ptr flatten(BrelanHrcFlattener_ptr self, node_ptr e, node_ptr c) { return Compile_FlattenSexp(self->table, e, c); }

void copy_vars(BrelanHrcFlattener_ptr self, Oiter from, node_ptr c, void (*add)(HrcNode_ptr, node_ptr),
               HrcNode_ptr dest) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  for (node_ptr decl : Olist_range<node_ptr>(from)) {
    // The name alone is flattened; the type in cdr(decl) is carried over as it stands. The new
    // node keeps the line of the declaration for later reports.
    add(dest, NodeMgr_new_lined_node(nodes, CONS, flatten(self, car(decl), c), cdr(decl), node_get_lineno(decl)));
  }
}

void copy_exprs(BrelanHrcFlattener_ptr self, Oiter from, node_ptr c, HrcNode_ptr dest,
                void (*add)(HrcNode_ptr, node_ptr)) {
  for (node_ptr e : Olist_range<node_ptr>(from)) {
    // The flattened expression is a new node: made at the line of the
    // section it comes from, it lets a later refusal name that line.
    ParserLine at(node_get_lineno(e));
    add(dest, flatten(self, e, c));
  }
}

void copy_brelan_exprs(BrelanHrcFlattener_ptr self, Oiter from, node_ptr c, BrelanHrcNode_ptr dest,
                       void (*add)(BrelanHrcNode_ptr, node_ptr)) {
  for (node_ptr e : Olist_range<node_ptr>(from)) add(dest, flatten(self, e, c));
}

void brelan_hrc_flattener_add_flatten_assign_list(BrelanHrcFlattener_ptr self, Oiter from, node_ptr c, HrcNode_ptr dest,
                                                  int kind) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (node_ptr a : Olist_range<node_ptr>(from)) {
    node_ptr left = flatten(self, car(a), c);
    node_ptr right = flatten(self, cdr(a), c);
    // One destination collects a whole process, and the test is made on flattened names. Two
    // assignments of the same kind to one variable are therefore caught even when they come from
    // different modules, for instance from a process and from an instance below it.
    if (!HrcNode_can_declare_assign(dest, left, kind)) {
      ParserLine at(node_get_lineno(a));
      ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
      ErrorMgr_start_parsing_err(errors);
      const char* what = kind == SMALLINIT ? "init" : kind == INVAR ? "invar" : "next";
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "Double definition of %s assign for %N.\n", what, left);
      ErrorMgr_finish_parsing_err(errors);
    }
    node_ptr entry = NodeMgr_new_lined_node(nodes, ASSIGN, left, right, node_get_lineno(a));
    switch (kind) {
      case SMALLINIT:
        HrcNode_add_init_assign_expr(dest, entry);
        break;
      case INVAR:
        HrcNode_add_invar_assign_expr(dest, entry);
        break;
      default:
        HrcNode_add_next_assign_expr(dest, entry);
    }
  }
}

// Properties do not go to the destination but to the list of the flattener, which thus gathers
// those of the whole model across the processes. The formula is put in its context and not
// flattened through the table as the other sections are. A property without a name keeps Nil.
void brelan_hrc_flattener_build_properties(BrelanHrcFlattener_ptr self, Oiter from, node_ptr c, int kind) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (node_ptr p : Olist_range<node_ptr>(from)) {
    node_ptr name = cdr(p) != Nil ? normalize(env, CompileFlatten_concat_contexts(env, c, cdr(p))) : Nil;
    node_ptr formula = hrc_prefix_utils_contextualize_expr(env, car(p), c);
    Olist_append(self->properties, NodeMgr_new_lined_node(nodes, kind, formula, name, node_get_lineno(p)));
  }
}

// Pours the sections of one instance into a destination that may already hold those of other
// instances of the same process, so the sections are added to and not replaced. Prefixing with c
// keeps equal local names of two instances apart: x in p and x in p.q stay two variables.
void brelan_hrc_flattener_flatten_hrc_node(BrelanHrcFlattener_ptr self, BrelanHrcNode_ptr node, node_ptr c,
                                           BrelanHrcNode_ptr destination) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  HrcNode_ptr n = hrc(node);
  HrcNode_ptr dest = hrc(destination);
  copy_vars(self, HrcNode_get_state_variables_iter(n), c, HrcNode_add_state_variable, dest);
  copy_vars(self, HrcNode_get_input_variables_iter(n), c, HrcNode_add_input_variable, dest);
  copy_vars(self, HrcNode_get_frozen_variables_iter(n), c, HrcNode_add_frozen_variable, dest);
  copy_vars(self, HrcNode_get_frozen_functions_iter(n), c, HrcNode_add_frozen_function, dest);

  copy_exprs(self, HrcNode_get_init_exprs_iter(n), c, dest, HrcNode_add_init_expr);
  copy_exprs(self, HrcNode_get_trans_exprs_iter(n), c, dest, HrcNode_add_trans_expr);
  copy_exprs(self, HrcNode_get_invar_exprs_iter(n), c, dest, HrcNode_add_invar_expr);
  // A compassion constraint is a pair of formulas, so each half is flattened separately and the
  // pair is rebuilt at its line.
  for (node_ptr pq : Olist_range<node_ptr>(HrcNode_get_compassion_exprs_iter(n))) {
    HrcNode_add_compassion_expr(dest, NodeMgr_new_lined_node(nodes, CONS, flatten(self, car(pq), c),
                                                             flatten(self, cdr(pq), c), node_get_lineno(pq)));
  }
  copy_exprs(self, HrcNode_get_justice_exprs_iter(n), c, dest, HrcNode_add_justice_expr);
  copy_brelan_exprs(self, BrelanHrcNode_get_flow_exprs_iter(node), c, destination, BrelanHrcNode_add_flow_expr);
  copy_brelan_exprs(self, BrelanHrcNode_get_explicit_flow_exprs_iter(node), c, destination,
                    BrelanHrcNode_add_explicit_flow_expr);
  copy_brelan_exprs(self, BrelanHrcNode_get_urgent_exprs_iter(node), c, destination, BrelanHrcNode_add_urgent_expr);

  brelan_hrc_flattener_add_flatten_assign_list(self, HrcNode_get_init_assign_exprs_iter(n), c, dest, SMALLINIT);
  brelan_hrc_flattener_add_flatten_assign_list(self, HrcNode_get_invar_assign_exprs_iter(n), c, dest, INVAR);
  brelan_hrc_flattener_add_flatten_assign_list(self, HrcNode_get_next_assign_exprs_iter(n), c, dest, NEXT);

  node_ptr events = BrelanHrcNode_get_event_var(node);
  if (events != Nil) {
    // A process has a single event variable, while the destination gathers the process and the
    // instances below it. A second EVENT declaration among them is therefore an error and must not
    // overwrite the first.
    if (BrelanHrcNode_get_event_var(destination) != Nil) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Double definition of the EVENT symbol!\n");
    }
    BrelanHrcNode_set_event_var(destination, NodeMgr_find_node(nodes, BRELAN_EVENT, normalize(env, car(events)), Nil));
  }
  copy_brelan_exprs(self, BrelanHrcNode_get_sync_exprs_iter(node), c, destination, BrelanHrcNode_add_sync_expr);

  brelan_hrc_flattener_build_properties(self, HrcNode_get_invar_properties_iter(n), c, INVARSPEC);
  brelan_hrc_flattener_build_properties(self, HrcNode_get_ctl_properties_iter(n), c, SPEC);
  brelan_hrc_flattener_build_properties(self, HrcNode_get_ltl_properties_iter(n), c, LTLSPEC);
  brelan_hrc_flattener_build_properties(self, BrelanHrcNode_get_hreltl_properties_iter(node), c, BRELAN_HRELTLSPEC);
  brelan_hrc_flattener_build_properties(self, HrcNode_get_psl_properties_iter(n), c, PSLSPEC);
  brelan_hrc_flattener_build_properties(self, HrcNode_get_compute_properties_iter(n), c, COMPUTE);
}

Set_t brelan_hrc_flattener_get_proc_vars(MarvoEnv_ptr env, SymbTable_ptr table, BrelanHrcNode_ptr destination,
                                         node_ptr name) {
  // Reads the variables back from the merged node, so those of the instances below the process are
  // included. Frozen functions are left out.
  Set_t vars = Set_MakeEmpty();
  HrcNode_ptr dest = hrc(destination);
  for (Oiter list : {HrcNode_get_state_variables_iter(dest), HrcNode_get_input_variables_iter(dest),
                     HrcNode_get_frozen_variables_iter(dest)}) {
    for (node_ptr decl : Olist_range<node_ptr>(list)) {
      node_ptr v = normalize(env, car(decl));
      // An array variable is represented by its elements and not by its own name, so an array v
      // indexed from 0 to 2 contributes three members.
      if (SymbTable_is_symbol_variable_array(table, v)) {
        NodeList_ptr elements = NodeList_create();
        brelan_utils_expand_array(table, v, elements);
        vars = Set_AddMembersFromList(vars, elements);
        NodeList_destroy(elements);
      } else {
        vars = Set_AddMember(vars, v);
      }
    }
  }
  // The event variable is declared straight into the symbol table and appears in none of the lists
  // above, so it is added here under the name of the process.
  if (BrelanHrcNode_get_event_var(destination) != Nil) {
    vars = Set_AddMember(vars, normalize(env, brelan_utils_get_event_var(env, name)));
  }
  return vars;
}

// l := r as a constraint: l in r for a set, l = r otherwise.
node_ptr assign_constraint(BrelanHrcFlattener_ptr self, node_ptr l, node_ptr r) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  // The type of the right side decides: l := {1, 2} becomes l in {1, 2}, while l := 3 becomes l =
  // 3. Both sides are already flattened, hence the context Nil. A right side for which no type is
  // found falls to the equality.
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->table), r, Nil);
  if (t != nullptr && SymbType_is_set(t)) return ExprMgr_setin(em, l, r, self->table);
  return ExprMgr_equal(em, l, r, self->table);
}

template <typename Add>
void each_assign(BrelanHrcFlattener_ptr self, Oiter from, bool next, Add add) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  for (node_ptr a : Olist_range<node_ptr>(from)) {
    // Next assignments are stored with the bare variable on the left, so next is put on here: x :=
    // y + 1 becomes next(x) = y + 1. The right side is used as written.
    node_ptr l = next ? ExprMgr_next(em, car(a), self->table) : car(a);
    add(assign_constraint(self, l, cdr(a)));
  }
}

// Creates the process, hands it to the network and then fills it from the merged node. The
// discrete kind collects its constraints in a flat hierarchy from which an FSM is made; the hybrid
// kind feeds a symbolic automaton, which also takes the flows, explicit flows and urgent
// conditions. In both, assignments end up as ordinary constraints next to the init, invar and
// trans expressions.
void brelan_hrc_flattener_create_proc_from_hrc(BrelanHrcFlattener_ptr self, BrelanHrcNode_ptr destination,
                                               node_ptr name) {
  MarvoEnv_ptr env = env_of(self);
  HrcNode_ptr dest = hrc(destination);
  Set_t vars = brelan_hrc_flattener_get_proc_vars(env, self->table, destination, name);
  BrelanNetworkProcess_ptr process;
  if (self->discrete) {
    BrelanNetworkProcDisc_ptr disc = BrelanNetworkProcDisc_create(env, name, vars);
    process = BRELAN_NETWORK_PROCESS(disc);
    Set_ReleaseSet(vars);
    // The process goes to the network first: a failure below leaves it
    // where the network's undo finds it.
    BrelanNetwork_add_process(BRELAN_NETWORK(self->network), process);
    FlatHierarchy_ptr fh = FlatHierarchy_create(self->table);
    // The flat hierarchy is a working copy that is needed until the FSM is created; the owner
    // releases it at the end of this branch, also when one of the steps throws.
    teld::Owned<FlatHierarchy_destroy> release(fh);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_init_exprs_iter(dest))) FlatHierarchy_add_init(fh, e);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_invar_exprs_iter(dest))) FlatHierarchy_add_invar(fh, e);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_trans_exprs_iter(dest))) FlatHierarchy_add_trans(fh, e);
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    node_ptr compassion = Nil;
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_compassion_exprs_iter(dest))) {
      // Each pair is put at the front, so the list runs against the order of the declarations. The
      // constraints hold together, so their order has no meaning. Without any the list is Nil.
      compassion = NodeMgr_cons(nodes, e, compassion);
    }
    node_ptr justice = Nil;
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_justice_exprs_iter(dest))) {
      justice = NodeMgr_cons(nodes, e, justice);
    }
    FlatHierarchy_set_compassion(fh, compassion);
    FlatHierarchy_set_justice(fh, justice);
    each_assign(self, HrcNode_get_init_assign_exprs_iter(dest), false,
                [&](node_ptr c) { FlatHierarchy_add_init(fh, c); });
    each_assign(self, HrcNode_get_invar_assign_exprs_iter(dest), false,
                [&](node_ptr c) { FlatHierarchy_add_invar(fh, c); });
    each_assign(self, HrcNode_get_next_assign_exprs_iter(dest), true,
                [&](node_ptr c) { FlatHierarchy_add_trans(fh, c); });
    // The FSM comes last because it is made from what the hierarchy holds at this moment; a
    // constraint added later would not be in what is passed here.
    BrelanNetworkProcDisc_create_fsm(disc, fh, FlatHierarchy_get_vars(fh));
  } else {
    BrelanNetworkProcHybrid_ptr hybrid = BrelanNetworkProcHybrid_create(env, name, vars);
    process = BRELAN_NETWORK_PROCESS(hybrid);
    Set_ReleaseSet(vars);
    BrelanNetwork_add_process(BRELAN_NETWORK(self->network), process);
    BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(hybrid);
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_init_exprs_iter(dest))) BrelanSymbolicHA_add_init_expr(ha, e);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_trans_exprs_iter(dest))) BrelanSymbolicHA_add_trans_expr(ha, e);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_invar_exprs_iter(dest))) BrelanSymbolicHA_add_invar_expr(ha, e);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_compassion_exprs_iter(dest))) {
      BrelanSymbolicHA_add_compassion_expr(ha, e);
    }
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_justice_exprs_iter(dest))) {
      BrelanSymbolicHA_add_justice_expr(ha, e);
    }
    for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_flow_exprs_iter(destination))) {
      BrelanSymbolicHA_note_flow_line(ha, node_get_lineno(e));
      // The condition starts as TRUE because nothing restricts the flow at this level; the
      // conditions of a case are added on the way down.
      BrelanSymbolicHA_add_flow_expr(ha, brelan_hrc_flattener_no_case(env, e, ExprMgr_true(em)));
    }
    for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_explicit_flow_exprs_iter(destination))) {
      BrelanSymbolicHA_note_flow_line(ha, node_get_lineno(e));
      BrelanSymbolicHA_add_explicit_flow_expr(ha, brelan_hrc_flattener_no_case(env, e, ExprMgr_true(em)));
    }
    for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_urgent_exprs_iter(destination))) {
      BrelanSymbolicHA_add_urgent_expr(ha, e);
    }
    each_assign(self, HrcNode_get_init_assign_exprs_iter(dest), false,
                [&](node_ptr c) { BrelanSymbolicHA_add_init_expr(ha, c); });
    each_assign(self, HrcNode_get_invar_assign_exprs_iter(dest), false,
                [&](node_ptr c) { BrelanSymbolicHA_add_invar_expr(ha, c); });
    each_assign(self, HrcNode_get_next_assign_exprs_iter(dest), true,
                [&](node_ptr c) { BrelanSymbolicHA_add_trans_expr(ha, c); });
  }
  for (node_ptr s : Olist_range<node_ptr>(BrelanHrcNode_get_sync_exprs_iter(destination))) {
    BrelanNetworkAsync_add_sync(self->network, s, false);
  }
}

// The destination of the walk, destroyed on every way out.
struct Destination {
  BrelanHrcNode_ptr node;
  explicit Destination(MarvoEnv_ptr env) : node(BrelanHrcNode_create(env)) {}
  ~Destination() { BrelanHrcNode_destroy(node); }
  void renew(MarvoEnv_ptr env) {
    BrelanHrcNode_destroy(node);
    // Cleared before the new node is made: if the creation throws, the destructor must not find
    // the node that has just been destroyed.
    node = nullptr;
    node = BrelanHrcNode_create(env);
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
};

// Visits n and then its descendants with a single destination, each under its own context. This is
// how the modules nested in a process end up as one flat node.
void walk_below(BrelanHrcFlattener_ptr self, BrelanHrcNode_ptr n, node_ptr context, BrelanHrcNode_ptr dest) {
  MarvoEnv_ptr env = env_of(self);
  brelan_hrc_flattener_flatten_hrc_node(self, n, context, dest);
  for (BrelanHrcNode_ptr child : children_of(n)) {
    walk_below(self, child, hrc_prefix_utils_concat_context(env, context, HrcNode_get_instance_name(hrc(child))), dest);
  }
}

// The destination holds the process still being gathered, and it becomes a real process when the
// next child begins or the loop ends. With children p and q, main is gathered first under the name
// Nil; on reaching p, main's process is created and p is gathered; on reaching q, process p is
// created; after the loop comes process q. Main is thus the first process, and the sole one when
// it has no children.
void brelan_hrc_flattener_build_network(BrelanHrcFlattener_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  Destination dest(env);
  node_ptr proc_name = Nil;
  brelan_hrc_flattener_flatten_hrc_node(self, self->root, Nil, dest.node);
  for (BrelanHrcNode_ptr child : children_of(self->root)) {
    node_ptr name = HrcNode_get_instance_name(hrc(child));
    node_ptr context = hrc_prefix_utils_concat_context(env, Nil, name);
    // Creates the process gathered so far, before renew discards its node and while proc_name
    // still has its name. Moving this call below either line would lose or misname that process.
    brelan_hrc_flattener_create_proc_from_hrc(self, dest.node, proc_name);
    dest.renew(env);
    proc_name = context;
    walk_below(self, child, context, dest.node);
  }
  brelan_hrc_flattener_create_proc_from_hrc(self, dest.node, proc_name);
}

// Reached through Object_destroy. The property list is the one field freed here; the root, the
// network, the table and the layer belong to others.
void brelan_hrc_flattener_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanHrcFlattener_ptr>(object);
  if (self->properties != nullptr) Olist_destroy(self->properties);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

node_ptr no_case_rec(MarvoEnv_ptr env, node_ptr e, node_ptr context);

// One case expression under context: (context AND k) -> v for its first
// branch, the rest under context AND NOT k.
node_ptr no_case_case(MarvoEnv_ptr env, node_ptr e, node_ptr context) {
  // Example under the condition TRUE: case k1 : f1; k2 : f2; esac becomes (TRUE & k1 -> f1) &
  // ((TRUE & !k1) & k2 -> f2). Negating the earlier conditions keeps the meaning of the first
  // match, which a conjunction, having no order, would lose. The classification of flows in the
  // dynamics utilities reads implications but has no branch for a CASE.
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr k = car(car(e));
  node_ptr v = cdr(car(e));
  // Made by the node manager and not by the expression manager, so the result is an IMPLIES node
  // with the condition on the left and the flow on the right.
  node_ptr result = NodeMgr_find_node(nodes, IMPLIES, ExprMgr_and(em, context, k), v);
  node_ptr rest = cdr(e);
  // A FAILURE ends the chain of branches and adds no constraint.
  if (rest != Nil && node_get_type(rest) != FAILURE) {
    node_ptr narrowed = ExprMgr_and(em, context, ExprMgr_not(em, k));
    node_ptr more = node_get_type(rest) == CASE ? no_case_case(env, rest, narrowed) : no_case_rec(env, rest, narrowed);
    result = ExprMgr_and(em, result, more);
  }
  return result;
}

// Takes e apart into its conjuncts and joins them again, with each CASE among them opened. It and
// no_case_case call each other on the remaining branches, so the recursion ends with the chain.
node_ptr no_case_rec(MarvoEnv_ptr env, node_ptr e, node_ptr context) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  BrelanExprIter_ptr it = BrelanExprIter_create(e);
  for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) {
    node_ptr conjunct = BrelanExprIter_get_expr(it);
    if (node_get_type(conjunct) == CASE) {
      result = ExprMgr_and(em, result, no_case_case(env, conjunct, context));
    } else {
      result = ExprMgr_and(em, result, conjunct);
    }
  }
  BrelanExprIter_destroy(it);
  return result;
}

}  // namespace

// ---- One node's declarations -------------------------------------------------------------------

void brelan_hrc_symb_table_utils_populate_symb_table(SymbTable_ptr table, SymbLayer_ptr layer, BrelanHrcNode_ptr node,
                                                     node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  check_reserved(env, node, context);
  hrc_symb_table_utils_populate_symb_table(table, layer, hrc(node), context, false);
  node_ptr events = BrelanHrcNode_get_event_var(node);
  // A process leaves here with an event variable whether the model declares one or not, while any
  // other node that has an EVENT declaration is refused.
  if (BrelanHrcNode_is_proc(node)) {
    if (events != Nil) {
      brelan_hrc_symb_table_declare_evt(env, table, layer, context, events, node_get_lineno(events));
    } else {
      // From here on every process has an EVENT declaration: its only move
      // is the discrete one.
      node_ptr declaration = NodeMgr_find_node(
          nodes, BRELAN_EVENT, NodeMgr_find_node(nodes, CONS, brelan_utils_get_not_time_event_value(env), Nil), Nil);
      brelan_hrc_symb_table_declare_evt(env, table, layer, context, declaration, 0);
      // The declaration is written to the node as well, because the flattening reads it from there
      // and adds the event variable to the process only when it is set. Populating the same node
      // again finds it and takes the branch above.
      BrelanHrcNode_set_event_var(node, declaration);
    }
  } else if (events != Nil) {
    ParserLine at(node_get_lineno(events));
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), BrelanHrcNode_is_main(node)
                                                     ? "Error, found EVENT declarations in the main node."
                                                     : "Error, found an EVENT declarations in a MODULE that does "
                                                       "not define a process");
  }
}

void brelan_hrc_symb_table_declare_evt(MarvoEnv_ptr env, SymbTable_ptr table, SymbLayer_ptr layer, node_ptr context,
                                       node_ptr event_declaration, int line) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  node_ptr var = brelan_utils_get_event_var(env, context);
  // The events become the values of an ordinary enumeration type. The node is made for this call
  // alone, so the guard below can free it.
  node_ptr scalar = NodeMgr_new_lined_node(nodes, SCALAR, normalize(env, car(event_declaration)), Nil, line);
  // A process with one event still gets a variable, not a constant.
  struct KeepSingleValues {
    OptsHandler_ptr opts;
    bool was;
    NodeMgr_ptr nodes;
    node_ptr scalar;
    // Runs on every way out, also when the declaration throws. The option is turned off only if it
    // was off before, so a setting made elsewhere survives. For this, was has to be read before
    // set_keep_single_value_vars is called below.
    ~KeepSingleValues() {
      if (!was) unset_keep_single_value_vars(opts);
      NodeMgr_free_node(nodes, scalar);
    }
  } keep{opts, opt_keep_single_value_vars(opts), nodes, scalar};
  set_keep_single_value_vars(opts);
  SymbType_ptr type = Compile_InstantiateType(table, layer, var, scalar, context);
  Compile_DeclareVariable(table, layer, var, type, context, 2);
}

node_ptr brelan_hrc_flattener_no_case(MarvoEnv_ptr env, node_ptr expression, node_ptr context) {
  // A missing expression stays missing. The recursion starts its result from TRUE, so Nil is dealt
  // with before it.
  if (expression == Nil) return Nil;
  return no_case_rec(env, expression, context);
}

// Returns a set that does not depend on the layer any more. Taken before the declarations it
// records the state to go back to; taken afterwards it lets symbols be removed without disturbing
// a running iterator.
std::unordered_set<node_ptr> brelan_hrc_layer_symbols(SymbLayer_ptr layer) {
  std::unordered_set<node_ptr> result;
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, STT_ALL); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    result.insert(SymbLayer_iter_get_symbol(layer, &it));
  }
  return result;
}

// Removes what the layer has gained since before was taken: with a in before and a, b and c in the
// layer, b and c go. Symbols that have since left the layer are not put back, so this undoes
// additions and nothing else.
void brelan_hrc_restore_layer(SymbLayer_ptr layer, const std::unordered_set<node_ptr>& before) {
  std::vector<node_ptr> added;
  for (node_ptr s : brelan_hrc_layer_symbols(layer)) {
    if (before.count(s) == 0) added.push_back(s);
  }
  for (node_ptr s : added) {
    // Membership is asked again for each symbol, in case the removal of an earlier one has taken
    // it along.
    if (SymbLayer_is_symbol_in_layer(layer, s)) SymbLayer_remove_symbol(layer, s);
  }
}

// ---- The flattener ------------------------------------------------------------------------------

BrelanHrcFlattener_ptr BrelanHrcFlattener_create(MarvoEnv_ptr env, bool discrete, BrelanHrcNode_ptr root,
                                                 SymbTable_ptr table, SymbLayer_ptr layer) {
  // The memory is raw, so each field is set by hand. A null network and a null property list mean
  // that no build has run yet; the getters and the finaliser rely on this.
  auto* self = static_cast<BrelanHrcFlattener_ptr>(MMalloc(sizeof(BrelanHrcFlattener_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = brelan_hrc_flattener_finalize;
  self->root = root;
  self->network = nullptr;
  self->discrete = discrete;
  self->properties = nullptr;
  self->table = table;
  self->layer = layer;
  return self;
}

// Leaves the network alone, so a caller that has built one still has to destroy it.
void BrelanHrcFlattener_destroy(BrelanHrcFlattener_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Has to be called before BrelanHrcFlattener_build_network, which looks names up in the table
// filled here. The snapshot is taken before the first declaration, so symbols that others have put
// into the layer survive a failure.
void BrelanHrcFlattener_populate_symbol_table(BrelanHrcFlattener_ptr self) {
  const std::unordered_set<node_ptr> before = brelan_hrc_layer_symbols(self->layer);
  // The walk starts with the context Nil, so the root has to be the top of the tree; for an inner
  // node the names declared would lack their prefix.
  TELD_ASSERT(HrcNode_get_flattened_instance_name(hrc(self->root)) == Nil);
  try {
    populate_rec(self->table, self->layer, self->root, Nil);
  } catch (...) {
    // The layer is left as it was: no half-declared model.
    brelan_hrc_restore_layer(self->layer, before);
    throw;
  }
}

// Each call starts with a fresh network and a fresh property list. The network of an earlier call
// is not destroyed here, since it belongs to the caller, but self no longer points to it. After a
// failure the getters give null and an empty list, as if nothing had been built.
void BrelanHrcFlattener_build_network(BrelanHrcFlattener_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  node_ptr event = brelan_utils_get_event_symbol(env);
  self->network =
      self->discrete ? BrelanNetworkDiscAsync_create(env, event) : BrelanNetworkHybridAsync_create(env, event);
  if (self->properties != nullptr) Olist_destroy(self->properties);
  self->properties = Olist_create();
  try {
    brelan_hrc_flattener_build_network(self);
    // Syncs are added process by process, those of main before the other processes are in the
    // network, so the matrix is brought up to date once all of them are there.
    BrelanNetworkAsync_update_matrix(self->network);
  } catch (...) {
    // No half network: the caller finds none.
    BrelanNetworkAsync_destroy(self->network);
    self->network = nullptr;
    Olist_destroy(self->properties);
    self->properties = Olist_create();
    throw;
  }
}

// Null before the first build and after a failed one.
BrelanNetworkAsync_ptr BrelanHrcFlattener_get_network(BrelanHrcFlattener_ptr self) { return self->network; }

// The caller gets a list of its own and has to destroy it, also before a build, when it is empty.
// Changing it does not affect the list of the flattener.
Olist_ptr BrelanHrcFlattener_get_prop_list(BrelanHrcFlattener_ptr self) {
  return self->properties != nullptr ? Olist_copy(self->properties) : Olist_create();
}

SymbTable_ptr BrelanHrcFlattener_get_symbol_table(BrelanHrcFlattener_ptr self) { return self->table; }
SymbLayer_ptr BrelanHrcFlattener_get_symbol_layer(BrelanHrcFlattener_ptr self) { return self->layer; }
