/* Preloaded into a run to stand for a machine without SDL 2: opening its library fails as the
   loader fails for a file that is not there; every other library opens as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

static int refused; /* the last dlopen was SDL's: dlerror answers for it once */

void* dlopen(const char* file, int mode) {
  void* (*real)(const char*, int) = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  if (file != NULL && strstr(file, "libSDL2") != NULL) {
    refused = 1;
    return NULL;
  }
  refused = 0;
  return real(file, mode);
}

char* dlerror(void) {
  char* (*real)(void) = (char* (*)(void))dlsym(RTLD_NEXT, "dlerror");
  if (refused) {
    refused = 0;
    return (char*)"libSDL2-2.0.so.0: cannot open shared object file: No such file or directory";
  }
  return real();
}
