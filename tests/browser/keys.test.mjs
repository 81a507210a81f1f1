// The keyboard: the canvas has the focus from load; Space turns every glyph round, Enter
// sends each off on the heading the generator draws at its old speed; a held key is one
// latch a tick; other keys, and Enter with Alt, set none. Motion is judged by where a
// glyph's fill goes between pictures; latches that draw (Enter) are counted by the colour
// of the next glyph released, which tells how many draws came before it.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { pageTest } from './support/glimwax.mjs';
import { angleBetween, follow, followAll, motionOf, waitForGlyph } from './support/glyphs.mjs';
import { around, white } from './support/pixels.mjs';

// Glyphs move between ticks; a picture at any moment is up to a tick (and what a busy
// machine adds) behind, so a speed measured over a second is good to a quarter second.
// The time is the page's, when it read each picture (follow), not when the picture
// reached the test, which on a busy machine lags by more at one end than the other.
function expectMotion(samples, speed, heading, what) {
  const motion = motionOf(samples);
  const expected = (speed * motion.ms) / 1000;
  assert.ok(Math.abs(motion.distance - expected) <= speed * 0.25 + 3, `${what}: moved ${motion.distance.toFixed(1)} px in ${Math.round(motion.ms)} ms at ${speed} px/s, not ${expected.toFixed(1)}`);
  assert.ok(angleBetween(motion.heading, heading) <= 10, `${what}: heading ${motion.heading.toFixed(1)}, not ${heading}`);
  return motion;
}

const fast = (g) => g.speed >= 30 && distinct(g.fill);

// Space as a browser reports it, and by what the key is and where it sits alone, with no
// virtual-key code (what browsers keep for old pages).
const spaces = [
  { what: 'Space', press: (glimwax) => glimwax.press('Space') },
  { what: 'Space with no key code', press: (glimwax) => glimwax.pressAs({ key: ' ', code: 'Space' }) },
];

for (const { what, press } of spaces) {
  pageTest(`the canvas has the focus from load; ${what} turns the glyphs round and scrolls nothing`, { seed: findSeed((w) => fast(w.release(0, 0))) }, async (glimwax) => {
    assert.equal(await glimwax.focused(), 'canvas', 'the canvas does not have the focus');
    const world = new ExpectedWorld(glimwax.seed);
    const glyph = world.release(500, 320);
    await glimwax.evaluate(() => {
      window.keysLetThrough = [];
      window.addEventListener('keydown', (event) => event.defaultPrevented || window.keysLetThrough.push(event.key));
    });
    await glimwax.click(500, 320);
    const start = await waitForGlyph(glimwax, glyph.fill, 500, 320);
    const before = expectMotion(await follow(glimwax, glyph.fill, 1200, start), glyph.speed, glyph.heading, 'before Space');

    await press(glimwax);
    await glimwax.waitForChanges(2);
    const after = expectMotion(await follow(glimwax, glyph.fill, 1200), glyph.speed, (glyph.heading + 180) % 360, `after ${what}`);
    assert.ok(angleBetween(before.heading, after.heading) >= 170, `not turned round: ${before.heading} then ${after.heading}`);

    const scrolled = await glimwax.evaluate(() => [window.scrollX, window.scrollY, document.scrollingElement.scrollTop, window.keysLetThrough]);
    assert.deepEqual(scrolled, [0, 0, 0, []], `${what} scrolled the page, or reached the browser`);
  });
}

// Two glyphs, and a seed whose scatter sends each well away from its old heading.
const scatterSeed = findSeed((w) => {
  const [a, b] = [w.release(0, 0), w.release(0, 0)];
  if (!fast(a) || !fast(b) || !distinct(b.fill, [a.fill])) return false;
  const old = [a.heading, b.heading];
  w.scatter();
  return w.glyphs.every((g, i) => angleBetween(g.heading, old[i]) >= 60 && angleBetween(g.heading, old[i]) <= 150);
});

pageTest('Enter sends every glyph off on its drawn heading at the speed it had', { seed: scatterSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const glyphs = [world.release(350, 250), world.release(700, 400)];
  for (const glyph of glyphs) {
    await glimwax.click(glyph.x, glyph.y);
    await waitForGlyph(glimwax, glyph.fill, glyph.x, glyph.y, 40);
  }
  const fills = glyphs.map((g) => g.fill);
  const before = await followAll(glimwax, fills, 1200);
  glyphs.forEach((glyph, i) => expectMotion(before[i], glyph.speed, glyph.heading, `glyph ${i + 1} before Enter`));

  world.scatter();
  await glimwax.press('Enter');
  await glimwax.waitForChanges(2);
  const after = await followAll(glimwax, fills, 1200);
  world.glyphs.forEach((glyph, i) => expectMotion(after[i], glyph.speed, glyph.heading, `glyph ${i + 1} after Enter`));
});

