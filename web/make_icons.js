// Makes the page's icons (the web app manifest's, and the tab's) from VORN's own title picture:
// the square around its name, scaled to each size by averaging the area every icon pixel
// covers, written as PNG.
//
//   node web/make_icons.js TITLE.BMP OUTPUT-FOLDER SIZE...   (writes icon-SIZE.png for each)
//
// Its reader of bitmaps and its resampler serve the browser tests too (tests/web/browser.js).
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The square of the 640x480 title that holds the name, its band and "RATING" below it.
const kSquare = { x: 143, y: 6, side: 350 };

// An uncompressed 24-bit bitmap as { width, height, rgba } (4 bytes a pixel, the top row
// first). The browser tests read the slide pictures with it too.
function readBitmap(file) {
  const b = fs.readFileSync(file);
  if (b.length < 54 || b.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file}: not a bitmap`);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), rows = b.readInt32LE(22);
  if (b.readUInt16LE(28) !== 24 || b.readUInt32LE(30) !== 0 || width <= 0 || rows === 0) {
    throw new Error(`${file}: not an uncompressed 24-bit bitmap`);
  }
  const height = Math.abs(rows), stride = (width * 3 + 3) & ~3;
  if (offset + stride * height > b.length) throw new Error(`${file}: cut short`);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rows > 0 ? height - 1 - y : y) * stride;  // bottom-up unless rows < 0
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      rgba[at] = b[row + x * 3 + 2];
      rgba[at + 1] = b[row + x * 3 + 1];
      rgba[at + 2] = b[row + x * 3];
      rgba[at + 3] = 255;
    }
  }
  return { width, height, rgba };
}

// The part [x, y, width, height] of `picture`, which holds it.
function crop(picture, [x0, y0, width, height]) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const from = ((y0 + y) * picture.width + x0) * 4;
    picture.rgba.copy(rgba, y * width * 4, from, from + width * 4);
  }
  return { width, height, rgba };
}

// `picture` resampled to width x height by area: each new pixel the mean of the old ones it
// covers, in the parts it covers them. The browser tests shrink screenshots with it too.
function resample(picture, width, height) {
  const fx = picture.width / width, fy = picture.height / height;
  const rgba = Buffer.alloc(width * height * 4);
  const spans = (i, f, size) => {  // the old pixels under new pixel i, with their weights
    const list = [];
    for (let s = Math.floor(i * f); s < Math.min(size, Math.ceil((i + 1) * f)); ++s) {
      list.push([s, Math.min(s + 1, (i + 1) * f) - Math.max(s, i * f)]);
    }
    return list;
  };
  const columns = Array.from({ length: width }, (_, x) => spans(x, fx, picture.width));
  for (let y = 0; y < height; ++y) {
    const rows = spans(y, fy, picture.height);
    for (let x = 0; x < width; ++x) {
      const sum = [0, 0, 0];
      let weight = 0;
      for (const [sy, wy] of rows) {
        for (const [sx, wx] of columns[x]) {
          const at = (sy * picture.width + sx) * 4, w = wx * wy;
          for (let c = 0; c < 3; ++c) sum[c] += picture.rgba[at + c] * w;
          weight += w;
        }
      }
      const at = (y * width + x) * 4;
      for (let c = 0; c < 3; ++c) rgba[at + c] = Math.round(sum[c] / weight);
      rgba[at + 3] = 255;
    }
  }
  return { width, height, rgba };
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

// `picture` as an 8-bit RGB PNG.
function png(picture) {
  const { width, height } = picture;
  const chunk = (type, body) => {
    const head = Buffer.alloc(8), tail = Buffer.alloc(4);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
  const raw = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      picture.rgba.copy(raw, y * (width * 3 + 1) + 1 + x * 3, (y * width + x) * 4, (y * width + x) * 4 + 3);
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

function main() {
  const [title, folder, ...sizes] = process.argv.slice(2);
  if (!title || !folder || sizes.length === 0 || !sizes.every((s) => /^[1-9][0-9]{0,3}$/.test(s))) {
    console.error('usage: node web/make_icons.js TITLE.BMP OUTPUT-FOLDER SIZE...');
    process.exit(2);
  }
  try {
    const picture = readBitmap(title);
    const { x, y, side } = kSquare;
    if (x + side > picture.width || y + side > picture.height) {
      throw new Error(`${title}: ${picture.width}x${picture.height} is smaller than the title picture`);
    }
    const square = crop(picture, [x, y, side, side]);
    for (const size of sizes.map(Number)) {
      fs.writeFileSync(path.join(folder, `icon-${size}.png`), png(resample(square, size, size)));
    }
  } catch (error) {
    console.error(`make_icons.js: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { readBitmap, resample };

if (require.main === module) main();
