import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { transcriptFaults } from '../realtime-test.mjs';
import { fixturePage, runTool, temporaryDirectory } from './helpers.mjs';

const start = '[Zizurove Dudida] is setting up: \n[Videomode 320x240 32bpp]\n';
const pictures = "loading 'one.raw' (64000 bytes)..done\nloading 'two.raw' (192000 bytes)..done\n";

test('knows the Esc shut-down\'s transcript from others', () => {
  const cases = [
    [start + pictures, []],
    [start.replace('32bpp', '16bpp') + pictures, [/no "\[Videomode 320x240 32bpp\]"/]],
    [start, [/ends with "\[Videomode 320x240 32bpp\]"/]],
    [start + "loading 'one.raw' (64000 bytes)..\n", [/not a picture's loading line/]],
    [start + pictures + '[Zizurove Dudida] closing down.\nkkode: Someone\n', [/not a picture's loading line/, /closing-down/, /credits/]],
  ];
  for (const [text, expected] of cases) {
    const faults = transcriptFaults(text);
    assert.equal(faults.length, expected.length, `${JSON.stringify(text)}: ${faults}`);
    expected.forEach((pattern, at) => assert.match(faults[at], pattern));
  }
});

test('passes a page that plays, sounds and ends on Esc, and writes its screenshot', () => {
  const screenshot = join(temporaryDirectory(), 'shot.png');
  const run = runTool('realtime-test.mjs', [fixturePage(), '--seconds', '3', '--screenshot', screenshot]);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(readFileSync(screenshot).toString('latin1', 1, 4), 'PNG');
});

test('fails a page whose picture stands still, or that is not there', () => {
  const still = runTool('realtime-test.mjs', [fixturePage('still'), '--seconds', '3']);
  assert.equal(still.status, 1);
  assert.match(still.stderr, /the canvas did not change/);
  const missing = runTool('realtime-test.mjs', [temporaryDirectory(), '--seconds', '3']);
  assert.equal(missing.status, 1);
  assert.match(missing.stderr, /there is no page at/);
});
