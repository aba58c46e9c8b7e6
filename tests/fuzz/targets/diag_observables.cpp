// Fuzz target: the observables file of the diagnosability analysis, read
// against a flattened twin plant (the first byte picks whether observables
// are checked against it). Every observable read has a valid untagged
// name, its two copies' names, a one-component activation name and a
// cost of at least 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ustring.h"
#include "diag_twin_env.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  if (!fuzz::diag_twin_plant(core)) std::abort();
  MarvoEnv_ptr env = core.env();
  const bool check = (data[0] & 1) != 0;
  const char* path = core.write_file(data + 1, size - 1);
  if (path == nullptr) return 0;
  Slist_ptr list = nullptr;
  if (!core.protect([&] { list = Diag_parseObservablesFile(env, path, check); })) std::abort();
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (Siter it = list != nullptr ? Slist_first(list) : Slist_end(); !Siter_is_end(it); it = Siter_next(it)) {
    auto* o = static_cast<Diag_Observable_ptr>(Siter_element(it));
    if (!dot_name_is_valid(o->name) || get_twin_tag(o->name) != Nil) std::abort();
    if (o->cost < 1) std::abort();
    if (strip_twin_tag(nodes, o->twinL_name) != o->name || strip_twin_tag(nodes, o->twinR_name) != o->name)
      std::abort();
    if (!names_are_twins(env, o->twinL_name, o->twinR_name, false)) std::abort();
    // The activation name is one component: "diaguse_" and the name text
    // with its dots made underscores. The symbol interning escapes the
    // quotes of a quoted name, so only an unquoted one is compared as text.
    std::string activation = std::string(DIAG_ACTIVATION_PREFIX) + o->name_string;
    std::replace(activation.begin(), activation.end(), '.', '_');
    node_ptr atom = cdr(o->activation_name);
    if (car(o->activation_name) != Nil || atom == Nil || node_get_type(atom) != ATOM || cdr(atom) != Nil) std::abort();
    if (activation.find('"') == std::string::npos &&
        activation != UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom))))
      std::abort();
  }
  Diag_Observable_destroy_list(list);
  return 0;
}
