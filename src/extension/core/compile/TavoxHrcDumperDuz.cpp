// The extension layer's model-language hierarchy dumper, its anonymising
// variant, and the package that puts the extension's dumpers in the
// environment's factories.
#include <cstring>

#include "bdd/util.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/compile/TavoxHrcDumper_private.h"

namespace {

// Writes a module hierarchy as model text by replacing some operations of the core's
// model-language dumper and handing the rest back to it. The init functions run the parent's init
// and then overwrite entries of the operation table, so calls through the generic HrcDumper
// operations arrive here. A snippet comes with stage bits that mark its begin, its end or both.
// The anonymising variant builds on the same init and diverts nodes through a mapper before they
// are written. TavoxHrc_init registers the plain model-language and XML dumpers as factories.
bool begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

void write(HrcDumper_ptr self, const char* text) { hrc_dumper_write(self, text); }
// Dispatches through the dumper's own dump_node instead of calling the core function, so the
// sections below come out mapped when the dumper is the anonymising one.
void print(HrcDumper_ptr self, node_ptr n) { HrcDumper_dump_node(self, n); }

// The extension's sections end as the core's constraints do: ";" and an
// empty line.
void end_section(HrcDumper_ptr self) {
  write(self, ";");
  hrc_dumper_nl(self);
  hrc_dumper_nl(self);
}

// The type test has to precede the string comparison, since car is read as a string only for an
// ATOM. Nil and compound names give false.
bool is_top_name(node_ptr name) {
  return name != Nil && node_get_type(name) == ATOM &&
         std::strcmp(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(name))), "main") == 0;
}

// These two adapt the creators to the base pointer type that the factory table works with.
HrcDumper_ptr make_duz(MarvoEnv_ptr env, std::FILE* file) { return HRC_DUMPER(TavoxHrcDumperDuz_create(env, file)); }
HrcDumper_ptr make_xml(MarvoEnv_ptr env, std::FILE* file) { return HRC_DUMPER(TavoxHrcDumperXml_create(env, file)); }

}  // namespace

void tavox_hrc_dumper_duz_init(TavoxHrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  // The parent's init comes first: the assignments below replace operations it has installed, and
  // in the other order they would be lost.
  hrc_dumper_duz_init(reinterpret_cast<HrcDumperDuz_ptr>(self), env, file);
  HrcDumper_ptr base = HRC_DUMPER(self);
  // Destruction goes through this slot, so it has to name the function that matches this record.
  OBJECT(self)->finalize = tavox_hrc_dumper_duz_finalize;
  base->dump_snippet = tavox_hrc_dumper_duz_dump_snippet;
  base->dump_comment = tavox_hrc_dumper_duz_dump_comment;
  base->dump_header = tavox_hrc_dumper_duz_dump_header;
  base->dump_var_type = tavox_hrc_dumper_duz_dump_var_type;
  base->dump_annotations = tavox_hrc_dumper_duz_dump_annotations;
}

void tavox_hrc_dumper_duz_deinit(TavoxHrcDumperDuz_ptr self) {
  hrc_dumper_duz_deinit(reinterpret_cast<HrcDumperDuz_ptr>(self));
}

void tavox_hrc_dumper_duz_finalize(Object_ptr object, void*) {
  // The parent's part is released while the record still exists; only then does the memory from
  // MMalloc go back.
  tavox_hrc_dumper_duz_deinit(TAVOX_HRC_DUMPER_DUZ(object));
  MMfree(object);
}

TavoxHrcDumperDuz_ptr TavoxHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file) {
  auto* self = static_cast<TavoxHrcDumperDuz_ptr>(MMalloc(sizeof(TavoxHrcDumperDuz_TAG)));
  tavox_hrc_dumper_duz_init(self, env, file);
  return self;
}

void tavox_hrc_dumper_duz_dump_comment(HrcDumper_ptr self, const char* text) {
  hrc_dumper_duz_dump_comment(self, text);
}
void tavox_hrc_dumper_duz_dump_header(HrcDumper_ptr self, const char* text) { hrc_dumper_duz_dump_header(self, text); }
// Deliberately without output: annotations leave no text in this dumper, and the core's operation
// is not called.
void tavox_hrc_dumper_duz_dump_annotations(HrcDumper_ptr) {}