// How many scatters a key's presses made: the glyph released afterwards has the colour of
// the release drawn after that many scatter draws (one glyph: one draw a scatter).
async function scattersCounted(glimwax, world, press, most = 10) {
  const candidates = [];
  for (let scatters = 0; scatters <= most; scatters += 1) {
    const copy = new ExpectedWorld(0);
    copy.generator.state = world.generator.state;
    copy.glyphs = world.glyphs.map((g) => ({ ...g }));
    for (let i = 0; i < scatters; i += 1) copy.scatter();
    candidates.push(copy.peekRelease().fill);
  }
  await press();
  await glimwax.waitForChanges(3);
  await glimwax.click(800, 150);
  const box = around(800, 150, 25);
  return glimwax.waitForPicture((p) => {
    const found = candidates.findIndex((fill) => p.locate(fill, box));
    return found < 0 ? null : { scatters: found };
  }, 'the glyph released after the key', { box });
}

// Candidates apart for up to ten scatters, and a first glyph that moves (its ticks show).
const countingSeed = findSeed((w) => {
  const first = w.release(0, 0);
  if (!fast(first)) return false;
  const fills = [first.fill];
  for (let i = 0; i <= 10; i += 1) {
    const next = w.peekRelease().fill;
    if (!distinct(next, fills)) return false;
    fills.push(next);
    w.scatter();
  }
  return true;
});

// A held key repeats faster than the world ticks; sent together, a press and its repeats
// fall within one tick, or two should a tick come among them.
pageTest('a held Enter with its repeats scatters once a tick, not once a repeat', { seed: countingSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const glyph = world.release(400, 300);
  await glimwax.click(400, 300);
  await waitForGlyph(glimwax, glyph.fill, 400, 300);
  const { scatters } = await scattersCounted(glimwax, world, () => glimwax.holdKey('Enter', 8));
  assert.ok(scatters === 1 || scatters === 2, `nine keydowns made ${scatters} scatters`);
});

// Space held with its repeats: one latch a tick as well, so two or four keydowns turn the
// glyphs round as surely as one. Sent together, the keydowns fall within one tick unless
// a turn of the page's frame loop comes among them, which the page's timers tell; a tick
// among them would turn the glyph twice, so the keys then go again, from where the glyph
// is heading by then.
const spaceSeed = findSeed((w) => fast(w.release(0, 0)));
for (const repeats of [1, 3]) {
  pageTest(`a held Space with ${repeats} repeat${repeats === 1 ? '' : 's'} turns the glyphs round once`, { seed: spaceSeed, watchTimers: true }, async (glimwax) => {
    const glyph = new ExpectedWorld(glimwax.seed).release(500, 320);
    await glimwax.click(500, 320);
    const start = await waitForGlyph(glimwax, glyph.fill, 500, 320);
    expectMotion(await follow(glimwax, glyph.fill, 1000, start), glyph.speed, glyph.heading, 'before Space');
    let heading = glyph.heading;
    for (let attempt = 1; ; attempt += 1) {
      // Right after a tick, the next one is furthest off.
      await glimwax.waitForChanges(1, { box: around(500, 320, 150) });
      const before = await glimwax.timerLog();
      await glimwax.holdKey('Space', repeats);
      const log = await glimwax.timerLog();
      const keydowns = log.keydowns.slice(before.keydowns.length);
      assert.equal(keydowns.length, repeats + 1, 'the page did not see every keydown');
      const among = log.runs.filter((run) => run.at > keydowns[0] && run.at < keydowns.at(-1)).length;
      await glimwax.waitForChanges(2);
      const samples = await follow(glimwax, glyph.fill, 1000);
      if (among === 0) {
        expectMotion(samples, glyph.speed, (heading + 180) % 360, `after ${repeats + 1} keydowns of Space`);
        break;
      }
      assert.ok(attempt < 4, `a turn of the frame loop came among the keydowns in each of ${attempt} tries`);
      heading = Math.round(motionOf(samples).heading);
    }
  });
}

// A key counts when it goes down, as on Windows: Enter still held scatters at the next
// tick, before it is let go.
pageTest('Enter held down scatters at the next tick, before it is let go', { seed: countingSeed }, async (glimwax) => {
  const world = new ExpectedWorld(glimwax.seed);
  const glyph = world.release(400, 300);
  await glimwax.click(400, 300);
  await waitForGlyph(glimwax, glyph.fill, 400, 300);
  const { scatters } = await scattersCounted(glimwax, world, () => glimwax.keyDown('Enter'));
  await glimwax.keyUp('Enter');
  assert.equal(scatters, 1, `Enter held down made ${scatters} scatters before it was let go`);
});

