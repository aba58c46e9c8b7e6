// Observables and the observables file.
#include "safety/core/diag/diagObservable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagUtils.h"

namespace {

// A cost: decimal digits only, from 1 to INT_MAX.
bool read_cost(const char* text, int* cost) {
  if (*text == '\0') return false;
  long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps value at or below INT_MAX before the next multiplication, so
    // a digit string of any length cannot overflow the long long. For 2147483648 the tenth digit
    // takes value past the limit and the function returns false there.
    if (value > INT_MAX) return false;
  }
  // Zero is refused in any spelling, 0 or 000, while leading zeros before another digit are
  // harmless: 007 reads as 7.
  if (value < 1) return false;
  *cost = static_cast<int>(value);
  return true;
}

// Head and tail pass through "%s", so a percent sign in either is printed and not read as a
// format. The name goes through the wff printer, which "%N" needs.
void print_piece(MarvoEnv_ptr env, const char* head, node_ptr name, const char* tail) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "%s", head);
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", name);
  StreamMgr_print_error(streams, "%s", tail);
}

}  // namespace

// Works on its own copy, because trim needs a writable buffer and the file reader still quotes the
// untouched line in its message. Every refusal comes before the allocation, so a null return
// leaves nothing to release. The line "a.b 3" gives the name a.b, cost 3 and the activation name
// diaguse_a_b.
Diag_Observable_ptr Diag_Observable_create(MarvoEnv_ptr env, const char* line) {
  std::string text(line);
  char* trimmed = trim(text.data());
  std::string name_text = trimmed;
  // Stays 1 for a line that holds a name alone.
  int cost = 1;
  // The first space ends the name and the whole rest must be the cost. "a 3 4" is therefore
  // refused, as the inner space is no digit.
  if (const char* blank = std::strchr(trimmed, ' '); blank != nullptr) {
    name_text.assign(trimmed, static_cast<std::size_t>(blank - trimmed));
    std::string cost_text(blank + 1);
    if (!read_cost(trim(cost_text.data()), &cost)) return nullptr;
  }
  // "diaguse_" and the name text must fit the activation buffer with its
  // terminating NUL.
  if (name_text.size() + std::strlen(DIAG_ACTIVATION_PREFIX) + 1 > DIAG_ACTIVATION_BUFFER_SIZE) return nullptr;
  node_ptr name = build_dot_name_from_string(env, name_text.c_str());
  // A name that already carries a twin tag is refused, since both tags are attached to this same
  // name below.
  if (name == Nil || get_twin_tag(name) != Nil) return nullptr;

  std::string activation = DIAG_ACTIVATION_PREFIX + name_text;
  for (char& c : activation) {
    if (c == '.') c = '_';
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto* self = static_cast<Diag_Observable_ptr>(MMalloc(sizeof(Diag_Observable_TAG)));
  self->name = name;
  // The struct needs a copy of its own, because name_text ends with this call;
  // Diag_Observable_destroy frees it.
  self->name_string = util_strsav(name_text.c_str());
  self->twinL_name = attach_twin_tag(nodes, name, sym_intern(env, DIAG_TWIN_L));
  self->twinR_name = attach_twin_tag(nodes, name, sym_intern(env, DIAG_TWIN_R));
  self->activation_name = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(env, activation.c_str()));
  self->cost = cost;
  return self;
}

// Frees the name string and the struct only. The node fields were obtained through the
// environment's node and symbol helpers and are not released here.
void Diag_Observable_destroy(Diag_Observable_ptr self) {
  if (self == nullptr) return;
  MMfree(self->name_string);
  MMfree(self);
}

node_ptr Diag_Observable_get_name(const Diag_Observable_ptr self) { return self->name; }
const char* Diag_Observable_get_name_string(const Diag_Observable_ptr self) { return self->name_string; }
node_ptr Diag_Observable_get_twinL_name(const Diag_Observable_ptr self) { return self->twinL_name; }
node_ptr Diag_Observable_get_twinR_name(const Diag_Observable_ptr self) { return self->twinR_name; }
node_ptr Diag_Observable_get_activation_name(const Diag_Observable_ptr self) { return self->activation_name; }
int Diag_Observable_get_cost(const Diag_Observable_ptr self) { return self->cost; }

// Stops at the first failed test, so one observable gives one reason. Declaration is tested first,
// which means the later queries on the left name concern a symbol known to the table.
bool Diag_Observable_is_valid(const Diag_Observable_ptr self, MarvoEnv_ptr env, SymbTable_ptr st) {
  if (!SymbTable_is_symbol_declared(st, self->twinL_name) || !SymbTable_is_symbol_declared(st, self->twinR_name)) {
    print_piece(env, "Error: Observable not found in model (", self->name, ").\n");
    return false;
  }
  // Only a define can reach an input through its body, so only defines have their dependencies
  // computed. An input variable named directly skips this block and is not refused by it.
  if (SymbTable_is_symbol_define(st, self->twinL_name)) {
    Set_t deps = Formula_GetDependencies(st, self->twinL_name, Nil);
    bool on_input = false;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)))) on_input = true;
    }
    // Released before the branch, so that the refusal and the pass both give the set back.
    Set_ReleaseSet(deps);
    if (on_input) {
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%s%N/",
                             "Error: DEFINEs depending on input variables (", self->twinL_name);
      print_piece(env, "", self->name, ") are not supported as observables.\n");
      return false;
    }
  }
  if (SymbTable_is_symbol_frozen_var(st, self->twinL_name)) {
    print_piece(env, "Error: FROZENVARs (", self->name,
                ") are not supported as observables, as they don't affect the observability of the system.\n");
    return false;
  }
  return true;
}

