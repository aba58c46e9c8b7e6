// The component symbol iterator.
#include "tool/core/model/TeldCompSymbIter.h"

#include <cstring>

// Walks several layers of one symbol table as if they were a single sequence. Creation turns the
// kinds into a symbol mask and starts on the first selected layer; the end test then drops an
// exhausted layer from the set still to visit and starts the next. Hence the end test has to run
// after creation and after each step, before an element is read. The iterator owns neither the
// component nor the table.
struct TeldCompSymbIter_TAG {
  TeldComponent_ptr component;
  SymbTable_ptr table;
  SymbLayer_ptr layer;
  unsigned layers;
  unsigned kinds;
  unsigned layer_mask;
  SymbLayerIter iter;
};

namespace {

struct LayerBit {
  unsigned bit;
  const char* name;
};

// The order in which the layers are visited.
constexpr LayerBit comp_iter_layers[] = {{TELD_ITER_INTERFACE, TELD_INTERFACE_LAYER},
                                         {TELD_ITER_INTERNAL, TELD_INTERNAL_LAYER},
                                         {TELD_ITER_REFINEMENT, TELD_REFINEMENT_LAYER},
                                         {TELD_ITER_SUB_COMPONENTS, TELD_SUB_COMPONENTS_LAYER}};

// The mask cannot tell arrays of frozen variables from other arrays, so ports alone and parameters
// alone both get STT_VARIABLE_ARRAY and comp_iter_filter separates them later. For kinds 4 + 8 the
// result is frozen variables, functions, variable arrays and defines.
unsigned comp_iter_layer_mask(unsigned kinds) {
  const bool ports = (kinds & (TELD_ITER_INPUTS | TELD_ITER_OUTPUTS)) != 0;
  const bool params = (kinds & TELD_ITER_PARAMETERS) != 0;
  unsigned mask = 0;
  if (ports && !params) mask = STT_STATE_VAR | STT_INPUT_VAR | STT_VARIABLE_ARRAY;
  if (params && !ports) mask = STT_FROZEN_VAR | STT_FUNCTION | STT_VARIABLE_ARRAY;
  if (params && ports) mask = STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_FUNCTION | STT_VARIABLE_ARRAY;
  if ((kinds & TELD_ITER_DEFINES) != 0) mask += STT_DEFINE;
  if ((kinds & TELD_ITER_STATE_VARS) != 0) mask |= STT_STATE_VAR | STT_VARIABLE_ARRAY;
  return mask;
}

// Arrays of frozen variables are parameters: ports without parameters take
// only the other variable arrays, parameters alone only these.
bool comp_iter_filter(SymbLayer_ptr, node_ptr symbol, void* arg) {
  auto* self = static_cast<TeldCompSymbIter_ptr>(arg);
  if (!SymbTable_is_symbol_variable_array(self->table, symbol)) return true;
  const unsigned low = self->kinds & (TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS);
  const bool frozen = SymbTable_is_symbol_frozen_var_array(self->table, symbol);
  if ((low & (TELD_ITER_INPUTS | TELD_ITER_OUTPUTS)) != 0 && (low & TELD_ITER_PARAMETERS) == 0) return !frozen;
  if (low == TELD_ITER_PARAMETERS) return frozen;
  return true;
}

// Starts on the first selected layer, in visiting order, that the table
// has; false when none is left.
bool comp_iter_start(TeldCompSymbIter_ptr self) {
  for (const LayerBit& l : comp_iter_layers) {
    if ((self->layers & l.bit) == 0) continue;
    SymbLayer_ptr layer = SymbTable_get_layer(self->table, l.name);
    // A layer the table lacks is struck from the set, so it is not looked up again.
    if (layer == nullptr) {
      self->layers &= ~l.bit;
      continue;
    }
    self->layer = layer;
    SymbLayer_gen_iter(layer, &self->iter, self->layer_mask);
    SymbLayer_iter_set_filter(layer, &self->iter, comp_iter_filter, self);
    return true;
  }
  self->layer = nullptr;
  return false;
}

}  // namespace

TeldCompSymbIter_ptr TeldCompSymbIter_create(TeldComponent_ptr component, unsigned layers, unsigned kinds) {
  auto* self = new TeldCompSymbIter_TAG{
      component, TeldComponent_get_symb_table(component), nullptr, layers, kinds, comp_iter_layer_mask(kinds), {}};
  comp_iter_start(self);
  return self;
}

bool TeldCompSymbIter_is_end(TeldCompSymbIter_ptr self) {
  // A loop, since the next layer may hold no matching symbol either. Clearing the bit is what
  // moves the walk on: comp_iter_start would otherwise pick the same layer again.
  while (self->layer != nullptr) {
    if (!SymbLayer_iter_is_end(self->layer, &self->iter)) return false;
    const char* name = SymbLayer_get_name(self->layer);
    for (const LayerBit& l : comp_iter_layers) {
      if (std::strcmp(l.name, name) == 0) self->layers &= ~l.bit;
    }
    comp_iter_start(self);
  }
  return true;
}

// Valid only while the end test is false: layer is null past the end.
void TeldCompSymbIter_next(TeldCompSymbIter_ptr self) { SymbLayer_iter_next(self->layer, &self->iter); }

node_ptr TeldCompSymbIter_element(TeldCompSymbIter_ptr self) {
  return SymbLayer_iter_get_symbol(self->layer, &self->iter);
}

void TeldCompSymbIter_destroy(TeldCompSymbIter_ptr self) { delete self; }