const keys = [
  { keys: ['a', 'Escape', 'ArrowUp', 'Digit1', 'Backspace'], scatters: 0, what: 'other keys' },
  { keys: ['Alt+Enter'], scatters: 0, what: 'Enter with Alt, a system key' },
  { keys: ['Shift+Enter'], scatters: 1, what: 'Enter with Shift' },
  // With Control or Meta (Cmd) a key is the browser's, Enter too.
  { keys: ['Control+Enter', 'Meta+Enter'], scatters: 0, what: 'Enter with Control or Meta' },
  { keys: ['Enter'], scatters: 1, what: 'Enter' },
  { keys: ['NumpadEnter'], scatters: 1, what: 'the keypad\'s Enter' },
  // Known by what the key is, not by the virtual-key code browsers keep for old pages.
  { keys: [{ key: 'Enter', code: 'NumpadEnter' }], scatters: 1, what: 'the keypad\'s Enter with no key code' },
  { keys: [{ key: 'Enter', code: 'Enter' }], scatters: 1, what: 'Enter with no key code' },
  { keys: [{ key: 'a', code: 'KeyA', keyCode: 13 }], scatters: 0, what: 'a key that only says 13 in its key code' },
];
const named = (key) => (typeof key === 'string' ? key : `${key.key} at ${key.code}`);

for (const { keys: presses, scatters, what } of keys) {
  pageTest(`${what} (${presses.map(named).join(', ')}): ${scatters} scatter${scatters === 1 ? '' : 's'}`, { seed: countingSeed }, async (glimwax) => {
    const world = new ExpectedWorld(glimwax.seed);
    const glyph = world.release(400, 300);
    await glimwax.click(400, 300);
    await waitForGlyph(glimwax, glyph.fill, 400, 300);
    const counted = await scattersCounted(glimwax, world, async () => {
      for (const key of presses) await (typeof key === 'string' ? glimwax.press(key) : glimwax.pressAs(key));
    });
    assert.equal(counted.scatters, scatters);
    assert.equal(await glimwax.focused(), 'canvas', 'the keys took the focus off the canvas');
  });
}

// The browser's own keys reach it untouched and change nothing in the world: zoom with
// Control or a Mac's Cmd (-, =, + and 0, the keypad's + and -), select and copy, and
// Insert and Delete with Shift or Control (paste, copy, cut). Each case ends on the key
// that zooms back, where a browser zoomed. A glyph moves far from the crosshair's point
// (the canvas's centre) so that the page's frame loop turns; after three turns the world
// has acted on any latch: the glyph is there, none at the crosshair, and the next click
// draws the glyph drawn next, so that the keys drew nothing.
const browserSeed = findSeed((w) => {
  const [first, next] = [w.release(0, 0), w.release(0, 0)];
  return fast(first) && distinct(next.fill, [first.fill]);
});
const browserKeys = [
  { keys: ['Control+Minus', 'Control+Digit0'], what: 'zoom out with Control' },
  { keys: ['Control+Shift+Equal', 'Control+Equal', 'Control+Digit0'], what: 'zoom in with Control, by + and by =' },
  { keys: ['Control+NumpadAdd', 'Control+NumpadSubtract', 'Control+Digit0'], what: 'zoom with Control and the keypad\'s + and -' },
  { keys: ['Meta+Minus', 'Meta+Shift+Equal', 'Meta+Digit0'], what: 'zoom with Meta, a Mac\'s Cmd' },
  { keys: ['Shift+Insert', 'Control+Insert', 'Shift+Delete', 'Control+Delete'], what: 'paste, copy and cut by Insert and Delete' },
  { keys: ['Control+a', 'Control+c', 'Meta+a', 'Meta+c', 'Control+ArrowRight'], what: 'select and copy' },
];

for (const { keys: presses, what } of browserKeys) {
  pageTest(`${what} (${presses.join(', ')}): the browser's, and nothing in the world changes`, { seed: browserSeed, watchTimers: true }, async (glimwax) => {
    const world = new ExpectedWorld(glimwax.seed);
    const glyph = world.release(150, 150);
    const next = world.peekRelease();
    await glimwax.evaluate(() => {
      window.keysKept = [];
      window.addEventListener('keydown', (event) => event.defaultPrevented && window.keysKept.push(event.key));
    });
    await glimwax.click(150, 150);
    await waitForGlyph(glimwax, glyph.fill, 150, 150);
    for (const key of presses) await glimwax.press(key);
    for (let turn = 0; turn < 3; turn += 1) await glimwax.afterTimerRun();

    const box = await glimwax.canvasBox();
    const [x, y] = [Math.floor(box.width / 2), Math.floor(box.height / 2)];
    const picture = await glimwax.picture();
    assert.ok(picture.locate(glyph.fill), `${presses.join(', ')} removed the glyph`);
    assert.equal(picture.countOther(white, around(x, y, 30)), 0, `${presses.join(', ')} released a glyph at the crosshair`);
    assert.deepEqual(await glimwax.evaluate(() => window.keysKept), [], 'keys kept from the browser');
    assert.equal(await glimwax.crosshair(), null, 'the crosshair shows');
    await glimwax.click(700, 450);
    await waitForGlyph(glimwax, next.fill, 700, 450, 25, 'the glyph drawn next at the click after the keys: the keys drew nothing');
  });
}
