// Twin names and tags, the line helpers of the diagnosability readers, and
// the structure dump of error reports.
#include "safety/core/diag/diagUtils.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

namespace {

// An atom keeps its interned string in the left part, hence the cast from node to string. A null
// string is passed on as nullptr, which callers test before reading the text.
const char* utils_atom_text(node_ptr atom) {
  string_ptr s = reinterpret_cast<string_ptr>(car(atom));
  return s != nullptr ? UStringMgr_get_string_text(s) : nullptr;
}

// The kinds whose left part continues a name towards its first component.
bool is_name_spine(node_ptr n) {
  const int kind = node_get_type(n);
  return kind == DOT || kind == ARRAY || kind == BIT;
}

bool is_number_kind(int kind) {
  return kind == NUMBER || kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD || kind == NUMBER_FRAC ||
         kind == NUMBER_REAL || kind == NUMBER_EXP;
}

// Empty text is refused at the first test, since its terminator is neither a letter nor "_", so
// the loop never starts beyond the end. The casts to unsigned char are needed because the ctype
// functions are undefined for negative char values.
bool plain_identifier(const char* text) {
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (!std::isalpha(first) && first != '_') return false;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '_' && c != '$' && c != '#' && c != '-') return false;
  }
  return true;
}

bool quoted_identifier(const char* text) {
  const std::size_t n = std::strlen(text);
  // The length test must come first: it stops a single quote from serving as both ends and keeps n
  // - 2 below from wrapping around.
  if (n < 2 || text[0] != '"' || text[n - 1] != '"') return false;
  return std::memchr(text + 1, '"', n - 2) == nullptr;
}

void print_indent(StreamMgr_ptr streams, int indent) {
  for (int i = 0; i < indent / 2; ++i) StreamMgr_print_output(streams, ". ");
}

}  // namespace

node_ptr build_dot_name_from_string(MarvoEnv_ptr env, const char* text) {
  const std::size_t n = std::strlen(text);
  if (n > DIAG_MAX_LINE_LENGTH) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr name = Nil;
  std::string piece;
  // Runs one step past the last character so that the end of the text closes a component just as a
  // "." does. Two adjacent dots, as in "a..b", intern an empty component, which the validity check
  // afterwards refuses; empty text fails the same way.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] != '.') {
      piece.push_back(text[i]);
      continue;
    }
    // A "." at the very end closes the last component without opening one.
    if (i == n && n > 0 && text[n - 1] == '.') break;
    name = NodeMgr_find_node(nodes, DOT, name, sym_intern(env, piece.c_str()));
    piece.clear();
  }
  if (!dot_name_is_valid(name)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "\nError: Built an invalid dot-name.\n");
    print_type_structure(env, name, 0);
    return Nil;
  }
  return name;
}

bool dot_name_is_valid(node_ptr name) {
  if (name == Nil) return false;
  // Only one outer selection is looked through and its index is not checked here. A name with two,
  // such as x[1][2], still shows an ARRAY underneath and is refused by the next test.
  if (node_get_type(name) == BIT || node_get_type(name) == ARRAY) name = car(name);
  if (name == Nil || node_get_type(name) != DOT) return false;
  for (node_ptr n = name; n != Nil; n = car(n)) {
    if (node_get_type(n) != DOT) return false;
    if (!atom_name_is_valid(cdr(n))) return false;
    // A non-Nil left part means this is not the first component, so twin_L.x passes and x.twin_L
    // does not.
    if (car(n) != Nil && is_twin_tag(cdr(n))) return false;
  }
  return true;
}

bool atom_name_is_valid(node_ptr node) {
  if (node == Nil || node_get_type(node) != ATOM || cdr(node) != Nil) return false;
  const char* text = utils_atom_text(node);
  if (text == nullptr || *text == '\0') return false;
  return plain_identifier(text) || quoted_identifier(text);
}

bool is_twin_tag(node_ptr node) {
  // The validity check also guarantees a non-null text for the comparisons below.
  if (!atom_name_is_valid(node)) return false;
  const char* text = utils_atom_text(node);
  return std::strcmp(text, DIAG_TWIN_L) == 0 || std::strcmp(text, DIAG_TWIN_R) == 0;
}

// Returns the tag node itself, not a copy of its text, which lets names_are_twins compare two tags
// by pointer.
node_ptr get_twin_tag(node_ptr name) {
  for (node_ptr n = name; n != Nil;) {
    if (node_get_type(n) == ATOM) return is_twin_tag(n) ? n : Nil;
    if (!is_name_spine(n)) return Nil;
    // A bit selection's right part is its number, not a node.
    if (node_get_type(n) != BIT && cdr(n) != Nil && is_twin_tag(cdr(n))) return cdr(n);
    n = car(n);
  }
  return Nil;
}

