// The hybrid compiler: hierarchy construction from the parse tree,
// declarations, the hybrid type checks and the property database.
#include <gmpxx.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileFractions.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/compile/brelan_type_nodes.h"
#include "hybrid/core/hrc/BrelanHrcFlattener.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/compile/brelan_cmd_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Owned.h"

// Compiles a parsed model in five steps that BrelanCompileModel runs in order: instances are built
// from the module list, symbols are declared, the hybrid type rules are checked, the network is
// built and the properties are added. Later steps rely on what earlier ones left in
// BrelanCompiler_TAG, first root and then flattener. Most problems of a model are raised as fatal
// reports that unwind to ErrorMgr_protect, while type errors come back as false. A mask of
// finished steps decides which entry point may run, and a failed compilation undoes its
// declarations and its network.
struct BrelanCompileStruct_TAG {
  int status;  // the mask of BRELAN_STATUS_* steps done
};

// One constructor fills tree and leaves root null until the hierarchy is built; the other takes a
// finished root and has no tree. flattener is null until the symbols are declared, which is what
// BrelanCompiler_get_network tests.
struct BrelanCompiler_TAG {
  EnvObject_TAG parent;
  node_ptr tree;                     // the reader's module list; null over a given hierarchy
  BrelanHrcNode_ptr root;            // the instance of main (owned)
  bool discrete;                     // discrete semantics: no continuous time, no flows
  BrelanHrcFlattener_ptr flattener;  // made by populate_symbol_table (owned)
};

namespace {

constexpr const char* kModelLayer = "model";
// Holds the time and delta variables apart from the model's own symbols. The type checker is run
// over the model layer alone, but a failed compilation has to take back both.
constexpr const char* kReservedLayer = "brelan_reserved_symbols_layer";
constexpr const char* kModelClass = "Model Class";

MarvoEnv_ptr env_of(BrelanCompiler_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
ErrorMgr_ptr errors_of(MarvoEnv_ptr env) { return MarvoEnv_get_error_mgr(env); }

// Equal names become one node pointer here, which is what lets the module table, the visited set
// and the declared names use node_ptr keys and plain ==. A name looked up without this step could
// miss its entry.
node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return n == Nil ? Nil : MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// A fatal report of the model at a line.
[[noreturn]] void model_error(MarvoEnv_ptr env, node_ptr at, const char* message) {
  if (at != Nil && node_get_lineno(at) != 0) marvo_yylineno = node_get_lineno(at);
  ErrorMgr_rpterr(errors_of(env), "%s", message);
}

// The value of a constant of a type (a number, negated or not), or false
// when the type's expression is no plain number.
bool type_number(node_ptr e, long* value) {
  // Writes to value only when it returns true. Negation recurses, so UMINUS over NUMBER 5 gives -5
  // and a double negation gives 5 again; a name or a sum gives false.
  if (e == Nil) return false;
  if (node_get_type(e) == NUMBER) {
    *value = node_get_int(e);
    return true;
  }
  if (node_get_type(e) == UMINUS && type_number(car(e), value)) {
    *value = -*value;
    return true;
  }
  return false;
}

// The variables a declaration's type makes for the hybrid engines (each
// element of an array, each bit of a word), and the most values of a
// range in it; 1 and 0 where the bounds are no plain numbers (the count
// of the symbol table decides then).
void type_size(node_ptr type, double* vars, long* values) {
  // Multiplies into vars, so nested types combine: an array 0..3 of 8-bit words gives 4 * 8 = 32
  // variables, and an array 0..9 of 0..3 gives 10 variables with 4 values. The caller starts vars
  // at 1 and values at 0. The product is a double so that large nested arrays do not overflow an
  // integer.
  long lo = 0, hi = 0;
  switch (node_get_type(type)) {
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      if (type_number(car(type), &hi) && hi > 0) *vars *= static_cast<double>(hi);
      return;
    case TWODOTS:
      if (type_number(car(type), &lo) && type_number(cdr(type), &hi) && hi >= lo) *values = hi - lo + 1;
      return;
    case ARRAY_TYPE:
      // Bounds that are no plain numbers, or that run downwards, leave the factor at 1, but the
      // element type is still measured.
      if (node_get_type(car(type)) == TWODOTS && type_number(car(car(type)), &lo) && type_number(cdr(car(type)), &hi) &&
          hi >= lo) {
        *vars *= static_cast<double>(hi - lo + 1);
      }
      type_size(cdr(type), vars, values);
      return;
    default:
      return;
  }
}

// A declaration whose type alone passes the limits of the hybrid engines
// is refused at its line, before the model is built at that cost.
void check_declared_size(MarvoEnv_ptr env, node_ptr decl, node_ptr name, node_ptr type) {
  double vars = 1;
  long values = 0;
  type_size(type, &vars, &values);
  // Both limits are inclusive: a range 0..16383 has 16384 values and passes, 0..16384 is refused.
  // When a type passes both limits, the message speaks of the range.
  if (values <= kBrelanMaxRangeValues && vars <= kBrelanMaxVariables) return;
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), name);
  std::string message = "the variable " + std::string(text);
  // The text is copied into message and freed here, because model_error at the end does not
  // return.
  std::free(text);
  if (values > kBrelanMaxRangeValues) {
    message += " has a range of " + std::to_string(values) + " values, more than the limit of " +
               std::to_string(kBrelanMaxRangeValues) + " of the hybrid engines\n";
  } else {
    message += " counts " + std::to_string(static_cast<long long>(vars)) +
               " variables (each bit of a word, each element of an array), more than the limit of " +
               std::to_string(kBrelanMaxVariables) + " of the hybrid engines\n";
  }
  model_error(env, decl, message.c_str());
}

// ---- Hierarchy --------------------------------------------------------------------------

using ModuleTable = std::unordered_map<node_ptr, node_ptr>;  // name -> MODULE node

// The types add_vars takes as plain variables. Module types and processes are dealt with before
// this test, so a false here means a kind of node the compiler does not know, an internal error
// and not a mistake in the model.
bool is_simple_type(int kind) {
  switch (kind) {
    case BOOLEAN:
    case SCALAR:
    case TWODOTS:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case INT:
    case REAL:
    case CONTINUOUS:
    case ARRAY_TYPE:
    case WORDARRAY_TYPE:
    case INTARRAY_TYPE:
      return true;
    default:
      return false;
  }
}

// A cons list in source order (the parser keeps the last first).
std::vector<node_ptr> in_order(node_ptr list) {
  // Each element goes in at the front: a stored list c, b, a comes out as a, b, c. Nil gives an
  // empty vector, so callers loop without a test.
  std::vector<node_ptr> result;
  for (node_ptr l = list; l != Nil; l = cdr(l)) result.insert(result.begin(), car(l));
  return result;
}

// The names one module instance declares (variables, defines, functions
// and instances), each mapped to whether it names an instance.
using Declared = std::unordered_map<node_ptr, bool>;

// The instance path of n, the prefix of the names it declares.
node_ptr context_of(MarvoEnv_ptr env, HrcNode_ptr n) {
  // The root has no parent and adds nothing, so main's own names carry no prefix. For an instance
  // b inside a, the recursion first gives a and then a.b.
  HrcNode_ptr parent = HrcNode_get_parent(n);
  if (parent == nullptr) return Nil;
  return hrc_prefix_utils_concat_context(env, context_of(env, parent), HrcNode_get_instance_name(n));
}

// Records the name of a declaration of n, refusing it at that line when n
// declares it already: sections are read in source order, so the line is
// the one of the second declaration. A clash with an instance names the
// instance as written (its variables would otherwise be taken silently
// for ones of the instance); two other declarations name the identifier
// in full, as the symbol table does.
void declare_name(MarvoEnv_ptr env, Declared& declared, HrcNode_ptr n, node_ptr decl, node_ptr name, bool instance) {
  // emplace keeps the first entry on a clash, so it->second tells whether the earlier declaration
  // was an instance, while the argument tells it of the new one.
  auto [it, fresh] = declared.emplace(normalize(env, name), instance);
  if (fresh) return;
  if (node_get_lineno(decl) != 0) marvo_yylineno = node_get_lineno(decl);
  if (instance || it->second) ErrorMgr_rpterr_node(errors_of(env), name, "multiple declaration of ");
  ErrorMgr_error_redefining(errors_of(env),
                            normalize(env, hrc_prefix_utils_concat_context(env, context_of(env, n), name)));
}

