// server: scripts/serve.mjs as ./run.sh --web starts it: only the site's regular files, every answer
// with nosniff; links out of the site, odd files, aborted downloads and running out of descriptors
// each cost one answer at most, never the server; a missing site is refused at the start.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, chownSync, mkdirSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { test } from 'node:test';

import { ROOT, withTempDir } from './support.mjs';

const SERVE = join(ROOT, 'scripts/serve.mjs');
const PATIENCE_MS = 20000;
const BIG = 8 * 1024 * 1024; // far more than the sockets hold: a download that is not read stays open

// The server on `site` as a process of its own (as `user`, under a descriptor limit, when asked):
// its address once it has printed it, and how to end it.
async function startServer(site, { user, files } = {}) {
  const command = files ? ['sh', ['-c', `ulimit -n ${files} && exec "$0" "$@"`, process.execPath, SERVE, site, '0']]
    : [process.execPath, [SERVE, site, '0']];
  const child = spawn(command[0], command[1], { stdio: ['ignore', 'pipe', 'pipe'], ...(user ?? {}) });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
  const address = await new Promise((done, fail) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) done(Number(m[1]));
    });
    exited.then((e) => fail(new Error(`the server ended (${JSON.stringify(e)}): ${err}`)));
  });
  return {
    port: address,
    pid: child.pid,
    alive: () => child.exitCode === null && child.signalCode === null,
    stderr: () => err,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// One answer: its status, headers and body (or the error that ended it).
function get(port, path, { timeout = PATIENCE_MS } = {}) {
  return new Promise((done) => {
    const req = request({ host: '127.0.0.1', port, path, agent: false, timeout }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', (error) => done({ error }));
    });
    req.on('timeout', () => req.destroy(new Error(`no answer to ${path} within ${timeout} ms`)));
    req.on('error', (error) => done({ error }));
    req.end();
  });
}

// A download of `path` that reads its first bytes and then stays open, unread, until `release()`.
function held(port, path) {
  return new Promise((done) => {
    const req = request({ host: '127.0.0.1', port, path, agent: false }, (res) => {
      const release = () => req.destroy();
      res.on('error', () => {});
      if (res.statusCode !== 200) {
        res.resume();
        done({ status: res.statusCode, release });
        return;
      }
      res.once('data', () => {
        res.pause();
        done({ status: res.statusCode, release });
      });
    });
    req.on('error', (error) => done({ error, release: () => {} }));
    req.end();
  });
}

const openFiles = (pid) => readdirSync(`/proc/${pid}/fd`).length;

// Polls `probe` until it holds or `limit` passes; whether it held.
async function eventually(probe, limit = PATIENCE_MS) {
  for (const until = Date.now() + limit; ; await new Promise((r) => setImmediate(r))) {
    if (await probe()) return true;
    if (Date.now() > until) return false;
  }
}

// A site with a page, a script, a link within it and the ways out of it; beside it, what must stay unseen.
function makeSite(dir) {
  const site = join(dir, 'site');
  mkdirSync(join(site, 'sub'), { recursive: true });
  mkdirSync(join(dir, 'outside'));
  writeFileSync(join(site, 'index.html'), '<p>flamecube</p>\n');
  writeFileSync(join(site, 'page.js'), 'console.log(1);\n');
  writeFileSync(join(site, 'sub', 'index.html'), 'sub\n');
  writeFileSync(join(site, 'big.bin'), Buffer.alloc(BIG, 7));
  writeFileSync(join(dir, 'outside', 'secret.txt'), 'SECRET\n');
  symlinkSync('page.js', join(site, 'same.js'));
  symlinkSync(join(dir, 'outside'), join(site, 'rootlink'));
  symlinkSync('../outside/secret.txt', join(site, 'out.txt'));
  return site;
}

test('only the site\'s regular files are served, each answer with nosniff', async () => {
  await withTempDir(async (dir) => {
    const server = await startServer(makeSite(dir));
    try {
      const page = await get(server.port, '/');
      assert.equal(page.status, 200);
      assert.equal(page.body.toString(), '<p>flamecube</p>\n');
      assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
      const cases = [
        ['/rootlink/secret.txt', 404],
        ['/out.txt', 404],
        ['/page.js', 200, 'console.log(1);\n'],
        ['/same.js', 200, 'console.log(1);\n'], // a link that stays inside the site
        ['/sub/', 200, 'sub\n'],
        ['/../outside/secret.txt', 404],
        ['/..%2foutside%2fsecret.txt', 403],
        ['/missing.js', 404],
        ['/page.js%00.html', 400],
      ];
      for (const [path, status, body] of cases) {
        const r = await get(server.port, path);
        assert.ok(!r.body.toString().includes('SECRET'), path);
        assert.equal(r.status, status, path);
        if (body !== undefined) assert.equal(r.body.toString(), body, path);
        assert.equal(r.headers['x-content-type-options'], 'nosniff', path);
      }
    } finally {
      await server.stop();
    }
  });
});

