// Synthesis: looped tones built from whole-cycle partials (so every loop is
// seamless and alias-free), drums from swept sines and filtered hashed noise.
#include "tools/synth.h"

#include <algorithm>
#include <cmath>

#include "tools/canvas.h"

namespace {

constexpr double twoPi = 6.283185307179586;

int samplesFor(float seconds) { return static_cast<int>(seconds * synthRate); }

float seconds(int index) { return static_cast<float>(index) / synthRate; }

// Deterministic white noise, -1..1.
float noise(uint32_t index, uint32_t seed) { return hashUnit(index * 0x9E3779B1u + seed) * 2.0f - 1.0f; }

// Chamberlin state-variable filter; stable below about a sixth of the rate.
struct Filter {
  float low = 0.0f;
  float band = 0.0f;

  // Returns {low, band, high} for one input sample.
  void run(float input, float cutoff, float damping, float& lowOut, float& bandOut, float& highOut) {
    const float f = 2.0f * std::sin(3.14159265f * std::min(cutoff, synthRate / 7.0f) / synthRate);
    low += f * band;
    const float high = input - low - damping * band;
    band += f * high;
    lowOut = low;
    bandOut = band;
    highOut = high;
  }
};

float bandpass(Filter& filter, float input, float cutoff, float damping) {
  float low, band, high;
  filter.run(input, cutoff, damping, low, band, high);
  return band;
}

float highpass(Filter& filter, float input, float cutoff, float damping) {
  float low, band, high;
  filter.run(input, cutoff, damping, low, band, high);
  return high;
}

// One detuned voice of a looped tone: `cycles` periods of its fundamental in
// the loop, partial h at amplitude partial(h, frequency) for h = 1, 2, ...
struct Voice {
  int cycles;
  float gain;
  float (*partial)(int harmonic, float frequency);
};

// Sums the voices' partials over a loop of `length` samples. Every partial
// makes a whole number of cycles, so the loop joins without a seam; partials
// above 14 kHz are left out so nothing folds back.
Sound loopedTone(int length, const std::vector<Voice>& voices, uint32_t seed) {
  std::vector<float> sine(static_cast<size_t>(length));
  for (int k = 0; k < length; ++k) sine[k] = static_cast<float>(std::sin(twoPi * k / length));
  Sound sound;
  sound.pcm.assign(static_cast<size_t>(length), 0.0f);
  for (size_t v = 0; v < voices.size(); ++v) {
    const Voice& voice = voices[v];
    const float fundamental = static_cast<float>(voice.cycles) * synthRate / static_cast<float>(length);
    for (int h = 1; fundamental * static_cast<float>(h) < 14000.0f; ++h) {
      const float amplitude = voice.gain * voice.partial(h, fundamental * static_cast<float>(h));
      if (amplitude == 0.0f) continue;
      const int64_t step = static_cast<int64_t>(h) * voice.cycles;
      const int64_t phase = static_cast<int64_t>(hash32(seed + static_cast<uint32_t>(v * 131 + h)) % static_cast<uint32_t>(length));
      for (int i = 0; i < length; ++i) sound.pcm[i] += amplitude * sine[static_cast<size_t>((step * i + phase) % length)];
    }
  }
  sound.loopStart = 0;
  sound.loopLength = static_cast<uint32_t>(length);
  return sound;
}

// A half-second loop holds 131 cycles at 262 Hz, a hair above C-4: every
// pitched sound uses that tuning.
constexpr int toneLoop = 16726;
constexpr int toneCycles = 131;
constexpr float toneFrequency = toneCycles * synthRate / toneLoop;

float formant(float frequency, float centre, float width) {
  const float d = (frequency - centre) / width;
  return std::exp(-d * d);
}

// A decaying sum of partials h = 1..count with amplitude and decay per partial.
template <typename Partial>
Sound decayingTone(float length, int count, Partial partial) {
  Sound sound;
  sound.pcm.assign(static_cast<size_t>(samplesFor(length)), 0.0f);
  for (int h = 1; h <= count && toneFrequency * static_cast<float>(h) < 14000.0f; ++h) {
    float amplitude, decay;
    partial(h, amplitude, decay);
    for (size_t i = 0; i < sound.pcm.size(); ++i) {
      const float t = seconds(static_cast<int>(i));
      sound.pcm[i] += amplitude * std::exp(-t / decay) *
                      static_cast<float>(std::sin(twoPi * toneFrequency * h * static_cast<double>(t)));
    }
  }
  return sound;
}

// Fades the last `fraction` of a one-shot sound to silence, so a sample that
// is not retriggered before its end stops without a click.
Sound fadeTail(Sound sound, float fraction) {
  const size_t length = sound.pcm.size();
  const size_t fade = static_cast<size_t>(static_cast<float>(length) * fraction);
  for (size_t i = 0; i < fade; ++i) {
    sound.pcm[length - 1 - i] *= smoothstep(0.0f, 1.0f, static_cast<float>(i) / static_cast<float>(fade));
  }
  return sound;
}

}  // namespace

