/*
 * Provides small, largely independent helpers for option scanning, number parsing, paths,
 * temporary files, text escaping and integer formatting. The option scanner keeps its position in
 * a record owned by the caller, so Utils_getopt_init has to run before the first Utils_getopt.
 * Result conventions differ: the util_str2 parsers return 0 on success, while the bool functions
 * return true. Buffers obtained here with MMalloc and returned pass to the caller, who releases
 * them; functions that fill a caller's buffer without a size argument need it to be large enough.
 */
#include "checker/core/utils/utils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"
#include "kit/OutputFile.h"

// ---- Option scanning ---------------------------------------------------------

void Utils_getopt_init(Utils_getopt_state* state) {
  state->optarg = nullptr;
  // Zero marks a scan not yet begun; the first call turns it into 1 to step over the program name.
  state->optind = 0;
  state->scan = nullptr;
}

// Returns one option letter per call, '?' on an error and -1 at the end. With optstring "vf:", the
// arguments "-vf out" give v, then f with optarg "out"; scan remembers the place inside the
// cluster between the calls.
int Utils_getopt(Utils_getopt_state* state, int argc, const char* const* argv, const char* optstring) {
  state->optarg = nullptr;
  if (state->scan == nullptr || *state->scan == '\0') {
    if (state->optind == 0) state->optind = 1;
    if (state->optind >= argc) return -1;
    const char* arg = argv[state->optind];
    // A plain operand or a lone "-" ends the scan with optind still on it, whereas "--" is
    // consumed first.
    if (arg[0] != '-' || arg[1] == '\0') return -1;
    state->optind++;
    if (std::strcmp(arg, "--") == 0) return -1;
    state->scan = arg + 1;
  }
  char c = *state->scan++;
  // A colon in optstring only marks an option with an argument, so it must not be found as an
  // option itself.
  const char* place = (c == ':') ? nullptr : std::strchr(optstring, c);
  if (place == nullptr) {
    std::fprintf(stderr, "%s: unknown option %c\n", argv[0], c);
    return '?';
  }
  if (place[1] != ':') return c;
  // The rest of the word is the argument when there is one, as in "-fout"; otherwise the next word
  // is taken. Clearing scan makes the next call start on a new word.
  if (*state->scan != '\0') {
    state->optarg = state->scan;
    state->scan = nullptr;
  } else if (state->optind < argc) {
    state->optarg = argv[state->optind++];
  } else {
    std::fprintf(stderr, "%s: %c requires an argument\n", argv[0], c);
    return '?';
  }
  return c;
}

// ---- Texts to numbers --------------------------------------------------------

bool Utils_decimal_exponent(const char* text, int* exponent) {
  *exponent = 0;
  const char* e = std::strpbrk(text, "eE");
  // A text without an exponent is valid and leaves 0. "2.5e+3" gives 3, and an exponent beyond the
  // limit in either direction makes the result false.
  if (e == nullptr) return true;
  const char* digits = e[1] == '+' ? e + 2 : e + 1;
  return util_str2int(digits, exponent) == 0 && *exponent <= kUtilsMaxDecimalExponent &&
         *exponent >= -kUtilsMaxDecimalExponent;
}

// The number may be followed by a blank or tab: "12 x" gives 12, but "12x" fails and leaves value
// untouched. A number outside the int range also fails, though value has been written by then.
int util_str2int(const char* str, int* value) {
  char* end;
  long v = std::strtol(str, &end, 10);
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *value = (int)v;
  return (v < INT_MIN || v > INT_MAX) ? 1 : 0;
}

int util_str2long(const char* str, long* value) {
  char* end;
  long v = std::strtol(str, &end, 10);
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *value = v;
  return 0;
}

// Leaves endptr at the first unread character so that the caller can continue from there; value is
// written only on success.
int util_str2int_incr(const char* str, char** endptr, int* value) {
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would be taken for a new
  // one.
  errno = 0;
  long v = std::strtol(str, endptr, 10);
  if (errno == ERANGE && (v == LONG_MAX || v == LONG_MIN)) return 1;
  if (errno != 0 && v == 0) return 1;
  if (v < INT_MIN || v > INT_MAX) return 1;
  *value = (int)v;
  return 0;
}

bool util_is_string_null(const char* str) { return str == nullptr || *str == '\0'; }

// ---- Paths and files ---------------------------------------------------------

