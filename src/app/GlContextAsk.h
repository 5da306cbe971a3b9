#pragma once
// What the desktop window and the browser page ask of SDL for their drawing context. SDL takes these
// before the window (a desktop picks its pixel format there) and the context are made, so a host that
// tries again with other samples asks again first.
#include <SDL.h>

namespace tri {

// `profile` is an SDL_GL_CONTEXT_PROFILE_* (core on the desktop, ES in the browser); `samples` per pixel
// of multisampling, 0 for none. Both hosts draw double-buffered with a 24-bit depth buffer.
inline void askForGlContext(int profile, int major, int minor, int samples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

}  // namespace tri
