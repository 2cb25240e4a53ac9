// assemble: the build's last steps for the page, with node (which the toolchain runs on anyway).
//   node assemble.mjs worklet WORKLET.js CHIP.wasm OUT.js   the worklet with its chip module inlined
//   node assemble.mjs glue PLAIN.js SIMD.js                 fails unless the two flavours' glue is the
//                                                            same (the site serves one for both)
//   node assemble.mjs single SITE WORKLET.js CHIP.wasm OUT.html
//                                                            the whole site as one page: the module and
//                                                            the chip module (compressed, base64), the
//                                                            scripts, the worklet and the tab's icon
//                                                            inside (the share card's picture stays at
//                                                            the site's address)
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { constants, deflateRawSync } from 'node:zlib';

const CHIP_MARK = '@CHIP_WASM_BASE64@';

// Written whole under a temporary name, then renamed: never half a file under the name.
function write(path, text) {
  writeFileSync(`${path}.part`, text);
  renameSync(`${path}.part`, path);
}

function fail(message) {
  process.stderr.write(`assemble: ${message}\n`);
  process.exit(1);
}

// Text that can stand inside a <script> element.
const scriptText = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

function worklet(source, chip, out) {
  const text = readFileSync(source, 'utf8');
  if (!text.includes(`'${CHIP_MARK}'`)) fail(`${source} has no place for the chip module`);
  write(out, text.replace(`'${CHIP_MARK}'`, `'${readFileSync(chip).toString('base64')}'`));
}

// The site loads either flavour of the module with the plain one's glue, naming the wasm file it
// fetches: that holds only while emscripten writes the same glue for both.
function glue(plain, simd) {
  const [a, b] = [readFileSync(plain, 'utf8'), readFileSync(simd, 'utf8')];
  if (a === b) return;
  let at = 0;
  while (a[at] === b[at]) at += 1;
  fail(`the SIMD module's glue ${simd} differs from the plain one's ${plain} at character ${at}` +
    ` ("${a.slice(at, at + 40)}" against "${b.slice(at, at + 40)}"): the site cannot serve one glue for both`);
}

// A module as the single page carries it: deflated, then base64. Base64 of the module itself
// would cost a third more, gzipped or not; the page inflates it with the browser's own
// DecompressionStream.
const packed = (path) =>
  deflateRawSync(readFileSync(path), { level: constants.Z_BEST_COMPRESSION, memLevel: 9 }).toString('base64');

function single(site, workletSource, chip, out) {
  const html = readFileSync(join(site, 'index.html'), 'utf8');
  // The worklet keeps its place for the chip module: the page puts it in once it has inflated it.
  const worklet = readFileSync(workletSource, 'utf8');
  if (!worklet.includes(`'${CHIP_MARK}'`)) fail(`${workletSource} has no place for the chip module`);
  const files = { module: packed(join(site, 'flamecube.wasm')), chip: packed(chip), worklet, mark: CHIP_MARK };
  const inline = (name) => `<script>\n${scriptText(readFileSync(join(site, name), 'utf8'))}\n</script>`;
  // The tab's icon as a data: address; the larger ones, for a site saved to a home screen, a file
  // opened from a folder has no use for.
  let page = html.replace(/<link [^>]*href="icon-(180|192)\.png"[^>]*>\n/g, '');
  page = page.replace(/href="(icon-32\.png)"/, (_, name) =>
    `href="data:image/png;base64,${readFileSync(join(site, name)).toString('base64')}"`);
  if (/href="icon-/.test(page)) fail(`${site}/index.html names an icon the single page does not carry`);
  for (const name of ['flamecube.js', 'page.js']) {
    const tag = `<script src="${name}"></script>`;
    if (!page.includes(tag)) fail(`${site}/index.html does not load ${name}`);
    page = page.replace(tag, () => (name === 'flamecube.js'
      ? `<script>window.flamecubeInline = ${scriptText(JSON.stringify(files))};</script>\n${inline(name)}`
      : inline(name)));
  }
  write(out, page);
}

const [command, ...args] = process.argv.slice(2);
if (command === 'worklet' && args.length === 3) worklet(...args);
else if (command === 'glue' && args.length === 2) glue(...args);
else if (command === 'single' && args.length === 4) single(...args);
else fail('usage: assemble.mjs worklet WORKLET.js CHIP.wasm OUT.js | glue PLAIN.js SIMD.js | single SITE WORKLET.js CHIP.wasm OUT.html');