void build_node(BrelanCompiler_ptr self, const ModuleTable& modules, std::unordered_set<node_ptr>& visited,
                BrelanHrcNode_ptr n, node_ptr module_name);

// An instance declared at line (0: unknown) of a module type: an unknown
// type, or one whose instances lead back to it, is refused there.
void add_instance(BrelanCompiler_ptr self, const ModuleTable& modules, std::unordered_set<node_ptr>& visited,
                  BrelanHrcNode_ptr n, node_ptr name, node_ptr modtype, int line) {
  // The child gets its module, its instance name and its place under n first, then its parameters,
  // and its body last through build_node, which comes back here for the instances it declares in
  // turn.
  MarvoEnv_ptr env = env_of(self);
  node_ptr module_name = normalize(env, car(modtype));
  // Without a line of the declaration, the line of the module type is the next best place for a
  // message.
  if (line == 0) line = node_get_lineno(modtype);
  auto it = modules.find(module_name);
  if (it == modules.end()) {
    if (line != 0) marvo_yylineno = line;
    ErrorMgr_error_undefined(errors_of(env), car(modtype));
  }
  // visited holds the modules on the path from main to here, so two sibling instances of one
  // module are no recursion. Without a known line this test is passed over, and build_node makes
  // the same report at the line of the module.
  if (visited.count(module_name) != 0 && line != 0) {
    marvo_yylineno = line;
    ErrorMgr_rpterr(errors_of(env), "module \"%s\" is recursively defined",
                    UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(module_name))));
  }
  node_ptr module = it->second;
  BrelanHrcNode_ptr child = BrelanHrcNode_create(env);
  HrcNode_ptr c = HRC_NODE(child);
  HrcNode_set_symbol_table(c, HrcNode_get_symbol_table(HRC_NODE(n)));
  HrcNode_set_name(c, module_name);
  HrcNode_set_lineno(c, node_get_lineno(module));
  HrcNode_set_instance_name(c, name);
  // Linked to its parent before the body is built, for two reasons: context_of needs the parent
  // for the full names in messages, and a report raised deeper down leaves the child within the
  // tree that gets destroyed from the root.
  HrcNode_set_parent(c, HRC_NODE(n));
  HrcNode_add_child_hrc_node(HRC_NODE(n), c);
  // The formal parameter EVENT of a process names the process's own event
  // variable, declared by the flattener: it is bound to nothing.
  node_ptr event = brelan_utils_get_event_symbol(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr formals = Nil;
  node_ptr actuals = Nil;
  std::vector<node_ptr> f = in_order(cdr(car(module)));
  std::vector<node_ptr> a = in_order(cdr(modtype));
  for (size_t i = 0; i < f.size(); ++i) {
    // The pair is dropped only when the formal and the actual at the same position are both EVENT,
    // and it is dropped from both lists, so the others keep their partners: M(EVENT, x) used as
    // M(EVENT, 3) binds x to 3 and nothing else.
    if (normalize(env, f[i]) == event && i < a.size() && normalize(env, a[i]) == event) continue;
    formals = NodeMgr_cons(nodes, f[i], formals);
    if (i < a.size()) actuals = NodeMgr_cons(nodes, a[i], actuals);
  }
  // Actuals beyond the formals are kept, and missing ones are not made up, so
  // compile_make_params_hrc receives the counts as the model has them, less the EVENT pairs.
  for (size_t i = f.size(); i < a.size(); ++i) actuals = NodeMgr_cons(nodes, a[i], actuals);
  compile_make_params_hrc(env, name, actuals, formals, c);
  build_node(self, modules, visited, child, module_name);
}

void add_vars(BrelanCompiler_ptr self, const ModuleTable& modules, std::unordered_set<node_ptr>& visited,
              BrelanHrcNode_ptr n, Declared& declared, node_ptr section) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = node_get_type(section);
  for (node_ptr decl : in_order(car(section))) {
    node_ptr name = car(decl);
    node_ptr type = cdr(decl);
    const int tk = node_get_type(type);
    if (tk == MODTYPE || tk == PROCESS) {
      // An instance brings state of its own with a body, so only a VAR section may declare it.
      if (kind != VAR) {
        ErrorMgr_internal_error(errors_of(env), "brelan_compiler_add_vars: Instance cannot be declared outside VAR");
      }
      declare_name(env, declared, HRC_NODE(n), decl, name, true);
      // Processes of a network run asynchronously anyway: "process M" is an
      // instance of M.
      add_instance(self, modules, visited, n, name, tk == PROCESS ? car(type) : type, node_get_lineno(decl));
      continue;
    }
    if (!is_simple_type(tk)) ErrorMgr_internal_error(errors_of(env), "brelan_compiler_add_vars: type = %d", tk);
    // The name is recorded before the size is looked at, so a second declaration is reported as
    // such even when its type is also too large.
    declare_name(env, declared, HRC_NODE(n), decl, name, false);
    check_declared_size(env, decl, name, type);
    // The node is made with the line of the declaration, as later checks report at the variable
    // and no longer see the section.
    node_ptr pair = NodeMgr_new_lined_node(nodes, CONS, name, type, node_get_lineno(decl));
    if (kind == VAR) {
      HrcNode_add_state_variable(HRC_NODE(n), pair);
    } else if (kind == FROZENVAR) {
      HrcNode_add_frozen_variable(HRC_NODE(n), pair);
    } else {
      // The remaining kind is IVAR: build_node calls this method for VAR, FROZENVAR and IVAR only.
      HrcNode_add_input_variable(HRC_NODE(n), pair);
    }
  }
}

