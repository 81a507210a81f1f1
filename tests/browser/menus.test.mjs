// The menus by keyboard, as on Windows: F10 and Alt alone take the menu bar, Alt with a
// title's underlined letter opens its menu, and a menu opened by a click goes on by
// keyboard; the arrows move between titles and items (wrapping), Home and End take the
// first and the last, Enter and a letter choose, Escape backs out one step at a time; the
// menu items are no Tab stops; the focus leaving the bar closes it; the world stands
// still while the bar has the focus. Accelerators and
// letters are known by the key's place too, where a layout or a Mac's Option types
// another character. Every state is read as a screen reader reads it (aria-expanded,
// the title in the tab order, the menu shown, the focus).
import assert from 'node:assert/strict';

import { ExpectedWorld } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { angleBetween, follow, motionOf, waitForGlyph, watchedSeed } from './support/glyphs.mjs';

// The states of the bar a key leads to: the focus, the menu shown, the title in the tab
// order (which is also the one highlighted), and which title says it is expanded.
const bar = (focus, tabStop = focus) => ({ focus, shown: [], tabStop, expanded: null });
const inMenu = (focus, title) => ({ focus, shown: [`${title}-items`], tabStop: title, expanded: title });
const atCanvas = { focus: 'canvas', shown: [], tabStop: 'menu-file', expanded: null };

async function stateOf(glimwax) {
  const menus = await glimwax.menus();
  return {
    focus: menus.focus,
    shown: menus.shown,
    tabStop: menus.titles.filter((t) => t.tabIndex === 0).map((t) => t.id).join(','),
    expanded: menus.titles.filter((t) => t.expanded === 'true').map((t) => t.id).join(',') || null,
  };
}

async function walk(glimwax, steps) {
  for (const [index, [key, state0]] of steps.entries()) {
    let expected = state0;
    await glimwax.press(key);
    const state = await stateOf(glimwax);
    // A state left at the canvas keeps whichever title was last in the tab order.
    if (expected === atCanvas) expected = { ...atCanvas, tabStop: state.tabStop };
    assert.deepEqual(state, expected, `after key ${index + 1}, ${key}`);
  }
}

// What a chosen item does: About opens the About box, Exit ends the program; either
// way with the focus on what it shows, and no menu left open.
async function expectChosen(glimwax, chosen) {
  if (chosen === 'about') {
    await glimwax.waitFor(`${ids.aboutBox}[open]`, 'shown', { timeout: 5000 });
    assert.equal(await glimwax.focused(), 'about-ok');
  } else {
    await glimwax.waitFor(ids.ended, 'shown', { timeout: 5000 });
    assert.equal(await glimwax.focused(), 'ended', 'the end does not have the focus');
  }
  assert.deepEqual((await glimwax.menus()).shown, [], 'a menu stayed open after the choice');
}

// Each walk starts at the canvas, or in a menu opened by a click on its title (click),
// and ends in its last state, or with Enter on an item (chosen).
const walks = [
  { by: 'F10', steps: [['F10', bar('menu-file')]] },
  { by: 'Alt pressed and let go alone', steps: [['Alt', bar('menu-file')]] },
  { by: 'Alt with File\'s letter', steps: [['Alt+f', inMenu('command-exit', 'menu-file')]] },
  { by: 'Alt with Help\'s letter', steps: [['Alt+h', inMenu('command-about', 'menu-help')]] },
  { by: 'F10 and again F10', steps: [['F10', bar('menu-file')], ['F10', atCanvas]] },
  { by: 'Alt and again Alt', steps: [['Alt', bar('menu-file')], ['Alt', atCanvas]] },
  { by: 'F10, then End and Home on the titles', steps: [['F10', bar('menu-file')], ['End', bar('menu-help')], ['End', bar('menu-help')], ['Home', bar('menu-file')], ['Home', bar('menu-file')], ['ArrowLeft', bar('menu-help')], ['Home', bar('menu-file')]] },
  { by: 'Help opened by a click, Down, Down, Right, Left, Enter', click: 'Help', steps: [['ArrowDown', inMenu('command-about', 'menu-help')], ['ArrowDown', inMenu('command-about', 'menu-help')], ['ArrowRight', inMenu('command-exit', 'menu-file')], ['ArrowLeft', inMenu('command-about', 'menu-help')]], chosen: 'about' },
  { by: 'Help opened by a click, Up, Enter', click: 'Help', steps: [['ArrowUp', inMenu('command-about', 'menu-help')]], chosen: 'about' },
  { by: 'File opened by a click, Left, Right, Enter', click: 'File', steps: [['ArrowLeft', inMenu('command-about', 'menu-help')], ['ArrowRight', inMenu('command-exit', 'menu-file')]], chosen: 'ended' },
];

