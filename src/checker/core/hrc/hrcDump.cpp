// The dump walk: visits a module-instance tree in a fixed order and emits
// the snippet sequence that a dumper turns into text.
#include <cstring>

#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/hrc/dumpers/HrcDumper_private.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/hrc/hrcDumpWalk.h"
#include "checker/core/parser/parser.h"
#include "kit/Owned.h"

namespace hrc_dump {

// Walks a module hierarchy and describes it to a dumper as a sequence of snippets. One Walk record
// holds the dumper, the info structure shared by all snippets and the map of modules already
// written. Each helper fills the info fields its snippet needs and then sends it, so values from
// earlier snippets remain until overwritten and must be set again before an end stage. Modules are
// written parent first and once per name, and the syntax errors follow after the last module.
void emit(Walk& w, HrcDumperSnippet snippet, int stage) {
  w.info.stage = stage;
  HrcDumper_dump_snippet(w.dumper, snippet, &w.info);
}

// Each entry is a pair whose left part goes to n1 and right part to n2: for a formal parameter
// these are name and type. Nothing is sent for an empty list; the caller sends the surrounding
// list snippets.
void elements(Walk& w, Olist_ptr list, HrcDumperSnippet snippet) {
  Oiter it;
  OLIST_FOREACH(list, it) {
    node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
    w.info.n1 = car(entry);
    w.info.n2 = cdr(entry);
    w.info.last_in_list = Olist_iter_is_last(list, it);
    emit(w, snippet, HRC_STAGE_BOTH);
  }
}

// With plain_entries the list element itself is the symbol and n2 is Nil, as for constants.
// Otherwise it is a pair, with the name on the left and the type or body on the right.
void symbols(Walk& w, Olist_ptr list, int category, bool plain_entries) {
  w.info.symb_cat = category;
  // The begin snippet is sent for empty lists too; the dumper decides from this flag whether to
  // write anything.
  w.info.list_is_empty = Olist_is_empty(list);
  emit(w, HDS_LIST_SYMBOLS, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  Oiter it;
  OLIST_FOREACH(list, it) {
    node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
    w.info.n1 = plain_entries ? entry : car(entry);
    w.info.n2 = plain_entries ? Nil : cdr(entry);
    w.info.last_in_list = Olist_iter_is_last(list, it);
    w.info.symb_cat = category;
    emit(w, HDS_SYMBOL, HRC_STAGE_BOTH);
  }
  HrcDumper_dec_indent(w.dumper);
  w.info.symb_cat = category;
  w.info.list_is_empty = Olist_is_empty(list);
  emit(w, HDS_LIST_SYMBOLS, HRC_STAGE_END);
}

// For lists whose elements are bare expressions, not pairs. Setting n2 to Nil clears what an
// earlier snippet left there.
void expressions(Walk& w, Olist_ptr list, HrcDumperSnippet snippet) {
  Oiter it;
  OLIST_FOREACH(list, it) {
    w.info.n1 = static_cast<node_ptr>(Oiter_element(it));
    w.info.n2 = Nil;
    w.info.last_in_list = Olist_iter_is_last(list, it);
    emit(w, snippet, HRC_STAGE_BOTH);
  }
}

void properties(Walk& w, Olist_ptr list, int kind) {
  Oiter it;
  OLIST_FOREACH(list, it) {
    node_ptr prop = static_cast<node_ptr>(Oiter_element(it));
    w.info.spec_type = kind;
    // Properties are stored with the expression on the left and the name on the right, so the
    // parts are swapped to give the name in n1 as for other snippets.
    w.info.n1 = cdr(prop);
    w.info.n2 = car(prop);
    w.info.last_in_list = Olist_iter_is_last(list, it);
    emit(w, HDS_SPEC, HRC_STAGE_BOTH);
  }
}

// The list passed in is already in the order of addition. Each child gives one instance, even when
// several children share a module.
void instances(Walk& w, Slist_ptr children) {
  w.info.symb_cat = HRC_SYMBOL_STATE_VAR;
  w.info.list_is_empty = Slist_is_empty(children);
  emit(w, HDS_LIST_MOD_INSTANCES, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  Siter it;
  SLIST_FOREACH(children, it) {
    HrcNode_ptr child = static_cast<HrcNode_ptr>(Siter_element(it));
    node_ptr child_module = HrcNode_get_name(child);
    w.info.last_in_list = Siter_is_last(it);
    w.info.n1 = child->instance_name;
    w.info.n2 = child_module;
    emit(w, HDS_MOD_INSTANCE, HRC_STAGE_BEGIN);
    emit(w, HDS_MOD_INSTANCE_VARNAME, HRC_STAGE_BOTH);
    // The variable-name snippet has used n1 for the instance name; the module-name snippet expects
    // the module there.
    w.info.n1 = child_module;
    emit(w, HDS_MOD_INSTANCE_MODNAME, HRC_STAGE_BOTH);
    Olist_ptr actuals = child->lists[HRC_ACTUAL_PARAMS];
    w.info.list_is_empty = Olist_is_empty(actuals);
    emit(w, HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, HRC_STAGE_BEGIN);
    elements(w, actuals, HDS_MOD_INSTANCE_ACTUAL_PARAM);
    // Here the flag speaks of the actual parameters, so the state of the instance list is lost and
    // must be computed again after the loop.
    w.info.list_is_empty = Olist_is_empty(actuals);
    emit(w, HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, HRC_STAGE_END);
    // The parameter loop has reused last_in_list. If the first of two instances has parameters,
    // the last of them leaves the flag true, and without this line the instance would end as if it
    // were the last.
    w.info.last_in_list = Siter_is_last(it);
    emit(w, HDS_MOD_INSTANCE, HRC_STAGE_END);
  }
  HrcDumper_dec_indent(w.dumper);
  w.info.symb_cat = HRC_SYMBOL_STATE_VAR;
  w.info.list_is_empty = Slist_is_empty(children);
  emit(w, HDS_LIST_MOD_INSTANCES, HRC_STAGE_END);
}

void compiler_info(Walk& w) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(w.dumper);
  HrcDumper_ptr dumper = w.dumper;
  node_ptr errors = Parser_get_syntax_errors_list(env);
  // Computed once and used for both nested lists, so that their four begin and end snippets agree.
  const bool no_errors = errors == Nil;
  w.info.list_is_empty = no_errors;
  emit(w, HDS_COMPILER_INFO, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(dumper);
  w.info.list_is_empty = no_errors;
  emit(w, HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(dumper);
  for (node_ptr l = errors; l != Nil; l = cdr(l)) {
    const char* file = nullptr;
    const char* token = nullptr;
    const char* message = nullptr;
    int line = 0;
    // The locals are reset for each error, so no text or line carries over from the previous one.
    Parser_get_syntax_error(car(l), &file, &line, &token, &message);
    w.info.error_file = file;
    w.info.error_line = line;
    w.info.error_token = token;
    w.info.error_msg = message;
    emit(w, HDS_ERROR, HRC_STAGE_BOTH);
  }
  HrcDumper_dec_indent(dumper);
  w.info.list_is_empty = no_errors;
  emit(w, HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_END);
  HrcDumper_dec_indent(dumper);
  w.info.list_is_empty = no_errors;
  emit(w, HDS_COMPILER_INFO, HRC_STAGE_END);
}

// The order here is the order in the output. Defines and array defines are sent as two separate
// lists of the same category. Only constants are plain entries.
void module_symbols(Walk& w, Olist_ptr* lists) {
  Olist_ptr* l = lists;
  symbols(w, l[HRC_STATE_VARS], HRC_SYMBOL_STATE_VAR, false);
  symbols(w, l[HRC_INPUT_VARS], HRC_SYMBOL_INPUT_VAR, false);
  symbols(w, l[HRC_FROZEN_VARS], HRC_SYMBOL_FROZEN_VAR, false);
  symbols(w, l[HRC_DEFINES], HRC_SYMBOL_DEFINE, false);
  symbols(w, l[HRC_ARRAY_DEFINES], HRC_SYMBOL_DEFINE, false);
  symbols(w, l[HRC_FROZEN_FUNCTIONS], HRC_SYMBOL_FUNCTION, false);
  symbols(w, l[HRC_CONSTANTS], HRC_SYMBOL_CONSTANT, true);
}

void fairness(Walk& w, Olist_ptr* lists) {
  Olist_ptr* l = lists;
  // Both kinds share one surrounding list, which counts as empty only when neither has entries.
  // Justice holds single expressions, compassion holds pairs.
  const bool no_fairness = Olist_is_empty(l[HRC_JUSTICE]) && Olist_is_empty(l[HRC_COMPASSION]);
  w.info.list_is_empty = no_fairness;
  emit(w, HDS_LIST_FAIRNESS, HRC_STAGE_BEGIN);
  expressions(w, l[HRC_JUSTICE], HDS_JUSTICE);
  elements(w, l[HRC_COMPASSION], HDS_COMPASSION);
  w.info.list_is_empty = no_fairness;
  emit(w, HDS_LIST_FAIRNESS, HRC_STAGE_END);
}

}  // namespace hrc_dump

namespace {

using namespace hrc_dump;

// Problems and patterns: name on the right, body on the left.
void problems(Walk& w, Olist_ptr list, HrcDumperSnippet snippet) {
  Oiter it;
  OLIST_FOREACH(list, it) {
    node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
    w.info.n1 = cdr(entry);
    w.info.n2 = car(entry);
    w.info.last_in_list = Olist_iter_is_last(list, it);
    emit(w, snippet, HRC_STAGE_BOTH);
  }
}

// Writes one module completely, then its children that are not yet written. Children come after
// the closing snippet, so modules follow one another in the output and are not nested.
void dump_module(Walk& w, HrcNode_ptr n) {
  Olist_ptr* l = n->lists;
  node_ptr name = HrcNode_get_name(n);
  // The name is recorded before the descent, so deeper levels already see this module as written.
  insert_assoc(w.written, name, name);
  // The children in the order they were added; the copy goes on every
  // path, a reported error included.
  teld::Owned<Slist_destroy> held(Slist_copy_reversed(n->children));
  Slist_ptr children = held.get();

  // The dumper uses this node to tell the root from other modules when it writes the name.
  w.info.hrcNode = n;
  w.info.n1 = name;
  w.info.lineno = n->lineno;
  emit(w, HDS_MOD, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  emit(w, HDS_MOD_NAME, HRC_STAGE_BOTH);

  w.info.list_is_empty = Olist_is_empty(l[HRC_FORMAL_PARAMS]);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_BEGIN);
  elements(w, l[HRC_FORMAL_PARAMS], HDS_MOD_FORMAL_PARAM);
  w.info.list_is_empty = Olist_is_empty(l[HRC_FORMAL_PARAMS]);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_END);

  instances(w, children);

  module_symbols(w, l);

  // The four kinds of assignment share one list, so a single next assignment is enough to make it
  // non-empty.
  const bool no_assigns = Olist_is_empty(l[HRC_INIT_ASSIGNS]) && Olist_is_empty(l[HRC_INVAR_ASSIGNS]) &&
                          Olist_is_empty(l[HRC_NEXT_ASSIGNS]) && Olist_is_empty(l[HRC_URGENT_ASSIGNS]);
  w.info.list_is_empty = no_assigns;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  elements(w, l[HRC_INIT_ASSIGNS], HDS_ASSIGN_INIT);
  elements(w, l[HRC_INVAR_ASSIGNS], HDS_ASSIGN_INVAR);
  elements(w, l[HRC_NEXT_ASSIGNS], HDS_ASSIGN_NEXT);
  elements(w, l[HRC_URGENT_ASSIGNS], HDS_ASSIGN_URGENT);
  HrcDumper_dec_indent(w.dumper);
  w.info.list_is_empty = no_assigns;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_END);

  // The urgent expressions count here as well, since they are sent inside the same list.
  const bool no_constraints = Olist_is_empty(l[HRC_INIT_EXPRS]) && Olist_is_empty(l[HRC_INVAR_EXPRS]) &&
                              Olist_is_empty(l[HRC_TRANS_EXPRS]) && Olist_is_empty(l[HRC_URGENT_EXPRS]);
  w.info.list_is_empty = no_constraints;
  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_BEGIN);
  expressions(w, l[HRC_INIT_EXPRS], HDS_CONSTRAINT_INIT);
  expressions(w, l[HRC_INVAR_EXPRS], HDS_CONSTRAINT_INVAR);
  expressions(w, l[HRC_TRANS_EXPRS], HDS_CONSTRAINT_TRANS);
  expressions(w, l[HRC_URGENT_EXPRS], HDS_CONSTRAINT_URGENT);
  w.info.list_is_empty = no_constraints;
  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_END);