void build_node(BrelanCompiler_ptr self, const ModuleTable& modules, std::unordered_set<node_ptr>& visited,
                BrelanHrcNode_ptr n, node_ptr module_name) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto found = modules.find(module_name);
  if (found == modules.end()) ErrorMgr_error_undefined(errors_of(env), module_name);
  node_ptr module = found->second;
  // Reached for a module already on the path when add_instance had no line to report at.
  if (visited.count(module_name) != 0) {
    marvo_yylineno = node_get_lineno(module);
    ErrorMgr_rpterr(errors_of(env), "module \"%s\" is recursively defined",
                    UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(module_name))));
  }
  // Marks the module as being built. The mark must be in place before the sections are read, since
  // a VAR section can lead back to this module through its instances.
  visited.insert(module_name);
  HrcNode_ptr h = HRC_NODE(n);
  bool has_event = false;
  // One table for the whole instance and not one per section, so a define that repeats the name of
  // a variable is caught as well.
  Declared declared;
  for (node_ptr d : in_order(cdr(module))) {
    // An empty section (a VAR with no declaration) leaves no node.
    if (d == Nil) continue;
    switch (node_get_type(d)) {
      case TRANS:
        HrcNode_add_trans_expr(h, car(d));
        break;
      case INIT:
        HrcNode_add_init_expr(h, car(d));
        break;
      case INVAR:
        HrcNode_add_invar_expr(h, car(d));
        break;
      case ASSIGN:
        // The assignments of the section, in source order, as the model
        // compiler records them.
        compile_add_assign_hrc(nodes, h, car(d));
        break;
      case JUSTICE:
        HrcNode_add_justice_expr(h, car(d));
        break;
      case COMPASSION:
        HrcNode_add_compassion_expr(h,
                                    NodeMgr_new_lined_node(nodes, CONS, car(car(d)), cdr(car(d)), node_get_lineno(d)));
        break;
      // Property nodes are stored whole and not by their car, unlike the constraints above,
      // because their kind and their name in cdr are needed later to fill the property database.
      case LTLSPEC:
        HrcNode_add_ltl_property_expr(h, d);
        break;
      case INVARSPEC:
        HrcNode_add_invar_property_expr(h, d);
        break;
      case SPEC:
        HrcNode_add_ctl_property_expr(h, d);
        break;
      case PSLSPEC:
        HrcNode_add_psl_property_expr(h, d);
        break;
      case COMPUTE:
        HrcNode_add_compute_property_expr(h, d);
        break;
      case DEFINE:
        for (node_ptr def : in_order(car(d))) {
          declare_name(env, declared, h, def, car(def), false);
          node_ptr entry = NodeMgr_new_lined_node(nodes, CONS, car(def), cdr(def), node_get_lineno(def));
          // Array defines are kept in a list of their own; the kind of the body is what tells them
          // from plain defines.
          if (cdr(def) != Nil && node_get_type(cdr(def)) == ARRAY_DEF) {
            HrcNode_add_array_define(h, entry);
          } else {
            HrcNode_add_define(h, entry);
          }
        }
        break;
      case CONSTANTS:
        // In source order, so that a written model reads back the same.
        for (node_ptr k : in_order(car(d))) HrcNode_add_constants(h, NodeMgr_find_node(nodes, CONS, k, Nil));
        break;
      case VAR:
      case FROZENVAR:
      case IVAR:
        add_vars(self, modules, visited, n, declared, d);
        break;
      case FUN:
        for (node_ptr f : in_order(car(d))) {
          declare_name(env, declared, h, f, car(f), false);
          HrcNode_add_frozen_function(h, NodeMgr_new_lined_node(nodes, CONS, car(f), cdr(f), node_get_lineno(f)));
        }
        break;
      case BRELAN_SYNC:
      case BRELAN_WEAK:
        BrelanHrcNode_add_sync_expr(n, d);
        break;
      case BRELAN_EVENT:
        // One instance has at most one EVENT section. The flag is local to the call, so each
        // instance of a module is judged by itself.
        if (has_event) model_error(env, d, "Double definition of EVENT variable!");
        has_event = true;
        BrelanHrcNode_set_event_var(n, d);
        break;
      case BRELAN_FLOW:
        BrelanHrcNode_add_flow_expr(n, car(d));
        break;
      case BRELAN_URGENT:
        BrelanHrcNode_add_urgent_expr(n, car(d));
        break;
      case BRELAN_EXPLICIT_FLOW:
        BrelanHrcNode_add_explicit_flow_expr(n, car(d));
        break;
      case BRELAN_HRELTLSPEC:
        BrelanHrcNode_add_hreltl_property_expr(n, d);
        break;
      // model_error does not return, so these three cases do not run into one another.
      case ISA:
        model_error(env, d, "ISA declarations are not supported!");
      case PRED:
        model_error(env, d, "PRED declarations are not supported!");
      case MIRROR:
        model_error(env, d, "MIRROR declarations are not supported!");
      default:
        error_unreachable_code();
    }
  }
  // Taken off the path again, so that the module can be instantiated a second time elsewhere.
  // After a report this line is not reached, which does no harm: the set belongs to the one
  // construction that has just failed.
  visited.erase(module_name);
}

void brelan_compiler_construct_hierarchy(BrelanCompiler_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  ModuleTable modules;
  // The table is complete before the first body is built, so a module may be used above the place
  // where it is written. List elements other than modules are passed over.
  for (node_ptr l = self->tree; l != Nil; l = cdr(l)) {
    node_ptr m = car(l);
    if (m == Nil || node_get_type(m) != MODULE) continue;
    node_ptr name = normalize(env, car(car(m)));
    if (modules.count(name) != 0) {
      marvo_yylineno = node_get_lineno(m);
      ErrorMgr_error_redefining(errors_of(env), name);
    }
    modules[name] = m;
  }
  // The root is created without a parent and without an instance name; that is what makes main's
  // context Nil.
  self->root = BrelanHrcNode_create(env);
  HrcNode_set_symbol_table(HRC_NODE(self->root), MarvoEnv_get_symb_table(env));
  std::unordered_set<node_ptr> visited;
  node_ptr main = normalize(
      env,
      NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                        reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), "main")), Nil));
  // A report passes through as an exception. The partial tree is destroyed and root set back to
  // null before it goes on, or the finaliser would destroy the same tree again.
  try {
    build_node(self, modules, visited, self->root, main);
  } catch (...) {
    BrelanHrcNode_destroy_recur(self->root);
    self->root = nullptr;
    throw;
  }
}

// ---- Symbols --------------------------------------------------------------------------------

bool brelan_compiler_populate_symbol_table(BrelanCompiler_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbTable_set_default_layers_class_name(st, kModelClass);
  SymbLayer_ptr model = brelan_utils_get_or_create_layer(st, kModelLayer, SYMB_LAYER_POS_BOTTOM, kModelClass);
  SymbLayer_ptr reserved = brelan_utils_get_or_create_layer(st, kReservedLayer, SYMB_LAYER_POS_BOTTOM, kModelClass);
  // Time exists only under the hybrid semantics. Each direct child of main, a process of the
  // network, gets a real state variable for its time and a real input variable for the length of a
  // step, both named after the instance.
  if (!self->discrete) {
    Slist_ptr children = HrcNode_get_child_hrc_nodes(HRC_NODE(self->root));
    for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
      node_ptr i = HrcNode_get_flattened_instance_name(HRC_NODE(Siter_element(it)));
      SymbLayer_declare_state_var(reserved, brelan_utils_get_time_var(env, i), SymbTablePkg_real_type(env));
      SymbLayer_declare_input_var(reserved, brelan_utils_get_delta_var(env, i), SymbTablePkg_real_type(env));
    }
    node_ptr timed = brelan_utils_get_time_event_value(env);
    // The event values may already be constants, from an earlier declaration or as a literal of
    // another type, and are then left alone.
    if (!SymbTable_is_symbol_constant(st, timed)) SymbLayer_declare_constant(model, timed);
  }
  // Stuttering is needed under both semantics, so this value is declared outside the branch.
  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  if (!SymbTable_is_symbol_constant(st, stutter)) SymbLayer_declare_constant(model, stutter);
  // Made only now because it works on the finished hierarchy and on the model layer opened above.
  // The type check needs its declarations, and the network and the property list are later asked
  // of it.
  self->flattener = BrelanHrcFlattener_create(env, self->discrete, self->root, st, model);
  BrelanHrcFlattener_populate_symbol_table(self->flattener);
  return true;
}

// ---- Type checks ----------------------------------------------------------------------------

// A deeper divisor is not folded: it is left to the engines.
constexpr int kMaxFoldDepth = 256;

// Real, exponent and fraction constants keep their spelling as a string in car, so no precision is
// lost before the exact arithmetic below.
std::string number_text(node_ptr n) { return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))); }

// The exponent of a number text ("1.5e-3": -3, none: 0); false when it is
// out of the range the SMT engine takes (a model's numbers keep to it).
bool number_exponent(const std::string& text, int* exponent) { return Utils_decimal_exponent(text.c_str(), exponent); }

// The value of a decimal number text within the exponent range.
mpq_class decimal_value(const std::string& text, int exponent) {
  // Exact, with no rounding through a double. For "1.5e-3" the exponent is -3 and the mantissa
  // "1.5"; one digit after the point lowers the scale to -4 and leaves "15", so the value is 15 /
  // 10^4 = 3/2000.
  std::string mantissa = text.substr(0, text.find_first_of("eE"));
  const std::size_t point = mantissa.find('.');
  long scale = exponent;
  if (point != std::string::npos) {
    scale -= static_cast<long>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  // GMP reads a number string with a leading 0 as octal by default, so "010" would become 8 and
  // "08" would be refused. For a mantissa of zeros the search finds nothing, min cuts its result
  // to the length, and the empty text left over is taken as 0.
  mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size()));
  mpq_class value(mantissa.empty() ? mpz_class(0) : mpz_class(mantissa));
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
  if (scale < 0) {
    value /= power;
  } else {
    value *= power;
  }
  return value;
}

// The numerator and denominator texts of a fraction constant "f'n/d".
bool fraction_parts(const std::string& text, std::string* num, std::string* den) {
  // For "f'3/4" the slash is at 3, so the numerator is the one character from position 2 and the
  // denominator is the rest. A slash before position 2 is refused first, as the length slash - 2
  // would wrap around. Anything but digits on either side gives false.
  const std::size_t slash = text.find('/');
  if (text.size() < 3 || slash == std::string::npos || slash < 2) return false;
  *num = text.substr(2, slash - 2);
  *den = text.substr(slash + 1);
  return !num->empty() && !den->empty() && num->find_first_not_of("0123456789") == std::string::npos &&
         den->find_first_not_of("0123456789") == std::string::npos;
}

