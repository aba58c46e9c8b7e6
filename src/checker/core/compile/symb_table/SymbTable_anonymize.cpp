// Building an anonymised copy of a symbol table, layer by layer.
#include "checker/core/compile/symb_table/SymbTable_anonymize.h"

#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/symb_table.h"

namespace {

// Rebuilds a symbol table under replaced names while reading the original. SymbTable_anonymize
// recreates each layer in the result, collects the layer's symbols and passes those not skipped to
// anonymize_symbol, which asks the source what kind a symbol is and declares its image in the new
// layer with the matching call. The source answers the queries and the target takes the
// declarations, so the two must not be swapped. Types are copied or made anew on the way, because
// a table owns the types of its symbols.
void anonymize_symbol(SymbTable_ptr source, SymbLayer_ptr target, node_ptr sym, NodeAnonymizerBase_ptr anon) {
  MarvoEnv_ptr env = SymbTable_get_environment(source);
  node_ptr image = NodeAnonymizerBase_map_expr(anon, sym);
  if (SymbTable_is_symbol_var(source, sym)) {
    SymbType_ptr type = SymbTable_get_var_type(source, sym);
    SymbType_ptr declared;
    if (SymbType_is_enum(type)) {
      // A range is enumerated here too, so its counterpart is a listed enumeration: 0..3 is passed
      // on as a list of four values, and SymbType_is_range is false for the new type. The images
      // must be of the kinds that SymbType_create accepts in a value list.
      node_ptr values = NodeAnonymizerBase_map_expr(anon, SymbType_get_enum_type_values(type));
      for (node_ptr l = values; l != Nil; l = cdr(l)) {
        // Two variables can have a value in common, and a constant may be declared once, so a
        // value that is already there is passed over.
        if (SymbLayer_can_declare_constant(target, car(l))) SymbLayer_declare_constant(target, car(l));
      }
      declared = SymbType_create(env, TAG_ENUM, values);
    } else {
      declared = SymbType_copy(type);
    }
    if (SymbTable_is_symbol_state_var(source, sym)) {
      SymbLayer_declare_state_var(target, image, declared);
    } else if (SymbTable_is_symbol_frozen_var(source, sym)) {
      SymbLayer_declare_frozen_var(target, image, declared);
    } else {
      SymbLayer_declare_input_var(target, image, declared);
    }
  } else if (SymbTable_is_symbol_constant(source, sym)) {
    // The constant may already have come in as a value of an enumeration variable handled earlier.
    if (SymbLayer_can_declare_constant(target, image)) SymbLayer_declare_constant(target, image);
  } else if (SymbTable_is_symbol_variable_array(source, sym)) {
    SymbLayer_declare_variable_array(target, image, SymbType_copy(SymbTable_get_variable_array_type(source, sym)));
  } else if (SymbTable_is_symbol_array_define(source, sym)) {
    Flatten_remove_symbol_info(env, sym);
    SymbLayer_declare_array_define(target, image, Nil, SymbTable_get_array_define_flatten_body(source, sym));
  } else if (SymbTable_is_symbol_define(source, sym)) {
    Flatten_remove_symbol_info(env, sym);
    SymbLayer_declare_define(target, image,
                             NodeAnonymizerBase_map_expr(anon, SymbTable_get_define_context(source, sym)),
                             NodeAnonymizerBase_map_expr(anon, SymbTable_get_define_body(source, sym)));
  } else if (SymbTable_is_symbol_parameter(source, sym)) {
    SymbLayer_declare_parameter(target, image, SymbTable_get_actual_parameter_context(source, sym),
                                SymbTable_get_actual_parameter(source, sym));
  } else if (SymbTable_is_symbol_function(source, sym)) {
    SymbLayer_declare_function(target, image, SymbTable_get_function_context(source, sym),
                               SymbType_copy(SymbTable_get_function_type(source, sym)));
  }
}

}  // namespace

SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t skip, NodeAnonymizerBase_ptr anonymizer) {
  SymbTable_ptr result = SymbTable_create(SymbTable_get_environment(self));
  SymbTable_set_default_layers_class_name(result, SymbTable_get_default_layers_class_name(self));
  NodeList_ptr layers = SymbTable_get_layers(self);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    const char* name = SymbLayer_get_name(layer);
    SymbLayer_ptr target = SymbTable_create_layer(result, name, SymbLayer_get_insert_policy(layer));
    const char* class_name = SymbTable_get_class_of_layer(self, name);
    // A layer without a class in the source gets none here either.
    if (class_name != nullptr) SymbTable_layer_add_to_class(result, name, class_name);
    // Collected first: anonymising may resolve names through the source.
    std::vector<node_ptr> symbols;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      symbols.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    for (node_ptr sym : symbols) {
      // The test uses the source's node, so skip must hold original symbols, not images.
      if (skip != nullptr && Set_IsMember(skip, sym)) continue;
      anonymize_symbol(self, target, sym, anonymizer);
    }
  }
  return result;
}