// With tag twin_L, the name a.b becomes DOT(DOT(DOT(Nil, twin_L), a), b), and a bare atom a
// becomes DOT(DOT(Nil, twin_L), a). No check is made for a tag already present: it would stay
// behind the new one.
node_ptr attach_twin_tag(NodeMgr_ptr nodes, node_ptr name, node_ptr tag) {
  // The spine down to the first component, rebuilt from there outwards:
  // names may be long chains, so no recursion.
  std::vector<node_ptr> spine;
  node_ptr n = name;
  while (n != Nil && node_get_type(n) != ATOM && !node_is_leaf(n)) {
    spine.push_back(n);
    n = car(n);
  }
  node_ptr inner = NodeMgr_find_node(nodes, DOT, Nil, tag);
  if (n != Nil) inner = NodeMgr_find_node(nodes, DOT, inner, n);
  for (std::size_t i = spine.size(); i-- > 0;) {
    // Each node keeps its kind and right part, so array indices and bit numbers survive; only the
    // left part is replaced.
    inner = NodeMgr_find_node(nodes, node_get_type(spine[i]), inner, cdr(spine[i]));
  }
  return inner;
}

node_ptr strip_twin_tag(NodeMgr_ptr nodes, node_ptr name) {
  if (get_twin_tag(name) == Nil) return name;
  return strip_twin_tag_rec(nodes, name);
}

// For twin_L.a.b the spine holds the nodes of b, a and twin_L, outermost first, so tagged is 2.
// Rebuilding starts from the Nil left of the tag and wraps a, then b, around it, giving
// DOT(DOT(Nil, a), b).
node_ptr strip_twin_tag_rec(NodeMgr_ptr nodes, node_ptr name) {
  std::vector<node_ptr> spine;
  std::size_t tagged = 0;
  bool found = false;
  for (node_ptr n = name; n != Nil && is_name_spine(n); n = car(n)) {
    spine.push_back(n);
    if (node_get_type(n) != BIT && cdr(n) != Nil && is_twin_tag(cdr(n))) {
      tagged = spine.size() - 1;
      found = true;
      break;
    }
  }
  // A bare tag atom is no name once the tag is gone.
  if (!found) return name != Nil && node_get_type(name) == ATOM && is_twin_tag(name) ? Nil : name;
  // The node holding the tag drops out: what it stood on takes its place.
  node_ptr inner = car(spine[tagged]);
  for (std::size_t i = tagged; i-- > 0;) {
    inner = NodeMgr_find_node(nodes, node_get_type(spine[i]), inner, cdr(spine[i]));
  }
  // Reached with an atom only when the outermost node held the tag and stood directly on that
  // atom. Wrapping it keeps the result a DOT chain.
  if (inner != Nil && node_get_type(inner) == ATOM) inner = NodeMgr_find_node(nodes, DOT, Nil, inner);
  return inner;
}

// With ignore_tags set, x matches twin_L.x, and twin_L.x matches itself. Without it, an untagged
// name or two names from the same copy are rejected before anything is stripped.
bool names_are_twins(MarvoEnv_ptr env, node_ptr a, node_ptr b, bool ignore_tags) {
  if (a == Nil || b == Nil) return false;
  if (!ignore_tags) {
    node_ptr ta = get_twin_tag(a);
    node_ptr tb = get_twin_tag(b);
    if (ta == Nil || tb == Nil || ta == tb) return false;
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  return sym_names_are_equal(env, strip_twin_tag(nodes, a), strip_twin_tag(nodes, b));
}

bool symbols_are_twins(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr a, node_ptr b) {
  if (!names_are_twins(env, a, b, false)) return false;
  const bool define_a = SymbTable_is_symbol_define(st, a);
  const bool define_b = SymbTable_is_symbol_define(st, b);
  if (define_a || define_b) {
    // Bodies are compared as nodes by pointer, not walked. A define paired with a variable is
    // never a twin.
    return define_a && define_b && SymbTable_get_define_body(st, a) == SymbTable_get_define_body(st, b);
  }
  if (!SymbTable_is_symbol_var(st, a) || !SymbTable_is_symbol_var(st, b)) return false;
  return SymbType_equals(SymbTable_get_var_type(st, a), SymbTable_get_var_type(st, b));
}

bool assign_ids_are_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  if (a == Nil || b == Nil) return a == b;
  // Kinds must agree before names are looked at, so x, init(x) and next(x) are three different
  // targets.
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case SMALLINIT:
    case NEXT:
      return sym_names_are_equal(env, car(a), car(b));
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return sym_names_are_equal(env, a, b);
    default:
      // Any other kind is a fatal error, so callers must pass assignment targets only.
      error_unreachable_code();
  }
}

// Works in place: the result points into the given buffer and lives no longer than it. Leading
// blanks are skipped first, so an all-blank text ends up empty with n at 0.
char* trim(char* text) {
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  std::size_t n = std::strlen(text);
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  text[n] = '\0';
  return text;
}

void strip_comments(char* text) {
  char* comment = std::strstr(text, "--");
  if (comment != nullptr) *comment = '\0';
}

