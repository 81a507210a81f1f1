// File > Exit ends the program: no further tick or paint, not even for a new window size,
// and the page says that Glimwax has ended and that a reload starts it again, which it
// does. A reload in the middle of a run starts afresh and ticks on.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest, sourceDir } from './support/glimwax.mjs';
import { waitForGlyph } from './support/glyphs.mjs';
import { pageLines, readResources } from './support/resources.mjs';

const resources = readResources(sourceDir);
const moving = findSeed((w) => {
  const g = w.release(0, 0);
  return g.speed >= 30 && distinct(g.fill);
});

// The canvas's backing store as it is, shown or not, emptied or not.
const backingStore = (glimwax) =>
  glimwax.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    const data = canvas.width && canvas.height ? canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data : [];
    let sum = 0;
    for (let i = 0; i < data.length; i += 1) sum = (sum * 31 + data[i]) >>> 0;
    return { width: canvas.width, height: canvas.height, sum };
  }, ids.canvas);

// The world ticks: a click releases a glyph and a right click takes it away, each at a
// tick. The glyph is told by its outline, whatever its colour.
async function expectTicking(glimwax) {
  const box = { left: 390, top: 390, right: 411, bottom: 411 };
  await glimwax.click(400, 400);
  await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], box) > 100, 'a glyph at the click', { box });
  await glimwax.rightClick(400, 400);
  await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], box) === 0, 'the glyph to go at the right click', { box });
}

pageTest('File > Exit ends the program: no further tick or paint, and the page says so', { seed: moving }, async (glimwax) => {
  const glyph = new ExpectedWorld(moving).release(400, 300);
  await glimwax.click(400, 300);
  await waitForGlyph(glimwax, glyph.fill, 400, 300);
  await glimwax.waitForChanges(1);

  await glimwax.clickOn(ids.fileMenu);
  await glimwax.clickOn(ids.exit);
  await glimwax.waitFor(ids.ended);
  assert.equal((await glimwax.textOf(ids.ended)).trim(), pageLines(resources).ended);
  assert.equal(await glimwax.isShown(ids.canvas), false, 'the canvas is still shown');
  assert.equal(await glimwax.isShown(ids.menubar), false, 'the menu bar is still shown');

  // The last picture stays as it was: the moving glyph would change it at any tick, and
  // a paint of the hidden canvas would size its backing store to nothing. Keys, presses
  // and a new window size reach nothing.
  // Watched from the last input on, which may be long in coming (a resize in WebKitGTK
  // waits for the window), for what each of them might have set off.
  const last = await backingStore(glimwax);
  await glimwax.press('Enter');
  await glimwax.press('Alt+Slash');
  await glimwax.clickPage(400, 300);
  await glimwax.resize(700, 500);
  assert.deepEqual(await backingStore(glimwax), last, 'the canvas changed after Exit, by the inputs');
  await glimwax.expectUnchanged(() => backingStore(glimwax), 800, (first, now, n) => {
    assert.deepEqual(now, last, `the canvas changed after Exit (reading ${n} after the inputs)`);
  }, 'the program had ended');
  assert.equal(await glimwax.element(`${ids.aboutBox}[open]`), null, 'Alt+/ opened the About box after Exit');

  await glimwax.reload();
  assert.equal(await glimwax.isShown(ids.ended), false);
  assert.ok(await glimwax.isShown(ids.canvas), 'the reload did not start the program');
  await expectTicking(glimwax);
});

pageTest('a reload in the middle of a run starts the program afresh, and it ticks on', { seed: moving }, async (glimwax) => {
  const world = new ExpectedWorld(moving);
  for (const [x, y] of [[200, 200], [500, 300], [700, 150]]) {
    const glyph = world.release(x, y);
    await glimwax.click(x, y);
    await waitForGlyph(glimwax, glyph.fill, x, y, 40);
  }
  await glimwax.press('Space');
  await glimwax.reload();
  const picture = await glimwax.picture();
  const box = await glimwax.canvasBox();
  assert.equal(picture.countOther([255, 255, 255], { left: 0, top: 0, right: box.width, bottom: box.height }), 0, 'glyphs from before the reload');
  // Started again from the session's seed: the first release is the seed's first glyph.
  await glimwax.click(200, 200);
  await waitForGlyph(glimwax, new ExpectedWorld(moving).release(200, 200).fill, 200, 200, 40, 'the seed\'s first glyph after the reload');
  await expectTicking(glimwax);
});
