// The browser build's figures, in each engine asked for: run by bench/web/run, which
// builds the web preset first.
//
//     bench/web/run [ENGINE ...|all] [--only NAME,...] [--runs N] [--smoke]
//
// ENGINE is chromium, firefox or webkit (GLIMWAX_ENGINE, or chromium, when none is
// named; all for the three). Each engine runs every figure in turn, one engine after the
// other, and the table has a column for each: the same figures side by side from one run.
// --runs N does all of it N times over, the engines taking turns, and gives each figure's
// median of the N, with the lowest and the highest.
//
//   size        glimwax.html as built, and gzipped (gzip -9): one file for every engine
//   tick        one tick of 100 glyphs in wasm, no input: in each of 5 fresh pages, a
//               second of ticks and then 31 rounds of at least 20,000 (and 100 ms), the
//               median round's time per tick (bench_page.cpp, linked as the page's
//               program is, in bench/web/bench.html); before each page the native
//               tick_bench's BM_Tick/100 (build/bench), so that the ratio compares the
//               two under one load
//   paint       one paint of 100 glyphs of every kind (33 Brimtos), the page's
//               PaintCanvas on a 1000 by 600 canvas, and its floor: the same picture from
//               a bare script, the cheapest way known, with nothing computed (the canvas
//               calls of that one paint, recorded and written out as a plain script with
//               their values: a path a glyph, filled and stroked, a path a fan, the
//               labels by drawImage from images of the script's own), run on a bare
//               canvas in memory of the same size in the same page, which must come out
//               pixel for pixel the same. 31 rounds, each of enough paints for 100 ms,
//               each taking turns: the paint's calls alone, then made into pixels (a
//               one-pixel read after each paint forces the canvas to raster what it has
//               recorded), then the floor both ways; the median round's time per paint
//               and the ratio of the two medians. The same at a ratio of 2 (the page's
//               devicePixelRatio, 11 rounds), and the paint with the canvases in the
//               engine's default mode (11 rounds). Then where the time goes: 11 rounds,
//               each of the whole paint into pixels and of the paint with one kind of
//               drawing left out in turn (the fills, the outlines' strokes, the spokes'
//               strokes, the labels, all four), and the median of each kind's difference
//   busy        the page with no input for 30 s, first with an empty world (and the
//               paints in it: none are due), then with 100 glyphs: the CPU time of the
//               main thread of the page's process, of that whole process and of all the
//               browser's processes (/proc, in every engine), as shares of the time; in
//               Chromium also the time its main thread's tasks took (the DevTools
//               protocol's TaskDuration), which the other drivers do not tell
//   navigation  from the start of navigation to the program's first picture: drawn
//               (its first paint done, when main hands the page its events) and shown
//               (two animation frames later); 15 fresh pages, served and from disk
//   cadence     the same 30 s: the intervals between the program's pictures (when each
//               paint filled the canvas)
//
// The pages' clock is the engine's performance.now(), whose resolution is printed (Firefox
// and WebKit give whole milliseconds), hence the long rounds. --smoke runs each briefly,
// as the test suite's smoke run does; its figures mean nothing. Nothing about the figures
// is asserted; the exit status is non-zero if a page logged an error or threw. The
// browsers and the server end with it on every path.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { benchFolder, endAll, endOnSignals, median, notePaints, pagePath, paintIntervals, quantile, requireFile, sleep, sourceDir, startServer } from './common.mjs';
import { cpuBetween, engineNames, fillWorld, launchEngine, openSession, processTimes, waitFor, waitForStart } from './engines.mjs';

