// The files a fault tree is written to: the "fault-tree" XML document and the
// tab-separated gate and event tables.
#ifndef TELD_SAFETY_CORE_SA_FT_FTOUTPUT_H
#define TELD_SAFETY_CORE_SA_FT_FTOUTPUT_H

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "safety/core/sa/ft/ft.h"

// Size of the buffers file names are formatted into.
#define FT_FILE_NAME_BUFFER 1024

// Ends the process with the invalid-code report (status 4) when a node of
// the tree has none of the five types; the writers call it before a byte is
// written, so that a refused tree leaves no half-written file behind.
void ft_check_node_types(FaultTree_ptr root);

// Opens path for writing through the safe writer: the file is written
// beside its place and moved in when closed (fclose fails when that does,
// and the old file stays). Without `replace` the file must not exist; in
// either case a symbolic link is never followed. Null, with errno set, when
// the file cannot be opened.
std::FILE* ft_open_output_file(const char* path, bool replace);

// Writes the tree as XML to `path`, or to prefix followed by "ft.xml" when
// path is null (the prefix carries its own separator). A file name over 1023
// characters ends the process (status 5). Returns 0 when the file was
// written and closed, -1 when it could not be opened (nothing is written),
// written or closed. An existing file is refused unless `replace` is set.
int fault_tree2xml(const char* prefix, FaultTree_ptr tree, bool with_prob, const char* path, bool replace = false);
// Writes several trees as one document at `path`: the line
// "<fault-trees>", then per tree, in order, "  <fault-tree>", its root's
// element one level deeper than in a document of its own and
// "  </fault-tree>", then "</fault-trees>". Returns and refuses as
// fault_tree2xml does.
int fault_trees2xml(const std::vector<FaultTree_ptr>& trees, bool with_prob, const char* path, bool replace = false);
// Writes the trees onto an open stream: one tree as the document of
// fault_tree2xml, several as that of fault_trees2xml. 0 when the stream
// took it all (it is flushed, not closed).
int fault_trees2xml_stream(const std::vector<FaultTree_ptr>& trees, bool with_prob, std::FILE* file);
// Writes one element and, for a gate, its subtree, at nesting level `level`
// (no indentation when negative).
void ft_element2xml(std::FILE* file, FaultTree_ptr node, int level, bool with_prob);

// State of one table writing: per gate name, the rows written and the
// references made so far; the continuation and page-row counters.
struct FtTableWriter {
  struct Counters {
    int rows = 0;
    int refs = 0;
  };
  std::FILE* file = nullptr;
  bool with_prob = false;
  std::unordered_map<std::string, Counters> gates;
  int continuations = 0;
  int page_rows = 0;
};

// Writes prefix + "gates.txt" and prefix + "events.txt". A file name over
// 1023 characters ends the process (status 5) before anything is written;
// a file that cannot be opened is reported with "Unable to open file" on the
// output stream and skipped. Returns 0 when both files were written and
// closed, -1 otherwise. Existing files are refused unless `replace` is set.
int fault_tree2FTPlus(MarvoEnv_ptr env, void* context, const char* prefix, FaultTree_ptr tree, bool with_prob,
                      bool replace = false);
// The rows of one gate and, below them, of its gate inputs.
void fault_tree2GatesTable_lowlevel(FaultTree_ptr node, FtTableWriter* writer);

#endif