// The tag is stripped before comparing, so a name from either copy or the plain name finds the
// same observable. When a parsed file holds a name twice, the later line is found, because the
// list is in reverse file order.
Diag_Observable_ptr get_observable_by_name(MarvoEnv_ptr env, Slist_ptr observables, node_ptr name) {
  if (observables == nullptr || name == Nil) return nullptr;
  node_ptr plain = strip_twin_tag(MarvoEnv_get_node_mgr(env), name);
  for (Siter it = Slist_first(observables); !Siter_is_end(it); it = Siter_next(it)) {
    auto* o = static_cast<Diag_Observable_ptr>(Siter_element(it));
    if (sym_names_are_equal(env, o->name, plain) || sym_names_are_equal(env, o->activation_name, plain)) return o;
  }
  return nullptr;
}

// Accepts whatever the lookup does, activation names included; a null list or a Nil name gives
// false.
bool symb_is_observable(MarvoEnv_ptr env, Slist_ptr observables, node_ptr name) {
  return get_observable_by_name(env, observables, name) != nullptr;
}

// The -1 tells a missing list from an empty one, whose total is 0.
int get_total_observables_cost(MarvoEnv_ptr env) {
  auto* params = static_cast<Diag_TwinPlantParams_ptr>(MarvoEnv_get_value(env, DIAG_TWIN_PLANT_PARAMS_KEY));
  if (params == nullptr || params->observables == nullptr) return -1;
  // Two costs of 2147483647 already pass the int range, so the sum is kept in a wider type until
  // the end.
  long long total = 0;
  for (Siter it = Slist_first(params->observables); !Siter_is_end(it); it = Siter_next(it)) {
    total += static_cast<Diag_Observable_ptr>(Siter_element(it))->cost;
  }
  // Costs are each at most INT_MAX; a sum past it is held there.
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// Each element leaves the list before it is destroyed, and the list itself goes last.
void Diag_Observable_destroy_list(Slist_ptr observables) {
  if (observables == nullptr) return;
  while (!Slist_is_empty(observables))
    Diag_Observable_destroy(static_cast<Diag_Observable_ptr>(Slist_pop(observables)));
  Slist_destroy(observables);
}

// On success the caller owns the list and its observables. On failure nothing is handed out, and
// the file is closed on both paths.
Slist_ptr Diag_parseObservablesFile(MarvoEnv_ptr env, const char* path, bool check) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Error: Couldn't read observables file.\n");
    return nullptr;
  }
  // With the hierarchy not yet flattened, lines are checked for their format only, even when check
  // is set.
  const bool validate = check && cmp_struct_get_flatten_hrc(cmps);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  Slist_ptr observables = Slist_create();
  int number = 0;
  // The callback prints its own message before it returns false, so only read errors and overlong
  // lines still need one after the loop.
  const DiagLinesStatus status = diag_for_each_line(file, &number, [&](char* text, int line) {
    Diag_Observable_ptr o = Diag_Observable_create(env, text);
    if (o == nullptr) {
      StreamMgr_print_error(streams, "Error: Line #%d in observables file has an invalid format. Aborting parsing.\n",
                            line);
      StreamMgr_print_error(streams, "'%s'\n", text);
      return false;
    }
    // Pushed before validation, so an observable that turns out invalid is already in the list and
    // is released with the others.
    Slist_push(observables, o);
    if (validate && !Diag_Observable_is_valid(o, env, st)) {
      StreamMgr_print_error(streams, "Invalid observable at line %d.\n", line);
      return false;
    }
    return true;
  });
  if (status == DIAG_LINES_READ_ERROR) {
    StreamMgr_print_error(streams, "An error occurred while reading the observable variables from disk.\n");
  } else if (status == DIAG_LINES_TOO_LONG) {
    StreamMgr_print_error(streams, "Error in observables file file at line %d (line length exceeded).\n", number);
  }
  const bool failed = status != DIAG_LINES_DONE;
  if (failed) {
    std::fclose(file);
    Diag_Observable_destroy_list(observables);
    return nullptr;
  }
  // All lines have been read by now, so a failing close does not spoil the result; it is mentioned
  // only above verbosity 3.
  if (std::fclose(file) != 0 && opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3)) {
    StreamMgr_print_error(streams,
                          "Warning: Observables file could not be closed after reading it. Continuing anyway.\n");
  }
  return observables;
}
