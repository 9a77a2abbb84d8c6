// The browser build's offline capture, with the native program's options:
// serves the page, opens it in headless Chromium, and stores what its
// program posts (frames as PNG files, timeline.tsv, the console text).
//   node capture.mjs --capture DIR [--depth 32|24|16] [--rate HZ] [--first N] [--last M] [--every K]
//   node capture.mjs --bench [--depth 32|24|16]
// Both take --root (the page's directory) and --timeout (seconds).
import { mkdirSync, openSync, closeSync, writeSync, readdirSync, lstatSync, rmSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { launchBrowser, openPage } from './browser.mjs';
import { encodePng } from './png.mjs';
import { missingPage, sendText, startServer } from './server.mjs';

const usageStatus = 2;
const writeFailedStatus = 1;
const pageFailedStatus = 255;
const interruptedStatus = 130;
const highestRate = 1000;
const sourceTree = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// Frames received but not yet on disk; past this the page waits for its answer.
const framesInFlight = 8;

const help = `usage: capture --capture DIR [options] | --bench [options]
Renders the browser build of the show offline in headless Chromium.
  --capture DIR  write timeline.tsv and frames/NNNNNN.png (a frame a tick) into DIR
  --bench        render the whole show, write nothing, print the speed
  --depth BITS   32, 24 or 16 (default 32)
  --rate HZ      ticks per second, 1 to 1000 (default 70)
  --first N      first tick whose frame is written (default 0)
  --last M       last tick captured (default: the show's end)
  --every K      write the frames of ticks N, N + K, N + 2K... (default 1)
  --root DIR     the page's directory (default: build/web of the source tree)
  --timeout S    give up when nothing comes from the page for S seconds
                 (default 120; 900 with --bench, which posts only at its end)
Exit status: the page's program's; 1 a file could not be written; 2 a wrong
option; 255 the page failed or went silent; 130 interrupted.
`;

class UsageError extends Error {}

function wholeNumber(name, text) {
  if (text === undefined) return undefined;
  if (!/^-?\d+$/.test(text)) throw new UsageError(`${name} needs a whole number, not '${text}'`);
  return Number(text);
}

// The options as the native program takes them, and its words for each fault.
export function parseOptions(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: {
        capture: { type: 'string' }, bench: { type: 'boolean' }, depth: { type: 'string' },
        rate: { type: 'string' }, first: { type: 'string' }, last: { type: 'string' },
        every: { type: 'string' }, root: { type: 'string' }, timeout: { type: 'string' },
        help: { type: 'boolean' },
      },
    }).values;
  } catch (error) {
    throw new UsageError(error.message);
  }
  if (parsed.help) return { help: true };
  const options = {
    directory: parsed.capture,
    bench: parsed.bench === true,
    depth: wholeNumber('--depth', parsed.depth),
    rate: wholeNumber('--rate', parsed.rate),
    first: wholeNumber('--first', parsed.first),
    last: wholeNumber('--last', parsed.last),
    every: wholeNumber('--every', parsed.every),
    root: resolve(parsed.root ?? join(sourceTree, 'build/web')),
    timeout: wholeNumber('--timeout', parsed.timeout) ?? (parsed.bench ? 900 : 120),
  };
  const fault = optionsFault(options);
  if (fault) throw new UsageError(fault);
  if (options.directory !== undefined) options.directory = resolve(options.directory);
  return options;
}

function optionsFault(o) {
  if (o.bench && o.directory !== undefined) return '--capture cannot go with --bench';
  if (!o.bench && o.directory === undefined) return '--capture DIR or --bench is needed';
  if (o.directory === '') return '--capture needs a directory';
  for (const name of ['first', 'last', 'every']) {
    if (o.bench && o[name] !== undefined) return `--${name} needs --capture`;
  }
  if (o.depth !== undefined && ![32, 24, 16].includes(o.depth)) return `--depth must be 32, 24 or 16, not ${o.depth}`;
  if (o.rate !== undefined && (o.rate < 1 || o.rate > highestRate)) {
    return `--rate must be from 1 to ${highestRate} ticks a second, not ${o.rate}`;
  }
  for (const name of ['first', 'last']) {
    if (o[name] !== undefined && (o[name] < 0 || o[name] > 0xffffffff)) {
      return `--${name} must be from 0 to 4294967295, not ${o[name]}`;
    }
  }
  if (o.first !== undefined && o.last !== undefined && o.first > o.last) {
    return `--first ${o.first} comes after --last ${o.last}`;
  }
  if (o.every !== undefined && o.every < 1) return '--every must be 1 or more';
  if (o.timeout < 1) return '--timeout must be 1 or more';
  return '';
}

