// manpage: the manual page flamecube(6) in roff, made from the option, key, exit-status and example tables.
#pragma once

#include <string>

namespace app {

// The whole page; `date` (YYYY-MM-DD) is the release's and goes into the page's title line.
std::string manual_page(const std::string& date);

}  // namespace app
