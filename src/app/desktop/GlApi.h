#pragma once
// OpenGL as the desktop window has it: libepoxy loads the driver's OpenGL 3.3 core functions.
#include <epoxy/gl.h>
