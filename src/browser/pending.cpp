// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"
