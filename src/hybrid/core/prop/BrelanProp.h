// Properties of hybrid models: BrelanProp, a Prop with the model it refers
// to, and BrelanPropDbAccessor, the view of the problem database that holds
// them (tag "_tags_brelan_prop", joined to the core properties' tags so that
// the core's property views see them too). The hybrid layer keeps one
// accessor per environment under "brelan_env_prop_db".
#ifndef TELD_HYBRID_CORE_PROP_BRELANPROP_H
#define TELD_HYBRID_CORE_PROP_BRELANPROP_H

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"

// The kind of hybrid LTL properties, beside the core's PropType values.
#define Prop_HybridLtl (static_cast<PropType>(109))

#define BRELAN_PROP_DB_TAGS_NAME "_tags_brelan_prop"
#define BRELAN_ENV_PROP_DB "brelan_env_prop_db"

typedef struct BrelanProp_TAG* BrelanProp_ptr;
typedef struct BrelanPropDbAccessor_TAG* BrelanPropDbAccessor_ptr;

#define BRELAN_PROP(x) (reinterpret_cast<BrelanProp_ptr>(x))
#define BRELAN_PROP_DB_ACCESSOR(x) (reinterpret_cast<BrelanPropDbAccessor_ptr>(x))

// ---- Package: the accessor of the environment ------------------------------------
void BrelanProp_init(MarvoEnv_ptr env);
// The accessor, or null before BrelanProp_init (and after BrelanProp_quit).
BrelanPropDbAccessor_ptr BrelanProp_get_db_accessor(MarvoEnv_ptr env);
void BrelanProp_quit(MarvoEnv_ptr env);

// ---- Properties -----------------------------------------------------------------------
BrelanProp_ptr BrelanProp_create(MarvoEnv_ptr env);
// Index -1, status unchecked, the formula and the kind.
BrelanProp_ptr BrelanProp_create_partial(MarvoEnv_ptr env, node_ptr formula, PropType kind);
// A property of the formula parsed from text (LTL, invariant or hybrid
// LTL), or null after "Parsing error: ..." or for an unsupported kind.
BrelanProp_ptr BrelanProp_create_from_string(MarvoEnv_ptr env, const char* text, PropType kind);
// Refused (nothing happens) while a database owns the property.
void BrelanProp_destroy(BrelanProp_ptr self);
void BrelanProp_set_model(BrelanProp_ptr self, void* model);
void* BrelanProp_get_model(const BrelanProp_ptr self);

// "NoType", "LTL", "Invar", "HRELTLSPEC"; the parsing prefixes "",
// "LTLWFF ", "SIMPWFF ", "COMPID ", "HRELTLWFF ". Other kinds are a fault
// of the program ("reached invalid code", status 4).
const char* BrelanPropType_to_string(PropType kind);
const char* BrelanPropType_to_parsing_string(PropType kind);

// ---- The database view ------------------------------------------------------------------
BrelanPropDbAccessor_ptr BrelanPropDbAccessor_create(ProblemDb_ptr db);
void BrelanPropDbAccessor_destroy(BrelanPropDbAccessor_ptr self);
// Parses text as a property of the kind (LTL, invariant or hybrid LTL),
// type-checks it against st and adds it, named name when given; its index,
// or -1 after the parser's or the type check's message. A lexical error is
// the reader's fatal "Parser error".
int BrelanPropDbAccessor_prop_parse_and_add(BrelanPropDbAccessor_ptr self, SymbTable_ptr st, const char* text,
                                            PropType kind, node_ptr name);

#endif
