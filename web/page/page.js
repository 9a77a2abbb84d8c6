// The page around the program: its text panel (the console, 80 x 25 in DOS
// colours), its canvas (the screen, scanned out at the browser's animation
// frames), its keys, its sound, and the start and the end of the program.
// The program (demo.js) runs on a worker; this is its host.
'use strict';

const query = location.search;
const params = new URLSearchParams(query);
const offline = params.has('capture') || params.has('bench');
const withSound = !offline && params.get('sound') !== 'none';

const screen = document.getElementById('screen');
const panel = document.getElementById('panel');
const gate = document.getElementById('gate');
const screenWidth = 320, screenHeight = 240;

// ---- The text panel: a small terminal, as the program's console expects.

const columns = 80, rows = 25;
// ANSI colour n is DOS colour ansiToDos[n]; DOS's palette, bright ones from 8.
const ansiToDos = [0, 4, 2, 6, 1, 5, 3, 7];
const dosPalette = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
                    '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];

const terminal = {
  cells: [], x: 0, y: 0, foreground: 7, background: 0, bold: false, cursorShown: true,
  escape: null, // the escape sequence being received
  transcript: '', dirty: true, decoder: new TextDecoder(), pending: [],
};

function blankCell() { return { ch: ' ', fg: terminal.foreground, bg: terminal.background }; }

function clearScreen() {
  terminal.cells = Array.from({ length: rows }, () => Array.from({ length: columns }, blankCell));
}
clearScreen();

function scrollUp() {
  terminal.cells.shift();
  terminal.cells.push(Array.from({ length: columns }, blankCell));
  terminal.y = rows - 1;
}

function lineFeed() {
  terminal.x = 0;
  if (++terminal.y >= rows) scrollUp();
}

function putChar(ch) {
  if (terminal.x >= columns) lineFeed();
  const fg = terminal.foreground + (terminal.bold ? 8 : 0);
  terminal.cells[terminal.y][terminal.x++] = { ch, fg, bg: terminal.background };
}

function selectGraphics(numbers) {
  for (const n of numbers.length ? numbers : [0]) {
    if (n === 0) { terminal.foreground = 7; terminal.background = 0; terminal.bold = false; }
    else if (n === 1) terminal.bold = true;
    else if (n === 22) terminal.bold = false;
    else if (n >= 30 && n <= 37) terminal.foreground = ansiToDos[n - 30];
    else if (n >= 40 && n <= 47) terminal.background = ansiToDos[n - 40];
    else if (n === 39) terminal.foreground = 7;
    else if (n === 49) terminal.background = 0;
  }
}

function runSequence(body) {
  const final = body[body.length - 1];
  const privateMode = body[0] === '?';
  const numbers = body.slice(privateMode ? 1 : 0, -1).split(';').filter((s) => s !== '').map(Number);
  if (privateMode) {
    if (numbers[0] === 25) terminal.cursorShown = final === 'h';
  } else if (final === 'm') {
    selectGraphics(numbers);
  } else if (final === 'J') {
    clearScreen();
  } else if (final === 'H' || final === 'f') {
    terminal.y = Math.min(Math.max((numbers[0] || 1) - 1, 0), rows - 1);
    terminal.x = Math.min(Math.max((numbers[1] || 1) - 1, 0), columns - 1);
  } else if (final === 'K') {
    for (let x = terminal.x; x < columns; x++) terminal.cells[terminal.y][x] = blankCell();
  }
}

function writeText(text) {
  for (const ch of text) {
    if (terminal.escape !== null) {
      terminal.escape += ch;
      if (terminal.escape === '[') continue;
      if (terminal.escape[0] !== '[' || /[@-~]/.test(ch)) {
        if (terminal.escape[0] === '[') runSequence(terminal.escape.slice(1));
        terminal.escape = null;
      }
      continue;
    }
    if (ch === '\x1b') { terminal.escape = ''; continue; }
    terminal.transcript += ch === '\r' ? '' : ch;
    if (ch === '\n') lineFeed();
    else if (ch === '\r') terminal.x = 0;
    else if (ch === '\b') terminal.x = Math.max(terminal.x - 1, 0);
    else if (ch >= ' ') putChar(ch);
  }
  terminal.dirty = true;
}

// The program's bytes, one at a time (emscripten's standard streams).
function consoleByte(byte) {
  if (byte === null || byte === undefined) return;
  terminal.pending.push(byte);
  if (byte < 0x80 || terminal.pending.length >= 4) flushConsole();
}

