// The master printer, where its text goes, and the printer base.
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"

namespace {

// Sends printed text to one chosen destination and routes nodes to the printer walkers that know
// their kinds. An entry point sets the stream type, resets column and indentation, prints, then
// flushes. The master picks a walker, the walker prints its children through itself or back
// through the master, and its strings return to the master, which splits them at newlines. Column,
// indentation stack and string buffer belong to the master, so walkers sharing a master continue
// each other's lines. Failure to write travels back as zero or false, while an unhandled kind or
// an invalid stream type is an internal error.
inline MarvoEnv_ptr env_of(const void* object) {
  return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object)));
}

inline std::FILE* file_of(MasterPrinter_ptr self) { return (std::FILE*)self->stream; }

void buffer_clear(MasterPrinter_ptr self) {
  self->length = 0;
  self->buffer[0] = '\0';
}

// Appends len characters, growing the buffer by about the average of the
// sizes it has had to hold.
void buffer_append(MasterPrinter_ptr self, const char* text, size_t len) {
  const uint64_t new_length = self->length + len;
  // Equality must grow too, because the terminator needs one byte beyond the text. From a fresh
  // printer (capacity 1), appending 5 characters gives a total of 5 over 1 growth, so capacity 5 +
  // 5 + 1 = 11. Appending 10 more needs 15, the total becomes 20 over 2 growths, and capacity
  // becomes 15 + 10 + 1 = 26.
  if (new_length >= self->capacity) {
    self->growth_count += 1;
    self->growth_total += new_length;
    self->capacity = new_length + self->growth_total / (uint64_t)self->growth_count + 1;
    self->buffer = (char*)MMrealloc(self->buffer, self->capacity);
  }
  std::memcpy(self->buffer + self->length, text, len);
  self->length = new_length;
  self->buffer[self->length] = '\0';
}

// Writes one segment (no newline in it) to the destination.
bool write_segment(MasterPrinter_ptr self, const char* text, size_t len) {
  bool ok = true;
  switch (self->stream_type) {
    case STREAM_TYPE_STRING:
      buffer_append(self, text, len);
      break;
    case STREAM_TYPE_FUNCTION: {
      // The segment is usually a slice of a longer text with no terminator of its own, so the
      // function gets a terminated copy that lives only during the call.
      std::string seg(text, len);
      StreamTypeFunction fn = (StreamTypeFunction)self->stream;
      ok = fn != nullptr && fn(seg.c_str(), self->function_arg) != 0;
      break;
    }
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
    case STREAM_TYPE_FILE:
      // An empty segment, as before a leading newline, counts as success here: fprintf would
      // return 0 for it, which the test below takes for a failure. A null file therefore fails
      // only once there is something to write.
      if (len > 0) {
        // A null file (a detached stream) cannot be written to.
        ok = file_of(self) != nullptr && std::fprintf(file_of(self), "%.*s", (int)len, text) > 0;
      }
      break;
    default:
      node_env_internal_error(env_of(self), "MasterPrinter::print_string: Invalid stream type\n");
  }
  // A failed write leaves the column where it was. A newline adds 1 here like any other character;
  // MasterPrinter_print_string then overwrites the column.
  if (ok) self->column += (int)len;
  return ok;
}

std::FILE* output_file(MasterPrinter_ptr self) {
  return self->streams != nullptr ? node_env_output_file(self->streams) : stdout;
}

std::FILE* error_file(MasterPrinter_ptr self) {
  return self->streams != nullptr ? node_env_error_file(self->streams) : stderr;
}

}  // namespace

// ---------------------------------------------------------------- master

static void master_printer_finalize(Object_ptr object, void*) {
  MasterPrinter_ptr self = MASTER_PRINTER(object);
  // The vector came from new and the buffer from MMalloc, so each goes back by its own route. The
  // record itself must go last, since the steps before it still read its fields.
  delete self->indent_stack;
  MMfree(self->buffer);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  MMfree(self);
}

