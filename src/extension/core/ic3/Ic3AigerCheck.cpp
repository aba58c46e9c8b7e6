// The IC3 drivers over the AIG engines: one check (the property translated
// into an AIGER model, an engine handle with the record's engine and
// options, the proof of property 0 and its answer), the list drivers and
// LTL properties checked as invariants.
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ltl2Invar.h"
#include "kit/Owned.h"

namespace {

// Called by the engine during brenlox_prove, with the environment registered as its data. The
// flush makes each bound visible while a long proof is still running.
int brenlox_search_bound_cb(int bound, void* data) {
  auto env = static_cast<MarvoEnv_ptr>(data);
  // A report must not unwind through the engine: the printing cannot
  // fail in a way that needs one, and anything thrown stops here.
  try {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- no proof or counterexample found with bound %d\n", bound);
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
  } catch (...) {
  }
  return 0;
}

// The engine's settings in the order of the record, checked one by one:
// an engine that refuses a name would run another algorithm under the one
// the user asked for.
void set_options(MarvoEnv_ptr env, brenlox_prover* h, const Ic3BrenloxOpts* o) {
  auto set = [&](const char* name, const std::string& value) {
    // A nonzero return is a refusal. The report ends the check before brenlox_prove is reached.
    if (brenlox_setopt(h, name, value.c_str()) != 0) {
      const char* why = brenlox_last_error_message(h);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the AIG engine refuses %s %s: %s", name, value.c_str(),
                      why != nullptr ? why : "");
    }
  };
  auto number = [](int n) {
    char text[100];
    std::snprintf(text, sizeof text, "%d", n);
    return std::string(text);
  };
  set("-u", number(o->unroll));
  // The levels build on each other: 1 sends "-p" alone, 2 sends "-p" and "-d". With the invariant
  // defaults the engine is given -u 4, -p 1, -d 2, -a ic3, -m 1 and -v 0.
  if (o->simplify > 0) set("-p", "1");
  if (o->simplify == 2) set("-d", "2");
  // A named engine wins over live and abstraction, which then have no say in "-a". The live
  // settings further down are still sent.
  if (o->engine != nullptr) {
    set("-a", o->engine);
  } else if (o->live) {
    set("-a", o->l2s ? "l2s-ic3" : "ic3");
  } else if (o->abstraction) {
    set("-a", "aic3");
    set("-z", "1");
  } else {
    set("-a", "ic3");
  }
  if (o->mic_tuning) {
    set("-g", "1");
    set("-D", "0");
    set("-I", "1");
    set("-X", "0");
  }
  // With the LTL defaults this adds -e 3, -L 1 and -E 3000.
  if (o->live) {
    if (o->live_extract) set("-e", "3");
    if (o->klive_bmc) set("-L", "1");
    set("-E", number(o->live_extract_max));
  }
  set("-m", number(o->max_solvers));
  set("-v", number(o->verbosity > 0 ? o->verbosity - 1 : 0));
  // Zero means that no limit was asked for, so the option is left out instead of being sent as 0.
  if (o->max_depth > 0) set("-k", number(o->max_depth));
  if (o->klive_max > 0) set("-ic3-klive-max", number(o->klive_max));
}

// The engine returns an array of alternating names and values, ended by a null name. Each string
// and then the array itself are released here with brenlox_free, so nothing may keep a pointer
// into it.
void print_stats(MarvoEnv_ptr env, brenlox_prover* h) {
  char** stats = brenlox_stats(h);
  if (stats == nullptr) return;
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "IC3 statistics:\n");
  bool printing = true;
  for (std::size_t i = 0; stats[i] != nullptr; i += 2) {
    char* value = stats[i + 1];
    if (printing && value != nullptr) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s = %s\n", stats[i], value);
    } else {
      printing = false;
    }
    brenlox_free(stats[i]);
    // A name without a value ends the walk, as what follows it cannot be taken for another pair.
    if (value == nullptr) break;
    brenlox_free(value);
  }
  brenlox_free(stats);
  StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
}

