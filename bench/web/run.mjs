// The browser build's figures, each measured in headless Chromium: run by bench/web/run,
// which builds the web preset first.
//
//     bench/web/run [--only NAME,...] [--smoke]
//
//   size        glimwax.html as built, and gzipped (gzip -9)
//   tick        one tick of 100 glyphs in wasm, no input: in each of 5 fresh pages, a
//               second of ticks and then 31 rounds of 20,000, the median round's time
//               per tick (bench_page.cpp, linked as the page's program is, in
//               bench/web/bench.html); before each page the native tick_bench's
//               BM_Tick/100 (build/bench), so that the ratio compares the two under
//               one load
//   paint       one paint of 100 glyphs of every kind (33 Brimtos), the page's
//               PaintCanvas on a 1000 by 600 canvas: 31 rounds of 10 paints, the median
//               round's time per paint, for the calls alone and with the canvas made
//               into pixels after each (a one-pixel read forces that); then, into
//               pixels, the paint with one kind of drawing left out at a time (the
//               fills, the outlines' strokes, the spokes' strokes, the labels, all four)
//   busy        the page with 100 glyphs and no input for 30 s: the time the main
//               thread's tasks took (the DevTools protocol's TaskDuration) as a share of
//               the time, and the CPU time of the page's whole process and of the GPU
//               process (SystemInfo.getProcessInfo)
//   navigation  from the start of navigation to the program's first picture: drawn
//               (its first paint done, when main hands the page its events) and shown
//               (two animation frames later); 15 fresh pages, served and from disk
//   cadence     with 100 glyphs and no input, 20 s of intervals between the program's
//               pictures (when each paint filled the canvas)
//
// --smoke runs each briefly, as the test suite's smoke run does; its figures mean
// nothing. Nothing about the figures is asserted; the exit status is non-zero if a
// page logged an error or threw. The browser and the server end with it on every path.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {
  benchFolder,
  sourceDir,
  endAll,
  endOnSignals,
  fillWorld,
  launch,
  median,
  metrics,
  notePaints,
  pagePath,
  paintIntervals,
  quantile,
  requireFile,
  serve,
  sleep,
  waitForStart,
} from './chromium.mjs';

const all = ['size', 'tick', 'paint', 'busy', 'navigation', 'cadence'];
let only = all;
let smoke = false;
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 1) {
  if (args[i] === '--smoke') smoke = true;
  else if (args[i] === '--only' && args[i + 1] && args[i + 1].split(',').every((n) => all.includes(n))) only = args[++i].split(',');
  else {
    console.error(`usage: bench/web/run [--only ${all.join(',')}] [--smoke]`);
    process.exit(2);
  }
}
requireFile(pagePath, 'build the web preset first (cmake --build --preset web)');
requireFile(path.join(benchFolder, 'web_bench.wasm'), 'build the web preset first (cmake --build --preset web)');
endOnSignals();

const viewport = { width: 1000, height: 620 };  // the Windows client area and the menu bar
// The native tick, from the bench preset (bench/web/run builds it), for the ratio.
const nativeTickBench = process.env.GLIMWAX_NATIVE_TICK_BENCH ?? path.join(sourceDir, 'build/bench/bench/tick_bench');
const errors = [];
const figures = [];  // [what, target, this run]
const details = [];  // lines below the table
const us = (ms) => `${(ms * 1000).toFixed(2)} µs`;
const ms = (v) => `${v.toFixed(2)} ms`;
const kib = (bytes) => `${bytes.toLocaleString('en')} B (${(bytes / 1024).toFixed(1)} KiB)`;

