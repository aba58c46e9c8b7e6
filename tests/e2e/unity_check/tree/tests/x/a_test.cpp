// Fixture: helpers of one test file (an overload of b_test.cpp's in the
// anonymous namespace, a macro b_test.cpp uses, one of its own).
#define LIMIT 10
namespace {
int count(int x) { return x; }
int only_here(int x) { return x; }
}  // namespace
namespace named {
int shared(int x) { return x; }
}  // namespace named