// Runs one property through translation, engine and verdict. With a result callback the answer
// goes there alone: the property's status and trace are not written, and null is returned.
Trace_ptr ic3_aiger_check_property_lib(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* o, BddEnc_ptr enc,
                                       Ic3AigerSetupCallback setup, void* setup_data, Ic3AigerResultCallback result,
                                       void* result_data) {
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  if (Prop_get_bool_sexp_fsm(prop) == nullptr) {
    // Without a boolean machine of its own or the environment's, the
    // property gets one made from its scalar machine.
    SexpFsm_ptr scalar = Prop_compute_ground_sexp_fsm(env, prop);
    // Asked a second time because computing the ground machine may have given the property a
    // boolean one as well.
    if (Prop_get_bool_sexp_fsm(prop) == nullptr) {
      if (scalar == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the AIG engine needs a built model");
      teld::Owned<BoolSexpFsm_destroy> made(BoolSexpFsm_create_from_scalar_fsm(scalar, enc, nullptr));
      Prop_set_bool_sexp_fsm(prop, made.get());
    }
  }
  // The order of declaration matters: the model belongs to the translator and the handle works on
  // it, so the handle, declared later, is deleted first.
  teld::Owned<Duz2Aig_destroy> translator(Duz2Aig_create(enc, Prop_get_bool_sexp_fsm(prop)));
  Duz2Aig_set_property(translator.get(), prop);
  aiger* model = Duz2Aig_get_aiger_manager(translator.get());
  teld::Owned<brenlox_delete> handle(brenlox_new());
  brenlox_prover* h = handle.get();
  if (setup != nullptr) setup(translator.get(), &h, 0, setup_data);
  // The model is loaded after the setup callback and before the options, the bound callback and
  // the proof, which all work on the same handle.
  if (brenlox_init(h, model) != 0) {
    const char* why = brenlox_last_error_message(h);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the AIG engine refuses the model: %s", why != nullptr ? why : "");
  }
  set_options(env, h, o);
  brenlox_set_search_bound_callback(h, brenlox_search_bound_cb, env);
  // The translated model carries the one property set above, which is therefore number 0.
  const int answer = brenlox_prove(h, 0);
  if (o->verbosity > 0) print_stats(env, h);
  if (result != nullptr) {
    result(translator.get(), &h, answer, result_data);
    return nullptr;
  }
  Trace_ptr trace = nullptr;
  switch (answer) {
    // The answer 1 means a counterexample was found. The status is set before anything else, so
    // the property counts as false even when no trace is wanted or the engine has no witness to
    // give.
    case 1: {
      Prop_set_status(prop, Prop_False);
      if (!o->cex) break;
      int* witness = brenlox_witness(h);
      if (witness == nullptr) break;
      // Releases the witness also when building the trace ends in a report.
      struct Free {
        int* w;
        ~Free() { brenlox_free(w); }
      } free_witness{witness};
      // Reencoding renumbers the literals of an AIGER model, so the reader of the witness has to
      // be told whether it took place.
      trace = ic3_aiger_create_trace(env, witness, o, aiger_is_reencoded(model) != 0, bool_enc, translator.get());
      // Registration returns an index from 0 while the property keeps a trace number from 1: the
      // first trace, index 0, is stored as 1.
      Prop_set_trace(prop, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
      break;
    }
    case 0:
      Prop_set_status(prop, Prop_True);
      break;
    // Reaching the bound proves nothing either way. The property stays unchecked, and a later run
    // over the list will try it again.
    case 2:
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Maximum bound reached\n");
      Prop_set_status(prop, Prop_Unchecked);
      break;
    // The status is left as it was before the check.
    default:
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "The algorithm terminated with an error\n");
      break;
  }
  return trace;
}

// The sentence is put together from three writes to the error stream, for example: The property "F
// p" is not a safetyLTL property. Skipping it. The reason passed in has to fit after the quoted
// formula.
void print_skipped(MarvoEnv_ptr env, Prop_ptr prop, const char* why) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "The property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(MarvoEnv_get_opts_handler(env)));
  StreamMgr_print_error(streams, "\" %s. Skipping it.\n", why);
}

}  // namespace

void Ic3_brenlox_opts_init_invar(Ic3BrenloxOpts* self, MarvoEnv_ptr env) {
  *self = Ic3BrenloxOpts{};
  // Traces are built only if the user's counterexample option is on.
  self->cex = opt_counter_examples(MarvoEnv_get_opts_handler(env));
  self->simplify = 2;
  self->mic_tuning = false;
  self->max_solvers = 1;
  self->unroll = 4;
  self->verbosity = 0;
  self->live = false;
  self->abstraction = false;
  self->klive_bmc = false;
  self->live_extract = false;
  self->live_extract_max = -1;
  self->klive_max = 0;
  self->l2s = false;
  self->engine = nullptr;
  self->max_depth = 0;
}

// Starts from the invariant defaults and changes what a liveness check needs, so a new field has
// to be given its value in Ic3_brenlox_opts_init_invar first. Simplification drops from 2 to 1,
// which leaves "-d" out.
void Ic3_brenlox_opts_init_ltl(Ic3BrenloxOpts* self, MarvoEnv_ptr env) {
  Ic3_brenlox_opts_init_invar(self, env);
  self->simplify = 1;
  self->live = true;
  self->klive_bmc = true;
  self->live_extract = true;
  self->live_extract_max = 3000;
}

Trace_ptr Ic3_aiger_check_invar_property_lib_extended(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                                      BddEnc_ptr enc, Ic3AigerSetupCallback setup, void* setup_data,
                                                      Ic3AigerResultCallback result, void* result_data) {
  return ic3_aiger_check_property_lib(env, prop, opts, enc, setup, setup_data, result, result_data);
}

Trace_ptr Ic3_aiger_check_invar_property_lib(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc) {
  return ic3_aiger_check_property_lib(env, prop, opts, enc, nullptr, nullptr, nullptr, nullptr);
}