const char* Utils_StripPath(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// Only the last dot of the file name counts: "a.b/model.v2.smv" gives "model.v2". Stripping the
// path first keeps dots in directory names out of the search.
void Utils_StripPathNoExtension(const char* path, char* buf) {
  const char* name = Utils_StripPath(path);
  const char* dot = std::strrchr(name, '.');
  std::size_t len = dot == nullptr ? std::strlen(name) : (std::size_t)(dot - name);
  std::memcpy(buf, name, len);
  buf[len] = '\0';
}

// "/a/b/c.smv" gives "/a/b"; a path without a slash gives an empty text.
void Utils_StripPathNoFilenameNoExtension(const char* path, char* buf) {
  const char* slash = std::strrchr(path, '/');
  std::size_t len = slash == nullptr ? 0 : (std::size_t)(slash - path);
  std::memcpy(buf, path, len);
  buf[len] = '\0';
}

bool Utils_file_exists(const char* path) { return access(path, F_OK) == 0; }

bool Utils_exe_file_exists(const char* path) { return access(path, F_OK) == 0 && access(path, X_OK) == 0; }

bool Utils_file_can_be_written(const char* path) {
  std::FILE* f = teld::fopen_output_file(path, teld::OutputMode::kAppend);
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Compares inode and device, so different spellings, hard links and symbolic links to one file
// count as the same. If either path cannot be examined, the answer is false.
bool Utils_files_are_the_same(const char* path1, const char* path2) {
  struct stat s1, s2;
  if (stat(path1, &s1) != 0 || stat(path2, &s2) != 0) return false;
  return s1.st_ino == s2.st_ino && s1.st_dev == s2.st_dev;
}

// Matches directory entries by exact name, so a name containing a slash is not found, while a
// subdirectory of that name is.
bool Utils_file_exists_in_directory(const char* name, const char* dir) {
  DIR* d = opendir(dir);
  if (d == nullptr) return false;
  bool found = false;
  for (struct dirent* e = readdir(d); e != nullptr && !found; e = readdir(d)) {
    found = std::strcmp(e->d_name, name) == 0;
  }
  closedir(d);
  return found;
}

bool Utils_file_exists_in_paths(const char* name, const char* dirs, const char* separators) {
  std::string all(dirs);
  std::size_t start = 0;
  while (start <= all.size()) {
    // Any one character of separators ends a piece. With ":", the text "a::b" gives "a", an empty
    // piece that is skipped, and "b"; the last piece moves start past the size, which ends the
    // loop.
    std::size_t end = all.find_first_of(separators, start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && Utils_file_exists_in_directory(name, dir.c_str())) return true;
    start = end + 1;
  }
  return false;
}

bool Utils_fcopy(std::FILE* src, std::FILE* dst) {
  char buf[1024];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, src);
    if (n > 0 && std::fwrite(buf, 1, n, dst) != n) return false;
    // A short read means end of file or an error, and feof tells them apart. A file of exactly
    // 1024 bytes needs a second, empty read to get here.
    if (n < sizeof buf) return std::feof(src) != 0;
  }
}

char* Utils_util_tilde_expand(const char* path) { return util_tilde_expand(path); }

// ---- Temporary files ---------------------------------------------------------

const char* Utils_get_temp_dir() {
  const char* dir = std::getenv("TEMPDIR");
  return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

namespace {

// dir (or the temporary directory) joined with tmpl, in a fresh buffer.
char* temp_path(const char* dir, const char* tmpl) {
  std::string d = dir != nullptr ? dir : Utils_get_temp_dir();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::string full = d + "/" + tmpl;
  char* buf = static_cast<char*>(MMalloc(full.size() + 1));
  std::memcpy(buf, full.c_str(), full.size() + 1);
  return buf;
}

}  // namespace

UtilsTempFile::UtilsTempFile(const char* dir, const char* tmpl) {
  name_ = temp_path(dir, tmpl);
  // mkstemp overwrites the six X characters that must end the template, so name_ then holds the
  // real file name.
  int fd = mkstemp(name_);
  if (fd < 0) {
    MMfree(name_);
    name_ = nullptr;
    return;
  }
  file_ = fdopen(fd, "w+");
  // The descriptor is still open and the file exists, and the destructor unlinks only when file_
  // is set, so both are cleaned up here.
  if (file_ == nullptr) {
    close(fd);
    unlink(name_);
    MMfree(name_);
    name_ = nullptr;
  }
}

UtilsTempFile::~UtilsTempFile() {
  // release clears file_, which is why a released file stays on disk.
  if (file_ != nullptr) {
    std::fclose(file_);
    unlink(name_);
  }
  MMfree(name_);
}

void UtilsTempFile::flush() const {
  if (file_ != nullptr) std::fflush(file_);
}

// Closing writes out what is buffered. The file and its name buffer then belong to the caller.
char* UtilsTempFile::release() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  char* n = name_;
  name_ = nullptr;
  return n;
}

char* Utils_get_temp_filename_in_dir(const char* dir, const char* tmpl) {
  char* name = temp_path(dir, tmpl);
  int fd = mkstemp(name);
  if (fd < 0) {
    MMfree(name);
    // When the directory fails, the template is tried alone, relative to the current directory
    // unless it carries a path. It needs a fresh copy because mkstemp writes into its argument.
    // Null is returned if that fails too.
    std::size_t n = std::strlen(tmpl);
    name = static_cast<char*>(MMalloc(n + 1));
    std::memcpy(name, tmpl, n + 1);
    fd = mkstemp(name);
    if (fd < 0) {
      MMfree(name);
      return nullptr;
    }
  }
  close(fd);
  if (unlink(name) != 0) {
    MMfree(name);
    return nullptr;
  }
  return name;
}

