// The validation-property command teld_check_validation_prop: declared
// properties, properties given on the command line, and the consistency of
// every component.
#include <optional>
#include <string>
#include <string_view>

#include "bdd/util.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/ustring.h"
#include "kit/Owned.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/checks/TeldCheckValidationProp.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/CheckValidationPropDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/shell/teldCmd.h"
#include "tool/core/checks/TeldValidationPropResolve.h"

namespace {

// Turns option text into an ATOM node through the string and node managers, the form in which
// names, messages and ids are handed to the rest of the tool.
node_ptr val_atom(MarvoEnv_ptr env, const char* text) {
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// Component names from the command line and freshly parsed trees pass through here before they are
// looked up or stored, so that they are nodes of the normalizer's node manager.
node_ptr val_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// The output manager and the report of one command, released on every way
// out: the report is ended first, so that the XML document closes.
struct ValidationCommandParts {
  // Points to a flag of the command that outlives this object, since the destructor reports
  // through it whether closing the output failed.
  bool* output_failed;
  TeldOutputMgr_ptr output = nullptr;
  CheckValidationPropDumper_ptr report = nullptr;
  Teld2Hrc_ptr translator = nullptr;
  // Doubles as the flag for a whole-architecture check: val_dispatch takes a non-null arch to mean
  // that the check covers the whole architecture.
  HrcNode_ptr arch = nullptr;
  ~ValidationCommandParts() {
    // An option error can return after the report was created but before it was begun, and such a
    // report must not be ended. The output manager is released last because ending the report
    // still writes to it.
    if (report != nullptr && CheckValidationPropDumper_has_begun(report)) CheckValidationPropDumper_end(report);
    if (report != nullptr) CheckValidationPropDumper_destroy(report);
    if (arch != nullptr) HrcNode_destroy_recur(arch);
    if (translator != nullptr) Teld2Hrc_destroy(translator);
    if (output != nullptr) {
      *output_failed = !TeldOutputMgr_end(output);
      TeldOutputMgr_destroy(output);
    }
  }
};

// The hierarchy of the whole architecture, built once per command.
void val_build_arch(TeldSpec_ptr spec, ValidationCommandParts* parts) {
  // A second call does nothing, so the hierarchy and its translator are not replaced and leaked.
  if (parts->arch != nullptr) return;
  // The contracts setting has to be made on the translator before the hierarchy is asked of it.
  // Both objects are kept in parts, whose destructor frees the hierarchy before the translator.
  parts->translator = Teld2Hrc_create(spec, nullptr);
  Teld2Hrc_set_process_contracts(parts->translator);
  parts->arch = Teld2Hrc_get_hrc_node(parts->translator);
}

// A property that reaches below a sub-component is checked over the whole
// architecture.
void val_need_whole_arch(MarvoEnv_ptr env, TeldSpec_ptr spec, ValidationCommandParts* parts) {
  Teld_warning_or_error_message(env, true,
                                "Warning: teld_check_validation_prop requires option -w.\n -w option has been enabled "
                                "automatically.\n");
  // The report was created with the value of -w as given, so it must be told of the change. The
  // callers do this before they begin the report.
  CheckValidationPropDumper_set_check_whole_arch(parts->report);
  val_build_arch(spec, parts);
}

// Looks through the declared properties of the components and stops at the first one that needs
// the whole architecture, since one is enough to switch it on for the command.
bool val_any_requires_whole_arch(MarvoEnv_ptr env, TeldSpec_ptr spec) {
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    Olist_ptr props = TeldCheckValidationProp_declared(spec, comp);
    bool found = false;
    // The loop ends through found rather than a direct return, because the list of declared
    // properties belongs to this function and must be destroyed first.
    for (Oiter pi = Olist_first(props); !found && !Oiter_is_end(pi); pi = Oiter_next(pi)) {
      found = TeldValidationProp_prop_requires_check_whole_arch(env,
                                                                static_cast<TeldValidationProp_ptr>(Oiter_element(pi)));
    }
    Olist_destroy(props);
    if (found) return true;
  }
  return false;
}

// Tells whether a consistency check of this component would need the whole architecture: one LTL
// specification, assumption or guarantee with a symbol from below a direct sub-component is
// enough. Unlike the declared property lists above, the lists read here are not destroyed.
bool val_comp_reaches_subsub(TeldComponent_ptr comp) {
  Olist_ptr refs = TeldComponent_get_ltlspec_ref_list(comp);
  for (node_ptr pair : Olist_range<node_ptr>(refs)) {
    // The expression to examine is the cdr of each entry. Nil entries are skipped.
    if (pair != Nil && TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, cdr(pair))) return true;
  }
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(contracts)) {
    if (TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, TeldContract_get_assumption(c)) ||
        TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, TeldContract_get_guarantee(c))) {
      return true;
    }
  }
  return false;
}

