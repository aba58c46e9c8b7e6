// Export of decision diagrams as dot graphs, BLIF networks, daVinci terms,
// DDcal scripts and factored boolean forms.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

namespace {

using Names = const char* const*;

// The output stream; after the first failed write nothing more is written
// and the dump reports failure.
class Out {
 public:
  explicit Out(std::FILE* fp) : fp_(fp) {}
  bool ok() const { return ok_; }
  bool raw(const std::string& s) {
    if (ok_ && !s.empty() && std::fwrite(s.data(), 1, s.size(), fp_) != s.size()) ok_ = false;
    return ok_;
  }
  bool put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok_) return false;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(fp_, format, args) < 0) ok_ = false;
    va_end(args);
    return ok_;
  }

 private:
  std::FILE* fp_;
  bool ok_ = true;
};

// Text inside a double-quoted dot or daVinci string.
std::string quoted(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '"':
        r += "\\\"";
        break;
      case '\\':
        r += "\\\\";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\r':
        r += "\\r";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// A name that must stay one token in BLIF, DDcal and factored forms.
std::string token(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  if (s.empty()) return "\\00";
  std::string r;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                std::strchr("_.[]<>$:", c) != nullptr;
    if (safe) {
      r += c;
    } else {
      r += '\\';
      r += hex[u >> 4];
      r += hex[u & 15];
    }
  }
  return r;
}

const char* nameOf(Names names, int i) { return names != nullptr ? names[i] : nullptr; }

// The text the manager's printer gives a leaf value.
bool leafText(BdxManager* dd, BdxValue value, std::string* text) {
  if (value == BDX_UNDEFINED_VALUE) {  // no expression: never handed to the printer
    *text = "undefined";
    return true;
  }
  if (dd->printLeaf == nullptr) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(value));
    *text = buf;
    return true;
  }
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* mem = open_memstream(&buf, &len);
  if (mem == nullptr) return false;
  dd->printLeaf(dd, mem, value, dd->env);
  bool closed = std::fclose(mem) == 0;
  if (closed && buf != nullptr) text->assign(buf, len);
  std::free(buf);
  return closed;
}

unsigned long nodeId(const DiagramNode* n, std::uintptr_t mask) {
  return static_cast<unsigned long>((bdxWord(n) & mask) / sizeof(DiagramNode));
}

// Owns a visited set and an optional generator until the dump ends.
struct Visited {
  StHashTable* table = st_init_table(st_ptrcmp, st_ptrhash);
  ~Visited() {
    if (table != nullptr) st_free_table(table);
  }
  bool has(DiagramNode* f) { return st_is_member(table, f) != 0; }
  bool add(DiagramNode* f) { return st_insert(table, f, nullptr) != ST_OUT_OF_MEM; }
};

bool collect(Visited& visited, int n, DiagramNode** f) {
  if (visited.table == nullptr) return false;
  for (int i = 0; i < n; i++) {
    if (bdxCollectNodes(Bdx_Regular(f[i]), visited.table) != 1) return false;
  }
  return true;
}

// Drops the address digits every collected node shares with root 0.
bool addressMask(Visited& visited, DiagramNode* root, std::uintptr_t* mask) {
  std::uintptr_t base = bdxWord(Bdx_Regular(root));
  std::uintptr_t diff = 0;
  StGenerator* gen = st_init_gen(visited.table);
  if (gen == nullptr) return false;
  void* key;
  while (st_gen(gen, &key, nullptr)) diff |= bdxWord(key) ^ base;
  st_free_gen(gen);
  for (std::uintptr_t m = 0; m <= 0xfffffff; m = (m << 4) | 0xf) {
    if (diff <= m) {
      *mask = m;
      return true;
    }
  }
  *mask = ~std::uintptr_t(0);
  return true;
}

