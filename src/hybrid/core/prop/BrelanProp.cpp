// Hybrid properties and their view of the problem database.
#include "hybrid/core/prop/BrelanProp.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb_private.h"
#include "checker/core/prob/prop/Prop_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "kit/Owned.h"

// Extends the core's property and database accessor by embedding their structs and replacing their
// function pointers, so that core code working on the base types reaches the hybrid versions.
// Property text gets a keyword and a terminator, is parsed into a formula, type-checked and then
// handed to the problem database, which owns the property from there on. The accessor lives in the
// environment between BrelanProp_init and BrelanProp_quit.
struct BrelanProp_TAG {
  // Has to stay the first member: the casts between the core and hybrid types reinterpret the same
  // address.
  Prop_TAG parent;
  // The model the property refers to; not owned, null at creation.
  void* model;
};

// Adds no data of its own, only its own functions; here too the parent must come first for the
// casts.
struct BrelanPropDbAccessor_TAG {
  PropDbAccessor_TAG parent;
};

namespace {

void brelan_prop_finalize(Object_ptr object, void* arg);
Object_ptr brelan_prop_copy(const Object_ptr object);

const char* brelan_prop_get_type_as_string(const Prop_ptr self) { return BrelanPropType_to_string(self->type); }

void brelan_prop_verify(Prop_ptr self) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(Prop_get_env(self)),
                          "brelan_prop_verify: Pure virtual method not implemented\n");
}

// Runs after the core has set up its part, in creation and in copying alike, so that these
// pointers are the ones that remain.
void brelan_prop_set_operations(BrelanProp_ptr self) {
  OBJECT(self)->finalize = brelan_prop_finalize;
  OBJECT(self)->copy = brelan_prop_copy;
  PROP(self)->get_type_as_string = brelan_prop_get_type_as_string;
  PROP(self)->verify = brelan_prop_verify;
}

void brelan_prop_init(BrelanProp_ptr self, MarvoEnv_ptr env) {
  prop_init(PROP(self), env);
  self->model = nullptr;
  brelan_prop_set_operations(self);
}

// Releases the core part before the memory that holds it. The model is merely forgotten, because
// the property does not own it.
void brelan_prop_finalize(Object_ptr object, void*) {
  BrelanProp_ptr self = BRELAN_PROP(object);
  self->model = nullptr;
  prop_deinit(PROP(self));
  MMfree(self);
}

// The memory comes raw from MMalloc, so a field added to the struct must be set here as well as in
// brelan_prop_init. Original and copy point to the same model.
Object_ptr brelan_prop_copy(const Object_ptr object) {
  auto* copy = static_cast<BrelanProp_ptr>(MMalloc(sizeof(BrelanProp_TAG)));
  prop_copy_aux(PROP(object), PROP(copy));
  copy->model = BRELAN_PROP(object)->model;
  brelan_prop_set_operations(copy);
  return OBJECT(copy);
}

// The kinds whose text is read as a formula. Prop_CompId has a parsing prefix too but is refused
// by the callers.
bool parsed_kind(PropType kind) { return kind == Prop_Ltl || kind == Prop_Invar || kind == Prop_HybridLtl; }

// The formula of a property text, or null after "Parsing error: ...".
node_ptr parse_formula(MarvoEnv_ptr env, const char* text, PropType kind, const char* suffix) {
  // The reader writes the tree only on success, so it starts as null. For an invariant "x > 0"
  // with suffix ";" the reader parses "SIMPWFF x > 0;".
  node_ptr tree = Nil;
  if (BrelanParser_ReadCmdFromString(env, text, BrelanPropType_to_parsing_string(kind), suffix, &tree) != 0 ||
      tree == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected an \"%s\" expression.\n",
                          BrelanPropType_to_string(kind));
    return Nil;
  }
  // The parsed tree is the command node; the formula is its first child.
  return car(tree);
}

// The refusals of the kinds that are not parsed from text.
void refuse_compid(StreamMgr_ptr streams) {
  StreamMgr_print_error(streams,
                        "Required to parse a property of Prop_CompId. Use PropDbAccessor_prop_parse_name instead\n");
}
void refuse_unsupported(StreamMgr_ptr streams) {
  StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
}

MarvoEnv_ptr accessor_env(PropDbAccessor_ptr self) { return ENV_OBJ_GET_ENV(self); }

