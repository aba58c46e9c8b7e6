// The symbol-table package: the environment's symbol table, the shared type
// instances and their registries, and the passage from types and type
// declarations to shared types.
#include "checker/core/compile/symb_table/symb_table.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

namespace {

// One row for each type without parameters: the environment key its instance is stored under and
// the tag it is created with. Three rows carry TAG_ENUM, so the tag alone does not tell the
// instances apart; the key does.
struct Fixed {
  const char* key;
  SymbTypeTagCode tag;
};

// In creation order.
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
// These must have the same text as the keys in fixed_types: representative_values compares a row's
// key with them to choose the value list, and the getters look the instances up by them.
const char* const PURE_SYMBOLIC_ENUM = "symb_table_pure_symbol_enum_type";
const char* const INT_SYMBOLIC_ENUM = "symb_table_int_sym_enum_type";
const char* const PURE_INT_ENUM = "symb_table_pure_int_enum_type";

// Environment keys of the four registries, tables from a shape to its one shared type. Word types
// are looked up by a number, the other three by the address of a node from NodeMgr_find_node,
// which relies on equal arguments giving the same node.
const char* const WORD_TYPES = "symb_table_width_to_word_type_hash";
const char* const WORDARRAY_TYPES = "symb_table_widths_to_wordarray_type_hash";
const char* const ARRAY_TYPES = "symb_table_subtypes";
const char* const INTARRAY_TYPES = "symb_table_intarray_subtypes";

// The stored pointer itself is handed out, so two calls for one key give the same instance and
// callers may compare types with ==.
SymbType_ptr get(MarvoEnv_ptr env, const char* key) { return SYMB_TYPE(MarvoEnv_get_value(env, key)); }
hash_ptr registry(MarvoEnv_ptr env, const char* key) { return MarvoEnv_get_as<hash_ptr>(env, key); }
// The comparison is strict: a message logged with level 4 appears from verbosity 5 on.
void log_above(MarvoEnv_ptr env, int level, const char* text) {
  if (node_env_verbose_level(env) > level) {
    Logger_log(MarvoEnv_get_logger(env), "%s", text);
  }
}

// The enumeration instances hold representative values in cons lists of
// their own: a nameless fresh ATOM shared by the symbolic ones, and 0.
node_ptr representative_values(MarvoEnv_ptr env, const char* key, node_ptr* nameless) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Zero comes from find_node and may have other users, so this package does not free it. The
  // nameless atom comes from new_node, belongs to the package and is freed in SymbTablePkg_quit.
  node_ptr zero = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
  // Held as a string so that the comparisons below look at the text and not at the address.
  const std::string k = key;
  if (k == PURE_SYMBOLIC_ENUM) {
    *nameless = NodeMgr_new_node(nodes, ATOM, Nil, Nil);
    return NodeMgr_cons(nodes, *nameless, Nil);
  }
  // This uses the atom made for the pure symbolic row, so that row has to stand earlier in
  // fixed_types. The list holds one symbol and one number, which is what makes the sort a mixed
  // one.
  if (k == INT_SYMBOLIC_ENUM) return NodeMgr_cons(nodes, *nameless, NodeMgr_cons(nodes, zero, Nil));
  return NodeMgr_cons(nodes, zero, Nil);
}

// Find or create: the type is built only when the key is absent and is inserted at once, so each
// later request with that key gets the same instance. The tag and body matter only on the first
// request, so a key must determine both of them.
SymbType_ptr from_registry(hash_ptr table, void* key, MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body) {
  SymbType_ptr type = SYMB_TYPE(find_assoc(table, key));
  if (type == nullptr) {
    type = SymbType_create_memory_sharing_type(env, tag, body);
    insert_assoc(table, key, type);
  }
  return type;
}

