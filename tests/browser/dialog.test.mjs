// The About box gives the focus to the canvas when it closes, whatever had it before:
// also when the focus was nowhere (on the page's body) as the box opened, where a
// browser's own return of the focus would leave it there. By OK, Enter, Escape and its
// close box.
import assert from 'node:assert/strict';

import { ids, pageTest } from './support/glimwax.mjs';

const closers = {
  OK: (glimwax) => glimwax.clickOn(ids.aboutOk),
  Enter: (glimwax) => glimwax.press('Enter'),
  Escape: (glimwax) => glimwax.press('Escape'),
  'the close box': (glimwax) => glimwax.clickOn(ids.aboutClose),
};

for (const [closer, close] of Object.entries(closers)) {
  pageTest(`opened with the focus on no control and closed by ${closer}, the About box leaves the focus on the canvas`, async (glimwax) => {
    await glimwax.evaluate(() => document.activeElement?.blur());
    assert.equal(await glimwax.evaluate(() => document.activeElement === document.body), true);
    await glimwax.press('Alt+/');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
    assert.equal(await glimwax.evaluate(() => document.activeElement?.id), 'about-ok', 'OK does not have the focus');
    await close(glimwax);
    await glimwax.waitFor(`${ids.aboutBox}:not([open])`, 'attached');
    const where = await glimwax.evaluate((box) => ({ id: document.activeElement?.id || document.activeElement?.tagName.toLowerCase(), inBox: document.querySelector(box).contains(document.activeElement) }), ids.aboutBox);
    assert.equal(where.inBox, false, 'the focus stayed in the closed About box');
    assert.equal(where.id, 'canvas', 'the focus did not go to the canvas');
    // And keys reach the program again: Alt+/ opens the box once more.
    await glimwax.press('Alt+/');
    await glimwax.waitFor(`${ids.aboutBox}[open]`);
  });
}
