import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';
import { decodePng, encodePng } from '../png.mjs';

// A picture with no runs, odd in size, so every filter predicts something.
function noise(width, height, seed) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, x = seed; i < rgb.length; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    rgb[i] = x >>> 24;
  }
  return rgb;
}

function ffmpeg(args, input) {
  const run = spawnSync('ffmpeg', ['-v', 'error', ...args], { input, maxBuffer: 1 << 24 });
  assert.equal(run.status, 0, run.stderr?.toString());
  return run.stdout;
}

function chunkTypes(png) {
  const types = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) types.push(png.toString('latin1', at + 4, at + 8));
  return types;
}

test('decodes what another writer filters in each of the five ways, and in a mix', () => {
  const [width, height] = [37, 23];
  const rgb = noise(width, height, 7);
  for (const pred of ['none', 'sub', 'up', 'avg', 'paeth', 'mixed']) {
    const png = ffmpeg(['-f', 'rawvideo', '-pix_fmt', 'rgb24', '-s', `${width}x${height}`, '-i', '-',
      '-c:v', 'png', '-pred', pred, '-f', 'image2pipe', '-'], rgb);
    const decoded = decodePng(png);
    assert.deepEqual([decoded.width, decoded.height], [width, height], pred);
    assert.ok(decoded.rgb.equals(rgb), `filter ${pred}`);
  }
});

test('encodes 8-bit RGB with only IHDR, IDAT and IEND, as another reader sees it', async () => {
  const rgb = noise(320, 240, 3);
  const png = await encodePng(rgb, 320, 240);
  assert.deepEqual(chunkTypes(png), ['IHDR', 'IDAT', 'IEND']);
  assert.deepEqual([png[24], png[25]], [8, 2], 'bit depth 8, colour type 2');
  assert.ok(decodePng(png).rgb.equals(rgb));
  assert.ok(ffmpeg(['-i', '-', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], png).equals(rgb));
  assert.ok(png.equals(await encodePng(rgb, 320, 240)), 'the same pixels give the same file');
});

test('refuses damaged files and other kinds of PNG', async () => {
  const good = await encodePng(noise(4, 3, 1), 4, 3);
  const withHeader = (change) => {
    const png = Buffer.from(good);
    change(png);
    png.writeUInt32BE(crc32(png.subarray(12, 29)), 29);
    return png;
  };
  const cases = [
    ['not a PNG file', Buffer.from('GIF89a')],
    ['wrong CRC', Buffer.concat([good.subarray(0, 20), Buffer.from([good[20] ^ 1]), good.subarray(21)])],
    ['before its IEND', good.subarray(0, good.length - 12)],
    ['colour type 6', withHeader((png) => { png[25] = 6; })],
    ['bit depth 16', withHeader((png) => { png[24] = 16; })],
    ['interlace 1', withHeader((png) => { png[28] = 1; })],
  ];
  for (const [message, file] of cases) assert.throws(() => decodePng(file), { message: new RegExp(message) });
  await assert.rejects(encodePng(Buffer.alloc(5), 2, 1), /not 2 x 1 RGB/);
});