SymbType_ptr word_type(MarvoEnv_ptr env, unsigned width, bool is_signed) {
  // a signed width is keyed by its two's-complement negation, so both
  // kinds share one table without clashing
  const uint32_t key = is_signed ? (uint32_t)(0u - width) : (uint32_t)width;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Unsigned width 8 is kept under 8 and signed width 8 under 4294967288, that is 2^32 - 8. Only
  // the key is negated; the body holds the plain width for both kinds.
  return from_registry(registry(env, WORD_TYPES), (void*)(uintptr_t)key, env,
                       is_signed ? TAG_SIGNED_WORD : TAG_UNSIGNED_WORD,
                       NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT((int)width), Nil));
}

// A bound of an array type declaration.
int get_int(node_ptr n) {
  switch (node_get_type(n)) {
    case NUMBER:
      return node_get_int(n);
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      // A bound written as a word constant counts by its unsigned value and is then narrowed to
      // int.
      return (int)WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n)));
    default:
      fatal_unreachable_code(__FILE__, __LINE__, "_get_int");
  }
}

void destroy_registry(MarvoEnv_ptr env, const char* key) {
  // The table is taken out of the environment before its types are destroyed, so a lookup by key
  // can no longer reach them. The cleaner empties it entry by entry, and only then is the table
  // itself freed. A registry that is absent is passed over.
  hash_ptr table = static_cast<hash_ptr>(MarvoEnv_remove_value(env, key));
  if (table == nullptr) return;
  assoc_foreach(table, symb_table_types_hash_cleaner, nullptr);
  free_assoc(table);
}

}  // namespace

// ---- Package ---------------------------------------------------------------------

void SymbTablePkg_init(MarvoEnv_ptr env) {
  log_above(env, 4, "Instantiating the SymbTable instance within the given environment...\n");
  // Here and below an item is created only when its key is missing, so a second call keeps the
  // existing instances and with them the identities that callers already hold.
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) {
    MarvoEnv_set_value(env, ENV_SYMB_TABLE, SymbTable_create(env));
  }
  // Carries the nameless atom from the pure symbolic row to the integer-symbolic row within this
  // one pass.
  node_ptr nameless = Nil;
  for (const Fixed& f : fixed_types) {
    if (MarvoEnv_has_value(env, f.key)) continue;
    // The three enumerations share one tag and differ only in these values; the other fixed types
    // need no body.
    node_ptr body = f.tag == TAG_ENUM ? representative_values(env, f.key, &nameless) : Nil;
    MarvoEnv_set_value(env, f.key, SymbType_create_memory_sharing_type(env, f.tag, body));
  }
  for (const char* key : {WORD_TYPES, WORDARRAY_TYPES, ARRAY_TYPES, INTARRAY_TYPES}) {
    if (!MarvoEnv_has_value(env, key)) MarvoEnv_set_value(env, key, new_assoc());
  }
}

void SymbTablePkg_quit(MarvoEnv_ptr env) {
  log_above(env, 3, "Clearing the symbol table package...\n");
  // The symbol table goes first, while the shared types still exist, because it owns a type
  // checker whose memo points at them.
  SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_remove_value(env, ENV_SYMB_TABLE));
  if (st != nullptr) {
    log_above(env, 4, "Clearing the SymbTable instance in the given environment...\n");
    SymbTable_destroy(st);
  }
  // Containers go before what they contain: integer arrays and arrays (which
  // may hold word arrays), word arrays (which hold words), words, then the
  // fixed instances every registry type may stand on.
  destroy_registry(env, INTARRAY_TYPES);
  destroy_registry(env, ARRAY_TYPES);
  destroy_registry(env, WORDARRAY_TYPES);
  destroy_registry(env, WORD_TYPES);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr nameless = Nil;
  for (const Fixed& f : fixed_types) {
    SymbType_ptr type = SYMB_TYPE(MarvoEnv_remove_value(env, f.key));
    if (type == nullptr) continue;
    if (f.tag == TAG_ENUM) {
      // The value list is fetched before its type is destroyed. Its cells were made by
      // representative_values for this one type, so they are freed here.
      node_ptr values = SymbType_get_enum_type_values(type);
      // The atom sits in the lists of both symbolic enumerations. It is remembered from the first
      // list and freed once after the loop; freeing it inside the loop would leave the second list
      // pointing at a dead node.
      if (nameless == Nil && values != Nil && node_get_type(car(values)) == ATOM) {
        nameless = car(values);
      }
      free_list(nodes, values);
    }
    SymbType_destroy_memory_sharing_type(type);
  }
  if (nameless != Nil) NodeMgr_free_node(nodes, nameless);
}

