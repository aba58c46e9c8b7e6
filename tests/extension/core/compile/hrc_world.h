// An environment with the extension layer for the hierarchy tests: a model
// read and flattened into the environment's table, its module-instance
// tree, dumps of a tree as text, trees read back from text, and the BDD
// oracle that decides whether a tree flattens to the same machine as the
// source model (up to a renaming of its identifiers).
#ifndef TELD_TESTS_EXTENSION_CORE_COMPILE_HRC_WORLD_H
#define TELD_TESTS_EXTENSION_CORE_COMPILE_HRC_WORLD_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/compileHrc.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/set/set.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "teld_test_capture.h"
#include "xmodel_fixture.h"

class HrcWorld : public XWorld {
 public:
  ~HrcWorld() {
    for (HrcNode_ptr t : trees) HrcNode_destroy_recur(t);
    release_encodings();
  }

  // Reads the model and flattens it into the environment's table, with
  // its tree under "+0_hrc_hierarchy"; false when a report ended it.
  bool load(const std::string& text) {
    const std::string path = dir + "/source.duz";
    std::ofstream(path) << text;
    int status = -1;
    const bool ok = guarded([&] {
      if (Parser_ReadDUZFromFile(env, path.c_str()) == 0) status = CompileFlatten_flatten_duz(env, true);
    });
    return ok && status == 0;
  }
  HrcNode_ptr hierarchy() { return static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY)); }
  FlatHierarchy_ptr source_flat() {
    return static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }

  // The tree of module main of the text (owned by the world); null when
  // reading it reported an error.
  HrcNode_ptr tree_of(const std::string& text) {
    const std::string path = dir + "/back.duz";
    std::ofstream(path) << text;
    HrcNode_ptr tree = nullptr;
    const bool ok = guarded([&] {
      if (Parser_ReadDUZFromFile(env, path.c_str()) != 0) return;
      tree = Compile_hrc_from_parse_tree(env, nodes, atom("main"), Parser_get_parsed_tree());
    });
    if (!ok || tree == nullptr) return nullptr;
    trees.push_back(tree);
    return tree;
  }

  // The dump of the tree through a dumper made on the capture's file;
  // dump_ok tells whether it ran to its end.
  std::string dump_with(HrcNode_ptr root, const std::function<HrcDumper_ptr(std::FILE*)>& make, bool suffix = false,
                        bool indent = true) {
    TeldCapture dumped;
    HrcDumper_ptr dumper = make(dumped.give());
    HrcDumper_enable_mod_suffix(dumper, suffix);
    HrcDumper_enable_indentation(dumper, indent);
    dump_ok = guarded([&] { Hrc_DumpModel(root, dumper); });
    std::string text = dumped.text();
    HrcDumper_destroy(dumper);
    return text;
  }
  std::string dump(HrcNode_ptr root, HrcDumperFormat format = HRC_DUMP_FORMAT_DUZ, bool suffix = false,
                   bool indent = true) {
    return dump_with(
        root, [&](std::FILE* f) { return Hrc_create_dumper_from_type(env, f, format); }, suffix, indent);
  }

  // The BDD encoding of the source model's variables (built once).
  BddEnc_ptr encoding() {
    if (enc == nullptr) {
      Enc_init_bool_encoding(env);
      Enc_init_bdd_encoding(env, nullptr);
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
      enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
      BaseEnc_commit_layer(BASE_ENC(enc), "model");
      dd = BddEnc_get_dd_manager(enc);
    }
    return enc;
  }
  void release_encodings() {
    if (enc == nullptr) return;
    Enc_quit_encodings(env);
    enc = nullptr;
    dd = nullptr;
  }

  // What decides a machine: its variables, and the BDDs (over the source
  // model's encoding, every define expanded) of the conjuncts of its
  // initial states, invariants and transitions and of its fairness
  // conditions. The conjuncts stand for their conjunction, whose BDD over
  // the whole model can be large; two flattenings gather them in other
  // orders, so each section is a set.
  struct Machine {
    std::set<std::string> vars;
    std::vector<std::vector<bdd_handle>> sections;  // init, invar, trans, justice
    std::vector<std::string> props;
  };
  // A machine of fh (flattened over st); rename maps each expanded
  // expression back to the source model's names (identity when null).
  Machine machine_of(FlatHierarchy_ptr fh, SymbTable_ptr st, const std::function<node_ptr(node_ptr)>& rename) {
    Machine m;
    m.sections.resize(4);
    auto back = [&](node_ptr e) { return rename ? rename(e) : e; };
    std::function<void(std::vector<bdd_handle>&, node_ptr)> conjuncts = [&](std::vector<bdd_handle>& into, node_ptr e) {
      if (e != Nil && node_get_type(e) == AND) {
        conjuncts(into, car(e));
        conjuncts(into, cdr(e));
        return;
      }
      node_ptr core = back(Compile_FlattenSexpExpandDefine(st, e, Nil));
      EXPECT_TRUE(e == Nil || core != Nil) << "an identifier with no original";
      into.push_back(BddEnc_expr_to_bdd(encoding(), core, Nil));
    };
    EXPECT_TRUE(guarded([&] {
      SexpFsm_ptr sexp = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
      Set_t vars = SexpFsm_get_vars(sexp);
      for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        m.vars.insert(print(back(static_cast<node_ptr>(Set_GetMember(vars, it)))));
      }
      conjuncts(m.sections[0], SexpFsm_get_init(sexp));
      conjuncts(m.sections[1], SexpFsm_get_invar(sexp));
      conjuncts(m.sections[2], SexpFsm_get_trans(sexp));
      for (node_ptr l = SexpFsm_get_justice(sexp); l != Nil; l = cdr(l)) conjuncts(m.sections[3], car(l));
      for (node_ptr l = FlatHierarchy_get_spec(fh); l != Nil; l = cdr(l)) {
        m.props.push_back(print(back(Compile_FlattenSexpExpandDefine(st, car(car(l)), Nil))));
      }
      SexpFsm_destroy(sexp);
    })) << errors();
    // Equal sets: the same BDDs, each once, in pointer order.
    for (auto& section : m.sections) {
      std::sort(section.begin(), section.end());
      for (size_t i = 1; i < section.size();) {
        if (section[i] == section[i - 1]) {
          bdd_free(dd, section[i]);
          section.erase(section.begin() + (long)i);
        } else {
          ++i;
        }
      }
    }
    std::sort(m.props.begin(), m.props.end());
    return m;
  }
  void release(Machine& m) {
    for (auto& section : m.sections) {
      for (bdd_handle b : section) bdd_free(dd, b);
    }
    m.sections.clear();
  }

  // Whether text (a dump) reads back into a tree that flattens to the
  // source model's machine; rename as for machine_of.
  ::testing::AssertionResult same_machine(const std::string& text,
                                          const std::function<node_ptr(node_ptr)>& rename = nullptr) {
    Machine source = machine_of(source_flat(), st, nullptr);
    HrcNode_ptr back = tree_of(text);
    if (back == nullptr) {
      release(source);
      return ::testing::AssertionFailure() << "the dump does not read back: " << errors() << "\n" << text;
    }
    SymbTable_ptr table = TavoxSymbTable_create(env);
    FlatHierarchy_ptr fh = nullptr;
    const bool flat = guarded([&] { fh = HrcToFlatHierarchy(env, back, table, nullptr); });
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!flat || fh == nullptr) {
      result = ::testing::AssertionFailure() << "the dump does not flatten: " << errors() << "\n" << text;
    } else {
      Machine dumped = machine_of(fh, table, rename);
      const char* parts[] = {"initial states", "invariants", "transitions", "fairness conditions"};
      if (dumped.vars != source.vars) {
        result = ::testing::AssertionFailure() << "other variables";
      } else if (dumped.props != source.props) {
        result = ::testing::AssertionFailure() << "other CTL properties";
      } else {
        for (size_t i = 0; i < source.sections.size(); ++i) {
          if (source.sections[i] != dumped.sections[i]) {
            result = ::testing::AssertionFailure() << "other " << parts[i];
            break;
          }
        }
      }
      if (!result) result << "\n" << text;
      release(dumped);
      FlatHierarchy_destroy(fh);
    }
    TavoxSymbTable_destroy(table);
    release(source);
    return result;
  }

  std::vector<HrcNode_ptr> trees;
  bool dump_ok = false;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
};

#endif
