// Dotted instance paths of the module-instance tree and the names of the
// modules derived from instances.
#include "checker/core/hrc/hrcPrefixUtils.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"

// Environment key of the names given by hrc_prefix_utils_assign_module_name,
// each with the (module . suffix) it was made of.
#define ENV_HRC_ASSIGNED_MODULE_NAMES "hrc_assigned_module_names"

node_ptr hrc_prefix_utils_concat_context(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  return CompileFlatten_concat_contexts(env, context, name);
}

node_ptr hrc_prefix_utils_pop_context(MarvoEnv_ptr env, node_ptr context) {
  return CompileFlatten_pop_context(env, context);
}

node_ptr hrc_prefix_utils_contextualize_expr(MarvoEnv_ptr env, node_ptr expr, node_ptr context) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  if (node_get_type(expr) == CONTEXT) {
    // Merging the two paths keeps a single CONTEXT layer; wrapping again would leave
    // CONTEXT(context, CONTEXT(c2, e2)).
    return NodeMgr_find_node(nodes, CONTEXT, hrc_prefix_utils_concat_context(env, context, car(expr)), cdr(expr));
  }
  return NodeMgr_find_node(nodes, CONTEXT, context, expr);
}

bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name) {
  if (prefix == Nil) return true;
  for (node_ptr n = name; n != Nil; n = node_is_leaf(n) ? Nil : car(n)) {
    // Comparing pointers is enough as long as both names come from NodeMgr_find_node, which shares
    // equal nodes.
    if (n == prefix) return true;
    // The car of an ATOM is its string and that of a NUMBER its integer, not a node, so the walk
    // must stop here and not step into them.
    if (node_get_type(n) == ATOM || node_get_type(n) == NUMBER) break;
  }
  return false;
}

// The test starts at the owner of each symbol, its car, and not at the symbol itself. With prefix
// a.b, a.b.x is kept, but a.b is not, because its owner is a. Bare atoms have no owner and are
// left out even for the empty prefix.
Set_t hrc_prefix_utils_get_prefix_symbols(Set_t symbols, node_ptr prefix) {
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr symbol = static_cast<node_ptr>(Set_GetMember(symbols, it));
    if (symbol == Nil || node_is_leaf(symbol) || node_get_type(symbol) == ATOM) continue;
    if (hrc_prefix_utils_is_subprefix(prefix, car(symbol))) result = Set_AddMember(result, symbol);
  }
  return result;
}

// Recurses down the left spine and puts context below the leftmost name: a.b under c becomes
// DOT(DOT(c, a), b), that is c.a.b. A CONTEXT node met on the way is rebuilt as a DOT.
node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodes, node_ptr context, node_ptr name) {
  if (name != Nil && (node_get_type(name) == DOT || node_get_type(name) == CONTEXT)) {
    return NodeMgr_find_node(nodes, DOT, hrc_prefix_utils_add_context(nodes, context, car(name)),
                             NodeMgr_find_atom(nodes, cdr(name)));
  }
  return NodeMgr_find_node(nodes, DOT, context, NodeMgr_find_atom(nodes, name));
}

// Walks down the left spine to the node whose car is context, replaces that node by its cdr and
// rebuilds the levels above it. Taking c from (c.a).b turns c.a into a, and the result is a.b.
node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodes, node_ptr name, node_ptr context) {
  if (name == Nil) return Nil;
  if (car(name) == context) return cdr(name);
  return NodeMgr_find_node(nodes, DOT, hrc_prefix_utils_remove_context(nodes, car(name), context), cdr(name));
}

// Returns the left part of the outermost DOT or CONTEXT, passing through other nodes such as array
// accesses: both a.b and a.b[1] give a. A name without either gives Nil.
node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name) {
  for (node_ptr n = name; n != Nil && !node_is_leaf(n) && node_get_type(n) != ATOM; n = car(n)) {
    if (node_get_type(n) == CONTEXT || node_get_type(n) == DOT) return car(n);
  }
  return Nil;
}

node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr suffix) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(node));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  node_ptr module = HrcNode_get_name(node);
  char* module_text = sprint_node(printer, module);
  std::string text = module_text;
  MMfree(module_text);
  if (suffix != Nil) {
    char* suffix_text = sprint_node(printer, suffix);
    text.append("_").append(suffix_text);
    MMfree(suffix_text);
  }
  // This has to be read before the loop, which also replaces the quotes. A module "M" with suffix
  // a.b is first the text "M"_a.b, then _M__a_b, and gets new outer quotes below.
  const bool quoted = !text.empty() && text[0] == '"';
  for (char& c : text) {
    if (c == '.' || c == '"') c = '_';
  }
  if (quoted) text = std::string("\"").append(text).append("\"");
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  node_ptr name =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);

  // "." and "_" both become "_": instances a.b and a_b of one module would
  // share one derived module. Remember what each name was made of.
  if (!MarvoEnv_has_value(env, ENV_HRC_ASSIGNED_MODULE_NAMES)) {
    MarvoEnv_set_value(env, ENV_HRC_ASSIGNED_MODULE_NAMES, new_assoc());
  }
  hash_ptr given = MarvoEnv_get_as<hash_ptr>(env, ENV_HRC_ASSIGNED_MODULE_NAMES);
  // The pair is a shared node, so asking again for the same module and suffix yields the same
  // pointer and passes the comparison below without a report.
  node_ptr origin = NodeMgr_find_node(nodes, CONS, NodeMgr_find_atom(nodes, module), suffix);
  node_ptr previous = static_cast<node_ptr>(find_assoc(given, name));
  if (previous != Nil && previous != origin) {
    ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
    char* first = sprint_node(printer, cdr(previous));
    char* second = sprint_node(printer, suffix);
    const std::string a = first != nullptr ? first : "";
    const std::string b = second != nullptr ? second : "";
    // The texts were copied into strings above, so the printer's buffers can be released before
    // the report is made.
    MMfree(first);
    MMfree(second);
    ErrorMgr_rpterr(errmgr, "instances \"%s\" and \"%s\" would both give the module name \"%s\"", a.c_str(), b.c_str(),
                    text.c_str());
  }
  insert_assoc(given, name, origin);
  return name;
}

void hrc_prefix_utils_quit(MarvoEnv_ptr env) {
  // The map is made by the first name assigned, so an environment that never assigned one has
  // nothing to free. Removing the key lets a later assignment start with a new map.
  if (!MarvoEnv_has_value(env, ENV_HRC_ASSIGNED_MODULE_NAMES)) return;
  hash_ptr given = static_cast<hash_ptr>(MarvoEnv_remove_value(env, ENV_HRC_ASSIGNED_MODULE_NAMES));
  if (given != nullptr) free_assoc(given);
}
