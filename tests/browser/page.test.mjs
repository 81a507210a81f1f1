// The page as a whole: every text it shows is the program's own, from the resource
// script the Windows program is built from (app/res/glimwax.rc, read here as the
// resource compiler reads it); and it asks the network for nothing but itself and
// stores nothing, whatever a person does with it.
import assert from 'node:assert/strict';

import { findSeed } from './support/draws.mjs';
import { cannot, ids, pageTest, sourceDir } from './support/glimwax.mjs';
import { around } from './support/pixels.mjs';
import { mnemonicOf, pageLines, readResources, shownText } from './support/resources.mjs';

const resources = readResources(sourceDir);

// What the page shows as text now, a line each (the harness walks the DOM for it).
const shownLines = (glimwax) => glimwax.shownLines();

pageTest('the page\'s title, menus, accelerators and About box are the resource script\'s', async (glimwax) => {
  assert.equal(await glimwax.title(), resources.title);

  // The menu bar: the drop-downs in the script's order, each title and item with its
  // mnemonic underlined and the item carrying its command.
  const menus = await glimwax.evaluate((selector) =>
    [...document.querySelectorAll(selector)].map((title) => ({
      text: title.textContent.trim(),
      underlined: title.querySelector('u')?.textContent ?? null,
      items: [...document.getElementById(title.getAttribute('aria-controls')).querySelectorAll('[data-command]')].map((item) => ({
        text: item.textContent.trim(),
        underlined: item.querySelector('u')?.textContent ?? null,
        command: Number(item.dataset.command),
      })),
    })),
  `${ids.menubar} [aria-haspopup="menu"]`);
  assert.deepEqual(
    menus,
    resources.menu.map((menu) => ({
      text: shownText(menu.text),
      underlined: mnemonicOf(menu.text),
      items: menu.items.map((item) => ({ text: shownText(item.text), underlined: mnemonicOf(item.text), command: item.command })),
    })),
  );
  assert.equal(resources.menu[0].items[0].command, resources.ids.IDM_EXIT);
  assert.equal(resources.menu[1].items[0].command, resources.ids.IDM_ABOUT);

  // The accelerators the page acts on: the script's characters, with Alt, for About.
  const accelerators = JSON.parse(await glimwax.textOf('#accelerators'));
  assert.deepEqual(
    accelerators.map((a) => ({ key: a.key, alt: a.alt, command: a.command })),
    resources.accelerators.map((a) => ({ key: a.character, alt: a.alt, command: a.command })),
  );

  await glimwax.clickOn(ids.helpMenu);
  await glimwax.clickOn(ids.about);
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  const about = {
    caption: (await glimwax.textOf(ids.aboutCaption)).trim(),
    texts: [(await glimwax.textOf(ids.aboutVersion)).trim(), (await glimwax.textOf(ids.aboutText)).trim()],
    button: (await glimwax.textOf(ids.aboutOk)).trim(),
  };
  assert.deepEqual(about, resources.about);
  // The program's own 32 by 32 icon, from the page itself.
  const icon = await glimwax.evaluate(() => {
    const img = document.querySelector('#about-icon');
    return { width: img.naturalWidth, height: img.naturalHeight, data: img.src.startsWith('data:image/png') };
  });
  assert.deepEqual(icon, { width: 32, height: 32, data: true });
  await glimwax.press('Escape');
});

// In every state the page can be in, each line of text it shows is one of the script's
// texts, or one of the page's own: how to begin, the end, and in the About box the words
// on the page's inputs that are the canvas's description (access.test.mjs reads them).
pageTest('every text the page shows is the resource script\'s, or one of the page\'s own few', async (glimwax) => {
  const allowed = new Set([
    resources.title,
    ...resources.menu.flatMap((menu) => [shownText(menu.text), ...menu.items.map((item) => shownText(item.text))]),
    resources.about.caption,
    ...resources.about.texts,
    resources.about.button,
    pageLines(resources).firstTime,
    pageLines(resources).ended,
    await glimwax.evaluate(() => document.getElementById('canvas-help').textContent.replace(/\s+/g, ' ').trim()),
  ]);
  const seen = {};
  const look = async (state) => {
    seen[state] = await shownLines(glimwax);
    for (const line of seen[state]) assert.ok(allowed.has(line), `"${line}" (${state}) is none of the resource script's texts`);
  };
  await look('at start');
  await glimwax.openMenu('File');
  await look('File open');
  await glimwax.press('Escape');
  await glimwax.openMenu('Help');
  await look('Help open');
  await glimwax.clickOn(ids.about);
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  await look('About box open');
  await glimwax.clickOn(ids.aboutOk);
  await glimwax.clickOn(ids.fileMenu);
  await glimwax.clickOn(ids.exit);
  await glimwax.waitFor(ids.ended);
  await look('ended');
  assert.deepEqual(seen.ended, [pageLines(resources).ended]);
  assert.deepEqual(seen['at start'].slice(-1), [pageLines(resources).firstTime]);
  assert.ok(seen['About box open'].includes(resources.about.texts[0]));
});

// A whole session: glyphs, keys, both menus, the About box, a new size and a reload.
// Each test already fails on a request for anything but the page's own files; this one
// also checks that the page, one file, asked for nothing else at all, and kept nothing.
// The seed's first glyph moves, so the picture changes after the reload (one at rest
// would change nothing once it is there).
const moving = findSeed((w) => w.release(0, 0).speed >= 20);
pageTest('a whole session asks for nothing but the page and stores nothing', { seed: moving }, async (glimwax, t) => {
  for (const [x, y] of [[100, 100], [300, 200], [500, 300]]) {
    await glimwax.click(x, y);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], around(x, y, 10)) > 60, `a glyph at (${x}, ${y})`, { box: around(x, y, 10) });
  }
  await glimwax.rightClick(400, 400);
  for (const key of ['Space', 'Enter', 'Alt+Slash', 'Enter', 'Alt+Shift+Slash', 'Escape']) await glimwax.press(key);
  await glimwax.openMenu('File');
  await glimwax.press('Escape');
  await glimwax.resize(700, 500);
  await glimwax.reload();
  await glimwax.click(200, 200);
  await glimwax.waitForChanges(1);

  const stored = await glimwax.storedThings();
  assert.deepEqual(stored, { cookies: 0, localStorage: 0, sessionStorage: 0, databases: [], caches: [], serviceWorkers: 0 });
  assert.equal(await glimwax.evaluate(() => document.cookie), '');
  // And as the browser itself sees it, where its driver tells.
  if (cannot('browserState')) t.diagnostic(`not asked of the browser: ${cannot('browserState')}`);
  else {
    const state = await glimwax.browserState();
    assert.deepEqual([state.cookies, state.origins], [[], []], 'the browser holds something of the page\'s');
  }

  // Its pictures are data: addresses inside it (which Firefox reports as requests).
  await glimwax.collect();
  assert.deepEqual(glimwax.requests.filter((url) => !url.startsWith('data:')), [glimwax.url, glimwax.url], 'the page (and its reload) asked for more than itself');
  assert.deepEqual(
    glimwax.server.requests.slice(glimwax.servedFrom).map((r) => `${r.method} ${r.path} ${r.status}`),
    ['GET /glimwax.html 200', 'GET /glimwax.html 200'],
  );
});
