// The boolean model writer: the boolean machine (scalar variables as
// DEFINEs over their bits) and the booleanised properties as one module
// that reads back; determinisation variables of the properties live in a
// temporary layer for the duration of one writing.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compileWrite_int.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"

namespace {

// Writes the boolean form of a machine and its properties as model text. write_bool_fsm prints
// declarations, constraints and fairness; write_bool_specs then booleanises and prints the
// properties. Both work on one BoolWriter, whose context carries the output stream and the tables.
// Booleanising a property can add variables to the determinisation layer, so those not yet
// declared are printed only after the last property. The entry points fill the context, leave the
// release of tables and temporary layer to a BoolWriterScope, and run one or both parts.
// Compile_write_model_flat_bool sits on top, gathers the layers and turns an error into a return
// code.
struct BoolWriter {
  CompileWriterCtx ctx;
  BoolSexpFsm_ptr fsm = nullptr;
  NodeList_ptr layers = nullptr;
  // Variables of the determinisation layer already declared: the sharing
  // analysis booleanises the properties before the machine is written, so
  // their determinisation variables may show up in the machine's part and
  // again in the properties' part; a variable is declared once.
  std::set<node_ptr> declared;
};

void bw_node(BoolWriter* w, node_ptr n) { print_node(MarvoEnv_get_wff_printer(w->ctx.env), w->ctx.out, n); }

// The variables of one kind of a layer: booleans declared, scalars written
// as DEFINEs of their bit encodings.
void write_bool_vars(BoolWriter* w, SymbLayer_ptr layer, unsigned mask) {
  SymbTable_ptr st = w->ctx.st;
  std::FILE* out = w->ctx.out;
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(w->fsm);
  // In this mode a scalar variable gets no DEFINE at all; write_bool_fsm leaves out the constants
  // under the same option.
  const bool backward = opt_backward_comp(MarvoEnv_get_opts_handler(w->ctx.env));
  const bool det = layer == w->ctx.det_layer;
  int previous = 0;  // the kind of the previous declaration, 1 for a DEFINE
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
    if (!SymbTable_is_symbol_var(st, v)) continue;
    // insert reports false for a variable that is already in the set. Only the determinisation
    // layer is filtered, because it is walked by write_bool_fsm and again by write_bool_specs,
    // while the other layers are walked by write_bool_fsm alone.
    if (det && !w->declared.insert(v).second) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_boolean(type)) {
      const int kind = SymbTable_is_symbol_state_var(st, v)    ? STT_STATE_VAR
                       : SymbTable_is_symbol_frozen_var(st, v) ? STT_FROZEN_VAR
                                                               : STT_INPUT_VAR;
      // A section keyword holds until the next one, so it is printed only when the kind changes.
      // State variables a and b (boolean), s (scalar) and c (boolean), in this order, give VAR
      // with a and b, DEFINE with s, then VAR once more with c.
      if (kind != previous) {
        std::fputs(kind == STT_STATE_VAR ? "VAR\n" : kind == STT_FROZEN_VAR ? "FROZENVAR\n" : "IVAR\n", out);
      }
      previous = kind;
      bw_node(w, v);
      std::fputs(" : ", out);
      SymbType_print(type, MarvoEnv_get_wff_printer(w->ctx.env), out);
      std::fputs(";\n", out);
    } else if (!backward) {
      if (previous != 1) std::fputs("DEFINE\n", out);
      previous = 1;
      bw_node(w, v);
      std::fputs(" := ", out);
      // The encoding is an expression over the bits of v, so the DEFINE reads back only if the
      // layer with those bits is written as well; Compile_write_model_flat_bool adds that layer to
      // the list.
      bw_node(w, BoolEnc_get_var_encoding(bool_enc, v));
      std::fputs(";\n", out);
    }
  }
  std::fputs("\n", out);
}

