// runtime_main.cpp: the process entry of `runtime`; everything else lives in
// libkiv.so.

#include "kiv/runtime.h"

int main(int argc, char** argv) { return kiv_runtime_main(argc, argv); }
