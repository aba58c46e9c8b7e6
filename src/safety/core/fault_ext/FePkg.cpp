// Loading of fault libraries into the environment and the writers of
// extended models and of their task files.
#include "safety/core/fault_ext/FePkg.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "safety/core/fault_ext/FMPredicate.h"
#include "safety/core/fault_ext/FeCommonCause.h"
#include "safety/core/fault_ext/FeUtils.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "kit/OutputFile.h"

namespace {

// Loads a fault library into maps kept under one environment key, and writes an extended model and
// the XML task file of its fault modes and common causes. Fe_load_doc builds the new maps, and
// checks them when asked, before it replaces the stored ones, which Fe_get_loaded_maps lends out
// and FE_quit destroys. Both public writers share write_task_file, which escapes names and
// probabilities through the attribute helpers before they enter the XML. Each output has its own
// batch, and a failed open or commit turns into status 1.
std::string printed(MarvoEnv_ptr env, node_ptr n) { return FeUtils_printed(env, n); }

// A printed expression or a library text as an attribute value.
std::string attribute(MarvoEnv_ptr env, node_ptr n) { return FeUtils_xml_escaped(printed(env, n)); }
// A null text becomes an empty attribute value, so an absent probability still gives well-formed
// XML.
std::string attribute(const char* text) { return FeUtils_xml_escaped(text != nullptr ? text : ""); }

int write_task_file(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, Olist_ptr preds, const char* path,
                    NodeAnonymizerBase_ptr anonymizer);

}  // namespace

void FE_init(MarvoEnv_ptr) {}

// The value leaves the environment before it is destroyed, so no lookup can find freed maps.
// Without loaded maps this does nothing, which makes a second call harmless.
void FE_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, FE_ENV_MGR_MAPS)) return;
  FeMaps_destroy(static_cast<FeMaps_ptr>(MarvoEnv_remove_value(env, FE_ENV_MGR_MAPS)));
}

// The pointer is borrowed: the next successful load or FE_quit destroys the maps behind it.
FeMaps_ptr Fe_get_loaded_maps(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, FE_ENV_MGR_MAPS) ? static_cast<FeMaps_ptr>(MarvoEnv_get_value(env, FE_ENV_MGR_MAPS))
                                                  : nullptr;
}

int Fe_load_doc(MarvoEnv_ptr env, bool check, const char* path, FeCheckResult_ptr* result) {
  FeLibDoc_ptr doc = FeLibDoc_create(path);
  if (doc == nullptr) return 1;
  FeCheckResult_ptr local = nullptr;
  FeCheckResult_ptr* out = result != nullptr ? result : &local;
  // Frees the result on each return path when the caller passed no place for one. With a caller's
  // pointer, local stays null and the guard does nothing.
  struct LocalResult {
    FeCheckResult_ptr* r;
    ~LocalResult() {
      if (*r != nullptr) FeCheck_destroy_result(*r);
    }
  } local_guard{&local};
  if (check) {
    *out = FeCheck_syntactic_check(env, doc, *out);
    if (FeCheck_result_has_errors(*out)) {
      // No maps exist yet, so the document is still owned here and has to be freed by hand. After
      // FeMaps_create it must not be, hence the bare return when the maps are null.
      FeLibDoc_destroy(doc);
      return 2;
    }
  }
  // The maps take the document, also when they cannot be built.
  FeMaps_ptr maps =
      FeMaps_create(doc, MarvoEnv_get_string_mgr(env), MarvoEnv_get_stream_mgr(env), MarvoEnv_get_opts_handler(env));
  if (maps == nullptr) return 2;
  if (check) {
    *out = FeCheck_semantic_check(env, MarvoEnv_get_hrc_hierarchy(env), maps, *out);
    if (FeCheck_result_has_errors(*out)) {
      FeMaps_destroy(maps);
      return 2;
    }
  }
  // The old maps go only now that the new ones stand.
  FE_quit(env);
  // From here the environment's entry owns the maps, and FE_quit is what frees them.
  MarvoEnv_set_value(env, FE_ENV_MGR_MAPS, maps);
  return 0;
}

