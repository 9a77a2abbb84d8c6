// What the tools' tests share: running a tool, and the stand-in page.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const toolsDirectory = dirname(dirname(fileURLToPath(import.meta.url)));

export function temporaryDirectory() {
  return mkdtempSync(join(tmpdir(), 'zizurove-tools-test-'));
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
