// What the browser's benchmarks share, whatever the engine: where the built page is, a
// static server on 127.0.0.1 and a free port, an end to everything they started on every
// path out (a signal among them), and the figures' arithmetic.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve as serveFiles } from '../../tests/browser/support/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
// The web preset's tree, or another one built alike (GLIMWAX_WEB_BUILD), to compare builds.
const tree = path.resolve(sourceDir, process.env.GLIMWAX_WEB_BUILD ?? 'build/web');
export const pagePath = path.join(tree, 'web/glimwax.html');
export const benchFolder = path.join(tree, 'bench/web');

// What is running and must end (browsers, their sessions, the server), ended in the
// reverse order of their start.
const running = [];
let ending = null;

// end() is called by endAll, unless the caller ends the thing itself first and calls the
// function returned.
export function toEnd(what, end) {
  const entry = { what, end };
  running.push(entry);
  return () => {
    const at = running.indexOf(entry);
    if (at >= 0) running.splice(at, 1);
  };
}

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

// The browser tests' static server, on 127.0.0.1 and a free port, for folders given as
// one folder (for "/") or as URL prefixes to folders ({ '/web/': folder }).
export async function startServer(folders) {
  const server = await serveFiles(typeof folders === 'string' ? { '/': folders } : folders);
  toEnd('server', () => server.close());
  return server;
}

// The same, for its origin alone.
export async function serve(folders) {
  return (await startServer(folders)).origin;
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

export { notePaints } from '../../tests/browser/support/paints.mjs';

// The intervals between successive paints noted since a time (performance.now()).
export async function paintIntervals(page, since = 0) {
  return page.evaluate((from) => {
    const times = window.paintTimes.filter((t) => t >= from);
    return times.slice(1).map((t, i) => t - times[i]);
  }, since);
}
