// With a glyph in the world and no input, the page runs one chain of turns, a timer
// each tick: 10 a second. A hold let go (the About box, the menu bar) or a page hidden
// and shown while a turn is still due must not start a second chain beside it, which
// would tick as often and do the work twice (20 timers a second, then 40).
//
// With no glyph the page rests: no timer and no paint at all, until input sets a latch.
// The ticks still fall where they would have had it gone on ticking, each at the first
// millisecond it is due after the one before, so a glyph released into an empty world
// appears at the tick it would have.
import assert from 'node:assert/strict';

import { pageTest } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';

// The frame loop's tick interval, ms (world/tick_clock.h).
const tickInterval = 100;
const ticksPerSecond = 1000 / tickInterval;
const watchMs = 2000;
const period = tickInterval + 1;
const sleep = (ms) => new Promise((resolved) => setTimeout(resolved, ms));

// Each drawing on the page's canvas, noted by the time it began (the page's clock), and
// the times of the paints, each a fill of the whole canvas.
function notePaints() {
  const drawings = [];
  const paints = [];
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ['fillRect', 'fill', 'stroke', 'drawImage', 'putImageData']) {
    const real = proto[name];
    proto[name] = function (...args) {
      if (this.canvas.id === 'canvas') {
        const at = performance.now();
        drawings.push(at);
        if (name === 'fillRect' && args[2] >= this.canvas.width && args[3] >= this.canvas.height) paints.push(at);
      }
      return real.apply(this, args);
    };
  }
  Object.defineProperty(window, 'glimwaxPaints', { value: () => ({ drawings: drawings.slice(), paints: paints.slice(), now: performance.now() }) });
}

const paintLog = (glimwax) => glimwax.evaluate(() => window.glimwaxPaints());

// What the page asked for and drew over ms of its clock from now on.
async function watch(glimwax, ms) {
  const from = (await glimwax.timerLog()).now;
  const log = await glimwax.waitUntil(({ from, ms }) => {
    const timers = window.glimwaxTimers();
    return timers.now - from >= ms ? { timers, painted: window.glimwaxPaints() } : null;
  }, { from, ms }, `${ms} ms of the page's clock`, { timeout: ms + 10000 });
  const timers = log.timers.calls.filter((call) => call.at > from);
  const drawings = log.painted.drawings.filter((at) => at > from);
  return { timers, drawings, seconds: (log.timers.now - from) / 1000 };
}

const before = {
  'from its start': async () => {},
  'after the About box opened and closed within a tick': (glimwax) => glimwax.pressTogether(['Alt+Slash', 'Escape']),
  'after the menu bar taken and left within a tick': (glimwax) => glimwax.pressTogether(['Alt', 'Alt']),
  // In one script, so that the page is shown again before its turn comes (two scripts
  // sent together may run in either order in an engine that takes them in turn).
  'after the page hidden and shown within a tick': (glimwax) => glimwax.evaluate(() => {
    for (const hidden of [true, false]) {
      for (const [name, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
        Object.defineProperty(document, name, { configurable: true, get: () => value });
      }
      document.dispatchEvent(new Event('visibilitychange'));
    }
  }),
};

for (const [when, act] of Object.entries(before)) {
  pageTest(`${when}, the page with a glyph and no input asks for ${ticksPerSecond} turns a second, not twice as many`, { watchTimers: true }, async (glimwax, t) => {
    await glimwax.click(500, 300);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], { left: 480, top: 280, right: 521, bottom: 321 }) > 0, 'the glyph released by the click');
    // Three times over: each second chain would run on beside the first.
    for (let i = 0; i < 3; i += 1) await act(glimwax);
    const from = (await glimwax.timerLog()).now;
    const log = await glimwax.waitUntil(
      ({ from, watchMs }) => {
        const log = window.glimwaxTimers();
        return log.now - from >= watchMs ? log : null;
      },
      { from, watchMs },
      `${watchMs} ms of the page's clock`,
    );
    // The turns' timers, each asked for at most a tick ahead; the page's others (the
    // glyph count's settling, say) wait far longer.
    const calls = log.calls.filter((call) => call.at > from && call.at <= log.now);
    const turns = calls.filter((call) => call.name === 'setTimeout' && call.delay <= tickInterval + 1);
    const others = calls.filter((call) => !turns.includes(call)).map((call) => `${call.name} ${call.delay}`);
    const seconds = (log.now - from) / 1000;
    const perSecond = turns.length / seconds;
    t.diagnostic(`${turns.length} turns in ${seconds.toFixed(2)} s, and ${others.length} other timers`);
    assert.ok(turns.length > 0, `the page asked for no turn in ${seconds.toFixed(2)} s: it does not tick`);
    assert.ok(others.every((call) => call.startsWith('setTimeout ')), `the idle page asked for frames or intervals: ${others.join(', ')}`);
    // A turn that came a little early by the tick count is tried again: a call more now
    // and then, never twice as many.
    assert.ok(perSecond <= ticksPerSecond * 1.2, `${turns.length} turns asked for in ${seconds.toFixed(2)} s: ${perSecond.toFixed(1)} a second, not ${ticksPerSecond}: a second chain of turns`);
  });
}

