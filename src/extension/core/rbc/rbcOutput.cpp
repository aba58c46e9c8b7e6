// Text forms of circuits: daVinci terms, GDL graphs, s-expressions and
// model-language expressions.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/utils/fatal.h"
#include "extension/core/rbc/rbcInt.h"

namespace {

// Names of the graph formats live in the vertex's data slot for one
// writer call; the writer owns them and frees them when it ends.
struct GraphState {
  std::FILE* file = nullptr;
  // Also numbers the gates: a name takes the count at the moment of naming.
  int edges = 0;
  // Used by the GDL writer alone: the name of the vertex whose children are being walked, null at
  // the root.
  const char* source = nullptr;
  std::vector<std::string*> names;
};

// A gate first reached by the third edge of an AND kind becomes and_3; the count rises before each
// naming, so no two gates share a number. The filled data slot then also marks the vertex as
// already written.
const char* name_vertex(GraphState* st, Rbc_t v) {
  char buf[32];
  switch (v->kind) {
    case RBCVAR:
      std::snprintf(buf, sizeof buf, "x%d", rbc_var_index(v));
      break;
    case RBCAND:
      std::snprintf(buf, sizeof buf, "and_%d", st->edges);
      break;
    case RBCIFF:
      std::snprintf(buf, sizeof buf, "iff_%d", st->edges);
      break;
    case RBCITE:
      std::snprintf(buf, sizeof buf, "ite_%d", st->edges);
      break;
    default:
      std::snprintf(buf, sizeof buf, "err");
      break;
  }
  auto s = new std::string(buf);
  st->names.push_back(s);
  rbc_set_data(v, s);
  return s->c_str();
}

// Null means not named yet in this run, which holds only if the slots were cleaned beforehand.
const char* vertex_name(Rbc_t v) {
  auto s = static_cast<std::string*>(rbc_get_data(v));
  return s == nullptr ? nullptr : s->c_str();
}

void free_names(GraphState& st) {
  for (std::string* s : st.names) delete s;
}

// ---- daVinci ----

int dv_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<GraphState*>(data);
  const int n = ++st->edges;
  if (sign) {
    std::fprintf(st->file, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"green\"),a(\"EDGEPATTERN\",\"dashed\")],", n);
  } else {
    std::fprintf(st->file, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],", n);
  }
  if (const char* name = vertex_name(v)) {
    // A further edge to a known vertex writes just a reference by name, and the answer 1 keeps the
    // traversal out of it.
    std::fprintf(st->file, "r(\"%s\")", name);
    std::fprintf(st->file, "))");
    return 1;
  }
  const char* name = name_vertex(st, v);
  if (v->kind == RBCVAR) {
    std::fprintf(st->file,
                 "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"#FFDDDD\"),"
                 "a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))",
                 name, name);
    std::fprintf(st->file, "))");
    return 1;
  }
  const char* object = "";
  const char* color = "#CCCCCC";
  switch (v->kind) {
    case RBCAND:
      object = "AND";
      color = "#EEEEFF";
      break;
    case RBCIFF:
      object = "IFF";
      color = "#CCCCD7";
      break;
    case RBCITE:
      object = "ITE";
      color = "#CCCCD7";
      break;
    default:
      break;
  }
  std::fprintf(st->file,
               "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"%s\"),"
               "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],[",
               name, object, color);
  return 0;
}

// Stores the number of children, from which dv_back counts down to place the commas.
void dv_first(Rbc_t v, void*, int) {
  switch (v->kind) {
    case RBCVAR:
    case RBCTOP:
      rbc_set_int(v, 0);
      break;
    case RBCAND:
    case RBCIFF:
      rbc_set_int(v, 2);
      break;
    case RBCITE:
      rbc_set_int(v, 3);
      break;
    default:
      error_unreachable_code();
  }
}

// An AND starts at 2: the first return prints a comma and leaves 1, the second prints none. An ITE
// starts at 3 and so gets two commas.
void dv_back(Rbc_t v, void* data, int) {
  auto st = static_cast<GraphState*>(data);
  // A comma between consecutive children.
  if (rbc_get_int(v) > 1) {
    std::fprintf(st->file, ",");
    rbc_set_int(v, rbc_get_int(v) - 1);
  }
}

// Closes the child list, then the n and l terms of the vertex and the e and l terms of its edge,
// all opened in dv_set.
void dv_last(Rbc_t, void* data, int) { std::fprintf(static_cast<GraphState*>(data)->file, "]))))"); }

// ---- GDL ----

