// mkman: writes the manual page flamecube(6) from the program's option, key, exit-status and example tables.
//
// Usage: mkman OUT.6 DATE
//
// DATE (YYYY-MM-DD) is the release's; OUT is written under a temporary name and renamed when complete.

#include <cstdio>
#include <string>

#include "app/manpage.h"
#include "platform/io/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkman OUT.6 DATE\n");
    return 2;
  }
  const std::string page = app::manual_page(argv[2]);
  std::string error;
  plat::AtomicFile file;
  if (!file.open(argv[1], error) || !file.write(page.data(), page.size()) || !file.commit()) {
    std::fprintf(stderr, "mkman: %s\n",
                 error.empty() ? (std::string("cannot write ") + argv[1]).c_str() : error.c_str());
    return 1;
  }
  return 0;
}