// The command line as val_dispatch sees it. A null string means that the option was not given, and
// the choice of path rests on that: prop_name is tested first, then type, then the remaining
// strings.
struct ValidationOptions {
  bool whole_arch;
  bool unsat_cores;
  bool summary;
  const TeldEngineRow* engine;
  bool engine_given;  // -a was given: a stored verdict of another engine is checked again
  const char* prop_name;
  const char* type;
  const char* comp;
  const char* ids;
  const char* assertion;
};

// The dispatch of the command; the result code of the check, or 1 after
// an option error.
int val_dispatch(MarvoEnv_ptr env, TeldSpec_ptr spec, const ValidationOptions& o, ValidationCommandParts* parts,
                 int* code) {
  // The ids and the formula read here leave the specification's tree.
  const TeldParsedTreeKept kept_tree;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  CheckValidationPropDumper_ptr report = parts->report;
  // Evaluated at each call, not once here, so it also sees a hierarchy that was built because a
  // property needed it and not because of -w.
  auto wa = [&] { return parts->arch != nullptr; };
  // A property named with -P is looked up in the component of -c, or in the system when -c is
  // missing. This path comes first, so -T, -r and -p have no effect when -P is given.
  if (o.prop_name != nullptr) {
    TeldComponent_ptr comp = o.comp != nullptr ? TeldSpec_get_component(spec, val_normal(env, val_atom(env, o.comp)))
                                               : TeldSpec_get_system(spec);
    if (comp == nullptr) {
      StreamMgr_print_error(streams, "Error: the specified component %s does not belong to teld specification.\n",
                            o.comp);
      return 1;
    }
    TeldValidationProp_ptr property = TeldComponent_get_validation_prop(comp, o.prop_name);
    if (property == nullptr) {
      StreamMgr_print_error(streams, "Error: %s is not a validation property in the component %s.\n", o.prop_name,
                            TeldNode_sprint(env, TeldComponent_get_name(comp)).c_str());
      return 1;
    }
    // The hierarchy must exist before the check, which receives it as an argument. Testing -w
    // first avoids the warning when the user already asked for it.
    if (o.whole_arch) {
      val_build_arch(spec, parts);
    } else if (TeldValidationProp_prop_requires_check_whole_arch(env, property)) {
      val_need_whole_arch(env, spec, parts);
    }
    // The engine is passed only when -a was given. Without -a a stored verdict is not turned down
    // for having come from another engine.
    TeldCheckValidationProp_keep_if_answers(spec, property, o.engine_given ? o.engine : nullptr, o.unsat_cores);
    CheckValidationPropDumper_begin(report);
    *code = Teld_CheckValidationProp_check_validation_prop(spec, parts->arch, *o.engine, property, wa(), o.unsat_cores,
                                                           o.summary, report);
    return 0;
  }
  // With -T the property is not a declared one: it is put together below from the ids of -r and
  // the formula of -p, added to the component and then checked.
  if (o.type != nullptr) {
    const std::string_view type = o.type;
    ValidationType kind;
    if (type == "consistency") {
      kind = VALIDATION_CONSISTENCY;
    } else if (type == "possibility") {
      kind = VALIDATION_POSSIBILITY;
    } else if (type == "entailment") {
      kind = VALIDATION_ENTAILMENT;
    } else {
      StreamMgr_print_error(streams, "Error: The specified validation type '%s' is incorrect \n", o.type);
      return 1;
    }
    // "ALL" is a keyword for both -r and -c. For -r it stands for all contracts and LTL
    // specifications of the component, for -c it stands for every component and is accepted only
    // together with -r ALL and consistency.
    const bool r_all = o.ids != nullptr && std::string_view(o.ids) == "ALL";
    if (o.comp != nullptr && std::string_view(o.comp) == "ALL") {
      if (!r_all) {
        StreamMgr_print_error(streams, "Error: option -c ALL is valid only for consistency check and option -r ALL\n");
        return 1;
      }
      if (kind != VALIDATION_CONSISTENCY) {
        StreamMgr_print_error(streams, "Error: option -c ALL -r ALL is valid only for consistency check \n");
        return 1;
      }
      CheckValidationPropDumper_set_comp_consistency_check(report);
      if (o.whole_arch) {
        val_build_arch(spec, parts);
      } else {
        // One component that reaches too deep is enough. Leaving the loop there also keeps the
        // warning from being printed once per component.
        for (TeldComponent_ptr element : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
          if (val_comp_reaches_subsub(element)) {
            val_need_whole_arch(env, spec, parts);
            break;
          }
        }
      }
      CheckValidationPropDumper_begin(report);
      *code = Teld_CheckValidationProp_check_all_comps_consistency(spec, parts->arch, *o.engine, wa(), o.unsat_cores,
                                                                   o.summary, report);
      return 0;
    }
    TeldComponent_ptr comp = TeldSpec_get_system_component(spec);
    // Without -c the system component chosen above stays in place.
    if (o.comp != nullptr) {
      comp = TeldSpec_get_component(spec, val_normal(env, val_atom(env, o.comp)));
      if (comp == nullptr) {
        StreamMgr_print_error(
            streams, "Error: The specified component '%s' does not belong to the teld specification\n", o.comp);
        return 1;
      }
    }
    std::string ids = o.ids != nullptr ? o.ids : "";
    // ALL is replaced by the component's real list of ids, so the parser below reads both forms
    // the same way. The returned string is owned here and freed once copied, and a null result
    // becomes an empty list of ids.
    if (r_all) {
      char* all = TeldComponent_get_contract_and_ltlspec_ids_as_string(comp);
      ids = all != nullptr ? all : "";
      MMfree(all);
    }
    // Possibility and entailment need a formula to test against the chosen properties, while
    // consistency concerns those properties alone. So -p is required for the first two and refused
    // for the third.
    if (o.assertion == nullptr && kind != VALIDATION_CONSISTENCY) {
      StreamMgr_print_error(streams, "Error: No assertion/possibility was given for checking type of validation '%s'\n",
                            ValidationType_to_str(kind));
      return 1;
    }
    if (o.assertion != nullptr && kind == VALIDATION_CONSISTENCY) {
      StreamMgr_print_error(streams,
                            "Error: assertion/possibility input '%s' was given for checking type of validation "
                            "'consistency'\n",
                            o.assertion);
      return 1;
    }
    // Tested on the option itself, not on the local string, which is also empty when -r was not
    // given.
    if (o.ids == nullptr) {
      StreamMgr_print_error(streams, "Error: No subset of properties was given for checking type of validation '%s'\n",
                            ValidationType_to_str(kind));
      return 1;
    }
    if (TeldParser_ReadPropIdsFromString(env, ids.c_str()) != 0) {
      Teld_warning_or_error_message(env, false, "Error: input properties not wellformed.\n");
    }
    // The parser leaves its result in the shared teld_parsed. It is taken over here because
    // reading the -p formula below overwrites that variable.
    node_ptr parsed = val_normal(env, teld_parsed);
    // Owns the list until the property takes it over, so that the early returns for a wrong
    // formula do not leak it.
    teld::Owned<Olist_destroy> held_ids(Olist_create());
    Olist_ptr id_list = held_ids.get();
    for (node_ptr l = parsed; l != Nil; l = cdr(l)) {
      node_ptr element = car(l);
      // A plain or dotted name is already one id and is used as it stands.
      if (element != Nil && (node_get_type(element) == ATOM || node_get_type(element) == DOT)) {
        Olist_append(id_list, element);
      } else {
        // An id with iteration bounds: one id per value of its indices.
        Olist_ptr bounds = Olist_create();
        for (node_ptr b = cdr(element); b != Nil; b = cdr(b)) Olist_append(bounds, car(b));
        // The car of the element is the id pattern and its cdr the list of bounds. The expanded
        // ids are added to id_list itself, so a pattern with one index running over 0, 1 and 2
        // contributes three entries. The temporary list of bounds is destroyed right after.
        TeldUtils_expand_iteration_bounds_expression(env, car(element), bounds, id_list);
        Olist_destroy(bounds);
      }
    }
    // Runs after the expansion, so each single id is checked. The made-up name is what a message
    // shows in place of a property name: for the id c1 it reads "'Input_validation_prop' (Subset
    // props input c1)".
    for (node_ptr id : Olist_range<node_ptr>(id_list)) {
      const std::string name =
          std::string("'Input_validation_prop' (Subset props input ").append(TeldNode_sprint(env, id)).append(")");
      TeldSyntacticCheck_check_property(spec, comp, id, val_atom(env, name.c_str()), false);
    }
    // Stays Nil for a consistency check, and the property is then created without a formula.
    node_ptr formula = Nil;
    if (o.assertion != nullptr) {
      const char* name = kind == VALIDATION_ENTAILMENT ? "'Input_validation_prop' (Entailment input)"
                                                       : "'Input_validation_prop' (Possibility input)";
      // Both a parser error and an empty result are refused. This must happen after the ids were
      // copied out of teld_parsed.
      if (TeldParser_ReadQCTFromString(env, o.assertion, 1) != 0 || teld_parsed == Nil) {
        StreamMgr_print_error(streams, "Error: the input value for -p option is wrong\n");
        return 1;
      }
      formula = val_normal(env, teld_parsed);
      // A formula of the wrong type is refused here, before a check would
      // meet it while building its tableau.
      TypeChecker_ptr tc = SymbTable_get_type_checker(TeldComponent_get_symb_table(comp));
      bool typed = false;
      {
        // The reports about the formula name the command line.
        ParserInputFileGuard input(MarvoEnv_get_opts_handler(env), "<command-line>");
        TeldSyntacticCheck_check_property(spec, comp, formula, val_atom(env, name), true);
        // The order of the two tests matters: the type is asked for only once the formula is known
        // to be well formed.
        typed = TypeChecker_is_expression_wellformed(tc, formula, Nil) &&
                SymbType_is_boolean(TypeChecker_get_expression_type(tc, formula, Nil));
      }
      if (!typed) {
        StreamMgr_print_error(streams, "Error: the formula given with -p is not a well-typed boolean formula\n");
        return 1;
      }
    }
    // The name shown for the property. For a component Ctl, -r ALL gives "Ctl.all" and any other
    // list of ids gives "Input_validation_prop".
    std::string id =
        r_all ? TeldNode_sprint(env, TeldComponent_get_name(comp)).append(".all") : "Input_validation_prop";
    // In a summary the formula is added to tell the results apart: with -p "x > 0" the name
    // becomes "Input_validation_prop x > 0".
    if (o.summary && o.assertion != nullptr) id.append(" ").append(o.assertion);
    TeldValidationProp_ptr property =
        TeldValidationProp_create(env, val_atom(env, id.c_str()), TeldComponent_get_name(comp), id_list, formula, kind);
    // The property now holds the list, so held_ids must give it up or it would be destroyed at the
    // end of this branch while still in use.
    held_ids.release();
    TeldCheckValidationProp_add_to_component(spec, comp, property);
    {
      // A formula of the file is told at its line in the specification's file.
      TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
      // Only an engine with a tableau needs this check of the temporal steps, and it is given the
      // steps that the engine lacks. It runs before the hierarchy is built and the report begun.
      if (o.engine->tableau)
        TeldSyntacticCheck_check_validation_steps(spec, comp, property, formula, o.engine->missing);
    }
    auto nodes = MarvoEnv_get_node_mgr(env);
    // Uses the ids after ALL was expanded, so the stored entry names the actual properties and not
    // the keyword.
    node_ptr r = val_atom(env, ids.c_str());
    // With a formula the entry is the pair of formula text and ids, without one it is the ids
    // alone.
    node_ptr node = o.assertion != nullptr ? NodeMgr_find_node(nodes, CONS, val_atom(env, o.assertion), r) : r;
    // The category comes from a plain cast of the validation type, so the numeric values of
    // ValidationType and TeldPropCategory have to stay matched when either enum changes.
    TeldSpec_add_validation_property(spec, property, node, comp, static_cast<TeldPropCategory>(kind));
    // Can be decided only now, because the question is put to the finished property.
    if (o.whole_arch) {
      val_build_arch(spec, parts);
    } else if (TeldValidationProp_prop_requires_check_whole_arch(env, property)) {
      val_need_whole_arch(env, spec, parts);
    }
    // Must be set before the report begins. A check over all ids of one component is reported like
    // the check of all components.
    if (r_all) CheckValidationPropDumper_set_comp_consistency_check(report);
    CheckValidationPropDumper_begin(report);
    *code = Teld_CheckValidationProp_check_input_validation_prop(spec, parts->arch, *o.engine, property, comp, wa(),
                                                                 o.unsat_cores, o.summary, report);
    return 0;
  }
  // Reached only without -P and without -T. The options tested here would otherwise be silently
  // ignored and every declared property checked instead.
  if (o.comp != nullptr || o.assertion != nullptr || o.ids != nullptr) {
    StreamMgr_print_error(streams, "Error: No validation type was given\n");
    // What the options given need besides.
    StreamMgr_print_error(streams,
                          "(-c, -r and -p go with -T consistency, possibility or entailment, -c also with -P NAME: "
                          "without them every validation property of every component is checked)\n");
    return 1;
  }
  // Having nothing to check is not an error: the result is 0, code keeps its initial value and the
  // report is never begun.
  if (!TeldSpec_contain_validation_props(spec)) {
    StreamMgr_print_output(streams, "There are not validation properties declared in the input specification \n");
    return 0;
  }
  // One decision for the whole run: a single property that needs the hierarchy makes all
  // properties be checked over it.
  if (o.whole_arch) {
    val_build_arch(spec, parts);
  } else if (val_any_requires_whole_arch(env, spec)) {
    val_need_whole_arch(env, spec, parts);
  }
  // The stored verdicts are dealt with for every declared property before the first check starts,
  // by the same rule as for a single property under -P.
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    Olist_ptr props = TeldCheckValidationProp_declared(spec, comp);
    for (TeldValidationProp_ptr property : Olist_range<TeldValidationProp_ptr>(props)) {
      TeldCheckValidationProp_keep_if_answers(spec, property, o.engine_given ? o.engine : nullptr, o.unsat_cores);
    }
    Olist_destroy(props);
  }
  // Placed ahead of the report's beginning, so a property with steps the engine cannot handle is
  // met before any result is written.
  TeldEngine_check_steps(spec, *o.engine, {TELD_STEPS_PROPERTIES});
  CheckValidationPropDumper_begin(report);
  *code = Teld_CheckValidationProp_check_all_validation_prop(spec, parts->arch, *o.engine, wa(), o.unsat_cores,
                                                             o.summary, report);
  return 0;
}

}  // namespace

