// BddFsm: reports on a machine (statistics, reachable and fair states, fair
// state-input pairs) and the listing of its fair transitions in the "duz",
// "csv" and "dot" formats.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEncDump.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsmPrint.h"
#include "checker/core/fsm/bdd/BddFsm_private.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "bdd/util.h"

namespace {

using bdd_fsm::Held;

// Turns sets held as BDDs into counts and text. The state and pair reports intersect a set fetched
// from the machine with the encoder's mask, print its size beside the mask's, and can print the
// members. The transition listing drives an iterator: advance picks a source pair and then its
// destinations one by one, number_of numbers the states met, and a format printer is called
// before, during and after the loop. Loop and printers share that iterator, so its lists and
// references are released only after the closing section. The framed functions wrap these reports,
// and the dump gathers sets and expression values as ADDs for one graph.
constexpr double kLn2 = 0.6931471805599453;
// A double because it is compared with the iterator's number; 65536 is 2^16.
constexpr double kMaxListed = 65536.0;
const std::string kFrame = std::string(70, '#');

// Change of base: 8 gives 2.0794 / 0.6931 = 3. An empty set passes 0, whose logarithm is minus
// infinity, so its report line shows 2^-inf.
double log2_of(double n) { return std::log(n) / kLn2; }

MarvoEnv_ptr env_of(BddFsm_ptr self) { return DDMgr_get_environment(self->dd); }

// The printer's string is copied before MMfree releases it, so callers have nothing to free. A
// null result becomes an empty string.
std::string text_of(MarvoEnv_ptr env, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

// A field between double quotes: an inner quote is doubled.
std::string csv_field(const std::string& text) {
  // Only the inner quotes are handled here; the callers write the surrounding pair. The text a"b
  // comes out as a""b.
  std::string out;
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out;
}

// Text inside a graph label: markup characters become entities.
std::string html_text(const std::string& text) {
  // Input characters are visited once and the output is never rescanned, so the ampersand that
  // begins an entity is not escaped again.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// One listing of fair transitions: sources and destinations are picked one
// at a time, so a listing stopped at its cap costs no more than what it
// printed.
struct BddFsmTransIterator_TAG {
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  // Each of the four handles below owns a reference when it is not null. Null means nothing has
  // been picked or computed yet, which is the state advance starts from.
  bdd_handle sources_left;  // source pairs not yet visited
  bdd_handle source;        // the current source pair
  bdd_handle dests_left;    // destinations of the source not yet visited
  bdd_handle dest;          // the current destination state
  // Number of the transition being listed, counted from 1.
  double number;
  std::unordered_map<bdd_handle, int> numbers;  // one reference per key
  // Borrows the references held by the keys of numbers, so it may be read only until those keys
  // are released. The state at index i has number i + 1.
  std::vector<bdd_handle> numbered;             // in number order
  // State and frozen variables, without the bits that encode them. next_vars holds the NEXT form
  // of the same variables in the same order.
  NodeList_ptr sf_vars;
  NodeList_ptr next_vars;
  NodeList_ptr input_vars;
};

namespace {

// States are numbered from 1 in the order they are first met. The lookup compares handles, not
// contents, which works because equal BDDs in one manager share a node.
int number_of(BddFsmTransIterator_ptr it, bdd_handle state) {
  auto found = it->numbers.find(state);
  if (found != it->numbers.end()) return found->second;
  const int n = static_cast<int>(it->numbered.size()) + 1;
  // The map takes a reference of its own, since the listing loop drops its handle to the state at
  // the end of each step while the number must last until the legend is printed.
  it->numbers.emplace(bdd_dup(state), n);
  it->numbered.push_back(state);
  return n;
}

// Takes one minterm out of *left with pick; null when none is left.
bdd_handle take_one(BddFsmTransIterator_ptr it, bdd_handle* left, bdd_handle (*pick)(BddEnc_ptr, bdd_handle)) {
  // A null set counts as empty, which lets advance call this before any image has been computed.
  if (*left == nullptr || bdd_is_false(it->dd, *left)) return nullptr;
  bdd_handle one = pick(it->enc, *left);
  bdd_handle outside = bdd_not(it->dd, one);
  // Removing the pick from the set is what makes the walk end and keeps a minterm from being
  // visited twice. The returned handle belongs to the caller.
  bdd_and_accumulate(it->dd, left, outside);
  bdd_free(it->dd, outside);
  return one;
}

// Needs a current source. The previous set of destinations is released before being replaced, and
// the mask is applied to the image before any state is picked from it.
void compute_dest_image(BddFsmTransIterator_ptr it) {
  Held all(it->dd, bdd_true(it->dd));
  Held image(it->dd, BddFsm_get_constrained_forward_image(it->fsm, all.get(), it->source));
  if (it->dests_left != nullptr) bdd_free(it->dd, it->dests_left);
  it->dests_left = BddEnc_apply_state_frozen_vars_mask_bdd(it->enc, image.get());
}

// Moves to the next destination, or the first of the next source with one;
// false when every transition has been visited.
bool advance(BddFsmTransIterator_ptr it) {
  if (it->dest != nullptr) bdd_free(it->dd, it->dest);
  // On the first call dests_left is still null, so this yields null and the loop below fetches the
  // first source.
  it->dest = take_one(it, &it->dests_left, BddEnc_pick_one_state);
  // This is a loop and not a single step because a source pair may have no destination; such pairs
  // are passed over without being listed.
  while (it->dest == nullptr) {
    if (it->source != nullptr) bdd_free(it->dd, it->source);
    it->source = take_one(it, &it->sources_left, BddEnc_pick_one_input_state);
    // Here source and dest are both null, so the final cleanup does not release them a second
    // time.
    if (it->source == nullptr) return false;
    compute_dest_image(it);
    it->dest = take_one(it, &it->dests_left, BddEnc_pick_one_state);
  }
  return true;
}

// Collects the symbols selected by mask into a new list, which the caller must destroy. The order
// of the symbol iterator becomes the column order of the listing.
NodeList_ptr non_bit_vars(BddFsm_ptr self, unsigned mask) {
  SymbTable_ptr st = self->symb_table;
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self->enc);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  NodeList_ptr out = NodeList_create();
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    // Bit variables only encode other variables, so they are left out and the listing shows the
    // variables themselves.
    if (!BoolEnc_is_var_bit(bool_enc, v)) NodeList_append(out, v);
  }
  return out;
}

// Prints only the right side of each assignment, since the names already stand in the header row.
// Every cell ends with a tab, so the next group, or the ID columns, can follow directly.
void print_assignments_csv(MarvoEnv_ptr env, BddEnc_ptr enc, bdd_handle b, NodeList_ptr vars, std::FILE* out) {
  node_ptr list = BddEnc_assign_symbols(enc, b, vars, false, nullptr);
  for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
    std::fprintf(out, "\"%s\"%s", csv_field(text_of(env, cdr(car(cell)))).c_str(), "\t");
  }
  free_list(bdd_enc_nodes(enc), list);
}

}  // namespace