// An empty world, from the page's start, and after its last glyph went: no timer of the
// frame loop, no frame asked for, nothing drawn. Space, Enter and a right click in an
// empty world each take one tick and then the page rests again.
const empty = {
  'from its start': async () => {},
  'after its one glyph was removed': async (glimwax) => {
    await glimwax.click(500, 300);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], { left: 480, top: 280, right: 521, bottom: 321 }) > 0, 'the glyph released by the click');
    await glimwax.rightClick(500, 300);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], { left: 480, top: 280, right: 521, bottom: 321 }) === 0, 'the glyph to go');
  },
  'after Space, Enter and a right click': async (glimwax) => {
    await glimwax.press('Space');
    await glimwax.press('Enter');
    await glimwax.rightClick(500, 300);
  },
};

for (const [when, act] of Object.entries(empty)) {
  pageTest(`with no glyph, ${when}, the page asks for no timer and paints nothing in 3 s`, { watchTimers: true, preloads: [notePaints] }, async (glimwax, t) => {
    await act(glimwax);
    // The tick that takes the last input, and its paint, come within a tick or two.
    await sleep(3 * period);
    const { timers, drawings, seconds } = await watch(glimwax, 3000);
    // The page's others wait a second or more (the glyph count's settling, the
    // crosshair), and come once after input.
    const turns = timers.filter((call) => call.name !== 'setTimeout' || call.delay <= period);
    t.diagnostic(`${turns.length} turns or frames and ${drawings.length} drawings in ${seconds.toFixed(2)} s`);
    assert.deepEqual(turns.map((call) => `${call.name} ${call.delay}`), [], `with no glyph the page asked for turns or frames in ${seconds.toFixed(2)} s`);
    assert.equal(drawings.length, 0, `with no glyph the page drew on its canvas ${drawings.length} times in ${seconds.toFixed(2)} s`);
  });
}

// The empty world's ticks would have fallen at the last tick's time and every period
// after: a click wakes the page for the first of them after it, neither at once nor later
// (a tick counted from the click, or a tick late). The last tick is the one that removed
// the glyph: the turn of the frame loop whose paint the test notes, at the time the turn
// began (its paint may come some milliseconds later, after the page's layout). The click is aimed at three quarters of the way
// between two of those ticks, where each of those faults is a quarter of a tick or more
// off; one that lands elsewhere, as the driver's delay takes it, is tried again, aimed
// earlier by as much.
pageTest('a glyph released into an empty world appears at the tick the world\'s ticks would have fallen on', { watchTimers: true, preloads: [notePaints], timeout: 180000 }, async (glimwax, t) => {
  const box = { left: 480, top: 280, right: 521, bottom: 321 };
  const shown = () => glimwax.waitForPicture((p) => p.countOther([255, 255, 255], box) > 0, 'the glyph released by the click');
  await glimwax.click(500, 300);
  await shown();
  let lead = 0;
  for (let attempt = 1; ; attempt += 1) {
    await glimwax.rightClick(500, 300);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], box) === 0, 'the glyph to go');
    await sleep(2 * period);
    const painted = (await paintLog(glimwax)).paints.at(-1);
    const { mousedowns, runs } = await glimwax.timerLog();
    const turn = runs.filter((run) => run.name === 'setTimeout' && run.at <= painted).at(-1);
    assert.ok(turn && painted - turn.at < period, `no turn of the frame loop before the paint at ${painted.toFixed(1)} ms that removed the glyph`);
    const removed = turn.at;
    // Some time later, three quarters of the way to the next of the ticks that would
    // have been, less the driver's delay seen so far.
    await glimwax.evaluate(({ removed, period, wait, lead }) => new Promise((resolved) => {
      const now = performance.now();
      let aim = removed + Math.ceil((now + wait - removed) / period) * period + 0.75 * period - lead;
      while (aim < now) aim += period;
      setTimeout(resolved, aim - now);
    }), { removed, period, wait: 500 + attempt * 137, lead });
    const aimedAt = (await glimwax.timerLog()).now;
    await glimwax.click(500, 300);
    await shown();
    const log = await glimwax.timerLog();
    const clicked = log.mousedowns[mousedowns.length];
    const appeared = (await paintLog(glimwax)).paints.find((at) => at > clicked);
    // The tick's time is the clock's whole millisecond when the turn ran, at most a
    // millisecond before the paint noted; a timer comes a little late.
    const ticks = (clicked - Math.floor(removed)) / period;
    const due = Math.floor(removed) + Math.ceil(ticks) * period;
    const off = appeared - due;
    const phase = ticks - Math.floor(ticks);
    t.diagnostic(`removed at ${removed.toFixed(1)} ms (painted at ${painted.toFixed(1)}), clicked at ${clicked.toFixed(1)} (${ticks.toFixed(2)} ticks later), painted at ${appeared.toFixed(1)}: ${off.toFixed(1)} ms after the tick due at ${due}`);
    if ((phase < 0.5 || phase > 0.92) && attempt < 6) {
      lead = (lead + clicked - aimedAt) % period;
      continue;
    }
    assert.ok(phase >= 0.5 && phase <= 0.92, `the click never came between half and nine tenths of the way between two ticks in ${attempt} tries (the last at ${phase.toFixed(2)})`);
    // On time is the tick's time plus a timer's lateness, which a loaded machine makes
    // tens of milliseconds; a tick counted from the click comes at least half a tick late
    // (the click is past half way), one a tick late a whole tick, and one at the click
    // before the tick due.
    assert.ok(off >= -2 && off < 0.45 * period, `the glyph clicked at ${clicked.toFixed(1)} ms appeared at ${appeared.toFixed(1)} ms, ${off.toFixed(1)} ms from the tick due at ${due} (the last tick at ${removed.toFixed(1)} and every ${period} ms after): ${off < 0 ? 'before it' : 'late'}`);
    break;
  }
});
