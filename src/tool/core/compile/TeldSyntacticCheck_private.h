// The pieces the static checks of specifications share: reports, working
// tables and sets, symbol helpers and the walk that follows DEFINE bodies.
#ifndef TELD_TOOL_CORE_COMPILE_TELDSYNTACTICCHECK_PRIVATE_H
#define TELD_TOOL_CORE_COMPILE_TELDSYNTACTICCHECK_PRIVATE_H

#include <cstdarg>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"

// ---- Reports ------------------------------------------------------------------------------

inline node_ptr tsc_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// A note: printed on the error stream whatever the options say.
inline void tsc_note(MarvoEnv_ptr env, const char* fmt, ...) {
  auto* streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr err = StreamMgr_get_error_ostream(streams);
  OStream_reset_indent_size(err);
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(err, MarvoEnv_get_wff_printer(env), fmt, args);
  va_end(args);
  OStream_flush(err);
}

// An error: printed, with the file being read, then the running operation
// ends.
template <typename... Args>
[[noreturn]] void tsc_error(MarvoEnv_ptr env, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, false, Teld_located_format(env, fmt, 0).c_str(), args...);
  // Teld_warning_or_error_message ends the operation for an error; the
  // exit here only tells the compiler so.
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

template <typename... Args>
void tsc_warning(MarvoEnv_ptr env, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, true, fmt, args...);
}

inline bool tsc_option(MarvoEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
}

// ---- Tables -----------------------------------------------------------------------------------

struct TscSet {
  Set_t set = Set_MakeEmpty();
  ~TscSet() { Set_ReleaseSet(set); }
};

// The entries of a table in its own order, so that a report thrown from
// a check never crosses the table's walk.
inline std::vector<std::pair<node_ptr, node_ptr>> tsc_entries(hash_ptr table) {
  return assoc_entries<node_ptr, node_ptr>(table);
}

// The component types in the order of the specification's table.
inline std::vector<TeldComponent_ptr> tsc_table_components(TeldSpec_ptr spec) {
  std::vector<TeldComponent_ptr> out;
  for (const auto& [name, value] : tsc_entries(TeldSpec_get_component_assoc(spec))) {
    out.push_back(reinterpret_cast<TeldComponent_ptr>(value));
  }
  return out;
}

// The components in file order.
inline std::vector<TeldComponent_ptr> tsc_list_components(TeldSpec_ptr spec) {
  std::vector<TeldComponent_ptr> out;
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) out.push_back(TeldSpecIter_get_element(it));
  TeldSpecIter_destroy(it);
  return out;
}

template <typename T>
std::vector<T> tsc_olist(Olist_ptr list) {
  std::vector<T> out;
  for (T element : Olist_range<T>(list)) out.push_back(element);
  return out;
}

// ---- Symbols ------------------------------------------------------------------------------------

inline bool tsc_is_symbol(node_ptr n) {
  return n != Nil && (node_get_type(n) == ATOM || node_get_type(n) == DOT || node_get_type(n) == ARRAY);
}

// The first instance level of a context: a in a.b.p.
inline node_ptr tsc_first_instance(node_ptr context) {
  while (context != Nil && node_get_type(context) == DOT && car(context) != Nil) context = car(context);
  if (context != Nil && node_get_type(context) == DOT) return cdr(context);
  return context;
}

inline node_ptr tsc_resolve(TeldComponent_ptr comp, node_ptr sym) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), sym, Nil);
  return ResolveSymbol_get_resolved_name(rs);
}

// DEFINE bodies met on the current path of a walk that follows them: one
// met again is a definition through itself, which would make the walk go
// on for ever.
struct TscDefinePath {
  std::vector<node_ptr> open;            // the defines entered, innermost last
  std::unordered_set<node_ptr> entered;  // the same, to look one up at once on a long chain
  node_ptr enter(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr sym) {
    node_ptr resolved = tsc_resolve(comp, sym);
    if (!entered.insert(resolved).second) tsc_error(env, "Error: DEFINE %N is recursively defined\n", resolved);
    open.push_back(resolved);
    return TeldComponent_get_define_body(comp, sym);
  }
  void leave() {
    entered.erase(open.back());
    open.pop_back();
  }
};

inline bool tsc_is_define(TeldComponent_ptr comp, node_ptr n) {
  return tsc_is_symbol(n) && TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_define(comp, n);
}

// What discrete time takes instead of a bound that is not two integer
// constants.
inline std::string tsc_unbounded_in_discrete_time(MarvoEnv_ptr env, node_ptr op) {
  std::string text = "the bound of '";
  text += TeldNode_sprint(env, op);
  text +=
      "' is not two integer constants: discrete time takes bounds [a, b] of steps (for F [a, inf] f, write a X "
      "before F f: X X F f for a = 2); the timed domain (-teld-timed) takes lengths of time";
  return text;
}

// The line a report about a formula at line tells: a formula of the
// command line is its one line, and the nodes made of it carry the line of
// the reader last run.
inline int tsc_report_line(MarvoEnv_ptr env, int line) {
  const char* given = get_input_file(OptsHandler_get_instance(env));
  return given != nullptr && std::string(given) == "<command-line>" ? 1 : line;
}

// ---- Discrete steps ------------------------------------------------------------------------

// How the step counts read a formula written in comp (Compile_StepsReader):
// its bounds through comp's DEFINEs, and each DEFINE it names as its body.
Compile_StepsReader tsc_steps_reader(TeldComponent_ptr comp);
// The line a formula's steps are told at: its own, else that of its first
// bounded operator.
int tsc_steps_line(TeldComponent_ptr comp, node_ptr expr);
// In discrete time a formula that takes more steps than the engines answer
// in reasonable time (Compile_kMaxDiscreteSteps) is refused at its line,
// before any is made.
void tsc_check_formula_steps(TeldComponent_ptr comp, node_ptr expr);

// The formula a name of a named assertion stands for in comp (Nil for
// none) and the component type that declares it (*owner).
node_ptr tsc_prop_ltlspec(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name, TeldComponent_ptr* owner);
// A formula of validation property prop of comp, then the formulas its
// references name (the parts of contracts, named assertions), each with the
// component type that wrote it; the references are those the property's
// check (TeldSyntacticCheck_check_property) took.
std::vector<std::pair<TeldComponent_ptr, node_ptr>> tsc_property_formulas(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                                                          node_ptr formula, node_ptr prop,
                                                                          bool accept_declared);

// The parameter assumptions of a component name only its parameters.
void tsc_check_parameter_assumptions(TeldComponent_ptr comp);

// The three steps of a refining reference; the parametric variant accepts
// parametric contracts wherever a contract is accepted, and a one-level
// context naming a parametric sub-component without looking further.
void tsc_check_refinedby_reference(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr reference, bool parametric);

#endif