Sound synthKick() {
  Sound sound;
  double phase = 0.0;
  for (int i = 0; i < samplesFor(0.5f); ++i) {
    const float t = seconds(i);
    const float frequency = 44.0f + 120.0f * std::exp(-t / 0.035f);
    phase += twoPi * frequency / synthRate;
    // Short enough that one kick has died away when the next one lands a
    // beat later, leaving the low end to the bass.
    const float body = static_cast<float>(std::sin(phase)) * std::exp(-t / 0.17f);
    const float click = noise(static_cast<uint32_t>(i), 1u) * std::exp(-t / 0.002f) * 0.4f;
    sound.pcm.push_back(std::tanh(1.6f * body) + click);
  }
  return fadeTail(sound, 0.15f);
}

Sound synthSnare() {
  Sound sound;
  Filter filter;
  for (int i = 0; i < samplesFor(0.45f); ++i) {
    const float t = seconds(i);
    const float tone = (static_cast<float>(std::sin(twoPi * 185.0 * t)) + 0.5f * static_cast<float>(std::sin(twoPi * 330.0 * t))) *
                       std::exp(-t / 0.05f);
    const float rattle = bandpass(filter, noise(static_cast<uint32_t>(i), 2u), 3200.0f, 0.9f) * std::exp(-t / 0.13f);
    // Driven into a soft clip: the hit's body comes up to its first peak, so
    // the backbeat stands beside the kick instead of behind it.
    sound.pcm.push_back(std::tanh(1.4f * (0.7f * tone + 1.3f * rattle)));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthClap() {
  Sound sound;
  Filter filter;
  for (int i = 0; i < samplesFor(0.4f); ++i) {
    const float t = seconds(i);
    float envelope = std::exp(-t / 0.12f) * 0.6f;
    for (float burst : {0.0f, 0.011f, 0.022f}) {
      if (t >= burst) envelope += std::exp(-(t - burst) / 0.005f);
    }
    sound.pcm.push_back(std::tanh(1.8f * bandpass(filter, noise(static_cast<uint32_t>(i), 3u), 1300.0f, 0.7f) * envelope));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthHat(float length) {
  Sound sound;
  Filter first, second;
  // Six detuned square waves give the metal; noise gives the hiss.
  const float metal[] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
  for (int i = 0; i < samplesFor(length); ++i) {
    const float t = seconds(i);
    float ring = 0.0f;
    for (float f : metal) ring += std::sin(static_cast<float>(twoPi) * f * 2.0f * t) > 0.0f ? 1.0f : -1.0f;
    const float source = 0.6f * noise(static_cast<uint32_t>(i), 4u) + 0.08f * ring;
    const float hiss = highpass(second, highpass(first, source, 4200.0f, 1.2f), 4200.0f, 1.2f);
    sound.pcm.push_back(hiss * std::exp(-t / (length * 0.3f)));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthCrash() {
  Sound sound;
  Filter filter, tone;
  for (int i = 0; i < samplesFor(2.2f); ++i) {
    const float t = seconds(i);
    float ring = 0.0f;
    for (float f : {311.0f, 437.0f, 563.0f, 719.0f, 877.0f}) ring += std::sin(static_cast<float>(twoPi) * f * 3.1f * t);
    const float source = noise(static_cast<uint32_t>(i), 5u) + 0.15f * ring;
    const float hiss = highpass(filter, source, 3000.0f, 1.0f);
    const float body = bandpass(tone, hiss, 4500.0f, 1.4f);
    const float attack = smoothstep(0.0f, 0.004f, t);
    sound.pcm.push_back((0.6f * hiss + 0.5f * body) * attack * std::exp(-t / 0.6f));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthImpact() {
  Sound sound;
  Filter rumble;
  double phase = 0.0;
  for (int i = 0; i < samplesFor(2.0f); ++i) {
    const float t = seconds(i);
    phase += twoPi * (30.0f + 70.0f * std::exp(-t / 0.25f)) / synthRate;
    const float boom = static_cast<float>(std::sin(phase)) * std::exp(-t / 0.7f);
    float low, band, high;
    rumble.run(noise(static_cast<uint32_t>(i), 6u), 400.0f, 0.8f, low, band, high);
    sound.pcm.push_back(std::tanh(1.8f * boom) + 0.6f * low * std::exp(-t / 0.35f));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthRiser() {
  Sound sound;
  Filter filter;
  double phase = 0.0;
  const float length = 2.0f;
  for (int i = 0; i < samplesFor(length); ++i) {
    const float t = seconds(i);
    const float progress = t / length;
    const float cutoff = 300.0f * std::pow(16.0f, progress);
    phase += twoPi * (220.0f * std::pow(6.0f, progress)) / synthRate;
    const float swell = progress * progress * (1.0f - smoothstep(0.96f, 1.0f, progress));
    const float hiss = bandpass(filter, noise(static_cast<uint32_t>(i), 7u), cutoff, 0.5f);
    sound.pcm.push_back(swell * (hiss + 0.12f * static_cast<float>(std::sin(phase))));
  }
  return sound;
}

Sound synthBass() {
  // A one-second loop so the sub octave (131 cycles) fits too.
  return loopedTone(2 * toneLoop,
                    {{2 * toneCycles, 1.0f, [](int h, float) { return 1.0f / (h * (1.0f + h * h / 30.0f)); }},
                     {2 * toneCycles + 1, 0.5f, [](int h, float) { return h % 2 ? 1.0f / (h * (1.0f + h * h / 12.0f)) : 0.0f; }},
                     {toneCycles, 0.6f, [](int h, float) { return h == 1 ? 1.0f : 0.0f; }}},
                    11u);
}

Sound synthPad() {
  auto saw = [](int h, float f) { return 1.0f / (static_cast<float>(h) * (1.0f + f * f / 2.5e6f)); };
  return loopedTone(toneLoop,
                    {{toneCycles - 1, 0.8f, saw}, {toneCycles, 1.0f, saw}, {toneCycles + 1, 0.8f, saw},
                     {2 * toneCycles + 1, 0.3f, saw}},
                    12u);
}

Sound synthChoir() {
  auto vowel = [](int h, float f) {
    return (formant(f, 650.0f, 180.0f) + 0.7f * formant(f, 1100.0f, 220.0f) + 0.25f * formant(f, 2500.0f, 350.0f) + 0.05f) /
           std::sqrt(static_cast<float>(h));
  };
  return loopedTone(toneLoop, {{toneCycles - 1, 1.0f, vowel}, {toneCycles, 1.0f, vowel}, {toneCycles + 1, 1.0f, vowel}},
                    13u);
}

Sound synthLead() {
  return loopedTone(toneLoop,
                    {{toneCycles, 1.0f, [](int h, float f) { return 1.0f / (h * (1.0f + f * f / 2.0e7f)); }},
                     {toneCycles + 1, 0.5f, [](int h, float f) { return 1.0f / (h * (1.0f + f * f / 8.0e6f)); }},
                     {toneCycles, 0.6f, [](int h, float f) { return h % 2 ? 1.0f / (h * (1.0f + f * f / 1.0e7f)) : 0.0f; }}},
                    14u);
}

Sound synthBell() {
  Sound sound;
  for (int i = 0; i < samplesFor(2.0f); ++i) {
    const double t = seconds(i);
    const double index = 2.2 * std::exp(-t / 0.4);
    const double modulator = std::sin(twoPi * toneFrequency * 3.5 * t);
    const float carrier = static_cast<float>(std::sin(twoPi * toneFrequency * t + index * modulator));
    const float shimmer = static_cast<float>(std::sin(twoPi * toneFrequency * 2.0 * t)) * 0.3f;
    sound.pcm.push_back((carrier * std::exp(static_cast<float>(-t) / 0.9f) + shimmer * std::exp(static_cast<float>(-t) / 0.3f)) *
                        smoothstep(0.0f, 0.002f, static_cast<float>(t)));
  }
  return fadeTail(sound, 0.15f);
}

Sound synthPluck() {
  return fadeTail(decayingTone(1.2f, 40, [](int h, float& amplitude, float& decay) {
    amplitude = 1.0f / (static_cast<float>(h) * (1.0f + static_cast<float>(h * h) / 40.0f));
    decay = 0.5f / (1.0f + 0.35f * static_cast<float>(h));
  }), 0.15f);
}

std::vector<int16_t> toPcm16(const std::vector<float>& pcm, float peak) {
  float largest = 1e-9f;
  for (float value : pcm) largest = std::max(largest, std::fabs(value));
  std::vector<int16_t> frames;
  frames.reserve(pcm.size());
  for (float value : pcm) frames.push_back(static_cast<int16_t>(std::lround(value / largest * peak * 32767.0f)));
  return frames;
}
