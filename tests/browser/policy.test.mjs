// The page's content security policy: it allows the page's one script and one style by
// their hashes, the compiling of the program's wasm and data: images, and nothing else;
// the browser holds the page to it (whatever it forbids fails, and is reported); and the
// page runs under it, served and opened from disk, without a single violation.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { findSeed } from './support/draws.mjs';
import { Glimwax, ids, pagePath, pageTest, patience } from './support/glimwax.mjs';
import { around } from './support/pixels.mjs';

// Every violation the page reports, from before its first script on: the browser's own
// event, noted by a script the test gives every new document (it runs outside the page's
// policy, as any instrumentation does).
const watchViolations = () => {
  window.violations = [];
  document.addEventListener('securitypolicyviolation', (event) =>
    window.violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI, sample: event.sample }),
  );
};
const violationsOf = (glimwax) => glimwax.evaluate(() => window.violations);
const policyLines = (glimwax) => glimwax.consoleLines.filter((line) => /Content.Security.Policy|Refused to/i.test(line));

const directivesOf = (policy) =>
  Object.fromEntries(
    policy
      .split(';')
      .map((part) => part.trim().split(/\s+/))
      .filter((words) => words[0])
      .map(([name, ...sources]) => [name, sources]),
  );
const hashOf = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

pageTest('the policy allows the page\'s own script and style, the wasm compile and data: images, and nothing else', async (glimwax) => {
  const page = await glimwax.evaluate(() => ({
    policies: [...document.querySelectorAll('meta[http-equiv="Content-Security-Policy" i]')].map((meta) => meta.content),
    scripts: [...document.scripts].map((script) => ({ type: script.type, src: script.getAttribute('src'), text: script.textContent })),
    styles: [...document.querySelectorAll('style')].map((style) => style.textContent),
    links: [...document.querySelectorAll('link')].map((link) => link.getAttribute('href')),
    images: [...document.images].map((image) => image.getAttribute('src')),
    styleAttributes: document.querySelectorAll('[style]').length,
  }));
  assert.equal(page.policies.length, 1, 'the page has not one policy');
  const policy = directivesOf(page.policies[0]);

  // What runs: the one script, named by its hash; the others are data the script reads.
  const running = page.scripts.filter((script) => !['application/json', 'application/octet-stream'].includes(script.type));
  assert.equal(running.length, 1, 'the page runs not one script');
  assert.equal(running[0].src, null, 'the page loads a script from elsewhere');
  assert.equal(page.styles.length, 1);
  assert.deepEqual(policy, {
    'default-src': ["'none'"],
    'script-src': [hashOf(running[0].text), "'wasm-unsafe-eval'"],
    'style-src': [hashOf(page.styles[0])],
    'img-src': ['data:'],
    'base-uri': ["'none'"],
    'form-action': ["'none'"],
  });
  // Nothing the page shows comes from elsewhere, and no style attribute waits for a
  // permission the policy does not give.
  for (const url of [...page.links, ...page.images]) assert.match(url, /^data:image\/png;base64,/);
  assert.equal(page.styleAttributes, 0);
});

// The page at work under its policy: glyphs, keys, both menus, the About box, a new
// size and a reload, and not one violation reported or logged. The seed's first glyph
// moves, so the picture goes on changing once the second is removed.
const moving = findSeed((w) => w.release(0, 0).speed >= 20);
pageTest('the page runs under its policy without one violation', { seed: moving }, async (glimwax) => {
  await glimwax.preload(watchViolations);
  await glimwax.reload();
  for (const [x, y] of [[120, 120], [400, 260]]) {
    await glimwax.click(x, y);
    await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], around(x, y, 10)) > 60, `a glyph at (${x}, ${y})`, { box: around(x, y, 10) });
  }
  await glimwax.rightClick(300, 300);
  for (const key of ['Space', 'Enter']) await glimwax.press(key);
  await glimwax.press('Alt+Slash');
  await glimwax.waitFor(`${ids.aboutBox}[open]`);
  await glimwax.clickOn(ids.aboutOk);
  await glimwax.openMenu('File');
  // One Escape closes the menu, a second leaves the menu bar, which lets the world go on.
  await glimwax.press('Escape');
  await glimwax.press('Escape');
  await glimwax.waitForFocus(ids.canvas, 'the focus back on the canvas after two Escapes');
  await glimwax.resize(640, 480);
  await glimwax.waitForChanges(3);
  assert.deepEqual(await violationsOf(glimwax), []);
  await glimwax.clickOn(ids.fileMenu);
  await glimwax.clickOn(ids.exit);
  await glimwax.waitFor(ids.ended);
  assert.deepEqual(await violationsOf(glimwax), []);
  await glimwax.collect();
  assert.deepEqual(policyLines(glimwax), []);
});