// A case that returns has dealt with the snippet here; one that breaks passes it unchanged to the
// core's operation at the end. Begin and end are separate bits, so a predicate with both set is
// written whole in one call, while with two calls the second adds just the ";" and the empty line.
void tavox_hrc_dumper_duz_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (snippet) {
    case HDS_LIST_SYMBOLS:
      // An empty list of any kind leaves no text, the functions' one too.
      if (info->list_is_empty) return;
      // Symbol lists of other categories are the core's to write.
      if (info->symb_cat != HRC_SYMBOL_FUNCTION) break;
      if (begins(info)) {
        write(self, "FUN");
        hrc_dumper_nl(self);
      }
      if (ends(info)) hrc_dumper_nl(self);
      return;

    case HDS_SYMBOL:
      if (info->symb_cat != HRC_SYMBOL_FUNCTION) break;
      if (begins(info)) {
        // n1 is the function's name and n2 its type; the ";" waits for the end stage.
        print(self, info->n1);
        write(self, " : ");
        HrcDumper_dump_var_type(self, info->n2);
      }
      if (ends(info)) {
        write(self, ";");
        hrc_dumper_nl(self);
      }
      return;

    case HDS_LIST_PREDS_MIRRORS:
      // The model language has no section around predicates and mirrors, as each one carries its
      // own keyword. The XML dumper uses the same snippet to open an element.
      return;

    case HDS_PREDICATE:
      if (begins(info)) {
        // n1 is a pair of an optional name (car) and the expression (cdr), and n2 goes in the
        // brackets. With a name p this gives "PRED [t] <p> := e", without one "PRED [t] e".
        node_ptr named = info->n1;
        write(self, "PRED [");
        print(self, info->n2);
        write(self, "] ");
        if (named != Nil && car(named) != Nil) {
          write(self, "<");
          print(self, car(named));
          write(self, "> := ");
        }
        print(self, named != Nil ? cdr(named) : Nil);
      }
      if (ends(info)) end_section(self);
      return;

    case HDS_MIRROR:
      if (begins(info)) {
        write(self, "MIRROR ");
        print(self, info->n1);
      }
      if (ends(info)) end_section(self);
      return;

    case HDS_KLTL_PROBLEM:
    case HDS_PSYNTH_PROBLEM:
      write(self, snippet == HDS_KLTL_PROBLEM ? "KLTLPROBLEM" : "PARSYNTH");
      if (begins(info)) {
        write(self, " ");
        print(self, info->n2);
      }
      if (ends(info)) end_section(self);
      return;

    case HDS_PROPERTY_PATTERN:
      write(self, "DEFINE_PROPERTY");
      if (begins(info)) {
        write(self, " ");
        print(self, info->n1);
        write(self, " := ");
        print(self, info->n2);
      }
      if (ends(info)) end_section(self);
      return;

    default:
      break;
  }
  hrc_dumper_duz_dump_snippet(self, snippet, info);
}

void tavox_hrc_dumper_duz_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // The type of Nil is not read; 0 takes its place so that the core's operation gets to handle it.
  switch (type != Nil ? node_get_type(type) : 0) {
    case INT:
      write(self, "integer");
      return;
    case REAL:
      write(self, "real");
      return;
    case NFUNCTION_TYPE:
      // The arguments in their order, then the result.
      for (node_ptr args = car(type); args != Nil; args = cdr(args)) {
        // Each part goes back through the dispatching call, so nested extension types work too.
        // Two INT arguments and a REAL result give "integer * integer -> real"; the test on cdr
        // keeps " * " from following the last argument.
        HrcDumper_dump_var_type(self, car(args));
        if (cdr(args) != Nil) write(self, " * ");
      }
      write(self, " -> ");
      HrcDumper_dump_var_type(self, cdr(type));
      return;
    case INTARRAY_TYPE:
      write(self, "array integer of ");
      // car is the element type, so an array of REAL reads "array integer of real".
      HrcDumper_dump_var_type(self, car(type));
      return;
    default:
      hrc_dumper_dump_var_type(self, type);
  }
}