// The two files succeed or fail apart: when the model cannot be written, the task file is still
// attempted, and the status stays 1 even if that one succeeds.
int Fe_dump_extended_module(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, HrcNode_ptr root,
                            const char* model_path, Olist_ptr preds, const char* preds_path,
                            NodeAnonymizerBase_ptr anonymizer) {
  int status = 0;
  // Each file is moved into place only when whole.
  teld::OutputBatch batch;
  teld::OutputOpen why;
  if (std::FILE* file = batch.open(model_path, teld::OutputMode::kReplace, {}, &why)) {
    HrcDumper_ptr dumper = anonymizer != nullptr ? HRC_DUMPER(TavoxHrcDumperAnonymizer_create(env, file, anonymizer))
                                                 : HRC_DUMPER(TavoxHrcDumperDuz_create(env, file));
    // The batch closes the file.
    HrcDumper_leave_file_open(dumper);
    Hrc_DumpModel(root, dumper);
    // The dumper goes before the commit, so nothing can still write through it once the batch
    // finishes the file.
    HrcDumper_destroy(dumper);
    if (!batch.commit()) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", model_path,
                            batch.failure().c_str());
      status = 1;
    }
  } else {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", model_path,
                          why.error.c_str());
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Unable to create file %s\n", model_path);
    status = 1;
  }
  if (preds_path != nullptr) {
    // This changes the caller's predicates in place, after the model is dumped. The task writer
    // therefore prints them as they stand and maps just the causes' expressions.
    if (anonymizer != nullptr) FeUtils_anonymize_fault_mode_preds(preds, anonymizer);
    // The causes' names go through the anonymiser as well, so that the
    // task file names nothing of the model.
    if (write_task_file(env, maps, cc_components, preds, preds_path, anonymizer) != 0) status = 1;
  }
  return status;
}

int Fe_dump_all_fault_mode_predicates(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, Olist_ptr preds,
                                      const char* path) {
  return write_task_file(env, maps, cc_components, preds, path, nullptr);
}

namespace {

int write_task_file(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, Olist_ptr preds, const char* path,
                    NodeAnonymizerBase_ptr anonymizer) {
  // Without an anonymiser the expression passes through unchanged.
  auto shown = [&](node_ptr n) { return anonymizer != nullptr ? NodeAnonymizerBase_map_expr(anonymizer, n) : n; };
  teld::OutputBatch batch;
  teld::OutputOpen why;
  std::FILE* file = batch.open(path, teld::OutputMode::kReplace, {}, &why);
  if (file == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path,
                          why.error.c_str());
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Unable to create file %s\n", path);
    return 1;
  }
  // Every fault mode is written with false as its nominal value.
  node_ptr nominal = ExprMgr_false(MarvoEnv_get_expr_mgr(env));
  std::fputs("<?xml version=\"1.0\"?>\n<vestrel>\n <fmlist>\n", file);
  for (FMPredicate_ptr p : Olist_range<FMPredicate_ptr>(preds)) {
    std::string body;
    // The latent element needs both conditions; otherwise the fm element has an empty body.
    if (FMPredicate_can_be_latent(p) && FMPredicate_is_latent(p)) {
      body = "<latent probability=\"" + attribute(FMPredicate_get_latent_prob_str(p)) + "\"/>";
    }
    std::string fm = "<fm name=\"" + attribute(env, FMPredicate_get_pred(p)) + "\" nominal_value=\"" +
                     attribute(env, nominal) + "\" probability=\"" + attribute(FMPredicate_get_prob_str(p)) + "\"";
    if (FMPredicate_get_hvar(p) != Nil) fm += " history=\"" + attribute(env, FMPredicate_get_hvar(p)) + "\"";
    fm += ">" + body + "</fm>";
    std::fputs(fm.c_str(), file);
  }
  std::fputs("\n </fmlist>\n <cclist>\n", file);
  for (string_ptr name : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const CCinfo* cc = FeMaps_get_cc_info(maps, UStringMgr_get_string_text(name));
    auto* component = cc_components != nullptr ? static_cast<FeCcComponent*>(find_assoc(cc_components, name)) : nullptr;
    // A cause without a record in cc_components is left out silently. With a null table the cclist
    // is written empty.
    if (cc == nullptr || component == nullptr) continue;
    const std::string head = "  <cc name=\"" + attribute(UStringMgr_get_string_text(name)) + "\" fm=\"" +
                             attribute(env, shown(component->cc)) + "\" probability=\"" + attribute(cc->prob.c_str()) +
                             "\">\n";
    std::fputs(head.c_str(), file);
    for (FeCcInstance* inst : Olist_range<FeCcInstance*>(component->instances)) {
      // The bounds come from the instance's mode, so instances sharing a mode repeat the same low
      // and high.
      std::fprintf(file, "    <cc_mode name=\"%s\" low=\"%d\" high=\"%d\"/>\n",
                   attribute(env, shown(inst->predicate)).c_str(), static_cast<int>(inst->mode->low),
                   static_cast<int>(inst->mode->high));
    }
    std::fputs("  </cc>\n", file);
  }
  std::fputs(" </cclist>\n <obslist>\n </obslist>\n</vestrel>\n", file);
  // The results of the single writes above are not looked at; this is the one place where a failed
  // write is tested.
  if (!batch.commit()) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path,
                          batch.failure().c_str());
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Unable to write file %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace
