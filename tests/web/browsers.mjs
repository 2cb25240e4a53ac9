// browsers: the browsers the web tests drive, Debian's chromium and firefox-esr through one driver
// (puppeteer-core: the DevTools protocol for chromium, WebDriver BiDi for firefox), and what a
// person brings to them: a display of their own (Xvfb with a window manager) for a browser with
// windows, real key presses through the X server (xdotool), a sound server whose null sink records
// what the page plays (PulseAudio), a phone (device emulation with touch), a slower processor
// (chromium's CPU throttling), and the page from file://.
//
//   const browser = await launch('firefox');                       // headless
//   const display = await startDisplay();                          // an X server and window manager
//   const sound = await startSound();                              // a null sink to record from
//   const headful = await launch('chromium', { display, sound });
//   const page = await openPage(headful, url, { device: 'Pixel 5' });
//   await display.keyboard.press('Escape');                        // a real key press
//   const pcm = await sound.record((recorded) => waitFor(page, ...)); // what was played meanwhile
//
// FLAMECUBE_CHROMIUM and FLAMECUBE_FIREFOX name other executables; FLAMECUBE_BROWSERS (e.g.
// "chromium") narrows the browsers the tests run in.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';

import puppeteer, { KnownDevices } from 'puppeteer-core';

const EXECUTABLES = {
  chromium: { env: 'FLAMECUBE_CHROMIUM', names: ['chromium', 'chromium-browser'], protocol: 'chrome' },
  firefox: { env: 'FLAMECUBE_FIREFOX', names: ['firefox-esr', 'firefox'], protocol: 'firefox' },
};

// The browsers to test in: both, or those FLAMECUBE_BROWSERS names.
export const BROWSERS = (process.env.FLAMECUBE_BROWSERS || 'chromium firefox').split(/[\s,]+/).filter(Boolean);

const isRoot = () => process.getuid?.() === 0;

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  return null;
}

// The executable of `name` ('chromium' or 'firefox'): the one its variable names, or the first on PATH.
export function browserPath(name) {
  const e = EXECUTABLES[name];
  if (!e) throw new Error(`no browser called ${name}`);
  const path = process.env[e.env] || onPath(e.names);
  if (!path) throw new Error(`no ${e.names[0]} on PATH (set ${e.env})`);
  return path;
}

// A folder of its own, removed by the returned function.
function scratch(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// A child process that ends with `close()`; `exited` settles when it has.
function child(command, args, options = {}) {
  const process_ = spawn(command, args, { stdio: 'ignore', ...options });
  const exited = new Promise((resolve) => process_.once('exit', resolve));
  process_.once('error', () => {});
  return {
    process: process_,
    exited,
    async close() {
      if (process_.exitCode === null && process_.signalCode === null) process_.kill('SIGTERM');
      await exited;
    },
  };
}

// Polls `check` until it returns something other than undefined, or fails after `timeout` ms.
export async function until(check, { timeout = 10000, every = 25, what = 'a state' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, every)); // the interval between two looks, not a wait for the state
  }
}

// Runs a command to its end: its standard output, or a failure with its standard error.
function run(command, args, env) {
  return new Promise((resolve, reject) => {
    const p = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    p.stdout.on('data', (d) => (out += d));
    p.stderr.on('data', (d) => (err += d));
    p.once('error', reject);
    p.once('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${command} ${args.join(' ')}: ${err.trim()}`))));
  });
}

const X_KEYS = { Backspace: 'BackSpace', Enter: 'Return', ' ': 'space', ArrowUp: 'Up', ArrowDown: 'Down',
  ArrowLeft: 'Left', ArrowRight: 'Right' };

// An X server of its own (Xvfb, on the first free display) with a window manager (openbox), so that
// windows get focus and go fullscreen as on a desktop. `keyboard` presses keys through the X server
// (xdotool) into the focused window, as a keyboard does.
export async function startDisplay({ width = 1280, height = 1024 } = {}) {
  const xvfb = child('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.process.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.exited.then(() => reject(new Error('Xvfb did not start')));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const wm = child('openbox', [], { env });
  const xdotool = (...args) => run('xdotool', args, env);
  try {
    // The window manager is up once it answers for the desktops.
    await until(() => xdotool('get_desktop').then(() => true, () => undefined), { what: 'the window manager' });
  } catch (error) {
    await wm.close();
    await xvfb.close();
    throw error;
  }
  // Keys by the names puppeteer's keyboard uses, as the X server's key symbols.
  const sym = (key) => X_KEYS[key] || key;
  return {
    display,
    env,
    xdotool,
    // The same calls as puppeteer's page.keyboard, for helpers that take either.
    keyboard: {
      down: (key) => xdotool('keydown', sym(key)),
      up: (key) => xdotool('keyup', sym(key)),
      press: (key) => xdotool('key', sym(key)),
    },
    async close() {
      await wm.close();
      await xvfb.close();
    },
  };
}

// A sound server of its own (PulseAudio) whose only sink, "flamecube", plays into nothing; its
// monitor records what was played. `env` points a browser at it.
export async function startSound({ rate = 48000 } = {}) {
  const { dir, remove } = scratch('flamecube-sound-');
  const socket = join(dir, 'native');
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir, PULSE_SERVER: `unix:${socket}` };
  const server = child('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disable-shm=yes', '-L', `module-null-sink sink_name=flamecube rate=${rate}`,
    '-L', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`], { env });
  const pactl = (...args) => run('pactl', args, env);
  try {
    await until(() => pactl('list', 'short', 'sinks').then((out) => (/flamecube/.test(out) ? true : undefined), () => undefined),
      { what: 'the sound server' });
  } catch (error) {
    await server.close();
    remove();
    throw error;
  }
  return {
    env,
    rate,
    // Records the sink's output while `during(recorded)` runs (recorded(): the stereo frames so
    // far); the interleaved 16-bit stereo samples.
    async record(during) {
      const parec = child('parec', ['-d', 'flamecube.monitor', '--raw', '--format=s16le', `--rate=${rate}`,
        '--channels=2', '--latency-msec=20'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
      const chunks = [];
      let length = 0;
      parec.process.stdout.on('data', (d) => {
        chunks.push(d);
        length += d.length;
      });
      try {
        await during(() => Math.floor(length / 4));
      } finally {
        await parec.close();
      }
      const bytes = Buffer.concat(chunks);
      return new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
    },
    async close() {
      await server.close();
      remove();
    },
  };
}

// The root-mean-square level of 16-bit samples, 0 to 1 of full scale.
export function rms(samples) {
  let sum = 0;
  for (const s of samples) sum += (s / 32768) ** 2;
  return samples.length ? Math.sqrt(sum / samples.length) : 0;
}

// Starts `name` ('chromium' or 'firefox'): headless, or with windows on `display` (startDisplay);
// its sound to `sound` (startSound) when given. `args` go to the browser as they are.
export async function launch(name, { display = null, sound = null, args = [] } = {}) {
  const profile = scratch(`flamecube-${name}-`);
  const env = { ...process.env, ...(display ? display.env : {}), ...(sound ? sound.env : {}) };
  if (display) env.HOME = profile.dir; // a window's browser keeps its settings out of the user's home
  const options = {
    browser: EXECUTABLES[name].protocol,
    executablePath: browserPath(name),
    headless: !display,
    env,
    userDataDir: profile.dir,
    defaultViewport: null,
  };
  if (name === 'chromium') {
    // Without the background traffic this machine refuses. The sandbox needs a user other than root.
    options.args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-default-browser-check', '--password-store=basic',
      ...(isRoot() ? ['--no-sandbox'] : []), ...(display ? ['--ozone-platform=x11', '--window-size=1024,800'] : []),
      ...args];
  } else {
    options.args = args;
    options.extraPrefsFirefox = {
      // No first-run pages, updates or reports: this machine reaches no outside server.
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
      'app.update.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      // Sound starts after a gesture only, as on a person's machine.
      'media.autoplay.default': 1,
    };
  }
  const browser = await puppeteer.launch(options);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      profile.remove();
    }
  };
  browser.flamecubeName = name;
  return browser;
}

// The phones the tests emulate (puppeteer's device table: screen, pixel ratio, touch, user agent).
export const PHONES = ['iPhone 12 Pro', 'Pixel 5'];

// A new page at `url`, in a context of its own: `viewport` ({width, height}), or `device` (a
// name from puppeteer's table, or such an entry: a phone's screen, touch and user agent; chromium
// only); `before`
// runs in the page before any of its scripts. Collects the page's uncaught errors in `errors`.
export async function openPage(browser, url, { viewport = { width: 960, height: 720 }, device = null, before = null } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message || String(error)));
  if (device) await page.emulate(typeof device === 'string' ? KnownDevices[device] : device);
  else if (viewport) await page.setViewport(viewport);
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  page.errors = errors;
  const close = page.close.bind(page);
  page.close = async () => {
    await close();
    await context.close();
  };
  return page;
}

// Waits until `fn(arg)` is true in the page (polled every 20 ms), for at most `timeout` ms.
export function waitFor(page, fn, arg = null, { timeout = 30000 } = {}) {
  return page.waitForFunction(fn, { timeout, polling: 20 }, arg);
}

// Chromium's CPU throttling: the page's scripts run `rate` times slower (1: not at all).
export async function throttle(page, rate) {
  await page.emulateCPUThrottling(rate > 1 ? rate : null);
}

// The address of a local file, for pages opened from file://.
export const fileUrl = (path) => pathToFileURL(path).href;