void BddFsmTrans_print_duz(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out) {
  // This format has no header or footer of its own; the listing function opens and closes the
  // surrounding print group instead.
  if (section == 0 || section == 2) return;
  if (section != 1) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid section");
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::fprintf(out, "------- Trans: %4.f (Curr State ID: %d, Next State ID: %d) ------\n", it->number, t->source_id,
               t->dest_id);
  // Printed under the group for state and frozen variables that the listing function opened before
  // the loop. The inputs and the next state then get nested groups, each closed before the next
  // one opens.
  BddEnc_print_bdd(t->enc, t->source_pair, nullptr, out, nullptr);
  StreamMgr_inc_indent_size(streams);
  BddEnc_print_bdd_begin(t->enc, it->input_vars, false);
  BddEnc_print_bdd(t->enc, t->source_pair, nullptr, out, nullptr);
  BddEnc_print_bdd_end(t->enc);
  BddEnc_print_bdd_begin(t->enc, it->next_vars, false);
  BddEnc_print_bdd(t->enc, t->dest_next, nullptr, out, nullptr);
  BddEnc_print_bdd_end(t->enc);
  StreamMgr_dec_indent_size(streams);
}

void BddFsmTrans_print_csv(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out) {
  if (section == 2) return;
  if (section == 0) {
    // The order here must match the three print_assignments_csv calls for a data row, or values
    // would land under the wrong names.
    for (NodeList_ptr vars : {it->sf_vars, it->input_vars, it->next_vars}) {
      ListIter li;
      NODE_LIST_FOREACH(vars, li) {
        node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, li));
        std::fprintf(out, "\"%s\"%s", csv_field(text_of(env, v)).c_str(), "\t");
      }
    }
    std::fprintf(out, "CurrID%sNextID", "\t");
    std::fprintf(out, "\n");
    return;
  }
  if (section != 1) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid section");
  print_assignments_csv(env, t->enc, t->source_pair, it->sf_vars, out);
  print_assignments_csv(env, t->enc, t->source_pair, it->input_vars, out);
  // Uses the destination over next-state variables, because next_vars names those and not the
  // current ones.
  print_assignments_csv(env, t->enc, t->dest_next, it->next_vars, out);
  std::fprintf(out, "%d%s%d", t->source_id, "\t", t->dest_id);
  std::fprintf(out, "\n");
}