  fairness(w, l);

  // Predicates and mirrors are sent as pairs in one common list.
  const bool no_preds = Olist_is_empty(l[HRC_PREDICATES]) && Olist_is_empty(l[HRC_MIRRORS]);
  w.info.list_is_empty = no_preds;
  emit(w, HDS_LIST_PREDS_MIRRORS, HRC_STAGE_BEGIN);
  elements(w, l[HRC_PREDICATES], HDS_PREDICATE);
  elements(w, l[HRC_MIRRORS], HDS_MIRROR);
  w.info.list_is_empty = no_preds;
  emit(w, HDS_LIST_PREDS_MIRRORS, HRC_STAGE_END);

  // The problems and property definitions are written inside the list of
  // specifications: with them, the list is not empty.
  const bool no_specs = Olist_is_empty(l[HRC_CTL_PROPS]) && Olist_is_empty(l[HRC_LTL_PROPS]) &&
                        Olist_is_empty(l[HRC_PSL_PROPS]) && Olist_is_empty(l[HRC_INVAR_PROPS]) &&
                        Olist_is_empty(l[HRC_COMPUTE_PROPS]) && Olist_is_empty(l[HRC_PSYNTH_PROBLEMS]) &&
                        Olist_is_empty(l[HRC_KLTL_PROBLEMS]) && Olist_is_empty(l[HRC_PROPERTY_PATTERNS]);
  w.info.list_is_empty = no_specs;
  emit(w, HDS_LIST_SPECS, HRC_STAGE_BEGIN);
  properties(w, l[HRC_CTL_PROPS], HRC_PROP_CTL);
  properties(w, l[HRC_LTL_PROPS], HRC_PROP_LTL);
  properties(w, l[HRC_PSL_PROPS], HRC_PROP_PSL);
  properties(w, l[HRC_INVAR_PROPS], HRC_PROP_INVAR);
  properties(w, l[HRC_COMPUTE_PROPS], HRC_PROP_COMPUTE);
  problems(w, l[HRC_PSYNTH_PROBLEMS], HDS_PSYNTH_PROBLEM);
  problems(w, l[HRC_KLTL_PROBLEMS], HDS_KLTL_PROBLEM);
  problems(w, l[HRC_PROPERTY_PATTERNS], HDS_PROPERTY_PATTERN);
  w.info.list_is_empty = no_specs;
  emit(w, HDS_LIST_SPECS, HRC_STAGE_END);

