// The extension layer's package pair, the second of the tool's start-up
// pairs and the first of an implementation check's second environment.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_TAVOX_H
#define TELD_EXTENSION_CORE_ZOLTRIX_TAVOX_H

#include <cstddef>

#include "checker/core/cinit/MarvoEnv.h"

// One package of the layer: its name (for the record) and its pair.
struct TavoxPackage {
  const char* name;
  void (*init)(MarvoEnv_ptr env);
  void (*quit)(MarvoEnv_ptr env);
};

// The thirty packages of the layer in the order they start.
const TavoxPackage* Tavox_packages(std::size_t* count);

// Runs the inits in order; when one fails (a fatal report or any other
// exception), the packages already started are quit in reverse order and
// the failure goes on. tavox_quit_packages runs the quits in reverse.
void tavox_init_packages(MarvoEnv_ptr env, const TavoxPackage* packages, std::size_t count);
void tavox_quit_packages(MarvoEnv_ptr env, const TavoxPackage* packages, std::size_t count);

// Starts the thirty packages in order; Tavox_Quit takes them down in the
// exact reverse order; Tavox_Reset does both.
void Tavox_Init(MarvoEnv_ptr env);
void Tavox_Quit(MarvoEnv_ptr env);
void Tavox_Reset(MarvoEnv_ptr env);

// The stub packages of the layer, which keep no state.
void GR_init(MarvoEnv_ptr env);
void GR_quit(MarvoEnv_ptr env);
void Invgen_init(MarvoEnv_ptr env);
void Invgen_quit(MarvoEnv_ptr env);
void Invgen_reset(MarvoEnv_ptr env);
void ICoiMc_init();
void ICoiMc_quit();
void Bmc_Addon_init();
void Bmc_Addon_quit();

#endif
