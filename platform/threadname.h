// Names the calling thread for debuggers, profilers and /proc: the machine's
// threads are told apart by name when their time is measured.
#pragma once

#include <pthread.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/threading.h>
#endif

inline void nameThisThread(const char* name) {
#ifdef __EMSCRIPTEN__
  emscripten_set_thread_name(pthread_self(), name);
#else
  pthread_setname_np(pthread_self(), name);
#endif
}
