// crt_kernels: the look's row kernels in wasm under node: each module runs the kernels its build has,
// each draws the page's RGBA as its XRGB8888 in a canvas's order, and each draws the same bytes as the
// module's plain kernel (graphics, the text screen and random frames; both masks; 1, 2 and 3 rows a
// line; RGBA and XRGB8888).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadBench } from './support.mjs';

// The benchmarks' modules in both flavours: plain, and with WebAssembly SIMD and its own kernel.
const MODULES = [
  { name: 'plain', flavour: 'plain', kernels: ['plain'] },
  { name: 'SIMD', flavour: 'simd', kernels: ['simd128', 'plain'] },
];

// The native tests' frames: fire-like gradients, hard edges and single pixels; glyph-like strokes;
// and a frame and palette of random values, every level and index in reach.
function frame(width, height, pixel) {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y += 1) for (let x = 0; x < width; x += 1) pixels[y * width + x] = pixel(x, y);
  // A fire's ramp in the low half (black, red, yellow, white), grey steps in the high half.
  const palette = new Uint32Array(256);
  for (let i = 0; i < 128; i += 1) {
    const r = Math.min(255, i * 6);
    const g = i < 43 ? 0 : Math.min(255, (i - 43) * 6);
    const b = i < 86 ? 0 : Math.min(255, (i - 86) * 6);
    palette[i] = (r << 16) | (g << 8) | b;
    const grey = (i * 2) & 0xff;
    palette[128 + i] = (grey << 16) | (grey << 8) | grey;
  }
  return { width, height, pixels, palette };
}
function randomFrame(seed) {
  let s = seed;
  const next = () => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return s >>> 8;
  };
  const f = frame(320, 200, () => next() & 0xff);
  for (let i = 0; i < 256; i += 1) f.palette[i] = next() & 0xffffff;
  return f;
}
const FRAMES = {
  graphics: frame(320, 200, (x, y) => {
    if (y > 150) return (Math.floor(x / 3) % 2 === 0 ? 255 : 128);
    if (x > 250) return ((x ^ y) % 7 === 0 ? 127 : 0);
    return (x + 2 * y) % 128;
  }),
  text: frame(640, 400, (x, y) => (x % 8 < 2 || y % 16 === 7 ? 128 + 85 : 128)),
  random: randomFrame(1234),
};
const MASKS = { grille: 0, shadow: 1 };
// Picture widths at 1, 2 and 3 rows a line (533, 1067, 1600): the kernels' steps end at the edge,
// and short of it.
const ROWS = [1, 2, 3];
const pictureSize = (rows) => ({ w: Math.round((400 * rows * 4) / 3), h: 400 * rows });

// `f` drawn by `kernel` at `rows` rows a line with `mask`, in RGBA or XRGB8888: its bytes.
function draw(module, kernel, f, mask, rows, rgba) {
  const { w, h } = pictureSize(rows);
  const name = module.allocateUTF8(kernel);
  const pixels = module._malloc(f.pixels.length);
  const palette = module._malloc(4 * 256);
  const out = module._malloc(4 * w * h);
  try {
    module.HEAPU8.set(f.pixels, pixels);
    module.HEAPU8.set(new Uint8Array(f.palette.buffer), palette);
    const drawn = module._fc_crt_draw(name, pixels, f.width, f.height, palette, mask, rows, rgba ? 1 : 0, out);
    assert.ok(drawn > 0, `${kernel} drew nothing`);
    return module.HEAPU8.slice(out, out + 4 * w * h);
  } finally {
    for (const p of [name, pixels, palette, out]) module._free(p);
  }
}

// The first pixel where two pictures differ, or -1.
function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return Math.floor(i / 4);
  return -1;
}

// Whether `rgba` is `xrgb`'s picture in a canvas's bytes: red, green, blue, 255 for blue, green, red, 0.
function sameInCanvasOrder(xrgb, rgba) {
  for (let i = 0; i < xrgb.length; i += 4) {
    if (rgba[i] !== xrgb[i + 2] || rgba[i + 1] !== xrgb[i + 1] || rgba[i + 2] !== xrgb[i] || rgba[i + 3] !== 255 || xrgb[i + 3] !== 0) return false;
  }
  return true;
}

for (const m of MODULES) {
  test(`the ${m.name} module: its kernels, each drawing the plain kernel's bytes`, async () => {
    const module = await loadBench(m.flavour);
    assert.deepEqual(module.UTF8ToString(module._fc_crt_kernels()).trim().split(' '), m.kernels);
    for (const kernel of m.kernels) {
      const f = FRAMES.random;
      assert.ok(sameInCanvasOrder(draw(module, kernel, f, MASKS.shadow, 2, false), draw(module, kernel, f, MASKS.shadow, 2, true)),
        `${kernel}: the RGBA picture is not the XRGB8888 one in a canvas's order`);
    }
    assert.equal(module._fc_crt_draw(module.allocateUTF8('none'), 0, 320, 200, 0, 0, 2, 1, 0), -1);
    for (const kernel of m.kernels.filter((k) => k !== 'plain')) {
      for (const [frameName, f] of Object.entries(FRAMES)) {
        for (const [maskName, mask] of Object.entries(MASKS)) {
          for (const rows of ROWS) {
            for (const rgba of [true, false]) {
              const what = `${kernel}: ${frameName} ${f.width} wide, ${maskName}, ${rows} rows a line, ${rgba ? 'RGBA' : 'XRGB8888'}`;
              const at = firstDifference(draw(module, kernel, f, mask, rows, rgba), draw(module, 'plain', f, mask, rows, rgba));
              assert.equal(at, -1, `${what}: differs from the plain kernel's at pixel ${at}`);
            }
          }
        }
      }
    }
  });
}