const all = ['size', 'tick', 'paint', 'busy', 'navigation', 'cadence'];
let only = all;
let smoke = false;
let engines = [];
let runs = 1;
const args = process.argv.slice(2);
const usage = () => {
  console.error(`usage: bench/web/run [${engineNames.join('|')} ...|all] [--only ${all.join(',')}] [--runs N] [--smoke]`);
  process.exit(2);
};
for (let i = 0; i < args.length; i += 1) {
  if (args[i] === '--smoke') smoke = true;
  else if (args[i] === '--only' && args[i + 1] && args[i + 1].split(',').every((n) => all.includes(n))) only = args[++i].split(',');
  else if (args[i] === '--runs' && Number(args[i + 1]) >= 1) runs = Number(args[++i]);
  else if (args[i] === 'all') engines.push(...engineNames);
  else if (engineNames.includes(args[i])) engines.push(args[i]);
  else usage();
}
if (!engines.length) engines = [process.env.GLIMWAX_ENGINE ?? 'chromium'];
if (!engines.every((name) => engineNames.includes(name))) usage();
engines = [...new Set(engines)];
requireFile(pagePath, 'build the web preset first (cmake --build --preset web)');
requireFile(path.join(benchFolder, 'web_bench.wasm'), 'build the web preset first (cmake --build --preset web)');
// After a signal, what fails because the browser ended under it is no news: the
// signal's handler ends everything and the process, with the signal's status.
let signalled = false;
endOnSignals(() => {
  signalled = true;
});

const viewport = { width: 1000, height: 620 };  // the Windows client area and the menu bar
// The native tick, from the bench preset (bench/web/run builds it), for the ratio.
const nativeTickBench = process.env.GLIMWAX_NATIVE_TICK_BENCH ?? path.join(sourceDir, 'build/bench/bench/tick_bench');
const errors = [];
const rows = new Map();  // key to { what, target, write, runs: { engine: [values of each run] } }
const details = new Map();  // an engine's line below the table, from its last run
const us = (ms) => `${(ms * 1000).toFixed(2)} µs`;
const ms = (v) => `${v.toFixed(2)} ms`;
const kib = (bytes) => `${bytes.toLocaleString('en')} B (${(bytes / 1024).toFixed(1)} KiB)`;
const times = (ratio) => `${ratio.toFixed(2)}x`;

// One engine's figure in one run: its values (numbers, or a text that stands for what was
// not measured), and how to write them: write(span, values), where span(name, format)
// gives the median of that value over the runs, and its lowest and highest.
function figure(key, what, target, engine, values, write) {
  if (!rows.has(key)) rows.set(key, { what, target, write, runs: {} });
  (rows.get(key).runs[engine] ??= []).push(values);
}

function cell(row, engine) {
  const taken = row.runs[engine];
  if (!taken) return 'not measured';
  const of = (name) => taken.map((values) => values[name]).filter((v) => typeof v === 'number' && !Number.isNaN(v));
  const span = (name, format) => {
    const values = of(name);
    if (!values.length) return 'not measured';
    const [low, high] = [Math.min(...values), Math.max(...values)];
    const [a, b] = [format(low), format(high)];
    return format(median(values)) + (a === b ? '' : ` (${a} to ${b})`);
  };
  return row.write(span, taken.at(-1));
}

// A page on a fresh session, its errors noted; the caller closes it.
async function open(browser, server, url, { preloads = [], size = viewport } = {}) {
  const page = await openSession(browser, server, size, errors);
  for (const fn of preloads) await (Array.isArray(fn) ? page.preload(...fn) : page.preload(fn));
  await page.goto(url);
  return page;
}

// The page's window.devicePixelRatio, as a screen of that density gives it: every engine
// can do that, where only Chromium's driver emulates a ratio.
function pixelRatio(ratio) {
  Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => ratio });
}

// The benchmark page at a pixel ratio; with mode, the canvases' context in that mode
// ('default': the engine's own, where the program asks for its canvases in memory).
async function benchPage(browser, server, { ratio = 1, mode = null } = {}) {
  const url = `${server.origin}/bench/bench.html${mode ? `?mode=${mode}` : ''}`;
  const page = await open(browser, server, url, { size: { width: 1000, height: 600 }, preloads: ratio === 1 ? [] : [[pixelRatio, ratio]] });
  await waitFor(page, () => window.benchReady === true, null, 'the benchmark program');
  return page;
}

function size(browser) {
  const page = fs.readFileSync(pagePath);
  const gzipped = zlib.gzipSync(page, { level: 9 }).length;
  figure('size', '`glimwax.html`, whole (one file for every engine)', 'at most 64 KiB', browser.name, { bytes: page.length }, (span) => span('bytes', kib));
  figure('gzipped', '`glimwax.html`, gzipped', 'at most 24 KiB', browser.name, { bytes: gzipped }, (span) => span('bytes', kib));
}