// One flag per variable index: whether it is in the support of the roots.
struct Support {
  int* marks = nullptr;
  ~Support() { MMfree(marks); }
  bool build(BdxManager* dd, int n, DiagramNode** f) {
    std::size_t count = static_cast<std::size_t>(dd->size > 0 ? dd->size : 1);
    marks = static_cast<int*>(MMalloc(sizeof(int) * count));
    if (marks == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return false;
    }
    std::memset(marks, 0, sizeof(int) * count);
    DiagramNode* cube = Bdx_VectorSupport(dd, f, n);
    if (cube == nullptr) return false;
    Bdx_Ref(cube);
    for (DiagramNode* s = Bdx_Regular(cube); !bdxIsConstant(s); s = Bdx_Regular(s->T)) marks[s->index] = 1;
    Bdx_RecursiveDeref(dd, cube);
    return true;
  }
  bool has(int index) const { return marks[index] != 0; }
};

// Dot name of a level's variable, with the index when there is no name.
void dotVarName(Out& out, Names inames, int index) {
  if (const char* name = nameOf(inames, index))
    out.put("\" %s \"", quoted(name).c_str());
  else
    out.put("\" %d \"", index);
}

void dotRootName(Out& out, Names onames, int i) {
  if (const char* name = nameOf(onames, i))
    out.put("\"  %s  \"", quoted(name).c_str());
  else
    out.put("\"F%d\"", i);
}

bool dotLeafLabels(BdxManager* dd, Out& out, Visited& visited, std::uintptr_t mask) {
  UniqueSubtable* st = &dd->constants;
  for (unsigned int j = 0; j < st->slots; j++) {
    for (DiagramNode* c = st->nodeList[j]; c != nullptr; c = c->next) {
      if (!visited.has(c)) continue;
      std::string label;
      if (!leafText(dd, c->value, &label)) return false;
      out.put("\"%lx\" [label = \"", nodeId(c, mask));
      out.raw(quoted(label));
      if (!out.put("\"];\n")) return false;
    }
  }
  return out.ok();
}

int daVinciNode(BdxManager* dd, Out& out, DiagramNode* f, Names inames, Visited& visited, std::uintptr_t mask) {
  if (f == nullptr) return 0;
  if (visited.has(f)) return out.put("r(\"%lx\")", nodeId(f, mask)) ? 1 : 0;
  if (!visited.add(f)) return 0;
  if (bdxIsConstant(f)) {
    std::string label;
    if (!leafText(dd, f->value, &label)) return 0;
    out.put("l(\"%lx\",n(\"constant\",[a(\"OBJECT\",\"", nodeId(f, mask));
    out.raw(quoted(label));
    return out.put("\")],[]))") ? 1 : 0;
  }
  int index = static_cast<int>(f->index);
  if (const char* name = nameOf(inames, index))
    out.put("l(\"%lx\",n(\"internal\",[a(\"OBJECT\",\"%s\"),", nodeId(f, mask), quoted(name).c_str());
  else
    out.put("l(\"%lx\",n(\"internal\",[a(\"OBJECT\",\"%d\"),", nodeId(f, mask), index);
  out.put("a(\"_GO\",\"ellipse\")],[e(\"then\",[a(\"EDGECOLOR\",\"blue\"),a(\"_DIR\",\"none\")],");
  if (!out.ok() || daVinciNode(dd, out, f->T, inames, visited, mask) == 0) return 0;
  out.put("),e(\"else\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],", Bdx_IsComplement(f->E) ? "red" : "green");
  if (!out.ok() || daVinciNode(dd, out, Bdx_Regular(f->E), inames, visited, mask) == 0) return 0;
  return out.put(")]))") ? 1 : 0;
}

std::string ddcalVar(Names inames, int index) {
  if (const char* name = nameOf(inames, index)) return token(name);
  return std::string("v").append(std::to_string(index));
}