// Also true for an empty text, so callers ask fraction_parts first, which refuses empty parts.
bool all_zero_digits(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

// The names a check resolves are new nodes made at the reader's current
// line: set to the line of the expression being checked, it is the line
// the check's messages show.
class CheckedLine {
 public:
  explicit CheckedLine(node_ptr e) : saved_(marvo_yylineno) {
    // An expression without a line leaves the global alone, and the destructor then restores the
    // same value. Objects nest, as each remembers the line it found.
    if (e != Nil && node_get_lineno(e) > 0) marvo_yylineno = node_get_lineno(e);
  }
  ~CheckedLine() { marvo_yylineno = saved_; }
  CheckedLine(const CheckedLine&) = delete;
  CheckedLine& operator=(const CheckedLine&) = delete;

 private:
  int saved_;
};

// Bundles the pointers the checks share and owns none of them. There are two ways to fail: the
// methods that ask the type checker return false, and the rules written out here raise a fatal
// report and do not come back. A caller has to expect both.
struct Checker {
  BrelanCompiler_ptr self;
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  TypeChecker_ptr tc;

  // A division of two integer constants is their integer quotient, also
  // beside a real value (a flow, a reset, a comparison), where a fraction
  // was likely meant: told at its line.
  void warn_integer_fractions(Oiter list, node_ptr ctx) const {
    // Without an input file the model came from standard input, and the message says so.
    const char* file = get_input_file(MarvoEnv_get_opts_handler(env));
    for (node_ptr e : Olist_range<node_ptr>(list)) {
      Compile_find_integer_fractions(st, e, ctx, [&](node_ptr division, long long dividend, long long divisor) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "\nfile %s: line %d: %s", file != nullptr ? file : "stdin",
                              node_get_lineno(division),
                              Compile_integer_fraction_warning(env, division, dividend, divisor).c_str());
      });
    }
  }

  bool mentions_continuous(node_ptr e, node_ptr ctx) const {
    return brelan_compile_utils_has_var_of_type(env, st, e, ctx, SymbType_is_continuous);
  }

  // Conjuncts of AND (and CONS) trees, left first.
  static std::vector<node_ptr> conjuncts(node_ptr e) {
    // An explicit stack instead of recursion, so a long chain of conjunctions does not use up the
    // call stack. Nil is skipped, and other operators stay whole: (a & b) & (c | d) gives a, b and
    // c | d.
    std::vector<node_ptr> result;
    std::vector<node_ptr> stack{e};
    while (!stack.empty()) {
      node_ptr x = stack.back();
      stack.pop_back();
      if (x == Nil) continue;
      if (node_get_type(x) == AND || node_get_type(x) == CONS) {
        // The right child is pushed first so that the left one is taken first, which keeps the
        // reports in the order of the text.
        stack.push_back(cdr(x));
        stack.push_back(car(x));
      } else {
        result.push_back(x);
      }
    }
    return result;
  }

  // The value of a constant expression (numbers, sums, differences,
  // products and quotients of them, and defines of such), when it is one.
  std::optional<mpq_class> constant_value(node_ptr e, node_ptr ctx, int depth) const {
    // No value means "not known to be constant" and is no error. The depth also ends the walk for
    // a define that leads back to itself, since each step into a body adds one.
    if (e == Nil || depth > kMaxFoldDepth) return std::nullopt;
    int exponent = 0;
    switch (node_get_type(e)) {
      case NUMBER:
        return mpq_class(node_get_int(e));
      case NUMBER_REAL:
      case NUMBER_EXP:
        if (!number_exponent(number_text(e), &exponent)) return std::nullopt;
        return decimal_value(number_text(e), exponent);
      case NUMBER_FRAC: {
        std::string num, den;
        if (!fraction_parts(number_text(e), &num, &den) || all_zero_digits(den)) return std::nullopt;
        return mpq_class(mpz_class(num), mpz_class(den));
      }
      case UMINUS: {
        auto v = constant_value(car(e), ctx, depth + 1);
        if (v) *v = -*v;
        return v;
      }
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE: {
        auto a = constant_value(car(e), ctx, depth + 1);
        // The right operand is folded only when the left one has a value, as one missing operand
        // already decides the result.
        auto b = a ? constant_value(cdr(e), ctx, depth + 1) : std::nullopt;
        if (!a || !b) return std::nullopt;
        if (node_get_type(e) == PLUS) return *a + *b;
        if (node_get_type(e) == MINUS) return *a - *b;
        if (node_get_type(e) == TIMES) return *a * *b;
        // Division by zero has to be caught here, because GMP does not return a value for it. The
        // error itself is told by numbers, which meets this inner division on its own walk.
        if (*b == 0) return std::nullopt;
        return *a / *b;
      }
      case ATOM:
      case DOT:
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
        // Only defines can stand for a constant; a variable ends the folding. The body is read in
        // the context it was declared in and not in the one of the use, as its names belong there.
        if (!ResolveSymbol_is_define(rs)) return std::nullopt;
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        return constant_value(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name), depth + 1);
      }
      default:
        return std::nullopt;
    }
  }

  // A division by a constant zero, a fraction constant with a zero
  // denominator or a number whose exponent is out of range has no value
  // the engines could use (the discretised flows would lose the equation):
  // one error, at the line of the number or the division, or of the
  // statement e belongs to.
  void numbers(node_ptr e, node_ptr ctx) const {
    std::vector<node_ptr> stack{e};
    // Expressions may share subtrees. Each node is looked at once, so the work follows the number
    // of nodes and not the number of paths to them.
    std::unordered_set<node_ptr> seen;
    while (!stack.empty()) {
      node_ptr x = stack.back();
      stack.pop_back();
      if (x == Nil || !seen.insert(x).second) continue;
      auto at = [&] {
        // The node's own line is preferred, with the statement's line as a fallback; with neither,
        // the reader's line stays.
        const int line = node_get_lineno(x) != 0 ? node_get_lineno(x) : node_get_lineno(e);
        if (line != 0) marvo_yylineno = line;
      };
      int exponent = 0;
      switch (node_get_type(x)) {
        case DIVIDE:
        case MOD: {
          // Only a divisor known to be zero is refused: x / (3 - 3), or x / Z with Z defined as 0.
          // One that holds a variable has no constant value and passes.
          auto divisor = constant_value(cdr(x), ctx, 0);
          if (divisor && *divisor == 0) {
            at();
            ErrorMgr_error_div_by_zero(errors_of(env), x);
          }
          break;
        }
        case NUMBER_FRAC: {
          std::string num, den;
          if (fraction_parts(number_text(x), &num, &den) && all_zero_digits(den)) {
            at();
            ErrorMgr_error_div_by_zero(errors_of(env), x);
          }
          // Goes on to the next node without pushing children, as the car of a number is a string
          // and no expression.
          continue;
        }
        case NUMBER_REAL:
        case NUMBER_EXP:
          if (!number_exponent(number_text(x), &exponent)) {
            at();
            ErrorMgr_rpterr(errors_of(env),
                            "The exponent of the number %s is out of the range the SMT engine supports\n",
                            number_text(x).c_str());
          }
          continue;
        default:
          break;
      }
      // The children of a leaf, a name or a bit are no expressions.
      if (node_is_leaf(x) || node_get_type(x) == ATOM || node_get_type(x) == BIT) continue;
      stack.push_back(cdr(x));
      stack.push_back(car(x));
    }
  }

  void state_formula(node_ptr f, node_ptr ctx) const {
    // For formulas over one state: no next, no der and no input variable, each refused by its own
    // test. The last argument is what sets this apart from next_formula, where next is allowed.
    Compile_check_next(st, f, ctx, false);
    if (brelan_compile_utils_has_der_operator(st, f, ctx)) {
      model_error(env, f, "Unexpected DER operator in a state formula!\n");
    }
    Set_t inputs = Formula_GetDependenciesByType(st, f, ctx, DEPENDENCY_FILTER_INPUT, false);
    const bool any = !Set_IsEmpty(inputs);
    // Released before the report is made, because model_error does not return.
    Set_ReleaseSet(inputs);
    if (any) model_error(env, f, "Unexpected input variable in a state formula!\n");
  }

  void next_formula(node_ptr f, node_ptr ctx) const {
    // The weaker rule, for formulas that may speak of two states: next and input variables are let
    // through and only der is refused.
    Compile_check_next(st, f, ctx, true);
    if (brelan_compile_utils_has_der_operator(st, f, ctx)) model_error(env, f, "Unexpected DER in a next formula!\n");
  }

  bool numeric(node_ptr e, node_ptr ctx) const {
    // An expression without a type counts as not numeric, so the caller reports it instead of
    // working with a null type.
    SymbType_ptr t = TypeChecker_get_expression_type(tc, e, ctx);
    return t != nullptr &&
           (SymbType_is_real(t) || SymbType_is_continuous(t) || SymbType_is_integer(t) || SymbType_is_pure_int_enum(t));
  }

  void derivative_check(node_ptr e, node_ptr ctx) const {
    // Accepts a conjunction of relations between numeric terms, such as der(x) = 1 & der(y) <= 2,
    // and TRUE. Such a conjunction describes a convex set of derivatives, which a disjunction or a
    // negation need not do.
    for (node_ptr g : conjuncts(e)) {
      const int kind = node_get_type(g);
      if (kind == ATOM || kind == DOT) {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, g, ctx);
        // A define is judged by its body, in the body's own context. A name that is no define
        // falls through to the switch and is refused there, so a boolean variable alone is no
        // flow.
        if (ResolveSymbol_is_define(rs)) {
          node_ptr name = ResolveSymbol_get_resolved_name(rs);
          derivative_check(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
          continue;
        }
      }
      switch (kind) {
        case TRUE:
          Compile_check_next(st, g, ctx, false);
          break;
        case EQUAL:
        case LT:
        case GT:
        case LE:
        case GE:
          if (!numeric(car(g), ctx) || !numeric(cdr(g), ctx)) model_error(env, g, "DER expression is not numeric!\n");
          // Derivatives belong to one state, so next is not allowed beside them.
          Compile_check_next(st, g, ctx, false);
          break;
        default:
          model_error(env, e, "Non-convex expression found in DER formula.\n");
      }
    }
  }

  void flow_check(node_ptr g, node_ptr ctx, bool explicit_flow) const {
    // The right-hand side is cdr both for an implication and for a relation. A leaf is left out,
    // as its cdr is no expression.
    if (cdr(g) != Nil && !node_is_leaf(g)) {
      Set_t fun = Formula_GetDependenciesByType(st, cdr(g), ctx, DEPENDENCY_FILTER_FUNCTION, false);
      const bool any = !Set_IsEmpty(fun);
      Set_ReleaseSet(fun);
      if (any) model_error(env, g, "Unexpected uninterpreted function in the right-hand side of a FLOW formula.\n");
    }
    node_ptr body = g;
    // For on -> der(x) = 2, the guard must be a state formula without continuous variables, so
    // that it cannot change while time passes, and only der(x) = 2 goes on to the check below.
    if (node_get_type(g) == IMPLIES) {
      state_formula(car(g), ctx);
      if (mentions_continuous(car(g), ctx)) {
        model_error(env, g, "Unexpected continuous variable in the left-hand side of a FLOW formula.\n");
      }
      body = cdr(g);
    } else if (node_get_type(g) == CASE) {
      node_ptr first = car(g);
      state_formula(car(first), ctx);
      if (mentions_continuous(car(first), ctx)) {
        model_error(env, g, "Unexpected continuous variable in the right-hand side of a FLOW formula.\n");
      }
      body = cdr(first);
    }
    // The two kinds of flow have opposite rules here: an explicit flow may use next and must not
    // use der, a plain one is built from relations and must not use next.
    if (explicit_flow) {
      next_formula(body, ctx);
    } else {
      derivative_check(body, ctx);
    }
  }

  // positive is false below an odd number of negations. The check goes by syntax and can refuse a
  // formula whose set is in fact convex; what matters is that time passing between two points of
  // an invariant cannot leave it unnoticed.
  void convex(node_ptr f, node_ptr ctx, bool positive) const {
    for (node_ptr g : conjuncts(f)) {
      bool rejected = false;
      switch (node_get_type(g)) {
        case TRUE:
        case ATOM:
        case DOT:
        case ARRAY:
          break;
        case IFF:
        case OR:
        case XOR:
        case XNOR:
          // x <= 1 | x >= 3 leaves two separate pieces, so continuous variables are refused below
          // these operators. Over discrete variables alone they are accepted, since those keep
          // their values while time passes.
          rejected = mentions_continuous(g, ctx);
          break;
        case IMPLIES:
          rejected = mentions_continuous(car(g), ctx);
          // With a discrete guard the implication is as convex as its right side, so only that
          // side is followed.
          if (!rejected) convex(cdr(g), ctx, positive);
          break;
        case CASE:
          rejected = mentions_continuous(car(car(g)), ctx);
          if (!rejected) convex(cdr(car(g)), ctx, positive);
          break;
        case NOT:
          convex(car(g), ctx, !positive);
          break;
        case EQUAL:
        case LT:
        case GT:
        case LE:
        case GE:
          // x = 3 is one point, but its negation splits the line in two. Relations with continuous
          // variables are therefore accepted only when not negated.
          rejected = !positive && mentions_continuous(g, ctx);
          break;
        case NOTEQUAL:
          // The mirror case: x != 3 is refused, while !(x != 3) means x = 3 and is accepted.
          rejected = positive && mentions_continuous(g, ctx);
          break;
        default:
          if (!node_is_leaf(g)) {
            if (car(g) != Nil) convex(car(g), ctx, positive);
            if (cdr(g) != Nil) convex(cdr(g), ctx, positive);
          }
      }
      if (rejected) model_error(env, g, "The invariant condition is not a convex formula.\n");
    }
  }

  bool check_list(Oiter it, int kind, node_ptr ctx) const {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    for (node_ptr e : Olist_range<node_ptr>(it)) {
      for (node_ptr g : conjuncts(e)) {
        // Names resolved during the check take the reader's line, so that line is held at the
        // conjunct's own, or at the one of the whole expression when the conjunct has none.
        const CheckedLine line(node_get_lineno(g) > 0 ? g : e);
        // The conjunct is wrapped in a node of its section's kind, by which the type checker can
        // tell the rules to apply, and is put in the context of the instance. The first conjunct
        // that fails ends the list.
        node_ptr spec = NodeMgr_find_node(nodes, kind, hrc_prefix_utils_contextualize_expr(env, g, ctx), Nil);
        if (!TypeChecker_is_specification_wellformed(tc, spec)) return false;
      }
    }
    return true;
  }

  bool check_assigns(Oiter it, int target_kind, node_ptr ctx) const {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    for (node_ptr a : Olist_range<node_ptr>(it)) {
      const CheckedLine line(a);
      // Rebuilds the assignment as the type checker expects it: the target x becomes init(x) or
      // next(x) by target_kind, and 0, used for plain assignments, leaves x as it is.
      node_ptr target = target_kind == 0 ? car(a) : NodeMgr_find_node(nodes, target_kind, car(a), Nil);
      node_ptr eq = NodeMgr_find_node(nodes, EQDEF, target, cdr(a));
      node_ptr spec = NodeMgr_find_node(nodes, ASSIGN, hrc_prefix_utils_contextualize_expr(env, eq, ctx), Nil);
      if (!TypeChecker_is_specification_wellformed(tc, spec)) return false;
    }
    return true;
  }

  bool has_continuous_var(BrelanHrcNode_ptr n, node_ptr* at) const {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    HrcNode_ptr h = HRC_NODE(n);
    for (Oiter list : {HrcNode_get_state_variables_iter(h), HrcNode_get_input_variables_iter(h),
                       HrcNode_get_frozen_variables_iter(h)}) {
      for (node_ptr decl : Olist_range<node_ptr>(list)) {
        // Writes at only when it returns true, with the first declaration found, so that the
        // caller can report at its line.
        if (HreltlNodeSymbType_contains_continuous(nodes, cdr(decl))) {
          *at = decl;
          return true;
        }
      }
    }
    return false;
  }

  // Checks one instance and then its children, with c as the prefix of its names, Nil for main.
  // Sections that stand in the wrong place are refused first, before their expressions are typed;
  // then come the type checks, the rules on the shape of formulas and the constants.
  bool check_node(BrelanHrcNode_ptr n, node_ptr c) const {
    HrcNode_ptr h = HRC_NODE(n);
    const bool discrete = self->discrete;
    struct Section {
      const char* name;
      Oiter it;
    };
    const Section hybrid_sections[] = {{"FLOW", BrelanHrcNode_get_flow_exprs_iter(n)},
                                       {"EXPLICIT_FLOW", BrelanHrcNode_get_explicit_flow_exprs_iter(n)},
                                       {"URGENT", BrelanHrcNode_get_urgent_exprs_iter(n)}};
    node_ptr at = Nil;
    if (BrelanHrcNode_is_main(n)) {
      for (const Section& s : hybrid_sections) {
        // One element is enough to refuse the section, and the report is made at the line of that
        // first one.
        if (!Oiter_is_end(s.it)) {
          marvo_yylineno = node_get_lineno(static_cast<node_ptr>(Oiter_element(s.it)));
          ErrorMgr_rpterr(errors_of(env), "Error, found %s declarations in the main node.\n", s.name);
        }
      }
      // Main only joins processes: it has no events, flows or continuous variables of its own.
      if (BrelanHrcNode_get_event_var(n) != Nil) {
        marvo_yylineno = node_get_lineno(BrelanHrcNode_get_event_var(n));
        ErrorMgr_rpterr(errors_of(env), "Error, found %s declarations in the main node.\n", "EVENT");
      }
      if (has_continuous_var(n, &at)) {
        model_error(env, at,
                    "Error, found the declaration of a continuous variable in the main node.\n"
                    "The main node cannot declare continuous variables.\n");
      }
    } else if (!Oiter_is_end(BrelanHrcNode_get_sync_exprs_iter(n))) {
      model_error(env, static_cast<node_ptr>(Oiter_element(BrelanHrcNode_get_sync_exprs_iter(n))),
                  "Error, found an SYNC or WEAK declaration in the definition of a process.\n"
                  "A process cannot declare synchronizations.");
    }

    // The chain stops at the first section that fails. The calls that give 0 or a kind as second
    // argument differ by the form of assignment, as check_assigns explains.
    bool r = check_list(HrcNode_get_init_exprs_iter(h), INIT, c) &&
             check_list(HrcNode_get_trans_exprs_iter(h), TRANS, c) &&
             check_list(HrcNode_get_invar_exprs_iter(h), INVAR, c) &&
             check_list(HrcNode_get_justice_exprs_iter(h), JUSTICE, c) &&
             check_list(HrcNode_get_compassion_exprs_iter(h), COMPASSION, c) &&
             check_assigns(HrcNode_get_init_assign_exprs_iter(h), SMALLINIT, c) &&
             check_assigns(HrcNode_get_invar_assign_exprs_iter(h), 0, c) &&
             check_assigns(HrcNode_get_next_assign_exprs_iter(h), NEXT, c);
    if (!discrete) {
      r = r && check_list(BrelanHrcNode_get_flow_exprs_iter(n), BRELAN_FLOW, c) &&
          check_list(BrelanHrcNode_get_explicit_flow_exprs_iter(n), BRELAN_EXPLICIT_FLOW, c) &&
          check_list(BrelanHrcNode_get_urgent_exprs_iter(n), BRELAN_URGENT, c);
    } else {
      // With discrete semantics the hybrid sections are errors and not ignored, since dropping
      // them would silently change the model.
      for (const Section& s : hybrid_sections) {
        if (!Oiter_is_end(s.it)) {
          marvo_yylineno = node_get_lineno(static_cast<node_ptr>(Oiter_element(s.it)));
          ErrorMgr_rpterr(errors_of(env), "Error, found unexpected %s declaration!\n", s.name);
        }
      }
      if (has_continuous_var(n, &at)) {
        model_error(env, at,
                    "Error, found the declaration of a continuous variable.\n"
                    "Continuous variables cannot be used when using the discrete semantic.\n");
      }
    }

    for (Oiter list : {HrcNode_get_init_exprs_iter(h), HrcNode_get_invar_exprs_iter(h), HrcNode_get_trans_exprs_iter(h),
                       BrelanHrcNode_get_flow_exprs_iter(n), BrelanHrcNode_get_explicit_flow_exprs_iter(n)}) {
      // Asked only once the sections above are well typed, so a model with type errors shows those
      // without the warnings.
      if (r) warn_integer_fractions(list, c);
    }

    node_ptr events = BrelanHrcNode_get_event_var(n);
    if (events != Nil) {
      node_ptr stutter = brelan_utils_get_stutter_event_value(env);
      node_ptr timed = brelan_utils_get_time_event_value(env);
      // These values are added to each process's event type by the compiler, so a model that lists
      // one of them itself would have it twice. The loop does not stop at the first, and each
      // clash is reported.
      for (node_ptr v = car(events); v != Nil; v = cdr(v)) {
        node_ptr value = normalize(env, car(v));
        // Under discrete semantics no timed value is added, so a model may use that name for an
        // event of its own.
        if (value != stutter && (discrete || value != timed)) continue;
        StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
        const char* file = get_input_file(MarvoEnv_get_opts_handler(env));
        StreamMgr_print_error(streams, "\nTYPE ERROR ");
        StreamMgr_print_error(streams, "file %s", file != nullptr ? file : "stdin");
        if (node_get_lineno(events) != 0) StreamMgr_print_error(streams, ": line %d", node_get_lineno(events));
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                               " : duplicate constants in the enum type of variable '%N'\n",
                               brelan_utils_get_event_var(env, HrcNode_get_flattened_instance_name(h)));
        r = false;
      }
    }
    for (node_ptr s : Olist_range<node_ptr>(BrelanHrcNode_get_sync_exprs_iter(n))) {
      if (!r) break;
      r = TypeChecker_is_expression_wellformed(tc, s, c);
    }

    // From here on the rules raise fatal reports and do not look at r: a node whose types have
    // already failed can still be refused by one of them.
    for (Oiter list : {HrcNode_get_init_exprs_iter(h), HrcNode_get_invar_exprs_iter(h)}) {
      for (node_ptr e : Olist_range<node_ptr>(list)) {
        for (node_ptr g : conjuncts(e)) state_formula(g, c);
      }
    }
    // Transitions and fairness conditions may speak of the next state; the initial and invariant
    // conditions above may not.
    for (Oiter list :
         {HrcNode_get_trans_exprs_iter(h), HrcNode_get_justice_exprs_iter(h), HrcNode_get_compassion_exprs_iter(h)}) {
      for (node_ptr e : Olist_range<node_ptr>(list)) {
        for (node_ptr g : conjuncts(e)) next_formula(g, c);
      }
    }
    if (!discrete) {
      OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
      // Only the registration of the option is tested. Its value is not read, so registering it
      // with false also turns the check off.
      if (OptsHandler_is_option_registered(opts, "_brelan_disable_conv_check")) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                              "Warning: the convexity check of invariants is disabled "
                              "(option _brelan_disable_conv_check).\n");
      } else {
        for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_invar_exprs_iter(h))) convex(e, c, true);
      }
      for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_flow_exprs_iter(n))) {
        const CheckedLine line(e);
        for (node_ptr g : conjuncts(e)) flow_check(g, c, false);
      }
      for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_explicit_flow_exprs_iter(n))) {
        const CheckedLine line(e);
        for (node_ptr g : conjuncts(e)) flow_check(g, c, true);
      }
      for (node_ptr e : Olist_range<node_ptr>(BrelanHrcNode_get_urgent_exprs_iter(n))) {
        for (node_ptr g : conjuncts(e)) {
          // Urgency may depend on discrete variables only: with a continuous one, it could start
          // to hold in the middle of a time step.
          next_formula(g, c);
          if (mentions_continuous(g, c)) model_error(env, g, "Unexpected continuous variable in a URGENT formula.\n");
        }
      }
    }
    for (node_ptr a : Olist_range<node_ptr>(HrcNode_get_init_assign_exprs_iter(h))) state_formula(cdr(a), c);
    for (node_ptr a : Olist_range<node_ptr>(HrcNode_get_invar_assign_exprs_iter(h))) state_formula(cdr(a), c);
    for (node_ptr a : Olist_range<node_ptr>(HrcNode_get_next_assign_exprs_iter(h))) next_formula(cdr(a), c);

    for (node_ptr s : Olist_range<node_ptr>(BrelanHrcNode_get_sync_exprs_iter(n))) {
      // Process names in a synchronisation are relative to main; with the context in front they
      // become the contexts in which the processes' own names are resolved.
      node_ptr p1 = hrc_prefix_utils_concat_context(env, c, brelan_expr_sync_get_p1_name(s));
      node_ptr p2 = hrc_prefix_utils_concat_context(env, c, brelan_expr_sync_get_p2_name(s));
      node_ptr condition = brelan_expr_sync_get_condition(s);
      // A pair holds one condition for each process, read in that process's context. A single
      // condition is read in the context of the node that declares the synchronisation.
      if (condition != Nil && node_get_type(condition) == CONS) {
        next_formula(car(condition), p1);
        next_formula(cdr(condition), p2);
      } else if (condition != Nil) {
        next_formula(condition, c);
      }
      if (node_get_type(s) == BRELAN_WEAK) {
        node_ptr element = brelan_expr_weak_sync_get_can_do(s);
        // As with the pair, each guard belongs to one of the two processes and is resolved there.
        next_formula(brelan_expr_can_do_get_guard1(element), p1);
        next_formula(brelan_expr_can_do_get_guard2(element), p2);
      }
    }

    for (Oiter list :
         {HrcNode_get_init_exprs_iter(h), HrcNode_get_trans_exprs_iter(h), HrcNode_get_invar_exprs_iter(h),
          HrcNode_get_justice_exprs_iter(h), HrcNode_get_compassion_exprs_iter(h), BrelanHrcNode_get_flow_exprs_iter(n),
          BrelanHrcNode_get_explicit_flow_exprs_iter(n), BrelanHrcNode_get_urgent_exprs_iter(n)}) {
      // Run last among this node's checks, so names in the divisors have already been typed when
      // they are folded.
      for (node_ptr e : Olist_range<node_ptr>(list)) numbers(e, c);
    }
    for (Oiter list : {HrcNode_get_init_assign_exprs_iter(h), HrcNode_get_invar_assign_exprs_iter(h),
                       HrcNode_get_next_assign_exprs_iter(h)}) {
      // The whole assignment goes in, so constants in an index on the left are covered as well as
      // the right-hand side.
      for (node_ptr a : Olist_range<node_ptr>(list)) numbers(a, c);
    }

    Slist_ptr children = HrcNode_get_child_hrc_nodes(h);
    for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
      // The first child with a type error ends the walk, and the false goes up through the
      // parents.
      if (!r) break;
      auto* child = BRELAN_HRC_NODE(Siter_element(it));
      r = check_node(child, hrc_prefix_utils_concat_context(env, c, HrcNode_get_instance_name(HRC_NODE(child))));
    }
    return r;
  }
};

