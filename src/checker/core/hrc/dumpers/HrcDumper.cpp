// The base hierarchy dumper: indentation, node and type printing, and the
// abstract comment, header and annotation operations.
#include "checker/core/hrc/dumpers/HrcDumper.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/dumpers/HrcDumper_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// Writes the parts of a module-instance tree to a stream through a record of replaceable
// operations. The HrcDumper_dump_ functions only call the slot of the same name, so a derived
// dumper changes behaviour by setting slots after hrc_dumper_init has filled in the defaults. Text
// goes out behind hrc_dumper_dump_indent, which uses up the indent_pending flag that hrc_dumper_nl
// raises. The comment, header and annotation slots end in an unreachable-code error until a
// derived init replaces them.
[[noreturn]] void abstract_operation() { error_unreachable_code_msg("TBI"); }

void base_dump_comment(HrcDumper_ptr, const char*) { abstract_operation(); }
void base_dump_header(HrcDumper_ptr, const char*) { abstract_operation(); }
void base_dump_annotations(HrcDumper_ptr) { abstract_operation(); }

}  // namespace

// A derived init calls this first and replaces slots afterwards; the other way round, the defaults
// would overwrite its choices. indent_pending starts false, so nothing is indented before the
// first newline.
void hrc_dumper_init(HrcDumper_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = hrc_dumper_finalize;
  self->printer = MarvoEnv_get_wff_printer(env);
  self->fout = file;
  self->leaves_file_open = false;
  self->use_indentation = true;
  self->indent = 0;
  self->indent_size = 4;
  self->indent_pending = false;
  self->columns = 79;
  self->use_mod_suffix = false;
  self->dump_snippet = hrc_dumper_dump_snippet;
  self->dump_comment = base_dump_comment;
  self->dump_header = base_dump_header;
  self->dump_node = hrc_dumper_dump_node;
  self->dump_var_type = hrc_dumper_dump_var_type;
  self->dump_annotations = base_dump_annotations;
}

void hrc_dumper_deinit(HrcDumper_ptr self) {
  // The stream manager is fetched while the environment link is still in place, before
  // env_object_deinit.
  auto* streams = MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self));
  // This test comes first, so a file left to the caller is flushed and never reaches fclose;
  // closing it here would make the caller's own fclose a second one.
  if (self->fout != nullptr && self->leaves_file_open) {
    std::fflush(self->fout);
  } else if (self->fout != nullptr && self->fout != StreamMgr_get_output_stream(streams) &&
             self->fout != StreamMgr_get_error_stream(streams)) {
    std::fclose(self->fout);
  }
  self->fout = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void hrc_dumper_finalize(Object_ptr object, void*) {
  HrcDumper_ptr self = HRC_DUMPER(object);
  hrc_dumper_deinit(self);
  MMfree(self);
}

HrcDumper_ptr HrcDumper_create(MarvoEnv_ptr env, std::FILE* file) {
  HrcDumper_ptr self = static_cast<HrcDumper_ptr>(MMalloc(sizeof(HrcDumper_TAG)));
  hrc_dumper_init(self, env, file);
  return self;
}

void HrcDumper_destroy(HrcDumper_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void HrcDumper_leave_file_open(HrcDumper_ptr self) { self->leaves_file_open = true; }

void HrcDumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  self->dump_snippet(self, snippet, info);
}
void HrcDumper_dump_comment(HrcDumper_ptr self, const char* text) { self->dump_comment(self, text); }
void HrcDumper_dump_header(HrcDumper_ptr self, const char* text) { self->dump_header(self, text); }
void HrcDumper_dump_node(HrcDumper_ptr self, node_ptr node) { self->dump_node(self, node); }
void HrcDumper_dump_var_type(HrcDumper_ptr self, node_ptr type) { self->dump_var_type(self, type); }
void HrcDumper_dump_annotations(HrcDumper_ptr self) { self->dump_annotations(self); }

void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag) { self->use_indentation = flag; }
void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag) { self->use_mod_suffix = flag; }
void HrcDumper_inc_indent(HrcDumper_ptr self) { self->indent += 1; }
void HrcDumper_dec_indent(HrcDumper_ptr self) { self->indent -= 1; }

