// A shared library that the hand-over test leaves out of the program folder.
int KvGoneLibraryAnswer() { return 42; }
