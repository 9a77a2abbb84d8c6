// The sound-failure exit.
#include "control/soundfatal.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/soundkit.h"

void soundFatal() {
  consolePrintf("MIDAS error: %s\n", soundErrorText(soundLastError()));
  soundClose();
  std::exit(255);
}
