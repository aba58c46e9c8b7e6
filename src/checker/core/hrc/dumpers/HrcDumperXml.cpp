// The XML hierarchy dumper.
#include "checker/core/hrc/dumpers/HrcDumperXml.h"

#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/dumpers/HrcDumperXml_private.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"

namespace {

// Turns the snippet sequence of a dump walk into XML elements. Each snippet carries a stage with a
// begin bit and an end bit: the first writes the opening tag and the content, the second the
// closing tag, and a snippet with both bits set is written whole in one call. The central switch
// picks the element, and small helpers write tags, line numbers and escaped leaves to the file
// held by the base dumper. Snippets without a case go to the base dumper. The walk must send
// matching begin and end snippets, since no stack of open elements is kept here.
bool xml_begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

// The tag text is printed as it stands, so callers pass fixed element names. No newline follows:
// the content of a leaf continues on the same line.
void open_tag(HrcDumper_ptr self, const char* tag) {
  hrc_dumper_dump_indent(self);
  std::fprintf(self->fout, "<%s>", tag);
}

// The indentation call matters for containers, whose last child has ended its line; after the text
// of a leaf the line has already begun. The newline depends on use_indentation, so without it
// elements follow one another directly.
void close_tag(HrcDumper_ptr self, const char* tag) {
  hrc_dumper_dump_indent(self);
  std::fprintf(self->fout, "</%s>", tag);
  if (self->use_indentation) hrc_dumper_nl(self);
}

void open_tag_lineno(HrcDumper_ptr self, const char* tag, int lineno) {
  char buf[150];
  const int n = std::snprintf(buf, sizeof buf, "<%s lineno=\"%d\">", tag, lineno);
  SNPRINTF_CHECK(n, sizeof buf);
  hrc_dumper_write(self, buf);
}

// A Nil node has no line to ask for, so its element gets lineno 0 instead of reading through Nil.
int line_of(node_ptr n) { return n != Nil ? node_get_lineno(n) : 0; }

void escaped_leaf(HrcDumper_ptr self, const char* tag, node_ptr n) {
  open_tag(self, tag);
  hrc_dumper_xml_dump_escaped_node(self, n);
  close_tag(self, tag);
}

// Texts of syntax errors come from the input and may hold any character.
void text_leaf(HrcDumper_ptr self, const char* tag, const char* text) {
  open_tag(self, tag);
  hrc_dumper_dump_indent(self);
  Utils_str_escape_xml_file(text, self->fout);
  close_tag(self, tag);
}

const char* list_tag(HrcDumper_ptr self, int category) {
  switch (category) {
    case HRC_SYMBOL_CONSTANT:
      return "Constants";
    case HRC_SYMBOL_FROZEN_VAR:
      return "FrozenVars";
    case HRC_SYMBOL_STATE_VAR:
      return "StateVars";
    case HRC_SYMBOL_INPUT_VAR:
      return "InputVars";
    case HRC_SYMBOL_DEFINE:
      return "Defines";
    default:
      // The error call does not return, which is why this branch needs no value.
      hrc_dumper_internal_error(self, "Unexpected type of list of symbols");
  }
}

// For an empty list neither tag is written. The begin and end snippets must therefore agree on
// list_is_empty, or one tag would appear without the other; the walk sets the flag again before
// each end.
void list_element(HrcDumper_ptr self, const HrcSnippetInfo* info, const char* tag) {
  if (info->list_is_empty) return;
  if (xml_begins(info)) open_tag(self, tag);
  if (ends(info)) close_tag(self, tag);
}

}  // namespace

void hrc_dumper_xml_init(HrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  HrcDumper_ptr base = HRC_DUMPER(self);
  hrc_dumper_init(base, env, file);
  // The XML record adds no fields to the base one, so the base finalizer can serve it. The slots
  // are assigned after the base initialiser has run, so that these values are the ones in force.
  OBJECT(self)->finalize = hrc_dumper_finalize;
  base->dump_snippet = hrc_dumper_xml_dump_snippet;
  base->dump_comment = hrc_dumper_xml_dump_comment;
}

// Derived dumpers call this as their parent step; there is nothing of its own to release before
// the base.
void hrc_dumper_xml_deinit(HrcDumperXml_ptr self) { hrc_dumper_deinit(HRC_DUMPER(self)); }

HrcDumperXml_ptr HrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file) {
  // The memory comes raw from the allocator with no constructor run, so the init call must follow
  // before the record is used. The caller owns the result.
  HrcDumperXml_ptr self = static_cast<HrcDumperXml_ptr>(MMalloc(sizeof(HrcDumperXml_TAG)));
  hrc_dumper_xml_init(self, env, file);
  return self;
}

void hrc_dumper_xml_dump_escaped_node(HrcDumper_ptr self, node_ptr node) {
  auto* printer = MarvoEnv_get_wff_printer(ENV_OBJ_GET_ENV(self));
  // The printer builds the whole expression as a string that this function owns and frees after
  // writing. The detour through a string is needed because escaping works on finished text.
  char* text = sprint_node(printer, node);
  hrc_dumper_dump_indent(self);
  Utils_str_escape_xml_file(text, self->fout);
  MMfree(text);
}

void hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text) {
  hrc_dumper_write(self, "<!-- ");
  hrc_dumper_write(self, text);
  hrc_dumper_write(self, " -->");
  if (self->use_indentation) hrc_dumper_nl(self);
}

// Installed as the dump_snippet slot. In the paired cases begin is tested before end, so a snippet
// with both bits gives its opening tag, content and closing tag in that order. Which fields of
// info are meaningful depends on the snippet: for an assignment n1 is the name and n2 the value,
// for a specification n1 is the name and n2 the expression.
void hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (snippet) {
    case HDS_HRC_TOP:
      if (xml_begins(info)) {
        char buf[150];
        const int n = std::snprintf(buf, sizeof buf, "<%s xmlns=\"%s\">", "DuzHRC", HRC_XML_NAMESPACE);
        SNPRINTF_CHECK(n, sizeof buf);
        hrc_dumper_write(self, buf);
      }
      if (ends(info)) close_tag(self, "DuzHRC");
      break;

    case HDS_LIST_MODS:
      list_element(self, info, "Modules");
      break;

    case HDS_MOD:
      // The line comes from the info record, which the walk fills from the hierarchy node; most
      // other elements take theirs from an expression node.
      if (xml_begins(info)) open_tag_lineno(self, "Module", info->lineno);
      if (ends(info)) close_tag(self, "Module");
      break;

    case HDS_MOD_NAME:
      if (xml_begins(info)) {
        open_tag(self, "name");
        hrc_dumper_xml_dump_escaped_node(self, info->n1);
        // The root module has no parent and keeps its plain name. With the option on, a child
        // module counter is written as counter_hrc while a root main stays main.
        if (self->use_mod_suffix && info->hrcNode != nullptr && HrcNode_get_parent(info->hrcNode) != nullptr) {
          hrc_dumper_write(self, HRC_MODULE_SUFFIX);
        }
      }
      if (ends(info)) close_tag(self, "name");
      break;

    case HDS_LIST_MOD_FORMAL_PARAMS:
      list_element(self, info, "FormalParameters");
      break;

    case HDS_MOD_FORMAL_PARAM:
      if (xml_begins(info)) {
        open_tag(self, "FormalParameter");
        escaped_leaf(self, "name", info->n1);
        escaped_leaf(self, "type", info->n2);
      }
      if (ends(info)) close_tag(self, "FormalParameter");
      break;

    case HDS_LIST_MOD_INSTANCES:
      list_element(self, info, "ModInstances");
      break;

    case HDS_MOD_INSTANCE:
      if (xml_begins(info)) open_tag_lineno(self, "ModInstance", line_of(info->n1));
      if (ends(info)) close_tag(self, "ModInstance");
      break;

    case HDS_MOD_INSTANCE_VARNAME:
      if (xml_begins(info)) {
        open_tag(self, "name");
        hrc_dumper_xml_dump_escaped_node(self, info->n1);
      }
      if (ends(info)) close_tag(self, "name");
      break;

    case HDS_MOD_INSTANCE_MODNAME:
      if (xml_begins(info)) {
        open_tag(self, "type");
        hrc_dumper_xml_dump_escaped_node(self, info->n1);
        // No parent test is needed: an instance refers to the module of a child node, never to the
        // root of the walk. The suffix must be added under the same option as in the module's own
        // name, or the two would no longer match.
        if (self->use_mod_suffix) hrc_dumper_write(self, HRC_MODULE_SUFFIX);
      }
      if (ends(info)) close_tag(self, "type");
      break;

    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      // Unlike the lists that use list_element, this element is written even when there are no
      // parameters, so an instance always contains it.
      if (xml_begins(info)) open_tag(self, "ActualParameters");
      if (ends(info)) close_tag(self, "ActualParameters");
      break;

    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (xml_begins(info)) {
        open_tag(self, "value");
        hrc_dumper_xml_dump_escaped_node(self, info->n1);
      }
      if (ends(info)) close_tag(self, "value");
      break;

    case HDS_LIST_SYMBOLS:
      // This test comes before list_tag, so a category without a tag of its own raises no error as
      // long as its list is empty.
      if (info->list_is_empty) break;
      if (xml_begins(info)) open_tag(self, list_tag(self, info->symb_cat));
      if (ends(info)) close_tag(self, list_tag(self, info->symb_cat));
      break;

    case HDS_SYMBOL:
      // The whole symbol, closing tag included, is written at the begin stage; an end stage alone
      // writes nothing.
      if (!xml_begins(info)) break;
      switch (info->symb_cat) {
        case HRC_SYMBOL_CONSTANT:
          open_tag_lineno(self, "Constant", line_of(info->n1));
          escaped_leaf(self, "name", info->n1);
          close_tag(self, "Constant");
          break;
        // The three kinds of variable share one element. Only the enclosing list, such as
        // StateVars or InputVars, tells them apart.
        case HRC_SYMBOL_FROZEN_VAR:
        case HRC_SYMBOL_STATE_VAR:
        case HRC_SYMBOL_INPUT_VAR:
          open_tag_lineno(self, "Var", line_of(info->n1));
          escaped_leaf(self, "name", info->n1);
          open_tag(self, "type");
          HrcDumper_dump_var_type(self, info->n2);
          close_tag(self, "type");
          close_tag(self, "Var");
          break;
        case HRC_SYMBOL_DEFINE:
          open_tag_lineno(self, "Define", line_of(info->n1));
          escaped_leaf(self, "name", info->n1);
          escaped_leaf(self, "body", info->n2);
          close_tag(self, "Define");
          break;
        default:
          hrc_dumper_internal_error(self, "Unexpected symbol type");
      }
      break;

    case HDS_LIST_ASSIGNS:
      list_element(self, info, "Assigns");
      break;

    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT:
    case HDS_ASSIGN_URGENT: {
      // The tag is chosen once for both stages so that opening and closing names agree:
      // HDS_ASSIGN_NEXT gives NextAssign in both places.
      const char* tag = snippet == HDS_ASSIGN_INIT    ? "InitAssign"
                        : snippet == HDS_ASSIGN_INVAR ? "InvarAssign"
                        : snippet == HDS_ASSIGN_NEXT  ? "NextAssign"
                                                      : "UrgentAssign";
      if (xml_begins(info)) {
        open_tag_lineno(self, tag, line_of(info->n1));
        escaped_leaf(self, "name", info->n1);
        escaped_leaf(self, "value", info->n2);
      }
      if (ends(info)) close_tag(self, tag);
      break;
    }

    case HDS_LIST_CONSTRAINTS:
      list_element(self, info, "Constraints");
      break;

    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS: {
      const char* tag = snippet == HDS_CONSTRAINT_INIT ? "Init" : snippet == HDS_CONSTRAINT_INVAR ? "Invar" : "Trans";
      if (xml_begins(info)) {
        open_tag_lineno(self, tag, line_of(info->n1));
        escaped_leaf(self, "expr", info->n1);
      }
      if (ends(info)) close_tag(self, tag);
      break;
    }

    case HDS_LIST_FAIRNESS:
      list_element(self, info, "Fairness");
      break;

    case HDS_JUSTICE:
      if (xml_begins(info)) {
        open_tag_lineno(self, "Justice", line_of(info->n1));
        escaped_leaf(self, "expr", info->n1);
      }
      if (ends(info)) close_tag(self, "Justice");
      break;

    case HDS_COMPASSION:
      if (xml_begins(info)) {
        open_tag_lineno(self, "Compassion", line_of(info->n1));
        escaped_leaf(self, "expr1", info->n1);
        escaped_leaf(self, "expr2", info->n2);
      }
      if (ends(info)) close_tag(self, "Compassion");
      break;

    case HDS_LIST_SPECS:
      list_element(self, info, "Specs");
      break;

    case HDS_SPEC:
      if (xml_begins(info)) {
        const char* kind = nullptr;
        switch (info->spec_type) {
          case HRC_PROP_CTL:
            kind = "CTL";
            break;
          case HRC_PROP_LTL:
            kind = "LTL";
            break;
          case HRC_PROP_PSL:
            kind = "PSL";
            break;
          case HRC_PROP_INVAR:
            kind = "INVAR";
            break;
          case HRC_PROP_COMPUTE:
            kind = "COMPUTE";
            break;
          default:
            // This call does not return, so kind is never null when it is written below.
            hrc_dumper_internal_error(self, "Invalid property type");
        }
        // The line is that of the expression in n2, not of the name in n1.
        open_tag_lineno(self, "Spec", line_of(info->n2));
        escaped_leaf(self, "name", info->n1);
        open_tag(self, "proptype");
        hrc_dumper_write(self, kind);
        close_tag(self, "proptype");
        escaped_leaf(self, "expr", info->n2);
      }
      if (ends(info)) close_tag(self, "Spec");
      break;

    // The walk gives this element and SyntaxErrors the same empty flag, so a model without syntax
    // errors gets neither.
    case HDS_COMPILER_INFO:
      list_element(self, info, "CompilerInfo");
      break;
    case HDS_LIST_SYNTAX_ERRORS:
      list_element(self, info, "SyntaxErrors");
      break;

    case HDS_ERROR:
      if (xml_begins(info)) {
        open_tag(self, "Error");
        text_leaf(self, "filename", info->error_file);
        // An int needs at most 11 characters with its sign, plus the terminator, when it has 32
        // bits.
        char line[32];
        std::snprintf(line, sizeof line, "%d", info->error_line);
        open_tag(self, "lineno");
        hrc_dumper_write(self, line);
        close_tag(self, "lineno");
        text_leaf(self, "token", info->error_token);
        text_leaf(self, "message", info->error_msg);
      }
      if (ends(info)) close_tag(self, "Error");
      break;

    default:
      // HDS_PREDICATE, HDS_MIRROR and HDS_CONSTRAINT_URGENT are among the snippets that end up
      // here.
      hrc_dumper_dump_snippet(self, snippet, info);
  }
}
