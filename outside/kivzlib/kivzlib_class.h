// kivzlib_class.h: registering the "kivzlib" class where this file is built
// into a program instead of loaded as a bundle (the fuzz target does so).
#pragma once

// 0 once the class is registered, -1 when it cannot be.
int kivzlib_classinit(void);
