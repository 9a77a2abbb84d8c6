// The sound kit: module playback, the refresh-tick timer and the play status,
// the operations the demo was written against.
#pragma once

#include <cstdint>
#include <string>

// What the kit reports of the playing song, five 32-bit fields in this order.
struct SoundPlayStatus {
  uint32_t position;   // order position the listener hears now
  uint32_t pattern;    // pattern number at that position
  uint32_t row;        // row within that pattern
  int32_t sync;        // last synchronisation command value; always -1 (the kit has none)
  uint32_t loopCount;  // wraps from the song's end to its restart position so far
};
static_assert(sizeof(SoundPlayStatus) == 20);

// The kit's error codes; soundErrorText gives the text of each.
enum SoundError : int {
  soundOk = 0,
  soundErrorNotStarted,       // an operation came before soundInit or after soundClose
  soundErrorNoAudioDevice,    // no audio output could be opened
  soundErrorNoSuchFile,       // the module file does not exist or cannot be opened
  soundErrorReadFailed,       // the module file could not be read
  soundErrorNotModule,        // the file is not a module the kit can play
  soundErrorTruncated,        // the module file ends before its last part
  soundErrorOutOfMemory,
  soundErrorBadHandle,        // no such module or play handle
  soundErrorAlreadyPlaying,   // one song plays at a time
  soundErrorBadRate,          // a timer rate of 0 or less
  soundErrorTimerInstalled,   // the timer callbacks are already installed
  soundErrorNoThread,         // the kit could not start a thread of its own
  soundErrorCount
};

// The choices of the set-up screen. Zero values are not meaningful; start
// from soundDefaultSetup().
struct SoundSetup {
  bool silent;             // "No sound": the song plays in real time with no output
  std::string deviceName;  // output device by name; empty: the system's default device
  int32_t mixingRate;      // frames per second
  bool stereo;             // two channels, else one
  bool sixteenBits;        // signed 16-bit samples, else unsigned 8-bit
};

// The setup soundStartup restores: the default device, 44,100 Hz, stereo, 16 bits.
SoundSetup soundDefaultSetup();

// Makes `setup` the configuration soundInit uses, as if picked on the
// set-up screen; for callers that run without prompts (tests, rendering).
void soundUseSetup(const SoundSetup& setup);

// The setup in force.
SoundSetup soundCurrentSetup();

// Opaque handle of a loaded module.
struct SoundModule;

// Resets the configuration to defaults and the last error to 0. Always true.
bool soundStartup();

// The set-up screen on the terminal: output device (the audio devices and
// "No sound"), mixing rate, output mode. True when the user accepts; false
// with last error 0 when the user leaves it (Esc, end of input).
bool soundConfigure();

// The display's refresh rate in milli-hertz; 0 when there is no display.
int32_t soundRefreshRate();

// Starts sound output with the configuration in force (silent with "No
// sound"). False with soundErrorNoAudioDevice when no output can be opened.
bool soundInit();

// Loads a module file. nullptr (none) when it is missing, unreadable, not a
// module or truncated; the last error says which.
SoundModule* soundLoadModule(const char* fileName);

// Installs the timer callbacks: from a thread of the kit's, `beforeRetrace`
// is called once every 1000 / rateMilliHertz seconds, on absolute deadlines
// (no drift); `atRetrace` and `inRetrace` (each may be null) follow it on the
// same tick. `displaySync` is accepted: the ticks come at the display's rate
// but are timed, not locked to its scan-out.
bool soundSetTimerCallbacks(int32_t rateMilliHertz, bool displaySync, void (*beforeRetrace)(),
                            void (*atRetrace)(), void (*inRetrace)());

// Starts `module` at order position 0. With `loop` the song goes on from its
// restart position after its last order position, else it stops there.
// Returns a play handle, 0 on failure.
uint32_t soundPlayModule(SoundModule* module, bool loop);

// Fills `status` with what the listener hears now: the output's buffered
// latency is taken off what has been mixed.
bool soundGetPlayStatus(uint32_t playHandle, SoundPlayStatus* status);

bool soundStopModule(uint32_t playHandle);

// Releases a module; a module still playing is stopped first.
bool soundFreeModule(SoundModule* module);

// Stops the timer thread; no callback runs after it returns.
bool soundRemoveTimerCallbacks();

// Stops everything the kit runs and closes the output.
bool soundClose();

int soundLastError();

// A kit extension: what the last error's text leaves out, where it is known
// (why a module file could not be read: "not a regular file", the system's
// reason); empty otherwise.
const std::string& soundLastErrorReason();

// A kit extension for progress reports: how long the song in fileName plays
// from its start until order position `position` (its whole length when it
// has none), in seconds; 0 when the file cannot be loaded. Needs no
// soundInit and plays nothing.
double soundSongSecondsTo(const char* fileName, uint32_t position);

// The text for an error code; 0 gives "OK".
const char* soundErrorText(int code);
