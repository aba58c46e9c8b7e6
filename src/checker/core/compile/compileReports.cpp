// Reports on the compiled model for the user: variables with their types
// and bits (long enumerations elided), DEFINEs with their types, the
// predicates of the model, and BDD and resource statistics.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/dd.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/BddFsmPrint.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

NodeMgr_ptr rp_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }
[[noreturn]] void unsupported_type(MarvoEnv_ptr env) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unsupported type found.");
}
// The printer returns an allocated buffer; it is copied and released here, so callers own a plain
// std::string and free nothing. A null buffer becomes empty text.
std::string rp_text(MarvoEnv_ptr env, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string text = s != nullptr ? s : "";
  MMfree(s);
  return text;
}

// The enumeration rule: with a width, the values that do not fit are
// counted instead of printed.
void print_enum(MarvoEnv_ptr env, OStream_ptr out, node_ptr values, int width) {
  // Every value is turned into text before anything is printed, because the decision to elide
  // depends on the lengths and the final count needs the total number of values.
  std::vector<std::string> texts;
  for (node_ptr l = values; l != Nil; l = cdr(l)) texts.push_back(rp_text(env, car(l)));
  size_t kept = texts.size();
  // Width 0 switches the limit off and prints the whole list. Otherwise values are added until one
  // overflows the width, and a list that fits is printed in full.
  if (width != 0) {
    long length = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Each value but the last costs two more characters for its ", " separator.
      length += static_cast<long>(texts[i].size()) + (i + 1 < texts.size() ? 2 : 0);
      if (length <= width) continue;
      // Give values back, the last taken first, at least one, until the
      // rest leaves room for the count; below a width of 19 the bound wraps
      // around as an unsigned number and exactly one value goes.
      size_t taken = i + 1;
      // The 19 characters held back are for the closing count. With width 71 and twenty values of
      // 8 characters, each costs 10: the eighth brings the length to 80, which is over 71. The
      // bound is 52, so values are given back through 70 and 60 down to 50. Five stay, and the
      // line ends in "(other 15 values)".
      const unsigned long bound = static_cast<unsigned long>(static_cast<long>(width) - 19);
      do {
        --taken;
        length -= static_cast<long>(texts[taken].size()) + 2;
      } while (taken > 0 && static_cast<unsigned long>(length) > bound);
      kept = taken;
      break;
    }
  }
  OStream_printf(out, "{");
  for (size_t i = 0; i < kept; ++i) {
    OStream_printf(out, "%s", texts[i].c_str());
    // The test is against the full number of values, not the number kept, so a separator also
    // follows the last kept value when the count comes next.
    if (i + 1 < texts.size()) OStream_printf(out, ", ");
  }
  if (kept < texts.size()) OStream_printf(out, "(other %d values)", static_cast<int>(texts.size() - kept));
  OStream_printf(out, "}\n");
}

// Variables counted by type node, in the order their types first appear.
void print_counts(MarvoEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars, const char* title,
                  bool limit) {
  Compile_print_summary(env, out, st, vars, title, limit);
}

// The width of one variable in bits. Nested word arrays are unwound in a loop: m gathers the
// factor of each array level passed, and the scalar type reached at the end multiplies it. A type
// without a bit width gives 0 and so adds nothing to the sum in Compile_get_bits.
int var_bits(SymbTable_ptr st, node_ptr var) {
  // A variable array keeps its type under a separate query of the symbol table, so the kind of
  // symbol has to be settled before the type is read.
  SymbType_ptr type = SymbTable_is_symbol_variable_array(st, var) ? SymbTable_get_variable_array_type(st, var)
                                                                  : SymbTable_get_var_type(st, var);
  int m = 1;
  while (true) {
    switch (SymbType_get_tag(type)) {
      case TAG_BOOLEAN:
        return m;
      case TAG_ENUM: {
        int n = 0;
        for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) ++n;
        // The argument is the largest index of a value, not the number of values: five values pass
        // 4. An enumeration of one value passes 1, so the logarithm is not asked for zero.
        return m * Utils_log2_round(static_cast<unsigned long>(n <= 1 ? 1 : n - 1));
      }
      case TAG_SIGNED_WORD:
      case TAG_UNSIGNED_WORD:
        return m * SymbType_get_word_width(type);
      case TAG_WORDARRAY: {
        SymbType_ptr sub = SymbType_get_wordarray_subtype(type);
        // The element type is checked before descending. When it has no bit width, type still
        // names the whole array as control falls through, so the warning shows the array and not
        // just its element.
        const SymbTypeTagCode tag = SymbType_get_tag(sub);
        if (tag == TAG_BOOLEAN || tag == TAG_ENUM || tag == TAG_SIGNED_WORD || tag == TAG_UNSIGNED_WORD ||
            tag == TAG_WORDARRAY) {
          m *= SymbType_get_wordarray_awidth(type);
          type = sub;
          continue;
        }
        [[fallthrough]];
      }
      default: {
        MarvoEnv_ptr env = SymbTable_get_environment(st);
        // The warning appears only at a verbosity above 0; at level 0 the variable is silently
        // counted as 0 bits.
        if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0)) {
          StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
          StreamMgr_print_error(streams, "**WARNING** For type ");
          SymbType_print(type, MarvoEnv_get_wff_printer(env), StreamMgr_get_error_stream(streams));
          StreamMgr_print_error(streams, " not possible to compute bits.\n");
        }
        return 0;
      }
    }
  }
}

}  // namespace

