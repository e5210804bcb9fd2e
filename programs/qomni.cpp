int main() { return 1; }  // the product shell: built by the shell room
