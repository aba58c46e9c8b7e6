// Entry point of teld. Start-up and shutdown are filled in by the runtime.
int main(int, char**) { return 0; }