// The format must take a string and then an integer. Level 3 logs from verbosity 4 upwards;
// without options nothing is logged.
void log_above(MarvoEnv_ptr env, int level, const char* fmt, const char* kind, int index) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opts == nullptr || !opt_verbose_level_gt(opts, level)) return;
  Logger_log(MarvoEnv_get_logger(env), fmt, kind, index);
}

int brelan_prop_db_accessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula,
                                                PropType kind) {
  MarvoEnv_ptr env = accessor_env(self);
  // The partial property goes on every path that does not add it, a fatal
  // report of the type check included.
  teld::Owned<BrelanProp_destroy> pending(BrelanProp_create_partial(env, formula, kind));
  if (TypeChecker_is_specification_wellformed(SymbTable_get_type_checker(st), formula)) {
    // Taken before the add: with 4 problems stored, the new property gets index 4. The size counts
    // the whole problem database, not just hybrid properties.
    const int index = ProblemDb_get_size(ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(self)));
    const char* name = BrelanPropType_to_string(kind);
    log_above(env, 3, "Attempting to add %s property (index %d) to property list.\n", name, index);
    // release() ends the local ownership as the database takes over, so leaving the scope does not
    // destroy the property.
    PropDbAccessor_add(self, PROP(pending.release()));
    log_above(env, 3, "%s property (index %d) successfully added to property list.\n", name, index);
    return index;
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "ERROR: Property \"");
  // The rejected property is still owned by pending here, so it can be printed and is destroyed on
  // return.
  Prop_print(PROP(pending.get()), StreamMgr_get_error_ostream(streams),
             get_prop_print_method(MarvoEnv_get_opts_handler(env)));
  // The leading backspace moves back over the last character printed before the closing quote.
  StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
  return -1;
}

void brelan_prop_db_accessor_verify_all(PropDbAccessor_ptr self) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(accessor_env(self)),
                          "brelan_prop_db_accessor_verify_all: Pure virtual method not implemented\n");
}

void brelan_prop_db_accessor_finalize(Object_ptr object, void*) {
  prop_db_accessor_deinit(PROP_DB_ACCESSOR(object));
  MMfree(object);
}

// The mask of hybrid properties: the first accessor of a database takes a
// new tag bit joined to the core properties' mask, later ones reuse it.
int64_t brelan_prop_tags(ProblemDb_ptr db) {
  if (ProblemDb_tag_name_exists(db, BRELAN_PROP_DB_TAGS_NAME)) return ProblemDb_get_tags(db, BRELAN_PROP_DB_TAGS_NAME);
  // A new bit 16 joined to a core mask of 4 gives 20, for example.
  const int64_t mask = ProblemDb_new_tag(db) | ProblemDb_get_tags(db, PROP_DB_TAGS_NAME);
  // Storing the mask under the name is what makes the next accessor of this database take the
  // early return instead of using up another bit.
  ProblemDb_set_tags(db, BRELAN_PROP_DB_TAGS_NAME, mask);
  return mask;
}

}  // namespace

// ---- Package ----------------------------------------------------------------------------

void BrelanProp_init(MarvoEnv_ptr env) {
  auto* db = MarvoEnv_get_problem_db(env);
  // The problem database must already be in the environment. The environment holds the accessor
  // until BrelanProp_quit.
  MarvoEnv_set_value(env, BRELAN_ENV_PROP_DB, BrelanPropDbAccessor_create(db));
}

BrelanPropDbAccessor_ptr BrelanProp_get_db_accessor(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, BRELAN_ENV_PROP_DB)) return nullptr;
  return static_cast<BrelanPropDbAccessor_ptr>(MarvoEnv_get_value(env, BRELAN_ENV_PROP_DB));
}

void BrelanProp_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, BRELAN_ENV_PROP_DB)) return;
  // Removed from the environment before it is destroyed, so no stale pointer stays behind under
  // the key; a second quit finds nothing and returns.
  BrelanPropDbAccessor_destroy(static_cast<BrelanPropDbAccessor_ptr>(MarvoEnv_remove_value(env, BRELAN_ENV_PROP_DB)));
}

// ---- Properties -------------------------------------------------------------------------

BrelanProp_ptr BrelanProp_create(MarvoEnv_ptr env) {
  auto* self = static_cast<BrelanProp_ptr>(MMalloc(sizeof(BrelanProp_TAG)));
  brelan_prop_init(self, env);
  return self;
}

