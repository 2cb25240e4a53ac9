// serve: a static file server on 127.0.0.1 for the web build's site (./run.sh --web and the browser tests).
//   node scripts/serve.mjs DIR [PORT]   prints the page's address. Without PORT: 8035, or a free one
//   when that is taken; PORT 0: a free one.
import { constants } from 'node:fs';
import { open, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};
// On every answer: a browser takes each file as the type it is sent with, never as what it looks like.
const ALWAYS = { 'X-Content-Type-Options': 'nosniff' };

const MISSING = new Set(['ENOENT', 'ENOTDIR', 'ELOOP', 'ENAMETOOLONG']);

const inside = (root, path) => path === root || path.startsWith(root + sep);

// The regular file a request's path names under `root` (the site's real path), opened; null when
// there is none: outside the site, or where a link leads out of it, or not a regular file (a
// folder, a FIFO, a device). Opened without waiting, so that a FIFO never holds the server up.
async function openUnder(root, path) {
  let real;
  try {
    real = await realpath(resolve(join(root, path)));
    if (!inside(root, real)) return null;
    if ((await stat(real)).isDirectory()) real = await realpath(join(real, 'index.html'));
    if (!inside(root, real)) return null;
  } catch (error) {
    if (MISSING.has(error.code)) return null;
    throw error;
  }
  const file = await open(real, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
  const info = await file.stat().catch(async (error) => {
    await file.close();
    throw error;
  });
  if (!info.isFile()) {
    await file.close();
    return null;
  }
  return { file, size: info.size, type: TYPES[extname(real)] || 'application/octet-stream' };
}

async function answer(root, request, response) {
  const reply = (status, headers = {}) => response.writeHead(status, { ...ALWAYS, ...headers }).end();
  if (request.method !== 'GET' && request.method !== 'HEAD') return reply(405, { Allow: 'GET, HEAD' });
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    return reply(400);
  }
  if (path.includes('\0')) return reply(400);
  if (!inside(root, resolve(join(root, path)))) return reply(403);
  let found;
  try {
    found = await openUnder(root, path);
  } catch (error) {
    // A file this user may not read, or no descriptor left (EMFILE): an answer, and the server goes on.
    return reply(error.code === 'EACCES' || error.code === 'EPERM' ? 403 : 503);
  }
  if (found === null) return reply(404);
  if (response.destroyed) return found.file.close();
  response.writeHead(200, {
    ...ALWAYS,
    'Content-Type': found.type,
    'Content-Length': found.size,
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD') {
    response.end();
    return found.file.close();
  }
  // A read error after the headers, or a client that goes away, ends this answer and closes the
  // file; nothing else.
  return new Promise((done) => pipeline(found.file.createReadStream({ autoClose: true }), response, () => done()));
}

// Serves the regular files under `dir` (nothing outside its real path) until the returned server
// is closed; refuses a `dir` that is not a folder.
export async function serve(dir, port = 0) {
  const root = await realpath(resolve(dir));
  if (!(await stat(root)).isDirectory()) throw new Error(`${dir} is not a folder`);
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      // Whatever went wrong is this answer's end alone.
      if (!response.headersSent) response.writeHead(500, ALWAYS).end();
      else response.destroy();
    });
  });
  // A connection that breaks before its answer is that connection's end alone.
  server.on('clientError', (_error, socket) => socket.destroy());
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
  // A connection that could not be accepted (no descriptor left) is lost alone; the server goes on.
  server.on('error', () => {});
  return server;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir || (port !== undefined && !/^\d+$/.test(port))) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const folder = stat(dir).then(
    (info) => info.isDirectory(),
    () => false,
  );
  folder
    .then((isFolder) => {
      if (!isFolder) {
        console.error(`flamecube: cannot serve ${dir}: no such folder (build the site first: ./run.sh --web)`);
        process.exit(1);
      }
      return port !== undefined ? serve(dir, Number(port)) : serve(dir, 8035).catch(() => serve(dir, 0));
    })
    .then((server) => {
      console.log(`flamecube: serving ${resolve(dir)} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
    })
    .catch((error) => {
      console.error(`flamecube: cannot serve on 127.0.0.1:${port ?? 8035}: ${error.message}`);
      process.exit(1);
    });
}
