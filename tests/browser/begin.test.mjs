// The line a visitor who has not yet begun sees: how to begin and where the rest is told,
// over the canvas but no part of its picture, taking no input and no focus; it goes at
// the first glyph released, by a click, a tap or the keyboard's crosshair, and not
// before; the page stores nothing, so a reload shows it again.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, sourceDir } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';
import { white } from './support/pixels.mjs';
import { pageLines, readResources } from './support/resources.mjs';

const line = '#first-time';
const lines = pageLines(readResources(sourceDir));
const seed = findSeed((w) => {
  const [first, second] = [w.release(0, 0), w.release(0, 0)];
  return first.speed === 0 && second.speed === 0 && distinct(first.fill) && distinct(second.fill, [first.fill]);
});

// The line's middle, in canvas CSS px: the point a person aiming at it would hit.
async function middleOf(glimwax) {
  const [shown, canvas] = [await glimwax.boxOf(line), await glimwax.canvasBox()];
  return [Math.floor(shown.x + shown.width / 2 - canvas.x), Math.floor(shown.y + shown.height / 2 - canvas.y)];
}

// Each way to begin, releasing the seed's first glyph where it says.
const beginnings = [
  { by: 'a click on the line itself', begin: async (glimwax) => {
    const [x, y] = await middleOf(glimwax);
    await glimwax.click(x, y);
    return [x, y];
  } },
  { by: 'a tap on the line itself', hasTouch: true, begin: async (glimwax) => {
    const [x, y] = await middleOf(glimwax);
    await glimwax.tap(x, y);
    return [x, y];
  } },
  { by: 'Insert at the crosshair', begin: async (glimwax) => {
    const canvas = await glimwax.canvasBox();
    await glimwax.press('Insert');
    return [Math.floor(Math.floor(canvas.width) / 2), Math.floor(Math.floor(canvas.height) / 2)];
  } },
];

for (const { by, hasTouch, begin } of beginnings) {
  pageTest(`the line on how to begin shows until ${by} releases the first glyph, and never in the picture`, { seed, hasTouch, watchTimers: true }, async (glimwax) => {
    assert.equal((await glimwax.textOf(line)).trim(), lines.firstTime);
    assert.ok(await glimwax.isShown(line), 'no line on how to begin at load');
    const [shown, canvas] = [await glimwax.boxOf(line), await glimwax.canvasBox()];
    assert.ok(shown.y >= canvas.y && shown.y + shown.height <= canvas.y + canvas.height, `the line (${shown.y} to ${shown.y + shown.height}) is not over the canvas (${canvas.y} to ${canvas.y + canvas.height})`);
    const untouched = await glimwax.evaluate((selector) => {
      const element = document.querySelector(selector);
      element.focus();
      return { focused: document.activeElement === element, pointer: getComputedStyle(element).pointerEvents };
    }, line);
    assert.deepEqual(untouched, { focused: false, pointer: 'none' }, 'the line takes input');
    assert.equal((await glimwax.picture()).countOther(white), 0, 'the line is in the canvas\'s picture');
    await glimwax.evaluate((selector) => document.querySelector(selector).focus(), ids.canvas);

    // Neither the About box, Space nor a right click is a beginning. The world acts on
    // the right click's latch at the next tick, which comes before the first release: an
    // empty world then rests, and the page has no timer left.
    await glimwax.press('Alt+Slash');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
    await glimwax.press('Escape');
    await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
    await glimwax.press('Space');
    await glimwax.rightClick(100, 100);
    await glimwax.waitForNoTimers('the world to act on the right click and rest');
    assert.ok(await glimwax.isShown(line), 'the line went before a glyph was released');

    const world = new ExpectedWorld(glimwax.seed);
    const [x, y] = await begin(glimwax);
    await waitForGlyph(glimwax, world.release(x, y).fill, x, y, 3, `the first glyph, at (${x}, ${y})`);
    assert.equal(await glimwax.isShown(line), false, `the line on how to begin is still shown after ${by} released the first glyph`);
    await glimwax.click(200, 150);
    await waitForGlyph(glimwax, world.release(200, 150).fill, 200, 150, 3, 'the second glyph');
    assert.equal(await glimwax.isShown(line), false, 'the line came back');

    await glimwax.reload();
    assert.ok(await glimwax.isShown(line), 'no line on how to begin after a reload');
  });
}
