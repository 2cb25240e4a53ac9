// fire: each of the module's fire variants (the SIMD module's simd128 one first) against the in-place
// pass, over hostile pages: random bytes, all 255 (the largest sums), bright stripes, and the
// margin rows below the page alone lit; several passes each, the whole work page compared.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadBench } from './support.mjs';

const PAGE = 65536; // the work page's allocation: page, fire margin and slack
const FIRST = 64640;
const LAST = 641;
const ROW = 320;

// The pass as defined: one index at a time, descending, each pixel the mean of its left, right,
// below-left and below neighbours as they stand when it is reached.
function literalEld(p) {
  for (let n = FIRST; n >= LAST; n -= 1) p[n] = (p[n - 1] + p[n + 1] + p[n + ROW - 1] + p[n + ROW]) >> 2;
}

// A small fixed generator, so a failure names a page that can be made again.
function randomBytes(seed) {
  const bytes = new Uint8Array(PAGE);
  let x = seed;
  for (let i = 0; i < PAGE; i += 1) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}
const PAGES = {
  random: () => randomBytes(1),
  'all 255': () => new Uint8Array(PAGE).fill(255),
  'bright stripes': () => randomBytes(2).map((b, i) => ((i / 3) % 5 < 1 ? 255 : b & 15)),
  'margin rows only': () => new Uint8Array(PAGE).fill(255, 64000),
};

// The benchmarks' modules in both flavours carry the variants' entries; the SIMD one must offer its own.
const MODULES = [
  { flavour: 'plain', first: 'plain' },
  { flavour: 'simd', first: 'simd128' },
];

for (const { flavour, first } of MODULES) {
  const bench = await loadBench(flavour);
  const names = Array.from({ length: bench._fc_fire_variant_count() }, (_, v) => bench.UTF8ToString(bench._fc_fire_variant_name(v)));
  test(`the ${flavour} benchmarks' module: the fire variants ${names.join(', ')} each equal the in-place pass`, () => {
    assert.equal(names[0], first);
    assert.equal(names.at(-1), 'plain');
    for (const [v, name] of names.entries()) {
      for (const [label, make] of Object.entries(PAGES)) {
        const expected = make();
        const page = new Uint8Array(bench.HEAPU8.buffer, bench._fc_fire_page(), PAGE);
        page.set(expected);
        for (let pass = 0; pass < 3; pass += 1) {
          bench._fc_fire_pass(v);
          literalEld(expected);
          const actual = new Uint8Array(bench.HEAPU8.buffer, bench._fc_fire_page(), PAGE);
          const at = actual.findIndex((b, i) => b !== expected[i]);
          assert.equal(at, -1, `${name}, ${label}, pass ${pass}: byte ${at} is ${actual[at]}, not ${expected[at]}`);
        }
      }
    }
  });
}
