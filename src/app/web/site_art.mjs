// site_art: writes the site's pictures as PNG files, drawn by the art module (site_art.cpp) at build time.
//   node site_art.mjs MODULE.js OUT_DIR   writes OUT_DIR/icon-N.png for the favicon's sizes and OUT_DIR/share.png
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';

// The favicon (32), the home screen icons of iPhones (180) and of Android (192).
const ICON_SIZES = [32, 180, 192];

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, sum]);
}

// RGBA rows as a PNG: colour type 6 (RGBA) with alpha, else 2 (RGB); each row unfiltered.
export function png(rgba, width, height, alpha = true) {
  const channels = alpha ? 4 : 3;
  const rows = Buffer.alloc((width * channels + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const row = y * (width * channels + 1);
    for (let x = 0; x < width; x += 1) {
      for (let k = 0; k < channels; k += 1) rows[row + 1 + x * channels + k] = rgba[(y * width + x) * 4 + k];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = alpha ? 6 : 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// Written whole under its name or not at all.
function save(path, bytes) {
  writeFileSync(`${path}.part`, bytes);
  renameSync(`${path}.part`, path);
}

const [modulePath, out] = process.argv.slice(2);
if (!modulePath || !out) {
  console.error('usage: node site_art.mjs MODULE.js OUT_DIR');
  process.exit(2);
}
const create = createRequire(import.meta.url)(resolve(modulePath));
// The binary handed over: this toolchain's loader would fetch() a path, which node refuses.
const art = await create({ wasmBinary: readFileSync(resolve(modulePath).replace(/\.js$/, '.wasm')) });
const pixels = (ptr, width, height) => art.HEAPU8.subarray(ptr, ptr + width * height * 4);
for (const size of ICON_SIZES) save(join(out, `icon-${size}.png`), png(pixels(art._fc_art_icon(size), size, size), size, size));
const [w, h] = [art._fc_art_card_width(), art._fc_art_card_height()];
save(join(out, 'share.png'), png(pixels(art._fc_art_card(), w, h), w, h, false));