st_retval symb_table_types_hash_cleaner(void*, void* value, void*) {
  SymbType_destroy_memory_sharing_type(SYMB_TYPE(value));
  // Dropping the entry together with its type means the table holds no pointer to a destroyed
  // instance while the walk goes on.
  return ST_DELETE;
}

// This getter and those after it only look up: none creates an instance, so SymbTablePkg_init must
// have run for the environment.
SymbType_ptr SymbTablePkg_no_type(MarvoEnv_ptr env) { return get(env, "symb_table_no_type"); }
SymbType_ptr SymbTablePkg_statement_type(MarvoEnv_ptr env) { return get(env, "symb_table_statement_type"); }
SymbType_ptr SymbTablePkg_boolean_type(MarvoEnv_ptr env) { return get(env, "symb_table_boolean_type"); }
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(MarvoEnv_ptr env) { return get(env, PURE_SYMBOLIC_ENUM); }
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(MarvoEnv_ptr env) { return get(env, INT_SYMBOLIC_ENUM); }
SymbType_ptr SymbTablePkg_pure_int_enum_type(MarvoEnv_ptr env) { return get(env, PURE_INT_ENUM); }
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

// ---- Registries --------------------------------------------------------------------

SymbType_ptr SymbTablePkg_unsigned_word_type(MarvoEnv_ptr env, unsigned width) { return word_type(env, width, false); }
SymbType_ptr SymbTablePkg_signed_word_type(MarvoEnv_ptr env, unsigned width) { return word_type(env, width, true); }

SymbType_ptr SymbTablePkg_wordarray_type(MarvoEnv_ptr env, int address_width, SymbType_ptr element) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The key is built like a node, but its right child is really a type pointer under a cast. It
  // serves as an identity and must not be walked or printed as an expression. Because the element
  // counts by address, an unshared copy of it would give a second type for the same shape.
  node_ptr key = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(address_width), Nil),
                                   reinterpret_cast<node_ptr>(element));
  return from_registry(registry(env, WORDARRAY_TYPES), key, env, TAG_WORDARRAY, key);
}

SymbType_ptr SymbTablePkg_array_type(SymbType_ptr element, int lower, int upper) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(element);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The inner pair holds the raw bounds in place of child nodes, so array 0..7 and array 1..8 of
  // one element get different keys. from_registry is not used here because array types are created
  // from the element and bounds and not from a tag and body.
  node_ptr key = NodeMgr_find_node(nodes, CONS, reinterpret_cast<node_ptr>(element),
                                   NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(lower), NODE_FROM_INT(upper)));
  hash_ptr table = registry(env, ARRAY_TYPES);
  SymbType_ptr type = SYMB_TYPE(find_assoc(table, key));
  if (type == nullptr) {
    type = SymbType_create_memory_sharing_array_type(element, lower, upper);
    insert_assoc(table, key, type);
  }
  return type;
}

SymbType_ptr SymbTablePkg_intarray_type(MarvoEnv_ptr env, SymbType_ptr element) {
  // With no index range to record, the element's address alone tells integer arrays apart; the
  // right child stays Nil.
  node_ptr key = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONS, reinterpret_cast<node_ptr>(element), Nil);
  return from_registry(registry(env, INTARRAY_TYPES), key, env, TAG_INTARRAY, key);
}

