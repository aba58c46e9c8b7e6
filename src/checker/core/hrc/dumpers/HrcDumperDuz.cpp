// The model-language hierarchy dumper.
#include "checker/core/hrc/dumpers/HrcDumperDuz.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/hrc/dumpers/HrcDumperDuz_private.h"

namespace {

// Turns the snippets of the dump walk into model-language text. hrc_dumper_duz_dump_snippet
// switches on the snippet kind: keywords and operands go out at the begin stage, closing brackets
// and semicolons at the end stage, so a module or an instance is pieced together from several
// calls in walk order. The flags in HrcSnippetInfo decide on separators and on whether an empty
// list leaves text. Nodes, types, comments and headers go through the base slots, so a derived
// dumper can replace one of them alone.
bool begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool duz_ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

void write(HrcDumper_ptr self, const char* text) { hrc_dumper_write(self, text); }
void print(HrcDumper_ptr self, node_ptr n) { HrcDumper_dump_node(self, n); }

// A text of a syntax error inside its "-- " comment: a line break would end
// the comment and leave the rest of the text in the model, so each becomes
// a blank.
void write_one_line(HrcDumper_ptr self, const char* text) {
  std::string line(text != nullptr ? text : "");
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  write(self, line.c_str());
}

void rule(HrcDumper_ptr self) {
  HrcDumper_dump_comment(self, "");
  // The '=' characters bypass hrc_dumper_write, so the indentation has to be asked for by hand
  // before them.
  hrc_dumper_dump_indent(self);
  for (int i = 0; i < self->columns; ++i) std::fputc('=', self->fout);
  hrc_dumper_nl(self);
}

void end_item(HrcDumper_ptr self) {
  write(self, ";");
  hrc_dumper_nl(self);
}

// hrc_dumper_nl writes no indentation itself, so the empty line made by the second newline carries
// no trailing blanks.
void end_item_blank(HrcDumper_ptr self) {
  end_item(self);
  hrc_dumper_nl(self);
}

}  // namespace

void hrc_dumper_duz_init(HrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  HrcDumper_ptr base = HRC_DUMPER(self);
  hrc_dumper_init(base, env, file);
  // The record adds nothing to the base, so the base finalize is enough; a derived type that owns
  // more must set its own after this init.
  OBJECT(self)->finalize = hrc_dumper_finalize;
  base->dump_snippet = hrc_dumper_duz_dump_snippet;
  base->dump_comment = hrc_dumper_duz_dump_comment;
  base->dump_header = hrc_dumper_duz_dump_header;
  // HDS_HRC_TOP asks for annotations at its begin stage; this empty operation replaces the base
  // one, which would end in an error.
  base->dump_annotations = [](HrcDumper_ptr) {};
}

void hrc_dumper_duz_deinit(HrcDumperDuz_ptr self) { hrc_dumper_deinit(HRC_DUMPER(self)); }

HrcDumperDuz_ptr HrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file) {
  HrcDumperDuz_ptr self = static_cast<HrcDumperDuz_ptr>(MMalloc(sizeof(HrcDumperDuz_TAG)));
  hrc_dumper_duz_init(self, env, file);
  return self;
}

// Leaves the line open, so the caller can add text behind the mark and has to end it with
// hrc_dumper_nl. text must not be null, as it goes straight to fputs.
void hrc_dumper_duz_dump_comment(HrcDumper_ptr self, const char* text) {
  write(self, "-- ");
  write(self, text);
}

void hrc_dumper_duz_dump_header(HrcDumper_ptr self, const char* text) {
  hrc_dumper_nl(self);
  rule(self);
  // A null or empty text leaves a single rule; a title gets a second one below it.
  if (text == nullptr || *text == '\0') return;
  HrcDumper_dump_comment(self, "");
  // Centres the title in the columns left after the 3 characters of "-- ". For "End of module" (13
  // characters) at 79 columns p is (79 - 3 - 13) / 2 = 31, and the loop, starting at 1, writes 30
  // blanks. A title too long for the line makes p zero or negative and gets no padding.
  const int p = (self->columns - 3 - (int)std::strlen(text)) / 2;
  hrc_dumper_dump_indent(self);
  for (int i = 1; i < p; ++i) std::fputc(' ', self->fout);
  write(self, text);
  hrc_dumper_nl(self);
  rule(self);
}