for (const { by, click, steps, chosen } of walks) {
  pageTest(`the menu bar by keyboard: ${by}`, async (glimwax) => {
    if (click) {
      await glimwax.openMenu(click);
      const title = `menu-${click.toLowerCase()}`;
      assert.deepEqual(await stateOf(glimwax), inMenu(`${title}-items`, title), 'the open menu does not have the focus');
    }
    await walk(glimwax, steps);
    if (click) assert.deepEqual(await glimwax.evaluate(() => [...document.querySelectorAll('[role=menuitem]:not([aria-haspopup])')].map((item) => item.tabIndex)), [-1, -1], 'menu items are Tab stops');
    if (chosen) {
      await glimwax.press('Enter');
      await expectChosen(glimwax, chosen);
    }
  });
}

pageTest('in the menu bar the arrows move between titles, Down and Enter open, Escape backs out a step at a time', async (glimwax) => {
  await walk(glimwax, [
    ['F10', bar('menu-file')],
    ['ArrowRight', bar('menu-help')],
    ['ArrowRight', bar('menu-file')],
    ['ArrowLeft', bar('menu-help')],
    ['ArrowDown', inMenu('command-about', 'menu-help')],
    ['ArrowDown', inMenu('command-about', 'menu-help')],
    ['ArrowUp', inMenu('command-about', 'menu-help')],
    ['End', inMenu('command-about', 'menu-help')],
    ['Home', inMenu('command-about', 'menu-help')],
    ['ArrowRight', inMenu('command-exit', 'menu-file')],
    ['ArrowLeft', inMenu('command-about', 'menu-help')],
    ['ArrowLeft', inMenu('command-exit', 'menu-file')],
    ['Escape', bar('menu-file')],
    ['ArrowLeft', bar('menu-help')],
    ['Enter', inMenu('command-about', 'menu-help')],
    ['Escape', bar('menu-help')],
    ['Escape', atCanvas],
  ]);
});

pageTest('the focus leaving the menus closes them: Tab out of an open menu', async (glimwax) => {
  await walk(glimwax, [['Alt+h', inMenu('command-about', 'menu-help')]]);
  await glimwax.press('Tab');
  const state = await stateOf(glimwax);
  assert.deepEqual({ shown: state.shown, expanded: state.expanded }, { shown: [], expanded: null }, 'a menu stayed open');
  assert.notEqual(state.focus, 'command-about');
});

// A letter in an open menu chooses the item it underlines, as Enter chooses the item
// with the focus.
const choices = [
  { keys: ['Alt+h', 'a'], chosen: 'about', what: 'Alt+H, then About\'s letter' },
  { keys: ['F10', 'ArrowRight', 'Enter', 'Enter'], chosen: 'about', what: 'F10, Right, Enter, Enter' },
  { keys: ['Alt+h', 'Space'], chosen: 'about', what: 'Alt+H, then Space' },
  { keys: ['Alt+f', 'x'], chosen: 'ended', what: 'Alt+F, then Exit\'s letter' },
  { keys: ['Alt', 'Enter', 'Enter'], chosen: 'ended', what: 'Alt, Enter, Enter' },
];

