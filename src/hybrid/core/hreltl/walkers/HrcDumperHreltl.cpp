// HrcDumperHreltl: writes an HRELTL specification as flat model text, the
// declarations, assignments, constraints and properties of its module
// without a MODULE line, its HRELTL properties as CONSTRAINT lines; and
// the walk over a specification that feeds it.
#include <cstdio>
#include <utility>

#include "bdd/util.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/hrc/dumpers/HrcDumperDuz_private.h"
#include "checker/core/hrc/hrcDumpWalk.h"
#include "checker/core/parser/parser.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "kit/Owned.h"

// Writes a specification as flat model text in two halves: a walk over the module tree, and a
// dumper that turns each step into text. The walk fills the shared w.info record and calls emit
// with a begin stage, an end stage or both. Snippets of the module structure write nothing, so
// child modules follow their parent as plain sections. Snippets and types not handled here go to
// the model-language dumper, on which this one is built. Because w.info is shared, the walk sets
// its fields again before an emit that depends on them.
struct HrcDumperHreltl_TAG {
  HrcDumperDuz_TAG parent;
  HrcDumper_dump_node_fn duz_var_type;  // the model-language form of types
};

namespace {

// The stage is a set of bits, so one call may both begin and end a snippet; begin text and end
// text are tested separately for that reason.
bool begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

void text(HrcDumper_ptr self, const char* t) { hrc_dumper_write(self, t); }
void line(HrcDumper_ptr self, const char* t) {
  hrc_dumper_write(self, t);
  hrc_dumper_nl(self);
}

void item_end(HrcDumper_ptr self) { line(self, ";"); }
void item_end_blank(HrcDumper_ptr self) {
  line(self, ";");
  hrc_dumper_nl(self);
}

void symbol_list(HrcDumper_ptr self, const HrcSnippetInfo* info) {
  if (info->list_is_empty) return;
  if (begins(info)) {
    switch (info->symb_cat) {
      case HRC_SYMBOL_CONSTANT:
        // Constants share one line, while the other categories take a line per entry: two
        // constants a and b give "CONSTANTS a, b;", a state variable x gives "VAR" and then "x :
        // type;" on the next line.
        text(self, "CONSTANTS ");
        break;
      case HRC_SYMBOL_FROZEN_VAR:
        line(self, "FROZENVAR");
        break;
      case HRC_SYMBOL_STATE_VAR:
        line(self, "VAR");
        break;
      case HRC_SYMBOL_INPUT_VAR:
        line(self, "IVAR");
        break;
      case HRC_SYMBOL_DEFINE:
        line(self, "DEFINE");
        break;
      case HRC_SYMBOL_FUNCTION:
        line(self, "FUN");
        break;
      default:
        hrc_dumper_internal_error(self, "Unexpected type of list of symbols");
    }
  }
  if (ends(info)) {
    // The entries of the other categories were each closed with a semicolon in symbol; the
    // constants get theirs here, once for the whole list.
    if (info->symb_cat == HRC_SYMBOL_CONSTANT) line(self, ";");
    hrc_dumper_nl(self);
  }
}

void symbol(HrcDumper_ptr self, const HrcSnippetInfo* info) {
  if (begins(info)) {
    switch (info->symb_cat) {
      case HRC_SYMBOL_CONSTANT:
        HrcDumper_dump_node(self, info->n1);
        break;
      case HRC_SYMBOL_FROZEN_VAR:
      case HRC_SYMBOL_STATE_VAR:
      case HRC_SYMBOL_INPUT_VAR:
      case HRC_SYMBOL_FUNCTION:
        HrcDumper_dump_node(self, info->n1);
        text(self, " : ");
        HrcDumper_dump_var_type(self, info->n2);
        break;
      case HRC_SYMBOL_DEFINE:
        HrcDumper_dump_node(self, info->n1);
        text(self, " := ");
        HrcDumper_dump_node(self, info->n2);
        break;
      default:
        hrc_dumper_internal_error(self, "Unexpected symbol type");
    }
  }
  if (ends(info)) {
    if (info->symb_cat != HRC_SYMBOL_CONSTANT) {
      item_end(self);
    } else if (!info->last_in_list) {
      // No comma follows the last constant, as the end of the list puts the semicolon directly
      // behind it.
      text(self, ", ");
    }
  }
}

void spec(HrcDumper_ptr self, const HrcSnippetInfo* info) {
  if (begins(info)) {
    switch (info->spec_type) {
      case HRC_PROP_CTL:
        text(self, "CTLSPEC");
        break;
      case HRC_PROP_LTL:
        text(self, "LTLSPEC");
        break;
      case HRC_PROP_PSL:
        text(self, "PSLSPEC");
        break;
      case HRC_PROP_INVAR:
        text(self, "INVARSPEC");
        break;
      case HRC_PROP_COMPUTE:
        text(self, "COMPUTE");
        break;
      case HRC_PROP_HRELTL:
        text(self, "CONSTRAINT");
        break;
      default:
        hrc_dumper_internal_error(self, "Invalid property type");
    }
    text(self, " ");
    // The name is optional: an HRELTL property p with the formula f gives "CONSTRAINT NAME p :=
    // f;", an unnamed one "CONSTRAINT f;".
    if (info->n1 != Nil) {
      text(self, "NAME ");
      HrcDumper_dump_node(self, info->n1);
      text(self, " := ");
    }
    HrcDumper_dump_node(self, info->n2);
  }
  if (ends(info)) item_end_blank(self);
}

void syntax_error(HrcDumper_ptr self, const HrcSnippetInfo* info) {
  if (!begins(info)) return;
  // An empty comment writes just the comment mark and leaves the line open; the pieces below
  // continue it, and the newline of the last one closes it. Without that newline the next model
  // text would become part of the comment.
  HrcDumper_dump_comment(self, "");
  text(self, "File ");
  text(self, info->error_file != nullptr && *info->error_file != '\0' ? info->error_file : "stdin");
  char number[32];
  std::snprintf(number, sizeof number, ": line %d: ", info->error_line);
  text(self, number);
  if (info->error_token != nullptr && *info->error_token != '\0') {
    text(self, "at token \"");
    text(self, info->error_token);
    text(self, "\"");
  }
  text(self, ": ");
  line(self, info->error_msg != nullptr ? info->error_msg : "");
}

void hrc_dumper_hreltl_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (snippet) {
    // These cases must stay listed although they write nothing: left to the default, they would be
    // handed to the model-language dumper instead of being dropped.
    case HDS_HRC_TOP:
    case HDS_LIST_MODS:
    case HDS_MOD:
    case HDS_MOD_NAME:
    case HDS_LIST_MOD_FORMAL_PARAMS:
    case HDS_MOD_FORMAL_PARAM:
    case HDS_LIST_MOD_INSTANCES:
    case HDS_MOD_INSTANCE:
    case HDS_MOD_INSTANCE_VARNAME:
    case HDS_MOD_INSTANCE_MODNAME:
    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
    case HDS_LIST_CONSTRAINTS:
    case HDS_LIST_FAIRNESS:
    case HDS_LIST_SPECS:
    case HDS_COMPILER_INFO:
      return;
    case HDS_LIST_SYMBOLS:
      symbol_list(self, info);
      return;
    case HDS_SYMBOL:
      symbol(self, info);
      return;
    case HDS_LIST_ASSIGNS:
      if (begins(info) && !info->list_is_empty) line(self, "ASSIGN");
      return;
    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT:
      if (begins(info)) {
        // The three kinds give "init(x) := e;", "x := e;" and "next(x) := e;". The closing
        // parenthesis is part of the separator, so the invariant form has to choose another one.
        if (snippet == HDS_ASSIGN_INIT) text(self, "init(");
        if (snippet == HDS_ASSIGN_NEXT) text(self, "next(");
        HrcDumper_dump_node(self, info->n1);
        text(self, snippet == HDS_ASSIGN_INVAR ? " := " : ") := ");
        HrcDumper_dump_node(self, info->n2);
      }
      if (ends(info)) {
        if (snippet == HDS_ASSIGN_NEXT) {
          item_end_blank(self);
        } else {
          item_end(self);
        }
      }
      return;
    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS:
    case HDS_JUSTICE:
      if (begins(info)) {
        text(self, snippet == HDS_CONSTRAINT_INIT    ? "INIT "
                   : snippet == HDS_CONSTRAINT_INVAR ? "INVAR "
                   : snippet == HDS_CONSTRAINT_TRANS ? "TRANS "
                                                     : "JUSTICE ");
        HrcDumper_dump_node(self, info->n1);
      }
      if (ends(info)) item_end_blank(self);
      return;
    case HDS_COMPASSION:
      if (begins(info)) {
        text(self, "COMPASSION (");
        HrcDumper_dump_node(self, info->n1);
        text(self, ", ");
        HrcDumper_dump_node(self, info->n2);
        text(self, ")");
      }
      if (ends(info)) item_end_blank(self);
      return;
    case HDS_SPEC:
      spec(self, info);
      return;
    case HDS_LIST_SYNTAX_ERRORS:
      if (begins(info) && !info->list_is_empty) HrcDumper_dump_header(self, "Syntactic Errors");
      if (ends(info) && !info->list_is_empty) HrcDumper_dump_header(self, "End of Syntactic Errors");
      return;
    case HDS_ERROR:
      syntax_error(self, info);
      return;
    default:
      // Urgent assignments and constraints, and what the extension's
      // snippets hold, are written as the model-language dumper writes them.
      hrc_dumper_duz_dump_snippet(self, snippet, info);
  }
}