int gdl_set(Rbc_t v, void* data, int) {
  auto st = static_cast<GraphState*>(data);
  ++st->edges;
  if (const char* name = vertex_name(v)) {
    if (st->source != nullptr) {
      std::fprintf(st->file, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", st->source, name);
    }
    return 1;
  }
  const char* name = name_vertex(st, v);
  if (st->source != nullptr) {
    std::fprintf(st->file, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", st->source, name);
  }
  std::fprintf(st->file, "    node: { title: \"%s\" }\n", name);
  if (v->kind == RBCVAR) return 1;
  // Children met next hang from this gate. A variable has returned before this line and left the
  // source with its parent.
  st->source = name;
  return 0;
}

// When a child gate is done the source still names that child, so it goes back to the parent v
// before the next sibling is met.
void gdl_back(Rbc_t v, void* data, int) { static_cast<GraphState*>(data)->source = vertex_name(v); }

void gdl_nothing(Rbc_t, void*, int) {}

// ---- s-expression and model language ----

struct TextState {
  std::FILE* file;
};

// Answering -1 enters a vertex at each occurrence, so a shared subcircuit is written out in full
// every time and the text can be far larger than the circuit.
int tree_set(Rbc_t, void*, int) { return -1; }

void sx_first(Rbc_t v, void* data, int sign) {
  std::FILE* f = static_cast<TextState*>(data)->file;
  if (sign) std::fprintf(f, "(NOT ");
  switch (v->kind) {
    case RBCVAR:
      std::fprintf(f, "X%d", rbc_var_index(v));
      break;
    case RBCITE:
      std::fprintf(f, "(ITE ");
      break;
    case RBCIFF:
      std::fprintf(f, "(IFF ");
      break;
    case RBCAND:
      std::fprintf(f, "(AND ");
      break;
    case RBCTOP:
      std::fprintf(f, "TRUE");
      break;
    default:
      break;
  }
  // Reset on each entry, as a shared vertex is entered again. One counter per vertex is enough
  // because a circuit has no cycles: a vertex is not entered again while still open.
  rbc_set_int(v, 0);
}

void sx_back(Rbc_t v, void* data, int) {
  // One blank between consecutive children.
  const int done = rbc_get_int(v) + 1;
  rbc_set_int(v, done);
  if (done < rbc_num_children(v)) std::fprintf(static_cast<TextState*>(data)->file, " ");
}

// The gate's bracket closes before that of the negation: !(x0 & x1) comes out as (NOT (AND X0
// X1)).
void sx_last(Rbc_t v, void* data, int sign) {
  std::FILE* f = static_cast<TextState*>(data)->file;
  if (rbc_num_children(v) > 0) std::fprintf(f, ")");
  if (sign) std::fprintf(f, ")");
}

void duz_first(Rbc_t v, void* data, int sign) {
  std::FILE* f = static_cast<TextState*>(data)->file;
  if (sign) std::fprintf(f, "(!");
  switch (v->kind) {
    case RBCVAR:
      std::fprintf(f, "X%d", rbc_var_index(v));
      break;
    case RBCTOP:
      std::fprintf(f, " TRUE ");
      break;
    case RBCAND:
    case RBCIFF:
    case RBCITE:
      std::fprintf(f, "(");
      break;
    default:
      break;
  }
  rbc_set_int(v, 1);
}

// The scratch integer is a small state: 1 until the first child returns, 0 after it, and -1 once
// an ITE has printed its colon. An ITE over x0, x1 and x2 gives (X0 ? X1 : X2).
void duz_back(Rbc_t v, void* data, int) {
  std::FILE* f = static_cast<TextState*>(data)->file;
  if (rbc_get_int(v) == 1) {
    switch (v->kind) {
      case RBCAND:
        std::fprintf(f, " & ");
        break;
      case RBCIFF:
        std::fprintf(f, " <->");
        break;
      case RBCITE:
        std::fprintf(f, " ? ");
        break;
      default:
        break;
    }
    rbc_set_int(v, 0);
  } else if (rbc_get_int(v) == 0 && v->kind == RBCITE) {
    std::fprintf(f, " : ");
    rbc_set_int(v, -1);
  }
}

void duz_last(Rbc_t v, void* data, int sign) {
  std::FILE* f = static_cast<TextState*>(data)->file;
  if (rbc_num_children(v) > 0) std::fprintf(f, ")");
  if (sign) std::fprintf(f, ")");
}

}  // namespace

void Rbc_OutputDaVinci(RbcManager_ptr m, RbcEdge f, std::FILE* file) {
  GraphState st;
  st.file = file;
  std::fprintf(file, "[ ");
  std::fprintf(file, "l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ");
  // Needed before the traversal, as a leftover data word would be taken for a vertex name.
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {dv_set, dv_first, dv_back, dv_last};
  Rbc_Dfs(f, &fns, &st, m);
  std::fprintf(file, "])) ]");
  // The slots point at strings that free_names is about to delete, so they are cleared first.
  Rbc_Dfs_clean(f, m);
  free_names(st);
}

void Rbc_OutputGdl(RbcManager_ptr m, RbcEdge f, std::FILE* file) {
  GraphState st;
  st.file = file;
  std::fprintf(file, "graph: {\n");
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {gdl_set, gdl_nothing, gdl_back, gdl_nothing};
  Rbc_Dfs(f, &fns, &st, m);
  std::fprintf(file, "}");
  Rbc_Dfs_clean(f, m);
  free_names(st);
}

void Rbc_OutputSexpr(RbcManager_ptr m, RbcEdge f, std::FILE* file) {
  TextState st{file};
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {tree_set, sx_first, sx_back, sx_last};
  Rbc_Dfs(f, &fns, &st, m);
}

void Rbc_Output_print_in_duz_format(RbcManager_ptr m, RbcEdge f, std::FILE* file) {
  TextState st{file};
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {tree_set, duz_first, duz_back, duz_last};
  Rbc_Dfs(f, &fns, &st, m);
}
