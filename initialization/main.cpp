#include "initialization/initialization.h"

int main(int argc, char** argv) { return RunInitializationCommand(argc, argv); }