for (const { keys, chosen, what } of choices) {
  pageTest(`a menu item chosen by keyboard: ${what}`, async (glimwax) => {
    for (const key of keys) await glimwax.press(key);
    await expectChosen(glimwax, chosen);
  });
}

// A moving glyph, and the colour of the glyph released after it with nothing drawn
// between: a scatter (Enter) would draw a heading first.
const seed = watchedSeed();

pageTest('the world stands still while the menu bar has the focus, and Space and Enter there latch nothing', { seed }, async (glimwax) => {
  const world = new ExpectedWorld(seed);
  const glyph = world.release(300, 300);
  const next = world.peekRelease();
  await glimwax.click(300, 300);
  const start = await waitForGlyph(glimwax, glyph.fill, 300, 300);
  const before = motionOf(await follow(glimwax, glyph.fill, 600, start));

  await glimwax.press('F10');
  await glimwax.expectStill(500, 'the bar had the focus by F10');
  for (const key of ['Space', 'Escape', 'Enter', 'Escape', 'ArrowRight', 'Space', 'Escape']) await glimwax.press(key);
  await glimwax.expectStill(300, 'the bar had the focus after Space and Enter');
  await glimwax.press('Escape');
  assert.equal(await glimwax.focused(), 'canvas');

  // Going on the way it went: Space reversed nothing; the next release is the one drawn
  // next: Enter scattered nothing.
  const after = motionOf(await follow(glimwax, glyph.fill, 800));
  assert.ok(angleBetween(after.heading, before.heading) <= 12, `heading ${after.heading.toFixed(1)} after the menus, ${before.heading.toFixed(1)} before`);
  await glimwax.press('Alt');
  await glimwax.press('Alt');
  await glimwax.click(700, 150);
  await waitForGlyph(glimwax, next.fill, 700, 150, 25, 'the glyph drawn next, at the click after the menus');
});

pageTest('a press on the menu bar\'s empty area leaves the focus where it was, or leaves an open menu for the canvas', async (glimwax) => {
  const strip = await glimwax.boxOf(ids.menubar);
  const empty = [strip.x + strip.width - 20, strip.y + strip.height / 2];
  await glimwax.clickPage(...empty);
  assert.equal(await glimwax.focused(), 'canvas');
  // In the menu loop it is a press outside the menus: it leaves them, for the canvas.
  await walk(glimwax, [['Alt+f', inMenu('command-exit', 'menu-file')]]);
  await glimwax.clickPage(...empty);
  assert.deepEqual(await stateOf(glimwax), atCanvas);
});

// Keys whose character is not the accelerator's or the title's letter, though the key is:
// a Mac's Option with / types ÷, with ? types ¿, with F types ƒ; and keys whose place is
// not the US keyboard's, though the character is (a German layout's / is Shift with 7).
const layouts = [
  { key: { key: '÷', code: 'Slash', alt: true }, opens: 'about', what: 'a Mac\'s Option with /' },
  { key: { key: '¿', code: 'Slash', alt: true, shift: true }, opens: 'about', what: 'a Mac\'s Option with ?' },
  { key: { key: '/', code: 'Digit7', alt: true, shift: true }, opens: 'about', what: 'Alt with / on a German layout' },
  { key: { key: 'ƒ', code: 'KeyF', alt: true }, opens: 'menu-file-items', what: 'a Mac\'s Option with F' },
  { key: { key: '˙', code: 'KeyH', alt: true }, opens: 'menu-help-items', what: 'a Mac\'s Option with H' },
];

for (const { key, opens, what } of layouts) {
  pageTest(`known by the key's place as well as its character: ${what}`, async (glimwax) => {
    await glimwax.pressAs(key);
    if (opens === 'about') {
      await glimwax.waitFor(`${ids.aboutBox}[open]`, 'shown', { timeout: 5000 });
    } else {
      assert.deepEqual((await glimwax.menus()).shown, [opens]);
    }
  });
}