// What the policy forbids, tried inside the page: each fails, and the browser reports
// it against its directive. So the policy is in force, and the watch above sees.
const forbidden = [
  // Run a moment later, as the page's own code: the test's own evaluation may make code
  // from strings, the page's may not.
  {
    what: 'code from a string (eval)',
    directive: 'script-src',
    attempt: () =>
      new Promise((resolve) =>
        setTimeout(() => {
          try {
            resolve(eval('1 + 1'));
          } catch (error) {
            resolve(error.name);
          }
        }),
      ),
    outcome: 'EvalError',
  },
  {
    what: 'code from a string (new Function)',
    directive: 'script-src',
    attempt: () =>
      new Promise((resolve) =>
        setTimeout(() => {
          try {
            resolve(new Function('return 2')());
          } catch (error) {
            resolve(error.name);
          }
        }),
      ),
    outcome: 'EvalError',
  },
  {
    what: 'an inline script the policy does not name',
    directive: 'script-src-elem',
    attempt: async () => {
      const script = document.createElement('script');
      script.textContent = 'window.ran = true;';
      document.body.append(script);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return window.ran === true;
    },
    outcome: false,
  },
  {
    what: 'a script from the page\'s own server',
    directive: 'script-src-elem',
    attempt: (origin) =>
      new Promise((resolve) => {
        const script = document.createElement('script');
        script.src = `${origin}/glimwax.js`;
        script.onload = () => resolve('loaded');
        script.onerror = () => resolve('refused');
        document.body.append(script);
      }),
    outcome: 'refused',
  },
  {
    what: 'a request by fetch',
    directive: 'connect-src',
    attempt: (origin) => fetch(`${origin}/glimwax.html`).then(() => 'answered', (error) => error.name),
    outcome: 'TypeError',
  },
  {
    what: 'an image from the server',
    directive: 'img-src',
    attempt: (origin) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve('loaded');
        image.onerror = () => resolve('refused');
        image.src = `${origin}/icon.png`;
      }),
    outcome: 'refused',
  },
  {
    what: 'a font from the server',
    directive: 'font-src',
    attempt: (origin) => new FontFace('Other', `url(${origin}/font.woff2)`).load().then(() => 'loaded', () => 'refused'),
    outcome: 'refused',
  },
  {
    what: 'a style element the policy does not name',
    directive: 'style-src-elem',
    attempt: async () => {
      const style = document.createElement('style');
      style.textContent = 'body { margin-left: 7px; }';
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return getComputedStyle(document.body).marginLeft;
    },
    outcome: '0px',
  },
  {
    what: 'a style attribute',
    directive: 'style-src-attr',
    attempt: async () => {
      const box = document.createElement('div');
      box.setAttribute('style', 'width: 7px');
      document.body.append(box);
      await new Promise((resolve) => setTimeout(resolve, 50));
      const width = getComputedStyle(box).width;
      box.remove();
      return width === '7px';
    },
    outcome: false,
  },
  {
    what: 'a frame',
    directive: 'frame-src',
    attempt: (origin) =>
      new Promise((resolve) => {
        const frame = document.createElement('iframe');
        frame.src = `${origin}/frame.html`;
        document.body.append(frame);
        setTimeout(() => {
          frame.remove();
          resolve('tried');
        }, 200);
      }),
    outcome: 'tried',
  },
  {
    what: 'a base address',
    directive: 'base-uri',
    attempt: async (origin) => {
      const base = document.createElement('base');
      base.href = `${origin}/elsewhere/`;
      document.head.append(base);
      await new Promise((resolve) => setTimeout(resolve, 50));
      const resolved = new URL('x', document.baseURI).href;
      base.remove();
      return resolved.includes('/elsewhere/');
    },
    outcome: false,
  },
];

