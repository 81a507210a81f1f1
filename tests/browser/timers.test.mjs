// Idle, the page runs one chain of turns, a timer each tick: 10 a second. A hold let go
// (the About box, the menu bar) or a page hidden and shown while a turn is still due
// must not start a second chain beside it, which would tick as often and do the work
// twice (20 timers a second, then 40).
import assert from 'node:assert/strict';

import { pageTest } from './support/glimwax.mjs';

// The frame loop's tick interval, ms (world/tick_clock.h).
const tickInterval = 100;
const ticksPerSecond = 1000 / tickInterval;
const watchMs = 2000;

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
  pageTest(`${when}, the idle page asks for ${ticksPerSecond} turns a second, not twice as many`, { watchTimers: true }, async (glimwax, t) => {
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