// Adds no newline; syntax_error relies on this to go on writing on the same line.
void hrc_dumper_hreltl_dump_comment(HrcDumper_ptr self, const char* comment) {
  text(self, "-- ");
  text(self, comment);
}

void hrc_dumper_hreltl_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // The types the model-language dumper below has no words for.
  static const std::pair<int, const char*> kWords[] = {
      {HRELTL_EVENT_TYPE, "event"}, {INT, "integer"}, {REAL, "real"}, {CONTINUOUS, "continuous"}};
  for (const auto& [kind, word] : kWords) {
    // Nil is tested before the kind is read; a Nil type matches no word and goes on to the saved
    // printer.
    if (type != Nil && node_get_type(type) == kind) {
      text(self, word);
      return;
    }
  }
  // The saved function is called directly: the dump_var_type slot now holds this very function, so
  // going through it would recurse without end.
  reinterpret_cast<HrcDumperHreltl_ptr>(self)->duz_var_type(self, type);
}

// ---- The walk ----------------------------------------------------------------------

using namespace hrc_dump;

void dump_module(Walk& w, HrcNode_ptr n, Olist_ptr hreltl_props) {
  Olist_ptr* l = n->lists;
  // Entered before the children are visited, so a module reached again by another path, or below
  // itself, is not written twice. The name decides, not the node: of two nodes with one name, the
  // first one met is written.
  insert_assoc(w.written, HrcNode_get_name(n), HrcNode_get_name(n));
  teld::Owned<Slist_destroy> held(Slist_copy(n->children));  // last added first: the reverse of the child list

  w.info.hrcNode = n;
  w.info.n1 = HrcNode_get_name(n);
  w.info.lineno = n->lineno;
  emit(w, HDS_MOD, HRC_STAGE_BEGIN);
  emit(w, HDS_MOD_NAME, HRC_STAGE_BOTH);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_BEGIN);
  elements(w, l[HRC_FORMAL_PARAMS], HDS_MOD_FORMAL_PARAM);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_END);
  emit(w, HDS_LIST_MOD_INSTANCES, HRC_STAGE_BEGIN);
  emit(w, HDS_LIST_MOD_INSTANCES, HRC_STAGE_END);

  symbols(w, l[HRC_STATE_VARS], HRC_SYMBOL_STATE_VAR, false);
  symbols(w, l[HRC_INPUT_VARS], HRC_SYMBOL_INPUT_VAR, false);
  symbols(w, l[HRC_FROZEN_VARS], HRC_SYMBOL_FROZEN_VAR, false);
  symbols(w, l[HRC_DEFINES], HRC_SYMBOL_DEFINE, false);
  symbols(w, l[HRC_ARRAY_DEFINES], HRC_SYMBOL_DEFINE, false);
  symbols(w, l[HRC_FROZEN_FUNCTIONS], HRC_SYMBOL_FUNCTION, false);
  symbols(w, l[HRC_CONSTANTS], HRC_SYMBOL_CONSTANT, true);

  // The three kinds of assignment share one ASSIGN heading, so the section counts as empty only if
  // all three lists are.
  w.info.list_is_empty = Olist_is_empty(l[HRC_INIT_ASSIGNS]) && Olist_is_empty(l[HRC_INVAR_ASSIGNS]) &&
                         Olist_is_empty(l[HRC_NEXT_ASSIGNS]);
  // Kept aside because the element walks below work on the same w.info and may leave another value
  // in the flag; the end stage gets the saved one.
  const bool no_assigns = w.info.list_is_empty;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_BEGIN);
  elements(w, l[HRC_INIT_ASSIGNS], HDS_ASSIGN_INIT);
  elements(w, l[HRC_INVAR_ASSIGNS], HDS_ASSIGN_INVAR);
  elements(w, l[HRC_NEXT_ASSIGNS], HDS_ASSIGN_NEXT);
  w.info.list_is_empty = no_assigns;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_END);

  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_BEGIN);
  expressions(w, l[HRC_INIT_EXPRS], HDS_CONSTRAINT_INIT);
  expressions(w, l[HRC_INVAR_EXPRS], HDS_CONSTRAINT_INVAR);
  expressions(w, l[HRC_TRANS_EXPRS], HDS_CONSTRAINT_TRANS);
  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_END);

  emit(w, HDS_LIST_FAIRNESS, HRC_STAGE_BEGIN);
  expressions(w, l[HRC_JUSTICE], HDS_JUSTICE);
  elements(w, l[HRC_COMPASSION], HDS_COMPASSION);
  emit(w, HDS_LIST_FAIRNESS, HRC_STAGE_END);

  emit(w, HDS_LIST_SPECS, HRC_STAGE_BEGIN);
  properties(w, l[HRC_CTL_PROPS], HRC_PROP_CTL);
  properties(w, l[HRC_LTL_PROPS], HRC_PROP_LTL);
  properties(w, l[HRC_PSL_PROPS], HRC_PROP_PSL);
  properties(w, l[HRC_INVAR_PROPS], HRC_PROP_INVAR);
  properties(w, l[HRC_COMPUTE_PROPS], HRC_PROP_COMPUTE);
  // The list is given for the specification itself and is null for its children, which therefore
  // write no HRELTL properties.
  if (hreltl_props != nullptr) properties(w, hreltl_props, HRC_PROP_HRELTL);
  emit(w, HDS_LIST_SPECS, HRC_STAGE_END);

  // The walks above have reused the record, so the module's node and name are put back for the
  // closing snippet.
  w.info.hrcNode = n;
  w.info.n1 = HrcNode_get_name(n);
  emit(w, HDS_MOD, HRC_STAGE_END);

  Siter it;
  SLIST_FOREACH(held.get(), it) {
    HrcNode_ptr child = static_cast<HrcNode_ptr>(Siter_element(it));
    if (find_assoc(w.written, HrcNode_get_name(child)) == nullptr) dump_module(w, child, nullptr);
  }
}

}  // namespace