void write_bool_fsm(BoolWriter* w) {
  CompileWriterCtx* ctx = &w->ctx;
  std::FILE* out = ctx->out;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(ctx->env);
  const char* input = get_input_file(opts);
  std::fprintf(out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped cwd->layers are: ",
               input != nullptr ? input : "stdin");
  ListIter it;
  NODE_LIST_FOREACH(w->layers, it) {
    std::fprintf(out, "%s ", SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(w->layers, it))));
  }
  std::fputs("\n\n", out);
  std::fprintf(out, "%s\n", ctx->fsm_name);
  struct Pass {
    const char* header;
    unsigned mask;
  } passes[] = {{"-- Input variables from layer '%s'\n", STT_INPUT_VAR},
                {"-- State variables from layer '%s'\n", STT_STATE_VAR},
                {"-- Frozen variables from layer '%s'\n", STT_FROZEN_VAR}};
  // One pass per kind over all layers, so the inputs of the last layer still come before the state
  // variables of the first. The header line appears for each layer, even one with nothing of that
  // kind.
  for (const Pass& pass : passes) {
    NODE_LIST_FOREACH(w->layers, it) {
      SymbLayer_ptr layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(w->layers, it));
      std::fprintf(out, pass.header, SymbLayer_get_name(layer));
      // Only the input pass stops at the header of an empty layer. In the other two passes
      // write_bool_vars still runs and ends with its blank line, even if it declares nothing.
      if (pass.mask == STT_INPUT_VAR && SymbLayer_get_input_vars_num(layer) == 0) continue;
      write_bool_vars(w, layer, pass.mask);
    }
  }
  if (!opt_backward_comp(opts) && compile_write_constants(ctx)) std::fputs("\n", out);

  SexpFsm_ptr fsm = SEXP_FSM(w->fsm);
  if (compile_write_constraint(ctx, "INIT\n", SexpFsm_get_init(fsm))) std::fputs("\n", out);
  if (compile_write_constraint(ctx, "INVAR\n", SexpFsm_get_invar(fsm))) std::fputs("\n", out);
  if (compile_write_constraint(ctx, "TRANS\n", SexpFsm_get_trans(fsm))) std::fputs("\n", out);
  node_ptr urgent = SexpFsm_get_urgent(fsm);
  if (urgent != Nil && compile_write_constraint(ctx, "URGENT\n", urgent)) std::fputs("\n", out);

  node_ptr compassion = SexpFsm_get_compassion(fsm);
  // The keyword depends on whether the machine has compassion constraints, not on the justice list
  // itself. Without compassion, a justice list of p, TRUE and q gives two FAIRNESS sections: TRUE
  // restricts nothing and is skipped, as is Nil.
  const char* keyword = compassion != Nil ? "JUSTICE\n" : "FAIRNESS\n";
  for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l)) {
    node_ptr e = car(l);
    if (e == Nil || node_get_type(e) == TRUE) continue;
    std::fputs(keyword, out);
    std::fputs(" ", out);
    bw_node(w, compile_write_prepare(ctx, e, 1 | 2 | 4));
    std::fputs("\n\n\n", out);
  }
  // Each element is a pair with its two formulas in car and cdr; p and q come out as (p, q).
  for (node_ptr l = compassion; l != Nil; l = cdr(l)) {
    std::fputs("COMPASSION\n (", out);
    bw_node(w, compile_write_prepare(ctx, car(car(l)), 4));
    std::fputs(", ", out);
    bw_node(w, compile_write_prepare(ctx, cdr(car(l)), 4));
    std::fputs(")\n\n", out);
  }
  if (compassion != Nil) std::fputs("\n\n", out);
}

// Walks the list recursively, through CONS and AND alike, down to single entries. An entry holds
// the formula in car and the property's name, or Nil, in cdr. The result tells whether anything
// was printed, so the caller adds no blank line for a list that is empty or holds only TRUE.
bool write_bool_spec_list(BoolWriter* w, const char* keyword, node_ptr list) {
  if (list == Nil || node_get_type(list) == TRUE) return false;
  if (node_get_type(list) == CONS || node_get_type(list) == AND) {
    // Both halves are run into variables first. With the two calls placed directly around the ||,
    // the second half would be dropped as soon as the first had printed something.
    const bool left = write_bool_spec_list(w, keyword, car(list));
    const bool right = write_bool_spec_list(w, keyword, cdr(list));
    return left || right;
  }
  CompileWriterCtx* ctx = &w->ctx;
  std::fputs("\n", ctx->out);
  std::fputs(keyword, ctx->out);
  if (cdr(list) != Nil) {
    std::fputs("NAME ", ctx->out);
    bw_node(w, cdr(list));
    std::fputs(" := ", ctx->out);
  }
  // The formula is flattened with no context and then booleanised. Determinisation variables that
  // this needs go into det_layer, which is why write_bool_specs looks at that layer only after all
  // the lists.
  node_ptr formula = Compile_expr2bexpr(ctx->bdd_enc, ctx->det_layer, Compile_FlattenSexp(ctx->st, car(list), Nil));
  bw_node(w, compile_write_prepare(ctx, formula, 4));
  std::fputs("\n", ctx->out);
  return true;
}