int ddcalNode(BdxManager* dd, Out& out, DiagramNode* f, Names inames, Visited& visited, std::uintptr_t mask) {
  if (f == nullptr) return 0;
  if (visited.has(f)) return 1;
  if (!visited.add(f)) return 0;
  if (bdxIsConstant(f)) {
    if (f != dd->trueLeaf && f != dd->falseLeaf) return 0;
    std::string label;
    if (!leafText(dd, f->value, &label)) return 0;
    out.put("n%lx = ", nodeId(f, mask));
    out.raw(token(label));
    return out.put("\n") ? 1 : 0;
  }
  if (ddcalNode(dd, out, f->T, inames, visited, mask) == 0) return 0;
  if (ddcalNode(dd, out, Bdx_Regular(f->E), inames, visited, mask) == 0) return 0;
  std::string var = ddcalVar(inames, static_cast<int>(f->index));
  return out.put("n%lx = %s * n%lx + %s' * n%lx%s\n", nodeId(f, mask), var.c_str(), nodeId(f->T, mask), var.c_str(),
                 nodeId(Bdx_Regular(f->E), mask), Bdx_IsComplement(f->E) ? "'" : "")
             ? 1
             : 0;
}

std::string literal(Names inames, int index) {
  if (const char* name = nameOf(inames, index)) return token(name);
  return std::string("x").append(std::to_string(index));
}

int factoredNode(BdxManager* dd, Out& out, DiagramNode* f, Names inames) {
  if (f == nullptr || bdxIsConstant(f)) return 0;  // no expression for a leaf
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* T = f->T;
  DiagramNode* E = f->E;
  DiagramNode* Er = Bdx_Regular(E);
  std::string lit = literal(inames, static_cast<int>(f->index));
  if (T != dd->falseLeaf) {
    if (E != one) out.raw(lit);
    if (T != one) {
      out.put("%s(", E != one ? " * " : "");
      if (!out.ok() || factoredNode(dd, out, T, inames) == 0) return 0;
      out.put(")");
    }
    if (E == Bdx_Not(one) || E == dd->falseLeaf) return out.ok() ? 1 : 0;
    out.put(" + ");
  }
  if (T != one) out.put("!%s", lit.c_str());
  if (Er != one) {
    out.put("%s%s(", T != one ? " * " : "", Bdx_IsComplement(E) ? "!" : "");
    if (!out.ok() || factoredNode(dd, out, Er, inames) == 0) return 0;
    out.put(")");
  }
  return out.ok() ? 1 : 0;
}

int blifNode(BdxManager* dd, Out& out, DiagramNode* f, Names inames, Visited& visited) {
  if (f == nullptr) return 0;
  if (visited.has(f)) return 1;
  if (!visited.add(f)) return 0;
  const std::uintptr_t all = ~std::uintptr_t(0);
  if (bdxIsConstant(f)) {
    if (f == dd->trueLeaf) return out.put(".names %lx\n1\n", nodeId(f, all)) ? 1 : 0;
    if (f == dd->falseLeaf) return out.put(".names %lx\n", nodeId(f, all)) ? 1 : 0;
    return 0;
  }
  if (blifNode(dd, out, f->T, inames, visited) == 0) return 0;
  if (blifNode(dd, out, Bdx_Regular(f->E), inames, visited) == 0) return 0;
  int index = static_cast<int>(f->index);
  if (const char* name = nameOf(inames, index))
    out.put(".names %s", token(name).c_str());
  else
    out.put(".names %d", index);
  return out.put(Bdx_IsComplement(f->E) ? " %lx %lx %lx\n11- 1\n0-0 1\n" : " %lx %lx %lx\n11- 1\n0-1 1\n",
                 nodeId(f->T, all), nodeId(Bdx_Regular(f->E), all), nodeId(f, all))
             ? 1
             : 0;
}

std::string outName(Names onames, int i, const char* prefix) {
  if (const char* name = nameOf(onames, i)) return token(name);
  return std::string(prefix).append(std::to_string(i));
}

}  // namespace

