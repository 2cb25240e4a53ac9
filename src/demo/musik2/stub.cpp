// musik2: placeholders until the music lands (the run sequence calls them).
#include "../musik2.h"

namespace demo {

void makesong() {}
bool loadsong(const char*) { return true; }
void playsong() {}
void stopsong() {}

}  // namespace demo
