// All five inputs by keyboard alone: the arrows move a crosshair (shown while it is
// used), Insert or plus releases a glyph at it and Delete or minus removes the newest,
// through the same latches as the mouse; Space and Enter as always. The canvas shows a
// focus ring when the keyboard brought the focus, none when a click did. And a whole
// session with no pointer at all: the menus by F10, Alt and their letters, the About box
// from the menu closed by Enter and by Escape, a glyph released and removed, File, Exit.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { expectGlyph, waitForGlyph, waitForNoGlyph } from './support/glyphs.mjs';

// Releases at rest, apart in colour: a glyph stays where the crosshair put it.
const resting = (count) =>
  findSeed((w) => {
    const glyphs = Array.from({ length: count }, () => w.release(0, 0));
    return glyphs.every((g, i) => g.speed === 0 && distinct(g.fill, glyphs.slice(0, i).map((o) => o.fill)));
  });

async function centre(glimwax) {
  const box = await glimwax.canvasBox();
  return [Math.floor(Math.floor(box.width) / 2), Math.floor(Math.floor(box.height) / 2)];
}

pageTest('the arrows move the crosshair, from the canvas\'s centre, 10 px a press and 1 px with Shift', async (glimwax) => {
  assert.equal(await glimwax.crosshair(), null, 'the crosshair shows before it is used');
  const [x, y] = await centre(glimwax);
  const steps = [
    ['ArrowRight', [x, y]],
    ['ArrowRight', [x + 10, y]],
    ['ArrowDown', [x + 10, y + 10]],
    ['ArrowLeft', [x, y + 10]],
    ['ArrowUp', [x, y]],
    ['Shift+ArrowUp', [x, y - 1]],
    ['Shift+ArrowRight', [x + 1, y - 1]],
  ];
  for (const [key, [ex, ey]] of steps) {
    await glimwax.press(key);
    assert.deepEqual(await glimwax.crosshair(), { x: ex, y: ey }, `after ${key}`);
  }
  // A click is the mouse's: the crosshair goes.
  await glimwax.click(100, 100);
  assert.equal(await glimwax.crosshair(), null, 'the crosshair stayed after a click');
});

const releasers = [
  { release: 'Insert', remove: 'Delete' },
  { release: 'Shift+Equal', remove: 'Minus', what: '+ and -' },
  { release: 'NumpadAdd', remove: 'NumpadSubtract' },
];

for (const { release, remove, what } of releasers) {
  pageTest(`${what ?? `${release} and ${remove}`}: a glyph released at the crosshair, and the newest removed`, { seed: resting(3) }, async (glimwax) => {
    const world = new ExpectedWorld(glimwax.seed);
    const [x, y] = await centre(glimwax);
    // Released at once where the crosshair shows up, then 30 px to the left.
    const first = world.release(x, y);
    await glimwax.press(release);
    await waitForGlyph(glimwax, first.fill, x, y, 3, 'the glyph at the crosshair');
    expectGlyph(await glimwax.picture(), first, x, y);
    for (let i = 0; i < 3; i += 1) await glimwax.press('ArrowLeft');
    const second = world.release(x - 30, y - 60);
    for (let i = 0; i < 6; i += 1) await glimwax.press('ArrowUp');
    assert.deepEqual(await glimwax.crosshair(), { x: x - 30, y: y - 60 });
    await glimwax.press(release);
    await waitForGlyph(glimwax, second.fill, x - 30, y - 60, 3, 'the second glyph at the crosshair');
    expectGlyph(await glimwax.picture(), second, x - 30, y - 60);

    await glimwax.press(remove);
    await waitForNoGlyph(glimwax, second.fill, 'the newest glyph to go');
    assert.ok((await glimwax.picture()).locate(first.fill), 'the older glyph went too');
    assert.equal(await glimwax.focused(), 'canvas');
  });
}

pageTest('the canvas shows a focus ring when the keyboard brings the focus, none after a click', async (glimwax) => {
  await glimwax.click(300, 300);
  assert.equal(await glimwax.focusRing(ids.canvas), false, 'a ring after a click');
  await glimwax.press('F10');
  await glimwax.press('Escape');
  assert.equal(await glimwax.focused(), 'canvas');
  assert.equal(await glimwax.focusRing(ids.canvas), true, 'no ring after Escape from the menu bar');
  await glimwax.click(300, 300);
  await glimwax.press('Shift+Tab');
  await glimwax.press('Tab');
  assert.equal(await glimwax.focused(), 'canvas');
  assert.equal(await glimwax.focusRing(ids.canvas), true, 'no ring after Tab');
});

pageTest('a whole session by keyboard alone, with no pointer', { seed: resting(2) }, async (glimwax) => {
  const { page } = glimwax;
  const world = new ExpectedWorld(glimwax.seed);
  const open = async (keys, shown, focus) => {
    for (const key of keys) await glimwax.press(key);
    const menus = await glimwax.menus();
    assert.deepEqual({ shown: menus.shown, focus: menus.focus }, { shown, focus }, `after ${keys.join(', ')}`);
  };
  await open(['F10'], [], 'menu-file');
  await open(['Escape'], [], 'canvas');
  await open(['Alt'], [], 'menu-file');
  await open(['Escape'], [], 'canvas');
  await open(['Alt+f'], ['menu-file-items'], 'command-exit');
  await open(['Escape', 'Escape'], [], 'canvas');

  for (const closer of ['Enter', 'Escape']) {
    await open(['Alt+h'], ['menu-help-items'], 'command-about');
    await glimwax.press('Enter');
    await page.locator(`${ids.aboutBox}[open]`).waitFor();
    assert.equal(await glimwax.focused(), 'about-ok');
    await glimwax.press(closer);
    await page.locator(`${ids.aboutBox}:not([open])`).waitFor({ state: 'attached' });
    assert.equal(await glimwax.focused(), 'canvas', `the focus after ${closer} closed the About box`);
  }

  const [x, y] = await centre(glimwax);
  const first = world.release(x, y);
  await glimwax.press('Insert');
  await waitForGlyph(glimwax, first.fill, x, y, 3);
  for (let i = 0; i < 5; i += 1) await glimwax.press('ArrowDown');
  const second = world.release(x, y + 50);
  await glimwax.press('Insert');
  await waitForGlyph(glimwax, second.fill, x, y + 50, 3);
  await glimwax.press('Delete');
  await waitForNoGlyph(glimwax, second.fill);

  await open(['Alt+f'], ['menu-file-items'], 'command-exit');
  await glimwax.press('Enter');
  await page.locator(ids.ended).waitFor();
  assert.equal(await glimwax.focused(), 'ended', 'the end does not have the focus');
});