// The formula node is stored as given, not copied. Index -1 marks a property that is in no
// database yet.
BrelanProp_ptr BrelanProp_create_partial(MarvoEnv_ptr env, node_ptr formula, PropType kind) {
  BrelanProp_ptr self = BrelanProp_create(env);
  Prop_set_index(PROP(self), -1);
  Prop_set_status(PROP(self), Prop_Unchecked);
  PROP(self)->prop = formula;
  PROP(self)->type = kind;
  return self;
}

// Does no type check and adds nothing to a database; the caller owns the result. Index and status
// stay as prop_init leaves them.
BrelanProp_ptr BrelanProp_create_from_string(MarvoEnv_ptr env, const char* text, PropType kind) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (parsed_kind(kind)) {
    node_ptr formula = parse_formula(env, text, kind, ";\n");
    if (formula == Nil) return nullptr;
    BrelanProp_ptr self = BrelanProp_create(env);
    PROP(self)->prop = formula;
    PROP(self)->type = kind;
    return self;
  }
  // Prop_NoType and Prop_CompId end as program faults after their message, while other unsupported
  // kinds return null.
  if (kind == Prop_NoType) {
    StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
    error_unreachable_code();
  }
  if (kind == Prop_CompId) {
    refuse_compid(streams);
    error_unreachable_code();
  }
  refuse_unsupported(streams);
  return nullptr;
}

void BrelanProp_destroy(BrelanProp_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BrelanProp_set_model(BrelanProp_ptr self, void* model) { self->model = model; }

void* BrelanProp_get_model(const BrelanProp_ptr self) { return self->model; }

const char* BrelanPropType_to_string(PropType kind) {
  // Switches on the integer because the hybrid kind, 109, is not one of the core's enumerators.
  switch (static_cast<int>(kind)) {
    case Prop_NoType:
      return "NoType";
    case Prop_Ltl:
      return "LTL";
    case Prop_Invar:
      return "Invar";
    case Prop_CompId:
      error_unreachable_code_msg("COMPID unhandled!");
    case 109:
      return "HRELTLSPEC";
    default:
      error_unreachable_code();
  }
}

const char* BrelanPropType_to_parsing_string(PropType kind) {
  // The trailing blank of each prefix keeps the keyword apart from the text: "LTLWFF " and "G p"
  // give "LTLWFF G p".
  switch (static_cast<int>(kind)) {
    case Prop_NoType:
      return "";
    case Prop_Ltl:
      return "LTLWFF ";
    case Prop_Invar:
      return "SIMPWFF ";
    case Prop_CompId:
      return "COMPID ";
    case 109:
      return "HRELTLWFF ";
    default:
      error_unreachable_code();
  }
}

// ---- The database view --------------------------------------------------------------------

BrelanPropDbAccessor_ptr BrelanPropDbAccessor_create(ProblemDb_ptr db) {
  auto* self = static_cast<BrelanPropDbAccessor_ptr>(MMalloc(sizeof(BrelanPropDbAccessor_TAG)));
  // The core's initialisation comes first, then the hybrid functions replace the ones it set.
  prop_db_accessor_init(PROP_DB_ACCESSOR(self), db, brelan_prop_tags(db));
  OBJECT(self)->finalize = brelan_prop_db_accessor_finalize;
  PROP_DB_ACCESSOR(self)->prop_create_and_add = brelan_prop_db_accessor_prop_create_and_add;
  PROP_DB_ACCESSOR(self)->verify_all = brelan_prop_db_accessor_verify_all;
  return self;
}

void BrelanPropDbAccessor_destroy(BrelanPropDbAccessor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int BrelanPropDbAccessor_prop_parse_and_add(BrelanPropDbAccessor_ptr self, SymbTable_ptr st, const char* text,
                                            PropType kind, node_ptr name) {
  MarvoEnv_ptr env = accessor_env(PROP_DB_ACCESSOR(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (parsed_kind(kind)) {
    node_ptr formula = parse_formula(env, text, kind, ";");
    if (formula == Nil) return -1;
    // Goes through the accessor's function pointer, so the hybrid version does the type check and
    // the add.
    const int index = PropDbAccessor_prop_create_and_add(PROP_DB_ACCESSOR(self), st, formula, kind);
    // The name is set only once the property is in the database, where it is found by its index; a
    // rejected one has already been destroyed.
    if (index != -1 && name != Nil) {
      Prop_set_name(PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(self), index), name);
    }
    return index;
  }
  // Unlike BrelanProp_create_from_string, a refused kind is never a program fault here: it gets
  // its message and -1.
  if (kind == Prop_CompId) {
    refuse_compid(streams);
  } else {
    refuse_unsupported(streams);
  }
  return -1;
}
