// The variable-ordering parser object and the actions of its grammar.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ord/ParserOrd.h"
#include "checker/core/parser/ord/ParserOrd_private.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

// Turns a variable ordering into a list of unique name nodes. Both parse functions end in run,
// which puts the parser object into g_parser, since the generated grammar takes no argument and
// its actions have to fetch the object from there. The actions build names from atoms, numbers,
// dots, array indices and bits, then hand them to parser_ord_add_var. Errors go through
// parser_ord_error, whose g_failed flag run folds into its result. The list grows over successive
// parses until ParserOrd_reset replaces it.
struct ParserOrd_TAG {
  // Must stay the first member: the finalizer gets a pointer to the base object and PARSER_ORD
  // reinterprets it as this type.
  EnvObject_TAG parent;
  // Owned by the parser and free of duplicates. New names go in front, so it runs in the reverse
  // order of the parser_ord_add_var calls.
  NodeList_ptr vars_list;
};

namespace {

// The parser of the running parse; one parse at a time.
ParserOrd_ptr g_parser = nullptr;
// Whether the running parse met an error.
bool g_failed = false;

MarvoEnv_ptr env_of(ParserOrd_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Undoes parser_ord_init in reverse: the list goes first, then the base part. The memory of the
// object itself is left to the finalizer.
void parser_ord_deinit(ParserOrd_ptr self) {
  NodeList_destroy(self->vars_list);
  self->vars_list = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void parser_ord_finalize(Object_ptr object, void*) {
  auto self = PARSER_ORD(object);
  parser_ord_deinit(self);
  MMfree(self);
}

// Runs the grammar on the current scanner buffer with self as the parser in
// use; every path clears the slot and deletes the buffer.
int run(ParserOrd_ptr self, yy_buffer_state* buffer) {
  // Set up before the parse starts, so the buffer is deleted and g_parser cleared however the
  // function is left.
  struct Guard {
    yy_buffer_state* b;
    ~Guard() {
      parser_ord__delete_buffer(b);
      g_parser = nullptr;
    }
  } guard{buffer};
  g_parser = self;
  // Cleared for each run; otherwise one failed parse would make all later ones fail.
  g_failed = false;
  parser_ord__switch_to_buffer(buffer);
  // Names are added by the grammar only once the whole text is read, so a
  // failed parse leaves the list as it was.
  int result = parser_ord_parse();
  // The flag is needed beside the grammar's result: an error reported through parser_ord_error
  // counts even when the grammar itself ends with 0.
  return (result != 0 || g_failed) ? 1 : 0;
}

}  // namespace

void parser_ord_init(ParserOrd_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->vars_list = NodeList_create();
  // Object_destroy reaches this type's cleanup through this pointer.
  OBJECT(self)->finalize = parser_ord_finalize;
}

ParserOrd_ptr ParserOrd_create(MarvoEnv_ptr env) {
  // The memory comes uninitialised, so parser_ord_init has to set every field. The caller releases
  // the object with ParserOrd_destroy.
  auto self = static_cast<ParserOrd_ptr>(MMalloc(sizeof(ParserOrd_TAG)));
  parser_ord_init(self, env);
  return self;
}

void ParserOrd_destroy(ParserOrd_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The stream is only read here: closing it remains the caller's task.
int ParserOrd_parse_from_file(ParserOrd_ptr self, std::FILE* file) {
  if (file == nullptr) {
    auto* streams = MarvoEnv_get_stream_mgr(env_of(self));
    file = StreamMgr_get_input_stream(streams);
  }
  return run(self, parser_ord__create_buffer(file, 16384));
}

int ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text) {
  // Read as a stream over a copy of the text, like a file.
  std::string copy(text != nullptr ? text : "");
  if (copy.empty()) copy.push_back(' ');  // a stream needs one byte
  // The stream reads the string's own storage, so copy has to live longer than it. Being declared
  // earlier, copy is destroyed after closer has closed the stream.
  std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
  // This failure returns 1 without a message on the error stream.
  if (in == nullptr) return 1;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  return run(self, parser_ord__create_buffer(in, 16384));
}

NodeList_ptr ParserOrd_get_vars_list(const ParserOrd_ptr self) { return self->vars_list; }

// A list obtained earlier from ParserOrd_get_vars_list is destroyed here and must not be used
// afterwards.
void ParserOrd_reset(ParserOrd_ptr self) {
  NodeList_destroy(self->vars_list);
  self->vars_list = NodeList_create();
}

// ---- Grammar actions -----------------------------------------------------------

ParserOrd_ptr parser_ord_get_global_parser() { return g_parser; }

// Both the string and the node are looked up, not made anew, so equal names give the same node.
// Recognising a repeated variable depends on that.
node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char* name) {
  auto* strings = MarvoEnv_get_string_mgr(env_of(self));
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil);
}

bool parser_ord_mk_num(ParserOrd_ptr self, const char* text, node_ptr* number) {
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Three refusals: too large for a long, trailing characters as in "12a", and values such as
  // 2147483648 that fit a 64-bit long but not an int. *number is left untouched then.
  if (errno == ERANGE || *end != '\0' || v > INT_MAX) return false;
  *number = NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
  return true;
}

node_ptr parser_ord_mk_negated(ParserOrd_ptr self, node_ptr number) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), NUMBER, NODE_FROM_INT(-node_get_int(number)), Nil);
}

node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), DOT, left, right);
}

node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), ARRAY, left, right);
}

// The suffix is stored directly as an integer in the right child, whereas parser_ord_mk_array
// takes a node for its index.
node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr left, int suffix) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), BIT, left, NODE_FROM_INT(suffix));
}

void parser_ord_add_var(ParserOrd_ptr self, node_ptr node) {
  // The first occurrence keeps its place and a repeat is dropped with a warning. Names left from
  // an earlier parse count too, unless the list was reset.
  if (NodeList_belongs_to(self->vars_list, node)) {
    auto* errmgr = MarvoEnv_get_error_mgr(env_of(self));
    ErrorMgr_warning_var_appear_twice_in_order_file(errmgr, node);
    return;
  }
  NodeList_prepend(self->vars_list, node);
}

void parser_ord_error(const char* message) {
  // Set before anything is printed, so the parse counts as failed in either mode. The function
  // reads g_parser and may therefore be called only while run is active.
  g_failed = true;
  MarvoEnv_ptr env = env_of(g_parser);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  auto* opts = MarvoEnv_get_opts_handler(env);
  auto* errmgr = MarvoEnv_get_error_mgr(env);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_print_error(streams, "file stdin: ");
  StreamMgr_print_error(streams, "line %d: ", parser_ord_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_ord_text != nullptr ? parser_ord_text : "", message);
  if (opts != nullptr && opt_batch(opts)) {
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(errmgr);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
}
