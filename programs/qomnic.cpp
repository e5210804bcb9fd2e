int main() { return 1; }  // the launcher: built by the shell room