// The native tick_bench's BM_Tick/100 in ms, or null when it is not built here.
function nativeTick() {
  if (!fs.existsSync(nativeTickBench)) return null;
  const out = execFileSync(nativeTickBench, ['--benchmark_filter=BM_Tick/100$', `--benchmark_min_time=${smoke ? 0.01 : 0.3}`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const found = out.match(/^BM_Tick\/100\s+([\d.]+) ns/m);
  return found ? Number(found[1]) / 1e6 : null;
}

async function tick(browser, server) {
  const pages = smoke ? 1 : 5;
  const rounds = smoke ? 3 : 31;
  const wasm = [];
  const native = [];
  let glyphs = 0;
  // Turn about with the native tick, so that both see the machine alike.
  for (let p = 0; p < pages; p += 1) {
    const nativeTime = nativeTick();
    if (nativeTime !== null) native.push(nativeTime);
    const page = await benchPage(browser, server);
    glyphs = await page.evaluate(() => _BenchBuild(100));
    // A second of ticks first, for the engine's optimising tier; then as many ticks a
    // round as take 100 ms, so that a clock of whole milliseconds reads it to 1 %.
    const ticks = smoke
      ? 100
      : await page.evaluate(() => {
          let ticks = 20000;
          let took = 0;
          const until = performance.now() + 1000;
          while (performance.now() < until) took = _BenchTicks(ticks);
          return Math.max(ticks, Math.ceil((ticks * 100) / Math.max(took, 1)));
        });
    for (let r = 0; r < rounds; r += 1) wasm.push((await page.evaluate((ticks) => _BenchTicks(ticks), ticks)) / ticks);
    await page.close('bench.html');
  }
  const perTick = median(wasm);
  const nativeTime = native.length ? median(native) : 0.00088;
  const against = native.length ? 'the native tick_bench\'s, turn about' : 'the native 0.88 µs (tick_bench not built here)';
  figure(
    'tick',
    `one tick of ${glyphs} glyphs in wasm (no input), median of ${pages * rounds} rounds in ${pages} pages`,
    'within 2x of the native tick (0.88 µs)',
    browser.name,
    { wasm: perTick, native: nativeTime, ratio: perTick / nativeTime, low: quantile(wasm, 0.05), high: quantile(wasm, 0.95) },
    (span) => `${span('wasm', us)}: ${span('ratio', times)} ${against} (${span('native', us)}); rounds from ${span('low', us)} to ${span('high', us)} (5th to 95th percentile)`,
  );
}

// In the benchmark page: the world built, the paint warmed up, and one paint's canvas
// calls recorded (every method called and every property set on the context, with their
// values), for the floor; the labels' paths, which the page makes once and fills at each
// paint, as the path data each was made of. Returns how many paints make 100 ms into
// pixels, too.
function preparePaint({ smoke }) {
  const made = new WeakMap();
  const Path = Path2D.prototype;
  const keptPath = Object.fromEntries(['moveTo', 'lineTo', 'quadraticCurveTo'].map((name) => [name, Path[name]]));
  for (const name of Object.keys(keptPath)) {
    Path[name] = function (...args) {
      if (!made.has(this)) made.set(this, []);
      made.get(this).push([name, ...args]);
      return keptPath[name].apply(this, args);
    };
  }
  const glyphs = _BenchBuild(100);
  const brimtos = _BenchBrimtos();
  // The program's own paint makes the canvas's context first, in the mode it asks for.
  for (let i = 0; i < 5; i += 1) _BenchPaint();
  const pixel = Module.canvas.getContext('2d');
  const start = performance.now();
  for (let i = 0; i < 20; i += 1) {
    _BenchPaint();
    pixel.getImageData(0, 0, 1, 1);
  }
  const each = (performance.now() - start) / 20;
  const P = CanvasRenderingContext2D.prototype;
  const calls = [];
  const kept = [];
  for (const name of Object.getOwnPropertyNames(P)) {
    const property = Object.getOwnPropertyDescriptor(P, name);
    if (name === 'constructor') continue;
    kept.push([name, property]);
    if (typeof property.value === 'function') {
      const method = property.value;
      P[name] = function (...args) {
        calls.push({ method: name, args });
        return method.apply(this, args);
      };
    } else if (property.set) {
      Object.defineProperty(P, name, {
        ...property,
        set(value) {
          calls.push({ property: name, value });
          property.set.call(this, value);
        },
      });
    }
  }
  try {
    _BenchPaint();
  } finally {
    for (const [name, property] of kept) Object.defineProperty(P, name, property);
    Object.assign(Path, keptPath);
  }
  const paths = [];
  // The labels' images, which the page makes once and draws at each paint: kept in the
  // page for the floor, which draws copies of its own.
  window.paintImages = [];
  for (const call of calls) {
    call.args = call.args?.map((a) => {
      if (a instanceof HTMLCanvasElement || (window.ImageBitmap && a instanceof ImageBitmap)) {
        if (!window.paintImages.includes(a)) window.paintImages.push(a);
        return { image: window.paintImages.indexOf(a) };
      }
      if (!(a instanceof Path2D)) return a;
      if (!made.has(a)) throw new Error('the paint filled a path made before the benchmark watched it');
      const steps = JSON.stringify(made.get(a));
      if (!paths.includes(steps)) paths.push(steps);
      return { path: paths.indexOf(steps) };
    });
  }
  const plain = (v) => typeof v === 'number' || typeof v === 'string' || typeof v?.path === 'number' || typeof v?.image === 'number';
  const strange = calls.find((c) => !(c.args ?? [c.value]).every(plain));
  if (strange) throw new Error(`the paint passed the canvas something other than numbers, strings, paths and images: ${JSON.stringify(strange)}`);
  return { glyphs, brimtos, calls, paths, paints: smoke ? 2 : Math.max(10, Math.ceil(100 / Math.max(each, 0.01))), canvas: [Module.canvas.width, Module.canvas.height] };
}

// The floor's script: the picture drawn the cheapest way known, with nothing computed:
// one paint's calls, in order, on a bare canvas of the same size and place in memory (the
// mode the engines paint fastest in), which are a path a glyph, filled and stroked, a
// path a fan's spokes, and the labels by drawImage at whole device pixels from images of
// the floor's own (copies of the page's, made once, before), the colours set only when
// they change. It sets window.floorCanvas and window.floorPaint().
function floorScript(calls, paths, [width, height]) {
  const value = (a) => (typeof a?.path === 'number' ? `paths[${a.path}]` : typeof a?.image === 'number' ? `images[${a.image}]` : JSON.stringify(a));
  const lines = calls.map((c) => (c.method ? `c.${c.method}(${c.args.map(value).join(', ')});` : `c.${c.property} = ${JSON.stringify(c.value)};`));
  return [
    `const paths = [${paths.join(', ')}].map((made) => {`,
    '  const path = new Path2D();',
    '  for (const [name, ...args] of made) path[name](...args);',
    '  return path;',
    '});',
    'const memory = { willReadFrequently: true };',
    'const images = window.paintImages.map((from) => {',
    '  const image = document.createElement("canvas");',
    '  image.width = from.width;',
    '  image.height = from.height;',
    '  image.getContext("2d", memory).drawImage(from, 0, 0);',
    '  return image;',
    '});',
    'const canvas = document.createElement("canvas");',
    `canvas.width = ${width};`,
    `canvas.height = ${height};`,
    `canvas.style.cssText = "display: block; width: ${width}px; height: ${height}px";`,
    'document.body.append(canvas);',
    'const c = canvas.getContext("2d", memory);',
    'window.floorCanvas = canvas;',
    'window.floorPaint = function () {',
    ...lines.map((line) => '  ' + line),
    '};',
  ].join('\n');
}

// In the benchmark page: the floor's script run, a paint of each, and how many of the
// two canvases' pixels differ.
function installFloor(source) {
  const script = document.createElement('script');
  script.textContent = source;
  document.body.append(script);
  // Warmed up as the paint was.
  for (let i = 0; i < 5; i += 1) window.floorPaint();
  _BenchPaint();
  const ours = Module.canvas.getContext('2d').getImageData(0, 0, Module.canvas.width, Module.canvas.height).data;
  const floor = window.floorCanvas.getContext('2d').getImageData(0, 0, window.floorCanvas.width, window.floorCanvas.height).data;
  let differ = ours.length === floor.length ? 0 : ours.length / 4;
  for (let i = 0; i < ours.length && i < floor.length; i += 4) {
    if (ours[i] !== floor[i] || ours[i + 1] !== floor[i + 1] || ours[i + 2] !== floor[i + 2] || ours[i + 3] !== floor[i + 3]) differ += 1;
  }
  return differ;
}

// In the benchmark page: one round, the paint and the floor taking turns (which goes
// first alternates), each timed for its calls alone and then into pixels.
function paintRound({ paints, floorFirst }) {
  const timed = (paint, canvas) => {
    const pixel = canvas.getContext('2d');
    let start = performance.now();
    for (let i = 0; i < paints; i += 1) paint();
    const calls = (performance.now() - start) / paints;
    pixel.getImageData(0, 0, 1, 1);
    start = performance.now();
    for (let i = 0; i < paints; i += 1) {
      paint();
      pixel.getImageData(0, 0, 1, 1);
    }
    return { calls, pixels: (performance.now() - start) / paints };
  };
  const ours = () => timed(_BenchPaint, Module.canvas);
  const floor = () => timed(window.floorPaint, window.floorCanvas);
  if (floorFirst) {
    const f = floor();
    return { ours: ours(), floor: f };
  }
  const o = ours();
  return { ours: o, floor: floor() };
}

// In the benchmark page: one round of the paint into pixels with one kind of drawing left
// out (null: none), its time per paint.
function paintWithout({ what, paints }) {
  const P = CanvasRenderingContext2D.prototype;
  const kept = { fill: P.fill, stroke: P.stroke, drawImage: P.drawImage, closePath: P.closePath, beginPath: P.beginPath };
  const nothing = function () {};
  let outline = false;  // the path is a glyph's outline, not a fan's spokes
  P.closePath = function () {
    outline = true;
    return kept.closePath.call(this);
  };
  P.beginPath = function () {
    outline = false;
    return kept.beginPath.call(this);
  };
  // A label is drawn from its image; a glyph's fill is of the context's own path.
  const leaveOut = {
    'the fills': () => (P.fill = nothing),
    'the outlines\' strokes': () => (P.stroke = function () {
      if (!outline) kept.stroke.call(this);
    }),
    'the spokes\' strokes': () => (P.stroke = function () {
      if (outline) kept.stroke.call(this);
    }),
    'the labels': () => (P.drawImage = nothing),
    'all four': () => (P.fill = P.stroke = P.drawImage = nothing),
  };
  const pixel = Module.canvas.getContext('2d');
  try {
    if (what) leaveOut[what]();
    const start = performance.now();
    for (let i = 0; i < paints; i += 1) {
      _BenchPaint();
      pixel.getImageData(0, 0, 1, 1);
    }
    return (performance.now() - start) / paints;
  } finally {
    Object.assign(P, kept);
  }
}

// The smallest step of the page's clock, in ms.
function clockStep() {
  let step = Infinity;
  let last = performance.now();
  const until = last + 100;
  for (let now = last; now < until; now = performance.now()) {
    if (now > last) step = Math.min(step, now - last);
    last = now;
  }
  return step;
}

// In the benchmark page: rounds of the paint into pixels alone, each its time per paint.
function paintOnly({ paints, rounds }) {
  for (let i = 0; i < 5; i += 1) _BenchPaint();
  const pixel = Module.canvas.getContext('2d');
  const times = [];
  for (let r = 0; r < rounds; r += 1) {
    const start = performance.now();
    for (let i = 0; i < paints; i += 1) {
      _BenchPaint();
      pixel.getImageData(0, 0, 1, 1);
    }
    times.push((performance.now() - start) / paints);
  }
  return times;
}

// The paint and its floor at a pixel ratio: the rounds' times, taking turns.
async function paintAndFloor(browser, server, ratio, rounds) {
  const page = await benchPage(browser, server, { ratio });
  const prepared = await page.evaluate(preparePaint, { smoke });
  const differ = await page.evaluate(installFloor, floorScript(prepared.calls, prepared.paths, prepared.canvas));
  if (differ) errors.push(`${browser.name}: at a ratio of ${ratio} the floor's canvas differs from the paint's in ${differ} pixels: it does not draw the same shapes`);
  const taken = { ours: { calls: [], pixels: [] }, floor: { calls: [], pixels: [] } };
  for (let r = 0; r < rounds; r += 1) {
    const round = await page.evaluate(paintRound, { paints: prepared.paints, floorFirst: r % 2 === 1 });
    for (const who of ['ours', 'floor']) for (const how of ['calls', 'pixels']) taken[who][how].push(round[who][how]);
  }
  return { page, prepared, differ, taken };
}

async function paint(browser, server) {
  const rounds = smoke ? 3 : 31;
  const { page, prepared, differ, taken } = await paintAndFloor(browser, server, 1, rounds);
  const step = await page.evaluate(clockStep);
  const paints = prepared.paints;
  // Where the time goes: the whole paint and the paint without each kind in turn, a
  // round each, so that the machine's drift falls on all alike; the median of each
  // round's difference.
  const kinds = { fills: 'the fills', outlines: 'the outlines\' strokes', spokes: 'the spokes\' strokes', labels: 'the labels', all: 'all four' };
  const differences = Object.fromEntries(Object.keys(kinds).map((kind) => [kind, []]));
  const wholes = [];
  for (let r = 0; r < (smoke ? 1 : 11); r += 1) {
    const whole = await page.evaluate(paintWithout, { what: null, paints });
    wholes.push(whole);
    for (const [kind, what] of Object.entries(kinds)) differences[kind].push(whole - (await page.evaluate(paintWithout, { what, paints })));
  }
  await page.close('bench.html');
  // At a ratio of 2, the paint and its floor again; and at 1, the paint with the canvases
  // in the engine's own mode, against the one the program asks for.
  const double = await paintAndFloor(browser, server, 2, smoke ? 1 : 11);
  await double.page.close('bench.html at a ratio of 2');
  const other = await benchPage(browser, server, { mode: 'default' });
  await other.evaluate(() => _BenchBuild(100));
  const otherMode = await other.evaluate(paintOnly, { paints, rounds: smoke ? 1 : 11 });
  await other.close('bench.html in the default mode');
  details.set(
    browser.name,
    `${browser.name} (${browser.engine.version}): the page's clock steps by ${step < 0.01 ? us(step) : ms(step)}; a paint round is ${paints} paints; ` +
      `the floor is ${prepared.calls.length} canvas calls and property sets, and draws the same pixels as the paint${differ ? ` but for ${differ}` : ''}` +
      `${double.differ ? `; at a ratio of 2 but for ${double.differ}` : ''}`,
  );
  const beside = (from, how) => ({ ours: median(from.ours[how]), floor: median(from.floor[how]), ratio: median(from.ours[how]) / median(from.floor[how]) });
  const write = (span) => `${span('ours', ms)}; floor ${span('floor', ms)}: ${span('ratio', times)}`;
  const what = `one paint of ${prepared.glyphs} glyphs of every kind (${prepared.brimtos} Brimtos), median of ${rounds} rounds; beside it the floor (the same picture from a bare script: polygons with their outlines, spokes, labels from images) and our paint ÷ floor`;
  figure('paint calls', `${what}: its calls`, '', browser.name, beside(taken, 'calls'), write);
  figure('paint pixels', `${what}: into pixels`, 'at most 1.3x the floor', browser.name, beside(taken, 'pixels'), write);
  figure('paint pixels 2', 'the same into pixels at a ratio of 2 (2000 by 1200), median of 11 rounds; its floor and the ratio', 'at most 1.3x the floor', browser.name, beside(double.taken, 'pixels'), write);
  figure('paint mode', 'the same paint into pixels at a ratio of 1 with the canvases in the engine\'s default mode, median of 11 rounds, and ÷ the paint in memory (above)', '', browser.name,
    { other: median(otherMode), ratio: median(otherMode) / median(taken.ours.pixels) }, (span) => `${span('other', ms)}: ${span('ratio', times)}`);
  figure(
    'paint split',
    'where a paint into pixels goes: the time of each kind of drawing (the paint without it, taken from the whole), median of 11 rounds',
    'the labels at most 0.3 ms',
    browser.name,
    { whole: median(wholes), ...Object.fromEntries(Object.entries(differences).map(([kind, list]) => [kind, median(list)])) },
    (span) => `whole ${span('whole', ms)}: ` + Object.entries(kinds).map(([kind, what]) => `${what} ${span(kind, ms)}`).join(', '),
  );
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

async function navigation(browser, server) {
  const runs = smoke ? 1 : 15;
  const bare = path.join(sourceDir, 'bench/web/first-picture.html');
  const places = {
    served: `${server.origin}/web/${path.basename(pagePath)}`,
    'from disk': `file://${fs.realpathSync(pagePath)}`,
    // The floor: a bare page that fills a canvas from an inline script.
    'bare page served': `${server.origin}/floor/first-picture.html`,
    'bare page from disk': `file://${fs.realpathSync(bare)}`,
  };
  const results = {};
  for (const [where, url] of Object.entries(places)) {
    const drawn = [];
    const shown = [];
    for (let i = 0; i < runs; i += 1) {
      const page = await open(browser, server, url, { preloads: [noteFirstPicture] });
      const at = await waitFor(page, () => window.pictureShown !== undefined && { drawn: window.firstPicture, shown: window.pictureShown }, null, 'the first picture shown');
      drawn.push(at.drawn);
      shown.push(at.shown);
      await page.close(`glimwax.html ${where}`);
    }
    results[`${where} drawn`] = median(drawn);
    results[`${where} shown`] = median(shown);
  }
  figure('navigation', `navigation to the first picture, median of ${runs} fresh pages`, 'at most 150 ms', browser.name, results, (span) =>
    Object.keys(places).map((where) => `${where}: drawn ${span(`${where} drawn`, ms)}, shown ${span(`${where} shown`, ms)}`).join('; '),
  );
}

// The busy share and the cadence: one page watched for 30 s with no input, first with an
// empty world, then with 100 glyphs.
async function quietPage(browser, server) {
  const page = await open(browser, server, `${server.origin}/web/${path.basename(pagePath)}`, { preloads: [notePaints] });
  await waitForStart(page);
  const seconds = smoke ? 1 : 30;
  const wall = (before, after) => (after.wall - before.wall) / 1000;
  const percent = (v) => `${v.toFixed(1)} %`;
  const percents = (v) => `${v.toFixed(2)} %`;
  if (only.includes('busy')) {
    await sleep(1000);
    const from = await page.evaluate(() => performance.now());
    const before = { cpu: processTimes(), wall: Date.now() };
    await sleep(seconds * 1000);
    const after = { cpu: processTimes(), wall: Date.now() };
    const painted = await page.evaluate((from) => window.paintTimes.filter((t) => t >= from), from);
    const cpu = cpuBetween(browser.name, before.cpu, after.cpu);
    const share = (used) => (100 * used) / wall(before, after);
    figure('busy empty', `busy time of the page's main thread with an empty world and no input, over ${seconds} s; paints in its first 3 s and in all of it`, 'at most 0.3 % of one core; no paint in 3 s', browser.name,
      { main: share(cpu.main), page: share(cpu.page), all: share(cpu.all), first: painted.filter((t) => t < from + 3000).length, paints: painted.length },
      (span) => `${span('main', percents)} (its CPU time); the page's whole process ${span('page', percent)}, all the browser's processes ${span('all', percent)}; ${span('first', String)} paints in 3 s, ${span('paints', String)} in ${seconds} s`);
  }
  await fillWorld(page, smoke ? 5 : 100);
  await sleep(1000);
  const cdp = page.session.cdp ? await page.session.cdp() : null;
  const tasks = async () => {
    if (!cdp) return null;
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
  };
  if (cdp) await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const from = await page.evaluate(() => performance.now());
  const before = { tasks: await tasks(), cpu: processTimes(), wall: Date.now() };
  await sleep(seconds * 1000);
  const after = { tasks: await tasks(), cpu: processTimes(), wall: Date.now() };
  const intervals = await paintIntervals(page, from);
  await page.close('glimwax.html');
  const share = (used) => (100 * used) / wall(before, after);
  if (only.includes('busy')) {
    const cpu = cpuBetween(browser.name, before.cpu, after.cpu);
    const tasks = before.tasks
      ? { tasks: share(after.tasks.TaskDuration - before.tasks.TaskDuration), scripts: share(after.tasks.ScriptDuration - before.tasks.ScriptDuration) }
      : { tasks: browser.module.cannot.cdp ?? 'the driver does not tell it' };
    const values = { main: share(cpu.main), ...tasks, page: share(cpu.page), all: share(cpu.all), ...(cpu.gpu === null ? {} : { gpu: share(cpu.gpu) }) };
    figure('busy', `busy time of the page's main thread with 100 glyphs, over ${seconds} s`, 'at most 3 % of one core', browser.name, values, (span, last) =>
      [
        `${span('main', percent)} (its CPU time)`,
        typeof last.tasks === 'string' ? `its tasks' time not measured: ${last.tasks}` : `its tasks' time ${span('tasks', percent)} (scripts ${span('scripts', percent)})`,
        `the page's whole process ${span('page', percent)}`,
        ...('gpu' in last ? [`the GPU process ${span('gpu', percent)}`] : []),
        `all the browser's processes ${span('all', percent)}${browser.name === 'webkit' ? ' (its X server, which shows the window, among them)' : ''}`,
      ].join('; '),
    );
  }
  if (only.includes('cadence')) {
    if (intervals.length < 2) {
      errors.push(`${browser.name}: fewer than two pictures in ${seconds} s: the page did not tick`);
      return;
    }
    figure(
      'cadence',
      `tick cadence with 100 glyphs, the intervals over ${seconds} s`,
      'median at most 105 ms, p95 at most 120 ms',
      browser.name,
      { median: median(intervals), p95: quantile(intervals, 0.95), min: Math.min(...intervals), max: Math.max(...intervals), count: intervals.length },
      (span) => `median ${span('median', ms)}, p95 ${span('p95', ms)}; min ${span('min', ms)}, max ${span('max', ms)}; ${span('count', String)} intervals`,
    );
  }
}

const benches = { size, tick, paint, navigation, quietPage };
const order = [...new Set(only.map((name) => (name === 'busy' || name === 'cadence' ? 'quietPage' : name)))];
let status = 0;
const load = () => {
  const [one, five] = fs.readFileSync('/proc/loadavg', 'utf8').split(' ');
  return `load average ${one} (1 min), ${five} (5 min)`;
};
const loads = [`at the start: ${load()}`];
try {
  // One server for the page and the benchmark's own: /web/glimwax.html and /bench/bench.html.
  const server = await startServer({ '/web/': path.dirname(pagePath), '/bench/': benchFolder, '/floor/': path.join(sourceDir, 'bench/web') });
  for (let run = 1; run <= runs; run += 1) {
    for (const name of engines) {
      const browser = order.some((bench) => bench !== 'size') ? await launchEngine(name) : { name, engine: {} };
      for (const bench of order) {
        if (!smoke) process.stderr.write(`run ${run} of ${runs}, ${name}: ${bench === 'quietPage' ? 'busy and cadence' : bench} ...\n`);
        await benches[bench](browser, server);
      }
      await browser.close?.();
      loads.push(`after ${name}${runs > 1 ? ` in run ${run}` : ''}: ${load()}`);
    }
  }
} catch (error) {
  if (!signalled) console.error(`bench/web/run: ${error.stack ?? error}`);
  status = 1;
} finally {
  await endAll();
}
if (signalled) await new Promise(() => {});
if (runs > 1) console.log(`Each figure: the median of ${runs} runs, their lowest and highest in brackets where they differ.\n`);
console.log(`| what | target | ${engines.join(' | ')} |`);
console.log(`|---|---|${engines.map(() => '---|').join('')}`);
for (const row of rows.values()) console.log(`| ${row.what} | ${row.target} | ${engines.map((e) => cell(row, e)).join(' | ')} |`);
for (const line of details.values()) console.log(line);
console.log(`the machine: ${loads.join('; ')}`);
if (errors.length) {
  console.log(`errors in the pages:\n  ${errors.join('\n  ')}`);
  status = 1;
}
process.exit(status);
