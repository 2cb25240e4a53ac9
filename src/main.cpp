// main: parses the command line and plays the demo.
#include <cstdio>

#include "app/options.h"
#include "app/run.h"
#include "platform/io/say.h"

int main(int argc, char** argv) {
  app::Options options;
  const std::string error = app::parse_options(argc, argv, options);
  if (!error.empty()) {
    plat::say(error + " (see --help)");
    return 2;
  }
  if (options.help) {
    std::fputs(app::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(app::version_text().c_str(), stdout);
    return 0;
  }
  return app::run(options);
}