// Takes the same path as the invariant check. Whether the engine looks for a loop depends on
// opts->live alone, so the record should come from Ic3_brenlox_opts_init_ltl.
Trace_ptr Ic3_aiger_check_ltl_property_lib(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                           BddEnc_ptr enc) {
  return ic3_aiger_check_property_lib(env, prop, opts, enc, nullptr, nullptr, nullptr, nullptr);
}

namespace {

using CheckOne = Trace_ptr (*)(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts, BddEnc_ptr enc);

// Properties that already have a verdict are passed over, so the list may be mixed and may be run
// again. The type of a property is not looked at here; the caller has to pass a list that suits
// the check.
int check_list(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc, CheckOne check) {
  for (Oiter it = Olist_first(props); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto prop = static_cast<Prop_ptr>(Oiter_element(it));
    if (Prop_get_status(prop) == Prop_Unchecked) check(env, prop, opts, enc);
  }
  return 0;
}

// Declared ahead because the public drivers call it before its definition further down.
int check_as_invar(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc, bool rewrite,
                   CheckOne check);

}  // namespace

int Ic3_aiger_check_invar_properties_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                         BddEnc_ptr enc) {
  return check_list(env, props, opts, enc, Ic3_aiger_check_invar_property_lib);
}

int Ic3_aiger_check_ltl_properties_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc) {
  return check_list(env, props, opts, enc, Ic3_aiger_check_ltl_property_lib);
}

int Ic3_aiger_check_invar_properties_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                               BddEnc_ptr enc) {
  return check_list(env, props, opts, enc, Ic3_aiger_check_property_portfolio);
}

int Ic3_aiger_check_ltl_properties_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc) {
  return check_list(env, props, opts, enc, Ic3_aiger_check_property_portfolio);
}

int Ic3_check_properties_as_invar_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc,
                                      bool rewrite) {
  return check_as_invar(env, props, opts, enc, rewrite, Ic3_aiger_check_invar_property_lib);
}

int Ic3_check_properties_as_invar_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                            BddEnc_ptr enc, bool rewrite) {
  return check_as_invar(env, props, opts, enc, rewrite, Ic3_aiger_check_property_portfolio);
}

namespace {

// Sends invariants straight to the check and converts LTL properties first, by one of two routes.
// A property that cannot be converted is named on the error stream and the loop goes on with the
// next one.
int check_as_invar(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc, bool rewrite,
                   CheckOne check) {
  for (Oiter it = Olist_first(props); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto prop = static_cast<Prop_ptr>(Oiter_element(it));
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    if (Prop_get_type(prop) == Prop_Invar) {
      check(env, prop, opts, enc);
      continue;
    }
    if (Prop_get_type(prop) != Prop_Ltl) {
      print_skipped(env, prop, "is neither LTL nor INVARSPEC");
      continue;
    }
    if (rewrite) {
      // The ground machine is computed before the rewriter is created, since the rewriter is asked
      // to work on the property's machines.
      Prop_compute_ground_sexp_fsm(env, prop);
      Prop_RewriterGuard rewriter(Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_LTL_2_INVAR,
                                                       PROP_REWRITER_SEXP_FSM | PROP_REWRITER_BOOL_FSM,
                                                       BOOL_ENC_CLIENT(enc)));
      Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter.get());
      Prop_compute_ground_sexp_fsm(env, rewritten);
      // The type of the result tells whether the conversion succeeded; the message then names the
      // original formula, which the user knows.
      if (Prop_get_type(rewritten) == Prop_Invar) {
        check(env, rewritten, opts, enc);
      } else {
        print_skipped(env, prop, "cannot be converted into INVARSPEC");
      }
      // The check leaves its answer on the rewritten property, so this has to follow the check and
      // come before the guard gives up the rewriter.
      Prop_Rewriter_update_original_property(rewriter.get());
      continue;
    }
    Prop_ptr invariant = Ltl2Invar_safetyltl2invar(env, prop, enc);
    if (Prop_get_type(invariant) != Prop_Invar) {
      print_skipped(env, prop, "is not a safetyLTL property");
      continue;
    }
    // The invariant and the tableau it speaks of go on every way out.
    struct Release {
      MarvoEnv_ptr env;
      Prop_ptr p;
      ~Release() { Ltl2Invar_release(env, p); }
    } release{env, invariant};
    // A copy, because the caller's record is constant and serves the remaining properties too.
    // With live off, the settings "-e", "-L" and "-E" are not sent, and "-a" is ic3 unless an
    // engine or abstraction was asked for.
    Ic3BrenloxOpts invar_opts = *opts;
    invar_opts.live = false;
    check(env, invariant, &invar_opts, enc);
    // The verdict and the trace number are carried over to the user's property while the invariant
    // still exists; it is released when this pass of the loop ends.
    Prop_set_trace(prop, Prop_get_trace(invariant));
    Prop_set_status(prop, Prop_get_status(invariant));
  }
  return 0;
}

}  // namespace
