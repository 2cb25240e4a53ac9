// inline: what the single-file page carries inside itself instead of beside it: the module's
// WebAssembly, the chip module and the audio worklet's script (window.flamecubeInline, put there by
// the build; both modules deflated and base64).
import { MODULE_FILES, flavour } from './flavour.js';

function inlined() {
  return typeof window !== 'undefined' ? window.flamecubeInline : undefined;
}

function decoded(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function encoded(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

async function inflated(base64) {
  if (typeof DecompressionStream === 'undefined') throw new Error('this browser cannot unpack the page');
  const stream = new Blob([decoded(base64)]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

let worklet = null; // the single page's worklet script, its chip module in place

// The module's flavour ('simd' or 'plain') and its options for what it would otherwise fetch (a
// promise). The site fetches the flavour this browser runs, under the glue both share; the single
// page carries the plain module only (two would not fit its size).
export async function moduleFiles() {
  const files = inlined();
  if (!files) {
    const chosen = flavour();
    const locateFile = (path, dir) => dir + (path === MODULE_FILES.plain ? MODULE_FILES[chosen] : path);
    return { flavour: chosen, options: { locateFile } };
  }
  const [module, chip] = await Promise.all([inflated(files.module), inflated(files.chip)]);
  worklet = files.worklet.replace(`'${files.mark}'`, () => `'${encoded(chip)}'`);
  return { flavour: 'plain', options: { wasmBinary: module } };
}

// Where the audio worklet's script is: beside the page, or (single file, once moduleFiles() has
// unpacked it) a data: address, which Chromium takes from file:// as Firefox does (a blob: one it
// refuses there).
export function workletAddress() {
  if (!inlined()) return 'audio-worklet.js';
  if (worklet === null) throw new Error('the page is not unpacked yet');
  return `data:text/javascript;charset=utf-8,${encodeURIComponent(worklet)}`;
}
