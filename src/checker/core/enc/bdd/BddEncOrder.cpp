// The BDD encoding's variable order seen from outside: forcing an order
// given as ordering groups or an ordering file, and writing the current
// order as an ordering file that the ordering-file reader reads back.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc_utils.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ord/ParserOrd.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/OutputFile.h"

namespace {

// The copy lets a caller destroy the list at once and go on with its items; only pointers are
// copied, not the nodes.
std::vector<node_ptr> order_list_items(NodeList_ptr l) {
  std::vector<node_ptr> out;
  ListIter it;
  NODE_LIST_FOREACH(l, it) out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
  return out;
}

// Where a forced group's block goes once the variables are in place.
struct ForcedBlock {
  SymbLayer_ptr layer;
  int first_index;
  int size;
  // Levels taken by one variable: 2 for a state variable, 1 for others. It divides size, so a
  // group of three state variables has size 6 and unit 2.
  int unit;
};

struct OrdParserDeleter {
  void operator()(ParserOrd_TAG* p) const { ParserOrd_destroy(p); }
};
struct OrdGroupsDeleter {
  void operator()(OrdGroups_TAG* g) const { OrdGroups_destroy(g); }
};

}  // namespace

// Returns null when the file cannot be opened, and only then fills why, which may itself be null.
std::FILE* BddEnc_open_order_file(const char* name, std::string* why) {
  teld::OutputOpen refused;
  std::FILE* file = teld::fopen_staged(name, teld::OutputMode::kReplace, {}, &refused);
  if (file == nullptr && why != nullptr) *why = refused.error;
  return file;
}

// Works in two halves: the wished order and its local groups are computed first, without touching
// the diagram order; then old groups are dissolved, the variables shuffled and new blocks laid
// over them.
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr groups) {
  SymbTable_ptr st = bdd_enc_symb_table(self);

  // The full order over every committed scalar layer.
  NodeList_ptr scalar_layers = NodeList_create();
  // Layers without a boolean layer in this encoding are left out.
  for (node_ptr l : order_list_items(BaseEnc_get_committed_layers(BASE_ENC(self)))) {
    if (bdd_enc_bool_layer_of(self, SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(l))) != nullptr) {
      NodeList_append(scalar_layers, l);
    }
  }
  bool dissolve = false;
  NodeList_ptr full_list = bdd_enc_append_bool_vars_from_layers(self, scalar_layers, &dissolve);
  NodeList_destroy(scalar_layers);
  const std::vector<node_ptr> full = order_list_items(full_list);
  NodeList_destroy(full_list);
  // Used to ignore given names that the encoding has no variable for.
  const std::unordered_set<node_ptr> in_full(full.begin(), full.end());

  // The wished order R: a variable of group g brings every given group up
  // to g along, each in one local group; the others keep their place.
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> in_order;
  std::vector<std::vector<node_ptr>> local_groups;
  int next_group = 0;
  for (node_ptr v : full) {
    // A negative group means the groups do not mention v, so it stays where the full order puts
    // it.
    const int g = OrdGroups_get_var_group(groups, v);
    if (g < 0) {
      if (in_order.insert(v).second) order.push_back(v);
      continue;
    }
    // next_group only grows, so each group is placed once. With full order a b c d and groups 0 =
    // {c}, 1 = {a}, meeting a places c then a; b follows, c is already in, and the result is c a b
    // d.
    for (; next_group <= g; ++next_group) {
      bool opened = false;
      for (node_ptr w : order_list_items(OrdGroups_get_vars_in_group(groups, next_group))) {
        // Unknown names and repeats are dropped, the first placement winning. The local group is
        // opened only for a name that passes, so no local group is empty and group.front() below
        // is valid.
        if (in_full.count(w) == 0 || !in_order.insert(w).second) continue;
        order.push_back(w);
        if (!opened) local_groups.emplace_back();
        opened = true;
        local_groups.back().push_back(w);
      }
    }
  }

  // Dissolving waits until the order is complete, but must come before the new blocks are created.
  if (dissolve) bdd_enc_dissolve_committed_groups(self);

  std::vector<ForcedBlock> blocks;
  for (const auto& group : local_groups) {
    node_ptr first = group.front();
    const int unit = SymbTable_is_symbol_state_var(st, first) ? 2 : 1;
    // The index is recorded rather than the level, because the shuffle changes levels while an
    // index keeps naming the same variable.
    blocks.push_back({SymbTable_symbol_get_layer(st, first), BddEnc_get_var_index_from_name(self, first),
                      unit * static_cast<int>(group.size()), unit});
  }

  // Held until the function returns, so the shuffle and the block creation, which relies on the
  // levels the shuffle produced, happen under one lock.
  BddEncReorderingLock lock(self);
  if (opt_verbose_level_gt(bdd_enc_opts(self), 4)) {
    Logger_log(bdd_enc_logger(self), "BddEnc: Reshuffling all layers....");
  }
  NodeList_ptr r = NodeList_create();
  for (node_ptr v : order) NodeList_append(r, v);
  bdd_enc_shuffle_variables_order(self, r);
  NodeList_destroy(r);
  if (opt_verbose_level_gt(bdd_enc_opts(self), 1)) Logger_log(bdd_enc_logger(self), "done\n");

  // The shuffle has moved variables, so the handler's levels are brought up to date before blocks
  // are created by level.
  VarsHandler_update_levels(self->dd_vars_hndr);
  for (const ForcedBlock& b : blocks) {
    int first_level = -1;
    // The recorded index is turned into the level where the group's first variable now stands.
    bdd_enc_create_block(self, b.layer, dd_get_level_at_index(self->dd, b.first_index), b.size, b.unit, true,
                         &first_level);
  }
}

