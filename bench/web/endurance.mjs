// The page in headless Chromium for minutes: a full world and random input every few
// seconds, a row of figures every few seconds, then the tick cadence and the console's
// errors. Run by bench/web/endurance, which builds the page first:
//
//     bench/web/endurance [--minutes N] [--every SECONDS] [--seed N]
//
// The world is filled to 100 glyphs with left clicks, each in a tick of its own. Then,
// every 2 to 4 seconds, one of: Space; Enter; a right click and, a tick later, a left
// click (the world stays full); a new window size; the tab hidden for 2 to 5 seconds.
// Headless Chromium shows every tab, so a hidden tab is made as a browser makes one: the
// page is told it is hidden (its visibilitychange, with document.hidden true) and then
// frozen by the DevTools protocol (Page.setWebLifecycleState), so no timer of it runs;
// then woken and told it is shown.
//
// A row: the time, the JS heap (used and total), the wasm memory, the DOM's nodes and
// the event listeners (the DevTools protocol's performance metrics), and the share of
// the time since the row before that the page's main thread was busy (TaskDuration).
// At the end, 20 seconds without input: the intervals between the program's pictures
// (when each paint filled the canvas); then the JS heap after a collection at the start
// and at the end (also without the soak's own note of the paint times, which lives in
// the page's heap), and every console error and uncaught exception (none allowed).
//
// Nothing about the figures is asserted; the exit status is 1 if the page logged an
// error, threw, crashed or stopped painting. The browser and the server end with it on
// every path, Ctrl-C and kill included.
import {
  endAll,
  endOnSignals,
  fillWorld,
  generator,
  launch,
  median,
  metrics,
  mib,
  notePaints,
  pagePath,
  paintIntervals,
  quantile,
  requireFile,
  serve,
  sleep,
  waitForStart,
} from './chromium.mjs';
import path from 'node:path';

function options() {
  const given = { minutes: 10, every: 10, seed: Date.now() % 1000000000 };
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i].replace(/^--/, '');
    const value = Number(args[i + 1]);
    if (!(name in given) || !Number.isFinite(value) || value <= 0) {
      console.error('usage: bench/web/endurance [--minutes N] [--every SECONDS] [--seed N]');
      process.exit(2);
    }
    given[name] = value;
  }
  return given;
}

const { minutes, every, seed } = options();
requireFile(pagePath, 'build the web preset first (cmake --build --preset web)');

const viewport = { width: 1000, height: 620 };  // the Windows client area and the menu bar
const quietSeconds = 20;
const errors = [];
const rows = [];
const inputs = {};
let heapAtStart = null;

const row = (r) =>
  `| ${r.time} s | ${mib(r.heapUsed)} | ${mib(r.heapTotal)} | ${mib(r.wasm)} | ${r.nodes} | ${r.listeners} | ${r.busy} |`;

function printInputs() {
  const list = Object.entries(inputs).map(([what, count]) => `${count} ${what}`).join(', ');
  console.log(`inputs: ${list || 'none'} (seed ${seed})`);
}

endOnSignals(async () => {
  console.log(`stopped after ${rows.length} rows`);
  printInputs();
  if (errors.length) console.log(`console errors and exceptions:\n  ${errors.join('\n  ')}`);
});