function watch(page, where) {
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`${where}: console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`${where}: uncaught: ${error.message}`));
  page.on('crash', () => errors.push(`${where}: the page crashed`));
}

async function benchPage(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 600 } });
  const page = await context.newPage();
  watch(page, 'bench.html');
  await page.goto(`${origin}/bench/bench.html`);
  await page.waitForFunction(() => window.benchReady === true, null, { timeout: 30000 });
  return { context, page };
}

async function size() {
  const page = fs.readFileSync(pagePath);
  const gzipped = zlib.gzipSync(page, { level: 9 }).length;
  figures.push(['`glimwax.html`, whole', 'at most 64 KiB', kib(page.length)]);
  figures.push(['`glimwax.html`, gzipped', 'at most 24 KiB', kib(gzipped)]);
}

// The native tick_bench's BM_Tick/100 in ns, or null when it is not built here.
function nativeTick() {
  if (!fs.existsSync(nativeTickBench)) return null;
  const out = execFileSync(nativeTickBench, ['--benchmark_filter=BM_Tick/100$', `--benchmark_min_time=${smoke ? 0.01 : 0.3}`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const found = out.match(/^BM_Tick\/100\s+([\d.]+) ns/m);
  return found ? Number(found[1]) / 1e6 : null;
}

async function tick(browser, origin) {
  const pages = smoke ? 1 : 5;
  const rounds = smoke ? 3 : 31;
  const ticks = smoke ? 100 : 20000;
  const wasm = [];
  const native = [];
  let glyphs = 0;
  // Turn about with the native tick, so that both see the machine alike.
  for (let p = 0; p < pages; p += 1) {
    const nativeTime = nativeTick();
    if (nativeTime !== null) native.push(nativeTime);
    const { context, page } = await benchPage(browser, origin);
    const result = await page.evaluate(
      ({ rounds, ticks, warmUp }) => {
        const glyphs = _BenchBuild(100);
        const times = [];
        // A second of ticks first, for the engine's optimising tier.
        const until = performance.now() + warmUp;
        while (performance.now() < until) _BenchTicks(ticks);
        for (let i = 0; i < rounds; i += 1) times.push(_BenchTicks(ticks) / ticks);
        return { glyphs, times };
      },
      { rounds, ticks, warmUp: smoke ? 0 : 1000 },
    );
    await context.close();
    glyphs = result.glyphs;
    wasm.push(...result.times);
  }
  const perTick = median(wasm);
  const nativeTime = native.length ? median(native) : 0.00088;
  const against = native.length ? `the native tick_bench's, turn about: ${us(nativeTime)}` : 'the native 0.88 µs (tick_bench not built here)';
  figures.push([
    `one tick of ${glyphs} glyphs in wasm (no input), median of ${pages * rounds} rounds in ${pages} pages`,
    'within 2x of the native tick (0.88 µs)',
    `${us(perTick)}, ${(perTick / nativeTime).toFixed(2)}x ${against} (wasm rounds ${us(quantile(wasm, 0.05))} to ${us(quantile(wasm, 0.95))}, 5th to 95th percentile)`,
  ]);
}

async function paint(browser, origin) {
  const { context, page } = await benchPage(browser, origin);
  const rounds = smoke ? 3 : 31;
  const paints = smoke ? 2 : 10;
  const result = await page.evaluate(
    ({ rounds, paints }) => {
      const glyphs = _BenchBuild(100);
      const brimtos = _BenchBrimtos();
      const pixel = Module.canvas.getContext('2d');
      const calls = [];
      const toPixels = [];
      for (let i = 0; i < 5; i += 1) _BenchPaint();
      for (let r = 0; r < rounds; r += 1) {
        let start = performance.now();
        for (let i = 0; i < paints; i += 1) _BenchPaint();
        calls.push((performance.now() - start) / paints);
        pixel.getImageData(0, 0, 1, 1);
        start = performance.now();
        for (let i = 0; i < paints; i += 1) {
          _BenchPaint();
          pixel.getImageData(0, 0, 1, 1);
        }
        toPixels.push((performance.now() - start) / paints);
      }
      // Where the time goes: the same paint with one kind of drawing left out at a time.
      const P = CanvasRenderingContext2D.prototype;
      const kept = { fill: P.fill, stroke: P.stroke, fillText: P.fillText, closePath: P.closePath, beginPath: P.beginPath };
      let outline = false;  // the path is a glyph's outline, not a fan's spokes
      P.closePath = function () {
        outline = true;
        return kept.closePath.call(this);
      };
      P.beginPath = function () {
        outline = false;
        return kept.beginPath.call(this);
      };
      const timed = () => {
        const times = [];
        for (let r = 0; r < rounds; r += 1) {
          const start = performance.now();
          for (let i = 0; i < paints; i += 1) {
            _BenchPaint();
            pixel.getImageData(0, 0, 1, 1);
          }
          times.push((performance.now() - start) / paints);
        }
        return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
      };
      const nothing = function () {};
      const without = {};
      const leaveOut = {
        'the fills': () => (P.fill = nothing),
        'the outlines\' strokes': () => (P.stroke = function () {
          if (!outline) kept.stroke.call(this);
        }),
        'the spokes\' strokes': () => (P.stroke = function () {
          if (outline) kept.stroke.call(this);
        }),
        'the labels': () => (P.fillText = nothing),
        'all four': () => (P.fill = P.stroke = P.fillText = nothing),
      };
      const whole = timed();
      for (const [what, leave] of Object.entries(leaveOut)) {
        leave();
        without[what] = whole - timed();
        Object.assign(P, { fill: kept.fill, stroke: kept.stroke, fillText: kept.fillText });
      }
      Object.assign(P, kept);
      return { glyphs, brimtos, calls, toPixels, whole, without };
    },
    { rounds, paints },
  );
  await context.close();
  details.push(
    `paint into pixels, ${ms(result.whole)}; the time each kind of drawing takes (the paint without it, taken from the whole): ` +
      Object.entries(result.without).map(([what, time]) => `${what} ${ms(time)}`).join(', '),
  );
  figures.push([
    `one paint of ${result.glyphs} glyphs of every kind (${result.brimtos} Brimtos), median`,
    'at most 1 ms',
    `${ms(median(result.toPixels))} into pixels; the calls alone ${ms(median(result.calls))}`,
  ]);
}

async function pageWithGlyphs(browser, origin) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(notePaints);
  const page = await context.newPage();
  watch(page, 'glimwax.html');
  await page.goto(`${origin}/web/${path.basename(pagePath)}`);
  await waitForStart(page);
  await fillWorld(page, smoke ? 5 : 100);
  await sleep(1000);
  return { context, page };
}

