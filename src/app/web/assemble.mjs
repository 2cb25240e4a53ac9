// assemble: the build's last steps for the page, with node (which the toolchain runs on anyway).
//   node assemble.mjs worklet WORKLET.js CHIP.wasm OUT.js   the worklet with its chip module inlined
//   node assemble.mjs single SITE OUT.html                   the whole site as one page: the module
//                                                            (base64), the scripts, the worklet and the
//                                                            tab's icon inside (the share card's picture
//                                                            stays at the site's address)
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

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

function single(site, out) {
  const html = readFileSync(join(site, 'index.html'), 'utf8');
  const files = {
    module: readFileSync(join(site, 'flamecube.wasm')).toString('base64'),
    worklet: readFileSync(join(site, 'audio-worklet.js'), 'utf8'),
  };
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
else if (command === 'single' && args.length === 2) single(...args);
else fail('usage: assemble.mjs worklet WORKLET.js CHIP.wasm OUT.js | single SITE OUT.html');