MasterPrinter_ptr MasterPrinter_create(MarvoEnv_ptr env) {
  // Raw memory with no constructor run: a field added to the record must be given its value in
  // this function.
  MasterPrinter_ptr self = (MasterPrinter_ptr)MMalloc(sizeof(MasterPrinter));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  // Must precede the output_file call below, which reads this field to choose between the
  // environment's file and stdout.
  self->streams = node_env_stream_mgr(env);
  self->indent_stack = new std::vector<int>();
  self->column = 0;
  // One byte is just enough for the terminator, so the streamed string is a valid empty text
  // before anything is printed.
  self->capacity = 1;
  self->buffer = (char*)MMalloc(self->capacity);
  self->buffer[0] = '\0';
  self->length = 0;
  self->growth_total = 0;
  self->growth_count = 0;
  self->function_arg = nullptr;
  self->stream_type = STREAM_TYPE_DEFAULT;
  self->stream = output_file(self);
  OBJECT(self)->finalize = master_printer_finalize;
  OBJECT(self)->copy = node_walker_copy;
  return self;
}

void MasterPrinter_destroy(MasterPrinter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Only redirects: column and indentation stay as they were, and a file set earlier is neither
// flushed nor closed.
void MasterPrinter_set_stream_type(MasterPrinter_ptr self, int type, const StreamTypeArg* arg) {
  switch (type) {
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT:
      self->stream = output_file(self);
      break;
    case STREAM_TYPE_STDERR:
      self->stream = error_file(self);
      break;
    case STREAM_TYPE_STRING:
      // Compares with the old type, which is why stream_type is assigned last. Choosing the string
      // type again keeps the text gathered so far; MasterPrinter_reset_stream is what empties it.
      if (self->stream_type != STREAM_TYPE_STRING) buffer_clear(self);
      break;
    case STREAM_TYPE_FILE:
      self->stream = arg != nullptr ? arg->file : nullptr;
      break;
    case STREAM_TYPE_FUNCTION:
      self->stream = arg != nullptr ? (void*)arg->function.func : nullptr;
      self->function_arg = arg != nullptr ? arg->function.argument : nullptr;
      break;
    default:
      node_env_internal_error(env_of(self), "MasterPrinter::set_stream_type: Invalid stream type\n");
  }
  self->stream_type = type;
}

int MasterPrinter_get_stream_type(const MasterPrinter_ptr self) { return self->stream_type; }

void MasterPrinter_reset_stream(MasterPrinter_ptr self, int column) {
  if (self->stream_type < STREAM_TYPE_DEFAULT || self->stream_type > STREAM_TYPE_FUNCTION) {
    error_unreachable_code();
  }
  // A negative start column counts as 0.
  self->column = column < 0 ? 0 : column;
  // Drops indentations left behind by a print that failed between an indent and its deindent.
  self->indent_stack->clear();
  if (self->stream_type == STREAM_TYPE_STRING) buffer_clear(self);
}

bool MasterPrinter_flush_stream(MasterPrinter_ptr self) {
  switch (self->stream_type) {
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
    case STREAM_TYPE_FILE:
      return file_of(self) != nullptr && std::fflush(file_of(self)) == 0;
    // The default type reports success without flushing, although it writes to a file as STDOUT
    // does.
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STRING:
    case STREAM_TYPE_FUNCTION:
      return true;
    default:
      error_unreachable_code();
  }
}

void MasterPrinter_close_stream(MasterPrinter_ptr self) {
  switch (self->stream_type) {
    case STREAM_TYPE_STRING:
      buffer_clear(self);
      break;
    case STREAM_TYPE_FILE: {
      std::FILE* f = file_of(self);
      // The output and error files are shared with the rest of the environment, so they stay open
      // even when they were passed in as an ordinary file.
      if (f != nullptr && f != output_file(self) && f != error_file(self)) std::fclose(f);
      break;
    }
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
    case STREAM_TYPE_FUNCTION:
      break;
    default:
      error_unreachable_code();
  }
  // Back to the default, so that the printer keeps no pointer to a file just closed.
  MasterPrinter_set_stream_type(self, STREAM_TYPE_DEFAULT, nullptr);
}

bool MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr node) {
  return master_printer_print_node(self, node, 0) != 0;
}