// Turns a symbol type into a type node that Compile_print_type can print. Compile_print_summary
// groups variables by comparing these nodes as pointers, so equal types must yield the same node.
// That is why each one comes from NodeMgr_find_node, which shares equal nodes, and none is freshly
// allocated.
node_ptr Compile_get_var_type(MarvoEnv_ptr env, SymbType_ptr type) {
  NodeMgr_ptr nodes = rp_nodes(env);
  auto number = [&](int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); };
  switch (SymbType_get_tag(type)) {
    case TAG_BOOLEAN:
      return NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil);
    case TAG_ENUM: {
      MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
      // The list of values becomes part of the node's identity, so it is normalised first; two
      // enumerations with the same values then meet in one SCALAR node.
      return NodeMgr_find_node(nodes, SCALAR,
                               MasterNormalizer_normalize_node(normalizer, SymbType_get_enum_type_values(type)), Nil);
    }
    case TAG_INTEGER:
      return NodeMgr_find_node(nodes, INT, Nil, Nil);
    case TAG_REAL:
      return NodeMgr_find_node(nodes, REAL, Nil, Nil);
    case TAG_CLOCK:
      return NodeMgr_find_node(nodes, CLOCK, Nil, Nil);
    case TAG_SIGNED_WORD:
      return NodeMgr_find_node(nodes, SIGNED_WORD, number(SymbType_get_word_width(type)), Nil);
    case TAG_UNSIGNED_WORD:
      return NodeMgr_find_node(nodes, UNSIGNED_WORD, number(SymbType_get_word_width(type)), Nil);
    case TAG_WORDARRAY:
      // The address width sits on the left and the element type on the right, while an integer
      // array has its element type on the left. Compile_print_type depends on both layouts.
      return NodeMgr_find_node(nodes, WORDARRAY_TYPE, number(SymbType_get_wordarray_awidth(type)),
                               Compile_get_var_type(env, SymbType_get_wordarray_subtype(type)));
    case TAG_INTARRAY:
      return NodeMgr_find_node(nodes, INTARRAY_TYPE, Compile_get_var_type(env, SymbType_get_intarray_subtype(type)),
                               Nil);
    default:
      unsupported_type(env);
  }
}

// Prints a node made by Compile_get_var_type and ends the line. Each scalar case writes its own
// newline and the array cases write only a prefix before recursing, so a nested array still takes
// one line. The width matters only for enumerations and is passed down unchanged: the array prefix
// is not deducted from it.
void Compile_print_type(MarvoEnv_ptr env, OStream_ptr out, node_ptr type, int width) {
  switch (node_get_type(type)) {
    case BOOLEAN:
      OStream_printf(out, "boolean\n");
      break;
    case CLOCK:
      OStream_printf(out, "clock\n");
      break;
    case INT:
      OStream_printf(out, "integer\n");
      break;
    case REAL:
      OStream_printf(out, "real\n");
      break;
    case UNSIGNED_WORD:
      // The first car reaches the NUMBER node holding the width, the second the integer stored in
      // it.
      OStream_printf(out, "unsigned word[%d]\n", NODE_TO_INT(car(car(type))));
      break;
    case SIGNED_WORD:
      OStream_printf(out, "signed word[%d]\n", NODE_TO_INT(car(car(type))));
      break;
    case WORDARRAY_TYPE:
      OStream_printf(out, "array word[%d] of ", NODE_TO_INT(car(car(type))));
      Compile_print_type(env, out, cdr(type), width);
      break;
    case INTARRAY_TYPE:
      OStream_printf(out, "array integer of ");
      Compile_print_type(env, out, car(type), width);
      break;
    case SCALAR:
      print_enum(env, out, car(type), width);
      break;
    default:
      unsupported_type(env);
  }
}