SymbType_ptr SymbTablePkg_clock_inner_type(MarvoEnv_ptr env) {
  // Codes 0 (unset) and 1 (untimed) fall to the fatal branch, so conversion rules that meet a
  // clock need a timed model.
  switch (MarvoEnv_get_time_domain_code(env)) {
    case 2:
      return SymbTablePkg_integer_type(env);
    case 3:
      return SymbTablePkg_real_type(env);
    default:
      fatal_unreachable_code(__FILE__, __LINE__, "SymbTablePkg_clock_inner_type");
  }
}

// ---- Shared counterparts -------------------------------------------------------------

SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr type) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(type);
  switch (SymbType_get_tag(type)) {
    case TAG_BOOLEAN:
      return SymbTablePkg_boolean_type(env);
    case TAG_ENUM:
      // By sort, {1, 2} becomes integer, {a, b} the pure symbolic enumeration and {a, 1} the
      // integer-symbolic one. The first two are tested, and the mixed sort is what remains.
      if (SymbType_is_pure_int_enum(type)) return SymbTablePkg_integer_type(env);
      if (SymbType_is_pure_symbolic_enum(type)) return SymbTablePkg_pure_symbolic_enum_type(env);
      return SymbTablePkg_int_symbolic_enum_type(env);
    case TAG_INTEGER:
      return SymbTablePkg_integer_type(env);
    case TAG_REAL:
      return SymbTablePkg_real_type(env);
    case TAG_CONTINUOUS:
      return SymbTablePkg_continuous_type(env);
    case TAG_CLOCK:
      return SymbTablePkg_clock_type(env);
    case TAG_SIGNED_WORD:
      return SymbTablePkg_signed_word_type(env, (unsigned)SymbType_get_word_width(type));
    case TAG_UNSIGNED_WORD:
      return SymbTablePkg_unsigned_word_type(env, (unsigned)SymbType_get_word_width(type));
    case TAG_WORDARRAY:
      // The element is made shared before the lookup, because the registry compares elements by
      // address. Nested types are handled by the recursion, innermost first.
      return SymbTablePkg_wordarray_type(env, SymbType_get_wordarray_awidth(type),
                                         SymbType_make_memory_shared(SymbType_get_wordarray_subtype(type)));
    case TAG_ARRAY:
      return SymbTablePkg_array_type(SymbType_make_memory_shared(SymbType_get_array_subtype(type)),
                                     SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
    case TAG_INTARRAY:
      return SymbTablePkg_intarray_type(env, SymbType_make_memory_shared(SymbType_get_intarray_subtype(type)));
    case TAG_FUNCTION:
      fatal_unreachable_code_msg(__FILE__, __LINE__, "SymbType_make_memory_shared",
                                 "Uninterpreted functions should be not converted to a memory shared type");
    default:
      // Set, statement, error and no-type tags end here too, although shared instances of them
      // exist: callers must not pass them.
      fatal_unreachable_code(__FILE__, __LINE__, "SymbType_make_memory_shared");
  }
}