function flushConsole() {
  if (!terminal.pending.length) return;
  writeText(terminal.decoder.decode(new Uint8Array(terminal.pending), { stream: true }));
  terminal.pending = [];
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function drawPanel() {
  if (!terminal.dirty) return;
  terminal.dirty = false;
  let html = '';
  terminal.cells.forEach((row, y) => {
    let run = '', fg = -1, bg = -1;
    const flush = () => {
      if (run) html += `<span style="color:${dosPalette[fg]};background:${dosPalette[bg]}">${escapeHtml(run)}</span>`;
      run = '';
    };
    row.forEach((cell, x) => {
      const cursor = terminal.cursorShown && x === terminal.x && y === terminal.y;
      const cellFg = cursor ? cell.bg : cell.fg, cellBg = cursor ? 7 : cell.bg;
      if (cellFg !== fg || cellBg !== bg) { flush(); fg = cellFg; bg = cellBg; }
      run += cell.ch;
    });
    flush();
    html += '\n';
  });
  panel.innerHTML = html;
}

// ---- Layout: the largest whole multiple of 320 x 240 that fits.

function layOut() {
  const scale = Math.max(1, Math.floor(Math.min(innerWidth / screenWidth, innerHeight / screenHeight)));
  const width = screenWidth * scale, height = screenHeight * scale;
  screen.style.width = `${width}px`;
  screen.style.height = `${height}px`;
  panel.style.width = `${width}px`;
  panel.style.height = `${height}px`;
  panel.style.fontSize = `${height / rows}px`;
  panel.style.lineHeight = `${height / rows}px`;
  // A monospace cell is about 0.6 em wide; the panel's 80 columns fill its width.
  panel.style.letterSpacing = `${width / columns - 0.6 * (height / rows)}px`;
}
addEventListener('resize', layOut);
layOut();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

// ---- Keys: DOS codes into the program's key buffer.

const scanCodes = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
  PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
};
const asciiCodes = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

function dosKey(event) {
  if (event.key in scanCodes) return [0, scanCodes[event.key]];
  if (event.key in asciiCodes) return [asciiCodes[event.key], 0];
  if (event.ctrlKey && /^[a-z]$/i.test(event.key)) return [event.key.toLowerCase().charCodeAt(0) - 96, 0];
  if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
    const code = event.key.charCodeAt(0);
    if (code >= 32 && code < 127) return [code, 0];
  }
  return null;
}

addEventListener('keydown', (event) => {
  if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  resumeSound();
  const key = dosKey(event);
  if (!key || !program.running) return;
  event.preventDefault();
  Module._webStoreKey(key[0], key[1]);
});

// ---- Scan-out: the newest finished frame at each animation frame.

const context2d = screen.getContext('2d', { alpha: false });
const image = context2d.createImageData(screenWidth, screenHeight);

function scanOut() {
  flushConsole();
  const shown = program.running && Module._webScreenShown() !== 0;
  screen.hidden = !shown;
  panel.hidden = shown;
  if (shown) {
    const pixels = Module._webScanOut();
    if (pixels) {
      const bytes = Module._webScreenWidth() * Module._webScreenHeight() * 4;
      image.data.set(Module.HEAPU8.subarray(pixels, pixels + bytes));
      context2d.putImageData(image, 0, 0);
    }
  } else {
    drawPanel();
  }
  requestAnimationFrame(scanOut);
}

// ---- Sound: the program's ring through an audio worklet.

const sound = { context: null, block: 0, player: null };

function resumeSound() {
  if (sound.context && sound.context.state === 'suspended') sound.context.resume();
}

function updateLatency() {
  const c = sound.context;
  const seconds = (c.baseLatency || 0) + (c.outputLatency || 0);
  Atomics.store(new Int32Array(Module.HEAPU8.buffer, sound.block, 14), 4, Math.round(seconds * c.sampleRate));
}

// The audio context's clock becomes the program's sound clock; it stands
// still while the browser keeps the context suspended.
async function startSound() {
  const context = sound.context;
  sound.block = Module._webAudioBlock();
  const buffer = Module.HEAPU8.buffer;
  let node;
  if (context.audioWorklet) {
    await context.audioWorklet.addModule('audio-worklet.js');
    node = new AudioWorkletNode(context, 'demo-ring', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: { buffer, block: sound.block },
    });
  } else {
    const player = new RingPlayer(buffer, sound.block);
    node = context.createScriptProcessor(1024, 0, 2);
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer;
      player.render(out.getChannelData(0), out.getChannelData(1), out.length, context.sampleRate);
    };
  }
  node.connect(context.destination);
  updateLatency();
  setInterval(updateLatency, 1000);
  Atomics.store(new Int32Array(buffer, sound.block, 14), 3, context.sampleRate);
}

// ---- The program.

const program = { running: false };

window.demo = {
  audioState: () => (sound.context ? sound.context.state : 'none'),
  consoleText: () => { flushConsole(); return terminal.transcript; },
  exited: false,
  exitStatus: undefined,
};

async function reportToServer(status) {
  await fetch(`/capture/done?status=${status}`, { method: 'POST', body: window.demo.consoleText() });
}

function ended(status) {
  if (window.demo.exited) return;
  program.running = false;
  window.demo.exited = true;
  window.demo.exitStatus = status;
  if (sound.context) sound.context.close();
  if (offline) reportToServer(status);
}

async function start() {
  gate.hidden = true;
  resumeSound();
  if (withSound) await startSound();
  program.running = true;
  Module.callMain([query]);
}

// A gate only where the browser will not let the sound start by itself, and
// only when no key is asked for first (a key starts the sound as well).
function needsGate() {
  if (!withSound) return false;
  // The set-up screen's first rate; the worklet resamples any other.
  sound.context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
  return params.has('depth') && sound.context.state !== 'running';
}

var Module = {
  noInitialRun: true,
  stdout: consoleByte,
  stderr: consoleByte,
  onExit: ended,
  onAbort: (what) => {
    writeText(`\nError: the program stopped (${what})\n`);
    ended(255);
  },
  onRuntimeInitialized: () => {
    requestAnimationFrame(scanOut);
    if (!needsGate()) {
      start();
      return;
    }
    gate.hidden = false;
    gate.addEventListener('click', start, { once: true });
  },
};

const programScript = document.createElement('script');
programScript.src = 'demo.js';
document.body.appendChild(programScript);
