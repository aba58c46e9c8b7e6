// Start-up and shutdown of the quantifier-elimination front end, its
// options, the dispatch to its engines and a whole run from a problem file.
#include "extension/core/qe/qe.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/qe/utils/AprobWalkers.h"
#include "extension/core/qe/utils/ParserAprob.h"
#include "extension/core/qe/utils/qeUtils.h"

namespace {

// Adds the quantifier-elimination walkers, options and symbol layer to an environment, takes the
// walkers and options out again, and routes an elimination to one of three engines by the number
// in its options. Qe_init has to run before Qe_get_opts, because it registers the options that
// function reads. Qe_go declares a parsed problem's variables in the package's layer, flattens,
// normalizes and checks the formula, and then enters the same dispatch as a direct caller. One
// dispatcher answers with an expression, the other with a BDD.
constexpr const char* kEngineOption = "qe.engine";

// A missing key gives null; install then skips its search for an existing walker.
MasterNodeWalker_ptr master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// The type checker is reached through the symbol table and has no key of its own here, so both the
// table's key and the table itself are tested before it is asked for.
MasterNodeWalker_ptr type_checker_master(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}

// The package may start again without a shutdown (a second environment of
// the structural engine): a walker already in place stays.
void install(MasterNodeWalker_ptr master, NodeWalker_ptr walker) {
  // install takes over the walker it is given: it is either destroyed here or handed to the
  // master, so the caller must not use it afterwards. The search is by name, which means two
  // different walkers under one name would count as the same.
  if (master != nullptr && MasterNodeWalker_get_walker(master, NodeWalker_get_name(walker)) != nullptr) {
    NodeWalker_destroy(walker);
    return;
  }
  MasterNodeWalker_install(master, walker);
}

// Being noreturn, it can close the default cases of the dispatchers, which then need no value to
// return.
[[noreturn]] void refuse_engine(MarvoEnv_ptr env, int engine) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Qe: unknown engine %d\n", engine);
}

// The text goes through "%s", so a percent sign in it is printed as it stands.
void print_error(MarvoEnv_ptr env, const char* text) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", text);
}

}  // namespace

void qe_init_opts(OptsHandler_ptr opts) {
  // The numbers are the QeEngine values themselves, so what Qe_get_opts reads back goes straight
  // into the dispatchers' switch: "structural" comes back as 2.
  static const Opts_EnumRec engines[] = {
      {"zolt", QE_ENGINE_ZOLT}, {"hybrid", QE_ENGINE_HYBRID}, {"structural", QE_ENGINE_STRUCTURAL}};
  // The 3 is the number of rows in the table above and has to change with it.
  OptsHandler_register_enum_option(opts, kEngineOption, "hybrid", engines, 3, true);
  qe_zolt_init_opts(opts);
  qe_hybrid_init_opts(opts);
  qe_structural_init_opts(opts);
  // The directory of the problem files, empty for none.
  OptsHandler_register_generic_option(opts, QE_OUTPUT_DIR, "", true);
}

void qe_quit_opts(OptsHandler_ptr opts) {
  if (OptsHandler_is_option_registered(opts, kEngineOption)) OptsHandler_unregister_option(opts, kEngineOption);
  qe_zolt_quit_opts(opts);
  qe_hybrid_quit_opts(opts);
  qe_structural_quit_opts(opts);
  if (OptsHandler_is_option_registered(opts, QE_OUTPUT_DIR)) OptsHandler_unregister_option(opts, QE_OUTPUT_DIR);
}

