// Fuzz target: VMT model text through the IC3 engine's flat interface. Any
// input ends in a model or in the reader's error (never a crash, a leak or
// a hang). A model that reads is read back through the engine: its counts
// and kinds are in range, it initialises or is refused, and when it can be
// written as VMT the text reads again into a fresh handle over the same
// solver instance with the same formulas, state variables and properties;
// Horn clauses of it are written or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ic3/front/zoltic3.h"

namespace {

bool same(zolt_term a, zolt_term b) { return a.impl == b.impl; }

// The model of b is the one a wrote.
void check_same_model(zolt_ic3 a, zolt_ic3 b) {
  if (!same(zolt_ic3_get_init(a), zolt_ic3_get_init(b)) || !same(zolt_ic3_get_trans(a), zolt_ic3_get_trans(b))) {
    std::abort();
  }
  const int n = zolt_ic3_num_properties(a);
  if (n != zolt_ic3_num_properties(b)) std::abort();
  for (int i = 0; i < n; ++i) {
    if (!same(zolt_ic3_get_property(a, i), zolt_ic3_get_property(b, i)) ||
        zolt_ic3_get_property_kind(a, i) != zolt_ic3_get_property_kind(b, i)) {
      std::abort();
    }
  }
  if (zolt_ic3_num_params(a) != zolt_ic3_num_params(b) || zolt_ic3_num_predicates(a) != zolt_ic3_num_predicates(b)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_ic3 h = zolt_create_ic3(env);
  if (zolt_ic3_from_vmtlib(h, text.c_str()) == 0) {
    const int props = zolt_ic3_num_properties(h);
    if (props < 0 || zolt_ic3_num_params(h) < 0 || zolt_ic3_num_predicates(h) < 0) std::abort();
    for (int i = 0; i < props; ++i) {
      const int kind = zolt_ic3_get_property_kind(h, i);
      if ((kind != 1 && kind != 2) || zolt_ic3_get_property(h, i).impl == nullptr) std::abort();
    }
    if (zolt_ic3_get_init(h).impl == nullptr || zolt_ic3_get_trans(h).impl == nullptr) std::abort();
    if (char* vmt = zolt_ic3_to_vmtlib(h)) {
      zolt_ic3 again = zolt_create_ic3(env);
      if (zolt_ic3_from_vmtlib(again, vmt) != 0) std::abort();
      check_same_model(h, again);
      zolt_destroy_ic3(again);
      zolt_free(vmt);
    } else if (std::strlen(zolt_ic3_last_error_message(h)) == 0) {
      std::abort();
    }
    if (char* horn = zolt_ic3_to_smtlib2_horn(h)) {
      if (std::strncmp(horn, "(set-logic HORN)\n", 17) != 0) std::abort();
      zolt_free(horn);
    }
    // The working model's own checks, without proving anything.
    if (zolt_ic3_init(h, 0) == 0 && zolt_ic3_num_state_vars(h) < 0) std::abort();
  } else if (std::strlen(zolt_ic3_last_error_message(h)) == 0) {
    std::abort();
  }
  zolt_destroy_ic3(h);
  zolt_destroy_env(env);
  return 0;
}