void BddFsmTrans_print_dot(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out) {
  if (section == 0) {
    std::fprintf(out, "strict digraph {\n");
    return;
  }
  if (section == 1) {
    // Two inputs may lead from state 1 to state 2 and then print the same edge twice; "strict" in
    // the header makes the graph tool merge them.
    std::fprintf(out, "%d -> %d\n", t->source_id, t->dest_id);
    return;
  }
  if (section != 2) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid section");
  std::fprintf(out,
               "{ rank = sink;\n  Legend [shape=none, margin=0, label=<\n    <TABLE BORDER=\"1\" CELLBORDER=\"0\" "
               "CELLSPACING=\"0\" CELLPADDING=\"2\">\n     <TR>\n      <TD COLSPAN=\"2\"><B>States "
               "Legend</B></TD>\n     </TR>\n");
  // The legend comes last because states get their numbers while the edges are printed. Counting
  // from 1 along numbered reproduces the numbers used in the edges.
  int i = 1;
  for (bdd_handle state : it->numbered) {
    std::fprintf(out, "<TR><TD><FONT COLOR=\"blue\">%d:</FONT></TD><TD><FONT COLOR=\"black\">", i++);
    node_ptr list = BddEnc_assign_symbols(it->enc, state, it->sf_vars, true, nullptr);
    for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
      std::fprintf(out, "%s%s", html_text(text_of(env, car(cell))).c_str(), cdr(cell) != Nil ? ", " : "");
    }
    free_list(bdd_enc_nodes(it->enc), list);
    std::fprintf(out, "</FONT></TD></TR>\n");
  }
  // The first brace closes the rank group and the one printed next closes the digraph opened in
  // section 0.
  std::fprintf(out, " </TABLE> >];\n}\n");
  std::fprintf(out, "\n}");
}

// The match is exact and case-sensitive, and name must not be null because strcmp reads it.
int BddFsm_trans_printer_format_from_string(const char* name) {
  if (std::strcmp(name, "duz") == 0) return BDD_FSM_TRANS_PRINTER_DUZ;
  if (std::strcmp(name, "csv") == 0) return BDD_FSM_TRANS_PRINTER_CSV;
  if (std::strcmp(name, "dot") == 0) return BDD_FSM_TRANS_PRINTER_DOT;
  return -1;
}

const char* BddFsm_trans_printer_format_to_string(int format) {
  switch (format) {
    case BDD_FSM_TRANS_PRINTER_DUZ:
      return "duz";
    case BDD_FSM_TRANS_PRINTER_CSV:
      return "csv";
    case BDD_FSM_TRANS_PRINTER_DOT:
      return "dot";
    // BDD_FSM_TRANS_PRINTER_NONE ends up here too: 0 has no name.
    default:
      return nullptr;
  }
}

int* BddFsm_trans_printer_get_avail_formats(int* count) {
  int* formats = new int[3]{BDD_FSM_TRANS_PRINTER_DUZ, BDD_FSM_TRANS_PRINTER_CSV, BDD_FSM_TRANS_PRINTER_DOT};
  *count = 3;
  return formats;
}