void hrc_dumper_dump_indent(HrcDumper_ptr self) {
  // Clearing the flag limits the blanks to one run per line: at indent 2 and indent_size 4 the
  // first text gets 8 blanks, later text none. A zero or negative indent writes no blanks.
  if (self->use_indentation && self->indent_pending) {
    for (long i = 0; i < (long)self->indent * (long)self->indent_size; ++i) std::fputc(' ', self->fout);
    self->indent_pending = false;
  }
}

void hrc_dumper_nl(HrcDumper_ptr self) {
  std::fputc('\n', self->fout);
  self->indent_pending = true;
}

void hrc_dumper_write(HrcDumper_ptr self, const char* text) {
  hrc_dumper_dump_indent(self);
  std::fputs(text, self->fout);
}

void hrc_dumper_internal_error(HrcDumper_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and ap stays fresh for the
  // second pass. For "Unexpected node %d" with 19, n is 18, the buffer takes 19 bytes with the
  // terminator, and resize cuts it back to 18.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? (std::size_t)n + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), fmt, ap);
  va_end(ap);
  text.resize(n > 0 ? (std::size_t)n : 0);
  auto* errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
  // Passed as an argument, the text may hold percent signs without their being read as formats.
  ErrorMgr_internal_error(errmgr, "%s", text.c_str());
}

void hrc_dumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo*) {
  // Numbers 1 to 38 pass without any text, except HDS_ASSIGN_URGENT (19), which is an internal
  // error like a number out of range.
  if (snippet < HDS_HRC_TOP || snippet > HDS_PROPERTY_PATTERN || snippet == HDS_ASSIGN_URGENT) {
    hrc_dumper_internal_error(self, "Unexpected node %d", (int)snippet);
  }
}

void hrc_dumper_dump_node(HrcDumper_ptr self, node_ptr node) {
  hrc_dumper_dump_indent(self);
  print_node(self->printer, self->fout, node);
}

void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // Nil is caught before node_get_type reads the node; the message then carries 0 as the type.
  if (type == Nil) hrc_dumper_internal_error(self, "Type %d not supported by hrc emitter.\n", 0);
  switch (node_get_type(type)) {
    case BOOLEAN:
    case TWODOTS:
      HrcDumper_dump_node(self, type);
      break;
    case SCALAR: {
      // The parser keeps the values last first.
      node_ptr values = reverse_ns(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), car(type));
      hrc_dumper_write(self, "{");
      // Values stored as c, b, a come out as {a, b, c}, with no comma after the last cell.
      for (node_ptr l = values; l != Nil; l = cdr(l)) {
        HrcDumper_dump_node(self, car(l));
        if (cdr(l) != Nil) hrc_dumper_write(self, ", ");
      }
      hrc_dumper_write(self, "}");
      free_list(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), values);
      break;
    }
    case UNSIGNED_WORD:
      hrc_dumper_write(self, "unsigned word[");
      HrcDumper_dump_node(self, car(type));
      hrc_dumper_write(self, "]");
      break;
    case SIGNED_WORD:
      hrc_dumper_write(self, "signed word[");
      HrcDumper_dump_node(self, car(type));
      hrc_dumper_write(self, "]");
      break;
    case ARRAY_TYPE:
      hrc_dumper_write(self, "array ");
      HrcDumper_dump_node(self, car(type));
      hrc_dumper_write(self, " of ");
      // The element type goes back through the slot, so nested arrays unfold from the outside in
      // and a derived dumper's own type printing applies at each depth.
      HrcDumper_dump_var_type(self, cdr(type));
      break;
    case WORDARRAY_TYPE:
      hrc_dumper_write(self, "array word[");
      HrcDumper_dump_node(self, car(type));
      hrc_dumper_write(self, "]");
      hrc_dumper_write(self, " of ");
      HrcDumper_dump_var_type(self, cdr(type));
      break;
    default:
      hrc_dumper_internal_error(self, "Type %d not supported by hrc emitter.\n", node_get_type(type));
  }
}