let status = 0;
try {
  const origin = await serve(path.dirname(pagePath));
  const browser = await launch();
  const context = await browser.newContext({ viewport });
  await context.addInitScript(notePaints);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`uncaught: ${error.message}`));
  page.on('crash', () => errors.push('the page crashed'));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });

  await page.goto(`${origin}/${path.basename(pagePath)}`);
  await waitForStart(page);
  console.log(`== soak of ${minutes} min, the page in headless Chromium, seed ${seed}`);
  console.log('filling the world: 100 left clicks, one a tick');
  await fillWorld(page, 100);
  await cdp.send('HeapProfiler.collectGarbage');
  heapAtStart = (await metrics(cdp)).JSHeapUsedSize;

  const random = generator(seed);
  const canvasPoint = async () => {
    const box = await page.locator('#canvas').boundingBox();
    return { x: box.x + random.between(1, box.width - 1), y: box.y + random.between(1, box.height - 1) };
  };
  const setHidden = (hidden) =>
    page.evaluate((on) => {
      for (const [name, value] of [['hidden', true], ['visibilityState', 'hidden']]) {
        if (on) Object.defineProperty(document, name, { configurable: true, get: () => value });
        else delete document[name];
      }
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  const actions = [
    [0.25, 'Space', () => page.keyboard.press('Space')],
    [0.25, 'Enter', () => page.keyboard.press('Enter')],
    [
      0.3,
      'right click then left click',
      async () => {
        const at = await canvasPoint();
        await page.mouse.click(at.x, at.y, { button: 'right' });
        await sleep(110);
        const next = await canvasPoint();
        await page.mouse.click(next.x, next.y);
      },
    ],
    [
      0.1,
      'new window size',
      () => page.setViewportSize({ width: Math.round(random.between(480, 1400)), height: Math.round(random.between(320, 900)) }),
    ],
    [
      0.1,
      'hidden tab',
      async () => {
        await setHidden(true);
        await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
        await sleep(random.between(2000, 5000));
        await cdp.send('Page.setWebLifecycleState', { state: 'active' });
        await setHidden(false);
      },
    ],
  ];
  const act = async () => {
    let pick = random();
    for (const [weight, what, action] of actions) {
      pick -= weight;
      if (pick < 0 || what === actions.at(-1)[1]) {
        await action();
        inputs[what] = (inputs[what] ?? 0) + 1;
        return;
      }
    }
  };

  console.log('| time | JS heap used | JS heap total | wasm memory | DOM nodes | event listeners | main thread busy |');
  console.log('|---|---|---|---|---|---|---|');
  const start = Date.now();
  const end = start + minutes * 60000;
  let last = { wall: start, task: (await metrics(cdp)).TaskDuration };
  let nextRow = start;
  let nextInput = start + random.between(2000, 4000);
  for (;;) {
    const now = Date.now();
    if (now >= nextRow) {
      const m = await metrics(cdp);
      const wall = Date.now();
      const busy = rows.length ? `${((100 * (m.TaskDuration - last.task) * 1000) / (wall - last.wall)).toFixed(1)} %` : '';
      last = { wall, task: m.TaskDuration };
      const r = {
        time: Math.round((wall - start) / 1000),
        heapUsed: m.JSHeapUsedSize,
        heapTotal: m.JSHeapTotalSize,
        wasm: await page.evaluate(() => wasmMemory.buffer.byteLength),
        nodes: m.Nodes,
        listeners: m.JSEventListeners,
        busy,
      };
      rows.push(r);
      console.log(row(r));
      while (nextRow <= Date.now()) nextRow += every * 1000;
      if (nextRow > end + 500) break;
      continue;
    }
    if (now >= nextInput && now < end - 3000) {
      await act();
      nextInput = Date.now() + random.between(2000, 4000);
      continue;
    }
    await sleep(Math.max(1, Math.min(nextRow, nextInput) - Date.now()));
  }
  printInputs();

  // The cadence: quiet, at the window size the Windows program starts with.
  await page.setViewportSize(viewport);
  const quietFrom = await page.evaluate(() => performance.now() + 1000);
  await sleep((quietSeconds + 1) * 1000);
  const intervals = await paintIntervals(page, quietFrom);
  const ms = (v) => `${v.toFixed(1)} ms`;
  await cdp.send('HeapProfiler.collectGarbage');
  const heapAtEnd = (await metrics(cdp)).JSHeapUsedSize;
  // The soak's own note of every paint lives in the page's heap too: without it.
  const noted = await page.evaluate(() => {
    const count = window.paintTimes.length;
    window.paintTimes = [];
    return count;
  });
  await cdp.send('HeapProfiler.collectGarbage');
  const heapWithout = (await metrics(cdp)).JSHeapUsedSize;
  console.log('| at the end | |');
  console.log('|---|---|');
  if (intervals.length) {
    console.log(
      `| tick cadence, ${intervals.length} intervals over ${quietSeconds} s | min ${ms(Math.min(...intervals))}, median ${ms(median(intervals))}, ` +
        `p95 ${ms(quantile(intervals, 0.95))}, max ${ms(Math.max(...intervals))} |`,
    );
  } else {
    errors.push(`no picture in the last ${quietSeconds} s: the page stopped ticking`);
  }
  console.log(
    `| JS heap after a collection | ${mib(heapAtStart)} with the world filled, ${mib(heapAtEnd)} at the end, ` +
      `${mib(heapWithout)} without the soak's own note of ${noted} paint times |`,
  );
  console.log(`| console errors and uncaught exceptions | ${errors.length} |`);
  if (errors.length) {
    console.log(`  ${errors.join('\n  ')}`);
    status = 1;
  }
} catch (error) {
  console.error(`soak: ${error.stack ?? error}`);
  status = 1;
} finally {
  await endAll();
}
process.exit(status);