bool brelan_compiler_type_check(BrelanCompiler_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  const Checker checker{self, env, st, SymbTable_get_type_checker(st)};
  SymbTableIter it;
  // Runs over the defines of the whole table, so one that no section uses is checked too.
  for (SymbTable_gen_iter(st, &it, STT_DEFINE | STT_ARRAY_DEFINE); !SymbTable_iter_is_end(st, &it);
       SymbTable_iter_next(st, &it)) {
    node_ptr symbol = SymbTable_iter_get_symbol(st, &it);
    Compile_check_next(st, symbol, Nil, true);
    Compile_check_input_next(st, symbol, Nil);
    // Array defines are kept out, as the body and context are read with the accessors of plain
    // defines.
    if (SymbTable_is_symbol_define(st, symbol)) {
      checker.numbers(SymbTable_get_define_body(st, symbol), SymbTable_get_define_context(st, symbol));
    }
  }
  // Declarations are checked before expressions, since the types of expressions rest on them. The
  // model layer must exist by now, so the symbols have to be populated first.
  if (!TypeChecker_check_layer(checker.tc, SymbTable_get_layer(st, kModelLayer))) return false;
  return checker.check_node(self->root, Nil);
}

// Runs for unfinished compilers too, hence the null tests: a failed construction leaves no root,
// and one that stops before the symbols leaves no flattener. The network is not touched and needs
// another owner.
void brelan_compiler_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanCompiler_ptr>(object);
  if (self->root != nullptr) BrelanHrcNode_destroy_recur(self->root);
  if (self->flattener != nullptr) BrelanHrcFlattener_destroy(self->flattener);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Takes over root, which the finaliser destroys, and only borrows tree. flattener must be set to
