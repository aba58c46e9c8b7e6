// The identifier-list parser object and the actions of its grammar.
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/idlist/ParserIdList.h"
#include "checker/core/parser/idlist/ParserIdList_private.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

struct ParserIdList_TAG {
  EnvObject_TAG parent;
  NodeList_ptr id_list;
};

namespace {

ParserIdList_ptr g_parser = nullptr;
// The grammar's stack block, once it has left its first one (or null).
void* g_stack = nullptr;

MarvoEnv_ptr env_of(ParserIdList_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

void parser_id_list_init(ParserIdList_ptr self, MarvoEnv_ptr env);
void parser_id_list_deinit(ParserIdList_ptr self);

void parser_id_list_finalize(Object_ptr object, void*) {
  auto self = PARSER_ID_LIST(object);
  parser_id_list_deinit(self);
  MMfree(self);
}

void parser_id_list_init(ParserIdList_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->id_list = NodeList_create();
  OBJECT(self)->finalize = parser_id_list_finalize;
}

void parser_id_list_deinit(ParserIdList_ptr self) {
  NodeList_destroy(self->id_list);
  self->id_list = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

// Runs the grammar over buffer with self as the current parser; the buffer
// is deleted and the slot cleared on every path. An error ends the caller's
// operation with status 1.
void run(ParserIdList_ptr self, yy_buffer_state* buffer) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env_of(self));
  bool ok;
  {
    struct Guard {
      yy_buffer_state* b;
      ~Guard() {
        parser_idlist__delete_buffer(b);
        parser_idlist_stack_release();
        parser_idlist_reset_global_parser();
      }
    } guard{buffer};
    parser_idlist_set_global_parser(self);
    parser_idlist__switch_to_buffer(buffer);
    parser_idlist_lineno = 1;
    int result = 1;
    ok = ErrorMgr_protect(errmgr, [&] { result = parser_idlist_parse(); });
    // The grammar reports its own errors; a result other than 0 can only
    // come from an exhausted stack, reported already.
    ok = ok && result == 0;
  }
  if (!ok) ErrorMgr_marvo_exit(errmgr, 1);
}

}  // namespace

ParserIdList_ptr ParserIdList_create(MarvoEnv_ptr env) {
  auto self = static_cast<ParserIdList_ptr>(MMalloc(sizeof(ParserIdList_TAG)));
  parser_id_list_init(self, env);
  return self;
}

void ParserIdList_destroy(ParserIdList_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void ParserIdList_parse_from_file(ParserIdList_ptr self, std::FILE* stream) {
  if (stream == nullptr) {
    auto* streams = MarvoEnv_get_stream_mgr(env_of(self));
    stream = StreamMgr_get_input_stream(streams);
  }
  run(self, parser_idlist__create_buffer(stream, 16384));
}

void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text) {
  // Read as a stream over a copy of the text, like a file.
  std::string copy(text != nullptr ? text : "");
  if (copy.empty()) copy.push_back(' ');  // a stream needs one byte
  std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
  if (in == nullptr) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_of(self)), 1);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  run(self, parser_idlist__create_buffer(in, 16384));
}

NodeList_ptr ParserIdList_get_id_list(const ParserIdList_ptr self) { return self->id_list; }

void ParserIdList_reset(ParserIdList_ptr self) {
  NodeList_destroy(self->id_list);
  self->id_list = NodeList_create();
}

// ---- Grammar actions ------------------------------------------------------------

void parser_idlist_set_global_parser(ParserIdList_ptr parser) { g_parser = parser; }
ParserIdList_ptr parser_idlist_get_global_parser() { return g_parser; }
void parser_idlist_reset_global_parser() { g_parser = nullptr; }

// The grammar moves its stack to a larger block and frees the old one, so
// at most one block is taken between its steps.
void* parser_idlist_stack_alloc(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block != nullptr) g_stack = block;
  return block;
}
void parser_idlist_stack_free(void* block) {
  if (block == g_stack) g_stack = nullptr;
  std::free(block);
}
void parser_idlist_stack_release() {
  std::free(g_stack);
  g_stack = nullptr;
}

node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char* name) {
  auto* strings = MarvoEnv_get_string_mgr(env_of(self));
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil);
}

node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int value) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), NUMBER, NODE_FROM_INT(value), Nil);
}

node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), DOT, left, right);
}

node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), ARRAY, left, right);
}

node_ptr parser_id_list_mk_bit(ParserIdList_ptr self, node_ptr left, int suffix) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), BIT, left, NODE_FROM_INT(suffix));
}

void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id) {
  if (NodeList_belongs_to(self->id_list, id)) {
    ErrorMgr_warning_id_appears_twice_in_idlist_file(MarvoEnv_get_error_mgr(env_of(self)), id);
    return;
  }
  NodeList_prepend(self->id_list, id);
}

void parser_idlist_error(const char* message) {
  ParserIdList_ptr self = g_parser;
  auto* streams = MarvoEnv_get_stream_mgr(env_of(self));
  StreamMgr_print_error(streams, "\nIn id list file ");
  if (parser_idlist_lineno != 0) StreamMgr_print_error(streams, "line %d: ", parser_idlist_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_idlist_text != nullptr ? parser_idlist_text : "",
                        message);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_of(self)), 1);
}
