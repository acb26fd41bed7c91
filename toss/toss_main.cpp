// toss/toss_main.cpp: the mail processor's entry point.
#include <string>
#include <vector>

#include "toss/toss_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return toss::RunToss(args);
}