void print_node_type(MarvoEnv_ptr env, node_ptr node) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const int kind = node_get_type(node);
  const char* name = nullptr;
  switch (kind) {
    case TRANS:
      name = "TRANS";
      break;
    case INVAR:
      name = "INVAR";
      break;
    case FAILURE:
      name = "FAILURE";
      break;
    case CONS:
      name = "CONS";
      break;
    case EQDEF:
      name = "EQDEF";
      break;
    case FALSE:
      name = "FALSE";
      break;
    case TRUE:
      name = "TRUE";
      break;
    case CASE:
      name = "CASE";
      break;
    case COLON:
      name = "COLON";
      break;
    case ATOM:
      name = "ATOM";
      break;
    case IMPLIES:
      name = "IMPLIES";
      break;
    case IFF:
      name = "IFF";
      break;
    case OR:
      name = "OR";
      break;
    case AND:
      name = "AND";
      break;
    case NOT:
      name = "NOT";
      break;
    case EQUAL:
      name = "EQUAL";
      break;
    case LT:
      name = "LT";
      break;
    case GT:
      name = "GT";
      break;
    case NEXT:
      name = "NEXT";
      break;
    case SMALLINIT:
      name = "SMALLINIT";
      break;
    case DOT:
      name = "DOT";
      break;
    case BIT:
      name = "BIT";
      break;
    default:
      // All number kinds share one name; any other kind not listed is printed as its numeric
      // value.
      if (is_number_kind(kind)) name = "NUMBER";
      break;
  }
  if (name != nullptr) {
    StreamMgr_print_output(streams, "%s", name);
  } else {
    StreamMgr_print_output(streams, "%d", kind);
  }
}

void print_type_structure(MarvoEnv_ptr env, node_ptr node, int indent) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  print_indent(streams, indent);
  // Bounds the recursion. Starting from indent 0, levels at 0 to 64 are printed and a child at 66,
  // even a Nil one, gives only this marker.
  if (indent > 64) {
    StreamMgr_print_output(streams, "[indent > 64]\n");
    return;
  }
  if (node == Nil) {
    StreamMgr_print_output(streams, "Nil\n");
    return;
  }
  const int kind = node_get_type(node);
  if (kind == ATOM) {
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "ATOM (%N)\n", node);
    return;
  }
  // The right part of a BIT is an integer stored in the pointer, so it is printed here and must
  // not be followed as a node.
  if (kind == BIT) {
    StreamMgr_print_output(streams, "BIT (%d)\n", NODE_TO_INT(cdr(node)));
    print_type_structure(env, car(node), indent + 2);
    return;
  }
  print_node_type(env, node);
  StreamMgr_print_output(streams, "\n");
  if (kind == FAILURE || is_number_kind(kind)) return;
  print_type_structure(env, car(node), indent + 2);
  print_type_structure(env, cdr(node), indent + 2);
}

int get_cons_list_length(node_ptr list) {
  int n = 0;
  for (node_ptr l = list; l != Nil; l = cdr(l)) ++n;
  return n;
}

namespace {

enum LineStatus { LINE_OK, LINE_END, LINE_TOO_LONG, LINE_READ_ERROR };

// The next line of file into line, without its newline.
LineStatus read_line(std::FILE* file, std::string& line) {
  line.clear();
  // Tells a blank line from the end of the file: a lone newline gives LINE_OK with an empty line,
  // while reading nothing gives LINE_END. A last line without a newline still counts.
  bool any = false;
  bool too_long = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') {
      // The newline counts towards the length.
      if (line.size() + 1 > DIAG_MAX_LINE_LENGTH) too_long = true;
      break;
    }
    // Excess characters are read but not stored, which bounds memory and moves the file on to the
    // next line. With a newline, 65535 characters still fit; a last line without one may have
    // 65536.
    if (line.size() >= DIAG_MAX_LINE_LENGTH) {
      too_long = true;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  // Tested first because fgetc returns EOF for errors too; otherwise a partly read line would pass
  // as complete.
  if (std::ferror(file)) return LINE_READ_ERROR;
  if (too_long) return LINE_TOO_LONG;
  return any ? LINE_OK : LINE_END;
}

}  // namespace

DiagLinesStatus diag_for_each_line(std::FILE* file, int* number,
                                   const std::function<bool(char* text, int number)>& item) {
  std::string line;
  *number = 0;
  while (true) {
    const LineStatus status = read_line(file, line);
    // Returns before counting, so a file of three lines leaves *number at 3 and an empty file at
    // 0. An overlong or unreadable line is counted first, so *number points at it.
    if (status == LINE_END) return DIAG_LINES_DONE;
    ++*number;
    if (status == LINE_READ_ERROR) return DIAG_LINES_READ_ERROR;
    if (status == LINE_TOO_LONG) return DIAG_LINES_TOO_LONG;
    // Comments are cut before trimming, so that "x -- note" becomes "x " and then "x". Both edit
    // the string's own buffer, which the next read reuses: item must copy any text it wants to
    // keep.
    strip_comments(line.data());
    char* text = trim(line.data());
    if (*text != '\0' && !item(text, *number)) return DIAG_LINES_STOPPED;
  }
}