void BddFsm_print_info(BddFsm_ptr self, std::FILE* file) {
  std::fprintf(file, "Statistics on BDD FSM machine.\n");
  // A null set is skipped, not reported as zero. The figures are sizes of the diagrams in nodes
  // and say nothing about how many states they hold.
  if (self->init != nullptr)
    std::fprintf(file, "BDD nodes representing init set of states: %d\n", bdd_size(self->dd, self->init));
  if (self->state_constraints != nullptr) {
    std::fprintf(file, "BDD nodes representing state constraints: %d\n", bdd_size(self->dd, self->state_constraints));
  }
  if (self->input_constraints != nullptr) {
    std::fprintf(file, "BDD nodes representing input constraints: %d\n", bdd_size(self->dd, self->input_constraints));
  }
  BddTrans_print_short_info(self->trans, file);
}

void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines, bool print_formula,
                                        std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  Held mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  Held reachable(dd, BddFsm_get_reachable_states(self));
  // The mask keeps out bit patterns that stand for no value: a variable with three values takes
  // two bits, and one of the four patterns is unused. The same mask gives the "out of" total
  // below, so both counts cover the same space.
  reachable.reset(bdd_and(dd, reachable.get(), mask.get()));
  // Asked after the set was fetched, so the answer reflects whatever that call left behind.
  if (BddFsm_reachable_states_computed(self)) {
    std::fprintf(out, "system diameter: %d\n", BddFsm_get_diameter(self));
  } else {
    std::fprintf(out, "system diameter: N/A\n");
  }
  const double n = BddEnc_count_states_of_bdd(enc, reachable.get());
  const double all = BddEnc_count_states_of_bdd(enc, mask.get());
  std::fprintf(out, "reachable states: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), all, log2_of(all));
  // Listing the states takes precedence: with both flags set, the formula is not printed.
  // print_defines matters only in this branch.
  if (print_states) {
    BddEnc_print_set_of_states(enc, reachable.get(), false, print_defines, nullptr, out, nullptr);
  } else if (print_formula) {
    std::fprintf(out, "\nFORMULA = \n");
    NodeList_ptr all_vars =
        SymbTable_get_layers_sf_vars(self->symb_table, *BaseEnc_get_committed_layer_names(BASE_ENC(enc)));
    NodeList_ptr vars = NodeList_create();
    ListIter li;
    NODE_LIST_FOREACH(all_vars, li) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(all_vars, li));
      if (!BoolEnc_is_var_bit(bdd_enc_bool_enc(enc), v)) NodeList_append(vars, v);
    }
    BddEnc_print_bdd_wff(enc, reachable.get(), vars, false, false, 0, out);
    NodeList_destroy(vars);
    NodeList_destroy(all_vars);
  }
}

void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  Held mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  Held fair(dd, BddFsm_get_fair_states(self));
  fair.reset(bdd_and(dd, fair.get(), mask.get()));
  const double n = BddEnc_count_states_of_bdd(enc, fair.get());
  const double all = BddEnc_count_states_of_bdd(enc, mask.get());
  std::fprintf(out, "fair states: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), all, log2_of(all));
  // Defines are always printed here, whereas the reachable states report leaves that to its
  // caller.
  if (print_states) BddEnc_print_set_of_states(enc, fair.get(), false, true, nullptr, out, nullptr);
}

void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool print_pairs, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  Held mask(dd, BddEnc_get_state_frozen_input_vars_mask_bdd(enc));
  Held pairs(dd, BddFsm_get_fair_states_inputs(self));
  pairs.reset(bdd_and(dd, pairs.get(), mask.get()));
  // Counts assignments to state, frozen and input variables together, so one state with two fair
  // inputs contributes two pairs.
  const double n = BddEnc_get_minterms_of_bdd(enc, pairs.get());
  const double all = BddEnc_get_minterms_of_bdd(enc, mask.get());
  std::fprintf(out, "Fair state-input pairs: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), all, log2_of(all));
  if (print_pairs) BddEnc_print_set_of_state_input_pairs(enc, pairs.get(), false, nullptr, out, nullptr);
}

