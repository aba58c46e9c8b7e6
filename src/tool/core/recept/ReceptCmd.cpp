// The receptiveness engine's shell commands: editing the list of
// uncontrollables of the model read by the core, and the check of that
// model's receptiveness with respect to them.
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "tool/core/recept/Recept.h"

namespace {

// Returns 1 so a handler can print the usage and fail in one statement; an explicit -h takes the
// same path and so also ends with status 1.
int rcmd_usage_edit(MarvoEnv_ptr env, const char* name) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "usage: %s [-h | -l | [[ -a | -r ] \"var\"]] \n"
                        "\t -h \t\t Prints the command usage.\n"
                        "\t -a \"var\" Adds the variable to the controllables list \n"
                        "\t -r \"var\" Removes the variable to the controllables list \n"
                        "\t -l \t\t Prints the controllables list \n",
                        name);
  return 1;
}

int rcmd_usage_check(MarvoEnv_ptr env, const char* name) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "usage: %s [-h] [-a <algorithm>] [-o <filename> ] [-p]\n"
                        "\t -h \t\t Prints the command usage.\n"
                        "\t -a bdd:smt:zolt \t\t The algorithm to use for building the total machine\n"
                        "\t -p \t\t Generate the problem but do not solve it\n"
                        "\t -o <filename> \t\t Dump the problem into an DUZ file\n",
                        name);
  return 1;
}

// The list lives in the environment, which lets edits from separate commands add up until the
// engine's commands are removed. Callers borrow it and must not destroy it. With create false, a
// null result means that no list has been made yet.
NodeList_ptr rcmd_list(MarvoEnv_ptr env, bool create) {
  if (MarvoEnv_has_value(env, RECEPT_UNCONTROLLABLES_KEY)) {
    return MarvoEnv_get_as<NodeList_ptr>(env, RECEPT_UNCONTROLLABLES_KEY);
  }
  if (!create) return nullptr;
  NodeList_ptr list = NodeList_create();
  MarvoEnv_set_value(env, RECEPT_UNCONTROLLABLES_KEY, list);
  return list;
}

// Runs body in a protected region; false when an error ended it.
template <typename Body>
bool rcmd_protect(MarvoEnv_ptr env, Body body) {
  return ErrorMgr_protect(MarvoEnv_get_error_mgr(env), body);
}

// The assumption text as exactly one LTL formula: the text goes between
// the reader's head and tail, where the grammar takes one command and
// nothing after it; a context clause is refused too.
node_ptr rcmd_parse_assumption(MarvoEnv_ptr env, const char* text) {
  // The reader takes a command's argument vector, so slot 0 stands for the command name and the
  // text sits at index 1.
  const char* argv[2] = {nullptr, text};
  node_ptr tree = Nil;
  bool parsed = false;
  // For the text "G p" the grammar sees "LTLWFF G p ;". If a syntax error ends the protected
  // region, parsed keeps its false and the next test refuses the text.
  rcmd_protect(env, [&] { parsed = Parser_ReadCmdFromString(env, 2, argv, "LTLWFF ", ";\n", &tree) == 0; });
  if (!parsed || tree == Nil || node_get_type(tree) != LTLWFF) return Nil;
  node_ptr body = car(tree);
  // A formula with no context of its own comes back in the empty one.
  if (body != Nil && node_get_type(body) == CONTEXT) {
    // A context node holds the context in car and the formula in cdr; only an empty context is
    // peeled off.
    if (car(body) != Nil) return Nil;
    body = cdr(body);
  }
  return body;
}

}  // namespace

void Recept_init_cmd(MarvoEnv_ptr env) {
  Cmd_CommandAdd(env, "_recept_edit_uncontrollables", Recept_cmd_edit_uncontrollables, 0, false);
  Cmd_CommandAdd(env, "_recept_check_receptiveness", Recept_cmd_check_receptiveness, 0, false);
}

