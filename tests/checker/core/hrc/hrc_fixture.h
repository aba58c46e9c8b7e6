// A whole core environment for the hierarchy tests: names, small trees,
// models read through the parser, and dumps captured as text.
#ifndef TELD_TESTS_CHECKER_CORE_HRC_HRC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_HRC_HRC_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

// The parser tests' environment, plus the string manager and the trees the
// test owns.
class HrcTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  }
  void TearDown() override {
    for (HrcNode_ptr t : trees) HrcNode_destroy_recur(t);
    ParserEnvTest::TearDown();
  }

  // The hash-consed atom of text; fresh() gives a new node of the same name.
  node_ptr atom(const char* text) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  }
  node_ptr fresh(const char* text) {
    return NodeMgr_new_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  }
  node_ptr cell(node_ptr left, node_ptr right) { return NodeMgr_cons(nodes, left, right); }
  node_ptr num(int n) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, kind, l, r); }

  // A node owned by the fixture (destroyed with its subtree at the end).
  HrcNode_ptr module(const char* name) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(name));
    trees.push_back(n);
    return n;
  }
  // A child instance of parent; owned through the parent.
  HrcNode_ptr instance(HrcNode_ptr parent, const char* name, const char* module_name) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(module_name));
    HrcNode_set_instance_name(n, atom(name));
    HrcNode_link_nodes(parent, n);
    return n;
  }

  // Runs body in a protected region; false when an error report left it.
  template <typename Body>
  bool protect(Body&& body) {
    return ErrorMgr_protect(errmgr, body);
  }

  // The dump of the tree under root; dump_ok tells whether it ran to its end.
  std::string dump(HrcNode_ptr root, HrcDumperFormat format, bool suffix = false, bool indent = true) {
    TeldCapture dumped;
    HrcDumper_ptr dumper = Hrc_create_dumper_from_type(env, dumped.give(), format);
    HrcDumper_enable_mod_suffix(dumper, suffix);
    HrcDumper_enable_indentation(dumper, indent);
    dump_ok = protect([&] { Hrc_DumpModel(root, dumper); });
    std::string text = dumped.text();
    HrcDumper_destroy(dumper);  // closes the file
    return text;
  }

  // Reads a model and builds the tree of its module main (owned by the
  // fixture); null when reading or building reported an error.
  HrcNode_ptr tree_of(const std::string& text, const char* root = "main") {
    std::string path = write_file("m.duz", text);
    HrcNode_ptr tree = nullptr;
    const bool ok = protect([&] {
      if (Parser_ReadDUZFromFile(env, path.c_str()) != 0) return;
      tree = Compile_hrc_from_parse_tree(env, nodes, atom(root), Parser_get_parsed_tree());
    });
    if (!ok || tree == nullptr) return nullptr;
    trees.push_back(tree);
    return tree;
  }

 public:
  static std::string text_of(node_ptr n) {
    if (n == Nil) return "-";
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
  }

 protected:
  UStringMgr_ptr strings = nullptr;
  std::vector<HrcNode_ptr> trees;
  bool dump_ok = false;
};

#endif