void BddFsm_print_fair_transitions_info(BddFsm_ptr self, int format, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Held mask(dd, BddEnc_get_state_frozen_input_vars_mask_bdd(enc));
  Held pairs(dd, BddFsm_get_fair_states_inputs(self));
  pairs.reset(bdd_and(dd, pairs.get(), mask.get()));
  const double n = BddFsm_count_transitions(self, pairs.get());
  const double all = BddEnc_get_minterms_of_bdd(enc, mask.get());
  std::fprintf(out, "Fair transitions: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), all, log2_of(all));
  // With no format chosen the report ends at the counts, before any iterator is built.
  if (format == BDD_FSM_TRANS_PRINTER_NONE) return;
  BddFsmTransPrinter printer = nullptr;
  switch (format) {
    case BDD_FSM_TRANS_PRINTER_DUZ:
      printer = BddFsmTrans_print_duz;
      break;
    case BDD_FSM_TRANS_PRINTER_CSV:
      printer = BddFsmTrans_print_csv;
      break;
    case BDD_FSM_TRANS_PRINTER_DOT:
      printer = BddFsmTrans_print_dot;
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid value for format: %d\n", format);
  }

  // Zero initialisation gives the null handles that advance and take_one take to mean "not
  // started".
  BddFsmTransIterator_TAG it{};
  it.fsm = self;
  it.enc = enc;
  it.dd = dd;
  // A separate reference, because take_one shrinks this set and releases what it replaces, while
  // pairs still releases its own.
  it.sources_left = bdd_dup(pairs.get());
  it.number = 1;
  it.sf_vars = non_bit_vars(self, STT_STATE_VAR | STT_FROZEN_VAR);
  it.input_vars = non_bit_vars(self, STT_INPUT_VAR);
  it.next_vars = NodeList_create();
  ListIter li;
  NODE_LIST_FOREACH(it.sf_vars, li) {
    node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(it.sf_vars, li));
    NodeList_append(it.next_vars, NodeMgr_find_node(bdd_enc_nodes(enc), NEXT, v, Nil));
  }

  const bool duz = format == BDD_FSM_TRANS_PRINTER_DUZ;
  // The group opened here must stay open across the whole loop, since the printer relies on it for
  // each source state. It is closed after section 2.
  if (duz) {
    StreamMgr_inc_indent_size(streams);
    BddEnc_print_bdd_begin(enc, it.sf_vars, false);
  }
  // Sections 0 and 2 are printed even when there is no transition, so an empty listing in "dot" is
  // still a complete graph.
  printer(env, &it, nullptr, 0, out);
  bool more = advance(&it);
  while (more) {
    Held source_state(dd, BddFsm_states_inputs_to_states(self, it.source));
    Held dest_next(dd, BddEnc_state_var_to_next_state_var(enc, it.dest));
    // The transition only borrows its handles: they are valid until the scope ends or advance
    // releases source and dest, so printing has to come first.
    BddFsmTransition t{enc,     it.source, source_state.get(), number_of(&it, source_state.get()), dest_next.get(),
                       it.dest, 0};
    // Numbered after the source, so a first transition between distinct states reads 1 to 2, and a
    // self-loop reads 1 to 1.
    t.dest_id = number_of(&it, it.dest);
    printer(env, &it, &t, 1, out);
    more = advance(&it);
    // After transition 65535 the test is 65536 > 65536 and the loop goes on; after 65536 it is
    // 65537 > 65536 and the loop stops. With exactly 65536 transitions more is false, so no
    // warning appears.
    if (more && it.number + 1 > kMaxListed) {
      StreamMgr_print_error(streams, "warning: stopped printing earlier\n");
      break;
    }
    it.number += 1;
  }
  printer(env, &it, nullptr, 2, out);
  if (duz) {
    BddEnc_print_bdd_end(enc);
    StreamMgr_dec_indent_size(streams);
  }

  // After an early stop all four may still be held; after a full walk source and dest are null.
  for (bdd_handle h : {it.sources_left, it.source, it.dests_left, it.dest}) {
    if (h != nullptr) bdd_free(dd, h);
  }
  // Only the map's keys own references. This must follow section 2, where the "dot" legend still
  // reads the same handles through numbered.
  for (auto& entry : it.numbers) bdd_free(dd, entry.first);
  NodeList_destroy(it.sf_vars);
  NodeList_destroy(it.next_vars);
  NodeList_destroy(it.input_vars);
}

namespace {

// The body is a plain function pointer, so the lambdas passed in cannot capture and get their
// options through arg. Each must cast arg back to the type its caller passed. The body runs before
// framed returns, so arg may point to a caller's local.
void framed(MarvoEnv_ptr env, std::FILE* out, BddFsm_ptr fsm, void (*body)(BddFsm_ptr, std::FILE*, const void*),
            const void* arg) {
  (void)env;
  std::fprintf(out, "%s\n", kFrame.c_str());
  body(fsm, out, arg);
  std::fprintf(out, "%s\n", kFrame.c_str());
}

// Bundles the three flags, as framed passes on a single pointer.
struct ReachableArgs {
  bool states, defines, formula;
};

}  // namespace

