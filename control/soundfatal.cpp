// The sound-failure exit.
#include "control/soundfatal.h"

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/soundkit.h"

void soundFatal(int status) {
  const std::string& reason = soundLastErrorReason();
  // The brackets are printed only around a non-empty reason, so without one the line is just the
  // error text.
  consolePrintf("MIDAS error: %s%s%s%s\n", soundErrorText(soundLastError()), reason.empty() ? "" : " (",
                reason.c_str(), reason.empty() ? "" : ")");
  soundClose();
  machineExit(status);
}
