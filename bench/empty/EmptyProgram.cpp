// The least a process of the program's kind costs: started, linked with the C++ library and
// libpng as the program is, and ended. The baseline of the cases that run the program whole.
#include <png.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  // Never true when run by the bench; keeps both libraries among the process's.
  if (argc > 99) return static_cast<int>(std::string(argv[0]).size() + png_access_version_number());
  return EXIT_SUCCESS;
}
