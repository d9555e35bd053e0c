// zqconv: PNG to ZQ picture and back.
int main() { return 0; }
