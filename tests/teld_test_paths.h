// Paths every test executable knows: teld, tinsat, the source tree and the
// directory of the test's own data files. Each executable defines them in a
// generated file; TELD_BINARY and the others name them.
#pragma once

extern const char* const teld_test_binary;
extern const char* const teld_test_tinsat_binary;
extern const char* const teld_test_source_dir;
extern const char* const teld_test_data_dir;