// Walkers are tried in the order the master lists them, so where ranges overlap the earlier one
// wins. A null node or NODE_NO_VALUE that no walker takes prints nothing and counts as success.
int master_printer_print_node(MasterPrinter_ptr self, node_ptr node, int priority) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, node)) {
      return PrinterBase_print_node(PRINTER_BASE(w), node, priority);
    }
  }
  // A kind that no printer handles must not print as nothing and succeed.
  if (node != Nil && node != NODE_NO_VALUE) {
    node_env_internal_error(env_of(self), "MasterPrinter: no printer handles nodes of kind %d\n", node_get_type(node));
  }
  return 1;
}

// Writes line by line, so that indentation follows each newline. With 4 on top of the stack,
// "a\nb" goes out as "a", a newline, four single spaces and "b", leaving column 5. It stops at the
// first failed write, and what was already written stays written.
bool MasterPrinter_print_string(MasterPrinter_ptr self, const char* text) {
  const char* p = text;
  while (true) {
    const char* nl = std::strchr(p, '\n');
    const size_t len = nl != nullptr ? (size_t)(nl - p) : std::strlen(p);
    if (!write_segment(self, p, len)) return false;
    if (nl == nullptr) return true;

    const int indent = self->indent_stack->empty() ? 0 : self->indent_stack->back();
    if (!write_segment(self, "\n", 1)) return false;
    for (int i = 0; i < indent; ++i) {
      if (!write_segment(self, " ", 1)) return false;
    }
    // The writes above counted the newline and the spaces on top of the old line's length; the new
    // line really starts at the indentation.
    self->column = indent;
    p = nl + 1;
    // A text ending in a newline stops after the indentation, which spares a function destination
    // a last call with an empty string.
    if (*p == '\0') return true;
  }
}

const char* MasterPrinter_get_streamed_string(const MasterPrinter_ptr self) { return self->buffer; }

uint64_t master_printer_get_buffer_capacity(const MasterPrinter_ptr self) { return self->capacity; }

int master_printer_indent(MasterPrinter_ptr self) {
  // Pushes the current column, not a fixed step, so following lines align under the point reached
  // now. Each call needs a matching master_printer_deindent.
  self->indent_stack->push_back(self->column);
  return 1;
}

int master_printer_deindent(MasterPrinter_ptr self) {
  if (self->indent_stack->empty()) {
    node_env_internal_error(env_of(self), "printout failure: empty indentation stack!");
  }
  self->indent_stack->pop_back();
  return 1;
}

// ---------------------------------------------------------------- entry points

bool print_node_indent_at(MasterPrinter_ptr printer, std::FILE* file, node_ptr node, int column) {
  StreamTypeArg arg;
  arg.file = file;
  MasterPrinter_set_stream_type(printer, STREAM_TYPE_FILE, &arg);
  MasterPrinter_reset_stream(printer, column);
  const bool printed = MasterPrinter_print_node(printer, node);
  // Flushed even when printing failed, so the part that was written still reaches the file. The
  // printer stays directed at this file after the return, so choose a stream type again before
  // using it for other output.
  const bool flushed = MasterPrinter_flush_stream(printer);
  return printed && flushed;
}

bool print_node(MasterPrinter_ptr printer, std::FILE* file, node_ptr node) {
  return print_node_indent_at(printer, file, node, 0);
}

bool print_node_indent(MasterPrinter_ptr printer, std::FILE* file, node_ptr node) {
  return print_node_indent_at(printer, file, node, 0);
}

char* sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr node, int column) {
  MasterPrinter_set_stream_type(printer, STREAM_TYPE_STRING, nullptr);
  // Needed even right after setting the type: a printer already in string mode would otherwise
  // append to its previous text.
  MasterPrinter_reset_stream(printer, column);
  const bool printed = MasterPrinter_print_node(printer, node);
  const bool flushed = MasterPrinter_flush_stream(printer);
  if (!printed || !flushed) return nullptr;
  // Copied because the buffer is reused by the printer's next string output.
  return util_strsav(MasterPrinter_get_streamed_string(printer));
}

char* sprint_node(MasterPrinter_ptr printer, node_ptr node) { return sprint_node_indent_at(printer, node, 0); }

char* sprint_node_indent(MasterPrinter_ptr printer, node_ptr node) { return sprint_node_indent_at(printer, node, 0); }

bool debug_print_node(MarvoEnv_ptr env, node_ptr node) {
  MasterPrinter_ptr p = MarvoEnv_get_wff_printer(env);
  // Goes through the FILE type even for the environment's own output, which also gets the text
  // flushed at once.
  return print_node(p, node_env_output_file(node_env_stream_mgr(env)), node);
}

bool debug_print_sexp(MarvoEnv_ptr env, node_ptr node) {
  MasterPrinter_ptr p = MarvoEnv_get_sexp_printer(env);
  return print_node(p, node_env_output_file(node_env_stream_mgr(env)), node);
}

// ---------------------------------------------------------------- base

PrinterBase_ptr PrinterBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num) {
  PrinterBase_ptr self = (PrinterBase_ptr)MMalloc(sizeof(PrinterBase_TAG));
  printer_base_init(self, env, name, low, num, false);
  return self;
}

void printer_base_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                       bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  OBJECT(self)->finalize = printer_base_finalize;
  // A placeholder that raises an internal error. A derived printer must assign its own function
  // after this init, or the assignment is overwritten.
  self->print_node = printer_base_print_node;
}

void printer_base_deinit(PrinterBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

void printer_base_finalize(Object_ptr object, void*) {
  PrinterBase_ptr self = PRINTER_BASE(object);
  printer_base_deinit(self);
  MMfree(self);
}

int PrinterBase_print_node(PrinterBase_ptr self, node_ptr node, int priority) {
  // The chain may replace the node, and the result goes straight to this printer: its kind is not
  // checked again here.
  node = node_walker_run_transformation_chain(NODE_WALKER(self), node);
  return self->print_node(self, node, priority);
}

int printer_base_print_node(PrinterBase_ptr self, node_ptr, int) {
  node_env_internal_error(env_of(self), "PrinterBase: Pure virtual method print_node not implemented\n");
}

// Tries itself before the master, so a printer keeps the children it can handle even if another
// walker comes earlier in the master's list.
int printer_base_throw_print_node(PrinterBase_ptr self, node_ptr node, int priority) {
  if (NodeWalker_can_handle(NODE_WALKER(self), node)) {
    return PrinterBase_print_node(self, node, priority);
  }
  MasterPrinter_ptr master = MASTER_PRINTER(NODE_WALKER(self)->master);
  if (master == nullptr) {
    node_env_internal_error(env_of(self), "Printer '%s' meets a node it does not handle and has no master\n",
                            NodeWalker_get_name(NODE_WALKER(self)));
  }
  return master_printer_print_node(master, node, priority);
}

// Output has to pass through the master, which tracks column and indentation; a printer without
// one cannot print text.
int printer_base_print_string(PrinterBase_ptr self, const char* text) {
  MasterPrinter_ptr master = MASTER_PRINTER(NODE_WALKER(self)->master);
  if (master == nullptr) {
    node_env_internal_error(env_of(self), "Printer '%s' has no master to print to\n",
                            NodeWalker_get_name(NODE_WALKER(self)));
  }
  return MasterPrinter_print_string(master, text) ? 1 : 0;
}