// ---- Texts and numbers -------------------------------------------------------

void Utils_str_escape_xml_file(const char* text, std::FILE* file) {
  if (text == nullptr) return;
  // Reading bytes as unsigned keeps those above 127 out of the control-character test, so UTF-8
  // sequences pass through unchanged.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    unsigned c = *p;
    switch (c) {
      case '"':
        std::fputs("&quot;", file);
        break;
      case '&':
        std::fputs("&amp;", file);
        break;
      case '\'':
        std::fputs("&apos;", file);
        break;
      case '<':
        std::fputs("&lt;", file);
        break;
      case '>':
        std::fputs("&gt;", file);
        break;
      case '\t':
      case '\n':
      case '\r':
      case ' ':
      case '!':
        // Written as numeric references, a tab becomes &#009; and a space &#032;, so an XML reader
        // does not normalize them away in attribute values.
        std::fprintf(file, "&#%03u;", c);
        break;
      default:
        if (c < 32) {
          std::fputs("&#65533;", file);  // not allowed in XML 1.0 at all
        } else {
          std::fputc((int)c, file);
        }
        break;
    }
  }
}

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats twice: the first call only measures, the second writes into n + 1 bytes, and the
// terminator is cut off at the end. The macro's format must suit its kind; for kind 1 it has to
// take an int.
std::string format_macro_value(const StringMacro* m) {
  int n;
  switch (m->kind) {
    case 1:
      n = std::snprintf(nullptr, 0, m->format, (int)m->value.integer);
      break;
    case 2:
      n = std::snprintf(nullptr, 0, m->format, m->value.real);
      break;
    case 4:
      error_unreachable_code();
    default:
      n = std::snprintf(nullptr, 0, m->format, m->value.pointer);
      break;
  }
  if (n < 0) error_buffer_writing();
  std::string out((std::size_t)n + 1, '\0');
  switch (m->kind) {
    case 1:
      std::snprintf(out.data(), out.size(), m->format, (int)m->value.integer);
      break;
    case 2:
      std::snprintf(out.data(), out.size(), m->format, m->value.real);
      break;
    default:
      std::snprintf(out.data(), out.size(), m->format, m->value.pointer);
      break;
  }
  out.resize((std::size_t)n);
  return out;
}
#pragma GCC diagnostic pop

}  // namespace

void apply_string_macro_expansion(const StringMacro* macro, char* text, std::size_t buf_size) {
  const std::size_t name_len = std::strlen(macro->name);
  if (name_len == 0) return;
  std::string s(text);
  std::size_t pos = s.find(macro->name);
  if (pos == std::string::npos) return;
  // The value is formatted once, and only when the name occurs in the text.
  const std::string value = format_macro_value(macro);
  while (pos != std::string::npos) {
    s.replace(pos, name_len, value);
    // The search resumes behind the inserted value, so a value containing the macro's own name is
    // not expanded again and the loop ends.
    pos = s.find(macro->name, pos + value.size());
  }
  // A result of exactly buf_size characters is refused as well, because the terminator needs a
  // byte.
  if (s.size() >= buf_size) error_string_buffer_overflow();
  std::memcpy(text, s.c_str(), s.size() + 1);
}

int Utils_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }

char* Utils_strupr(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
  }
  return text;
}

// Counts the bits needed to write the value: 7 gives 3, 8 gives 4, and 0 gives 1.
int Utils_log2_round(unsigned long value) {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits == 0 ? 1 : bits;
}

// The size includes the terminator, and the minus sign for negative values: -5 gives 3.
int Utils_int_size_as_string(int value) {
  if (value <= 0) return std::snprintf(nullptr, 0, "%d", value) + 1;
  // ceil(log10(value)) + 2: one less for exact powers of ten
  int digits = 0;
  long power = 1;
  for (int v = value; v != 0; v /= 10) {
    if (digits > 0) power *= 10;
    ++digits;
  }
  // power is now the highest power of ten not above value. 100 gives the exact 4 bytes; 42 gives
  // 4, one more than needed.
  return value == power ? digits + 1 : digits + 2;
}

char* Utils_int_to_str(int value) {
  int size = Utils_int_size_as_string(value);
  char* buf = static_cast<char*>(MMalloc((std::size_t)size));
  int n = std::snprintf(buf, (std::size_t)size, "%d", value);
  SNPRINTF_CHECK(n, size);
  return buf;
}

// Takes the addresses of two elements, as qsort passes them. The pointers are compared rather than
// subtracted, since their difference may not fit an int.
int Utils_ptr_compar(const void* a, const void* b) {
  std::uintptr_t pa = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(a));
  std::uintptr_t pb = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(b));
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}
