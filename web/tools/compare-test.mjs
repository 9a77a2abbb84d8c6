// The browser build against the native program, bit for bit: both capture the
// same stretch of the show at each depth, and their timeline.tsv, their set
// of frames and every frame's pixels must be the same.
//   node compare-test.mjs WEB_CAPTURE DEMO ASSETS [--first F] [--last L] [--every K] [--depths 32,24,16] [--keep]
// WEB_CAPTURE is the page's capture command (build/web/capture), DEMO the
// native program, ASSETS its pack. Exit status 0 when all is the same, 1
// with what differs.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { decodePng } from './png.mjs';

const shownFrameFaults = 5;

function capture(command, options, directory) {
  const args = ['--capture', directory, '--depth', options.depth];
  for (const name of ['first', 'last', 'every']) args.push(`--${name}`, options[name]);
  const run = spawnSync(command[0], [...command.slice(1), ...args], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (run.error) return `cannot run ${command[0]}: ${run.error.message}`;
  if (run.status !== 0) return `${command.join(' ')} ${args.join(' ')} ended with status ${run.status ?? run.signal}:\n${run.stderr}`;
  return '';
}

// The first line where two timelines part, or ''.
export function timelineFault(web, native) {
  if (web.equals(native)) return '';
  const webLines = web.toString('utf8').split('\n');
  const nativeLines = native.toString('utf8').split('\n');
  const line = webLines.findIndex((text, at) => text !== nativeLines[at]);
  const at = line === -1 ? webLines.length : line;
  return `timeline.tsv differs from line ${at + 1}: web ${JSON.stringify(webLines[at] ?? '(end)')}, ` +
    `native ${JSON.stringify(nativeLines[at] ?? '(end)')}`;
}

// How the web frame's pixels differ from the native one's, or ''.
export function frameFault(webFile, nativeFile) {
  const web = decodePng(webFile);
  const native = decodePng(nativeFile);
  if (web.width !== native.width || web.height !== native.height) {
    return `${web.width} x ${web.height}, native ${native.width} x ${native.height}`;
  }
  if (web.rgb.equals(native.rgb)) return '';
  let differing = 0;
  let first = -1;
  for (let pixel = 0; pixel < web.width * web.height; pixel++) {
    const at = pixel * 3;
    if (web.rgb[at] === native.rgb[at] && web.rgb[at + 1] === native.rgb[at + 1] && web.rgb[at + 2] === native.rgb[at + 2]) {
      continue;
    }
    differing++;
    if (first < 0) first = pixel;
  }
  const colour = (rgb) => `(${[...rgb.subarray(first * 3, first * 3 + 3)].join(', ')})`;
  return `${differing} pixels differ, the first at (${first % web.width}, ${Math.floor(first / web.width)}): ` +
    `web ${colour(web.rgb)}, native ${colour(native.rgb)}`;
}

const frameNames = (directory) =>
  existsSync(join(directory, 'frames')) ? readdirSync(join(directory, 'frames')).filter((name) => /^\d{6,}\.png$/.test(name)).sort() : [];

// What differs between the two capture directories.
export function captureFaults(webDirectory, nativeDirectory) {
  const faults = [];
  const timeline = timelineFault(readFileSync(join(webDirectory, 'timeline.tsv')), readFileSync(join(nativeDirectory, 'timeline.tsv')));
  if (timeline) faults.push(timeline);
  const web = frameNames(webDirectory);
  const native = frameNames(nativeDirectory);
  const onlyWeb = web.filter((name) => !native.includes(name));
  const onlyNative = native.filter((name) => !web.includes(name));
  if (onlyWeb.length) faults.push(`frames only the web capture has: ${onlyWeb.join(' ')}`);
  if (onlyNative.length) faults.push(`frames only the native capture has: ${onlyNative.join(' ')}`);
  const frameFaults = [];
  for (const name of web.filter((frame) => native.includes(frame))) {
    const fault = frameFault(readFileSync(join(webDirectory, 'frames', name)), readFileSync(join(nativeDirectory, 'frames', name)));
    if (fault) frameFaults.push(`tick ${Number.parseInt(name, 10)} (frames/${name}): ${fault}`);
  }
  faults.push(...frameFaults.slice(0, shownFrameFaults));
  if (frameFaults.length > shownFrameFaults) faults.push(`and ${frameFaults.length - shownFrameFaults} more frames differ`);
  return faults;
}

function main(argv) {
  const { values, positionals } = parseArgs({
    args: argv,
    allowPositionals: true,
    options: {
      // Ticks 0 to 2599 take in the first eight scenes; an odd step varies
      // where in each scene's motion a frame falls.
      first: { type: 'string', default: '0' },
      last: { type: 'string', default: '2599' },
      every: { type: 'string', default: '47' },
      depths: { type: 'string', default: '32,24,16' },
      keep: { type: 'boolean', default: false },
    },
  });
  if (positionals.length !== 3) {
    process.stderr.write('usage: node compare-test.mjs WEB_CAPTURE DEMO ASSETS [--first F] [--last L] [--every K] [--depths 32,24,16] [--keep]\n');
    return 2;
  }
  const [web, demo, assets] = positionals;
  const work = mkdtempSync(join(tmpdir(), 'zizurove-compare-'));
  let failed = false;
  for (const depth of values.depths.split(',')) {
    const options = { ...values, depth };
    const webDirectory = join(work, `web${depth}`);
    const nativeDirectory = join(work, `native${depth}`);
    const runFault = capture([resolve(web)], options, webDirectory) ||
      capture([resolve(demo), '--assets', resolve(assets)], options, nativeDirectory);
    const faults = runFault ? [runFault] : captureFaults(webDirectory, nativeDirectory);
    if (faults.length === 0) {
      process.stdout.write(`depth ${depth}: ${frameNames(webDirectory).length} frames and timeline.tsv are the same\n`);
      continue;
    }
    failed = true;
    process.stdout.write(`depth ${depth}: DIFFERS\n${faults.map((fault) => `- ${fault}`).join('\n')}\n`);
  }
  if (values.keep || failed) process.stdout.write(`the captures are kept in ${work}\n`);
  else rmSync(work, { recursive: true, force: true });
  return failed ? 1 : 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