// The CPU time of the browser's processes so far, in seconds, by type: the page's
// renderer, the GPU process.
async function processTimes(browser) {
  const cdp = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    const byType = {};
    for (const p of processInfo) byType[p.type] = (byType[p.type] ?? 0) + p.cpuTime;
    return byType;
  } finally {
    await cdp.detach();
  }
}

async function busy(browser, origin) {
  const { context, page } = await pageWithGlyphs(browser, origin);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const seconds = smoke ? 1 : 30;
  const before = { metrics: await metrics(cdp), processes: await processTimes(browser), wall: Date.now() };
  await sleep(seconds * 1000);
  const after = { metrics: await metrics(cdp), processes: await processTimes(browser), wall: Date.now() };
  await context.close();
  const wall = (after.wall - before.wall) / 1000;
  const share = (seconds) => `${((100 * seconds) / wall).toFixed(1)} %`;
  const task = after.metrics.TaskDuration - before.metrics.TaskDuration;
  const script = after.metrics.ScriptDuration - before.metrics.ScriptDuration;
  const renderer = (after.processes.renderer ?? 0) - (before.processes.renderer ?? 0);
  const gpu = (after.processes.GPU ?? after.processes.gpu ?? 0) - (before.processes.GPU ?? before.processes.gpu ?? 0);
  figures.push([
    `busy time of the page's main thread with 100 glyphs, over ${Math.round(wall)} s`,
    'at most 5 % of one core',
    `${share(task)} (scripts ${share(script)}); the page's whole process ${share(renderer)}, the GPU process ${share(gpu)}`,
  ]);
}

// Notes when the program hands the page its events (its first picture drawn) and two
// frames later, from the Module the page's script makes.
function noteFirstPicture() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(value) {
      module = value;
      if (!value || typeof value.listen !== 'function' || value.listen.noted) return;
      const listen = value.listen;
      value.listen = function () {
        window.firstPicture = performance.now();
        requestAnimationFrame(() => requestAnimationFrame(() => (window.pictureShown = performance.now())));
        return listen.apply(this, arguments);
      };
      value.listen.noted = true;
    },
  });
}

async function navigation(browser, origin) {
  const runs = smoke ? 1 : 15;
  const places = { served: `${origin}/web/${path.basename(pagePath)}`, 'from disk': `file://${fs.realpathSync(pagePath)}` };
  const results = [];
  for (const [where, url] of Object.entries(places)) {
    const drawn = [];
    const shown = [];
    for (let i = 0; i < runs; i += 1) {
      const context = await browser.newContext({ viewport });
      await context.addInitScript(noteFirstPicture);
      const page = await context.newPage();
      watch(page, `glimwax.html ${where}`);
      await page.goto(url);
      await page.waitForFunction(() => window.pictureShown !== undefined, null, { timeout: 30000 });
      const times = await page.evaluate(() => ({ drawn: window.firstPicture, shown: window.pictureShown }));
      drawn.push(times.drawn);
      shown.push(times.shown);
      await context.close();
    }
    results.push(`${where}: drawn ${ms(median(drawn))}, shown ${ms(median(shown))}`);
  }
  figures.push([`navigation to the first picture, median of ${runs}`, 'at most 150 ms', results.join('; ')]);
}

async function cadence(browser, origin) {
  const { context, page } = await pageWithGlyphs(browser, origin);
  const seconds = smoke ? 1 : 20;
  const from = await page.evaluate(() => performance.now());
  await sleep(seconds * 1000);
  const intervals = await paintIntervals(page, from);
  await context.close();
  if (!intervals.length) {
    errors.push('no two pictures in the cadence run: the page did not tick');
    return;
  }
  figures.push([
    `tick cadence with 100 glyphs, ${intervals.length} intervals over ${seconds} s`,
    'median at most 105 ms, p95 at most 120 ms',
    `median ${ms(median(intervals))}, p95 ${ms(quantile(intervals, 0.95))} (min ${ms(Math.min(...intervals))}, max ${ms(Math.max(...intervals))})`,
  ]);
}

const benches = { size, tick, paint, busy, navigation, cadence };
let status = 0;
try {
  // One server for the page and the benchmark's own: /web/glimwax.html and /bench/bench.html.
  const origin = await serve({ '/web/': path.dirname(pagePath), '/bench/': benchFolder });
  const browser = only.some((name) => name !== 'size') ? await launch() : null;
  for (const name of only) {
    if (!smoke) process.stderr.write(`${name} ...\n`);
    await benches[name](browser, origin);
  }
} catch (error) {
  console.error(`bench/web/run: ${error.stack ?? error}`);
  status = 1;
} finally {
  await endAll();
}
console.log('| what | target | this run |');
console.log('|---|---|---|');
for (const [what, target, run] of figures) console.log(`| ${what} | ${target} | ${run} |`);
for (const line of details) console.log(line);
if (errors.length) {
  console.log(`errors in the pages:\n  ${errors.join('\n  ')}`);
  status = 1;
}
process.exit(status);
