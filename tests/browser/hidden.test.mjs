// A hidden tab is a minimised window. Windows goes on ticking a minimised window unseen,
// so once the page is shown again its world is where the time since puts it, painted
// once, and the fans go on at their steady two steps a second: none of them makes up a
// hidden spell one step a tick.
import assert from 'node:assert/strict';

import { notePaints } from './support/paints.mjs';
import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { pageTest } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';
import { around } from './support/pixels.mjs';

const hiddenMs = 20000;
const windowMs = 3000;
// Two steps a second: six in a window, one more or fewer as the window's ends fall, and
// one more either way for a busy machine's late ticks and pictures.
const steadySteps = (2 * windowMs) / 1000;
const leeway = 2;

// A fan at rest, whose picture changes only when it steps, and a glyph that moves to the
// right far below it, so that in the time of the test it never crosses the fan.
const fanAt = { x: 200, y: 200 };
const moverAt = { x: 100, y: 480 };
const seed = findSeed((w) => {
  const fan = w.release(fanAt.x, fanAt.y);
  const mover = w.release(moverAt.x, moverAt.y);
  return (
    fan.kind === 'Brimto' && fan.speed === 0 && distinct(fan.rays) && distinct(fan.fill, [fan.rays]) &&
    mover.speed >= 15 && mover.speed <= 30 && mover.heading >= 85 && mover.heading <= 95 &&
    distinct(mover.fill, [fan.fill, fan.rays])
  );
});

// The fan's steps in the next ms: each change of its picture is one, as nothing else
// draws there. Its pictures are compared for ms from the first, and once at least.
async function fanSteps(glimwax, ms) {
  const box = around(fanAt.x, fanAt.y, 125);
  let previous = await glimwax.picture(box);
  let steps = 0;
  let pictures = 0;
  const until = Date.now() + ms;
  do {
    const picture = await glimwax.picture(box);
    pictures += 1;
    if (!picture.equals(previous)) steps += 1;
    previous = picture;
  } while (Date.now() < until);
  return { steps, pictures };
}

// The shorter way from a to b on a ring of size length.
const ringDistance = (a, b, length) => {
  const d = (((b - a) % length) + length) % length;
  return Math.min(d, length - d);
};

pageTest('after a hidden spell of 20 s the page paints once, the fans turn at their steady pace and the glyphs are where the time puts them', { seed, timeout: 180000, preloads: [notePaints] }, async (glimwax) => {
  const world = new ExpectedWorld(seed);
  const fan = world.release(fanAt.x, fanAt.y);
  const mover = world.release(moverAt.x, moverAt.y);
  await glimwax.click(fanAt.x, fanAt.y);
  await waitForGlyph(glimwax, fan.fill, fanAt.x, fanAt.y);
  await glimwax.click(moverAt.x, moverAt.y);
  await waitForGlyph(glimwax, mover.fill, moverAt.x, moverAt.y);

  const before = await fanSteps(glimwax, windowMs);
  const hiddenFrom = { at: (await glimwax.picture()).locate(mover.fill), time: Date.now() };
  assert.equal(await glimwax.setPageHidden(true), 0, 'the page painted as it was hidden');
  await new Promise((resolved) => setTimeout(resolved, hiddenMs));
  // The ticks that fell due meanwhile are made up unseen, as in a minimised window, and
  // then the world is painted once.
  const paints = await glimwax.setPageHidden(false);

  // Where the mover is once the page shows it again, against where its speed puts it.
  const shown = await glimwax.waitForPicture((p) => {
    const at = p.locate(mover.fill);
    return at && Math.hypot(at.x - hiddenFrom.at.x, at.y - hiddenFrom.at.y) > 20 ? { at, time: Date.now(), width: p.canvasWidth, height: p.canvasHeight } : null;
  }, 'the moving glyph shown away from where the tab was hidden');
  const after = [await fanSteps(glimwax, windowMs), await fanSteps(glimwax, windowMs)];
  const says = ({ steps, pictures }) => `${steps} (in ${pictures} pictures)`;
  console.log(`fan steps in ${windowMs / 1000} s windows: ${says(before)} before a hidden spell of ${hiddenMs / 1000} s, ${after.map(says).join(' and ')} after it; ${paints} paint(s) as it was shown`);
  assert.equal(paints, 1, `the page painted ${paints} times as it was shown again after ${hiddenMs / 1000} s hidden, not once: it painted the ticks it made up`);

  const seconds = (shown.time - hiddenFrom.time) / 1000;
  const expected = { x: hiddenFrom.at.x + mover.velocity.x * seconds, y: hiddenFrom.at.y + mover.velocity.y * seconds };
  // A picture is of the last tick, up to a tick behind the moment it was taken.
  const slack = mover.speed * 0.25 + 4;
  const off = Math.hypot(ringDistance(expected.x, shown.at.x, shown.width), ringDistance(expected.y, shown.at.y, shown.height));
  assert.ok(off <= slack, `${seconds.toFixed(1)} s after the tab was hidden the glyph is at (${shown.at.x}, ${shown.at.y}), ${off.toFixed(1)} px from the (${expected.x.toFixed(1)}, ${expected.y.toFixed(1)}) its speed puts it at`);

  assert.ok(Math.abs(before.steps - steadySteps) <= leeway, `the fan took ${says(before)} steps in ${windowMs} ms before the tab was hidden, not its steady ${steadySteps} (±${leeway})`);
  for (const [i, seen] of after.entries()) {
    assert.ok(Math.abs(seen.steps - steadySteps) <= leeway, `the fan took ${says(seen)} steps in the ${['first', 'second'][i]} ${windowMs} ms after the tab was shown again, not its steady ${steadySteps} (±${leeway}): it made up the hidden time a step a tick`);
  }
});