int Bdx_DumpDot(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, std::FILE* fp) {
  if (n < 1) return 0;
  Support support;
  if (!support.build(dd, n, f)) return 0;
  Visited visited;
  if (!collect(visited, n, f)) return 0;
  std::uintptr_t mask;
  if (!addressMask(visited, f[0], &mask)) return 0;
  Out out(fp);

  out.put("digraph \"DD\" {\n");
  out.put("size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  out.put("{ node [shape = plaintext];\n");
  out.put("  edge [style = invis];\n");
  out.put("  \"CONST NODES\" [style = invis];\n");
  for (int level = 0; level < dd->size; level++) {
    int index = dd->invPerm[level];
    if (!support.has(index)) continue;
    dotVarName(out, inames, index);
    out.put(" -> ");
  }
  out.put("\"CONST NODES\"; \n}\n");

  out.put("{ rank = same; node [shape = box]; edge [style = invis];\n");
  for (int i = 0; i < n; i++) {
    dotRootName(out, onames, i);
    out.put(i == n - 1 ? "; }\n" : " -> ");
  }

  for (int level = 0; level < dd->size && out.ok(); level++) {
    int index = dd->invPerm[level];
    if (!support.has(index)) continue;
    out.put("{ rank = same; ");
    dotVarName(out, inames, index);
    out.put(";\n");
    UniqueSubtable* st = &dd->subtables[level];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* s = st->nodeList[j]; s != &dd->sentinel; s = s->next) {
        if (visited.has(s)) out.put("\"%lx\";\n", nodeId(s, mask));
      }
    }
    out.put("}\n");
  }

  out.put("{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  if (!dotLeafLabels(dd, out, visited, mask)) return 0;
  out.put("}\n}\n");

  for (int i = 0; i < n; i++) {
    dotRootName(out, onames, i);
    out.put(Bdx_IsComplement(f[i]) ? " -> \"%lx\" [style = dotted];\n" : " -> \"%lx\" [style = solid];\n",
            nodeId(Bdx_Regular(f[i]), mask));
  }

  for (int level = 0; level < dd->size && out.ok(); level++) {
    int index = dd->invPerm[level];
    if (!support.has(index)) continue;
    UniqueSubtable* st = &dd->subtables[level];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* s = st->nodeList[j]; s != &dd->sentinel; s = s->next) {
        if (!visited.has(s)) continue;
        out.put("\"%lx\" -> \"%lx\";\n", nodeId(s, mask), nodeId(s->T, mask));
        out.put(Bdx_IsComplement(s->E) ? "\"%lx\" -> \"%lx\" [style = dotted];\n"
                                       : "\"%lx\" -> \"%lx\" [style = dashed];\n",
                nodeId(s, mask), nodeId(Bdx_Regular(s->E), mask));
      }
    }
  }

  if (!dotLeafLabels(dd, out, visited, mask)) return 0;
  return out.put("}\n") ? 1 : 0;
}

int Bdx_DumpDaVinci(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, std::FILE* fp) {
  if (n < 1) return 0;
  std::uintptr_t mask;
  {
    Visited all;
    if (!collect(all, n, f) || !addressMask(all, f[0], &mask)) return 0;
  }
  Visited visited;
  if (visited.table == nullptr) return 0;
  Out out(fp);
  out.put("[");
  for (int i = 0; i < n; i++) {
    if (const char* name = nameOf(onames, i)) {
      std::string q = quoted(name);
      out.put("l(\"%s\",n(\"root\",[a(\"OBJECT\",\"%s\")],", q.c_str(), q.c_str());
    } else {
      out.put("l(\"f%d\",n(\"root\",[a(\"OBJECT\",\"f%d\")],", i, i);
    }
    out.put("[e(\"edge\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],", Bdx_IsComplement(f[i]) ? "red" : "blue");
    if (!out.ok() || daVinciNode(dd, out, Bdx_Regular(f[i]), inames, visited, mask) == 0) return 0;
    out.put(")]))%s", i == n - 1 ? "" : ",");
  }
  return out.put("]\n") ? 1 : 0;
}

