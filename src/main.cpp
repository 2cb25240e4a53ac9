// main: parses the command line and plays the demo.
#include <cerrno>

#include "app/run.h"
#include "app/setup/options.h"
#include "app/version.h"
#include "platform/common/stop.h"
#include "platform/io/files.h"
#include "platform/io/say.h"
#include "platform/io/std_streams.h"

namespace {

// --help and --version: the text, or status 1 when standard output would not take it.
int show(const std::string& text) {
  plat::print(text);
  if (plat::finish_standard_output()) return 0;
  plat::say("cannot write standard output: " + plat::error_text(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  plat::prepare_standard_streams();
  // From the first moment: a stop signal during start-up still ends the run, with its status.
  plat::watch_stop_signals(/*interrupt_waits=*/true);
  std::vector<std::string> args = plat::program_arguments(argc, argv);
  std::vector<char*> pointers;
  pointers.reserve(args.size() + 1);
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  app::Options options;
  const std::string error = app::parse_options(static_cast<int>(args.size()), pointers.data(), options);
  if (!error.empty()) {
    plat::say(error + " (see --help)");
    return 2;
  }
  if (options.help) return show(app::usage_text());
  if (options.version) return show(app::version_text());
  return app::run(options);
}
