// A program that cannot start where its library is missing: the system's
// loader ends it before main with its own message and exit code 127.
int KvGoneLibraryAnswer();

int main() { return KvGoneLibraryAnswer() == 42 ? 0 : 1; }
