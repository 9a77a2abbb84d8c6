import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { captureFaults } from '../compare-test.mjs';
import { encodePng } from '../png.mjs';
import { temporaryDirectory } from './helpers.mjs';

const timeline = 'tick\torder\trow\n0\t0\t0\n1\t0\t0\n2\t0\t1\n';

// A capture directory of 4 x 2 frames: { tick: rgb }.
async function captureDirectory(lines, frames) {
  const directory = temporaryDirectory();
  mkdirSync(join(directory, 'frames'));
  writeFileSync(join(directory, 'timeline.tsv'), lines);
  for (const [tick, rgb] of Object.entries(frames)) {
    writeFileSync(join(directory, 'frames', `${String(tick).padStart(6, '0')}.png`), await encodePng(Buffer.from(rgb), 4, 2));
  }
  return directory;
}

const grey = (value) => new Array(24).fill(value);
const withPixel = (rgb, pixel, colour) => rgb.map((value, at) => (Math.floor(at / 3) === pixel ? colour[at % 3] : value));

test('finds nothing between equal captures, and says where others part', async () => {
  const native = await captureDirectory(timeline, { 0: grey(10), 2: grey(20) });
  const cases = [
    [timeline, { 0: grey(10), 2: grey(20) }, []],
    [timeline.replace('2\t0\t1', '2\t0\t2'), { 0: grey(10), 2: grey(20) },
      ['timeline.tsv differs from line 4: web "2\\t0\\t2", native "2\\t0\\t1"']],
    [timeline + '3\t0\t1\n', { 0: grey(10), 2: grey(20) }, ['timeline.tsv differs from line 5: web "3\\t0\\t1", native ""']],
    [timeline, { 0: grey(10) }, ['frames only the native capture has: 000002.png']],
    [timeline, { 0: grey(10), 1: grey(0), 2: grey(20) }, ['frames only the web capture has: 000001.png']],
    [timeline, { 0: grey(10), 2: withPixel(grey(20), 6, [1, 2, 3]) },
      ['tick 2 (frames/000002.png): 1 pixels differ, the first at (2, 1): web (1, 2, 3), native (20, 20, 20)']],
  ];
  for (const [lines, frames, expected] of cases) {
    assert.deepEqual(captureFaults(await captureDirectory(lines, frames), native), expected);
  }
});
