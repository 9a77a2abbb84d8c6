import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import { frameName, parseOptions } from '../capture.mjs';
import { decodePng } from '../png.mjs';
import { fixturePage, runTool, temporaryDirectory, toolsDirectory } from './helpers.mjs';

// The fixture's picture of `tick` (fixture/worker.js draws it).
function fixtureFrame(tick, depth) {
  const rgb = Buffer.alloc(320 * 240 * 3);
  for (let i = 0; i < 320 * 240; i++) {
    rgb[i * 3] = (i + tick) & 255;
    rgb[i * 3 + 1] = (i >> 8) ^ tick;
    rgb[i * 3 + 2] = depth + (i % 7);
  }
  return rgb;
}

function fixtureTimeline(last) {
  let lines = 'tick\torder\trow\n';
  for (let tick = 0; tick <= last; tick++) lines += `${tick}\t${tick >> 4}\t${tick & 15}\n`;
  return lines;
}

test('refuses wrong options in the native program\'s words', () => {
  const cases = [
    [['--capture', 'd', '--depth', '8'], '--depth must be 32, 24 or 16, not 8'],
    [['--capture', 'd', '--depth', 'x'], "--depth needs a whole number, not 'x'"],
    [['--capture', 'd', '--rate', '0'], '--rate must be from 1 to 1000 ticks a second, not 0'],
    [['--capture', 'd', '--rate', '1001'], '--rate must be from 1 to 1000 ticks a second, not 1001'],
    [['--capture', 'd', '--first', '9', '--last', '3'], '--first 9 comes after --last 3'],
    [['--capture', 'd', '--first=-1'], '--first must be from 0 to 4294967295, not -1'],
    [['--capture', 'd', '--every', '0'], '--every must be 1 or more'],
    [['--bench', '--every', '2'], '--every needs --capture'],
    [['--capture', 'd', '--bench'], '--capture cannot go with --bench'],
    [['--capture', ''], '--capture needs a directory'],
    [[], '--capture DIR or --bench is needed'],
    [['--capture', 'd', 'extra'], "Unexpected argument 'extra'"],
  ];
  for (const [argv, message] of cases) assert.throws(() => parseOptions(argv), { message: new RegExp(message) }, argv.join(' '));
  assert.equal(parseOptions(['--capture', 'd', '--first', '5', '--last', '5']).first, 5);
  const run = runTool('capture.mjs', ['--capture', 'd', '--depth', '8']);
  assert.equal(run.status, 2);
  assert.match(run.stderr, /--depth must be 32, 24 or 16, not 8/);
});

test('names a frame by its tick in six digits at least', () => {
  for (const [tick, name] of [[0, '000000.png'], [470, '000470.png'], [999999, '999999.png'], [1234567, '1234567.png']]) {
    assert.equal(frameName(tick), name);
  }
});

test('stores the chosen frames pixel for pixel and the timeline as posted, in place of an earlier capture', () => {
  const directory = temporaryDirectory();
  mkdirSync(join(directory, 'frames'));
  for (const name of ['timeline.tsv', 'audio.wav', 'frames/000001.png', 'frames/1000000.png', 'notes.txt', 'frames/keep.txt']) {
    writeFileSync(join(directory, name), 'earlier');
  }
  const run = runTool('capture.mjs', ['--root', fixturePage(), '--capture', directory, '--depth', '24',
    '--first', '3', '--last', '20', '--every', '4']);
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stderr, /removed the earlier capture in '.*': 2 frames, timeline.tsv, audio.wav/);
  assert.match(run.stderr, /fixture: ticks 0\.\.20 at depth 24\n/);
  assert.deepEqual(readdirSync(join(directory, 'frames')).sort(),
    ['000003.png', '000007.png', '000011.png', '000015.png', '000019.png', 'keep.txt']);
  for (const tick of [3, 7, 11, 15, 19]) {
    const frame = decodePng(readFileSync(join(directory, 'frames', frameName(tick))));
    assert.ok(frame.rgb.equals(fixtureFrame(tick, 24)), `tick ${tick}`);
  }
  assert.equal(readFileSync(join(directory, 'timeline.tsv'), 'utf8'), fixtureTimeline(20));
  assert.ok(!existsSync(join(directory, 'audio.wav')));
  assert.equal(readFileSync(join(directory, 'notes.txt'), 'utf8'), 'earlier');
});

test('keeps up with a long run of frames', () => {
  const directory = temporaryDirectory();
  const run = runTool('capture.mjs', ['--root', fixturePage(), '--capture', directory, '--last', '299']);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(readdirSync(join(directory, 'frames')).length, 300);
  assert.ok(decodePng(readFileSync(join(directory, 'frames', '000299.png'))).rgb.equals(fixtureFrame(299, 32)));
});

test('ends with the page\'s status, or a failure of its own, and never waits for ever', () => {
  const cases = [
    ['status3', [], 3, /fixture: ticks 0\.\.39/],
    ['throw', [], 255, /capture: (page|console) error: .*the show failed/],
    ['console', [], 255, /capture: console error: something is wrong/],
    ['silent', ['--timeout', '2'], 255, /capture: nothing came from the page for 2 s/],
  ];
  for (const [mode, extra, status, message] of cases) {
    const run = runTool('capture.mjs', ['--root', fixturePage(mode), '--capture', temporaryDirectory(), ...extra]);
    assert.equal(run.status, status, `${mode}: ${run.stderr}`);
    assert.match(run.stderr, message, mode);
  }
  const noPage = runTool('capture.mjs', ['--root', temporaryDirectory(), '--bench']);
  assert.equal(noPage.status, 255);
  assert.match(noPage.stderr, /there is no page at/);
});

test('a frame that cannot be written ends the run with status 1, naming it', () => {
  const directory = temporaryDirectory();
  mkdirSync(join(directory, 'frames', '000003.png'), { recursive: true });
  const run = runTool('capture.mjs', ['--root', fixturePage(), '--capture', directory, '--first', '3', '--last', '20']);
  assert.equal(run.status, 1);
  assert.match(run.stderr, /capture: cannot write '.*000003\.png'/);
});

test('the bench prints its figure on standard output and writes nothing', () => {
  const root = fixturePage();
  const run = runTool('capture.mjs', ['--root', root, '--bench', '--depth', '16']);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, 'bench: 40 frames in 0.50 s, 80 frames/s, 1.1 x real time\n');
  assert.ok(!existsSync(join(root, 'frames')));
});

test('Ctrl+C ends the run with status 130 and every frame written whole', async () => {
  const directory = temporaryDirectory();
  const child = spawn(process.execPath, [join(toolsDirectory, 'capture.mjs'), '--root', fixturePage(), '--capture', directory,
    '--last', '1000000']);
  let stderr = '';
  child.stderr.on('data', (data) => { stderr += data; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const frames = join(directory, 'frames');
  while (child.exitCode === null && (!existsSync(frames) || readdirSync(frames).length < 20)) await sleep(100);
  child.kill('SIGINT');
  assert.equal(await exited, 130);
  assert.match(stderr, /capture: interrupted\n$/);
  for (const name of readdirSync(frames)) {
    const tick = Number.parseInt(name, 10);
    assert.ok(decodePng(readFileSync(join(frames, name))).rgb.equals(fixtureFrame(tick, 32)), name);
  }
});
