// What the browser's benchmarks share: Debian's Chromium, headless, driven by
// playwright-core (the browser tests' npm packages, installed by scripts/setup, which
// download no browser); a static server on 127.0.0.1 and a free port; and an end to
// both on every path out, a signal among them.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumOptions, chromiumPath } from '../../tests/browser/support/chromium.mjs';
import { serve as serveFiles } from '../../tests/browser/support/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
// The web preset's tree, or another one built alike (GLIMWAX_WEB_BUILD), to compare builds.
const tree = path.resolve(sourceDir, process.env.GLIMWAX_WEB_BUILD ?? 'build/web');
export const pagePath = path.join(tree, 'web/glimwax.html');
export const benchFolder = path.join(tree, 'bench/web');

let playwright;
try {
  playwright = await import('playwright-core');
} catch (error) {
  console.error(`playwright-core is not installed: run scripts/setup (npm ci). ${error.message}`);
  process.exit(2);
}

// What is running and must end: the browser and the server, ended in the reverse
// order of their start.
const running = [];
let ending = null;

export async function endAll() {
  ending ??= (async () => {
    while (running.length) {
      const { what, end } = running.pop();
      try {
        await end();
      } catch (error) {
        console.error(`could not end the ${what}: ${error.message}`);
      }
    }
  })();
  await ending;
  ending = null;
}

// A signal ends the browser and the server, then the process with the shell's status
// for that signal. onSignal, if given, runs first (to print what was measured so far).
export function endOnSignals(onSignal = null) {
  for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
    process.once(signal, async () => {
      console.error(`\n${signal}: ending the browser and the server`);
      try {
        await onSignal?.(signal);
      } finally {
        await endAll();
        process.exit(128 + number);
      }
    });
  }
}

export async function launch() {
  if (!fs.existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath}: scripts/setup installs Debian's chromium`);
  const browser = await playwright.chromium.launch(
    // The signals are ours: the browser ends with the server, after the figures so far.
    chromiumOptions({ handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false }),
  );
  running.push({ what: 'browser', end: () => browser.close() });
  return browser;
}

// The browser tests' static server, on 127.0.0.1 and a free port, for folders given as
// one folder (for "/") or as URL prefixes to folders ({ '/web/': folder }).
export async function serve(folders) {
  const server = await serveFiles(typeof folders === 'string' ? { '/': folders } : folders);
  running.push({ what: 'server', end: () => server.close() });
  return server.origin;
}

export function requireFile(file, what) {
  if (!fs.existsSync(file)) {
    console.error(`${file} is missing: ${what}`);
    process.exit(2);
  }
}

// --- figures

export const median = (values) => quantile(values, 0.5);

// The q-quantile of values, the nearest rank.
export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

export const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

// The main thread's figures from the DevTools protocol: TaskDuration is the time its
// tasks took, in seconds, since the page began.
export async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map(({ name, value }) => [name, value]));
}

// A small seeded generator (mulberry32), so a run's input can be given again.
export function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  next.between = (low, high) => low + next() * (high - low);
  next.pick = (list) => list[Math.floor(next() * list.length)];
  return next;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every paint of the program begins with the background filled over the whole canvas:
// a script given to every new document notes when, so the intervals between pictures
// come out to the microsecond without reading a pixel. Only fills of the whole canvas
// count, so the glyphs' own drawing is not taken for a new picture.
export function notePaints() {
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  window.paintTimes = [];
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, width, height) {
    if (x === 0 && y === 0 && width === this.canvas.width && height === this.canvas.height) {
      window.paintTimes.push(performance.now());
      if (window.paintTimes.length > 100000) window.paintTimes.splice(0, 50000);
    }
    return fill.call(this, x, y, width, height);
  };
}

// The intervals between successive paints noted since a time (performance.now()).
export async function paintIntervals(page, since = 0) {
  return page.evaluate((from) => {
    const times = window.paintTimes.filter((t) => t >= from);
    return times.slice(1).map((t, i) => t - times[i]);
  }, since);
}

// Waits until the program has painted and takes input.
export async function waitForStart(page) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.started === true, null, { timeout: 30000 });
}

// n left clicks spread over the canvas, each in a tick of its own.
export async function fillWorld(page, n = 100) {
  const box = await page.locator('#canvas').boundingBox();
  for (let i = 0; i < n; i += 1) {
    await page.mouse.click(box.x + 5 + ((i * 131) % (box.width - 10)), box.y + 5 + ((i * 71) % (box.height - 10)));
    await sleep(115);
  }
}
