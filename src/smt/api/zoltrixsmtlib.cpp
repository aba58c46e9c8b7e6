// Flat interface: terms to and from SMT-LIB text (SMT-LIB 2 scripts and
// terms, SMT-LIB 1 benchmarks, named and annotated term lists), in memory or
// through a caller's FILE, each a guarded call of the instance's own
// SMT-LIB operations or of the SMT-LIB printers and parsers.
#include "smt/api/stdiofilebuf.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/smtlib/smtlib1parser.h"
#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <streambuf>

using namespace zolt;
using namespace zolt::flat;

namespace {

// Runs write on a stream over f; a FILE that does not take the whole text is
// an error, not a success.
template <class W>
void write_file(FILE* f, W&& write) {
  StdioFileBuf buf(f);
  std::ostream out(&buf);
  write(out);
  // A stream records a failed write in its state without throwing, so this flush is where a short
  // write shows. Text that already reached the file stays there.
  if (!buf.flush_out()) {
    throw Exception("cannot write the SMT-LIB text to the file");
  }
}

template <class W>
char* write_text(W&& write) {
  // The text is completed in memory first, so an exception from write leaves no partial result.
  // The caller owns the malloc copy.
  std::ostringstream out;
  write(out);
  return copy_text(out.str());
}

bool is_simple_symbol(const std::string& s) {
  // A symbol may contain digits but not begin with one: x1 passes, while 1x and the empty string
  // do not.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) {
    return false;
  }
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::strchr("~!@$%^&*_-+=<>.?/", c) != nullptr;
    if (!ok) {
      return false;
    }
  }
  return true;
}

// A name or value goes into the script as one symbol: as it is when it is a
// plain symbol or numeral, else quoted, so that no text can add commands.
std::string symbol_text(const std::string& s) {
  // x1 and 42 are written as they are. A name with a space, such as a b, falls through to the
  // quoting below.
  if (is_simple_symbol(s) || (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos)) {
    return s;
  }
  // Inside bars, neither a bar nor a backslash can be written, as SMT-LIB has no escape for them;
  // the name is refused, not altered.
  if (s.find_first_of("|\\") != std::string::npos) {
    throw Exception(std::string("cannot write as an SMT-LIB symbol: ").append(s));
  }
  return std::string("|").append(s).append("|");
}

std::string keyword_text(const std::string& key) {
  // A keyword has no quoted form, so anything but a simple symbol is refused. The colon is not in
  // the accepted set: named passes and :named throws.
  if (!is_simple_symbol(key)) {
    throw Exception(std::string("not an SMT-LIB keyword: ").append(key));
  }
  return key;
}

// The parser keeps a quoted symbol with its bars; |a b| names a b.
std::string unquoted(const std::string& s) {
  // Strips the bars only when they are the first and last characters and no other bar lies
  // between. Thus || gives the empty string, while a lone | and |a|b| stay as they are.
  if (s.size() >= 2 && s.front() == '|' && s.back() == '|' && s.find('|', 1) == s.size() - 1) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

void write_list(zolt_env e, std::ostream& out, size_t n, const zolt_term* terms,
                const std::function<Environment::Annotation(size_t)>& annotation) {
  std::vector<const Term_*> ts;
  std::vector<Environment::Annotation> as;
  // All annotations are built before any output, so a name or keyword that is refused throws with
  // nothing written. Entry i of both vectors belongs together.
  for (size_t i = 0; i < n; ++i) {
    ts.push_back(T(terms[i]));
    as.push_back(annotation(i));
  }
  rec(e)->instance->to_smt2_script(out, ts, as);
}

}  // namespace

bool zolt_named_list_to_smtlib2_stream(zolt_env e, size_t n, char** names, zolt_term* terms, std::ostream& out) {
  return guarded(e, false, [&] {
    write_list(e, out, n, terms, [&](size_t i) { return Environment::Annotation("named", symbol_text(names[i])); });
    return true;
  });
}

bool zolt_annotated_list_to_smtlib2_stream(zolt_env e, size_t n, char** strings, zolt_term* terms, std::ostream& out) {
  return guarded(e, false, [&] {
    write_list(e, out, n, terms, [&](size_t i) {
      // strings holds keyword and value in turn: entry 1 takes strings[2] and strings[3], so n
      // terms need 2n strings.
      return Environment::Annotation(keyword_text(strings[2 * i]), symbol_text(strings[2 * i + 1]));
    });
    return true;
  });
}

