// SMT-LIB 2 text of a solver instance: its terms and assertion stack written
// through the SMT-LIB printers, terms and scripts read back through the
// SMT-LIB 2 parser, and the stream that reads several sources as one.
#include "smt/api/environment.h"
#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "kit/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zolt {

// Lets several stream buffers be read as one and moves terms between the instance and SMT-LIB 2
// text. Writing goes through a printer built for each call, reading through a parser built for
// each call on the instance's term manager. Bare term text is first scanned for balanced
// structure, then wrapped in a parser command by chaining three streams, and so ends up in the
// same script reader as a complete script.
void multi_inbuf::append(std::streambuf* b) {
  sources.push_back(b);
  // The position equals the end when the list is empty or all earlier sources are used up. It then
  // moves to the new source, so reading can resume after an end of file. This relies on the end
  // iterator staying valid across push_back.
  if (cur == sources.end()) {
    cur = std::prev(sources.end());
  }
}

multi_inbuf::int_type multi_inbuf::underflow() {
  while (cur != sources.end()) {
    // The character is consumed from the source and offered through a one-character get area, so
    // each further character comes back here. A drained source is skipped: "ab", "" and "c" read
    // as "abc".
    int_type c = (*cur)->sbumpc();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      ch = traits_type::to_char_type(c);
      setg(&ch, &ch, &ch + 1);
      return traits_type::to_int_type(ch);
    }
    ++cur;
  }
  return traits_type::eof();
}

void Environment::dump_assertion_stack(std::ostream& out) const {
  SmtLib2TermPrinter printer(term_manager, nullptr);
  for (std::size_t i = 0; i < assertion_stack.size(); ++i) {
    if (assertion_stack[i]) {
      printer.print_atom(out, assertion_stack[i], false);
      out << "\n";
    } else {
      // The stack [a, null, b] prints a, then "----- 1 -----", then b; the number is the mark's
      // index in the stack, not a level count.
      out << "----- " << i << " -----\n";
    }
  }
  out << "\n";
  out.flush();
}

void Environment::dump_assertion_stack() const { dump_assertion_stack(std::cout); }

int Environment::dump_assertion_stack_smtlib(const char* filename) const {
  // Starting from true makes an empty stack print as true. Level marks are dropped, so the output
  // is one conjunction without push structure.
  const Term_* f = term_manager->get_true_term();
  for (const Term_* t : assertion_stack) {
    if (t) {
      f = term_manager->make_and(f, t);
    }
  }
  SmtLib2TermPrinter printer(term_manager, nullptr);
  // A null file name selects standard output and returns 0; only a failed file write returns -1.
  if (!filename) {
    printer.print_formula(std::cout, f);
    return 0;
  }
  // Moved into place only when whole, never through a symbolic link.
  std::ostringstream text;
  printer.print_formula(text, f);
  std::string why;
  if (!teld::write_whole_file(filename, text.str(), teld::OutputMode::kReplace, &why)) {
    // A debugging dump that silently went missing would mislead.
    std::cerr << std::string("cannot write ").append(filename).append(": ").append(why) << std::endl;
    return -1;
  }
  return 0;
}

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2term& x) {
  SmtLib2TermPrinter printer(x.env->get_term_manager(), &x.env->get_config()->printer);
  printer.print_atom(out, x.term, true);
  return out;
}

std::string Environment::to_smt2_string(const Term_* t) const {
  std::ostringstream out;
  out << outsmt2term{this, t};
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2script& x) {
  SmtLib2TermPrinter printer(x.env->get_term_manager(), &x.env->get_config()->printer, x.logic, std::string(),
                             x.use_defines);
  printer.print_formula(out, x.term);
  out.flush();
  return out;
}

void Environment::to_smt2_script(std::ostream& out, const std::vector<const Term_*>& terms,
                                 const std::vector<Annotation>& annotations) const {
  if (terms.size() != annotations.size()) {
    throw error("terms and annotations must have the same size");
  }
  SmtLib2TermPrinter::Annotations map;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    // A term listed twice collects both annotations under one key, in input order: terms {t, t}
    // with annotations {x, y} give t the list [x, y].
    map[terms[i]].push_back(annotations[i]);
  }
  SmtLib2TermPrinter printer(term_manager, &config.printer, std::string(), std::string(), true, &map);
  printer.print_terms(out, terms);
}

const Term_* Environment::from_smt2_script(std::istream& in) {
  SmtLib2Parser parser(term_manager, false);
  return parser.parse(in);
}

void Environment::from_smt2_script(std::istream& in, std::vector<const Term_*>& terms,
                                   std::vector<Annotation>& annotations) {
  SmtLib2Parser parser(term_manager, true);
  parser.parse_list(in);
  SmtLib2Parser::TermList annotated;
  parser.get_annotated_terms(annotated);
  // The output vectors are cleared only after parsing, so a parser exception leaves the caller's
  // contents as they were.
  terms.clear();
  annotations.clear();
  for (const Term_* t : annotated) {
    if (const auto* attrs = parser.get_annotations(t)) {
      for (const auto& a : *attrs) {
        // The two vectors stay parallel, so a term with two annotations is stored twice, once
        // beside each.
        terms.push_back(t);
        // The first character of the key is dropped, turning ":name" into "name". An empty key is
        // kept as it is, because substr(1) on it would throw.
        annotations.emplace_back(a.first.empty() ? a.first : a.first.substr(1), a.second);
      }
    }
  }
}

namespace {

// The caller's text goes inside a parser command, so it must hold terms
// only: a closing parenthesis without its opening one would end the command
// early and let the rest of the text run as commands of its own.
void check_term_text(std::istream& in) {
  long depth = 0;
  bool comment = false;
  char quote = 0;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (comment) {
      comment = c != '\n';
    } else if (quote) {
      // Parentheses inside quoted symbols and strings are not counted. A doubled quote inside a
      // string closes it and reopens it at once, which leaves the state right.
      if (c == quote) {
        quote = 0;
      }
    } else if (c == ';') {
      comment = true;
    } else if (c == '|' || c == '"') {
      quote = static_cast<char>(c);
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      // Stopping at depth -1 keeps a later opening parenthesis from hiding the error: "a) (b"
      // would sum to zero, but is refused at its first parenthesis.
      break;
    }
  }
  // Text ending inside a comment is refused too, since the closing parentheses appended by the
  // caller would become part of that comment.
  if (depth != 0 || quote || comment) {
    throw Environment::error("term text is not a list of complete terms");
  }
}

}  // namespace

const Term_* Environment::from_smt2(std::istream& in) {
  // The input is copied into a string because it is read twice, once by the check and once by the
  // parser, and a stream need not be rewindable.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::istringstream check(text);
  check_term_text(check);
  // The text "x y" reaches the parser as "(.internal-parse-terms (x y))". The three streams are
  // declared before the combined one so that they outlive it.
  std::istringstream head("(.internal-parse-terms ("), body(text), tail("))");
  multi_istream all;
  all.append(head).append(body).append(tail);
  return from_smt2_script(all);
}

const Term_* Environment::from_smt2(const char* text) {
  std::istringstream in{std::string(text)};
  return from_smt2(in);
}

const Term_* Environment::from_smt2(const std::string& text) { return from_smt2(text.c_str()); }

}  // namespace zolt