void Qe_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Initializing the QE package...\n");
  install(type_checker_master(env), NODE_WALKER(CheckerAprob_create(env, APROB_CHECKER_NAME)));
  // The printer is built on the DD manager, so an environment without one gets no printer.
  if (MarvoEnv_has_value(env, ENV_DD_MGR)) {
    install(master_at(env, ENV_WFF_PRINTER),
            NODE_WALKER(PrinterAprob_create(MarvoEnv_get_dd_mgr(env), APROB_PRINTER_NAME)));
  }
  install(master_at(env, ENV_NORMALIZER), NODE_WALKER(NormalizerAprob_create(env, APROB_NORMALIZER_NAME)));
  install(master_at(env, ENV_FLATTENER), NODE_WALKER(FlattenerAprob_create(env, APROB_FLATTENER_NAME)));
  // The presence of this key is taken as the sign that the benchmark setup has already run, and a
  // repeated start then skips it.
  if (!MarvoEnv_has_value(env, QE_ZOLT_MTIMER_CUBES)) qe_zolt_init_benchmark(env);
  qe_init_opts(MarvoEnv_get_opts_handler(env));
  qe_output_init(env);
  if (MarvoEnv_has_value(env, ENV_SYMB_TABLE)) {
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    // The layer outlives the package: a later start finds it in place.
    if (SymbTable_get_layer(st, QE_LAYER_NAME) == nullptr) {
      SymbTable_create_layer(st, QE_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
    }
    if (!SymbTable_layer_class_exists(st, QE_LAYER_CLASS)) SymbTable_create_layer_class(st, QE_LAYER_CLASS);
    // After an earlier start the class may already list the layer. Its names are searched so that
    // the layer is not added twice; a null list counts as empty.
    const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, QE_LAYER_CLASS);
    bool present = false;
    if (names != nullptr) {
      for (const std::string& n : *names) present = present || n == QE_LAYER_NAME;
    }
    if (!present) SymbTable_layer_add_to_class(st, QE_LAYER_NAME, QE_LAYER_CLASS);
  }
}

// Takes things down in the reverse of the order in which Qe_init sets them up: output, options,
// benchmark values, and last the walkers from flattener back to type checker. A new step in
// Qe_init belongs at the mirrored place here.
void Qe_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Quitting the QE package...\n");
  qe_output_quit(env);
  qe_quit_opts(MarvoEnv_get_opts_handler(env));
  qe_zolt_quit_benchmark(env);
  // The normal form's memo lives with the package.
  qe_structural_quit_env(env);
  MasterNodeWalker_uninstall(master_at(env, ENV_FLATTENER), APROB_FLATTENER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_NORMALIZER), APROB_NORMALIZER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_WFF_PRINTER), APROB_PRINTER_NAME);
  MasterNodeWalker_uninstall(type_checker_master(env), APROB_CHECKER_NAME);
}

// The engine is fixed to the same choice as the option's registered default and is not read from
// the handler, which is passed on for the other two engines' defaults.
void Qe_get_default(QeOpts* out, OptsHandler_ptr opts) {
  out->engine = QE_ENGINE_HYBRID;
  out->zolt = Qe_Zolt_get_default(opts);
  out->hybrid = Qe_Hybrid_get_default();
  Qe_Structural_get_default(&out->structural, opts);
}

// The options of all three engines are filled whichever engine is set, so a caller may change
// out->engine afterwards without reading again.
void Qe_get_opts(QeOpts* out, OptsHandler_ptr opts) {
  out->engine = OptsHandler_get_enum_option_value(opts, kEngineOption);
  out->zolt = Qe_Zolt_get_opts(opts);
  out->hybrid = Qe_Hybrid_get_opts(opts);
  Qe_Structural_get_opts(&out->structural, opts);
}

node_ptr Qe_quantifier_elimination(MarvoEnv_ptr env, node_ptr formula, QeOpts opts) {
  switch (opts.engine) {
    case QE_ENGINE_ZOLT:
      return Qe_Zolt_quantifier_elimination(opts.zolt, env, formula);
    case QE_ENGINE_HYBRID: {
      // Nil is tested first so that no type is read from it. A formula without quantifiers is its
      // own answer and comes back unchanged; anything else without an EXIST at the root, such as a
      // conjunction with one inside, is reported. The code below takes the formula to be an EXIST
      // node.
      if (formula == Nil || node_get_type(formula) != EXIST) {
        if (qe_is_quantifier_free_formula(env, formula)) return formula;
        ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), formula,
                             "Only an outermost existential quantifier is eliminated, in: ");
      }
      // The destructor releases the set on every way out, an exception included. For exists x. (x
      // & y) the set is {y}: the free variables of the whole formula are the ones to keep.
      struct Kept {
        Set_t set;
        ~Kept() { Set_ReleaseSet(set); }
      } kept{qe_get_free_variables(env, formula)};
      BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
      // The cdr is the quantifier's body. The bound list in the car is not passed, since a
      // variable outside the kept set is eliminated anyway. The holder keeps the BDD referenced
      // until the expression has been built from it.
      BddHeld projection(BddEnc_get_dd_manager(enc), Qe_Hybrid_allsmt(opts.hybrid, env, kept.set, cdr(formula)));
      return BddEnc_bdd_to_expr(enc, projection.get());
    }
    case QE_ENGINE_STRUCTURAL:
      return Qe_Structural_quantifier_elimination(env, formula, opts.structural);
    default:
      refuse_engine(env, opts.engine);
  }
}

