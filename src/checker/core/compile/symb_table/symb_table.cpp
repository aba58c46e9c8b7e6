// The symbol-table package and the shared type instances.
#include "checker/core/compile/symb_table/symb_table.h"

#include <string>

#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

namespace {

struct Fixed {
  const char* key;
  SymbTypeTagCode tag;
};

const Fixed fixed_types[] = {
    {"symb_table_no_type", TAG_NONE},
    {"symb_table_statement_type", TAG_STATEMENT},
    {"symb_table_boolean_type", TAG_BOOLEAN},
    {"symb_table_pure_symbol_enum_type", TAG_ENUM},
    {"symb_table_int_sym_enum_type", TAG_ENUM},
    {"symb_table_pure_int_enum_type", TAG_ENUM},
    {"symb_table_integer_type", TAG_INTEGER},
    {"symb_table_real_type", TAG_REAL},
    {"symb_table_clock_type", TAG_CLOCK},
    {"symb_table_continuous_type", TAG_CONTINUOUS},
    {"symb_table_boolean_set_type", TAG_BOOLEAN_SET},
    {"symb_table_integer_set_type", TAG_INTEGER_SET},
    {"symb_table_real_set_type", TAG_REAL_SET},
    {"symb_table_symbolic_set_type", TAG_SYMBOLIC_SET},
    {"symb_table_integer_symbolic_set_type", TAG_INTEGER_SYMBOLIC_SET},
    {"symb_table_error_type", TAG_ERROR},
};

const char* const WORD_TYPES = "symb_table_width_to_word_type_hash";

SymbType_ptr get(MarvoEnv_ptr env, const char* key) {
  return SYMB_TYPE(MarvoEnv_get_value(env, key));
}

// Enumeration instances own a fresh cons list of their representative
// values; it is freed with them.
node_ptr representative_values(MarvoEnv_ptr env, const char* key, node_ptr* sym_atom) {
  NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
  node_ptr zero = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
  const std::string k = key;
  if (k == "symb_table_pure_symbol_enum_type") {
    *sym_atom = NodeMgr_new_node(nodes, ATOM, Nil, Nil);
    return NodeMgr_cons(nodes, *sym_atom, Nil);
  }
  if (k == "symb_table_int_sym_enum_type") {
    return NodeMgr_cons(nodes, *sym_atom, NodeMgr_cons(nodes, zero, Nil));
  }
  return NodeMgr_cons(nodes, zero, Nil);
}

}  // namespace

void SymbTablePkg_init(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) {
    MarvoEnv_set_value(env, ENV_SYMB_TABLE, SymbTable_create(env));
  }
  node_ptr sym_atom = Nil;
  for (const Fixed& f : fixed_types) {
    if (MarvoEnv_has_value(env, f.key)) continue;
    node_ptr body = f.tag == TAG_ENUM ? representative_values(env, f.key, &sym_atom) : Nil;
    MarvoEnv_set_value(env, f.key, SymbType_create_memory_sharing_type(env, f.tag, body));
  }
  if (!MarvoEnv_has_value(env, WORD_TYPES)) MarvoEnv_set_value(env, WORD_TYPES, new_assoc());
}

void SymbTablePkg_quit(MarvoEnv_ptr env) {
  SymbTable_ptr st = (SymbTable_ptr)MarvoEnv_remove_value(env, ENV_SYMB_TABLE);
  if (st != nullptr) SymbTable_destroy(st);
  NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
  node_ptr sym_atom = Nil;
  for (const Fixed& f : fixed_types) {
    SymbType_ptr type = SYMB_TYPE(MarvoEnv_remove_value(env, f.key));
    if (type == nullptr) continue;
    if (f.tag == TAG_ENUM) {
      node_ptr values = SymbType_get_enum_type_values(type);
      if (sym_atom == Nil && values != Nil && node_get_type(car(values)) == ATOM) sym_atom = car(values);
      free_list(nodes, values);
    }
    SymbType_destroy_memory_sharing_type(type);
  }
  if (sym_atom != Nil) NodeMgr_free_node(nodes, sym_atom);
  hash_ptr words = (hash_ptr)MarvoEnv_remove_value(env, WORD_TYPES);
  if (words != nullptr) {
    assoc_foreach(words, [](void*, void* value, void*) -> st_retval {
      SymbType_destroy_memory_sharing_type(SYMB_TYPE(value));
      return ST_DELETE;
    }, nullptr);
    free_assoc(words);
  }
}