void write_bool_specs(BoolWriter* w) {
  CompileWriterCtx* ctx = &w->ctx;
  FlatHierarchy_ptr fh = ctx->fh;
  if (write_bool_spec_list(w, "CTLSPEC\n", FlatHierarchy_get_spec(fh))) std::fputs("\n", ctx->out);
  if (write_bool_spec_list(w, "COMPUTE\n", FlatHierarchy_get_compute(fh))) std::fputs("\n", ctx->out);
  if (write_bool_spec_list(w, "LTLSPEC\n", FlatHierarchy_get_ltlspec(fh))) std::fputs("\n", ctx->out);
  if (write_bool_spec_list(w, "INVARSPEC\n", FlatHierarchy_get_invarspec(fh))) std::fputs("\n", ctx->out);
  // PSL properties are not booleanised: the user is warned on the error stream, and the list goes
  // out through compile_write_psl_list instead of write_bool_spec_list.
  if (FlatHierarchy_get_pslspec(fh) != Nil) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(ctx->env);
    StreamMgr_print_error(streams, "\n********   WARNING   ********\n");
    StreamMgr_print_error(streams,
                          "This version does not support the booleanization of PSL properties.\n"
                          "However, for user's convenience all the PSL properties will be dumped\n"
                          "as comments in the output file.\n");
    StreamMgr_print_error(streams, "******** END WARNING ********\n\n");
    std::fputs(
        "--- Dumping of PSL properties is not supported by this version of the system.\n"
        "--- However, the PSL properties had been dumped here for user's convenience,\n"
        "--- as the occurred in the original model. \n",
        ctx->out);
    compile_write_psl_list(ctx, FlatHierarchy_get_pslspec(fh));
  }
  SymbLayer_ptr det = ctx->det_layer;
  if (det == nullptr) return;
  // Only variables the machine's part did not declare yet, of any kind: the
  // encoding may declare a determinisation variable as a state variable,
  // and an undeclared one would keep the file from reading back.
  bool pending = false;
  SymbLayerIter it;
  // This walk only looks. It keeps the heading below from standing over an empty section when the
  // machine's part has already declared the whole layer.
  for (SymbLayer_gen_iter(det, &it, STT_VAR); !SymbLayer_iter_is_end(det, &it); SymbLayer_iter_next(det, &it)) {
    pending = pending || w->declared.count(SymbLayer_iter_get_symbol(det, &it)) == 0;
  }
  if (!pending) return;
  std::fputs("-- Determinization variables of specifications:\n", ctx->out);
  // One call per kind. write_bool_vars consults and fills declared each time, so variables already
  // printed with the machine are passed over here.
  write_bool_vars(w, det, STT_INPUT_VAR);
  write_bool_vars(w, det, STT_STATE_VAR);
  write_bool_vars(w, det, STT_FROZEN_VAR);
}

// The per-call tables and the temporary layer: gone on every way out.
struct BoolWriterScope {
  CompileWriterCtx* ctx;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  ~BoolWriterScope() {
    // Compile_destroy_dag_info works on the tables' contents, so it has to run before the tables
    // themselves are freed.
    if (ctx->dag_info != nullptr || ctx->defines != nullptr)
      Compile_destroy_dag_info(ctx->env, ctx->dag_info, ctx->defines);
    if (ctx->dag_info != nullptr) free_assoc(ctx->dag_info);
    if (ctx->defines != nullptr) free_assoc(ctx->defines);
    if (ctx->chain_cache != nullptr) free_assoc(ctx->chain_cache);
    ctx->dag_info = ctx->defines = ctx->chain_cache = nullptr;
    // A null layer means that the writing made none, as in Compile_WriteBoolFsm.
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
};

}  // namespace

// Writes machine and properties as one module. The temporary layer is created before anything
// else, because both the sharing analysis and the property writer may need to put variables into
// it.
int Compile_WriteBoolModel(MarvoEnv_ptr env, std::FILE* out, BddEnc_ptr bdd_enc, NodeList_ptr layers,
                           const char* fsm_name, BoolSexpFsm_ptr bool_fsm, bool force_flattening) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  SymbLayer_ptr det = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  // Being in the list, the layer is walked by write_bool_fsm like the others, which declares the
  // variables that the sharing analysis has created by then.
  NodeList_append(layers, det);
  BoolWriter w;
  w.fsm = bool_fsm;
  w.layers = layers;
  CompileWriterCtx& ctx = w.ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.force_flattening = force_flattening;
  ctx.fsm_name = fsm_name;
  ctx.det_layer = det;
  ctx.fh = SexpFsm_get_hierarchy(SEXP_FSM(bool_fsm));
  ctx.bdd_enc = bdd_enc;
  ctx.chain_cache = new_assoc();
  // Declared after w and therefore destroyed before it, while the context still exists to give up
  // its tables.
  BoolWriterScope scope{&ctx, st, det};
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_is_daggifier_enabled(opts)) {
    // The analysis has to be complete before the first expression is printed, since it finds the
    // sub-expressions that are to be shared.
    ctx.dag_info = compile_create_dag_info_from_hierarchy(&ctx);
    ctx.defines = new_assoc();
  }
  write_bool_fsm(&w);
  write_bool_specs(&w);
  if (ctx.defines != nullptr) {
    // The shared definitions come last: the table fills up while the machine and the properties
    // are being written.
    Compile_write_dag_defines(env, out, ctx.defines);
    if (opt_get_daggifier_statistics(opts)) compile_print_dag_statistics(env, ctx.defines);
  }
  return 0;
}

