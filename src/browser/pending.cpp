// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"

extern "C" void project_shutdown(void) {}