// ---------------------------------------------------------------- anonymised

void tavox_hrc_dumper_anonymizer_init(TavoxHrcDumperAnonymizer_ptr self, MarvoEnv_ptr env, std::FILE* file,
                                      NodeAnonymizerBase_ptr anonymizer) {
  tavox_hrc_dumper_duz_init(TAVOX_HRC_DUMPER_DUZ(self), env, file);
  // Replaces the finalizer set by the init just called, so that this record's own deinit runs
  // before the memory is freed.
  OBJECT(self)->finalize = [](Object_ptr object, void*) {
    tavox_hrc_dumper_anonymizer_deinit(TAVOX_HRC_DUMPER_ANONYMIZER(object));
    MMfree(object);
  };
  self->anonymizer = anonymizer;
  // Overrides the snippet operation a second time; the extension's version is still called for
  // everything but module names.
  HRC_DUMPER(self)->dump_snippet = tavox_hrc_dumper_anonymizer_dump_snippet;
  HRC_DUMPER(self)->dump_node = tavox_hrc_dumper_anonymizer_dump_node;
}

void tavox_hrc_dumper_anonymizer_deinit(TavoxHrcDumperAnonymizer_ptr self) {
  // Just the borrowed pointer is dropped; the anonymiser itself stays with its owner.
  self->anonymizer = nullptr;
  tavox_hrc_dumper_duz_deinit(TAVOX_HRC_DUMPER_DUZ(self));
}

TavoxHrcDumperAnonymizer_ptr TavoxHrcDumperAnonymizer_create(MarvoEnv_ptr env, std::FILE* file,
                                                             NodeAnonymizerBase_ptr anonymizer) {
  auto* self = static_cast<TavoxHrcDumperAnonymizer_ptr>(MMalloc(sizeof(TavoxHrcDumperAnonymizer_TAG)));
  tavox_hrc_dumper_anonymizer_init(self, env, file, anonymizer);
  return self;
}

void TavoxHrcDumperAnonymizer_destroy(TavoxHrcDumperAnonymizer_ptr self) { HrcDumper_destroy(HRC_DUMPER(self)); }

void tavox_hrc_dumper_anonymizer_dump_node(HrcDumper_ptr self, node_ptr node) {
  // Calls the core function directly, because the dispatching HrcDumper_dump_node would lead back
  // here and recurse without end.
  hrc_dumper_dump_node(self, NodeAnonymizerBase_map_expr(TAVOX_HRC_DUMPER_ANONYMIZER(self)->anonymizer, node));
}

void tavox_hrc_dumper_anonymizer_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                                              const HrcSnippetInfo* info) {
  // Other snippets need no special care, since the nodes they print come back through dump_node
  // and are mapped there.
  if (snippet != HDS_MOD_NAME) {
    tavox_hrc_dumper_duz_dump_snippet(self, snippet, info);
    return;
  }
  // The name is written whole at the begin stage, so an end-only call adds nothing.
  if (!begins(info)) return;
  // The top module keeps its name, so that the dump still reads as a model.
  if (is_top_name(info->n1)) {
    // The direct core call skips the mapping, while the dispatching call in the other branch
    // applies it.
    hrc_dumper_dump_node(self, info->n1);
  } else {
    HrcDumper_dump_node(self, info->n1);
  }
  // The suffix is added after the mapped name and is not mapped itself. A node without a parent,
  // the root of the hierarchy, gets none.
  if (self->use_mod_suffix && info->hrcNode != nullptr && HrcNode_get_parent(info->hrcNode) != nullptr) {
    write(self, HRC_MODULE_SUFFIX);
  }
}

// ---------------------------------------------------------------- package

void TavoxHrc_init(MarvoEnv_ptr env) {
  // The factory table is fetched here, not created, so it must be in the environment before this
  // runs.
  auto* factories = static_cast<HrcDumperFactories_ptr>(MarvoEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  HrcDumperFactories_set_factory(factories, make_duz, HRC_DUMP_FORMAT_DUZ);
  HrcDumperFactories_set_factory(factories, make_xml, HRC_DUMP_FORMAT_XML);
}

void TavoxHrc_quit() {}