void hrc_dumper_duz_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (snippet) {
    case HDS_HRC_TOP:
      if (begins(info)) {
        HrcDumper_dump_header(self, "");
        HrcDumper_dump_annotations(self);
      }
      break;

    case HDS_LIST_MODS:
    case HDS_LIST_CONSTRAINTS:
    case HDS_LIST_FAIRNESS:
    case HDS_LIST_SPECS:
    case HDS_COMPILER_INFO:
      break;

    case HDS_MOD:
      if (begins(info)) {
        HrcDumper_dump_header(self, "");
        write(self, "MODULE ");
      }
      if (duz_ends(info)) HrcDumper_dump_header(self, "End of module");
      break;

    case HDS_MOD_NAME:
      if (begins(info)) {
        print(self, info->n1);
        // The root instance has no parent, so its module keeps the plain name.
        // HDS_MOD_INSTANCE_MODNAME adds the suffix without this test, because an instantiated
        // module is a child; both places must use the same suffix for the names to match.
        if (self->use_mod_suffix && info->hrcNode != nullptr && HrcNode_get_parent(info->hrcNode) != nullptr) {
          write(self, HRC_MODULE_SUFFIX);
        }
      }
      break;

    case HDS_LIST_MOD_FORMAL_PARAMS:
      if (begins(info) && !info->list_is_empty) write(self, "(");
      if (duz_ends(info)) {
        if (!info->list_is_empty) write(self, ")");
        // The newline stands outside the emptiness test: it ends the MODULE line, which a module
        // without parameters needs as well.
        hrc_dumper_nl(self);
      }
      break;

    case HDS_MOD_FORMAL_PARAM:
    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (begins(info)) {
        print(self, info->n1);
        if (!info->last_in_list) write(self, ", ");
      }
      break;

    case HDS_LIST_MOD_INSTANCES:
      if (begins(info) && !info->list_is_empty) {
        switch (info->symb_cat) {
          case HRC_SYMBOL_STATE_VAR:
            write(self, "VAR");
            break;
          case HRC_SYMBOL_INPUT_VAR:
            write(self, "IVAR");
            break;
          case HRC_SYMBOL_FROZEN_VAR:
            write(self, "FROZENVAR");
            break;
          default:
            hrc_dumper_internal_error(self, "Unexpected type of list of mod instances");
        }
        hrc_dumper_nl(self);
      }
      break;

    case HDS_MOD_INSTANCE:
      // Ends what the variable name, module name and actual parameter snippets have built, as in
      // "v : m(a, b);".
      if (duz_ends(info)) end_item(self);
      break;

    case HDS_MOD_INSTANCE_VARNAME:
      if (begins(info)) print(self, info->n1);
      break;

    case HDS_MOD_INSTANCE_MODNAME:
      if (begins(info)) {
        write(self, " : ");
        print(self, info->n1);
        if (self->use_mod_suffix) write(self, HRC_MODULE_SUFFIX);
      }
      break;

    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      if (begins(info) && !info->list_is_empty) write(self, "(");
      if (duz_ends(info) && !info->list_is_empty) write(self, ")");
      break;

    case HDS_LIST_SYMBOLS:
      if (begins(info) && !info->list_is_empty) {
        switch (info->symb_cat) {
          case HRC_SYMBOL_CONSTANT:
            // No newline here, unlike the other sections: the constants follow on the same line.
            write(self, "CONSTANTS ");
            break;
          case HRC_SYMBOL_FROZEN_VAR:
            write(self, "FROZENVAR");
            hrc_dumper_nl(self);
            break;
          case HRC_SYMBOL_STATE_VAR:
            write(self, "VAR");
            hrc_dumper_nl(self);
            break;
          case HRC_SYMBOL_INPUT_VAR:
            write(self, "IVAR");
            hrc_dumper_nl(self);
            break;
          case HRC_SYMBOL_DEFINE:
            write(self, "DEFINE");
            hrc_dumper_nl(self);
            break;
          default:
            hrc_dumper_internal_error(self, "Unexpected type of list of symbols");
        }
      }
      if (duz_ends(info) && !info->list_is_empty) {
        // Constants share one line, so the list writes their semicolon: a and b give "CONSTANTS a,
        // b;". In the other sections the symbols have ended their own lines, and the newline below
        // only adds an empty one.
        if (info->symb_cat == HRC_SYMBOL_CONSTANT) end_item(self);
        hrc_dumper_nl(self);
      }
      break;

    case HDS_SYMBOL:
      if (begins(info)) {
        switch (info->symb_cat) {
          case HRC_SYMBOL_CONSTANT:
            print(self, info->n1);
            break;
          case HRC_SYMBOL_FROZEN_VAR:
          case HRC_SYMBOL_STATE_VAR:
          case HRC_SYMBOL_INPUT_VAR:
            print(self, info->n1);
            write(self, " : ");
            HrcDumper_dump_var_type(self, info->n2);
            break;
          case HRC_SYMBOL_DEFINE:
            print(self, info->n1);
            write(self, " := ");
            print(self, info->n2);
            break;
          default:
            hrc_dumper_internal_error(self, "Unexpected symbol type");
        }
      }
      if (duz_ends(info)) {
        if (info->symb_cat == HRC_SYMBOL_CONSTANT) {
          if (!info->last_in_list) write(self, ", ");
        } else {
          end_item(self);
        }
      }
      break;

    case HDS_LIST_ASSIGNS:
      if (begins(info) && !info->list_is_empty) {
        write(self, "ASSIGN");
        hrc_dumper_nl(self);
      }
      break;

    case HDS_ASSIGN_INIT:
      if (begins(info)) {
        write(self, "init(");
        print(self, info->n1);
        write(self, ") := ");
        print(self, info->n2);
      }
      if (duz_ends(info)) end_item(self);
      break;

    case HDS_ASSIGN_INVAR:
      if (begins(info)) {
        print(self, info->n1);
        write(self, " := ");
        print(self, info->n2);
      }
      if (duz_ends(info)) end_item(self);
      break;

    case HDS_ASSIGN_NEXT:
      if (begins(info)) {
        write(self, "next(");
        print(self, info->n1);
        write(self, ") := ");
        print(self, info->n2);
      }
      // Unlike the init and invariant assignments, a next assignment is followed by an empty line.
      if (duz_ends(info)) end_item_blank(self);
      break;

    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS:
    case HDS_JUSTICE:
      if (begins(info)) {
        // The last arm needs no test: of the four labels above, only HDS_JUSTICE is left.
        write(self, snippet == HDS_CONSTRAINT_INIT    ? "INIT "
                    : snippet == HDS_CONSTRAINT_INVAR ? "INVAR "
                    : snippet == HDS_CONSTRAINT_TRANS ? "TRANS "
                                                      : "JUSTICE ");
        print(self, info->n1);
      }
      if (duz_ends(info)) end_item_blank(self);
      break;

    case HDS_COMPASSION:
      if (begins(info)) {
        write(self, "COMPASSION ");
        write(self, "(");
        print(self, info->n1);
        write(self, ", ");
        print(self, info->n2);
        write(self, ")");
      }
      if (duz_ends(info)) end_item_blank(self);
      break;

    case HDS_SPEC:
      if (begins(info)) {
        switch (info->spec_type) {
          case HRC_PROP_CTL:
            write(self, "CTLSPEC");
            break;
          case HRC_PROP_LTL:
            write(self, "LTLSPEC");
            break;
          case HRC_PROP_PSL:
            write(self, "PSLSPEC");
            break;
          case HRC_PROP_INVAR:
            write(self, "INVARSPEC");
            break;
          case HRC_PROP_COMPUTE:
            write(self, "COMPUTE");
            break;
          default:
            hrc_dumper_internal_error(self, "Invalid property type");
        }
        write(self, " ");
        // The name is optional: with one the line reads "LTLSPEC NAME p := f;", without it
        // "LTLSPEC f;".
        if (info->n1 != Nil) {
          write(self, "NAME ");
          print(self, info->n1);
          write(self, " := ");
        }
        print(self, info->n2);
      }
      if (duz_ends(info)) end_item_blank(self);
      break;

    case HDS_LIST_SYNTAX_ERRORS:
      if (begins(info) && !info->list_is_empty) HrcDumper_dump_header(self, "Syntactic Errors");
      if (duz_ends(info) && !info->list_is_empty) HrcDumper_dump_header(self, "End of Syntactic Errors");
      break;

    case HDS_ERROR:
      if (begins(info)) {
        HrcDumper_dump_comment(self, "");
        write(self, "File ");
        write_one_line(self, info->error_file != nullptr && *info->error_file != '\0' ? info->error_file : "stdin");
        char line[32];
        // The fixed text takes 9 characters and a 32-bit int at most 11, so the buffer holds any
        // line number.
        std::snprintf(line, sizeof line, ": line %d: ", info->error_line);
        write(self, line);
        if (info->error_token != nullptr && *info->error_token != '\0') {
          write(self, "at token \"");
          write_one_line(self, info->error_token);
          write(self, "\"");
        }
        write(self, ": ");
        write_one_line(self, info->error_msg);
        hrc_dumper_nl(self);
      }
      break;

    default:
      // The base operation writes nothing for the kinds it accepts, such as HDS_PREDICATE, and
      // raises an internal error for HDS_ASSIGN_URGENT or a number out of range.
      hrc_dumper_dump_snippet(self, snippet, info);
  }
}