SymbType_ptr SymbTablePkg_no_type(MarvoEnv_ptr env) { return get(env, "symb_table_no_type"); }
SymbType_ptr SymbTablePkg_statement_type(MarvoEnv_ptr env) { return get(env, "symb_table_statement_type"); }
SymbType_ptr SymbTablePkg_boolean_type(MarvoEnv_ptr env) { return get(env, "symb_table_boolean_type"); }
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(MarvoEnv_ptr env) {
  return get(env, "symb_table_pure_symbol_enum_type");
}
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(MarvoEnv_ptr env) {
  return get(env, "symb_table_int_sym_enum_type");
}
SymbType_ptr SymbTablePkg_pure_int_enum_type(MarvoEnv_ptr env) { return get(env, "symb_table_pure_int_enum_type"); }
SymbType_ptr SymbTablePkg_integer_type(MarvoEnv_ptr env) { return get(env, "symb_table_integer_type"); }
SymbType_ptr SymbTablePkg_real_type(MarvoEnv_ptr env) { return get(env, "symb_table_real_type"); }
SymbType_ptr SymbTablePkg_clock_type(MarvoEnv_ptr env) { return get(env, "symb_table_clock_type"); }
SymbType_ptr SymbTablePkg_continuous_type(MarvoEnv_ptr env) { return get(env, "symb_table_continuous_type"); }
SymbType_ptr SymbTablePkg_boolean_set_type(MarvoEnv_ptr env) { return get(env, "symb_table_boolean_set_type"); }
SymbType_ptr SymbTablePkg_integer_set_type(MarvoEnv_ptr env) { return get(env, "symb_table_integer_set_type"); }
SymbType_ptr SymbTablePkg_real_set_type(MarvoEnv_ptr env) { return get(env, "symb_table_real_set_type"); }
SymbType_ptr SymbTablePkg_symbolic_set_type(MarvoEnv_ptr env) { return get(env, "symb_table_symbolic_set_type"); }
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(MarvoEnv_ptr env) {
  return get(env, "symb_table_integer_symbolic_set_type");
}
SymbType_ptr SymbTablePkg_error_type(MarvoEnv_ptr env) { return get(env, "symb_table_error_type"); }

static SymbType_ptr word_type(MarvoEnv_ptr env, int width, bool is_signed) {
  hash_ptr words = (hash_ptr)MarvoEnv_get_value(env, WORD_TYPES);
  const uint32_t key = is_signed ? (uint32_t)(-(int64_t)width) : (uint32_t)width;
  SymbType_ptr type = SYMB_TYPE(find_assoc(words, (void*)(uintptr_t)key));
  if (type == nullptr) {
    NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
    type = SymbType_create_memory_sharing_type(env, is_signed ? TAG_SIGNED_WORD : TAG_UNSIGNED_WORD,
                                               NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(width), Nil));
    insert_assoc(words, (void*)(uintptr_t)key, type);
  }
  return type;
}

SymbType_ptr SymbTablePkg_unsigned_word_type(MarvoEnv_ptr env, int width) { return word_type(env, width, false); }
SymbType_ptr SymbTablePkg_signed_word_type(MarvoEnv_ptr env, int width) { return word_type(env, width, true); }

SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr type) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(type));
  switch (SymbType_get_tag(type)) {
    case TAG_BOOLEAN: return SymbTablePkg_boolean_type(env);
    case TAG_ENUM:
      if (SymbType_is_pure_int_enum(type)) return SymbTablePkg_integer_type(env);
      if (SymbType_is_pure_symbolic_enum(type)) return SymbTablePkg_pure_symbolic_enum_type(env);
      return SymbTablePkg_int_symbolic_enum_type(env);
    case TAG_INTEGER: return SymbTablePkg_integer_type(env);
    case TAG_REAL: return SymbTablePkg_real_type(env);
    case TAG_CONTINUOUS: return SymbTablePkg_continuous_type(env);
    case TAG_CLOCK: return SymbTablePkg_clock_type(env);
    case TAG_SIGNED_WORD: return SymbTablePkg_signed_word_type(env, SymbType_get_word_width(type));
    case TAG_UNSIGNED_WORD: return SymbTablePkg_unsigned_word_type(env, SymbType_get_word_width(type));
    default: error_unreachable_code();
  }
}
