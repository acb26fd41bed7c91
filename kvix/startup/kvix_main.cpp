// kvix/startup/kvix_main.cpp: the board program.
#include "kvix/startup/main_loop.h"

int main(int argc, char** argv) { return kvix::startup::RunBoard(argc, argv); }
