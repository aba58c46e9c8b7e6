// The option parser of the contract tool's commands: registration of the
// letters, parsing, usage texts and the preconditions of the handlers.
#include "tool/shell/TeldCmdOpts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"

struct TeldCmdOpts_TAG {
  MarvoEnv_ptr env;
  OptsHandler_ptr handler;
  const char* name;
  std::string getopt_string;
  const char* synopsis;
  std::set<char> given;
};

namespace {

using Opts = TeldCmdOpts_ptr;

// The commands whose options differ from the common meaning.
constexpr std::string_view kShowProperty = "teld_show_property";
constexpr std::string_view kPrintSystemImpl = "teld_print_system_implementation";
constexpr std::string_view kGenerateMiter = "_teld_generate_miter";
constexpr std::string_view kComputeFaultTree = "teld_compute_fault_tree";
constexpr std::string_view kCheckSyntax = "teld_check_syntax";
constexpr std::string_view kWriteAnonymized = "teld_write_anonymized_models";
constexpr std::string_view kTighten = "teld_tighten_contract_refinement";
constexpr std::string_view kTightenScript = "_teld_generate_tighten_script";
constexpr std::string_view kCheckValidationProp = "teld_check_validation_prop";
constexpr std::string_view kPrintProofObligations = "teld_print_proof_obligations";
constexpr std::string_view kValidateXml = "_teld_validate_xml";
constexpr std::string_view kCheckRefinement = "teld_check_refinement";
constexpr std::string_view kDebugProperty = "teld_debug_property";
constexpr std::string_view kCheckParamRefinement = "teld_check_param_refinement";
constexpr std::string_view kInstantiateParametric = "teld_instantiate_parametric_arch";
constexpr std::string_view kInstantiateAutomatically = "teld_instantiate_automatically_arch";
constexpr std::string_view kPrintImplTemplate = "teld_print_implementation_template";

bool is(Opts self, std::string_view command) { return self->name != nullptr && command == self->name; }

bool is_instantiation(Opts self) { return is(self, kInstantiateParametric) || is(self, kInstantiateAutomatically); }

// The commands that take -s as a flag rather than a file.
bool s_is_flag(Opts self) {
  return is(self, kShowProperty) || is(self, kCheckRefinement) || is(self, kTighten) || is(self, kTightenScript) ||
         is(self, kCheckValidationProp) || is(self, kDebugProperty) || is(self, kCheckParamRefinement);
}

StreamMgr_ptr opts_streams(Opts self) {
  return static_cast<StreamMgr_ptr>(MarvoEnv_get_value(self->env, ENV_STREAM_MANAGER));
}

MasterPrinter_ptr opts_printer(Opts self) { return MASTER_PRINTER(MarvoEnv_get_value(self->env, ENV_WFF_PRINTER)); }

std::string letter_name(char letter) { return std::string(1, letter); }

// The registry name under which a letter is stored.
std::string option_name(Opts self, char letter) {
  if (letter == 'a' && is(self, kPrintSystemImpl)) return "m";
  if ((letter == 'c' || letter == 'C') && is(self, kCheckSyntax)) return "C";
  return letter_name(letter);
}

const char* string_value(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  if (!OptsHandler_is_option_registered(self->handler, name.c_str())) return nullptr;
  return OptsHandler_get_string_option_value(self->handler, name.c_str());
}

int int_value(Opts self, char letter) {
  return OptsHandler_get_int_option_value(self->handler, option_name(self, letter).c_str());
}

int enum_value(Opts self, char letter) {
  return OptsHandler_get_enum_option_value(self->handler, option_name(self, letter).c_str());
}

bool bool_value(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  return OptsHandler_is_option_registered(self->handler, name.c_str()) &&
         OptsHandler_get_bool_option_value(self->handler, name.c_str());
}

bool same_text(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// The "-a" engine code, or -1 when the command's -a is no engine choice.
int engine_code(Opts self) {
  if (!OptsHandler_is_enum_option(self->handler, "a")) return -1;
  return enum_value(self, 'a');
}

// ---- Registration -----------------------------------------------------------------

void register_engine(Opts self, TeldTimeDomain domain) {
  OptsHandler_ptr h = self->handler;
  if (is(self, kShowProperty)) {
    OptsHandler_register_bool_option(h, "a", false, true);
  } else if (is(self, kPrintSystemImpl)) {
    OptsHandler_register_generic_option(h, "m", nullptr, true);
  } else if (is(self, kGenerateMiter)) {
    static const Opts_EnumRec miter[] = {{"mod_abs", 0}, {"auto", 3}};
    OptsHandler_register_enum_option(h, "a", "auto", miter, 2, true);
  } else if (is(self, kComputeFaultTree)) {
    static const Opts_EnumRec engines[] = {{"auto", 4}, {"bdd", 3}, {"bmc", 0}, {"ic3", 5}};
    OptsHandler_register_enum_option(h, "a", "auto", engines, domain == TELD_TIME_HYBRID ? 3 : 4, true);
  } else if (domain == TELD_TIME_HYBRID) {
    // In hybrid time "ic3" selects the K-Zeno engine.
    static const Opts_EnumRec engines[] = {{"auto", 4}, {"bdd", 3}, {"bmc", 0}, {"ic3", 7}};
    OptsHandler_register_enum_option(h, "a", "auto", engines, 4, true);
  } else {
    static const Opts_EnumRec engines[] = {{"auto", 4}, {"bdd", 3}, {"bmc", 0}, {"ic3", 5}, {"kzeno", 7}};
    OptsHandler_register_enum_option(h, "a", "auto", engines, 5, true);
  }
}

void register_letter(Opts self, char letter, TeldTimeDomain domain) {
  OptsHandler_ptr h = self->handler;
  OptsHandler_ptr global = OptsHandler_get_instance(self->env);
  const std::string n = letter_name(letter);
  switch (letter) {
    case 'A':
    case 'F':
    case 'M':
    case 'O':
    case 'Q':
    case 'R':
    case 'X':
    case 'e':
    case 'j':
    case 'q':
    case 'u':
    case 'v':
    case 'w':
      OptsHandler_register_bool_option(h, n.c_str(), false, true);
      break;
    case 'L':
    case 'h':
      OptsHandler_register_bool_option(h, n.c_str(), true, true);
      break;
    case 'I':
    case 'P':
    case 'T':
    case 'm':
    case 'p':
    case 'x':
      OptsHandler_register_generic_option(h, n.c_str(), nullptr, true);
      break;
    case 'C':
    case 'c':
      if (is(self, kCheckSyntax)) {
        OptsHandler_register_bool_option(h, "C", false, true);
      } else {
        OptsHandler_register_generic_option(h, n.c_str(), nullptr, true);
      }
      break;
    case 'S': {
      static const Opts_EnumRec leaves[] = {
          {"full", TELD_CMD_LEAVES_FULL},
          {"implementation", TELD_CMD_LEAVES_IMPLEMENTATION},
          {"receptiveness", TELD_CMD_LEAVES_RECEPTIVENESS},
          {"none", TELD_CMD_LEAVES_NONE},
      };
      OptsHandler_register_enum_option(h, "S", "implementation", leaves, 4, true);
      break;
    }
    case 'a':
      register_engine(self, domain);
      break;
    case 'b':
      OptsHandler_register_int_option(h, "b", 256, true);
      OptsHandler_register_int_option(h, "l", get_bmc_pb_length(global), true);
      break;
    case 'd':
      if (is(self, kWriteAnonymized)) {
        OptsHandler_register_generic_option(h, "d", nullptr, true);
      } else {
        OptsHandler_register_int_option(h, "d", 0, false);
      }
      break;
    case 'f':
      if (is(self, kShowProperty)) {
        OptsHandler_register_bool_option(h, "f", false, true);
      } else {
        static const Opts_EnumRec formats[] = {
            {"text", TELD_CMD_FORMAT_TEXT}, {"xml", TELD_CMD_FORMAT_XML}, {"xml_no_text", TELD_CMD_FORMAT_XML_NO_TEXT}};
        OptsHandler_register_enum_option(h, "f", "text", formats, 3, true);
      }
      break;
    case 'g':
      if (is(self, kTighten)) {
        OptsHandler_register_generic_option(h, "g", nullptr, true);
      } else {
        OptsHandler_register_bool_option(h, "g", false, true);
      }
      break;
    case 'i':
      OptsHandler_register_generic_option(h, "i", get_input_file(global), true);
      break;
    case 'k':
    case 'l':
      OptsHandler_register_int_option(h, n.c_str(), get_bmc_pb_length(global), true);
      break;
    case 'n':
      OptsHandler_register_int_option(h, "n", -1, true);
      break;
    case 'o':
      OptsHandler_register_generic_option(h, "o", "-", true);
      break;
    case 'r':
      if (is(self, kCheckValidationProp)) {
        OptsHandler_register_generic_option(h, "r", nullptr, true);
      } else {
        OptsHandler_register_bool_option(h, "r", false, true);
      }
      break;
    case 's':
      if (s_is_flag(self)) {
        OptsHandler_register_bool_option(h, "s", false, true);
      } else {
        OptsHandler_register_generic_option(h, "s", nullptr, true);
      }
      break;
    case 't':
      if (is(self, kShowProperty)) {
        OptsHandler_register_bool_option(h, "t", false, true);
      } else {
        OptsHandler_register_generic_option(h, "t", nullptr, true);
      }
      break;
    default:
      error_unreachable_code();
  }
}

// ---- Parsing ----------------------------------------------------------------------

[[noreturn]] void opts_error(Opts self, const char* fmt, const char* arg) {
  Teld_warning_or_error_message(self->env, false, fmt, arg);
  error_unreachable_code();
}

// Writing a file must be possible without touching it: an existing file
// must be writable (and not a directory), a new one must be creatable in
// its directory. Neither is created or truncated here; "-" is the output
// stream. An empty name names no file at all.
bool file_can_be_written(const char* path) {
  if (std::strcmp(path, "-") == 0) return true;
  if (path[0] == '\0') return false;
  struct stat st;
  if (stat(path, &st) == 0) return !S_ISDIR(st.st_mode) && access(path, W_OK) == 0;
  const char* slash = std::strrchr(path, '/');
  const std::string dir = slash == nullptr ? std::string(1, '.')
                          : slash == path  ? std::string(1, '/')
                                           : std::string(path, static_cast<std::size_t>(slash - path));
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

void set_string(Opts self, const std::string& name, const char* value) {
  OptsHandler_set_option_value(self->handler, name.c_str(), value);
}

void set_flag(Opts self, const std::string& name, bool value) {
  OptsHandler_set_bool_option_value(self->handler, name.c_str(), value);
}

void set_int(Opts self, const std::string& name, const char* value) {
  if (!OptsHandler_set_option_value(self->handler, name.c_str(), value)) {
    Teld_warning_or_error_message(self->env, false, "Error: int option %s cannot be set to \"%s\".\n", name.c_str(),
                                  value);
  }
}

void set_enum(Opts self, const std::string& name, const char* value) {
  if (OptsHandler_set_option_value(self->handler, name.c_str(), value)) return;
  int count = 0;
  node_ptr values = OptsHandler_get_enum_option_values_as_node(self->handler, self->env, name.c_str(), &count);
  char* text = sprint_node(opts_printer(self), values);
  const std::string listed = text != nullptr ? text : "";
  MMfree(text);
  free_list(static_cast<NodeMgr_ptr>(MarvoEnv_get_value(self->env, ENV_NODE_MGR)), values);
  Teld_warning_or_error_message(self->env, false, "Error: option %s cannot be set to \"%s\". Valid values are\n%s\n",
                                name.c_str(), value, listed.c_str());
}

// Whether a letter that usually keeps a value is a flag of this command.
bool is_flag_letter(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  return OptsHandler_is_bool_option(self->handler, name.c_str());
}

int usage_callback(MarvoEnv_ptr, void* arg) { return teld_cmd_opts_usage(static_cast<Opts>(arg)); }

bool same_file(const struct stat& a, const char* path) {
  struct stat b;
  return path != nullptr && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file the command writes never replaces one it reads: the -i, -I, -m and
// -x files and the specification already read.
void refuse_outputs_over_inputs(Opts self) {
  std::string outputs;
  if (!is(self, kPrintProofObligations)) outputs += 'o';
  if (is(self, kWriteAnonymized)) outputs += 'd';
  if (!s_is_flag(self) && !is(self, kValidateXml)) outputs += 's';
  std::string inputs = "iImx";
  if (is(self, kValidateXml)) inputs += 's';
  TeldCmdState_ptr state = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(self->env, TELD_CMD_STATE_KEY));
  for (char out : outputs) {
    if (!TeldCmdOpts_has_option(self, out) || !TeldCmdOpts_is_option_given(self, out)) continue;
    const char* name = string_value(self, out);
    struct stat st;
    if (name == nullptr || std::strcmp(name, "-") == 0 || stat(name, &st) != 0) continue;
    bool clash = state != nullptr && TeldCmdState_is_teld_built(state) && TeldCmdState_is_qct_model_file(state, name);
    for (char in : inputs) {
      if (TeldCmdOpts_has_option(self, in) && TeldCmdOpts_is_option_given(self, in) &&
          same_file(st, string_value(self, in))) {
        clash = true;
      }
    }
    if (clash) opts_error(self, "Error: output file %s would overwrite an input of the command\n", name);
  }
}

// Applies one option letter; false for the letters that print the usage.
bool apply_letter(Opts self, char letter, const char* arg) {
  const std::string n = letter_name(letter);
  // Letters that keep a value take it from their argument; a getopt string
  // that gives such a letter none leaves the value as it is.
  if (arg == nullptr && std::strchr("CTcmpxIiPSabklndfgorst", letter) != nullptr && !is_flag_letter(self, letter)) {
    return true;
  }
  switch (letter) {
    case 'A':
      break;
    case 'C':
    case 'c':
      if (is(self, kCheckSyntax)) {
        set_flag(self, "C", true);
      } else {
        set_string(self, n, arg);
      }
      break;
    case 'T':
    case 'm':
    case 'p':
    case 'x':
      set_string(self, n, arg);
      break;
    case 'I':
    case 'i':
      set_string(self, n, arg);
      if (!Utils_file_exists(arg)) opts_error(self, "Error: file %s does not exist\n", arg);
      break;
    case 'F':
    case 'M':
    case 'O':
    case 'Q':
    case 'R':
    case 'e':
    case 'j':
    case 'q':
    case 'u':
    case 'v':
    case 'w':
    case 'X':
      set_flag(self, n, true);
      break;
    case 'L':
      set_flag(self, n, false);
      break;
    case 'P':
      if (is(self, kCheckSyntax)) {
        set_flag(self, n, true);
      } else {
        set_string(self, n, arg);
      }
      break;
    case 'S':
      set_enum(self, n, arg);
      break;
    case 'a':
      if (is(self, kShowProperty)) {
        set_flag(self, "a", true);
      } else if (is(self, kPrintSystemImpl)) {
        set_string(self, "m", arg);
      } else {
        set_enum(self, "a", arg);
      }
      break;
    case 'b':
    case 'k':
    case 'l':
    case 'n':
    case 'd':
      if (letter == 'd' && is(self, kWriteAnonymized)) {
        set_string(self, n, arg);
      } else {
        set_int(self, n, arg);
      }
      break;
    case 'f':
      if (is(self, kShowProperty)) {
        set_flag(self, n, true);
      } else if (is(self, kComputeFaultTree)) {
        set_string(self, n, arg);
      } else {
        set_enum(self, n, arg);
      }
      break;
    case 'g':
      if (is(self, kTighten)) {
        set_string(self, n, arg);
      } else {
        set_flag(self, n, true);
      }
      break;
    case 'o':
      set_string(self, n, arg);
      if (!is(self, kPrintProofObligations) && !file_can_be_written(arg)) {
        opts_error(self, "Error: file %s cannot be written\n", arg);
      }
      break;
    case 'r':
      if (is(self, kCheckValidationProp)) {
        set_string(self, n, arg);
      } else {
        set_flag(self, n, true);
      }
      break;
    case 's':
      if (s_is_flag(self)) {
        set_flag(self, n, true);
      } else {
        set_string(self, n, arg);
        if (is(self, kValidateXml)) {
          if (!Utils_file_exists(arg)) opts_error(self, "Error: file %s does not exist\n", arg);
        } else if (!file_can_be_written(arg)) {
          opts_error(self, "Error: file %s cannot be written\n", arg);
        }
      }
      break;
    case 't':
      if (is(self, kShowProperty)) {
        set_flag(self, n, true);
      } else {
        set_string(self, n, arg);
      }
      break;
    default:
      return false;
  }
  return true;
}

// ---- Usage --------------------------------------------------------------------------

void usage_letter(Opts self, char c) {
  StreamMgr_ptr streams = opts_streams(self);
  auto err = [&](const char* text) { StreamMgr_print_error(streams, text, c); };
  auto values = [&](const char* fmt, const char* name) {
    int count = 0;
    node_ptr list = OptsHandler_get_enum_option_values_as_node(self->handler, self->env, name, &count);
    StreamMgr_nprint_error(streams, opts_printer(self), fmt, list);
    free_list(static_cast<NodeMgr_ptr>(MarvoEnv_get_value(self->env, ENV_NODE_MGR)), list);
  };
  switch (c) {
    case 'A':
      break;
    case 'C':
      err(is(self, kTighten) ? " -%c <string>\tTighten the specified contract refinement\n"
                             : " -%c <string>\tCheck just the specified contract, rather than all of them\n"
                               " \t\t[default=none]\n");
      break;
    case 'F': err(" -%c\t\tForce the overwriting of output files\n"); break;
    case 'I':
      err(is_instantiation(self) ? " -I <file>\tSet the csv input file\n" : " -I <file>\tSet the duz input file\n");
      break;
    case 'L': err(" -%c\t\tDisable printing of the contracts [default=enabled]\n"); break;
    case 'M':
      err(" -M\t\tPerform a monolithic verification by building the system implementation [default=no]\n");
      break;
    case 'O':
      err(" -O \tchecks only the local refinement ofthe selected component, disabling the recursive refinement "
          "check of the subcomponents\n");
      break;
    case 'P':
      if (is(self, kCheckValidationProp)) {
        err(" -P \"name\"\tChecks only the validation property with the given name \n");
      } else if (is(self, kDebugProperty)) {
        err(" -P \"name\"\tDebugs only the property named \"name\"\n");
      } else {
        err(" -P \"name\"\tPrints out the property named \"name\".\n");
      }
      break;
    case 'Q': err(" -Q \t\tSkip instantiation check [default=false]\n"); break;
    case 'R': err(" -%c\t\tSkip the refinement check\n"); break;
    case 'S':
      err(" -%c <file>\tSelect which checks are performed on the leaves [default=implementation]\n");
      values(" \t\tValid values are %N\n", "S");
      break;
    case 'T':
      StreamMgr_print_output(streams, " -T <string>\tSelect type of validation property to be checked\n");
      StreamMgr_print_output(streams, "\t\tValid values are consistency, possibility, entailment\n");
      break;
    case 'X': err(" -X\t\tShow parameters to be instantiated in compact form.\n"); break;
    case 'a':
      if (is(self, kShowProperty)) {
        err(" -a\t\tPrints contract assumptions.\n");
      } else if (!is(self, kPrintSystemImpl)) {
        err(" -%c <string>\tforce algorithm type [default=auto]\n"
            "\t\tWhere auto in discrete time interpretation is bdd when the model is finite state, ic3 otherwise.\n");
        values(" \t\tValid values are: %N\n", "a");
      }
      break;
    case 'b':
      err(" -b <int>\tBound on the number of assignments to consider during instantiation or parametrized "
          "verification [default=256]\n");
      break;
    case 'c':
      if (is(self, kShowProperty)) {
        err(" -%c <name>\tPrints properties of the component with the given name.\n");
      } else if (is(self, kCheckValidationProp)) {
        err(" -%c <name>\tCheck the input validation property in the given component name [default=system]\n"
            "\t\tValid value 'ALL' to consider all components \n");
      } else if (!is(self, kCheckSyntax)) {
        err(" -%c <name>\tConsider the specified component, rather than the whole specification\n");
      }
      break;
    case 'd':
      if (is(self, kWriteAnonymized)) err(" -%c <file>\tDump the anonymization map onto file [default= don't dump]\n");
      break;
    case 'f':
      if (is(self, kShowProperty)) {
        err(" -f\t\tPrints only those properties found to be NOT OK.\n");
      } else {
        err(" -f <string>\tselect output format [default=text]\n");
        err(" \t\tValid values are: text, xml, xml_no_text\n");
      }
      break;
    case 'g':
      err(is(self, kTighten) ? " -g <string>\tSelect approach to tighten contract refinement\n"
                               "\t\tValid values: 'w' (top-down) and 's' (bottom-up), [default=w]\n"
                             : " -g\t\tPrints contract guarantees.\n");
      break;
    case 'h': err(" -h\t\tPrint the command usage\n"); break;
    case 'i': err(" -i <file>\tRead the specification from the specified file [default=stdin]\n"); break;
    case 'j':
      err(is(self, kCheckRefinement)
              ? " -j\t\tConsiders leaf component contracts as subcontracts during refinement verification.\n"
              : " -j\t\tFor each contract, checks consistency of the conjunction of its \n"
                "   \t\tassumption and guarantee and for each composite component C, \n"
                "   \t\tchecks consistency among assumption of C and assumptions and \n"
                "   \t\tguarantees of all subcomponents\n");
      break;
    case 'k':
      err(" -k <int>\twith bmc: bound on length of path [default=10]\n"
          "\t\twith ic3 or kzeno: bound of underlying IC3 [default=10]\n");
      break;
    case 'l': err(" -l <int>\tbound of K-Liveness [default=10]\n"); break;
    case 'm':
      err(" -m <file>\tSet a file with the mapping QCT component -> DUZ file.\n\t\tIts format is:\n"
          "\t\t(<QCT component name> <DUZ filename>\\n)+\n\t\tEquivalent to deprecated -a\n");
      break;
    case 'n':
      err(is(self, kDebugProperty) ? " -n index\tDebugs only the property numbered \"index\"\n"
                                   : " -n index\tPrints out the property numbered \"index\".\n");
      break;
    case 'o':
      err(is(self, kPrintProofObligations) ? " -o <file>\tSet base output file name [default=<inputfile>]\n"
                                           : " -o <file>\tSet the output file [default=stdout]\n");
      break;
    case 'p':
      if (is(self, kCheckValidationProp)) {
        err(" -%c <expr>\tPossibility/Assertion given as formula 'expr'\n");
      } else if (is(self, kCheckSyntax)) {
        err(" -%c <string>\tRead the specification from a string as an assertion\n");
      } else if (is_instantiation(self)) {
        err(" -%c <string>\tRead the arch parameters assignment from a string\n");
      } else {
        err(" -%c <string>\tRead the specification from a string\n");
      }
      break;
    case 'q': err(" -q\t\tPrints validation properties. \n"); break;
    case 'r':
      err(is(self, kCheckValidationProp)
              ? " -r <string>\tSubset of properties given as formulas id separated by comma ','\n"
                "\t\tValid value 'ALL' to consider all contracts and all subcomponent contracts \n"
              : " -r\t\tPrints proof obligations. \n");
      break;
    case 's':
      if (is(self, kTighten)) {
        err(" -s\t\tTighten the given contract taking into account those contract refinements at same level\n"
            " \t\twhich have subcontracs in common \n");
      } else if (is(self, kTightenScript)) {
        err(" -s\t\tGenerate script to check the given contract taking into account those contract refinements "
            "at same level\n \t\twhich have subcontracs in common \n");
      } else if (is(self, kShowProperty)) {
        err(" -s\t\tPrints the number of stored properties.\n");
      } else if (is(self, kCheckRefinement) || is(self, kCheckValidationProp) || is(self, kDebugProperty) ||
                 is(self, kCheckParamRefinement)) {
        err(" -s\t\tPrints summary of the results\n");
      } else if (is(self, kValidateXml)) {
        err(" -%c <file>\tRead the schema [no default]\n");
      } else {
        err(" -%c <file>\tSet the output file for the system component [default=None]\n");
      }
      break;
    case 't':
      err(is(self, kShowProperty) ? " -t\t\tPrints only those properties found to be OK.\n"
                                  : " -%c <id>\tSpecify the time port for kzeno algorithm [default=none]\n");
      break;
    case 'u': err(" -%c\t\tCompute unsat cores\n"); break;
    case 'v': err(" -v\t\tVerbosely prints formula contents.\n"); break;
    case 'w':
      err(is(self, kCheckRefinement) ? " -%c\t\tEnable cross level refinement verification\n"
                                     : " -%c\t\tThe whole architecture is considered for the checks \n"
                                       " \t\t(in this case no property is added to the database)\n");
      break;
    case 'x':
      err(is(self, kValidateXml) ? " -x <file>\tRead the xml doc [no defaults].\n"
                                 : " -x <file>\tXML file describing the fault extension.\n");
      break;
    default:
      error_unreachable_code();
  }
}

// ---- Preconditions helpers ---------------------------------------------------------

void warn_ignored(Opts self, char letter, const char* tail) {
  Teld_warning_or_error_message(self->env, true, "Warning: %c option ignored%s\n", letter, tail);
}

void error_mandatory(Opts self, char letter, const char* tail) {
  Teld_warning_or_error_message(self->env, false, "Error: option -%c is mandatory%s\n", letter, tail);
}

TeldCmdState_ptr opts_state(Opts self) {
  return static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(self->env, TELD_CMD_STATE_KEY));
}

bool is_default_string(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  return same_text(OptsHandler_get_string_option_value(self->handler, name.c_str()),
                   OptsHandler_get_string_option_default_value(self->handler, name.c_str()));
}

}  // namespace

TeldCmdOpts_ptr TeldCmdOpts_create(MarvoEnv_ptr env, const char* name, const char* getopt_string,
                                   const char* synopsis) {
  auto self = new TeldCmdOpts_TAG{env, OptsHandler_create(), name, getopt_string, synopsis, {}};
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  for (char c : self->getopt_string) {
    if (c != ':') register_letter(self, c, domain);
  }
  return self;
}

void TeldCmdOpts_destroy(TeldCmdOpts_ptr self) {
  if (self == nullptr) return;
  if (self->handler != nullptr) OptsHandler_destroy(self->handler);
  delete self;
}

int TeldCmdOpts_get_opts(TeldCmdOpts_ptr self, int argc, const char** argv) {
  // A scanner of this parse only: what an earlier command left (also one
  // that failed half-way) never shifts these arguments.
  Utils_getopt_state scan;
  Utils_getopt_init(&scan);
  self->given.clear();
  int c;
  while ((c = Utils_getopt(&scan, argc, argv, self->getopt_string.c_str())) != -1) {
    const char letter = static_cast<char>(c);
    if (letter == 'h' || letter == '?' || letter == ':' ||
        self->getopt_string.find(letter) == std::string::npos) {
      return teld_cmd_opts_usage(self);
    }
    if (!self->given.insert(letter).second) {
      Teld_warning_or_error_message(self->env, false, "Error: duplicated option %c\n", letter);
    }
    if (!apply_letter(self, letter, scan.optarg)) return teld_cmd_opts_usage(self);
  }
  const int status = Utils_check_non_option_args(self->env, argc, 0, scan.optind, usage_callback, self);
  if (status == 0) refuse_outputs_over_inputs(self);
  return status;
}

int teld_cmd_opts_usage(TeldCmdOpts_ptr self) {
  StreamMgr_ptr streams = opts_streams(self);
  StreamMgr_print_error(streams, "usage: %s %s\n", self->name, self->synopsis);
  for (char c : self->getopt_string) {
    if (c != ':') usage_letter(self, c);
  }
  return TELD_CMD_USAGE_RESULT;
}

OptsHandler_ptr TeldCmdOpts_get_handler(TeldCmdOpts_ptr self) { return self->handler; }
void TeldCmdOpts_set_handler(TeldCmdOpts_ptr self, OptsHandler_ptr handler) { self->handler = handler; }
MarvoEnv_ptr TeldCmdOpts_get_env(TeldCmdOpts_ptr self) { return self->env; }
void TeldCmdOpts_set_env(TeldCmdOpts_ptr self, MarvoEnv_ptr env) { self->env = env; }
const char* TeldCmdOpts_get_name(TeldCmdOpts_ptr self) { return self->name; }
void TeldCmdOpts_set_name(TeldCmdOpts_ptr self, const char* name) { self->name = name; }

bool TeldCmdOpts_has_option(TeldCmdOpts_ptr self, char letter) {
  return letter != ':' && self->getopt_string.find(letter) != std::string::npos;
}

bool TeldCmdOpts_is_option_given(TeldCmdOpts_ptr self, char letter) { return self->given.count(letter) != 0; }

void TeldCmdOpts_precondition_output_fileformat(TeldCmdOpts_ptr self) {
  if (enum_value(self, 'f') == TELD_CMD_FORMAT_TEXT && !is_default_string(self, 'o')) {
    warn_ignored(self, 'o', " for text output. Did you forget -f xml?");
  }
}

void TeldCmdOpts_precondition_bound(TeldCmdOpts_ptr self) {
  const int k = int_value(self, 'k');
  if (k <= 0) {
    Teld_warning_or_error_message(self->env, false, "Error: The bound specified with -k must be greater than 0\n");
  }
  const int engine = engine_code(self);
  if (k != OptsHandler_get_int_option_default_value(self->handler, "k") && engine == TELD_ALGO_BDD) {
    warn_ignored(self, 'k', " with bdd algorithm");
  }
  if (TeldCmdOpts_has_option(self, 'l')) {
    const int l = int_value(self, 'l');
    if (l <= 0) {
      Teld_warning_or_error_message(self->env, false, "Error: The bound specified with -l must be greater than 0\n");
    }
    if (l != OptsHandler_get_int_option_default_value(self->handler, "l") && engine != TELD_ALGO_IC3 &&
        engine != TELD_ALGO_KZENO) {
      warn_ignored(self, 'l', " with bdd and bmc algorithms");
    }
  }
}

void TeldCmdOpts_precondition_fileformat(TeldCmdOpts_ptr self) {
  if (enum_value(self, 'f') == TELD_CMD_FORMAT_XML && same_text(string_value(self, 'o'), "-")) {
    error_mandatory(self, 'o', " with -f xml");
  }
  // The composite check writes every report, a stored refinement result
  // printed again included, in the format asked: it never ignores -f, and
  // so never warns that it does.
}

void TeldCmdOpts_precondition_impl_file(TeldCmdOpts_ptr self) {
  if (string_value(self, 'I') == nullptr) error_mandatory(self, 'I', "");
}

void TeldCmdOpts_precondition_map_file(TeldCmdOpts_ptr self) {
  if (string_value(self, 'm') == nullptr) error_mandatory(self, 'm', "");
}

void TeldCmdOpts_precondition_system_file(TeldCmdOpts_ptr self) {
  const bool monolithic = bool_value(self, 'M');
  if (monolithic && string_value(self, 's') == nullptr) error_mandatory(self, 's', " with -M option");
  if (!monolithic && !is_default_string(self, 's')) warn_ignored(self, 's', " without -M");
}

void TeldCmdOpts_precondition_same_qct(TeldCmdOpts_ptr self) {
  TeldCmdState_ptr state = opts_state(self);
  if (state == nullptr || !TeldCmdState_is_teld_built(state) || is_default_string(self, 'i')) return;
  const char* file = string_value(self, 'i');
  if (file == nullptr || TeldCmdState_is_qct_model_file(state, file)) return;
  const char* read = TeldCmdState_get_qct_model(state);
  Teld_warning_or_error_message(self->env, false,
                                "Error: %s is not the qct model already read (%s): issue reset to read a new model\n",
                                file, read != nullptr ? read : "standard input");
}

void TeldCmdOpts_precondition_qct(TeldCmdOpts_ptr self) {
  TeldCmdState_ptr state = opts_state(self);
  const bool built = state != nullptr && TeldCmdState_is_teld_built(state);
  if (string_value(self, 'i') == nullptr && !built) {
    // The specification would swallow the commands that follow it.
    if (Cmd_commands_from_stdin(self->env) && isatty(STDIN_FILENO) == 0) {
      Teld_warning_or_error_message(self->env, false,
                                    "Error: no specification loaded: give the qct specification with -i <file>\n");
    }
    Teld_warning_or_error_message(self->env, true, "warning: waiting the qct specification from standard input\n");
  }
  if (built && !is(self, kCheckSyntax)) TeldCmdOpts_precondition_same_qct(self);
  if (built && !is_default_string(self, 'i')) {
    warn_ignored(self, 'i', ". An qct model has already been read: issue reset to read a new model");
  }
  if (built && is(self, kCheckSyntax)) {
    Teld_warning_or_error_message(self->env, false, "An qct model has already been read: issue reset to read a new model\n");
  }
}

void TeldCmdOpts_precondition_S_opt(TeldCmdOpts_ptr self) {
  const int leaves = enum_value(self, 'S');
  if (leaves != TELD_CMD_LEAVES_FULL && leaves != TELD_CMD_LEAVES_RECEPTIVENESS) return;
  if (TeldTimeDomain_get_time_domain(self->env) == TELD_TIME_HYBRID) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error: full and receptiveness mode are not supported with hybrid time\n");
  } else if (engine_code(self) == TELD_ALGO_KZENO) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error: full and receptiveness mode are not supported by kzeno algorithm\n");
  }
}