// null here, as the memory from MMalloc is not initialised.
BrelanCompiler_ptr compiler_new(MarvoEnv_ptr env, bool discrete, node_ptr tree, BrelanHrcNode_ptr root) {
  auto* self = static_cast<BrelanCompiler_ptr>(MMalloc(sizeof(BrelanCompiler_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = brelan_compiler_finalize;
  self->tree = tree;
  self->root = root;
  self->discrete = discrete;
  self->flattener = nullptr;
  return self;
}

}  // namespace

// ---- Status ------------------------------------------------------------------------------------

BrelanCompileStruct_ptr BrelanCompileStruct_create() {
  auto* self = static_cast<BrelanCompileStruct_ptr>(MMalloc(sizeof(BrelanCompileStruct_TAG)));
  self->status = 0;
  return self;
}
void BrelanCompileStruct_destroy(BrelanCompileStruct_ptr self) { MMfree(self); }
int BrelanCompileStruct_get_status(const BrelanCompileStruct_ptr self) { return self->status; }
void BrelanCompileStruct_set_status(BrelanCompileStruct_ptr self, int bits) { self->status = bits; }

// ---- Compiler ------------------------------------------------------------------------------------

BrelanCompiler_ptr BrelanCompiler_create(MarvoEnv_ptr env, bool discrete, node_ptr tree) {
  return compiler_new(env, discrete, tree, nullptr);
}
BrelanCompiler_ptr BrelanCompiler_create_from_hierarchy(MarvoEnv_ptr env, bool discrete, BrelanHrcNode_ptr root) {
  return compiler_new(env, discrete, Nil, root);
}
void BrelanCompiler_destroy(BrelanCompiler_ptr self) { Object_destroy(OBJECT(self), nullptr); }
void BrelanCompiler_construct_hierarchy(BrelanCompiler_ptr self) { brelan_compiler_construct_hierarchy(self); }
bool BrelanCompiler_populate_symbol_table(BrelanCompiler_ptr self) {
  return brelan_compiler_populate_symbol_table(self);
}
bool BrelanCompiler_type_check(BrelanCompiler_ptr self) { return brelan_compiler_type_check(self); }
BrelanHrcNode_ptr BrelanCompiler_get_hrc_node(BrelanCompiler_ptr self) { return self->root; }
// Needs the flattener, so the symbols must have been populated before.
void BrelanCompiler_create_network(BrelanCompiler_ptr self) { BrelanHrcFlattener_build_network(self->flattener); }
BrelanNetworkAsync_ptr BrelanCompiler_get_network(BrelanCompiler_ptr self) {
  // Null before the symbols are populated, which lets the failure path of BrelanCompileModel ask
  // for a network without knowing how far the compilation came.
  return self->flattener != nullptr ? BrelanHrcFlattener_get_network(self->flattener) : nullptr;
}

void BrelanCompiler_fill_prop_db(BrelanCompiler_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  auto* db = PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env));
  Olist_ptr props = BrelanHrcFlattener_get_prop_list(self->flattener);
  // Frees the list on each way out, also when a report below unwinds through this method.
  teld::Owned<Olist_destroy> release(props);
  // Every property is checked before any is added, so that a refusal
  // leaves the database as it was.
  std::unordered_set<node_ptr> names;
  for (node_ptr p : Olist_range<node_ptr>(props)) {
    const int kind = node_get_type(p);
    if (kind != LTLSPEC && kind != INVARSPEC && kind != BRELAN_HRELTLSPEC) {
      model_error(env, p, "Unsupported property type!");
    }
    // A name must be new twice over: among the properties of this model and in the database, which
    // may hold some from before. Properties without a name are not compared.
    if (cdr(p) != Nil && (!names.insert(cdr(p)).second || PropDbAccessor_get_prop_name_index(db, cdr(p)) >= 0)) {
      model_error(env, p, "Redeclaring the same property name twice!");
    }
  }
  for (node_ptr p : Olist_range<node_ptr>(props)) {
    const int kind = node_get_type(p);
    // The first loop let only three kinds through, so what is neither LTLSPEC nor INVARSPEC is a
    // hybrid property.
    const PropType type = kind == LTLSPEC ? Prop_Ltl : kind == INVARSPEC ? Prop_Invar : Prop_HybridLtl;
    const int index = PropDbAccessor_prop_create_and_add(db, st, car(p), type);
    if (index == -1) model_error(env, p, "Error creating the property database!");
    if (cdr(p) != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(db, index), cdr(p));
  }
}