void Compile_print_summary(MarvoEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars, const char* title,
                           bool limit) {
  OStream_printf(out, "Number of %s: %d\n", title, NodeList_get_length(vars));
  // A vector searched linearly, not a map, keeps the types in order of first appearance, so the
  // report does not depend on node addresses.
  std::vector<std::pair<node_ptr, int>> counts;
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    node_ptr type = Compile_get_var_type(env, SymbTable_get_var_type(st, v));
    bool found = false;
    for (auto& c : counts) {
      // Comparing pointers is enough because equal types share one node.
      if (c.first == type) {
        ++c.second;
        found = true;
        break;
      }
    }
    if (!found) counts.emplace_back(type, 1);
  }
  for (const auto& c : counts) {
    OStream_printf(out, " %4d: ", c.second);
    // The count prefix takes 7 characters, so a limited enumeration of up to 71 characters keeps
    // the line near 80 columns. Without the limit, 0 prints every value.
    Compile_print_type(env, out, c.first, limit ? 71 : 0);
  }
}

int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars) {
  int bits = 0;
  ListIter it;
  NODE_LIST_FOREACH(vars, it) bits += var_bits(st, static_cast<node_ptr>(NodeList_get_elem_at(vars, it)));
  return bits;
}

// Lists the DEFINEs, or the variables with their counts and bits. The modes have a precedence:
// totals_only overrides both defines_only and vars_only, and defines_only overrides vars_only. The
// three kind flags choose what is listed or totalled, while the per-kind counts and the bit line
// cover all variables whatever the flags say.
void Compile_show_vars(MarvoEnv_ptr env, bool totals_only, bool defines_only, bool vars_only, bool state_vars,
                       bool frozen_vars, bool input_vars, OStream_ptr out, bool verbose) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (!totals_only && defines_only) {
    OStream_set_indent_size(out, 1);
    TypeChecker_ptr checker = SymbTable_get_type_checker(st);
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      node_ptr d = SymbTable_iter_get_symbol(st, &it);
      OStream_printf(out, "%s : ", rp_text(env, d).c_str());
      // A DEFINE has no declared type, so the type checker works one out from its expression. It
      // is printed straight to the underlying stream, not through Compile_print_type, so long
      // enumerations are not elided by width here.
      SymbType_print(TypeChecker_get_expression_type(checker, d, Nil), MarvoEnv_get_wff_printer(env),
                     OStream_get_stream(out));
      OStream_printf(out, "\n");
    }
    OStream_reset_indent_size(out);
    // Returning here is fine for ownership, since the four lists are created only after this
    // branch.
    return;
  }
  NodeList_ptr states = NodeList_create();
  NodeList_ptr frozens = NodeList_create();
  NodeList_ptr inputs = NodeList_create();
  NodeList_ptr selected = NodeList_create();
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers != nullptr) {
    for (const std::string& name : *layers) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
        // Whatever is neither a state nor a frozen variable counts as an input, so each variable
        // lands in exactly one kind.
        NodeList_ptr kind_list = SymbTable_is_symbol_state_var(st, v)    ? states
                                 : SymbTable_is_symbol_frozen_var(st, v) ? frozens
                                                                         : inputs;
        // The kind list found above doubles as the tag that picks the matching flag.
        const bool chosen = kind_list == states ? state_vars : kind_list == frozens ? frozen_vars : input_vars;
        // The per-kind lists are filled under the same condition as they are read below: they
        // serve only the counts and the bit line, which vars_only and totals_only leave out.
        if (!vars_only && !totals_only) NodeList_append(kind_list, v);
        if (chosen) NodeList_append(selected, v);
      }
    }
  }
  if (totals_only) {
    print_counts(env, out, st, selected, "all selected variables", !verbose);
  } else {
    if (!vars_only) {
      print_counts(env, out, st, inputs, "Input Variables", !verbose);
      print_counts(env, out, st, states, "State Variables", !verbose);
      print_counts(env, out, st, frozens, "Frozen Variables", !verbose);
    }
    OStream_set_indent_size(out, 1);
    ListIter it;
    NODE_LIST_FOREACH(selected, it) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(selected, it));
      const std::string name = rp_text(env, v);
      OStream_printf(out, "%s : ", name.c_str());
      // The name shares the line with the type, so its length comes off the width: a name of 10
      // characters leaves 67 for an enumeration. Verbose output passes 0 and elides nothing.
      Compile_print_type(env, out, Compile_get_var_type(env, SymbTable_get_var_type(st, v)),
                         verbose ? 0 : 77 - static_cast<int>(name.size()));
    }
    OStream_reset_indent_size(out);
    if (!vars_only) {
      const int frozen_bits = Compile_get_bits(st, frozens);
      const int input_bits = Compile_get_bits(st, inputs);
      const int state_bits = Compile_get_bits(st, states);
      OStream_printf(out, "Number of bits: %d (%d frozen, %d input, %d state)\n", frozen_bits + input_bits + state_bits,
                     frozen_bits, input_bits, state_bits);
    }
  }
  NodeList_destroy(states);
  NodeList_destroy(frozens);
  NodeList_destroy(inputs);
  NodeList_destroy(selected);
}