SymbType_ptr SymbType_from_node(MarvoEnv_ptr env, node_ptr node) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  if (node == Nil) ErrorMgr_internal_error(errmgr, "SymbType_from_node: Unexpected empty type\n");
  switch (node_get_type(node)) {
    case BOOLEAN:
      return SymbTablePkg_boolean_type(env);
    case CLOCK:
      return SymbTablePkg_clock_type(env);
    case SCALAR: {
      node_ptr values = car(node);
      // Both flags start false for an empty list, which would otherwise count as all integers. The
      // integer test is asked first since integers are numbers too: {1, 2} gives integer and {1,
      // 0.5} gives real.
      bool all_integers = values != Nil, all_numbers = values != Nil;
      for (node_ptr l = values; l != Nil; l = cdr(l)) {
        const int kind = node_get_type(car(l));
        all_integers = all_integers && kind == NUMBER;
        all_numbers =
            all_numbers && (kind == NUMBER || kind == NUMBER_FRAC || kind == NUMBER_REAL || kind == NUMBER_EXP);
      }
      if (all_integers) return SymbTablePkg_integer_type(env);
      if (all_numbers) return SymbTablePkg_real_type(env);
      return SymbTablePkg_pure_symbolic_enum_type(env);
    }
    // A range keeps nothing of its bounds here: 0..7 and 1..100 both become the one integer type.
    case TWODOTS:
    case INT:
      return SymbTablePkg_integer_type(env);
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr width = car(node);
      // The width is read as a number right after this test, so the report must not come back for
      // a missing or non-constant width.
      if (width == Nil || node_get_type(width) != NUMBER) {
        ErrorMgr_error_not_constant_width_of_word_type(errmgr, node);
      }
      const unsigned w = (unsigned)node_get_int(width);
      return node_get_type(node) == SIGNED_WORD ? SymbTablePkg_signed_word_type(env, w)
                                                : SymbTablePkg_unsigned_word_type(env, w);
    }
    case REAL:
      return SymbTablePkg_real_type(env);
    case CONTINUOUS:
      return SymbTablePkg_continuous_type(env);
    case ARRAY_TYPE: {
      node_ptr range = car(node);
      const int lower = get_int(car(range)), upper = get_int(cdr(range));
      // The element declaration is the right child, so an array of arrays is resolved from the
      // inside out, each level finding its own registry entry.
      return SymbTablePkg_array_type(SymbType_from_node(env, cdr(node)), lower, upper);
    }
    case NFUNCTION_TYPE:
      ErrorMgr_internal_error(errmgr,
                              "SymbType_from_node: Uninterpreted functions should be not "
                              "converted to a memory shared type\n");
    case WORDARRAY_TYPE: {
      SymbType_ptr element = SymbType_from_node(env, cdr(node));
      node_ptr width = car(node);
      if (width == Nil || node_get_type(width) != NUMBER) {
        ErrorMgr_error_not_constant_width_of_word_type(errmgr, node);
      }
      const int awidth = node_get_int(width);
      OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
      // Expansion turns a word array into an integer-indexed array of the same element. An
      // environment without an options handler counts as not asking for it.
      if (SymbType_is_enum(element) || (opts != nullptr && opt_expand_wordarrays(opts))) {
        // Expanded to 0 .. 2^awidth - 1: the upper bound is a plain int, so
        // the address width is checked before the bound is computed.
        if (awidth < 1 || awidth > 31) {
          ErrorMgr_rpterr(errmgr,
                          "Size of wordarray too large: %d bits\nMaximum allowed value for "
                          "expansion is %d bits (0-2^31)",
                          awidth, 31);
        }
        // An address width of 3 gives 0..7, and 31 gives 2147483647, the largest 32-bit int. The
        // shift is done unsigned because 1 << 31 does not fit a signed int.
        return SymbTablePkg_array_type(element, 0, (int)(((uint32_t)1 << awidth) - 1));
      }
      // The address width is not range-checked on this path; for declared variables
      // TypeChecker_is_type_wellformed does that.
      return SymbTablePkg_wordarray_type(env, awidth, element);
    }
    case INTARRAY_TYPE: {
      SymbType_ptr element = SymbType_from_node(env, car(node));
      if (SymbType_is_enum(element)) {
        StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
        MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
        StreamMgr_nprint_error(streams, wff, "Enum/Range as element type for unbounded arrays not supported '%N",
                               car(node));
        StreamMgr_print_error(streams, "'\n");
        ErrorMgr_error_not_supported_feature(errmgr, "");
      }
      return SymbTablePkg_intarray_type(env, element);
    }
    default:
      ErrorMgr_internal_error(errmgr, "SymbType_from_node: Unknown tag type: %d\n", node_get_type(node));
  }
}

MasterNodeWalker_ptr SymbTablePkg_type_checker_master(MarvoEnv_ptr env) {
  // Testing for the key first lets callers ask before SymbTablePkg_init or after SymbTablePkg_quit
  // and get null.
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}
