// Fixture: a test file alone in its batch, with a helper named as a_test.cpp's.
namespace {
int count(char x) { return x; }
}  // namespace
