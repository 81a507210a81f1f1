// High contrast: with forced colours active (a high-contrast theme, light or dark) the
// world's background is the system's window colour, CSS Canvas, as the Windows
// program's is COLOR_WINDOW, and the labels and outlines drawn on it are the system's
// text colour, CanvasText, as the program's are COLOR_WINDOWTEXT; both follow the theme
// as it changes; the menus and the About box keep the system's colours, their text
// readable, and a visible focus.
import assert from 'node:assert/strict';

import { distinct, ExpectedWorld, findSeed } from './support/draws.mjs';
import { ids, pageTest } from './support/glimwax.mjs';
import { shapes } from './support/glyphs.mjs';
import { contrast } from './support/pixels.mjs';

const resting = findSeed((w) => {
  const glyph = w.release(0, 0);
  return glyph.speed === 0 && distinct(glyph.fill) && distinct(glyph.fill, [[0, 0, 0]]);
});

// The system's colours as the page resolves them now, by name, each [r, g, b].
async function systemColours(glimwax) {
  return glimwax.evaluate(() => {
    const names = ['Canvas', 'CanvasText', 'ButtonFace', 'ButtonText', 'ButtonBorder', 'Field', 'FieldText', 'Highlight', 'HighlightText', 'GrayText', 'LinkText', 'VisitedText', 'ActiveText', 'SelectedItem', 'SelectedItemText', 'Mark', 'MarkText', 'AccentColor', 'AccentColorText'];
    const probe = document.createElement('span');
    probe.style.forcedColorAdjust = 'none';
    document.body.append(probe);
    const colours = {};
    for (const name of names) {
      probe.style.color = '';
      probe.style.color = name;
      if (probe.style.color) colours[name] = getComputedStyle(probe).color.match(/[\d.]+/g).slice(0, 3).map(Number);
    }
    probe.remove();
    return colours;
  });
}

// An element's text colour, its outline (style, width, colour) and the first background
// behind it that is not transparent, each colour [r, g, b].
async function looksOf(glimwax, selector) {
  return glimwax.evaluate((selector) => {
    const rgba = (text) => text.match(/[\d.]+/g).map(Number);
    let element = document.querySelector(selector);
    const style = getComputedStyle(element);
    const looks = {
      colour: rgba(style.color).slice(0, 3),
      outline: { style: style.outlineStyle, width: parseFloat(style.outlineWidth), colour: rgba(style.outlineColor).slice(0, 3) },
      background: null,
    };
    for (; element && !looks.background; element = element.parentElement) {
      const back = rgba(getComputedStyle(element).backgroundColor);
      if (back.length < 4 || back[3] > 0) looks.background = back.slice(0, 3);
    }
    looks.background ??= rgba(getComputedStyle(document.documentElement).backgroundColor).slice(0, 3);
    return looks;
  }, selector);
}

const same = (a, b) => [0, 1, 2].every((i) => a[i] === b[i]);

// Every pixel of a CSS box of the canvas that is not a glyph's is the window colour.
async function expectBackground(glimwax, colour, what) {
  await glimwax.waitForPicture((p) => same(p.at(5, 5), colour), `the world's background to be ${colour} ${what}`);
  const picture = await glimwax.picture();
  const box = await glimwax.canvasBox();
  const empty = { left: 0, top: 0, right: Math.floor(box.width), bottom: 150 };
  assert.equal(picture.countOther(colour, empty), 0, `the world's empty top is not all ${colour} ${what}`);
}

// Opened under the theme, in every engine that has one.
for (const theme of ['dark', 'light']) {
  pageTest(`opened under forced colours (a ${theme} theme) the world's background is the system's window colour`, { seed: resting, forcedColours: theme }, async (glimwax) => {
    const { Canvas: window } = await systemColours(glimwax);
    if (theme === 'dark') assert.ok(contrast(window, [255, 255, 255]) > 10, `the dark theme's window colour ${window} is not dark`);
    await expectBackground(glimwax, window, `under the ${theme} theme`);
    const glyph = new ExpectedWorld(resting).release(300, 300);
    await glimwax.click(300, 300);
    await glimwax.waitForPicture((p) => p.locate(glyph.fill), 'the glyph in its own colour');
    await expectBackground(glimwax, window, `under the ${theme} theme, with a glyph`);
  });
}