void Recept_quit_cmd(MarvoEnv_ptr env) {
  Cmd_CommandRemove(env, "_recept_edit_uncontrollables");
  Cmd_CommandRemove(env, "_recept_check_receptiveness");
  // The entry exists only once the edit command has got as far as asking for the list. It is taken
  // out of the environment before the list is freed, so no dangling pointer stays under the key.
  if (MarvoEnv_has_value(env, RECEPT_UNCONTROLLABLES_KEY)) {
    NodeList_destroy(static_cast<NodeList_ptr>(MarvoEnv_remove_value(env, RECEPT_UNCONTROLLABLES_KEY)));
  }
  // Only the entry is dropped here; its value is not freed, unlike the list above.
  if (MarvoEnv_has_value(env, RECEPT_SINK_KEY)) MarvoEnv_remove_value(env, RECEPT_SINK_KEY);
}

// Handles one edit per call: -a wins over -r when both are given, and either one returns before -l
// is looked at. The list changes only after the name has been parsed and flattened without error.
int Recept_cmd_edit_uncontrollables(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  const char* add = nullptr;
  const char* remove = nullptr;
  bool list_them = false;
  bool any = false;
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ha:r:l")) != -1) {
    any = true;
    switch (c) {
      case 'a':
        add = st.optarg;
        break;
      case 'r':
        remove = st.optarg;
        break;
      case 'l':
        list_them = true;
        break;
      default:
        return rcmd_usage_edit(env, argv[0]);
    }
  }
  // Leftover words are refused: in "-a x y" the option takes x, y remains, and optind is 3 while
  // argc is 4.
  if (!any || st.optind < argc) return rcmd_usage_edit(env, argv[0]);

  // Names are flattened against the symbol table below, so the model must be read and its
  // hierarchy flattened first. Each stage runs only if it has not been done, and a failure stops
  // the edit.
  if (!cmp_struct_get_read_model(cmps) && Cmd_CommandExecute(env, "read_model") != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && Cmd_CommandExecute(env, "flatten_hierarchy -d") != 0) return 1;
  // Even -l creates the list, so a first listing prints a count of 0 instead of failing. The check
  // must therefore treat an empty list like an absent one.
  NodeList_ptr list = rcmd_list(env, true);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);

  const char* text = add != nullptr ? add : remove;
  if (text != nullptr) {
    node_ptr tree = Nil;
    bool parsed = false;
    rcmd_protect(env, [&] { parsed = Parser_ReadIdentifierExprFromString(env, text, &tree) == 0; });
    if (!parsed || tree == Nil) {
      StreamMgr_print_error(streams, "Uncontrollable not found.\n");
      return 1;
    }
    auto* symbols = MarvoEnv_get_symb_table(env);
    node_ptr name = Nil;
    if (!rcmd_protect(env, [&] {
          // Normalizing gives equal names the same node, which the pointer comparisons for
          // membership and removal below rely on.
          name = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env),
                                                 Compile_FlattenSexp(symbols, car(tree), Nil));
        })) {
      return 1;
    }
    if (add != nullptr) {
      NodeList_append(list, name);
      StreamMgr_print_output(streams, "%s added.\n", add);
    } else if (NodeList_belongs_to(list, name)) {
      // The membership test above guarantees that the search finds an element, so the removal gets
      // a valid position.
      NodeList_remove_elem_at(list, NodeList_search(
                                        list, [](void* e, void* a) { return e == a; }, name));
      StreamMgr_print_output(streams, "%s removed.\n", remove);
    } else {
      StreamMgr_print_output(streams, "%s was not in the list.\n", remove);
    }
    return 0;
  }
  if (list_them) {
    StreamMgr_print_output(streams, "%d uncontrollables defined:\n", NodeList_get_length(list));
    for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "%N\n",
                              static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
    }
  }
  return 0;
}

