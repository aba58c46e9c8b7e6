/*
 * Prints printf-style formats that may also hold node arguments. The walk over a format splits it
 * into literal runs, percent signs, nodes and ordinary directives; an ordinary one is copied, has
 * its stars replaced by numbers, gets one argument of the matching C type and goes to the C
 * library. The stream and buffer printers share that walk and differ in the callback that receives
 * the pieces. Node text comes from a function pointer held here, which must be installed before
 * the first "%N" is printed.
 */
#include "checker/core/utils/utils_io.h"

#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

// Null until UtilsIO_set_node_sprinter is called; UtilsIO_sprint_node tests it before each use.
UtilsIO_node_sprinter node_sprinter = nullptr;

// One argument fetched by its directive's class and modifier.
struct DirectiveArg {
  // Names the one member that fetch_arg filled. The printers pass only that member on, because its
  // type has to match the directive.
  enum Kind { INT, LONG, PTR, DOUBLE, LONG_DOUBLE } kind;
  int i;
  long l;
  const void* p;
  double d;
  long double ld;
};

// The list comes by pointer so that each fetch moves the caller's position. A pair of class and
// modifier without a case, such as "%lf" or "%ls", falls through to the invalid-code report.
DirectiveArg fetch_arg(int type, int size, va_list* args) {
  DirectiveArg a{};
  switch (type) {
    case UTILS_IO_TYPE_INT:
      if (size == UTILS_IO_SIZE_DEFAULT || size == UTILS_IO_SIZE_H || size == UTILS_IO_SIZE_HH) {
        // char and short arguments are promoted to int in a variadic call, so int is the type to
        // fetch even for h and hh.
        a.kind = DirectiveArg::INT;
        a.i = va_arg(*args, int);
        return a;
      }
      if (size == UTILS_IO_SIZE_L || size == UTILS_IO_SIZE_LL || size == UTILS_IO_SIZE_Z) {
        // ll and z are fetched as long too, which relies on a platform where the three types have
        // the same width.
        a.kind = DirectiveArg::LONG;
        a.l = va_arg(*args, long);
        return a;
      }
      break;
    case UTILS_IO_TYPE_CHAR:
      if (size == UTILS_IO_SIZE_DEFAULT) {
        a.kind = DirectiveArg::INT;
        a.i = va_arg(*args, int);
        return a;
      }
      break;
    case UTILS_IO_TYPE_STRING:
    case UTILS_IO_TYPE_POINTER:
      if (size == UTILS_IO_SIZE_DEFAULT) {
        a.kind = DirectiveArg::PTR;
        a.p = va_arg(*args, const void*);
        return a;
      }
      break;
    case UTILS_IO_TYPE_DOUBLE:
      if (size == UTILS_IO_SIZE_DEFAULT) {
        a.kind = DirectiveArg::DOUBLE;
        a.d = va_arg(*args, double);
        return a;
      }
      if (size == UTILS_IO_SIZE_BIG_L) {
        a.kind = DirectiveArg::LONG_DOUBLE;
        a.ld = va_arg(*args, long double);
        return a;
      }
      break;
    default:
      break;
  }
  error_unreachable_code();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int fprint_arg(std::FILE* file, const char* spec, const DirectiveArg& a) {
  switch (a.kind) {
    case DirectiveArg::INT:
      return std::fprintf(file, spec, a.i);
    case DirectiveArg::LONG:
      return std::fprintf(file, spec, a.l);
    case DirectiveArg::PTR:
      return std::fprintf(file, spec, a.p);
    case DirectiveArg::DOUBLE:
      return std::fprintf(file, spec, a.d);
    case DirectiveArg::LONG_DOUBLE:
      return std::fprintf(file, spec, a.ld);
  }
  error_unreachable_code();
}

int snprint_arg(char* buf, std::size_t size, const char* spec, const DirectiveArg& a) {
  switch (a.kind) {
    case DirectiveArg::INT:
      return std::snprintf(buf, size, spec, a.i);
    case DirectiveArg::LONG:
      return std::snprintf(buf, size, spec, a.l);
    case DirectiveArg::PTR:
      return std::snprintf(buf, size, spec, a.p);
    case DirectiveArg::DOUBLE:
      return std::snprintf(buf, size, spec, a.d);
    case DirectiveArg::LONG_DOUBLE:
      return std::snprintf(buf, size, spec, a.ld);
  }
  error_unreachable_code();
}
#pragma GCC diagnostic pop

// Copies the specification at fmt into spec (UTILS_IO_MAX_SPEC_LEN + 1
// bytes) and returns its length.
int copy_spec(const char* fmt, char* spec, int* type, int* size) {
  int len = UtilsIO_get_param_len(fmt, type, size);
  // Tested before the copy: spec has room for 31 characters and the NUL.
  if (len > UTILS_IO_MAX_SPEC_LEN) error_string_buffer_overflow();
  std::memcpy(spec, fmt, (std::size_t)len);
  spec[len] = '\0';
  return len;
}

// A '*' width or precision takes an int argument before the value: it is
// written into the directive, which then holds none (a '*' left in it would
// make the printer read a width nobody passed).
std::string take_stars(const char* spec, va_list* args) {
  std::string out;
  for (const char* p = spec; *p != '\0'; ++p) {
    if (*p == '*') {
      // With the arguments 8 and 2, "%*.*f" becomes "%8.2f". A width of -5 turns "%*d" into
      // "%-5d", which pads on the right as C does for a negative star width.
      out += std::to_string(va_arg(*args, int));
    } else {
      out += *p;
    }
  }
  return out;
}

// Walks fmt, handing literal text and formatted pieces to out(text, len).
template <typename Out>
void walk_format(MasterPrinter_ptr printer, const char* fmt, va_list* args, Out&& out, std::FILE* direct_file) {
  const char* p = fmt;
  while (*p != '\0') {
    if (*p != '%') {
      const char* q = p;
      while (*q != '\0' && *q != '%') ++q;
      out(p, (std::size_t)(q - p));
      p = q;
      continue;
    }
    // "%%" and "%N" are settled before copy_spec, since UtilsIO_get_param_len would skip a second
    // percent sign like a flag and rejects N.
    if (p[1] == '%') {
      out("%", 1);
      p += 2;
      continue;
    }
    if (p[1] == 'N') {
      node_ptr n = va_arg(*args, node_ptr);
      char* text = UtilsIO_sprint_node(printer, n);
      out(text, std::strlen(text));
      MMfree(text);
      p += 2;
      continue;
    }
    char spec[UTILS_IO_MAX_SPEC_LEN + 1];
    int type, size;
    int len = copy_spec(p, spec, &type, &size);
    // Stars go first because their arguments precede the value in the list; the other order would
    // fetch the width as the value.
    const std::string directive = take_stars(spec, args);
    DirectiveArg a = fetch_arg(type, size, args);
    if (direct_file != nullptr) {
      int n = fprint_arg(direct_file, directive.c_str(), a);
      // The null text tells the callback that the piece is already in the file and only its length
      // is to be counted. A failed print counts as 0.
      out(nullptr, n > 0 ? (std::size_t)n : 0);
    } else {
      // The first pass only measures and the second fills a buffer of that size plus the NUL. Both
      // use the value saved in a, since fetching again would take the next argument.
      int n = snprint_arg(nullptr, 0, directive.c_str(), a);
      if (n < 0) error_buffer_writing();
      std::string piece((std::size_t)n + 1, '\0');
      snprint_arg(piece.data(), piece.size(), directive.c_str(), a);
      out(piece.data(), (std::size_t)n);
    }
    p += len;
  }
}

}  // namespace

