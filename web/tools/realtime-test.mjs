// The browser build played in real time in headless Chromium: it must start
// with sound, animate, report no error, and end on Esc as the desktop
// program does.
//   node realtime-test.mjs DIR [--seconds N] [--screenshot FILE]
// Exit status 0 when it passes; 1 with the reasons when it does not.
import { writeFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { launchBrowser, openPage } from './browser.mjs';
import { missingPage, startServer } from './server.mjs';

const exitWaitSeconds = 60;
const loadingLine = /^loading '[^']+' \(\d+ bytes\)\.\.done$/;
// The screen: the 320 x 240 canvas, else the page's first.
const screenCanvas = "([...document.querySelectorAll('canvas')].find((canvas) => canvas.width === 320 && " +
  "canvas.height === 240) ?? document.querySelector('canvas'))";

// What is wrong with the console transcript of a show ended by Esc.
export function transcriptFaults(text) {
  const faults = [];
  const lines = text.replace(/\n$/, '').split('\n');
  if (!text.includes('[Videomode 320x240 32bpp]')) faults.push('no "[Videomode 320x240 32bpp]" line');
  if (!loadingLine.test(lines.at(-1))) faults.push(`it ends with "${lines.at(-1)}", not a picture's loading line`);
  if (text.includes('[Zizurove Dudida] closing down.')) faults.push('it has the closing-down line of the show\'s end');
  if (lines.some((line) => line.startsWith('kkode:'))) faults.push('it has the credits of the show\'s end');
  return faults;
}

async function until(condition, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    if (await condition()) return true;
  }
  return false;
}

// What the canvas shows; null while it is not shown (the text panel is).
async function screenPixels(page) {
  const clip = await page.evaluate(`(() => {
    const box = ${screenCanvas}?.getBoundingClientRect();
    return box && { x: box.x, y: box.y, width: box.width, height: box.height };
  })()`);
  if (!clip) throw new Error('the page has no canvas');
  return clip.width > 0 && clip.height > 0 ? page.screenshot(clip) : null;
}

// Plays the show for `seconds`, then presses Esc; the list of what failed.
async function check(page, seconds, screenshotFile) {
  const faults = [];
  const started = Date.now();
  if (!(await until(() => page.evaluate('typeof window.demo === "object"'), 30))) return ['window.demo never appeared'];
  // The screen is read every 1.5 s, so that a still opening does not fail a
  // show that moves later; the screenshot is taken half-way.
  const screens = [];
  let screenshotDue = Boolean(screenshotFile);
  for (let at = 1; at < seconds; at += 1.5) {
    await sleep(Math.max(0, started + at * 1000 - Date.now()));
    const screen = await screenPixels(page);
    if (screen) screens.push(screen);
    if (screenshotDue && at >= seconds / 2) {
      await writeFile(screenshotFile, await page.screenshot());
      screenshotDue = false;
    }
  }
  if (screens.every((screen) => screen.equals(screens[0]))) {
    faults.push(`the canvas did not change in ${seconds} s (${screens.length} looks while it was shown)`);
  }
  await sleep(Math.max(0, started + seconds * 1000 - Date.now()));
  const audio = await page.evaluate('demo.audioState()');
  if (audio !== 'running') faults.push(`the sound is ${audio}, not running`);
  if (await page.evaluate('demo.exited')) return [...faults, 'the show ended by itself before Esc'];
  await page.pressKey('Escape', 'Escape', 27);
  if (!(await until(() => page.evaluate('demo.exited'), exitWaitSeconds))) {
    return [...faults, `the show had not ended ${exitWaitSeconds} s after Esc`];
  }
  const status = await page.evaluate('demo.exitStatus');
  if (status !== 0) faults.push(`exit status ${status}, not 0`);
  const transcript = await page.evaluate('demo.consoleText()');
  faults.push(...transcriptFaults(transcript).map((fault) => `console transcript: ${fault}`));
  if (faults.length) faults.push(`the transcript was:\n${transcript}`);
  return faults;
}

async function main(argv) {
  const { values, positionals } = parseArgs({
    args: argv,
    allowPositionals: true,
    options: { seconds: { type: 'string', default: '10' }, screenshot: { type: 'string' } },
  });
  const seconds = Number(values.seconds);
  if (positionals.length !== 1 || !(seconds >= 3)) {
    process.stderr.write('usage: node realtime-test.mjs DIR [--seconds N (3 or more)] [--screenshot FILE]\n');
    return 2;
  }
  if (missingPage(positionals[0])) {
    process.stderr.write(`realtime-test: FAILED\n- ${missingPage(positionals[0])}\n`);
    return 1;
  }
  const served = await startServer({ root: positionals[0] });
  const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
  const problems = [];
  let faults;
  try {
    const page = await openPage(browser, `${served.url}index.html?depth=32&autostart`, (problem) => problems.push(problem));
    faults = await check(page, seconds, values.screenshot);
  } catch (error) {
    faults = [error.message];
  } finally {
    await browser.close();
    await served.close();
  }
  faults.unshift(...new Set(problems));
  if (faults.length === 0) {
    process.stdout.write(`realtime-test: passed: ${seconds} s with sound, moving, Esc ended it with status 0\n`);
    return 0;
  }
  process.stderr.write(`realtime-test: FAILED\n${faults.map((fault) => `- ${fault}`).join('\n')}\n`);
  return 1;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