// The theme changing under the page, as a person turns it on and off.
for (const theme of ['dark', 'light']) {
  pageTest(`under forced colours (a ${theme} theme) the world's background is the system's window colour, and back to white without them`, { seed: resting, needs: ['cdp'] }, async (glimwax) => {
    const world = new ExpectedWorld(resting);
    const glyph = world.release(300, 300);
    await glimwax.click(300, 300);
    await glimwax.waitForPicture((p) => p.locate(glyph.fill), 'the glyph');
    await expectBackground(glimwax, [255, 255, 255], 'without forced colours');

    await glimwax.emulate({ forcedColours: theme });
    const { Canvas: window } = await systemColours(glimwax);
    if (theme === 'dark') assert.ok(contrast(window, [255, 255, 255]) > 10, `the dark theme's window colour ${window} is not dark`);
    await expectBackground(glimwax, window, `under the ${theme} theme`);
    // The glyph is the world's own colour still.
    assert.ok((await glimwax.picture()).locate(glyph.fill), 'the glyph lost its colour');

    await glimwax.emulate({ forcedColours: false });
    await expectBackground(glimwax, [255, 255, 255], 'once forced colours are off again');
  });
}

// A resting glyph with no fan, whose label and outline nothing else comes near.
const still = findSeed((w) => {
  const glyph = w.release(0, 0);
  return glyph.speed === 0 && glyph.kind !== 'Brimto' && distinct(glyph.fill);
});

// Within a little of a colour in every channel, as the crisp edges and the labels'
// solid ink are.
const near = (pixel, colour) => [0, 1, 2].every((i) => Math.abs(pixel[i] - colour[i]) < 40);

// The glyph's outline and its label's ink drawn in ink, its fill its own: says what it
// found where.
function expectInkOf(picture, glyph, ink, what) {
  for (const [dx, dy] of shapes[glyph.kind].edge) {
    const pixel = picture.at(glyph.x + dx, glyph.y + dy).slice(0, 3);
    assert.ok(near(pixel, ink), `${what}: the ${glyph.kind}'s outline at offset (${dx}, ${dy}) is ${pixel}, not ${ink}`);
  }
  for (const [dx, dy] of shapes[glyph.kind].inside) {
    const pixel = picture.at(glyph.x + dx, glyph.y + dy).slice(0, 3);
    assert.ok(same(pixel, glyph.fill), `${what}: the ${glyph.kind}'s fill at offset (${dx}, ${dy}) is ${pixel}, not ${glyph.fill}`);
  }
  let label = 0;
  for (let y = glyph.y - 3; y <= glyph.y + 18; y += 1) {
    for (let x = glyph.x + 11; x <= glyph.x + 80; x += 1) label += near(picture.at(x, y), ink);
  }
  assert.ok(label >= 20, `${what}: the label "${glyph.kind}" has ${label} pixels of ink in ${ink}`);
}

// Labels and outlines in the system's text colour, CanvasText, as the Windows program's
// are in COLOR_WINDOWTEXT: readable on the dark theme's window colour.
pageTest('opened under forced colours (a dark theme) the labels and outlines are the system\'s text colour', { seed: still, forcedColours: 'dark' }, async (glimwax) => {
  const { Canvas: window, CanvasText: text } = await systemColours(glimwax);
  assert.ok(contrast(window, text) >= 4.5, `the dark theme's text colour ${text} is not readable on ${window}`);
  const glyph = new ExpectedWorld(still).release(300, 300);
  await glimwax.click(300, 300);
  await glimwax.waitForPicture((p) => p.locate(glyph.fill), 'the glyph in its own colour');
  expectInkOf(await glimwax.picture(), glyph, text, 'under the dark theme');
});