// Gathers the predicates of the flat model into one set and prints them on the standard output
// stream. They come from two places: the constraint sections of the hierarchy, and the
// assignments, which are looked up variable by variable.
void Compile_print_predicates(MarvoEnv_ptr env) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  node_ptr urgent = FlatHierarchy_get_urgent(fh);
  // Both Nil and FALSE stand for "no URGENT constraint". With a real one the function prints a
  // message and returns before creating anything.
  if (urgent != Nil && node_get_type(urgent) != FALSE) {
    StreamMgr_print_output(streams, "Print predicates of models with URGENT constraints is not supported");
    return;
  }
  // The normaliser and the set are released also when a report ends the
  // collection.
  struct Owned {
    MasterCompilePredicateNormaliser_ptr normaliser;
    Set_t set;
    ~Owned() {
      Set_ReleaseSet(set);
      MasterCompilePredicateNormaliser_destroy(normaliser);
    }
  } owned{MasterCompilePredicateNormaliser_create(st), Set_MakeEmpty()};
  // Normalises an expression first, then adds the predicates of the result to the shared set. The
  // set is passed by address because adding to it may change the handle; the destructor of Owned
  // must release the current one.
  auto collect = [&](node_ptr e) {
    node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(owned.normaliser, e, true);
    MasterCompilePredicateNormaliser_get_predicates_only(owned.normaliser, &owned.set, n);
  };
  collect(FlatHierarchy_get_init(fh));
  collect(FlatHierarchy_get_invar(fh));
  collect(FlatHierarchy_get_trans(fh));
  collect(FlatHierarchy_get_input(fh));
  collect(FlatHierarchy_get_justice(fh));
  collect(FlatHierarchy_get_compassion(fh));
  NodeMgr_ptr nodes = rp_nodes(env);
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers != nullptr) {
    for (const std::string& name : *layers) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
        // A variable can be assigned in three forms: itself, its initial value and its next value.
        // Kind 0 stands for the first, whose key is the bare variable; the others wrap it in a
        // SMALLINIT or NEXT node.
        for (int kind : {0, int(SMALLINIT), int(NEXT)}) {
          node_ptr key = kind == 0 ? v : NodeMgr_find_node(nodes, kind, v, Nil);
          node_ptr value = FlatHierarchy_lookup_assign(fh, key);
          // The lookup returns only the right-hand side. The equation is rebuilt around it, so
          // that the predicates are collected from the whole assignment and not from a value on
          // its own.
          if (value != Nil) collect(NodeMgr_find_node(nodes, EQDEF, key, value));
        }
      }
    }
  }
  StreamMgr_print_output(streams, "\nFSM consists of the following Predicates:\n");
  for (Set_Iterator_t it = Set_GetFirstIter(owned.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    StreamMgr_print_output(streams, "%s\n\n",
                           rp_text(env, static_cast<node_ptr>(Set_GetMember(owned.set, it))).c_str());
  }
}

// A null machine skips the BDD part. Only the machine's information goes to out; the predicates go
// to the environment's output stream. The result is 0 in every case.
int Compile_print_fsm_stats(MarvoEnv_ptr env, BddFsm_ptr fsm, std::FILE* out, bool print_predicates) {
  if (fsm != nullptr) BddFsm_print_info(fsm, out);
  if (print_predicates) Compile_print_predicates(env);
  return 0;
}

// Prints CPU and BDD figures, then the statistics of the BDD machine when they can be had. A
// reduced or unbuilt model only gives a message on the error stream; the result stays 0.
int Compile_print_usage(MarvoEnv_ptr env, OStream_ptr out) {
  const std::string hashes(70, '#');
  const std::string dashes(20, '-');
  OStream_printf(out, "%s\n", hashes.c_str());
  util_print_cpu_stats(OStream_get_stream(out));
  OStream_printf(out, "%s\n", hashes.c_str());
  OStream_printf(out, "BDD statistics\n");
  OStream_printf(out, "%s\n", dashes.c_str());
  OStream_printf(out, "BDD nodes allocated: %d\n", get_dd_nodes_allocated(MarvoEnv_get_dd_mgr(env)));
  OStream_printf(out, "%s\n", dashes.c_str());
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // The option is tested before the model check, so with cone of influence on, the user gets this
  // warning even if no model was built.
  if (opt_cone_of_influence(MarvoEnv_get_opts_handler(env))) {
    StreamMgr_print_error(streams, "WARNING: Model Statistics is not currently available\n");
    StreamMgr_print_error(streams, "if cone of influence reduction has been enabled.\n");
  } else if (Compile_check_if_model_was_built(env, nullptr, false) != 0) {
    StreamMgr_print_error(streams, "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  } else {
    BddFsm_print_info(MarvoEnv_get_bdd_fsm(env), OStream_get_stream(out));
  }
  return 0;
}
