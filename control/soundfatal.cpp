// The sound-failure exit.
#include "control/soundfatal.h"

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/soundkit.h"

void soundFatal() {
  consolePrintf("MIDAS error: %s\n", soundErrorText(soundLastError()));
  soundClose();
  machineExit(255);
}
