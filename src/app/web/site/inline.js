// inline: what the single-file page carries inside itself instead of beside it: the module's
// WebAssembly and the audio worklet's script (window.flamecubeInline, put there by the build).

function inlined() {
  return typeof window !== 'undefined' ? window.flamecubeInline : undefined;
}

// The module's options for what it would otherwise fetch.
export function moduleFiles() {
  const files = inlined();
  if (!files) return {};
  const text = atob(files.module);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return { wasmBinary: bytes };
}

// Where the audio worklet's script is: beside the page, or (single file) a data: address, which
// Chromium takes from file:// as Firefox does (a blob: one it refuses there).
export function workletAddress() {
  const files = inlined();
  if (!files) return 'audio-worklet.js';
  return `data:text/javascript;charset=utf-8,${encodeURIComponent(files.worklet)}`;
}
