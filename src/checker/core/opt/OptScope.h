// Scopes that turn an option on for the work inside them and give the
// user's value back on every way out, a failed command included.
#ifndef TELD_CHECKER_CORE_OPT_OPTSCOPE_H
#define TELD_CHECKER_CORE_OPT_OPTSCOPE_H

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

// Dynamic reordering on while a check builds its diagrams.
class DynamicReorderScope {
 public:
  explicit DynamicReorderScope(OptsHandler_ptr opts) : opts_(opts), was_enabled_(opt_dynamic_reorder(opts)) {
    set_dynamic_reorder(opts_);
  }
  ~DynamicReorderScope() {
    if (!was_enabled_) unset_dynamic_reorder(opts_);
  }
  DynamicReorderScope(const DynamicReorderScope&) = delete;
  DynamicReorderScope& operator=(const DynamicReorderScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  bool was_enabled_;
};

#endif