pageTest('under forced colours (a dark theme) the labels and outlines turn the system\'s text colour, and back to black without them', { seed: still, needs: ['cdp'] }, async (glimwax) => {
  const glyph = new ExpectedWorld(still).release(300, 300);
  await glimwax.click(300, 300);
  await glimwax.waitForPicture((p) => p.locate(glyph.fill), 'the glyph');
  expectInkOf(await glimwax.picture(), glyph, [0, 0, 0], 'without forced colours');

  await glimwax.emulate({ forcedColours: 'dark' });
  const { Canvas: window, CanvasText: text } = await systemColours(glimwax);
  await expectBackground(glimwax, window, 'under the dark theme');
  expectInkOf(await glimwax.picture(), glyph, text, 'under the dark theme');

  await glimwax.emulate({ forcedColours: false });
  await expectBackground(glimwax, [255, 255, 255], 'once forced colours are off again');
  expectInkOf(await glimwax.picture(), glyph, [0, 0, 0], 'once forced colours are off again');
});

// What takes the focus, how, and what shows it: each in the system's colours.
const focusable = [
  { what: 'a menu title', selector: ids.fileMenu, reach: ['F10'] },
  { what: 'a menu item', selector: ids.exit, reach: ['Alt+f'] },
  { what: 'the About box\'s OK', selector: ids.aboutOk, reach: ['Alt+/'] },
  { what: 'the canvas', selector: ids.canvas, reach: ['F10', 'Escape'] },
];

for (const theme of ['dark', 'light']) {
  pageTest(`under forced colours (a ${theme} theme) the menus and the About box keep the system's colours and show the focus`, { forcedColours: theme }, async (glimwax) => {
    const system = await systemColours(glimwax);
    const named = (colour) => Object.entries(system).find(([, c]) => same(c, colour))?.[0];
    const expectSystem = async (selector, what) => {
      const looks = await looksOf(glimwax, selector);
      assert.ok(named(looks.colour), `${what}: its text is ${looks.colour}, none of the system's colours`);
      assert.ok(named(looks.background), `${what}: its background is ${looks.background}, none of the system's colours`);
      assert.ok(contrast(looks.colour, looks.background) >= 4.5, `${what}: ${named(looks.colour)} on ${named(looks.background)} is ${contrast(looks.colour, looks.background).toFixed(2)}:1`);
      return looks;
    };

    await expectSystem(ids.fileMenu, 'the File title');
    await expectSystem(ids.helpMenu, 'the Help title');
    for (const { what, selector, reach } of focusable) {
      for (const key of reach) await glimwax.press(key);
      await glimwax.waitForFocus(selector, `${what} to have the focus`);
      const looks = await expectSystem(selector, what);
      assert.equal(await glimwax.focusRing(selector), true, `${what} shows no focus ring`);
      assert.ok(looks.outline.width >= 1, `${what}: the focus ring is ${looks.outline.width} px`);
      assert.ok(named(looks.outline.colour), `${what}: the focus ring is ${looks.outline.colour}, none of the system's colours`);
      assert.ok(contrast(looks.outline.colour, looks.background) >= 3, `${what}: the focus ring's ${named(looks.outline.colour)} on ${named(looks.background)} is ${contrast(looks.outline.colour, looks.background).toFixed(2)}:1`);
      if (selector === ids.aboutOk) {
        await expectSystem(ids.aboutCaption, 'the About box\'s caption');
        await expectSystem(ids.aboutText, 'the About box\'s text');
        await glimwax.press('Escape');
      } else if (selector !== ids.canvas) {
        await glimwax.press('Escape');
        await glimwax.press('Escape');
      }
      await glimwax.waitForFocus(ids.canvas, 'the focus back on the canvas');
    }
  });
}
