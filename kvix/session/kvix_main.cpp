// kvix/session/kvix_main.cpp: the board program.
#include "kvix/session/main_loop.h"

int main(int argc, char** argv) { return kvix::session::RunBoard(argc, argv); }
