// kvix/session/kvix_main.cpp: the board program.
int main() { return 2; }