// Writes the machine alone. No determinisation layer is created and no sharing is set up, so the
// scope has no layer to remove and no definitions follow the model.
int Compile_WriteBoolFsm(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, NodeList_ptr layers, const char* fsm_name,
                         BoolSexpFsm_ptr bool_fsm, bool force_flattening) {
  BoolWriter w;
  w.fsm = bool_fsm;
  w.layers = layers;
  w.ctx.env = env;
  w.ctx.st = st;
  w.ctx.out = out;
  w.ctx.force_flattening = force_flattening;
  w.ctx.fsm_name = fsm_name;
  w.ctx.chain_cache = new_assoc();
  BoolWriterScope scope{&w.ctx, st, nullptr};
  write_bool_fsm(&w);
  return 0;
}

int Compile_WriteBoolSpecs(MarvoEnv_ptr env, std::FILE* out, BddEnc_ptr bdd_enc, FlatHierarchy_ptr hierarchy) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  BoolWriter w;
  w.ctx.env = env;
  w.ctx.st = st;
  w.ctx.out = out;
  // The layer must exist before the first formula, because write_bool_spec_list passes it to
  // Compile_expr2bexpr; the scope removes it again at the end.
  w.ctx.det_layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  w.ctx.fh = hierarchy;
  w.ctx.bdd_enc = bdd_enc;
  w.ctx.chain_cache = new_assoc();
  BoolWriterScope scope{&w.ctx, st, w.ctx.det_layer};
  write_bool_specs(&w);
  return 0;
}

// Returns 0 on success and 1 if the protected part failed. file_name serves the log message only;
// the text goes to out, which is flushed but not closed here.
int Compile_write_model_flat_bool(MarvoEnv_ptr env, const char* file_name, std::FILE* out) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger, "Writing boolean model into file \"%s\"..", file_name != nullptr ? file_name : "stdout");
  }
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    BoolEnc_ptr bool_enc = MarvoEnv_get_bool_enc(env);
    BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
    NodeList_ptr layers = NodeList_create();
    teld::Owned<NodeList_destroy> destroy(layers);
    const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, nullptr);
    if (names != nullptr) {
      for (const std::string& name : *names) {
        if (!BaseEnc_layer_occurs(BASE_ENC(bool_enc), name.c_str())) continue;
        NodeList_append(layers, SymbTable_get_layer(st, name.c_str()));
        // The bits of a scalar layer live in a boolean layer of their own. It is added as well, or
        // the DEFINEs of the scalars would refer to undeclared variables.
        const char* bits_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc, name.c_str());
        SymbLayer_ptr bits = bits_name != nullptr ? SymbTable_get_layer(st, bits_name) : nullptr;
        if (bits != nullptr && !NodeList_belongs_to(layers, bits) &&
            BaseEnc_layer_occurs(BASE_ENC(bool_enc), bits_name)) {
          NodeList_append(layers, bits);
        }
      }
    }
    Compile_WriteBoolModel(env, out, bdd_enc, layers, "MODULE main", MarvoEnv_get_bool_fsm(env), true);
    const char* order_file = get_output_order_file(opts);
    // The ordering is dumped only if a reordering took place, the model does not go to the
    // session's own output stream, and an order file is set. Resetting the counter makes a later
    // call report only newer reorderings.
    if (BddEnc_get_reordering_count(bdd_enc) > 0 && out != StreamMgr_get_output_stream(streams) &&
        order_file != nullptr) {
      BddEnc_write_var_ordering(bdd_enc, order_file, opt_write_order_dumps_bits(opts) ? DUMP_BITS : DUMP_DEFAULT);
      StreamMgr_print_error(streams, "%d reordering(s) occurred. Dumped variable ordering to '%s'\n",
                            BddEnc_get_reordering_count(bdd_enc), order_file);
      BddEnc_reset_reordering_count(bdd_enc);
    }
    if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, ".. done.\n");
  });
  // Reached after a failure too, so text written before the error is also flushed.
  std::fflush(out);
  return ok ? 0 : 1;
}
