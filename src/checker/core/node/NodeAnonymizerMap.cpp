// The anonymizer's map file: the printer of its identifiers, writing the
// map to a stream or to a file of its own, and reading it back.
//
// An identifier is written as ATOM text, "." left "," right for a DOT (the
// comma left out before a DOT right child) and nothing for null. Text that
// would not read back as the same node is escaped with "%": "%XX" for one
// of ":,.%" or a line end, "%_N" after the text for an ATOM's integer
// suffix, "%nN" for a NUMBER and "%e" for an empty ATOM text. Names without
// such characters are written as they are, so plain map files stay plain.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/NodeAnonymizer_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ustring.h"
#include "kit/OutputFile.h"

namespace {

bool map_char_needs_escape(char c) { return c == ':' || c == ',' || c == '.' || c == '%' || c == '\r' || c == '\n'; }

std::string map_escape_text(const char* text) {
  if (text[0] == '\0') return "%e";
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (map_char_needs_escape(*p)) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

int print_non_ambiguous_dot(PrinterBase_ptr self, node_ptr n, int) {
  if (n == Nil) return 1;
  switch (node_get_type(n)) {
    case ATOM: {
      std::string text = map_escape_text(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
      if (cdr(n) != Nil) text.append("%_").append(std::to_string(NODE_TO_INT(cdr(n))));
      return printer_base_print_string(self, text.c_str());
    }
    case NUMBER:
      return printer_base_print_string(self, std::string("%n").append(std::to_string(node_get_int(n))).c_str());
    case DOT: {
      if (!printer_base_print_string(self, ".")) return 0;
      if (!printer_base_throw_print_node(self, car(n), 0)) return 0;
      // The comma also follows a null left child before a DOT, which would
      // otherwise read back as the left child.
      const bool comma = cdr(n) == Nil || node_get_type(cdr(n)) != DOT || car(n) == Nil;
      if (comma && !printer_base_print_string(self, ",")) return 0;
      return printer_base_throw_print_node(self, cdr(n), 0);
    }
    default:
      node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)), "%s: not supported type = %d",
                              "printer_anon_map_entry_print_node", node_get_type(n));
  }
}

// Decoding of one side of a map line; pos moves over what was read. Sets
// ok to false for malformed text.
struct MapDecoder {
  MarvoEnv_ptr env;
  const std::string& text;
  std::size_t pos = 0;
  bool ok = true;

  node_ptr decode() {
    if (pos >= text.size()) return Nil;
    if (text[pos] == ',') {
      ++pos;
      return Nil;
    }
    if (text[pos] == '.') {
      ++pos;
      node_ptr left = decode();
      node_ptr right = decode();
      return NodeMgr_find_node(node_env_node_mgr(env), DOT, left, right);
    }
    const std::size_t end = text.find_first_of(".,", pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    node_ptr id = identifier(text.substr(pos, stop - pos));
    pos = stop;
    if (pos < text.size() && text[pos] == ',') ++pos;
    return id;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  static bool parse_int(const std::string& digits, int* value) {
    if (digits.empty() || digits.size() > 11) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    if (!(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '-')) return false;
    *value = static_cast<int>(v);
    return true;
  }

  node_ptr fail() {
    ok = false;
    return Nil;
  }

  node_ptr identifier(const std::string& token) {
    NodeMgr_ptr nodes = node_env_node_mgr(env);
    if (token.rfind("%n", 0) == 0) {
      int value = 0;
      if (!parse_int(token.substr(2), &value)) return fail();
      return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil);
    }
    if (token == "%e") return atom("", Nil);
    std::string name;
    for (std::size_t k = 0; k < token.size(); ++k) {
      if (token[k] != '%') {
        name.push_back(token[k]);
        continue;
      }
      if (k + 1 < token.size() && token[k + 1] == '_') {
        int suffix = 0;
        if (name.empty() || !parse_int(token.substr(k + 2), &suffix) || suffix == 0) return fail();
        return atom(name, NODE_FROM_INT(suffix));
      }
      const int hi = k + 2 < token.size() ? hex_value(token[k + 1]) : -1;
      const int lo = hi >= 0 ? hex_value(token[k + 2]) : -1;
      if (lo < 0 || hi * 16 + lo == 0) return fail();
      name.push_back(static_cast<char>(hi * 16 + lo));
      k += 2;
    }
    if (name.empty()) return fail();
    return atom(name, Nil);
  }

  // The text as it stands: a name that was interned with its escapes reads
  // back as the same string.
  node_ptr atom(const std::string& name, node_ptr suffix) {
    auto strings = MarvoEnv_get_string_mgr(env);
    node_ptr text = reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str()));
    return NodeMgr_find_node(node_env_node_mgr(env), ATOM, text, suffix);
  }
};