void TeldCmdOpts_precondition_qct_string(TeldCmdOpts_ptr self) {
  const bool has_p = TeldCmdOpts_is_option_given(self, 'p');
  if (has_p && TeldCmdOpts_is_option_given(self, 'i')) {
    Teld_warning_or_error_message(self->env, false, "error: it is not possible to specificy both -p and -i\n");
  }
  if (!has_p) Teld_warning_or_error_message(self->env, true, "warning: waiting an qct constraint from standard input\n");
}

int TeldCmdOpts_precondition_algorithm(TeldCmdOpts_ptr self, TeldSpec_ptr spec, SexpFsm_ptr fsm) {
  (void)fsm;
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(self->env);
  int engine = engine_code(self);
  if (domain == TELD_TIME_TIMED) {
    if (engine == TELD_ALGO_AUTO || engine == TELD_ALGO_BMC) return engine;
    if (engine == TELD_ALGO_IC3 || engine == TELD_ALGO_KZENO) return TELD_ALGO_IC3;
    Teld_warning_or_error_message(self->env, false, "Error: choosed algorithm not supported in timed domain.\n");
  }
  switch (engine) {
    case TELD_ALGO_IC3:
      if (spec != nullptr && !TeldSpec_is_language_supported_by_ic3_smt(spec)) {
        Teld_warning_or_error_message(self->env, false,
                                      "Error: impossible to use the ic3 engine since the teld specification "
                                      "contains\n unsupported types\n");
      }
      break;
    case TELD_ALGO_KZENO:
      if (domain == TELD_TIME_DISCRETE &&
          (!TeldCmdOpts_has_option(self, 't') || string_value(self, 't') == nullptr)) {
        error_mandatory(self, 't', " with kzeno algorithm in discrete time");
      }
      break;
    case TELD_ALGO_BDD:
      if (spec != nullptr && !TeldSpec_is_bdd_algo_supported(spec)) {
        Teld_warning_or_error_message(
            self->env, true,
            "Warning: infinite precision and BDD algorithm are not compatible, switching to default algorithm.\n");
        engine = TELD_ALGO_AUTO;
      }
      break;
    default:
      break;
  }
  if (TeldCmdOpts_has_option(self, 't') && string_value(self, 't') != nullptr) {
    if (engine != TELD_ALGO_KZENO) warn_ignored(self, 't', " with any algorithm other than kzeno");
    if (domain == TELD_TIME_HYBRID) warn_ignored(self, 't', " with hybrid time");
  }
  return engine;
}

