// The package of the IC3 drivers: the option naming the portfolio program.
#ifndef TELD_EXTENSION_CORE_IC3_IC3PKG_H
#define TELD_EXTENSION_CORE_IC3_IC3PKG_H

#include "checker/core/cinit/MarvoEnv.h"

#define IC3_PORTFOLIO_EXE_OPTION "ic3.portfolio_exe"

// Registers the option once per environment (empty by default), so that a
// reset keeps the user's value.
void Ic3_init(MarvoEnv_ptr env);
void Ic3_quit(MarvoEnv_ptr env);

#endif