void BddFsm_print_reachable_states(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_states,
                                   bool print_defines, bool print_formula) {
  (void)self;
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Both options are set before the machine is fetched and its states are requested, and they stay
  // set after the report.
  set_forward_search(opts);
  set_print_reachable(opts);
  BddFsm_ptr fsm = MarvoEnv_get_bdd_fsm(env);
  const ReachableArgs args{print_states, print_defines, print_formula};
  framed(
      env, out, fsm,
      [](BddFsm_ptr m, std::FILE* f, const void* a) {
        const auto* r = static_cast<const ReachableArgs*>(a);
        BddFsm_print_reachable_states_info(m, r->states, r->defines, r->formula, f);
      },
      &args);
}

void BddFsm_print_fair_states(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_states) {
  framed(
      env, out, self,
      [](BddFsm_ptr m, std::FILE* f, const void* a) {
        BddFsm_print_fair_states_info(m, *static_cast<const bool*>(a), f);
      },
      &print_states);
}

void BddFsm_print_fair_transitions(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, int format) {
  framed(
      env, out, self,
      [](BddFsm_ptr m, std::FILE* f, const void* a) {
        BddFsm_print_fair_transitions_info(m, *static_cast<const int*>(a), f);
      },
      &format);
}

void BddFsm_print_fair_state_input_pairs(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_pairs) {
  framed(
      env, out, self,
      [](BddFsm_ptr m, std::FILE* f, const void* a) {
        BddFsm_print_fair_state_input_pairs_info(m, *static_cast<const bool*>(a), f);
      },
      &print_pairs);
}

int BddFsm_dump_fsm(BddFsm_ptr self, MarvoEnv_ptr env, node_ptr expr, const char* label, bool init, bool invar,
                    bool trans, bool fair, bool reachable, std::FILE* out) {
  (void)self;
  BddFsm_ptr fsm = MarvoEnv_get_bdd_fsm(env);
  DDMgr_ptr dd = fsm->dd;
  BddEnc_ptr enc = fsm->enc;
  AddArray_ptr value = expr != nullptr ? BddEnc_expr_to_addarray(enc, expr, Nil) : nullptr;

  std::vector<std::string> names;
  std::vector<add_handle> adds;
  // Takes over the reference to b: the set is converted to an ADD and then released. Names and
  // ADDs grow together, so index i refers to the same item in both. Init, Fair and an expression
  // of two ADDs give four entries, with the expression's last.
  auto add_set = [&](const char* name, bdd_handle b) {
    names.emplace_back(name);
    adds.push_back(bdd_to_add(dd, b));
    bdd_free(dd, b);
  };
  if (init) add_set("Init", BddFsm_get_init(fsm));
  if (invar) add_set("Invar", BddFsm_get_state_constraints(fsm));
  if (trans) add_set("Trans", BddFsm_get_monolithic_trans_bdd(fsm));
  if (fair) add_set("Fair", BddFsm_get_fair_states(fsm));
  if (reachable) add_set("Reachables", BddFsm_get_reachable_states(fsm));
  const int n = value != nullptr ? AddArray_get_size(value) : 0;
  for (int i = 0; i < n; ++i) {
    names.push_back(BddEnc_dump_label(label, i, n));
    // Duplicated because value and the new array each release their own elements at the end.
    adds.push_back(add_dup(AddArray_get_n(value, i)));
  }

  AddArray_ptr array = AddArray_create(static_cast<int>(adds.size()));
  for (size_t i = 0; i < adds.size(); ++i) AddArray_set_n(array, static_cast<int>(i), adds[i]);
  // The pointers are taken only once names is complete; a later insertion could move the strings
  // and leave them dangling.
  std::vector<const char*> labels;
  for (const std::string& s : names) labels.push_back(s.c_str());
  const int result = BddEnc_dump_addarray_dot(enc, array, labels.data(), out);
  AddArray_destroy(dd, array);  // releases the ADDs collected above
  if (value != nullptr) AddArray_destroy(dd, value);
  return result;
}