// index.html's query: only what was given, the page taking the rest as the
// native program does.
export function pageQuery(o) {
  const parts = [o.bench ? 'bench' : 'capture'];
  for (const name of ['depth', 'rate', 'first', 'last', 'every']) {
    if (o[name] !== undefined) parts.push(`${name}=${o[name]}`);
  }
  return parts.join('&');
}

export function frameName(tick) {
  return `${String(tick).padStart(6, '0')}.png`;
}

const isFrameName = (name) => /^\d{6,}\.png$/.test(name);

function isFileEntry(path) {
  try {
    const info = lstatSync(path);
    return info.isFile() || info.isSymbolicLink();
  } catch {
    return false;
  }
}

// Makes DIR and DIR/frames, and removes an earlier capture's files there
// (and nothing else), so no frame of it can pass for one of this run.
function prepareDirectory(directory) {
  const frames = join(directory, 'frames');
  mkdirSync(frames, { recursive: true });
  const removedFrames = readdirSync(frames).filter((name) => isFrameName(name) && isFileEntry(join(frames, name)));
  for (const name of removedFrames) rmSync(join(frames, name));
  const removed = removedFrames.length ? [`${removedFrames.length} frame${removedFrames.length === 1 ? '' : 's'}`] : [];
  for (const name of ['timeline.tsv', 'audio.wav']) {
    if (!isFileEntry(join(directory, name))) continue;
    rmSync(join(directory, name));
    removed.push(name);
  }
  if (removed.length) process.stderr.write(`capture: removed the earlier capture in '${directory}': ${removed.join(', ')}\n`);
}

function readBody(request) {
  return new Promise((done, fail) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => done(Buffer.concat(chunks)));
    request.on('error', fail);
  });
}

class WriteError extends Error {}
class Interrupted extends Error {}

// Where the posted files go. Frames are encoded and written in the
// background, a few at a time; `finish()` waits for all of them.
function createStore(directory) {
  const timelinePath = join(directory, 'timeline.tsv');
  const timeline = openSync(timelinePath, 'w');
  const pending = new Set();
  let failure;
  const fail = (path, error) => {
    failure ??= new WriteError(`cannot write '${path}': ${error.message}`);
  };
  return {
    appendTimeline(bytes) {
      try {
        writeSync(timeline, bytes);
      } catch (error) {
        fail(timelinePath, error);
      }
    },
    async addFrame(tick, width, height, rgb) {
      const path = join(directory, 'frames', frameName(tick));
      const job = encodePng(rgb, width, height)
        .then((png) => writeFile(path, png))
        .catch((error) => fail(path, error))
        .finally(() => pending.delete(job));
      pending.add(job);
      while (pending.size >= framesInFlight) await Promise.race(pending);
    },
    failure: () => failure,
    async finish() {
      await Promise.all(pending);
      closeSync(timeline);
      if (failure) throw failure;
    },
  };
}

function queryNumber(query, name) {
  const text = query.get(name);
  return /^\d+$/.test(text ?? '') ? Number(text) : undefined;
}

