// zq.exe, the picture displayer.
int main() { return 0; }
