// The writer itself: its opens are not reported.
#include <fcntl.h>
inline int stage(const char* p) { return ::open(p, O_WRONLY | O_CREAT | O_EXCL, 0666); }
