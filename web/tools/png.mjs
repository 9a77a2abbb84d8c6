// 8-bit RGB PNG files, the captured frames' format: an encoder (IHDR, IDAT,
// IEND only, so the same pixels always give the same file) and a decoder
// for what other writers make of such pictures (any row filter).
import { crc32, deflate, inflateSync } from 'node:zlib';
import { promisify } from 'node:util';

const deflateAsync = promisify(deflate);
const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const rgbColorType = 2;

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// Every row filtered by its left neighbour (type 1): smooth rendered
// pictures shrink several times better than unfiltered, at little cost.
function filterSub(rgb, width, height) {
  const stride = width * 3;
  const out = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) {
    const from = y * stride;
    const to = y * (stride + 1);
    out[to] = 1;
    for (let x = 0; x < stride; x++) out[to + 1 + x] = rgb[from + x] - (x >= 3 ? rgb[from + x - 3] : 0);
  }
  return out;
}

// The PNG file of width x height pixels of 3 bytes (red, green, blue), rows
// top to bottom. Deflate runs on the thread pool.
export async function encodePng(rgb, width, height) {
  if (rgb.length !== width * height * 3) throw new Error(`${rgb.length} bytes are not ${width} x ${height} RGB pixels`);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = rgbColorType;
  const compressed = await deflateAsync(filterSub(rgb, width, height), { level: 1 });
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', compressed), chunk('IEND', Buffer.alloc(0))]);
}

function paeth(left, up, upLeft) {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes the five row filters in place of `rgb`, from the inflated rows.
function unfilter(filtered, rgb, width, height) {
  const stride = width * 3;
  for (let y = 0; y < height; y++) {
    const type = filtered[y * (stride + 1)];
    const from = y * (stride + 1) + 1;
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const left = x >= 3 ? rgb[row + x - 3] : 0;
      const up = y > 0 ? rgb[row - stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[row - stride + x - 3] : 0;
      let predicted;
      if (type === 0) predicted = 0;
      else if (type === 1) predicted = left;
      else if (type === 2) predicted = up;
      else if (type === 3) predicted = (left + up) >> 1;
      else if (type === 4) predicted = paeth(left, up, upLeft);
      else throw new Error(`row ${y} has an unknown filter type ${type}`);
      rgb[row + x] = filtered[from + x] + predicted;
    }
  }
}

// { width, height, rgb } of a non-interlaced 8-bit RGB PNG; throws on any
// other kind, a damaged chunk or short picture data.
export function decodePng(file) {
  if (file.length < 8 || !file.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  let header;
  const data = [];
  for (let at = 8; ; ) {
    if (at + 12 > file.length) throw new Error('the file ends before its IEND chunk');
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > file.length) throw new Error(`chunk ${type} runs past the end of the file`);
    if (crc32(file.subarray(at + 4, at + 8 + length)) !== file.readUInt32BE(at + 8 + length)) {
      throw new Error(`chunk ${type} has a wrong CRC`);
    }
    const body = file.subarray(at + 8, at + 8 + length);
    at += 12 + length;
    if (type === 'IHDR') header = body;
    else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
  }
  if (!header || header.length !== 13) throw new Error('no IHDR chunk');
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  if (header[8] !== 8 || header[9] !== rgbColorType || header[12] !== 0) {
    throw new Error(`bit depth ${header[8]}, colour type ${header[9]}, interlace ${header[12]}: not 8-bit RGB`);
  }
  const filtered = inflateSync(Buffer.concat(data));
  if (filtered.length !== (width * 3 + 1) * height) throw new Error('the picture data does not fit the size');
  const rgb = Buffer.alloc(width * height * 3);
  unfilter(filtered, rgb, width, height);
  return { width, height, rgb };
}
