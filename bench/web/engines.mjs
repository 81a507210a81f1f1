// The browser's benchmarks in any of the three engines, through the browser tests' own
// per-engine sessions (tests/browser/support/engines/): Chromium through playwright-core,
// Firefox ESR through puppeteer-core over WebDriver BiDi, WebKitGTK through
// selenium-webdriver. A session gives what every figure needs (open a page over http or
// from disk, run a function in it, click, a script in front of every document); the CPU
// time of the browser's processes is read from the operating system (/proc), the same
// way in every engine, as only Chromium's driver tells it.
import fs from 'node:fs';
import path from 'node:path';

import { programStarted } from '../../tests/browser/support/started.mjs';
import { sleep, sourceDir, toEnd } from './common.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];

// The engine launched, ended with everything else on every path out.
export async function launchEngine(name) {
  const module = await import(path.join(sourceDir, `tests/browser/support/engines/${name}.mjs`));
  const engine = await module.launch();
  const forget = toEnd(`${name} browser`, () => engine.close());
  return {
    name,
    module,
    engine,
    async close() {
      forget();
      await engine.close();
    },
  };
}

// A fresh session (its own storage, in WebKit its own browser window) of the given
// viewport. problems collects the page's errors, as the tests see them.
export async function openSession(launched, server, viewport, problems) {
  const seen = { problems: [], requests: [], console: [] };
  const session = await launched.engine.session({ viewport, deviceScaleFactor: 1, hasTouch: false, isMobile: false, server }, seen);
  const forget = toEnd(`${launched.name} session`, () => session.close());
  return {
    session,
    evaluate: (fn, arg) => session.evaluate(fn, arg),
    preload: (fn, arg) => session.preload(fn, arg),
    goto: (url) => session.goto(url),
    click: (x, y) => session.click(x, y, 'left'),
    async close(where) {
      forget();
      await session.collect?.();
      await session.close();
      for (const problem of seen.problems) problems.push(`${launched.name}, ${where}: ${problem}`);
    },
  };
}

// Polls fn(arg) in the page until it gives something truthy, and returns that.
export async function waitFor(page, fn, arg, what, timeout = 60000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg).catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${timeout / 1000} s for ${what}`);
    await sleep(20);
  }
}

// Waits until the program has started, as the browser tests take it: its first paint
// covers the canvas.
export async function waitForStart(page) {
  await waitFor(page, programStarted, '#canvas', 'the program\'s start');
}

// n left clicks spread over the canvas, each in a tick of its own.
export async function fillWorld(page, n = 100) {
  const box = await page.evaluate(() => {
    const box = document.querySelector('#canvas').getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height };
  });
  for (let i = 0; i < n; i += 1) {
    await page.click(box.x + 5 + ((i * 131) % (box.width - 10)), box.y + 5 + ((i * 71) % (box.height - 10)));
    await sleep(115);
  }
}

// --- CPU time from /proc

const ticksPerSecond = 100;  // USER_HZ, the unit of /proc's times on Linux

// utime + stime of a /proc stat line, in seconds.
function cpuOf(statLine) {
  const fields = statLine.slice(statLine.lastIndexOf(')') + 2).split(' ');
  return { parent: Number(fields[1]), seconds: (Number(fields[11]) + Number(fields[12])) / ticksPerSecond };
}

const read = (file) => {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;  // ended meanwhile
  }
};

// The page's process in each engine, by its command line: the one whose main thread
// worked most is the page's (the others are spares or serve other tabs).
const pageProcess = {
  chromium: (args) => args.includes('--type=renderer'),
  firefox: (args) => args.includes('-contentproc') && args.at(-1) === 'tab',
  webkit: (args) => path.basename(args[0] ?? '') === 'WebKitWebProcess',
};
// Chromium's GPU process composites the frames (in software here).
const gpuProcess = (args) => args.includes('--type=gpu-process');

// Every process this program started (the browsers, their helpers, WebKit's X server)
// with its CPU time and its main thread's (the thread whose id is the process's).
export function processTimes() {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = read(`/proc/${entry}/stat`);
    if (stat) parents.set(Number(entry), cpuOf(stat).parent);
  }
  const ours = new Set([process.pid]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!ours.has(pid) && ours.has(parent)) {
        ours.add(pid);
        grown = true;
      }
    }
  }
  ours.delete(process.pid);
  const times = new Map();
  for (const pid of ours) {
    const stat = read(`/proc/${pid}/stat`);
    const main = read(`/proc/${pid}/task/${pid}/stat`);
    // Chromium writes its whole command line into its first argument, spaces between.
    const args = (read(`/proc/${pid}/cmdline`) ?? '').split(/[\0 ]/).filter(Boolean);
    if (stat && main) times.set(pid, { args, process: cpuOf(stat).seconds, main: cpuOf(main).seconds });
  }
  return times;
}

// What the processes used between two readings, in seconds: the page's main thread and
// its whole process, Chromium's GPU process, and all of them together.
export function cpuBetween(engine, before, after) {
  const used = [...after].map(([pid, now]) => {
    const then = before.get(pid) ?? { process: 0, main: 0 };
    return { args: now.args, process: now.process - then.process, main: now.main - then.main };
  });
  const pages = used.filter((p) => pageProcess[engine](p.args)).sort((a, b) => b.main - a.main);
  const sum = (list, key) => list.reduce((total, p) => total + p[key], 0);
  return {
    main: pages[0]?.main ?? NaN,
    page: pages[0]?.process ?? NaN,
    gpu: used.some((p) => gpuProcess(p.args)) ? sum(used.filter((p) => gpuProcess(p.args)), 'process') : null,
    all: sum(used, 'process'),
  };
}
