// A menu opened by a click goes on by keyboard, as on Windows: the focus is on the menu,
// Down and Up take its items (wrapping), Left and Right the neighbouring menu, Enter
// chooses; its items are no Tab stops.
import assert from 'node:assert/strict';

import { ids, pageTest } from './support/glimwax.mjs';

const focus = (glimwax) => glimwax.evaluate(() => document.activeElement?.id || null);

const walks = [
  { opened: 'Help', title: ids.helpMenu, keys: [['ArrowDown', 'command-about'], ['ArrowDown', 'command-about'], ['ArrowRight', 'command-exit'], ['ArrowLeft', 'command-about']], chosen: 'about' },
  { opened: 'Help', title: ids.helpMenu, keys: [['ArrowUp', 'command-about']], chosen: 'about' },
  { opened: 'File', title: ids.fileMenu, keys: [['ArrowLeft', 'command-about'], ['ArrowRight', 'command-exit']], chosen: 'end' },
];

for (const { opened, title, keys, chosen } of walks) {
  pageTest(`the ${opened} menu opened by a click, then ${keys.map(([k]) => k).join(', ')} and Enter`, async (glimwax) => {
    await glimwax.clickOn(title);
    const items = opened === 'Help' ? ids.helpItems : ids.fileItems;
    await glimwax.waitFor(items);
    assert.equal(await focus(glimwax), items.slice(1), 'the open menu does not have the focus');
    for (const [key, expected] of keys) {
      await glimwax.press(key);
      assert.equal(await focus(glimwax), expected, `after ${key}`);
    }
    assert.deepEqual(await glimwax.evaluate(() => [...document.querySelectorAll('[role=menuitem]:not([aria-haspopup])')].map((item) => item.tabIndex)), [-1, -1], 'menu items are Tab stops');
    await glimwax.press('Enter');
    if (chosen === 'about') {
      await glimwax.waitFor(`${ids.aboutBox}[open]`);
      assert.equal(await focus(glimwax), 'about-ok');
    } else {
      await glimwax.waitFor(ids.ended);
      assert.equal(await focus(glimwax), 'ended');
    }
  });
}