pageTest('whatever the policy forbids fails and is reported against its directive', async (glimwax) => {
  const { server } = glimwax;
  await glimwax.preload(watchViolations);
  await glimwax.reload();
  const served = server.requests.length;
  for (const { what, directive, attempt, outcome } of forbidden) {
    await glimwax.evaluate(() => {
      window.violations = [];
    });
    assert.deepEqual(await glimwax.evaluate(attempt, server.origin), outcome, `${what}: not refused`);
    await glimwax.waitUntil(() => window.violations.length > 0, null, 'a violation', { timeout: patience }).catch(() => {});
    assert.deepEqual([...new Set((await violationsOf(glimwax)).map((v) => v.directive))], [directive], `${what}: the violations reported`);
  }
  assert.deepEqual(server.requests.slice(served), [], 'a forbidden request reached the server');
  // The refusals were logged as errors and failed requests: this test's own doing, not
  // the page's.
  const tried = ['glimwax.js', 'icon.png', 'font.woff2', 'frame.html'].map((file) => `${server.origin}/${file}`);
  await glimwax.forgiveProblems((line) => !/Content.Security.Policy|Refused to/i.test(line) && !tried.some((url) => line.includes(url)));

  // What it allows still works: the wasm compile, and the program ticks on.
  await glimwax.evaluate(() => {
    window.violations = [];
  });
  const compiled = await glimwax.evaluate(() => WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])).then(() => 'compiled', (error) => error.name));
  assert.equal(compiled, 'compiled');
  await glimwax.click(200, 200);
  await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], around(200, 200, 10)) > 60, 'a glyph after the refusals', { box: around(200, 200, 10) });
  assert.deepEqual(await violationsOf(glimwax), []);
});

// Opened from disk, as a double click opens it: it starts, a click releases a glyph,
// and it asks for nothing but its own file, with no violation. Seeded so that the glyph
// moves: the seed is the calendar's second, and for a while the first glyphs of seconds
// in a row are all at rest, which would change no picture.
pageTest('opened from disk, the page runs under its policy and asks for nothing but itself', { from: 'disk', seed: moving }, async (glimwax) => {
  assert.match(glimwax.url, /^file:/);
  assert.equal(await glimwax.location(), glimwax.url);
  await glimwax.preload(watchViolations);
  await glimwax.reload();
  await glimwax.click(300, 200);
  await glimwax.waitForPicture((p) => p.countOther([255, 255, 255], around(300, 200, 10)) > 60, 'a glyph at the click', { box: around(300, 200, 10) });
  await glimwax.waitForChanges(2);
  assert.deepEqual(await violationsOf(glimwax), []);
  await glimwax.collect();
  assert.deepEqual(glimwax.problems, []);
  assert.deepEqual(policyLines(glimwax), []);
  assert.deepEqual(glimwax.requests.filter((request) => !request.startsWith('data:')), [glimwax.url, glimwax.url], 'the page (and its reload) asked for more than itself');
});

// A page whose script is not the one its policy names does not run at all: the hash is
// what lets the program start. One character more in the script, from disk.
test('a page whose script differs from the one its policy names does not start', { timeout: 120000 }, async () => {
  const html = fs.readFileSync(pagePath, 'utf8');
  const at = html.indexOf('<script>') + '<script>'.length;
  assert.ok(at > '<script>'.length, 'the page has no inline script');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'glimwax-policy-'));
  try {
    const changed = path.join(folder, 'glimwax.html');
    fs.writeFileSync(changed, html.slice(0, at) + ' ' + html.slice(at));
    const glimwax = await Glimwax.open({ from: 'disk', file: changed, start: false, preloads: [watchViolations] });
    try {
      await glimwax.waitUntil(() => window.violations.length > 0, null, 'the policy to refuse the script');
      await new Promise((resolved) => setTimeout(resolved, 500));
      assert.deepEqual([...new Set((await violationsOf(glimwax)).map((v) => v.directive))], ['script-src-elem']);
      const state = await glimwax.evaluate((selector) => {
        const canvas = document.querySelector(selector);
        return { module: typeof Module, painted: canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3] };
      }, ids.canvas);
      assert.deepEqual(state, { module: 'undefined', painted: 0 }, 'the changed script ran');
    } finally {
      await glimwax.close();
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