// Here the caller names the kept variables, so the formula is passed whole, with no EXIST taken
// off. The engine's handle is returned unchanged, and its reference passes to the caller.
bdd_handle Qe_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula, QeOpts opts) {
  switch (opts.engine) {
    case QE_ENGINE_ZOLT:
      return Qe_Zolt_allsmt(opts.zolt, env, kept, formula);
    case QE_ENGINE_HYBRID:
      return Qe_Hybrid_allsmt(opts.hybrid, env, kept, formula);
    case QE_ENGINE_STRUCTURAL:
      return Qe_Structural_allsmt(env, kept, formula, opts.structural);
    default:
      refuse_engine(env, opts.engine);
  }
}

node_ptr Qe_go(MarvoEnv_ptr env, std::FILE* stream, QeOpts opts) {
  node_ptr problem = Nil;
  if (ParserAprob_parse_from_file(env, &problem, stream) != 0) {
    print_error(env, "Cannot parse file.\n");
    return Nil;
  }
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, QE_LAYER_NAME);
  if (layer == nullptr) layer = SymbTable_create_layer(st, QE_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  // Each section's car is its list of declarations, and a declaration is a pair of name and type.
  // The variables must be declared before the formula is flattened, which looks names up in the
  // same table.
  for (node_ptr sections = aprob_get_vars(problem); sections != Nil; sections = cdr(sections)) {
    for (node_ptr decls = car(car(sections)); decls != Nil; decls = cdr(decls)) {
      node_ptr name = car(car(decls));
      SymbType_ptr type = Compile_InstantiateType(st, layer, name, cdr(car(decls)), Nil);
      Compile_DeclareVariable(st, layer, name, type, Nil, 0);
    }
  }
  if (aprob_get_preds(problem) != Nil) {
    print_error(env, "Cannot declare predicates.\n");
    return Nil;
  }
  if (aprob_get_mirrors(problem) != Nil) {
    print_error(env, "Cannot declare mirrors.\n");
    return Nil;
  }
  // Defines are expanded first and the result normalized, so the checks below look at the very
  // node that the engine will receive.
  node_ptr formula = Compile_FlattenSexpExpandDefine(st, aprob_get_problem(problem), Nil);
  formula = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), formula);
  // A well-typed term that is no formula (x + 1) is no problem either.
  if (formula == Nil || !TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), formula, Nil) ||
      !qe_is_formula(env, formula)) {
    print_error(env, "Invalid formula.\n");
    return Nil;
  }
  // The hybrid engine works on BDDs: the problem's variables join the
  // environment's encodings.
  const bool hybrid = opts.engine == QE_ENGINE_HYBRID ||
                      (opts.engine == QE_ENGINE_STRUCTURAL && opts.structural.core_engine == QE_STRUCTURAL_CORE_HYBRID);
  // The structural engine counts as hybrid when its core is the hybrid one. Without a BDD encoder
  // in the environment no layer is committed here.
  if (hybrid && MarvoEnv_has_value(env, ENV_BDD_ENCODER)) {
    for (BaseEnc_ptr enc : {BASE_ENC(MarvoEnv_get_bool_enc(env)), BASE_ENC(MarvoEnv_get_bdd_enc(env))}) {
      if (!BaseEnc_layer_occurs(enc, QE_LAYER_NAME)) BaseEnc_commit_layer(enc, QE_LAYER_NAME);
    }
  }
  return Qe_quantifier_elimination(env, formula, opts);
}