int zolt_named_list_from_smtlib2_stream(zolt_env e, std::istream& in, size_t* n, char*** names, zolt_term** terms) {
  return guarded(e, -1, [&] {
    SmtLib2Parser parser(tmgr(e), true);
    // The result is a reference obtained from the parser, which stays in scope until names and
    // terms have been copied.
    const SmtLib2Parser::NamedTermList& named = parser.parse_named(in);
    std::vector<const Term_*> ts;
    char** ns = static_cast<char**>(alloc_buffer(named.size() * sizeof(char*)));
    // The slots start as null so that the cleanup can free all of them, whichever copy failed;
    // free does nothing on null.
    for (std::size_t i = 0; i < named.size(); ++i) {
      ns[i] = nullptr;
    }
    // copy_handles comes last in this block, so if it throws it leaves no array behind, and the
    // names are all there is to release. The outputs are written only once nothing more can throw.
    try {
      for (std::size_t i = 0; i < named.size(); ++i) {
        // Undoes the quoting that symbol_text applies, so a name written as |a b| comes back as a
        // b.
        ns[i] = copy_text(unquoted(named[i].name));
        ts.push_back(named[i].term);
      }
      *terms = copy_handles<zolt_term>(ts);
    } catch (...) {
      for (std::size_t i = 0; i < named.size(); ++i) {
        std::free(ns[i]);
      }
      std::free(ns);
      throw;
    }
    *n = named.size();
    *names = ns;
    return 0;
  });
}

int zolt_annotated_list_from_smtlib2_stream(zolt_env e, std::istream& in, size_t* n, char*** strings,
                                            zolt_term** terms) {
  return guarded(e, -1, [&] {
    std::vector<const Term_*> ts;
    std::vector<Environment::Annotation> as;
    rec(e)->instance->from_smt2_script(in, ts, as);
    // Two strings for each annotation, keyword before value, in the layout the annotated writer
    // reads.
    char** ss = static_cast<char**>(alloc_buffer(2 * as.size() * sizeof(char*)));
    for (std::size_t i = 0; i < 2 * as.size(); ++i) {
      ss[i] = nullptr;
    }
    try {
      for (std::size_t k = 0; k < as.size(); ++k) {
        ss[2 * k] = copy_text(as[k].first);
        // Only the value can come quoted, so the keyword above is copied as it stands.
        ss[2 * k + 1] = copy_text(unquoted(as[k].second));
      }
      *terms = copy_handles<zolt_term>(ts);
    } catch (...) {
      for (std::size_t i = 0; i < 2 * as.size(); ++i) {
        std::free(ss[i]);
      }
      std::free(ss);
      throw;
    }
    *n = as.size();
    *strings = ss;
    return 0;
  });
}