// Both objects are released on return, the groups before the parser whose variable list they were
// built from.
void BddEnc_force_order_from_file(BddEnc_ptr self, std::FILE* order_file) {
  std::unique_ptr<ParserOrd_TAG, OrdParserDeleter> parser(ParserOrd_create(bdd_enc_env(self)));
  // A syntax error has been reported by the parser; the names read before
  // it still make the order.
  (void)ParserOrd_parse_from_file(parser.get(), order_file);
  std::unique_ptr<OrdGroups_TAG, OrdGroupsDeleter> groups(
      enc_utils_create_vars_ord_groups(bdd_enc_bool_enc(self), ParserOrd_get_vars_list(parser.get())));
  BddEnc_force_order(self, groups.get());
}

// Walks the levels from top to bottom and returns a new list that the caller destroys.
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, int dump_type) {
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  NodeList_ptr result = NodeList_create();
  std::unordered_set<node_ptr> listed;
  const int size = dd_get_size(self->dd);
  // Level 0 holds no variable of the model.
  for (int level = 1; level < size; ++level) {
    const int index = dd_get_index_at_level(self->dd, level);
    if (!BddEnc_has_var_at_index(self, index)) continue;
    node_ptr name = BddEnc_get_var_name_from_index(self, index);
    // Next-state variables are left out: a state variable is listed by its current-state name
    // alone.
    if (name == Nil || node_get_type(name) == NEXT) continue;
    // Outside DUMP_BITS a scalar variable stands where its topmost bit is. Levels holding a bit of
    // x, then y, then another bit of x give x, y; the set drops the second x.
    if (dump_type != DUMP_BITS && BoolEnc_is_var_bit(bool_enc, name)) {
      name = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
    }
    if (listed.insert(name).second) NodeList_append(result, name);
  }
  return result;
}

// A non-null name is also stored in the options. A null or empty name sends the order to the
// output stream.
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* output_order_file_name, int dump_type) {
  MarvoEnv_ptr env = bdd_enc_env(self);
  OptsHandler_ptr opts = bdd_enc_opts(self);
  if (output_order_file_name != nullptr) {
    const char* current = get_output_order_file(opts);
    if (current == nullptr || std::strcmp(current, output_order_file_name) != 0) {
      set_output_order_file(opts, output_order_file_name);
    }
  }

  NodeList_ptr vars = BddEnc_get_var_ordering(self, dump_type);
  // The process selector stands first.
  if (MarvoEnv_has_value(env, "proc_selector_vname")) {
    auto selector = MarvoEnv_get_as<node_ptr>(env, "proc_selector_vname");
    if (dump_type == DUMP_BITS) {
      NodeList_ptr bits = BoolEnc_get_var_bits(bdd_enc_bool_enc(self), selector);
      // Only missing bits are added; those already listed keep their place. Prepending one at a
      // time reverses them, so missing bits b0, b1 end up as b1, b0.
      for (node_ptr bit : order_list_items(bits)) {
        if (!NodeList_belongs_to(vars, bit)) NodeList_prepend(vars, bit);
      }
      NodeList_destroy(bits);
    } else if (!NodeList_belongs_to(vars, selector)) {
      NodeList_prepend(vars, selector);
    }
  }

  const bool to_file = output_order_file_name != nullptr && output_order_file_name[0] != '\0';
  std::FILE* out;
  if (to_file) {
    std::string why;
    out = BddEnc_open_order_file(output_order_file_name, &why);
    if (out == nullptr) {
      // Released before the error is reported, since the code below uses out untested and so
      // counts on the report not returning.
      NodeList_destroy(vars);
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n",
                            output_order_file_name, why.c_str());
      ErrorMgr_rpterr(bdd_enc_errmgr(self), "output_order: unable to open file %s", output_order_file_name);
    }
  } else {
    out = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
  }

  MasterPrinter_ptr printer = bdd_enc_printer(self);
  for (node_ptr name : order_list_items(vars)) {
    print_node(printer, out, name);
    std::fputc('\n', out);
  }
  NodeList_destroy(vars);

  if (to_file) {
    // The close moves the file into place: its failure is a failure to
    // write it, and the old file is kept.
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // fclose stands first in the condition so that the stream is closed even when writing has
    // already failed.
    if (std::fclose(out) != 0 || !written) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n",
                            output_order_file_name, std::strerror(errno));
      ErrorMgr_rpterr(bdd_enc_errmgr(self), "cannot close %s", output_order_file_name);
    }
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(bdd_enc_logger(self), "%s: variable order output to file %s\n", MarvoCore_get_tool_name(),
                 output_order_file_name);
    }
  }
  return 0;
}