test('a folder named index.html, an unreadable file and FIFOs are answered, and later requests still are', async () => {
  await withTempDir(async (dir) => {
    const site = makeSite(dir);
    mkdirSync(join(site, 'odd', 'index.html'), { recursive: true });
    writeFileSync(join(site, 'locked.bin'), 'locked\n');
    chmodSync(join(site, 'locked.bin'), 0o000);
    for (let i = 0; i < 6; i += 1) execFileSync('mkfifo', [join(site, `pipe${i}`)]);
    // Root reads any file: the server then runs as another user, for whom the file is unreadable.
    let user;
    if (process.getuid() === 0) {
      const uid = Number(execFileSync('id', ['-u', 'nobody']).toString());
      const gid = Number(execFileSync('id', ['-g', 'nobody']).toString());
      for (const p of [dir, site, join(site, 'sub'), join(site, 'odd'), join(site, 'odd', 'index.html')]) chmodSync(p, 0o755);
      chownSync(join(site, 'locked.bin'), 0, 0);
      user = { uid, gid };
    }
    const server = await startServer(site, { user });
    try {
      assert.equal((await get(server.port, '/odd/')).status, 404);
      assert.equal((await get(server.port, '/odd/index.html')).status, 404);
      assert.equal((await get(server.port, '/locked.bin')).status, 403);
      // More FIFOs than the file system's worker threads: none of them holds a thread.
      const fifos = await Promise.all([0, 1, 2, 3, 4, 5].map((i) => get(server.port, `/pipe${i}`)));
      assert.deepEqual(fifos.map((r) => r.status), [404, 404, 404, 404, 404, 404]);
      const after = await get(server.port, '/page.js', { timeout: 5000 });
      assert.equal(after.status, 200, after.error?.message);
      assert.ok(server.alive(), server.stderr());
    } finally {
      await server.stop();
    }
  });
});

test('300 aborted downloads leave no descriptor open', async () => {
  await withTempDir(async (dir) => {
    const server = await startServer(makeSite(dir));
    try {
      assert.equal((await get(server.port, '/')).status, 200);
      const before = openFiles(server.pid);
      for (let round = 0; round < 30; round += 1) {
        const downloads = await Promise.all(Array.from({ length: 10 }, () => held(server.port, '/big.bin')));
        downloads.forEach((d) => d.release());
      }
      const settled = await eventually(() => openFiles(server.pid) <= before + 2);
      assert.ok(settled, `open files: ${before} before, ${openFiles(server.pid)} after 300 aborted downloads`);
      assert.ok(server.alive(), server.stderr());
    } finally {
      await server.stop();
    }
  });
});

test('with no descriptor left the server answers what it can and goes on', async () => {
  await withTempDir(async (dir) => {
    const site = makeSite(dir);
    const probe = await startServer(site);
    const own = openFiles(probe.pid);
    await probe.stop();
    const server = await startServer(site, { files: own + 12 });
    try {
      // Open downloads hold a socket and a file each, until the server runs out of descriptors.
      const downloads = await Promise.all(Array.from({ length: 20 }, () => held(server.port, '/big.bin')));
      const answers = await Promise.all(Array.from({ length: 10 }, () => get(server.port, '/page.js', { timeout: 5000 })));
      assert.ok(server.alive(), server.stderr());
      assert.ok(answers.some((a) => a.error || a.status === 503), 'the limit was never reached');
      downloads.forEach((d) => d.release());
      const later = await eventually(async () => (await get(server.port, '/page.js', { timeout: 5000 })).status === 200);
      assert.ok(later, 'no answer once the downloads were gone');
      assert.ok(server.alive(), server.stderr());
    } finally {
      await server.stop();
    }
  });
});

test('a missing site folder is refused at the start', async () => {
  await withTempDir(async (dir) => {
    const child = spawn(process.execPath, [SERVE, join(dir, 'no-site'), '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    // It ends by itself; one that starts serving instead is stopped.
    const code = await new Promise((done) => {
      child.once('exit', done);
      child.stdout.on('data', () => {
        if (out.includes('serving')) child.kill('SIGTERM');
      });
    });
    assert.equal(code, 1, `it started: ${out}`);
    assert.equal(out, '');
    assert.match(err, /^flamecube: cannot serve .*no-site: no such folder/);
    assert.equal(err.trim().split('\n').length, 1);
  });
});
