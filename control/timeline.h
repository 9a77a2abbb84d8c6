// The timeline: the fourteen scenes of the show, keyed to the song's order
// position, and the generator of the blur radii.
#pragma once

#include <cstdint>

#include "control/show.h"

// The order position that ends the show: the last scene ends before it.
inline constexpr uint32_t timelineEndPosition = 39;

enum class TimelineOutcome {
  songEnded,  // the song passed its last scene's position (or wrapped before it)
  escaped,    // Esc was pressed, or the user asked to quit (window closed, Ctrl+C)
};

// One scene of the show: its frame repeats while songPosition is at most
// lastPosition; its set-up runs once before the bound is first tested.
struct SceneScript {
  uint32_t lastPosition;
  void (*setUp)(Show&);  // may be null
  bool (*frame)(Show&);  // false: Esc ended the show in the middle of the frame
};

// The fourteen scenes in playing order. The benchmarks time each scene's
// frame on its own with them.
inline constexpr int timelineSceneCount = 14;
extern const SceneScript timelineScenes[timelineSceneCount];

// Runs the scenes in order, each while songPosition is at most its last
// position, drawing into show.workBuffer or videoBuffer and presenting
// videoBuffer. Needs the whole start-up done: the song playing, the ticks
// counting, the mode set.
TimelineOutcome runTimeline(Show& show);

// Puts the blur radii's generator back to its state at program start.
void timelineReset();

// The blur radii's generator: state 1 at program start, never reseeded;
// state = state * 1103515245 + 12345, result (state >> 16) & 32767.
uint32_t nextRandom();