  // The lists above have overwritten n1, so the module's own values are restored for the closing
  // snippet to match the opening one.
  w.info.hrcNode = n;
  w.info.n1 = name;
  w.info.lineno = n->lineno;
  HrcDumper_dec_indent(w.dumper);
  emit(w, HDS_MOD, HRC_STAGE_END);

  Siter it;
  SLIST_FOREACH(children, it) {
    HrcNode_ptr child = static_cast<HrcNode_ptr>(Siter_element(it));
    // If main has instances a and b of module counter, the first visit writes counter and the
    // second finds its name and skips it. The first node met with a name thus supplies the
    // module's contents.
    if (find_assoc(w.written, HrcNode_get_name(child)) == nullptr) dump_module(w, child);
  }
}

}  // namespace

// A null root is allowed: the document frame and the syntax errors are still sent, with the module
// list marked empty.
void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper) {
  Walk w{dumper, {}, new_assoc()};
  // The map goes on every path, a reported error included.
  teld::Owned<free_assoc> release(w.written);

  w.info.hrcNode = root;
  emit(w, HDS_HRC_TOP, HRC_STAGE_BEGIN);
  w.info.list_is_empty = root == nullptr;
  emit(w, HDS_LIST_MODS, HRC_STAGE_BEGIN);
  if (root != nullptr) dump_module(w, root);
  w.info.list_is_empty = root == nullptr;
  emit(w, HDS_LIST_MODS, HRC_STAGE_END);

  // Sent before the closing top snippet, so the errors lie inside the document.
  compiler_info(w);

  emit(w, HDS_HRC_TOP, HRC_STAGE_END);
}
