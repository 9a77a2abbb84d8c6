// What the tools' tests share: running a tool, and the stand-in page.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const toolsDirectory = dirname(dirname(fileURLToPath(import.meta.url)));

const made = [];
process.on('exit', () => {
  for (const directory of made) rmSync(directory, { recursive: true, force: true });
});

// A new directory, removed when the test file's process ends.
export function temporaryDirectory() {
  made.push(mkdtempSync(join(tmpdir(), 'zizurove-tools-test-')));
  return made.at(-1);
}

// { status, stdout, stderr } of `node TOOL args`.
export function runTool(tool, args) {
  return spawnSync(process.execPath, [join(toolsDirectory, tool), ...args], { encoding: 'utf8', timeout: 120_000 });
}

// A copy of the stand-in page that misbehaves as `mode` says (see fixture/mode.js).
export function fixturePage(mode = '') {
  const root = temporaryDirectory();
  cpSync(join(toolsDirectory, 'test/fixture'), root, { recursive: true });
  writeFileSync(join(root, 'mode.js'), `self.fixtureMode = '${mode}';\n`);
  return root;
}