// One identifier of a map line, or null when the text is malformed or
// decodes to null.
node_ptr map_decode_side(MarvoEnv_ptr env, const std::string& text) {
  MapDecoder decoder{env, text};
  node_ptr id = decoder.decode();
  if (!decoder.ok || decoder.pos != text.size()) return Nil;
  return id;
}

bool map_read_line(std::FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line->empty();
}

}  // namespace

PrinterBase_ptr PrinterNonAmbiguousDot_create(MarvoEnv_ptr env, const char*) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, "", ATOM, static_cast<size_t>(DOT - ATOM + 1), true);
  self->print_node = print_non_ambiguous_dot;
  return self;
}

bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  std::fprintf(file, "ORIGINAL ID %s ANONYMOUS ID\n", ":");
  // Released also when a name the printer cannot write raises an error.
  std::unique_ptr<MasterPrinter, void (*)(MasterPrinter_ptr)> guard(MasterPrinter_create(env), MasterPrinter_destroy);
  MasterPrinter_ptr printer = guard.get();
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer), NODE_WALKER(PrinterNonAmbiguousDot_create(env, "")));
  StreamTypeArg arg;
  arg.file = file;
  MasterPrinter_set_stream_type(printer, STREAM_TYPE_FILE, &arg);
  bool result = false;
  BiMapIter iter;
  BIMAP_FOREACH(self->map, iter) {
    MasterPrinter_print_node(printer, static_cast<node_ptr>(BiMap_iter_get_domain_element(self->map, &iter)));
    MasterPrinter_print_string(printer, ":");
    result =
        MasterPrinter_print_node(printer, static_cast<node_ptr>(BiMap_iter_get_codomain_element(self->map, &iter)));
    MasterPrinter_print_string(printer, "\n");
  }
  guard.reset();
  std::fflush(file);
  return result;
}

int NodeAnonymizerBase_print_map_to_file(NodeAnonymizerBase_ptr self, const char* path) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  std::FILE* err = node_env_error_file(node_env_stream_mgr(env));
  auto report = [&](const char* why) {
    std::fprintf(err, "Cannot write the map file \"%s\": %s\n", path, why);
    return 1;
  };
  // The map names every identifier of the model: it must land where asked,
  // whole, and be readable by its owner only. It is written beside its
  // place and moved in at the end, never through a link; a device or a
  // pipe is refused, since the map is a file to read back.
  struct stat info;
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return report("not a regular file");
  teld::OutputBatch batch;
  teld::OutputOpen why;
  std::FILE* file = batch.open(path, teld::OutputMode::kReplace, {}, &why, false, true);
  if (file == nullptr) return report(why.error.c_str());
  NodeAnonymizerBase_print_map(self, file);
  if (!batch.commit()) return report(batch.failure().c_str());
  return 0;
}

int NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  std::string line;
  if (!map_read_line(file, &line)) return 1;  // not even the header
  BiMap_ptr pairs = BiMap_create();
  int result = 0;
  while (result == 0 && map_read_line(file, &line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      result = 1;
      break;
    }
    std::string original = line.substr(0, colon);
    std::string anonymous = line.substr(colon + 1);
    while (!anonymous.empty() && (anonymous.back() == '\n' || anonymous.back() == '\r')) anonymous.pop_back();
    if (original.empty() || anonymous.empty() || anonymous.find_first_of(":\r\n") != std::string::npos ||
        original[0] == ',') {
      result = 1;
      break;
    }
    node_ptr o = map_decode_side(env, original);
    node_ptr a = map_decode_side(env, anonymous);
    if (o == Nil || a == Nil) {
      result = 1;
      break;
    }
    // A pair repeated as it stands is harmless; one name with two partners
    // is not a map.
    if (BiMap_domain_contains(pairs, o) && BiMap_get(pairs, o) == a) continue;
    if (BiMap_domain_contains(pairs, o) || BiMap_codomain_contains(pairs, a)) {
      result = 1;
      break;
    }
    BiMap_put(pairs, o, a);
  }
  if (result == 0) result = NodeAnonymizer_read_map_from_bimap(self, pairs);
  BiMap_destroy(pairs);
  return result;
}