// The capture endpoints. `end(result)` is called once with the page's
// { status, text }, or with an Error.
function captureRoutes(store, end) {
  const done = async (request, response, query) => {
    const text = (await readBody(request)).toString('utf8');
    response.writeHead(204).end();
    end({ status: queryNumber(query, 'status') ?? pageFailedStatus, text });
  };
  // A bench stores nothing: it only ends.
  if (!store) return { 'POST /capture/done': done };
  const answer = (response) => {
    const failure = store.failure();
    if (failure) {
      sendText(response, 500, `${failure.message}\n`);
      end(failure);
    } else {
      response.writeHead(204).end();
    }
  };
  return {
    'POST /capture/frame': async (request, response, query) => {
      const [tick, width, height] = ['tick', 'width', 'height'].map((name) => queryNumber(query, name));
      const rgb = await readBody(request);
      if (tick === undefined || !width || !height || rgb.length !== width * height * 3) {
        const error = new Error(`a frame posted as ${request.url} with ${rgb.length} bytes is not whole RGB pixels`);
        sendText(response, 400, `${error.message}\n`);
        end(error);
        return;
      }
      await store.addFrame(tick, width, height, rgb);
      answer(response);
    },
    'POST /capture/timeline': async (request, response) => {
      store.appendTimeline(await readBody(request));
      answer(response);
    },
    'POST /capture/done': done,
  };
}

// Opens the page and resolves to what /capture/done posts; rejects when the
// page fails, nothing comes from it for `timeout` seconds, or `interrupt`
// (an AbortSignal) fires.
async function runPage(options, store, interrupt) {
  let end;
  const ended = new Promise((resolveEnd, rejectEnd) => {
    end = (result) => (result instanceof Error ? rejectEnd(result) : resolveEnd(result));
  });
  ended.catch(() => {}); // a failure before the page is open is awaited below all the same
  interrupt.addEventListener('abort', () => end(new Interrupted('interrupted')));
  let idle;
  const stillAlive = () => {
    clearTimeout(idle);
    idle = setTimeout(() => end(new Error(`nothing came from the page for ${options.timeout} s`)), options.timeout * 1000);
  };
  stillAlive();
  const served = await startServer({ root: options.root, routes: captureRoutes(store, end) });
  served.server.on('request', stillAlive);
  let browser;
  try {
    browser = await launchBrowser([], { handleSIGINT: false, handleSIGTERM: false });
    const opened = openPage(browser, `${served.url}index.html?${pageQuery(options)}`, (problem) => end(new Error(problem)));
    opened.catch(() => {}); // once the run has ended, closing the browser may cut the opening short
    await Promise.race([opened, ended]);
    return await ended;
  } finally {
    served.server.off('request', stillAlive);
    clearTimeout(idle);
    await browser?.close();
    await served.close();
  }
}

// The bench's figure goes to standard output, the rest of the console to
// standard error, as the native program prints them.
function printConsole(text, bench) {
  const lines = text.split(/(?<=\n)/);
  const figure = bench ? lines.findLast((line) => line.startsWith('bench: ')) : undefined;
  process.stderr.write(lines.filter((line) => line !== figure).join(''));
  if (figure) process.stdout.write(figure.endsWith('\n') ? figure : `${figure}\n`);
}

async function main(argv, interrupt) {
  let options;
  try {
    options = parseOptions(argv);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    process.stderr.write(`capture: ${error.message}\nRun with --help for more information.\n`);
    return usageStatus;
  }
  if (options.help) {
    process.stdout.write(help);
    return 0;
  }
  if (missingPage(options.root)) {
    process.stderr.write(`capture: ${missingPage(options.root)}\n`);
    return pageFailedStatus;
  }
  let store;
  try {
    if (!options.bench) {
      prepareDirectory(options.directory);
      store = createStore(options.directory);
    }
  } catch (error) {
    process.stderr.write(`capture: cannot prepare '${options.directory}': ${error.message}\n`);
    return writeFailedStatus;
  }
  try {
    const { status, text } = await runPage(options, store, interrupt);
    printConsole(text, options.bench);
    await store?.finish();
    return status;
  } catch (error) {
    await store?.finish().catch(() => {});
    process.stderr.write(`capture: ${error.message}\n`);
    if (error instanceof Interrupted) return interruptedStatus;
    return error instanceof WriteError ? writeFailedStatus : pageFailedStatus;
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  // Ctrl+C or SIGTERM ends the run with the frames received till then
  // written whole; a second one ends the process at once.
  const interrupt = new AbortController();
  for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => interrupt.abort());
  process.exitCode = await main(process.argv.slice(2), interrupt.signal);
}
