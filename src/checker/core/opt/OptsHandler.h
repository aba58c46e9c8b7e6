// OptsHandler: the typed registry of named options (generic, user,
// integer, enumerated and boolean). Every option keeps its value as text;
// a check function validates each new text, a get function turns the
// text into the option's value word, and triggers attached to an option
// are told of every set, reset and read (and may veto a set or a reset).
//
// -9999 (OPTS_VALUE_ERROR) is the registry's error value. Integer options
// never hold it: the integer check refuses "-9999" and the empty text.
#ifndef TELD_CHECKER_CORE_OPT_OPTSHANDLER_H
#define TELD_CHECKER_CORE_OPT_OPTSHANDLER_H

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/fwd.h"

typedef void* Option_ptr;

#define OPTS_ERROR_CODE (-9999)
#define OPTS_VALUE_ERROR (reinterpret_cast<Option_ptr>(static_cast<intptr_t>(OPTS_ERROR_CODE)))

typedef enum Option_Type_TAG {
  GENERIC_OPTION = 0,
  USER_OPTION = 1,
  INTEGER_OPTION = 2,
  ENUM_OPTION = 3,
  BOOL_OPTION = 4
} Option_Type;

typedef enum Trigger_Action_TAG { ACTION_SET = 0, ACTION_RESET = 1, ACTION_GET = 2 } Trigger_Action;

// (registry, text, value list or user data): true when the text is valid.
typedef bool (*Opts_CheckFnType)(OptsHandler_ptr opts, const char* value, void* arg);
// (registry, text, value list or user data): the option's value word.
typedef Option_ptr (*Opts_ReturnFnType)(OptsHandler_ptr opts, const char* value, void* arg);
// (registry, option name, value text, action, user data): false vetoes a
// set or a reset; ignored for a read.
typedef bool (*Opts_TriggerFnType)(OptsHandler_ptr opts, const char* name, const char* value, Trigger_Action action,
                                   void* arg);

// One (name, code) pair of an enumerated option's registration array.
typedef struct Opts_EnumRec_TAG {
  const char* v;
  int e;
} Opts_EnumRec;

#define OPTS_TRUE_VALUE "1"
#define OPTS_FALSE_VALUE "0"

// ---- Creation -------------------------------------------------------------
OptsHandler_ptr OptsHandler_create();
void OptsHandler_destroy(OptsHandler_ptr self);

// ---- Registration (false, with nothing changed, for a known name) ----------
bool OptsHandler_register_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                 Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public, Option_Type type,
                                 void* arg);
bool OptsHandler_register_generic_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                         bool is_public);
bool OptsHandler_register_user_option(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_register_int_option(OptsHandler_ptr self, const char* name, int default_value, bool is_public);
// The allowed values are listed from the last pair of the array to the first.
bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                      const Opts_EnumRec pairs[], int count, bool is_public);
bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char* name, bool default_value, bool is_public);
bool OptsHandler_unregister_option(OptsHandler_ptr self, const char* name);

// ---- Queries (false for an unknown name) -----------------------------------
bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_option_public(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_user_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_bool_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_int_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_enum_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_generic_option(OptsHandler_ptr self, const char* name);

// A new array (free) of fresh copies (free) of the allowed names, in list
// order; an empty array and 0 for an option without value list.
void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char* name, char*** values, int* num_values);
// The allowed names as a cons list of atoms, in list order.
node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self, MarvoEnv_ptr env, const char* name,
                                                    int* num_values);

// ---- Changing values (true when the new value was stored) ------------------
bool OptsHandler_set_option_value(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char* name, int value);
// No check; works on an option of any type.
bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char* name, bool value);
// The triggers see the value before the reset.
bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char* name);

// ---- Reading values (every read runs the triggers with ACTION_GET) ---------
// OPTS_VALUE_ERROR for an unknown name; null when the option has no value.
Option_ptr OptsHandler_get_option_value(OptsHandler_ptr self, const char* name);
Option_ptr OptsHandler_get_option_default_value(OptsHandler_ptr self, const char* name);
// Fresh copies (free); "NULL" when there is no text.
char* OptsHandler_get_string_representation_option_value(OptsHandler_ptr self, const char* name);
char* OptsHandler_get_string_representation_option_default_value(OptsHandler_ptr self, const char* name);
// The typed reads end the process (status 4) for an unknown name and for a
// value that the option's get function cannot convert.
char* OptsHandler_get_string_option_value(OptsHandler_ptr self, const char* name);
char* OptsHandler_get_string_option_default_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_int_option_default_value(OptsHandler_ptr self, const char* name);
bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char* name);
bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self, const char* name);

// ---- Triggers ---------------------------------------------------------------
// The newest trigger runs first.
bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char* name, Opts_TriggerFnType trigger, void* arg);
bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char* name, Opts_TriggerFnType trigger);

// ---- Enumeration and listing -------------------------------------------------
// One walk at a time; each step gives the name and the current value text
// (no triggers run) and returns false at the end.
void Opts_Gen_init(OptsHandler_ptr self);
bool Opts_Gen_next(OptsHandler_ptr self, char** name, char** value);
void Opts_Gen_deinit(OptsHandler_ptr self);

#define OPTS_FOREACH_OPTION(self, name, value) \
  for (Opts_Gen_init(self); Opts_Gen_next(self, name, value) || (Opts_Gen_deinit(self), false);)

// Names in case-insensitive order with their values aligned in one column.
void OptsHandler_print_all_options(OptsHandler_ptr self, std::FILE* file, bool print_private);
// Registers in `dest` the options of `src` it lacks and gives every option
// of dest the value text of src (through dest's check and triggers; a
// refusal is ignored).
void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dest);
// A test description for the "set" or "unset" command.
void OptsHandler_generate_test(OptsHandler_ptr self, std::FILE* file, bool unset);

#endif
