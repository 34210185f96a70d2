// Makes the page's icons (the web app manifest's, and the tab's) from VORN's own title picture:
// the square around its name, scaled to each size by averaging the area every icon pixel
// covers, written as PNG.
//
//   node web/make_icons.js TITLE.BMP OUTPUT-FOLDER SIZE...   (writes icon-SIZE.png for each)
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The square of the 640x480 title that holds the name, its band and "RATING" below it.
const kSquare = { x: 143, y: 6, side: 350 };

// An uncompressed 24-bit bitmap as { width, height, rgb } (3 bytes a pixel, top row first).
function readBitmap(file) {
  const b = fs.readFileSync(file);
  if (b.length < 54 || b.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file}: not a bitmap`);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), rows = b.readInt32LE(22);
  if (b.readUInt16LE(28) !== 24 || b.readUInt32LE(30) !== 0 || width <= 0 || rows === 0) {
    throw new Error(`${file}: not an uncompressed 24-bit bitmap`);
  }
  const height = Math.abs(rows), stride = (width * 3 + 3) & ~3;
  if (offset + stride * height > b.length) throw new Error(`${file}: cut short`);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rows > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      rgb[(y * width + x) * 3] = b[row + x * 3 + 2];
      rgb[(y * width + x) * 3 + 1] = b[row + x * 3 + 1];
      rgb[(y * width + x) * 3 + 2] = b[row + x * 3];
    }
  }
  return { width, height, rgb };
}

// The square `square` of `picture` at `size` pixels a side: each pixel the mean of the part of
// the square it covers, whole source pixels and the covered fractions of those at its edges.
function scaled(picture, square, size) {
  const out = Buffer.alloc(size * size * 3);
  const step = square.side / size;
  // For one axis: the source pixels under icon pixel i, each with the length it covers.
  const spans = Array.from({ length: size }, (_, i) => {
    const from = i * step, to = (i + 1) * step, span = [];
    for (let s = Math.floor(from); s < to; ++s) span.push([s, Math.min(to, s + 1) - Math.max(from, s)]);
    return span;
  });
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0];
      for (const [sy, wy] of spans[y]) {
        for (const [sx, wx] of spans[x]) {
          const at = ((square.y + sy) * picture.width + square.x + sx) * 3;
          for (let c = 0; c < 3; ++c) sum[c] += picture.rgb[at + c] * wx * wy;
        }
      }
      for (let c = 0; c < 3; ++c) out[(y * size + x) * 3 + c] = Math.round(sum[c] / (step * step));
    }
  }
  return out;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An 8-bit RGB PNG of `rgb`, `size` pixels a side.
function png(rgb, size) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8), tail = Buffer.alloc(4);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
  const raw = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y) rgb.copy(raw, y * (size * 3 + 1) + 1, y * size * 3, (y + 1) * size * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

const [title, folder, ...sizes] = process.argv.slice(2);
if (!title || !folder || sizes.length === 0 || !sizes.every((s) => /^[1-9][0-9]{0,3}$/.test(s))) {
  console.error('usage: node web/make_icons.js TITLE.BMP OUTPUT-FOLDER SIZE...');
  process.exit(2);
}
try {
  const picture = readBitmap(title);
  if (kSquare.x + kSquare.side > picture.width || kSquare.y + kSquare.side > picture.height) {
    throw new Error(`${title}: ${picture.width}x${picture.height} is smaller than the title picture`);
  }
  for (const size of sizes.map(Number)) {
    fs.writeFileSync(path.join(folder, `icon-${size}.png`), png(scaled(picture, kSquare, size), size));
  }
} catch (error) {
  console.error(`make_icons.js: ${error.message}`);
  process.exit(1);
}
