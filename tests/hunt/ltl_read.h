// Formulas in teld's text (NuSMV syntax, as teld prints them and as QCT
// files hold them) read back into the hunts' own formulas.
#pragma once

#include <map>
#include <string>

#include "ltl.h"

namespace hunt::ltl {

// The formula `text` over the variables `names` gives (a name to its
// number), made in the pool; -1 when it cannot be read.
int read(Pool& pool, const std::string& text, const std::map<std::string, int>& names);

}  // namespace hunt::ltl