int UtilsIO_get_param_len(const char* fmt, int* type, int* size) {
  // len is the offset of p from the percent sign. For "%-5ld" it is 4 at the d, and 5 is returned.
  int len = 1;
  int sz = UTILS_IO_SIZE_DEFAULT;
  const char* p = fmt + 1;
  for (;; ++p, ++len) {
    switch (*p) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        *type = UTILS_IO_TYPE_INT;
        break;
      case 'c':
        *type = UTILS_IO_TYPE_CHAR;
        break;
      case 's':
        *type = UTILS_IO_TYPE_STRING;
        break;
      case 'p':
        *type = UTILS_IO_TYPE_POINTER;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
        *type = UTILS_IO_TYPE_DOUBLE;
        break;
      case 'h':
        // A second h makes the modifier hh; l works the same way below.
        sz = (sz == UTILS_IO_SIZE_H) ? UTILS_IO_SIZE_HH : UTILS_IO_SIZE_H;
        continue;
      case 'l':
        sz = (sz == UTILS_IO_SIZE_L) ? UTILS_IO_SIZE_LL : UTILS_IO_SIZE_L;
        continue;
      case 'L':
        sz = UTILS_IO_SIZE_BIG_L;
        continue;
      case 'z':
        sz = UTILS_IO_SIZE_Z;
        continue;
      case 'n':
      case 'N':
      case 'j':
      case '\0':
        error_unreachable_code();
      default:
        // Flags, digits, dots, stars and unknown letters are passed over, so the scan ends only at
        // a conversion character or at one of the rejected ones above.
        continue;
    }
    *size = sz;
    return len + 1;
  }
}

void UtilsIO_set_node_sprinter(UtilsIO_node_sprinter fn) { node_sprinter = fn; }

UtilsIO_node_sprinter UtilsIO_get_node_sprinter() { return node_sprinter; }

char* UtilsIO_sprint_node(MasterPrinter_ptr printer, node_ptr node) {
  if (node_sprinter == nullptr || printer == nullptr) {
    error_unreachable_code_msg("No printer for a node argument\n");
  }
  char* text = node_sprinter(printer, node);
  if (text == nullptr) error_unreachable_code();
  return text;
}

int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, std::FILE* file, const char* fmt, va_list args) {
  va_list ap;
  // Works on a copy, so the caller's list stays where it was; a va_list parameter may also have
  // decayed to a pointer, and its address would then have the wrong type.
  va_copy(ap, args);
  std::size_t count = 0;
  walk_format(
      printer, fmt, &ap,
      [&](const char* text, std::size_t len) {
        if (text != nullptr) std::fwrite(text, 1, len, file);
        count += len;
      },
      file);
  va_end(ap);
  return (int)count;
}

int UtilsIO_node_fprintf(MasterPrinter_ptr printer, std::FILE* file, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = UtilsIO_node_vfprintf(printer, file, fmt, ap);
  va_end(ap);
  return n;
}

int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  std::string out;
  walk_format(
      printer, fmt, &ap, [&](const char* text, std::size_t len) { out.append(text, len); }, nullptr);
  va_end(ap);
  // Without this test, size - 1 would wrap around for a size of 0 and the copy would run past buf.
  if (size > 0) {
    // With size 4 and the output "abcdef", buf receives "abc" and a NUL, and 6 is returned.
    std::size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buf, out.data(), n);
    buf[n] = '\0';
  }
  return (int)out.size();
}

int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = UtilsIO_node_vsnprintf(printer, buf, size, fmt, ap);
  va_end(ap);
  return n;
}

int UtilsIO_print_directive(std::FILE* file, const char* spec, int type, int size, va_list* args) {
  const std::string directive = take_stars(spec, args);
  DirectiveArg a = fetch_arg(type, size, args);
  return fprint_arg(file, directive.c_str(), a);
}