// ---- Entry points -----------------------------------------------------------------------------------

BrelanCompileStruct_ptr BrelanCompile_get_status(MarvoEnv_ptr env) {
  // Null before BrelanCompile_init or after its quit, so callers can ask without testing the key
  // themselves.
  if (!MarvoEnv_has_value(env, ENV_BRELAN_COMPILE_STRUCT)) return nullptr;
  return static_cast<BrelanCompileStruct_ptr>(MarvoEnv_get_value(env, ENV_BRELAN_COMPILE_STRUCT));
}

int BrelanParseFile(MarvoEnv_ptr env, BrelanCompileStruct_ptr status, const char* file) {
  if ((status->status & BRELAN_STATUS_READ) != 0) return 1;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Parsing file \"%s\" ..... \n", file);
  node_ptr tree = Nil;
  // Starts as a failure, so a read that is cut short by a report cannot look like a success.
  int rc = 1;
  // A missing file or a preprocessor failure is reported; the next command
  // runs.
  const bool ok = ErrorMgr_protect(errors_of(env), [&] { rc = BrelanParser_ReadPexaFromFile(env, file, &tree); });
  // Two kinds of failure meet here: a fatal report makes ok false, a syntax error gives a nonzero
  // rc. Either way no tree stays behind, and the read bit remains unset, so another file can be
  // tried.
  if (!ok || rc != 0) {
    if (MarvoEnv_has_value(env, ENV_BRELAN_PARSE_TREE)) MarvoEnv_remove_value(env, ENV_BRELAN_PARSE_TREE);
    return 1;
  }
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger, "done.\n");
    std::fflush(Logger_get_stream(logger));
  }
  if (MarvoEnv_has_value(env, ENV_BRELAN_PARSE_TREE)) MarvoEnv_remove_value(env, ENV_BRELAN_PARSE_TREE);
  MarvoEnv_set_value(env, ENV_BRELAN_PARSE_TREE, tree);
  // Set only after the tree is stored, because BrelanCompileModel takes this bit as proof that the
  // key has a value.
  status->status |= BRELAN_STATUS_READ;
  return 0;
}

