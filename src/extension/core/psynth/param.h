// The parameter package: start-up (the walkers of the parameter-synthesis
// kinds), the configuration record of a region search and the dispatch of
// a search to its engine.
//
// A region is a formula over the parameters: for a universal request the
// valuations under which the property holds on every path, for an
// existential one those under which some path satisfies it. Every engine
// finds valuations that violate the property and returns the complement.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PARAM_H
#define TELD_EXTENSION_CORE_PSYNTH_PARAM_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"

#define PSYNTH_PRINTER_NAME "PSynth Printer"
#define PSYNTH_FLATTENER_NAME "PSynth Flattener"

// region_cb(cube, user_data): cube is a list of literals over the
// parameters whose conjunction is a newly found violating part; false
// stops the search. layer_cb(layer, user_data): the cardinality layer just
// finished; false stops the search.
typedef bool (*ParamRegionCallback)(Olist_ptr cube, void* user_data);
typedef bool (*ParamLayerCallback)(int layer, void* user_data);

struct ParamConfig {
  int engine;        // 0 to 5 (PSynthEngine)
  bool universal;    // true
  int monotonicity;  // 0 none, 1 positive, 2 negative
  bool complete;     // false; the BMC engines need it on
  int atmost;        // -1: no bound on the counted parameters
  bool layer_check;  // false
  bool layering;     // false
  // -1: the BMC searches start from the option "bmc_length" and leave it
  // at the bound they reached; otherwise their bound, the option untouched.
  int bound;
  ParamRegionCallback region_cb;
  ParamLayerCallback layer_cb;
  void* user_data;
};
typedef ParamConfig* ParamConfig_ptr;

// Registers "PSynth Printer" with the wff and the s-expression master
// printers and "PSynth Flattener" with the master flattener. A walker
// that would collide with one already registered (a second start-up of
// the same environment) is reported and not registered.
void Param_init(MarvoEnv_ptr env);
// Unregisters and destroys the three walkers.
void Param_quit(MarvoEnv_ptr env);
// Param_quit, then Param_init.
void Param_reset(MarvoEnv_ptr env);
void Param_init_config(ParamConfig_ptr config);

// The region of the request, or null when the engine produced none. An
// engine number outside 0 to 5 is an internal error that ends the program.
node_ptr Param_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config);
// The same; *complete (when given) is true only for a region that holds on
// every path, false for one that holds up to the bound the search reached.
node_ptr Param_compute_region_marked(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config,
                                     bool* complete);

#endif
