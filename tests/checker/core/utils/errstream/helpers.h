// Shared helpers of the stream, utility and error-manager tests.
#ifndef TELD_TESTS_ERRSTREAM_HELPERS_H
#define TELD_TESTS_ERRSTREAM_HELPERS_H

#include <cstdio>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/utils/utils_io.h"
#include "teld_test_capture.h"

// A node printer for the tests: a "node" is a C string and prints as
// "<text>".
inline char* fake_sprint_node(MasterPrinter_ptr, node_ptr n) {
  std::string s = std::string("<") + reinterpret_cast<const char*>(n) + ">";
  return util_strsav(s.c_str());
}

inline node_ptr fake_node(const char* text) { return reinterpret_cast<node_ptr>(const_cast<char*>(text)); }

inline MasterPrinter_ptr fake_printer() {
  static int dummy;
  return reinterpret_cast<MasterPrinter_ptr>(&dummy);
}

// Installs the fake node printer for the lifetime of the object.
struct FakeNodePrinter {
  UtilsIO_node_sprinter saved = UtilsIO_get_node_sprinter();
  FakeNodePrinter() { UtilsIO_set_node_sprinter(fake_sprint_node); }
  ~FakeNodePrinter() { UtilsIO_set_node_sprinter(saved); }
};

#endif