extern "C" {

char* zolt_term_repr(zolt_term t) {
  // There is no env to keep a message in, so a failure shows only as null.
  return guarded_silent<char*>(nullptr, [&] { return copy_text(T(t)->to_str()); });
}

zolt_term zolt_from_string(zolt_env e, const char* data) {
  return guarded(e, zolt_term{nullptr}, [&] { return H(rec(e)->instance->from_smt2(data)); });
}

zolt_term zolt_from_smtlib2(zolt_env e, const char* data) {
  return guarded(e, zolt_term{nullptr}, [&] {
    std::istringstream in{std::string(data)};
    return H(rec(e)->instance->from_smt2_script(in));
  });
}

zolt_term zolt_from_smtlib2_file(zolt_env e, FILE* f) {
  return guarded(e, zolt_term{nullptr}, [&] {
    StdioFileBuf buf(f);
    std::istream in(&buf);
    return H(rec(e)->instance->from_smt2_script(in));
  });
}

zolt_term zolt_from_smtlib1(zolt_env e, const char* data) {
  return guarded(e, zolt_term{nullptr}, [&] {
    std::istringstream in{std::string(data)};
    SmtLib1Parser parser(tmgr(e));
    return H(parser.parse(in));
  });
}

zolt_term zolt_from_smtlib1_file(zolt_env e, FILE* f) {
  return guarded(e, zolt_term{nullptr}, [&] {
    StdioFileBuf buf(f);
    std::istream in(&buf);
    SmtLib1Parser parser(tmgr(e));
    return H(parser.parse(in));
  });
}

char* zolt_to_smtlib1(zolt_env e, zolt_term t) {
  return guarded<char*>(e, nullptr, [&] {
    return write_text([&](std::ostream& out) {
      SmtLib1TermPrinter printer(tmgr(e), &rec(e)->instance->get_config()->printer);
      printer.print_formula(out, T(t));
    });
  });
}

int zolt_to_smtlib1_file(zolt_env e, zolt_term t, FILE* f) {
  // Failure is 1 here, whereas the SMT-LIB 2 file writers return -1; success is 0 in both.
  return guarded(e, 1, [&] {
    write_file(f, [&](std::ostream& out) {
      // The printer works from the printer section of this env's configuration, so its settings
      // shape the text.
      SmtLib1TermPrinter printer(tmgr(e), &rec(e)->instance->get_config()->printer);
      printer.print_formula(out, T(t));
    });
    return 0;
  });
}

char* zolt_to_smtlib2_term(zolt_env e, zolt_term t) {
  return guarded<char*>(e, nullptr, [&] { return copy_text(rec(e)->instance->to_smt2_string(T(t))); });
}

char* zolt_to_smtlib2_ext(zolt_env e, zolt_term t, const char* logic_name, int use_defines) {
  return guarded<char*>(e, nullptr, [&] {
    return write_text([&](std::ostream& out) {
      // A null logic_name is passed on as empty text.
      out << Environment::outsmt2script{rec(e)->instance.get(), T(t), logic_name ? logic_name : "", use_defines != 0};
    });
  });
}

// The short form names no logic and leaves defines off.
char* zolt_to_smtlib2(zolt_env e, zolt_term t) { return zolt_to_smtlib2_ext(e, t, nullptr, 0); }

int zolt_to_smtlib2_ext_file(zolt_env e, zolt_term t, const char* logic_name, int use_defines, FILE* f) {
  return guarded(e, -1, [&] {
    write_file(f, [&](std::ostream& out) {
      out << Environment::outsmt2script{rec(e)->instance.get(), T(t), logic_name ? logic_name : "", use_defines != 0};
    });
    return 0;
  });
}

int zolt_to_smtlib2_file(zolt_env e, zolt_term t, FILE* f) { return zolt_to_smtlib2_ext_file(e, t, nullptr, 0, f); }

char* zolt_named_list_to_smtlib2(zolt_env e, size_t n, char** names, zolt_term* terms) {
  std::ostringstream out;
  // The stream function has its own guard and has stored the message by the time it returns false.
  // The guard below is for the copy, which can run out of memory.
  if (!zolt_named_list_to_smtlib2_stream(e, n, names, terms, out)) {
    return nullptr;
  }
  return guarded<char*>(e, nullptr, [&] { return copy_text(out.str()); });
}

int zolt_named_list_to_smtlib2_file(zolt_env e, size_t n, char** names, zolt_term* terms, FILE* f) {
  // The stream function catches its own exceptions, so write_file sees none and r may be 0
  // although the list was not written. ok carries that failure out.
  bool ok = true;
  int r = guarded(e, -1, [&] {
    write_file(f, [&](std::ostream& out) { ok = zolt_named_list_to_smtlib2_stream(e, n, names, terms, out); });
    return 0;
  });
  return ok ? r : -1;
}

char* zolt_annotated_list_to_smtlib2(zolt_env e, size_t n, zolt_term* terms, char** strings) {
  std::ostringstream out;
  // Strings and terms change places here: this function takes the terms first, the stream function
  // the strings.
  if (!zolt_annotated_list_to_smtlib2_stream(e, n, strings, terms, out)) {
    return nullptr;
  }
  return guarded<char*>(e, nullptr, [&] { return copy_text(out.str()); });
}

int zolt_annotated_list_to_smtlib2_file(zolt_env e, size_t n, zolt_term* terms, char** strings, FILE* f) {
  bool ok = true;
  int r = guarded(e, -1, [&] {
    write_file(f, [&](std::ostream& out) { ok = zolt_annotated_list_to_smtlib2_stream(e, n, strings, terms, out); });
    return 0;
  });
  // Both parts must succeed: ok covers building the list, r covers the write to the file and a
  // null env.
  return ok ? r : -1;
}

int zolt_named_list_from_smtlib2(zolt_env e, const char* data, size_t* n, char*** names, zolt_term** terms) {
  std::istringstream in{std::string(data)};
  return zolt_named_list_from_smtlib2_stream(e, in, n, names, terms);
}

int zolt_named_list_from_smtlib2_file(zolt_env e, FILE* f, size_t* n, char*** names, zolt_term** terms) {
  StdioFileBuf buf(f);
  std::istream in(&buf);
  return zolt_named_list_from_smtlib2_stream(e, in, n, names, terms);
}

int zolt_annotated_list_from_smtlib2(zolt_env e, const char* data, size_t* n, zolt_term** terms, char*** strings) {
  std::istringstream in{std::string(data)};
  // The last two outputs are swapped to fit the stream function, which takes strings before terms.
  return zolt_annotated_list_from_smtlib2_stream(e, in, n, strings, terms);
}

int zolt_annotated_list_from_smtlib2_file(zolt_env e, FILE* f, size_t* n, zolt_term** terms, char*** strings) {
  StdioFileBuf buf(f);
  std::istream in(&buf);
  return zolt_annotated_list_from_smtlib2_stream(e, in, n, strings, terms);
}

}  // extern "C"
