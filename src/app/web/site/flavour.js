// flavour: which of the module's two builds the page loads: the one compiled with WebAssembly SIMD
// where the browser validates SIMD code, else the plain one. Both have the same exports and draw
// the same frames; the SIMD one draws them sooner.

// The smallest module to ask with: one function of type () -> v128 whose body is i32.const 0,
// i8x16.splat, i8x16.popcnt. popcnt was among the last instructions to get its final encoding, so a
// browser that validates it runs what the compiler emits.
const SIMD_PROBE = Uint8Array.of(
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // the magic number and version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // the type section: () -> v128
  0x03, 0x02, 0x01, 0x00, // the function section: one function of type 0
  0x0a, 0x0a, 0x01, 0x08, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0xfd, 0x62, 0x0b); // the code section

// The module file of each flavour, beside the page.
export const MODULE_FILES = { simd: 'flamecube-simd.wasm', plain: 'flamecube.wasm' };

// 'simd' or 'plain': what this browser runs.
export function flavour() {
  try {
    return WebAssembly.validate(SIMD_PROBE) ? 'simd' : 'plain';
  } catch {
    return 'plain';
  }
}
