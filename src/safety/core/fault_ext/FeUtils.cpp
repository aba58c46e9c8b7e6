// Identifier and expression helpers, generated names, the wildcard matcher
// and instance selection of the fault extension.
#include "safety/core/fault_ext/FeUtils.h"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeShape.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/Triple.h"

namespace {

// The expression of a parsed string: the readers wrap it in the kind of the
// text read, and sometimes in an empty context.
node_ptr parsed_expression(MarvoEnv_ptr env, int status, node_ptr tree) {
  if (status != 0 || tree == Nil) return Nil;
  node_ptr expr = car(tree);
  if (expr != Nil && node_get_type(expr) == CONTEXT && car(expr) == Nil) expr = cdr(expr);
  if (expr == Nil) return Nil;
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), expr);
}

template <typename Reader>
node_ptr parse_with(MarvoEnv_ptr env, const char* text, Reader reader) {
  if (text == nullptr) return Nil;
  node_ptr tree = Nil;
  int status = 1;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = reader(env, text, &tree); });
  return parsed_expression(env, status, tree);
}

std::string printed(MarvoEnv_ptr env, node_ptr n) { return FeUtils_printed(env, n); }

}  // namespace

std::string FeUtils_printed(MarvoEnv_ptr env, node_ptr n) {
  if (n == Nil) return "";
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

std::string FeUtils_dots_to_hashes(std::string text) {
  for (char& c : text) {
    if (c == '.') c = '#';
  }
  return text;
}

std::string FeUtils_xml_escaped(const std::string& text) {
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
      case '\'':
        out += "&apos;";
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

node_ptr FeUtils_string_to_id_node(MarvoEnv_ptr env, const char* text) {
  return parse_with(env, text, Parser_ReadIdentifierExprFromString);
}

node_ptr FeUtils_ustring_to_id_node(MarvoEnv_ptr env, string_ptr text) {
  return FeUtils_string_to_id_node(env, UStringMgr_get_string_text(text));
}

node_ptr FeUtils_ustring_to_simp_expr(MarvoEnv_ptr env, string_ptr text) {
  return parse_with(env, UStringMgr_get_string_text(text), Parser_ReadSimpExprFromString);
}

node_ptr FeUtils_string_to_next_expr(MarvoEnv_ptr env, const char* text) {
  return parse_with(env, text, Parser_ReadNextExprFromString);
}

node_ptr FeUtils_lined_copy(MarvoEnv_ptr env, node_ptr expr, int line) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr left = car(expr);
  node_ptr right = cdr(expr);
  switch (Node_kind_shape(node_get_type(expr))) {
    case NodeShape::Unary:
      left = FeUtils_lined_copy(env, left, line);
      break;
    case NodeShape::Binary:
    case NodeShape::List:
    case NodeShape::Context:
      left = FeUtils_lined_copy(env, left, line);
      right = FeUtils_lined_copy(env, right, line);
      break;
    default:
      // Leaves keep their words (strings, numbers) as they are.
      break;
  }
  return NodeMgr_new_lined_node(nodes, node_get_type(expr), left, right, line);
}

node_ptr FeUtils_concat_id_nodes(MarvoEnv_ptr env, node_ptr a, node_ptr b, const char* separator) {
  const std::string joined = printed(env, a) + separator + printed(env, b);
  if (std::string(separator) == ".") return FeUtils_string_to_id_node(env, joined.c_str());
  return sym_intern(env, joined.c_str());
}

node_ptr FeUtils_prepend_string_to_id(MarvoEnv_ptr env, node_ptr id, const char* text) {
  return sym_intern(env, (std::string(text) + printed(env, id)).c_str());
}

node_ptr FeUtils_append_string_to_id(MarvoEnv_ptr env, node_ptr id, const char* text) {
  return sym_intern(env, (printed(env, id) + text).c_str());
}

void FeUtils_anonymize_fault_mode_preds(Olist_ptr preds, NodeAnonymizerBase_ptr anonymizer) {
  for (FMPredicate_ptr p : Olist_range<FMPredicate_ptr>(preds)) {
    FMPredicate_set_pred(p, NodeAnonymizerBase_map_expr(anonymizer, FMPredicate_get_pred(p)));
    if (FMPredicate_get_hvar(p) != Nil) {
      FMPredicate_set_hvar(p, NodeAnonymizerBase_map_expr(anonymizer, FMPredicate_get_hvar(p)));
    }
  }
}

node_ptr Fe_node_hrc_pair(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return NodeMgr_cons(nodes, a, b); }

// ---- Wildcards ---------------------------------------------------------------

namespace {

// One element of a compiled pattern: a star, or something that matches
// exactly one character.
struct GlobToken {
  enum Kind { STAR, ANY, CHAR, SET };
  explicit GlobToken(Kind k, unsigned char ch = 0) : kind(k), c(ch) {}
  Kind kind;
  unsigned char c;                                              // CHAR
  bool negated = false;                                         // SET
  std::vector<std::pair<unsigned char, unsigned char>> ranges;  // SET: inclusive ranges
  std::vector<int (*)(int)> classes;                            // SET: character classes
};

// The POSIX character classes of the C locale.
int (*class_named(const std::string& name))(int) {
  static const std::pair<const char*, int (*)(int)> table[] = {
      {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
      {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
      {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit}};
  for (auto [n, f] : table) {
    if (name == n) return f;
  }
  return nullptr;
}

// How a bracket expression ends: closed by "]", not closed (the "[" is then
// an ordinary character), or broken by a malformed "[." collating symbol,
// which makes the whole pattern match nothing (as the C library does).
enum class Bracket { CLOSED, OPEN, BROKEN };

// Reads a bracket expression starting after its "[".
Bracket read_bracket(const unsigned char* p, bool escapes, GlobToken& token, const unsigned char** end) {
  token.kind = GlobToken::SET;
  if (*p == '!' || *p == '^') {
    token.negated = true;
    ++p;
  }
  bool first = true;
  while (*p != '\0' && (first || *p != ']')) {
    first = false;
    unsigned char lo = *p;
    // "[:class:]", "[=c=]" and "[.c.]" inside the brackets; in the C locale
    // the last two name the single character c. A "[" that starts none of
    // them is an ordinary member, but a broken "[." spoils the pattern, as
    // in the C library.
    if (lo == '[' && p[1] == ':') {
      std::string name;
      const unsigned char* q = p + 2;
      while (*q >= 'a' && *q < 'z' && !(q[0] == ':' && q[1] == ']')) name += static_cast<char>(*q++);
      if (q[0] == ':' && q[1] == ']') {
        int (*cls)(int) = class_named(name);
        if (cls == nullptr) return Bracket::BROKEN;
        token.classes.push_back(cls);
        p = q + 2;
        continue;
      }
      // Not a class name: the "[" is an ordinary member.
    } else if (lo == '[' && p[1] == '=' && p[2] != '\0' && p[3] == '=' && p[4] == ']') {
      token.ranges.emplace_back(p[2], p[2]);
      p += 5;
      continue;
    } else if (lo == '[' && p[1] == '.') {
      if (p[2] == '\0' || p[3] != '.' || p[4] != ']') return Bracket::BROKEN;
      lo = p[2];
      p += 4;  // on the "]" of ".]", stepped over below
    } else if (lo == '\\' && escapes) {
      if (*++p == '\0') return Bracket::OPEN;
      lo = *p;
    }
    ++p;
    unsigned char hi = lo;
    if (*p == '-' && p[1] != ']') {
      ++p;
      if (*p == '\0') return Bracket::OPEN;
      hi = *p;
      if (hi == '[' && p[1] == '.') {
        if (p[2] == '\0' || p[3] != '.' || p[4] != ']') return Bracket::BROKEN;
        hi = p[2];
        p += 4;
      } else if (hi == '\\' && escapes) {
        if (*++p == '\0') return Bracket::OPEN;
        hi = *p;
      }
      ++p;
    }
    token.ranges.emplace_back(lo, hi);
  }
  if (*p != ']') return Bracket::OPEN;
  *end = p + 1;
  return Bracket::CLOSED;
}

// The tokens of a pattern; false when the pattern can match nothing.
bool compile_glob(const char* pattern, bool escapes, std::vector<GlobToken>& tokens) {
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  while (*p != '\0') {
    GlobToken token(GlobToken::CHAR);
    if (*p == '*') {
      // A run of stars matches what one star does.
      if (tokens.empty() || tokens.back().kind != GlobToken::STAR) tokens.emplace_back(GlobToken::STAR);
      ++p;
      continue;
    }
    if (*p == '?') {
      token.kind = GlobToken::ANY;
      ++p;
    } else if (*p == '[') {
      const unsigned char* end = nullptr;
      const Bracket kind = read_bracket(p + 1, escapes, token, &end);
      if (kind == Bracket::BROKEN) return false;
      if (kind == Bracket::CLOSED) {
        p = end;
      } else {
        token = GlobToken(GlobToken::CHAR, '[');
        ++p;
      }
    } else if (*p == '\\' && escapes) {
      // A "\" that ends the pattern quotes nothing and matches nothing.
      if (p[1] == '\0') return false;
      token.c = p[1];
      p += 2;
    } else {
      token.c = *p++;
    }
    tokens.push_back(token);
  }
  return true;
}

bool token_matches(const GlobToken& t, unsigned char c) {
  switch (t.kind) {
    case GlobToken::ANY:
      return true;
    case GlobToken::CHAR:
      return t.c == c;
    case GlobToken::SET: {
      bool in = false;
      for (auto [lo, hi] : t.ranges) in = in || (lo <= c && c <= hi);
      for (int (*cls)(int) : t.classes) in = in || cls(c) != 0;
      return in != t.negated;
    }
    case GlobToken::STAR:
      break;
  }
  return false;
}

}  // namespace

int Fe_portable_fnmatch(const char* pattern, const char* text, int flags) {
  if ((flags & ~(FE_FNM_PATHNAME | FE_FNM_NOESCAPE | FE_FNM_PERIOD)) != 0) {
    errno = EINVAL;
    return -1;
  }
  const bool pathname = (flags & FE_FNM_PATHNAME) != 0;
  const bool period = (flags & FE_FNM_PERIOD) != 0;
  std::vector<GlobToken> tokens;
  if (!compile_glob(pattern, (flags & FE_FNM_NOESCAPE) == 0, tokens)) return FE_FNM_NOMATCH;
  const std::size_t k = tokens.size();
  // The positions of the pattern reachable after each prefix of the text: a
  // simulation of the pattern's automaton instead of backtracking, so a
  // pattern of many stars costs no more than one of as many letters.
  std::vector<char> active(k + 1, 0);
  std::vector<char> next(k + 1, 0);
  auto close = [&](std::vector<char>& s) {
    for (std::size_t i = 0; i < k; ++i) {
      if (s[i] && tokens[i].kind == GlobToken::STAR) s[i + 1] = 1;
    }
  };
  active[0] = 1;
  close(active);
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t j = 0; t[j] != '\0'; ++j) {
    const unsigned char c = t[j];
    // A leading period, or a slash under PATHNAME, only matches itself.
    const bool literal_only =
        (pathname && c == '/') || (period && c == '.' && (j == 0 || (pathname && t[j - 1] == '/')));
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < k; ++i) {
      if (!active[i]) continue;
      const GlobToken& tok = tokens[i];
      if (tok.kind == GlobToken::STAR) {
        if (!literal_only) next[i] = any = true;
      } else if (literal_only ? (tok.kind == GlobToken::CHAR && tok.c == c) : token_matches(tok, c)) {
        next[i + 1] = any = true;
      }
    }
    if (!any) return FE_FNM_NOMATCH;
    close(next);
    active.swap(next);
  }
  return active[k] ? 0 : FE_FNM_NOMATCH;
}

Olist_ptr FeUtils_get_slice_instances(MarvoEnv_ptr env, FMinfo* fm, Olist_ptr nodes) {
  Olist_ptr selected = Olist_create();
  for (HrcNode_ptr node : Olist_range<HrcNode_ptr>(nodes)) {
    bool take = !fm->has_patterns;
    if (!take) {
      const std::string path = printed(env, HrcNode_get_flattened_instance_name(node));
      for (const std::string& pattern : fm->patterns) {
        if (Fe_portable_fnmatch(pattern.c_str(), path.c_str(), 0) == 0) {
          take = true;
          break;
        }
      }
    }
    if (take) Olist_append(selected, node);
  }
  return selected;
}

assoc_retval fe_utils_clear_hash_olist(void*, void* value, void*) {
  if (value != nullptr) Olist_destroy(static_cast<Olist_ptr>(value));
  return ASSOC_DELETE;
}

assoc_retval fe_utils_clear_hash_olist_of_triples(void*, void* value, void*) {
  if (value == nullptr) return ASSOC_DELETE;
  auto* list = static_cast<Olist_ptr>(value);
  for (Triple_ptr e : Olist_range<Triple_ptr>(list)) {
    Triple_destroy(e);
  }
  Olist_destroy(list);
  return ASSOC_DELETE;
}

assoc_retval fe_utils_clear_hash_pairs(void*, void* value, void*) {
  if (value != nullptr) Pair_destroy(static_cast<Pair_ptr>(value));
  return ASSOC_DELETE;
}

assoc_retval fe_utils_clear_hash_set(void*, void* value, void*) {
  if (value != nullptr) Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}