// Has to be created before the compilation declares anything, as the difference to this moment is
// what restore undoes.
BrelanDeclarationsHeld::BrelanDeclarationsHeld(MarvoEnv_ptr env) : st_(MarvoEnv_get_symb_table(env)) {
  for (const char* name : {kModelLayer, kReservedLayer}) {
    Layer l{name, SymbTable_has_layer(st_, name), {}};
    if (l.had) l.before = brelan_hrc_layer_symbols(SymbTable_get_layer(st_, name));
    layers_.push_back(std::move(l));
  }
}

void BrelanDeclarationsHeld::restore() {
  for (const Layer& l : layers_) {
    // A compilation that failed early may not have made the layer yet, and then there is nothing
    // to take back.
    if (!SymbTable_has_layer(st_, l.name)) continue;
    SymbLayer_ptr layer = SymbTable_get_layer(st_, l.name);
    if (l.had) {
      brelan_hrc_restore_layer(layer, l.before);
    } else {
      SymbTable_remove_layer(st_, layer);
    }
  }
}

int BrelanCompileModel(MarvoEnv_ptr env, BrelanCompileStruct_ptr status, bool discrete,
                       const std::function<void(BrelanHrcNode_ptr)>& declared) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if ((status->status & BRELAN_STATUS_READ) == 0) {
    brelan_cmd_utils_missing_step_error(env, BRELAN_STATUS_READ);
    return 1;
  }
  // Either network bit blocks a second compilation, whichever semantics was used for the first.
  if ((status->status & (BRELAN_STATUS_HYBRID_NETWORK | BRELAN_STATUS_DISC_ASYNC_NETWORK)) != 0) {
    StreamMgr_print_error(streams, "The network of processes has already been built.\n");
    return 1;
  }
  // What the compilation builds, to take back on failure: the two layers
  // (or what they gain) and the network. Everything else of the
  // environment (a loaded specification among it) stays.
  BrelanDeclarationsHeld declarations(env);
  // Created outside the protected block so that the failure path still has it to clean up.
  BrelanCompiler_ptr compiler =
      BrelanCompiler_create(env, discrete, static_cast<node_ptr>(MarvoEnv_get_value(env, ENV_BRELAN_PARSE_TREE)));
  // The order is fixed: each step reads what the previous one built. Filling the property database
  // comes last, so that an error in an earlier step cannot leave properties of a model that was
  // never finished.
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    BrelanCompiler_construct_hierarchy(compiler);
    BrelanCompiler_populate_symbol_table(compiler);
    if (declared) declared(BrelanCompiler_get_hrc_node(compiler));
    // Turns the false of a type error into a fatal report, so that both kinds of failure leave the
    // block in the same way.
    if (!BrelanCompiler_type_check(compiler)) ErrorMgr_rpterr(errors_of(env), "Type System Violation detected\n");
    BrelanCompiler_create_network(compiler);
    BrelanCompiler_fill_prop_db(compiler);
  });
  if (!ok) {
    // The network is reached through the compiler's flattener, so it has to be fetched before the
    // compiler goes. The declarations are restored last, when nothing built on them is left.
    BrelanNetworkAsync_ptr net = BrelanCompiler_get_network(compiler);
    if (net != nullptr) BrelanNetworkAsync_destroy(net);
    BrelanCompiler_destroy(compiler);
    declarations.restore();
    return 1;
  }
  // Hands the network to the environment. It outlives the compiler destroyed below, whose
  // finaliser leaves it alone.
  MarvoEnv_set_value(env, ENV_BRELAN_MODEL, BrelanCompiler_get_network(compiler));
  status->status |= discrete ? BRELAN_STATUS_DISC_ASYNC_NETWORK : BRELAN_STATUS_HYBRID_NETWORK;
  // The environment stores a pointer, so the int has to live on the heap beyond this call.
  auto* type = static_cast<int*>(MMalloc(sizeof(int)));
  *type = discrete ? BRELAN_MODEL_DISCRETE : BRELAN_MODEL_HYBRID;
  MarvoEnv_set_value(env, ENV_BRELAN_MODEL_TYPE, type);
  BrelanCompiler_destroy(compiler);
  return 0;
}

int BrelanGetModelType(MarvoEnv_ptr env) {
  // 0 is none of the model types, so callers can tell "no model" from both of them.
  return MarvoEnv_has_value(env, ENV_BRELAN_MODEL_TYPE)
             ? *static_cast<int*>(MarvoEnv_get_value(env, ENV_BRELAN_MODEL_TYPE))
             : 0;
}

int BrelanCompile_count_variables(SymbTable_ptr table) {
  long long count = 0;
  SymbTableIter it;
  for (SymbTable_gen_iter(table, &it, STT_VAR); !SymbTable_iter_is_end(table, &it); SymbTable_iter_next(table, &it)) {
    SymbType_ptr type = SymbTable_get_var_type(table, SymbTable_iter_get_symbol(table, &it));
    // A word counts with its width and other variables as one: an 8-bit word and two booleans give
    // 10.
    count += type != nullptr && SymbType_is_word(type) ? SymbType_get_word_width(type) : 1;
  }
  // Summed in a wider type and cut to the largest int, so a huge model still compares as above the
  // limit instead of wrapping to a negative count.
  return static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
}
