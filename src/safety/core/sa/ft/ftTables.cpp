// The gate and event tables of a fault tree: tab-separated rows, a gate with
// many inputs split over continuation rows and a gate with several
// references written once per reference.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "safety/core/sa/ft/ftOutput.h"

namespace {

// Inputs on a row before it continues on the next one; the row has one more
// input column, which holds the continuation.
constexpr int kRowInputs = 17;
constexpr int kInputColumns = 18;

// A cell's text: the tab, the line breaks and the backslash are written as
// backslash sequences, so that no text splits a cell or a row; in a quoted
// cell a double quote is doubled.
void put_cell(std::FILE* file, const std::string& text, bool quoted) {
  for (const char c : text) {
    switch (c) {
      case '\t':
        std::fputs("\\t", file);
        break;
      case '\n':
        std::fputs("\\n", file);
        break;
      case '\r':
        std::fputs("\\r", file);
        break;
      case '\\':
        std::fputs("\\\\", file);
        break;
      case '"':
        std::fputs(quoted ? "\"\"" : "\"", file);
        break;
      default:
        std::fputc(c, file);
    }
  }
}

void put_probability_note(FtTableWriter* w, FaultTree_ptr gate) {
  if (!w->with_prob) return;
  if (gate->prob == -1.0) {
    std::fputs("\tOn\tMarvo-SA probability: NA", w->file);
  } else {
    std::fprintf(w->file, "\tOn\tMarvo-SA probability: %.2e", gate->prob);
  }
}

void put_row_label(std::FILE* file, const std::string& name, int row) {
  put_cell(file, name, false);
  std::fprintf(file, "_%03d", row);
}

}  // namespace

void fault_tree2GatesTable_lowlevel(FaultTree_ptr node, FtTableWriter* w) {
  if (node->type == FT_TYPE_BASIC) return;
  std::FILE* file = w->file;
  const char* type = ft_type2string(node->env, node->type);
  const int row = w->gates[node->name].rows;

  put_row_label(file, node->name, row);
  std::fprintf(file, "\t%s\t\"", type);
  put_cell(file, node->desc.empty() ? node->name : node->desc, true);
  std::fputc('"', file);

  const int size = node->children != nullptr ? ft_list_get_size(node->children) : 0;
  int on_row = 0;
  for (int i = 0; i < size; ++i) {
    FaultTree_ptr child = ft_list_get(node->children, i);
    if (child->type == FT_TYPE_BASIC) {
      std::fputs("\tE:", file);
      put_cell(file, child->name, false);
    } else {
      // Each reference takes the next row number of the gate, so that
      // every reference, from any parent, names a row of its own and the
      // rows written below (while the references outnumber them) match
      // them one to one.
      FtTableWriter::Counters& counters = w->gates[child->name];
      std::fputs("\tG:", file);
      put_row_label(file, child->name, counters.refs);
      ++counters.refs;
    }
    ++on_row;
    if (on_row == kRowInputs && i + 1 < size) {
      const int label = w->continuations++;
      std::fprintf(file, "\tG:gate_%d\t%s", label, w->page_rows != 0 ? "On" : "Off");
      put_probability_note(w, node);
      std::fprintf(file, "\r\ngate_%d\t%s\tgate_%d", label, type, label);
      w->page_rows = 1;
      on_row = 0;
    }
  }
  for (int k = on_row; k < kInputColumns; ++k) std::fputc('\t', file);
  if (w->page_rows != 0) {
    --w->page_rows;
    std::fputs("\tOn", file);
  } else {
    std::fputs("\tOff", file);
  }
  put_probability_note(w, node);
  std::fputs("\r\n", file);
  ++w->gates[node->name].rows;

  for (int i = 0; i < size; ++i) {
    FaultTree_ptr child = ft_list_get(node->children, i);
    if (child->type == FT_TYPE_BASIC) continue;
    // The map may grow (and move its entries) while the rows are written.
    while (w->gates[child->name].rows < w->gates[child->name].refs) fault_tree2GatesTable_lowlevel(child, w);
  }
}

int fault_tree2FTPlus(MarvoEnv_ptr env, void*, const char* prefix, FaultTree_ptr tree, bool with_prob, bool replace) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const char* pre = prefix != nullptr ? prefix : "";
  // Both names are checked before either file is written: a name that does
  // not fit is refused, never cut into the name of another file.
  char gates_name[FT_FILE_NAME_BUFFER];
  char events_name[FT_FILE_NAME_BUFFER];
  SNPRINTF_CHECK(std::snprintf(gates_name, sizeof(gates_name), "%sgates.txt", pre), sizeof(gates_name));
  SNPRINTF_CHECK(std::snprintf(events_name, sizeof(events_name), "%sevents.txt", pre), sizeof(events_name));
  if (tree != nullptr) ft_check_node_types(tree);

  bool ok = true;
  std::FILE* gates = ft_open_output_file(gates_name, replace);
  if (gates == nullptr) {
    StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", gates_name);
    ok = false;
  } else {
    std::fputs("Name\tType\tDescription", gates);
    for (int i = 0; i < kInputColumns; ++i) std::fprintf(gates, "\tInput  %d Type and Name", i);
    std::fputs("\tPage Flag", gates);
    if (with_prob) std::fputs("\tRetain Results\tNotes1", gates);
    std::fputs("\r\n", gates);
    FtTableWriter writer;
    writer.file = gates;
    writer.with_prob = with_prob;
    // The root's row counts as its reference, so that another gate of the
    // same name is given a row of its own.
    if (tree != nullptr && tree->type != FT_TYPE_BASIC) {
      ++writer.gates[tree->name].refs;
      fault_tree2GatesTable_lowlevel(tree, &writer);
    }
    const bool written = std::ferror(gates) == 0;
    ok = std::fclose(gates) == 0 && written && ok;
  }

  std::FILE* events = ft_open_output_file(events_name, replace);
  if (events == nullptr) {
    StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", events_name);
    return -1;
  }
  std::fputs("Name\tSymbol Type\tDescription", events);
  if (with_prob) std::fputs("\tFailure Model Type\tFailure Model Parameter 0", events);
  std::fputs("\r\n", events);
  ft_list_ptr leaves = ft_get_leaves(tree);
  const int size = ft_list_get_size(leaves);
  for (int i = 0; i < size; ++i) {
    FaultTree_ptr leaf = ft_list_get(leaves, i);
    put_cell(events, leaf->name, false);
    std::fputs("\tBasic\t", events);
    put_cell(events, leaf->desc, false);
    if (with_prob) {
      std::string prob = "NA";
      if (leaf->prob != -1.0) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.2e", leaf->prob);
        prob = text;
        const size_t point = prob.find('.');
        if (point != std::string::npos) prob[point] = ',';
      }
      std::fprintf(events, "\tFixed\t%s", prob.c_str());
    }
    std::fputs("\r\n", events);
  }
  ft_list_destroy(leaves);
  const bool written = std::ferror(events) == 0;
  ok = std::fclose(events) == 0 && written && ok;
  return ok ? 0 : -1;
}
