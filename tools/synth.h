// Sample synthesis for the song: drums, bass, pads, lead, bells and effects,
// rendered once into PCM with fixed seeds.
#pragma once

#include <cstdint>
#include <vector>

// Every sample is rendered at this rate and played at it by its root note
// (XM note 49, C-4, with a relative note of +24).
inline constexpr float synthRate = 33452.0f;

// A rendered sound: PCM in -1..1 and, for sustained sounds, a loop that
// holds a whole number of cycles of every partial (so it never clicks).
struct Sound {
  std::vector<float> pcm;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;  // 0: no loop
};

Sound synthKick();
Sound synthSnare();
Sound synthClap();
Sound synthHat(float seconds);  // closed with a short length, open with a long one
Sound synthCrash();
Sound synthImpact();  // a deep boom for the title's beats
Sound synthRiser();   // two seconds of noise sweeping up

// Sustained tones pitched at C-4 (261.63 Hz), looped.
Sound synthBass();   // warm saw with its top rolled off
Sound synthPad();    // three detuned saws, soft
Sound synthChoir();  // vowel-shaped partials, airy
Sound synthLead();   // bright saw and square blend

// Decaying tones pitched at C-4, not looped.
Sound synthBell();   // two-operator FM bell
Sound synthPluck();  // short plucked string for arpeggios

// The PCM scaled so its peak is `peak` (0..1) and converted to 16-bit.
std::vector<int16_t> toPcm16(const std::vector<float>& pcm, float peak);
