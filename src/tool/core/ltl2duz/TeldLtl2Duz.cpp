// The tableau of an LTL formula over a contract component's symbols, built
// with the core's tableau translation under the prefix "__TELD_".
#include "tool/core/ltl2duz/TeldLtl2Duz.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "kit/Owned.h"

namespace {

// Turns an LTL formula into a flat hierarchy by preparing the symbol table's layer, flattening and
// rewriting the formula, and then running the core's tableau translation. TableInstalled spans the
// whole run, because the core's steps take the symbol table and the flattener from the
// environment. The hierarchy is filled in stages, first by the rewriter and then by the tableau,
// and stays under an owning guard until it is returned.
const char* const kArtifactsClass = "Artifacts Class";

// Adapter with the signature Ltl_spec_to_hierarchy expects of its translation callback; it adds
// the variable prefix to the core's call.
node_ptr teld_ltl2duz(SymbTable_ptr st, unsigned n, node_ptr formula) {
  const TableauNamePrefixes names{TELD_LTL2DUZ_VAR_PREFIX, nullptr, nullptr};
  return ltl2duz_core_extended(st, n, formula, &names, LTL2DUZ_POSITIVE_JUSTICE_ONLY, nullptr, nullptr);
}

// The given table is the environment's, and the flattener is up, while the
// guard lives; an error inside unwinds through it and both are put back.
class TableInstalled {
 public:
  TableInstalled(MarvoEnv_ptr env, SymbTable_ptr st) : env_(env) {
    // Kept apart from held_, so that the destructor can tell an environment that had no table from
    // one that did.
    had_table_ = MarvoEnv_has_value(env, ENV_SYMB_TABLE);
    held_ = had_table_ ? MarvoEnv_get_symb_table(env) : nullptr;
    MarvoEnv_set_value(env, ENV_SYMB_TABLE, st);
    CompileFlatten_init_flattener(env);
  }
  ~TableInstalled() {
    // Undone in reverse order: the flattener goes down while the table it was started with is
    // still installed.
    CompileFlatten_quit_flattener(env_);
    if (had_table_) {
      MarvoEnv_set_value(env_, ENV_SYMB_TABLE, held_);
    } else {
      MarvoEnv_remove_value(env_, ENV_SYMB_TABLE);
    }
  }
  // A copy would shut the flattener down and restore the table a second time.
  TableInstalled(const TableInstalled&) = delete;
  TableInstalled& operator=(const TableInstalled&) = delete;

 private:
  MarvoEnv_ptr env_;
  bool had_table_ = false;
  void* held_ = nullptr;
};

void l2d_write_artifacts(MarvoEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr fh) {
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, kArtifactsClass);
  std::vector<const char*> layers;
  if (names != nullptr) {
    for (const std::string& n : *names) layers.push_back(n.c_str());
  }
  // The array is passed without a length, so a null ends it; with no layer names it holds just
  // this terminator. The other pointers borrow the strings of the symbol table.
  layers.push_back(nullptr);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  const TeldModelTextScope model_text(env);
  Compile_WriteFlattenModel(env, StreamMgr_get_error_stream(streams), st, layers.data(), "MODULE main", fh, false);
}

}  // namespace

FlatHierarchy_ptr TeldLtl2Duz_ltl2duz(MarvoEnv_ptr env, SymbTable_ptr st, const char* layer_name, node_ptr formula,
                                      node_ptr context) {
  auto* opts = MarvoEnv_get_opts_handler(env);
  TableInstalled installed(env, st);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  // An existing layer is reused, as are the class and the membership below, so a second call with
  // the same layer name adds to that layer.
  if (layer == nullptr) layer = SymbTable_create_layer(st, layer_name, SYMB_LAYER_POS_BOTTOM);
  if (!SymbTable_layer_class_exists(st, kArtifactsClass)) SymbTable_create_layer_class(st, kArtifactsClass);
  if (!SymbTable_is_layer_in_class(st, layer_name, kArtifactsClass)) {
    SymbTable_layer_add_to_class(st, layer_name, kArtifactsClass);
  }

  // Owns the new hierarchy until it is handed to the caller.
  teld::Owned<FlatHierarchy_destroy> pending(FlatHierarchy_create(st));
  // Needs the flattener that the guard above started. From here on the formula is free of its
  // context, which is why Nil is passed as the context later.
  node_ptr f = Compile_FlattenSexp(st, formula, context);
  // The tableau knows the unbounded operators only; timed time keeps the
  // bounded ones for its own translation.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_DISCRETE) f = Compile_remove_ltl_bop(env, f);
  {
    teld::Owned<MasterWffRewriter_destroy> rewriter(MasterWffRewriter_create(env));
    if (MasterWffRewriter_is_rewriting_needed(rewriter.get(), st, WFF_REWRITER_REWRITE_INPUT_NEXT, f, Nil)) {
      // The rewriter may add to the layer and to the pending hierarchy, so both must exist by now.
      // Only the pair is destroyed; the formula node taken from it lives on.
      Pair_ptr rewritten =
          MasterWffRewriter_rewrite_formula(rewriter.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            layer, pending.get(), f, LTLSPEC, true, false);
      f = static_cast<node_ptr>(Pair_get_first(rewritten));
      Pair_destroy(rewritten);
    }
  }
  // Written before the tableau is built, so the text shows only what the rewriting has put into
  // the hierarchy.
  if (get_verbose_level(opts) >= 4) l2d_write_artifacts(env, st, pending.get());
  Ltl_spec_to_hierarchy(env, f, Nil, teld_ltl2duz, layer, pending.get());
  // Without the release, the guard would destroy the hierarchy on return and leave the caller a
  // dangling pointer.
  FlatHierarchy_ptr result = pending.release();
  return result;
}
