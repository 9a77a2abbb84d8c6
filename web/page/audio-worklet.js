// Plays the program's ring of mixed frames into the audio context and counts
// the frames it renders: that count is the program's sound clock. Loaded as
// the audio worklet's module, and as a plain script for the older
// ScriptProcessor where a worklet cannot be had. The block's layout is the
// program's PageAudio (platform/web/page_audio.h).
'use strict';

class RingPlayer {
  constructor(buffer, block) {
    this.i32 = new Int32Array(buffer, block, 14);
    this.i64 = new BigInt64Array(buffer, block, 7);
    this.u8 = new Uint8Array(buffer);
    this.i16 = new Int16Array(buffer);
    this.played = Number(Atomics.load(this.i64, 0));
  }

  // One sample of mixed frame n, channel ch, as -1..1.
  sample(ring, index, channels, sixteenBits, ch) {
    const at = index * channels + (channels === 1 ? 0 : ch);
    return sixteenBits ? this.i16[(ring >> 1) + at] / 32768 : (this.u8[ring + at] - 128) / 128;
  }

  // Mixed frame n plays at context frame origin + n * contextRate / mixRate:
  // linear between mixed frames when the rates differ; silence where the
  // ring has nothing yet.
  render(left, right, frames, contextRate) {
    const i32 = this.i32, i64 = this.i64;
    const mixRate = Atomics.load(i32, 5);
    left.fill(0);
    right.fill(0);
    if (mixRate > 0) {
      const channels = Atomics.load(i32, 6), sixteenBits = Atomics.load(i32, 7) !== 0;
      const origin = Number(Atomics.load(i64, 4)), written = Number(Atomics.load(i64, 5));
      const ring = Atomics.load(i32, 12), mask = Atomics.load(i32, 13) - 1;
      for (let i = 0; i < frames; i++) {
        const c = this.played + i - origin;
        if (c < 0) continue;
        const position = (c * mixRate) / contextRate, n = Math.floor(position), part = position - n;
        if (n + (part > 0 ? 1 : 0) >= written) break;
        for (let ch = 0; ch < 2; ch++) {
          let value = this.sample(ring, n & mask, channels, sixteenBits, ch);
          if (part > 0) value += (this.sample(ring, (n + 1) & mask, channels, sixteenBits, ch) - value) * part;
          (ch === 0 ? left : right)[i] = value;
        }
      }
    }
    this.played += frames;
    Atomics.store(i64, 0, BigInt(this.played));
    Atomics.add(i32, 2, 1);
    Atomics.notify(i32, 2);
  }
}

if (typeof registerProcessor === 'function') {
  registerProcessor('demo-ring', class extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.player = new RingPlayer(options.processorOptions.buffer, options.processorOptions.block);
    }

    process(inputs, outputs) {
      const out = outputs[0];
      this.player.render(out[0], out[1] || out[0], out[0].length, sampleRate);
      return true;
    }
  });
} else {
  globalThis.RingPlayer = RingPlayer;
}
