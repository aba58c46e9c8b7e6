// The symbol-table anonymizer: names resolved in a table, anonymous names
// that tell the kind and type of the symbol ("sb_0" a boolean state
// variable, "iw8_0" an input word of width 8, "db_0" a boolean define ...).
#include <string>

#include "bdd/util.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeAnonymizer_private.h"
#include "checker/core/node/node_env.h"

namespace {

node_ptr st_translate(NodeAnonymizerBase_ptr base, node_ptr id, const char* prefix) {
  NodeAnonymizerST_ptr self = NODE_ANONYMIZER_ST(base);
  ResolveSymbol_ptr resolved = SymbTable_resolve_symbol(self->symbol_table, id, Nil);
  // An undefined name is returned as it stands and gets no entry in the map, so map_expr leaves it
  // unchanged in its result.
  if (ResolveSymbol_is_undefined(resolved)) return id;
  // The resolved name is the key, so different spellings that resolve to the same symbol share one
  // anonymous name.
  return node_anonymizer_base_translate(base, ResolveSymbol_get_resolved_name(resolved), prefix);
}

// The number is taken before the counter moves: "c_" with a counter at 0 gives "c_0" and leaves 1
// for the next call.
std::string st_numbered(const char* text, std::int32_t* counter) {
  std::string name(text);
  name.append(std::to_string((*counter)++));
  return name;
}

std::string st_variable_name(NodeAnonymizerST_ptr self, node_ptr symbol) {
  SymbTable_ptr st = self->symbol_table;
  // Whatever is neither an input nor a frozen variable counts as a state variable.
  std::string name(SymbTable_is_symbol_input_var(st, symbol)    ? "i"
                   : SymbTable_is_symbol_frozen_var(st, symbol) ? "f"
                                                                : "s");
  SymbType_ptr type = SymbTable_get_var_type(st, symbol);
  // Word variables share one counter across kinds and widths: an 8-bit input followed by a 16-bit
  // state variable gives "iw8_0" and "sw16_1". The other types likewise share a counter between
  // inputs, frozen and state variables.
  if (SymbType_is_word(type)) {
    name.append("w").append(std::to_string(SymbType_get_word_width(type))).append("_");
    return name.append(std::to_string(self->word_vars++));
  }
  if (SymbType_is_boolean(type)) return name.append(st_numbered("b_", &self->bool_vars));
  if (SymbType_is_enum(type)) return name.append(st_numbered("s_", &self->enum_vars));
  if (SymbType_is_infinite_precision(type)) return name.append(st_numbered("i_", &self->infinite_precision_vars));
  if (SymbType_is_wordarray(type)) return name.append(st_numbered("wa_", &self->word_array_vars));
  if (SymbType_is_intarray(type)) return name.append(st_numbered("ia_", &self->int_array_vars));
  node_env_fatal(EnvObject_get_environment(ENV_OBJECT(self)), "Unknown type for obfuscation.\n");
}

std::string st_define_name(NodeAnonymizerST_ptr self, node_ptr symbol) {
  SymbTable_ptr st = self->symbol_table;
  // A define has no declared type to ask for, so its body is typed in the define's own context.
  // The result may be null, which leads to the tag "u" below instead of an error.
  SymbType_ptr type = TypeChecker_get_expression_type(
      SymbTable_get_type_checker(st), SymbTable_get_define_body(st, symbol), SymbTable_get_define_context(st, symbol));
  std::string name("d");
  if (type != nullptr && SymbType_is_word(type)) {
    name.append("w").append(std::to_string(SymbType_get_word_width(type))).append("_");
    return name.append(std::to_string(self->defines++));
  }
  const char* tag = type == nullptr                        ? "u"
                    : SymbType_is_boolean(type)            ? "b"
                    : SymbType_is_enum(type)               ? "s"
                    : SymbType_is_infinite_precision(type) ? "i"
                    : SymbType_is_wordarray(type)          ? "wa"
                    : SymbType_is_array(type)              ? "a"
                    : SymbType_is_intarray(type)           ? "ia"
                                                           : "u";
  // Defines of every type draw on the same counter, so a boolean, an 8-bit word and an untyped
  // define in turn give "db_0", "dw8_1" and "du_2".
  return name.append(tag).append("_").append(std::to_string(self->defines++));
}

char* st_build_anonymous(NodeAnonymizerBase_ptr base, node_ptr symbol, const char* prefix) {
  // A caller's prefix overrides the kind and type scheme and uses the base counter, which starts
  // at 1 while the counters here start at 0.
  if (prefix != nullptr && prefix[0] != '\0') return node_anonymizer_base_build_anonymous(base, symbol, prefix);
  NodeAnonymizerST_ptr self = NODE_ANONYMIZER_ST(base);
  SymbTable_ptr st = self->symbol_table;
  std::string name;
  // The first category that matches decides the name. Each branch must advance its counter, since
  // translate calls again when a name is taken: if "sb_0" is in the map already, the next call
  // yields "sb_1".
  if (SymbTable_is_symbol_var(st, symbol)) {
    name = st_variable_name(self, symbol);
  } else if (SymbTable_is_symbol_constant(st, symbol)) {
    name = st_numbered("c_", &self->constants);
  } else if (SymbTable_is_symbol_variable_array(st, symbol)) {
    name = st_numbered("a", &self->variable_arrays);
  } else if (SymbTable_is_symbol_define(st, symbol)) {
    name = st_define_name(self, symbol);
  } else if (SymbTable_is_symbol_array_define(st, symbol)) {
    name = st_numbered("m", &self->array_defines);
  } else if (SymbTable_is_symbol_function(st, symbol)) {
    name = st_numbered("f_", &self->functions);
  } else {
    node_env_fatal(EnvObject_get_environment(ENV_OBJECT(self)), "Unsupported symbol category\n");
  }
  return util_strsav(name.c_str());
}

}  // namespace

void node_anonymizer_st_init(NodeAnonymizerST_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                             std::uint64_t memoization_size, SymbTable_ptr symbol_table) {
  // The DOT setup comes first because it installs the base translate and build_anonymous, which
  // are replaced below. Its is_id stays, so a dotted name is resolved as a whole.
  node_anonymizer_dot_init(NODE_ANONYMIZER_BASE(self), env, default_prefix, memoization_size);
  // The table is consulted at each translation, so it must stay alive as long as the anonymizer is
  // used for mapping.
  self->symbol_table = symbol_table;
  // The memory comes from MMalloc without initial values, so a counter added to the struct has to
  // be zeroed here as well.
  self->word_vars = self->infinite_precision_vars = self->enum_vars = self->bool_vars = 0;
  self->constants = self->defines = self->variable_arrays = self->array_defines = 0;
  self->word_array_vars = self->functions = self->int_array_vars = 0;
  NODE_ANONYMIZER_BASE(self)->translate = st_translate;
  NODE_ANONYMIZER_BASE(self)->build_anonymous = st_build_anonymous;
}

NodeAnonymizerST_ptr NodeAnonymizerST_create(MarvoEnv_ptr env, const char* default_prefix,
                                             std::uint64_t memoization_size, SymbTable_ptr symbol_table) {
  auto self = static_cast<NodeAnonymizerST_ptr>(MMalloc(sizeof(NodeAnonymizerST_TAG)));
  node_anonymizer_st_init(self, env, default_prefix, memoization_size, symbol_table);
  return self;
}

// The base destructor is enough, since the fields added here are counters and a borrowed table.
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self) { NodeAnonymizerBase_destroy(NODE_ANONYMIZER_BASE(self)); }