void TeldCmdOpts_precondition_instantiation(TeldCmdOpts_ptr self) {
  const bool has_p = string_value(self, 'p') != nullptr;
  const bool has_I = string_value(self, 'I') != nullptr;
  if (!has_p && !has_I) {
    Teld_warning_or_error_message(self->env, true,
                                  "Warning: no parameter assignment input was given to the specification.\n");
  }
  if (has_p && has_I) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error: user can specify only -p option or -I, not both options\n");
  }
}

void TeldCmdOpts_precondition_component2impl_file(TeldCmdOpts_ptr self) {
  const char* map = string_value(self, 'm');
  if (is(self, kPrintImplTemplate)) {
    if (map != nullptr && string_value(self, 'c') != nullptr) warn_ignored(self, 'm', " when -c option is specified");
    return;
  }
  if (map == nullptr || is_default_string(self, 'm')) {
    Teld_warning_or_error_message(self->env, false, "error: m option is mandatory\n");
  }
  if (TeldCmdOpts_has_option(self, 'S') && enum_value(self, 'S') == TELD_CMD_LEAVES_NONE) {
    warn_ignored(self, 'm', " with -S none");
  }
}

const char* TeldCmdOpts_default_component(TeldCmdOpts_ptr self) {
  const char* component = string_value(self, 'c');
  if (component != nullptr) return component;
  const char* impl = string_value(self, 'I');
  if (impl == nullptr) return nullptr;
  std::string base(impl);
  const std::string::size_type slash = base.find_last_of('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const std::string::size_type dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  OptsHandler_set_option_value(self->handler, "c", base.c_str());
  return nullptr;
}
