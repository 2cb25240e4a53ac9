// serve: a static file server on 127.0.0.1 for the web build's site (./run.sh --web and the browser tests).
//   node scripts/serve.mjs DIR [PORT]   prints the page's address. Without PORT: 8035, or a free one
//   when that is taken; PORT 0: a free one.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

// Serves the files under `dir` (nothing outside it) until the returned server is closed.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    let file = resolve(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const size = statSync(file).size;
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Content-Length': size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') response.end();
      else createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir || (port !== undefined && !/^\d+$/.test(port))) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const start = port !== undefined ? serve(dir, Number(port)) : serve(dir, 8035).catch(() => serve(dir, 0));
  start
    .then((server) => {
      console.log(`flamecube: serving ${resolve(dir)} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
    })
    .catch((error) => {
      console.error(`flamecube: cannot serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });
}
