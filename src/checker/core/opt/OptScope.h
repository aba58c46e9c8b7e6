// Scopes that turn an option on for the work inside them and give the
// user's value back on every way out, a failed command included.
#ifndef TELD_CHECKER_CORE_OPT_OPTSCOPE_H
#define TELD_CHECKER_CORE_OPT_OPTSCOPE_H

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

// A boolean option held for the scope, set to value when one is given; the
// value it had comes back at the end.
class BoolOptionScope {
 public:
  BoolOptionScope(OptsHandler_ptr opts, const char* name)
      : opts_(opts), name_(name), held_(OptsHandler_get_bool_option_value(opts, name)) {}
  BoolOptionScope(OptsHandler_ptr opts, const char* name, bool value) : BoolOptionScope(opts, name) {
    OptsHandler_set_bool_option_value(opts_, name_, value);
  }
  ~BoolOptionScope() { OptsHandler_set_bool_option_value(opts_, name_, held_); }
  BoolOptionScope(const BoolOptionScope&) = delete;
  BoolOptionScope& operator=(const BoolOptionScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  const char* name_;
  bool held_;
};

// An integer option set to value for the scope; the value it had comes
// back at the end. A value the option refuses leaves it as it was.
class IntOptionScope {
 public:
  IntOptionScope(OptsHandler_ptr opts, const char* name, int value)
      : opts_(opts), name_(name), held_(OptsHandler_get_int_option_value(opts, name)) {
    OptsHandler_set_int_option_value(opts_, name_, value);
  }
  ~IntOptionScope() { OptsHandler_set_int_option_value(opts_, name_, held_); }
  IntOptionScope(const IntOptionScope&) = delete;
  IntOptionScope& operator=(const IntOptionScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  const char* name_;
  int held_;
};

// Dynamic reordering on while a check builds its diagrams (given back only
// when it was off, so that the reordering trigger does not run again).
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
