#pragma once
// OpenGL entry points for the device: the core functions are linked directly
// from the system's OpenGL library (libOpenGL through EGL).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
