// Scopes that turn an option on for the work inside them and give the
// user's value back on every way out, a failed command included.
#ifndef TELD_CHECKER_CORE_OPT_OPTSCOPE_H
#define TELD_CHECKER_CORE_OPT_OPTSCOPE_H

#include <new>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

// An option of type T held for the scope, set to value when one is given;
// the value it had comes back at the end (a value the option refuses
// leaves it as it was).
template <typename T, T (*Get)(OptsHandler_ptr, const char*), bool (*Set)(OptsHandler_ptr, const char*, T)>
class OptionScope {
 public:
  OptionScope(OptsHandler_ptr opts, const char* name) : opts_(opts), name_(name), held_(Get(opts, name)) {}
  OptionScope(OptsHandler_ptr opts, const char* name, T value) : OptionScope(opts, name) { Set(opts_, name_, value); }
  // Setting takes memory (the value's text): where none is left, a command
  // abandoned for lack of it, the option stays as the scope set it rather
  // than ending the process from a destructor.
  ~OptionScope() {
    try {
      Set(opts_, name_, held_);
    } catch (const std::bad_alloc&) {
    }
  }
  OptionScope(const OptionScope&) = delete;
  OptionScope& operator=(const OptionScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  const char* name_;
  T held_;
};

using BoolOptionScope = OptionScope<bool, OptsHandler_get_bool_option_value, OptsHandler_set_bool_option_value>;
using IntOptionScope = OptionScope<int, OptsHandler_get_int_option_value, OptsHandler_set_int_option_value>;

// Dynamic reordering on while a check builds its diagrams (given back only
// when it was off, so that the reordering trigger does not run again).
class DynamicReorderScope {
 public:
  explicit DynamicReorderScope(OptsHandler_ptr opts) : opts_(opts), was_enabled_(opt_dynamic_reorder(opts)) {
    set_dynamic_reorder(opts_);
  }
  ~DynamicReorderScope() {
    try {
      if (!was_enabled_) unset_dynamic_reorder(opts_);
    } catch (const std::bad_alloc&) {
    }
  }
  DynamicReorderScope(const DynamicReorderScope&) = delete;
  DynamicReorderScope& operator=(const DynamicReorderScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  bool was_enabled_;
};

#endif