// Builds the specification, collects the options, opens the report and leaves the choice of check
// to val_dispatch. The result is 1 for an option error, an undecided verdict or an output that
// could not be closed.
int Teld_Cmd_teld_check_validation_prop(MarvoEnv_ptr env, int argc, const char** argv) {
  bool output_failed = false;
  int status = 0;
  {
    // Lives outside the function given to TeldCmd_run, so its destructor runs after that call is
    // over and can still change output_failed before the final return.
    ValidationCommandParts parts{&output_failed};
    status = TeldCmd_run(env, kTeldCmdCheckValidationProp, argc, argv, [&](TeldCmdOpts_ptr opts) {
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_fileformat(opts);
      OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
      TeldSpec_ptr spec = teld_cmd_build_teld(opts);
      ValidationOptions o{};
      // The engine depends on the specification as well as on the options, so it is decided only
      // after the build.
      o.engine = TeldCmdOpts_decide_engine(opts, spec).row;
      o.engine_given = TeldCmdOpts_is_option_given(opts, 'a');
      o.whole_arch = OptsHandler_get_bool_option_value(h, "w");
      o.unsat_cores = OptsHandler_get_bool_option_value(h, "u");
      o.summary = OptsHandler_get_bool_option_value(h, "s");
      o.prop_name = OptsHandler_get_string_option_value(h, "P");
      o.type = OptsHandler_get_string_option_value(h, "T");
      o.comp = OptsHandler_get_string_option_value(h, "c");
      o.ids = OptsHandler_get_string_option_value(h, "r");
      o.assertion = OptsHandler_get_string_option_value(h, "p");
      const char* out_file = OptsHandler_get_string_option_value(h, "o");
      // Stored in parts at once, so that any later exit closes and frees it. The report created
      // below writes through it and therefore comes second.
      parts.output = TeldOutputMgr_create(env, OptsHandler_get_enum_option_value(h, "f"));
      TeldOutputMgr_set_output_filename(parts.output, out_file != nullptr ? out_file : "-");
      TeldOutputMgr_begin(parts.output);
      parts.report = CheckValidationPropDumper_create(env, parts.output, o.unsat_cores, o.whole_arch);
      // xml_no_text writes the XML document alone: what the engines and the
      // unsat cores print on the shell's output stream would break into it.
      // The XML goes through the output manager's own streams.
      const bool xml_only = OptsHandler_get_enum_option_value(h, "f") == 3;
      // Empty unless the XML document is written alone. It ends with this function, before parts
      // closes the output.
      std::optional<StreamRedirect> hidden;
      if (xml_only) {
        // Text already waiting in the streams is written out first, so that it is not lost in the
        // redirection.
        StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
        hidden.emplace(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
      }
      // Stays 0 unless a check writes it, so the path without declared properties ends as a
      // success. A check that stores -1 turns the result into 1.
      int code = 0;
      const int dispatched = val_dispatch(env, spec, o, &parts, &code);
      // An undecided verdict is not a success; the shell only knows 0 and 1.
      return dispatched == 0 && code == -1 ? 1 : dispatched;
    });
  }
  // May be read only after the block has closed, since the destructor of parts sets the flag
  // there. A failed output outweighs a successful check.
  return output_failed ? 1 : status;
}