// The status tells whether the command worked, not the verdict: PASSED and FAILED both give 0. An
// assumption that does not parse gives -1, other errors 1. When -p and -o are both given, -p wins
// and no file is written.
int Recept_cmd_check_receptiveness(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  const char* assumption_text = nullptr;
  const char* engine_text = nullptr;
  const char* out_file = nullptr;
  bool problem_only = false;
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "a:e:pho:")) != -1) {
    switch (c) {
      case 'a':
        assumption_text = st.optarg;
        break;
      case 'e':
        engine_text = st.optarg;
        break;
      case 'o':
        out_file = st.optarg;
        break;
      case 'p':
        problem_only = true;
        break;
      default:
        return rcmd_usage_check(env, argv[0]);
    }
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Asks without creating, so a check run before any edit leaves no empty list behind.
  NodeList_ptr list = rcmd_list(env, false);
  if (list == nullptr || NodeList_is_empty(list)) {
    StreamMgr_print_error(streams,
                          "At least one uncontrollable must be defined before performing the receptiveness "
                          "check.\nSee command _recept_edit_uncontrollables\n");
    return 1;
  }
  // "smt" and "zolt" name the bounded SMT check.
  TeldEngine engine = TeldEngine::Bdd;
  // "smt" and "zolt" select the same engine value; this flag, handed to the problem below, is all
  // that tells them apart here.
  bool exist_elim = false;
  if (engine_text == nullptr || std::strcmp(engine_text, "bdd") == 0) {
    engine = TeldEngine::Bdd;
  } else if (std::strcmp(engine_text, "smt") == 0) {
    engine = TeldEngine::Bmc;
  } else if (std::strcmp(engine_text, "zolt") == 0) {
    engine = TeldEngine::Bmc;
    exist_elim = true;
  } else {
    return rcmd_usage_check(env, argv[0]);
  }
  // Nil stays when no assumption is given and later counts as TRUE. Since the parser also returns
  // Nil on failure, that case is caught right after the call.
  node_ptr assumption = Nil;
  if (assumption_text != nullptr) {
    assumption = rcmd_parse_assumption(env, assumption_text);
    if (assumption == Nil) {
      StreamMgr_print_error(streams, "Parsing error: expected an LTL expression.\n");
      return -1;
    }
  }
  // The model is built here only when the core has not built it yet; the
  // SMT engine also needs the model's SMT encoding.
  if (!cmp_struct_get_build_model(cmps)) (void)Cmd_CommandExecute(env, "go");
  if (engine != TeldEngine::Bdd && !MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) (void)Zoltrix_go(env, false);
  // The status of "go" is dropped above because this test decides: without a machine and a built
  // model there is nothing to check.
  if (!MarvoEnv_has_value(env, ENV_SEXP_FSM) ||
      Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), true) != 0) {
    return 1;
  }

  int result = 1;
  const bool done = rcmd_protect(env, [&] {
    // The Nil sink selects the environment's own. The problem borrows the machine and the list, so
    // destroying it leaves the edited list ready for the next check.
    ReceptProblem_ptr problem = Recept_problem_create(env, engine, MarvoEnv_get_sexp_fsm(env), Nil, list);
    struct ProblemHeld {
      MarvoEnv_ptr env;
      ReceptProblem_ptr problem;
      ~ProblemHeld() { Recept_problem_destroy(env, problem); }
    } held{env, problem};
    // Must come before the three branches below, since each of them uses the problem.
    Recept_problem_set_exist_elim(problem, exist_elim);
    if (problem_only) {
      // The null machine makes the builder construct the total one itself. The new property goes
      // to the property database instead of being destroyed here.
      Prop_ptr prop = Recept_build_receptiveness_test(env, problem, nullptr, assumption);
      PropDbAccessor_add(MarvoEnv_get_prop_db(env), prop);
      result = 0;
      return;
    }
    if (out_file != nullptr) {
      Recept_dump_receptiveness_duz(env, problem, nullptr, assumption, out_file);
      result = 0;
      return;
    }
    const int status = Recept_test_receptiveness(env, problem, nullptr, assumption);
    if (status == Prop_True) {
      StreamMgr_print_output(streams, "PASSED\n");
      result = 0;
    } else if (status == Prop_False) {
      StreamMgr_print_output(streams, "FAILED\n");
      result = 0;
    } else if (status == Prop_Unchecked && engine == TeldEngine::Bmc) {
      // An undecided status from the bounded engine means no blocking input was found within the
      // bound, which is weaker than PASSED. With bdd the same status falls through to the error
      // below.
      StreamMgr_print_output(streams, "PASSED UP TO BOUND\n");
      result = 0;
    } else {
      StreamMgr_print_error(streams, "Unexpected error\n");
      result = 1;
    }
  });
  // An error that ends the protected region gives 1, whatever result held by then.
  return done ? result : 1;
}