int Bdx_DumpDDcal(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, std::FILE* fp) {
  if (n < 1) return 0;
  std::uintptr_t mask;
  {
    Visited all;
    if (!collect(all, n, f) || !addressMask(all, f[0], &mask)) return 0;
  }
  Out out(fp);
  {
    Support support;
    if (!support.build(dd, n, f)) return 0;
    for (int level = 0; level < dd->size; level++) {
      int index = dd->invPerm[level];
      if (support.has(index)) out.raw(ddcalVar(inames, index));
      out.put(level == dd->size - 1 ? "\n" : " * ");
    }
  }
  Visited visited;
  if (visited.table == nullptr) return 0;
  for (int i = 0; i < n; i++) {
    if (!out.ok() || ddcalNode(dd, out, Bdx_Regular(f[i]), inames, visited, mask) == 0) return 0;
    out.put("%s = n%lx%s\n", outName(onames, i, "f").c_str(), nodeId(Bdx_Regular(f[i]), mask),
            Bdx_IsComplement(f[i]) ? "'" : "");
  }
  out.put("[");
  for (int i = 0; i < n; i++) out.put("%s%s", outName(onames, i, "f").c_str(), i == n - 1 ? "" : " ");
  return out.put("]\n") ? 1 : 0;
}

int Bdx_DumpFactoredForm(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, std::FILE* fp) {
  Out out(fp);
  DiagramNode* one = dd->trueLeaf;
  for (int i = 0; i < n; i++) {
    out.put("%s = ", outName(onames, i, "f").c_str());
    if (f[i] == one) {
      out.put("CONST1");
    } else if (f[i] == Bdx_Not(one) || f[i] == dd->falseLeaf) {
      out.put("CONST0");
    } else {
      bool c = Bdx_IsComplement(f[i]);
      out.put("%s", c ? "!(" : "");
      if (!out.ok() || factoredNode(dd, out, Bdx_Regular(f[i]), inames) == 0) return 0;
      out.put("%s", c ? ")" : "");
    }
    if (i != n - 1) out.put("\n");
  }
  return out.ok() ? 1 : 0;
}

int Bdx_DumpBlif(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, const char* mname, std::FILE* fp) {
  Out out(fp);
  {
    Support support;
    if (!support.build(dd, n, f)) return 0;
    out.put(".model %s\n.inputs", mname != nullptr ? token(mname).c_str() : "DD");
    for (int index = 0; index < dd->size; index++) {
      if (!support.has(index)) continue;
      if (const char* name = nameOf(inames, index))
        out.put(" %s", token(name).c_str());
      else
        out.put(" %d", index);
    }
  }
  out.put("\n.outputs");
  for (int i = 0; i < n; i++) out.put(" %s", outName(onames, i, "f").c_str());
  if (!out.put("\n")) return 0;
  if (Bdx_DumpBlifBody(dd, n, f, inames, onames, fp) == 0) return 0;
  return out.put(".end\n") ? 1 : 0;
}

int Bdx_DumpBlifBody(BdxManager* dd, int n, DiagramNode** f, Names inames, Names onames, std::FILE* fp) {
  Visited visited;
  if (visited.table == nullptr) return 0;
  Out out(fp);
  for (int i = 0; i < n; i++) {
    if (blifNode(dd, out, Bdx_Regular(f[i]), inames, visited) == 0) return 0;
  }
  const std::uintptr_t all = ~std::uintptr_t(0);
  for (int i = 0; i < n; i++) {
    out.put(".names %lx %s\n", nodeId(Bdx_Regular(f[i]), all), outName(onames, i, "f").c_str());
    out.put(Bdx_IsComplement(f[i]) ? "0 1\n" : "1 1\n");
  }
  return out.ok() ? 1 : 0;
}