HrcDumperHreltl_ptr HrcDumperHreltl_create(MarvoEnv_ptr env, std::FILE* file) {
  auto* self = static_cast<HrcDumperHreltl_ptr>(MMalloc(sizeof(HrcDumperHreltl_TAG)));
  HrcDumper_ptr base = HRC_DUMPER(self);
  // The order matters: the initialiser fills in the model-language callbacks, and its type printer
  // is saved before the slots are overridden. Saved after that, duz_var_type would point to the
  // function of this dumper and make it call itself.
  hrc_dumper_duz_init(reinterpret_cast<HrcDumperDuz_ptr>(self), env, file);
  self->duz_var_type = base->dump_var_type;
  base->dump_snippet = hrc_dumper_hreltl_dump_snippet;
  base->dump_comment = hrc_dumper_hreltl_dump_comment;
  base->dump_var_type = hrc_dumper_hreltl_dump_var_type;
  return self;
}

void HreltlHrc_DumpModel(Hreltl_ptr spec, HrcDumper_ptr dumper) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(dumper);
  // The table of written names lives for one dump and is freed on every way out.
  Walk w{dumper, {}, new_assoc()};
  teld::Owned<free_assoc> release(w.written);

  w.info.hrcNode = HRC_NODE(spec);
  emit(w, HDS_HRC_TOP, HRC_STAGE_BEGIN);
  w.info.list_is_empty = false;
  emit(w, HDS_LIST_MODS, HRC_STAGE_BEGIN);
  dump_module(w, HRC_NODE(spec), spec->properties);
  w.info.list_is_empty = false;
  emit(w, HDS_LIST_MODS, HRC_STAGE_END);

  node_ptr errors = Parser_get_syntax_errors_list(env);
  // The flag is set again before each list snippet, as the emits in between share the record. With
  // no syntax errors the two headers of the error list are left out.
  w.info.list_is_empty = errors == Nil;
  emit(w, HDS_COMPILER_INFO, HRC_STAGE_BEGIN);
  w.info.list_is_empty = errors == Nil;
  emit(w, HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_BEGIN);
  for (node_ptr l = errors; l != Nil; l = cdr(l)) {
    // These stay null if the parser does not fill them in; syntax_error copes with a null or empty
    // file and token and with a null message.
    const char* file = nullptr;
    const char* token = nullptr;
    const char* message = nullptr;
    int error_line = 0;
    Parser_get_syntax_error(car(l), &file, &error_line, &token, &message);
    w.info.error_file = file;
    w.info.error_line = error_line;
    w.info.error_token = token;
    w.info.error_msg = message;
    emit(w, HDS_ERROR, HRC_STAGE_BOTH);
  }
  w.info.list_is_empty = errors == Nil;
  emit(w, HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_END);
  w.info.list_is_empty = errors == Nil;
  emit(w, HDS_COMPILER_INFO, HRC_STAGE_END);
  emit(w, HDS_HRC_TOP, HRC_STAGE_END);
}
