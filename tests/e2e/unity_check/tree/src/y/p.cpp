// Fixture: a library file of a batch: a helper that a later file overloads,
// usings that reach the later files, and a raw string that holds a macro's
// text and braces (neither a macro nor a scope), and a type of its own that
// r.cpp, taking lib's names by a using-directive, would find first.
namespace lib {
int shared_helper(int x) {
  int y = x + 1;
  return y;
}
int first(int x) {
  int y = x * 2;
  return y;
}
}  // namespace lib
namespace {
struct Walk {
  int depth = 0;
};
}  // namespace
using namespace lib;
using lib::first;
const char* kProgram = R"(#define HIDDEN 1
int main() { if (1) {)";
