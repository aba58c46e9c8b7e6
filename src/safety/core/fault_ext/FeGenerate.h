// Generation of fault modules: for one fault model and one nominal
// instance, a module with the fault-mode variable, the event input, the
// faulty values of the overridden outputs, one sub-module per fault mode
// with its effects, and the transitions between the modes.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FEGENERATE_H
#define TELD_SAFETY_CORE_FAULT_EXT_FEGENERATE_H

#include <functional>
#include <stdexcept>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/fault_ext/FeMaps.h"

// What stops a generation or an extension: a faulty library, or a model the
// library does not fit. The message names the element or the output.
struct FeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The fault module of fm for the nominal node (read only). The fault-mode
// predicates (one per fault mode, "mode_is_" and its name) are appended to
// preds when it is given. Throws FeError; nothing is left behind then.
HrcNode_ptr Fe_generate_FM(MarvoEnv_ptr env, UStringMgr_ptr strings, HrcNode_ptr nominal, FMinfo* fm, CEinfo* ce,
                           FeLibDoc_ptr doc, Olist_ptr preds);

node_ptr Fe_get_fm_mode_predicate(const FaultModeInfo* mode, MarvoEnv_ptr env, UStringMgr_ptr strings);
node_ptr Fe_get_fm_fault_cando_predicate(const FaultModeInfo* mode, MarvoEnv_ptr env, UStringMgr_ptr strings);

// Adds model-language text (declarations and sections of one module body)
// to node; 0, or 1 after the parser's message when it does not parse. The
// text is read without the configured preprocessors; a text declaring a
// further module, or an instance of one, throws FeError.
int fe_hrc_add_raw_code(MarvoEnv_ptr env, HrcNode_ptr node, const char* text, const char* where);

// Reads first_line followed by text as a model file, without the
// configured preprocessors, and hands the parser's status and tree to use
// (the syntax errors stay recorded meanwhile); the parser's last tree is
// put back afterwards. False when no temporary file can be made.
bool fe_read_model_text(MarvoEnv_ptr env, const char* first_line, const char* text,
                        const std::function<void(int status, node_ptr parsed)>& use);

#endif
