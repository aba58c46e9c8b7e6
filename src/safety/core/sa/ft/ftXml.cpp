// The fault-tree XML writer: a "fault-tree" document of nested gate and
// event elements, written as formatted text.
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/utils/fatal.h"
#include "safety/core/sa/ft/ftOutput.h"

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence of a character that XML allows
// at text, or 0 when the bytes there are not one.
int xml_char_length(const unsigned char* s) {
  const unsigned char b = s[0];
  if (b >= 0xC2 && b <= 0xDF) return continuation(s[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!continuation(s[1]) || !continuation(s[2])) return 0;
    if (b == 0xE0 && s[1] < 0xA0) return 0;                   // overlong
    if (b == 0xED && s[1] > 0x9F) return 0;                   // UTF-16 surrogates
    if (b == 0xEF && s[1] == 0xBF && s[2] >= 0xBE) return 0;  // U+FFFE and U+FFFF
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!continuation(s[1]) || !continuation(s[2]) || !continuation(s[3])) return 0;
    if (b == 0xF0 && s[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && s[1] > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// An attribute value: markup characters as entities, tab and line breaks as
// character references (so a reader keeps them), and the bytes XML cannot
// carry at all (other control bytes, broken UTF-8) as "?".
void put_escaped(std::FILE* file, const std::string& text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str());
  while (*s != 0) {
    const unsigned char b = *s;
    if (b < 0x80) {
      switch (b) {
        case '\t':
        case '\n':
        case '\r':
          std::fprintf(file, "&#%d;", b);
          break;
        case '"':
          std::fputs("&quot;", file);
          break;
        case '&':
          std::fputs("&amp;", file);
          break;
        case '<':
          std::fputs("&lt;", file);
          break;
        case '>':
          std::fputs("&gt;", file);
          break;
        default:
          std::fputc(b < 0x20 ? '?' : b, file);
      }
      ++s;
      continue;
    }
    const int length = xml_char_length(s);
    if (length == 0) {
      std::fputc('?', file);
      ++s;
    } else {
      std::fwrite(s, 1, length, file);
      s += length;
    }
  }
}

void put_indent(std::FILE* file, int level) {
  if (level < 0) return;
  std::fprintf(file, "%*s", 2 * (level + 1), "");
}

void put_probability(std::FILE* file, double prob) {
  if (prob == -1.0) {
    std::fputs(" probability=\"NA\"", file);
  } else {
    std::fprintf(file, " probability=\"%.2e\"", prob);
  }
}

}  // namespace

void ft_element2xml(std::FILE* file, FaultTree_ptr node, int level, bool with_prob) {
  put_indent(file, level);
  if (node->type == FT_TYPE_BASIC) {
    std::fputs("<event name=\"", file);
    put_escaped(file, node->name);
    std::fputs("\" description=\"", file);
    put_escaped(file, node->desc);
    std::fputc('"', file);
    if (with_prob) put_probability(file, node->prob);
    std::fputs("/>\n", file);
    return;
  }
  std::fprintf(file, "<gate type=\"%s\" name=\"", ft_type2string(node->env, node->type));
  put_escaped(file, node->name);
  std::fputs("\" description=\"", file);
  put_escaped(file, node->desc);
  std::fputc('"', file);
  if (with_prob) put_probability(file, node->prob);
  std::fprintf(file, " page=\"%s\">\n", node->page == FT_PAGE_OWN ? "On" : "Off");
  if (node->children != nullptr) {
    const int size = ft_list_get_size(node->children);
    for (int i = 0; i < size; ++i) ft_element2xml(file, ft_list_get(node->children, i), level + 1, with_prob);
  }
  put_indent(file, level);
  std::fputs("</gate>\n", file);
}

void ft_check_node_types(FaultTree_ptr root) {
  std::unordered_set<FaultTree_ptr> seen{root};
  std::vector<FaultTree_ptr> work{root};
  while (!work.empty()) {
    FaultTree_ptr node = work.back();
    work.pop_back();
    if (node->type < FT_TYPE_BASIC || node->type > FT_TYPE_NULL) error_unreachable_code();
    if (node->type == FT_TYPE_BASIC || node->children == nullptr) continue;
    const int size = ft_list_get_size(node->children);
    for (int i = 0; i < size; ++i) {
      FaultTree_ptr child = ft_list_get(node->children, i);
      if (seen.insert(child).second) work.push_back(child);
    }
  }
}

namespace {

// The document of one tree, or of several, between its first and last line.
void write_tree_document(std::FILE* file, FaultTree_ptr tree, bool with_prob) {
  std::fputs("<fault-tree>\n", file);
  if (tree != nullptr) ft_element2xml(file, tree, 1, with_prob);
  std::fputs("</fault-tree>\n", file);
}

void write_trees_document(std::FILE* file, const std::vector<FaultTree_ptr>& trees, bool with_prob) {
  std::fputs("<fault-trees>\n", file);
  for (FaultTree_ptr tree : trees) {
    std::fputs("  <fault-tree>\n", file);
    ft_element2xml(file, tree, 2, with_prob);
    std::fputs("  </fault-tree>\n", file);
  }
  std::fputs("</fault-trees>\n", file);
}

// Writes the document to name with `body`. 0 when the file was written and
// closed.
template <typename Body>
int ft_write_document(const char* name, bool replace, Body body) {
  std::FILE* file = ft_open_output_file(name, replace);
  if (file == nullptr) return -1;
  body(file);
  // A full disk shows at the latest when the buffer is flushed by the close.
  const bool written = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 0 : -1;
}

}  // namespace

int fault_tree2xml(const char* prefix, FaultTree_ptr tree, bool with_prob, const char* path, bool replace) {
  char name[FT_FILE_NAME_BUFFER];
  if (path != nullptr) {
    SNPRINTF_CHECK(std::snprintf(name, sizeof(name), "%s", path), sizeof(name));
  } else {
    SNPRINTF_CHECK(std::snprintf(name, sizeof(name), "%sft.xml", prefix != nullptr ? prefix : ""), sizeof(name));
  }
  if (tree != nullptr) ft_check_node_types(tree);
  return ft_write_document(name, replace, [&](std::FILE* file) { write_tree_document(file, tree, with_prob); });
}

int fault_trees2xml(const std::vector<FaultTree_ptr>& trees, bool with_prob, const char* path, bool replace) {
  char name[FT_FILE_NAME_BUFFER];
  SNPRINTF_CHECK(std::snprintf(name, sizeof(name), "%s", path), sizeof(name));
  for (FaultTree_ptr tree : trees) ft_check_node_types(tree);
  return ft_write_document(name, replace, [&](std::FILE* file) { write_trees_document(file, trees, with_prob); });
}

int fault_trees2xml_stream(const std::vector<FaultTree_ptr>& trees, bool with_prob, std::FILE* file) {
  for (FaultTree_ptr tree : trees) ft_check_node_types(tree);
  if (trees.size() == 1) {
    write_tree_document(file, trees.front(), with_prob);
  } else {
    write_trees_document(file, trees, with_prob);
  }
  return std::fflush(file) == 0 && std::ferror(file) == 0 ? 0 : -1;
}
