// The harness of the browser tests: Debian's Chromium driven by playwright-core, the page
// served from 127.0.0.1 on a free port, one fresh browser context per test, and what a
// person does (mouse, keys, touch) as real input events. The picture comes back from the
// canvas's pixels. Every test fails on a console error, an uncaught exception in the
// page, or a request for anything but the page's own files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromiumOptions, chromiumPath } from './chromium.mjs';
import { Picture } from './pixels.mjs';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../../..');

let playwright;
try {
  playwright = await import('playwright-core');
} catch (error) {
  throw new Error(
    'playwright-core is not installed: run `npm ci` at the repository root (scripts/setup does it). ' + error.message,
  );
}

// Where things are; CTest sets these, and a person running one file by hand can too.
export const pagePath = process.env.GLIMWAX_PAGE ?? path.join(sourceDir, 'build/web/web/glimwax.html');
const artifacts = process.env.GLIMWAX_ARTIFACTS ?? null;

// The page's elements (the DOM the web shell publishes).
export const ids = {
  menubar: '#menubar',
  fileMenu: '#menu-file',
  fileItems: '#menu-file-items',
  exit: '#command-exit',
  helpMenu: '#menu-help',
  helpItems: '#menu-help-items',
  about: '#command-about',
  canvas: '#canvas',
  aboutBox: '#about',
  aboutCaption: '#about-caption',
  aboutClose: '#about-close',
  aboutVersion: '#about-version',
  aboutText: '#about-text',
  aboutOk: '#about-ok',
  ended: '#ended',
  crosshair: '#crosshair',
  pressed: '#pressed',
  glyphCount: '#glyph-count',
  windowColour: '#window-colour',
};

// Keys as a keyboard sends them, for the verbs that send keys without waiting on the
// page between them: key, code and the virtual-key code browsers still carry.
const keyboardKeys = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  Alt: { key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18 },
  Shift: { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 },
  Slash: { key: '/', code: 'Slash', windowsVirtualKeyCode: 191, text: '/' },
};
const modifierBits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };

// Generous, for a machine busy with other builds; every wait polls and ends as soon as
// what it waits for is there.
export const patience = Number(process.env.GLIMWAX_BROWSER_PATIENCE ?? 10000);

// The page's timers and keys as the page sees them, noted by a script the test gives
// every new document before the page's own (it runs outside the page's policy, as any
// instrumentation does): each setTimeout, setInterval and requestAnimationFrame asked
// for and each callback run, with the number then pending (and, for a call, the delay
// asked for), and each keydown, all on the page's own clock (performance.now()).
function watchTimers() {
  const log = { calls: [], runs: [], keydowns: [] };
  const pending = new Set();
  const wrap = (name, clearName) => {
    const real = window[name];
    const clear = window[clearName];
    window[name] = function (callback, ...rest) {
      let key = null;
      const run = function (...args) {
        if (name !== 'setInterval') pending.delete(key);
        log.runs.push({ name, at: performance.now(), pending: pending.size });
        return callback.apply(this, args);
      };
      key = `${name} ${real.call(window, typeof callback === 'function' ? run : callback, ...rest)}`;
      pending.add(key);
      log.calls.push({ name, at: performance.now(), pending: pending.size, delay: name === 'requestAnimationFrame' ? null : Number(rest[0] ?? 0) });
      return Number(key.split(' ')[1]);
    };
    window[clearName] = function (id) {
      pending.delete(`${name} ${id}`);
      return clear.call(window, id);
    };
  };
  wrap('setTimeout', 'clearTimeout');
  wrap('setInterval', 'clearInterval');
  wrap('requestAnimationFrame', 'cancelAnimationFrame');
  window.addEventListener('keydown', () => log.keydowns.push(performance.now()), true);
  Object.defineProperty(window, 'glimwaxTimers', { value: () => ({ ...log, now: performance.now(), pending: pending.size }) });
}

// The keys that holdKey, keyDown and keyUp send as the browser's own key events.
const cdpKeys = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
};

// One browser and one server for a test file, started by the first test that needs
// them and ended after the last.
let shared = null;
async function harness(mounts) {
  for (const file of Object.values(mounts)) {
    assert.ok(fs.existsSync(file), `${file} is missing: build the web preset first (cmake --build --preset web)`);
  }
  if (shared) {
    for (const [url, file] of Object.entries(mounts)) shared.server.mount(url, path.dirname(file));
    return shared;
  }
  assert.ok(fs.existsSync(chromiumPath), `no Chromium at ${chromiumPath}: scripts/setup installs Debian's chromium`);
  const server = await serve(Object.fromEntries(Object.entries(mounts).map(([url, file]) => [url, path.dirname(file)])));
  let browser;
  try {
    browser = await playwright.chromium.launch(chromiumOptions());
  } catch (error) {
    await server.close();
    throw error;
  }
  shared = { server, browser };
  return shared;
}

after(async () => {
  if (!shared) return;
  const { server, browser } = shared;
  shared = null;
  await browser.close();
  await server.close();
});

// test() for one session with the page: opens it, runs body(glimwax, t), then checks
// that nothing went wrong in the page and closes it, pass or fail.
//   options: seed (calendar seconds the page starts at), viewport, deviceScaleFactor,
//   hasTouch, isMobile, timeout (ms), page (URL path; the program's page by default),
//   mounts (URL path to a file whose folder the server serves there), disk (true, or
//   from: 'disk': the page opened from disk, as a double click opens it), watchTimers (true: the page's
//   timers noted from before its first script on, for timerLog()), beforePage (a
//   function run in the page before any of its scripts, each time it loads: to take
//   something away from the browser, say);
//   for a browser that cannot run the program: javaScriptEnabled (false: script off),
//   webAssembly (false: none in the page), policy (a content security policy the page
//   arrives with, beside its own), starts (false: the page is not waited for to start).
export function pageTest(name, options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  test(name, { timeout: options.timeout ?? 120000 }, async (t) => {
    const mounts = options.mounts ?? { '/': pagePath };
    const { server, browser } = await harness(mounts);
    // From disk no server answers: the page's own file is all it may ask for.
    const disk = { origin: 'file://', requests: [] };
    const where = options.disk || options.from === 'disk' ? { server: disk, page: pathToFileURL(fs.realpathSync(pagePath)).pathname } : { server, page: options.page };
    const glimwax = await Glimwax.open(browser, where.server, { ...options, page: where.page });
    let failed = false;
    try {
      await body(glimwax, t);
    } catch (error) {
      failed = true;
      throw error;
    } finally {
      if (failed) await glimwax.keepScreenshot(name);
      await glimwax.close();
    }
    glimwax.expectNothingWentWrong();
  });
}

export class Glimwax {
  static async open(browser, server, options = {}) {
    const context = await browser.newContext({
      viewport: options.viewport ?? { width: 1016, height: 659 },
      deviceScaleFactor: options.deviceScaleFactor ?? 1,
      hasTouch: options.hasTouch ?? false,
      isMobile: options.isMobile ?? false,
      javaScriptEnabled: options.javaScriptEnabled ?? true,
      serviceWorkers: 'allow',
    });
    if (options.webAssembly === false) await context.addInitScript(() => delete window.WebAssembly);
    if (options.policy) {
      await context.route('**/*.html', async (route) => {
        const response = await route.fetch();
        await route.fulfill({ response, headers: { ...response.headers(), 'content-security-policy': options.policy } });
      });
    }
    const glimwax = new Glimwax(context, server, options);
    try {
      await glimwax.#start(options);
    } catch (error) {
      await glimwax.close();
      throw error;
    }
    return glimwax;
  }

  constructor(context, server, options) {
    this.context = context;
    this.server = server;
    this.url = server.origin + (options.page ?? '/' + path.basename(pagePath));
    this.seed = options.seed ?? null;
    this.problems = [];  // console errors, uncaught exceptions, crashes
    this.requests = [];  // every URL the context asked for
    this.servedFrom = server.requests.length;  // the server's log from this session on
    this.consoleLines = [];
    context.on('request', (request) => this.requests.push(request.url()));
    context.on('requestfailed', (request) => this.problems.push(`request failed: ${request.url()}`));
  }

  async #start(options) {
    if (this.seed !== null) {
      // The page's calendar clock stands at the seed's second until the program has
      // started and painted, then runs on in real time: the seed is exactly the one given.
      const start = this.seed * 1000;
      await this.context.clock.install({ time: start });
      await this.context.clock.pauseAt(start + 500);
    }
    // After the clock's own: the page's calls are noted, not the clock's.
    if (options.watchTimers) await this.context.addInitScript(watchTimers);
    if (options.beforePage) await this.context.addInitScript(options.beforePage);
    for (const preload of options.preloads ?? []) await this.context.addInitScript(preload);
    this.page = await this.context.newPage();
    this.#watch(this.page);
    await this.page.goto(this.url);
    if (options.starts === false || options.javaScriptEnabled === false) return;
    await this.waitForStart();
    if (this.seed !== null) await this.context.clock.resume();
  }

  // The clock set back to the seed's second and held there, for a program about to start
  // again; the calendar may go back, the page's monotonic clock and timers never do.
  async #holdAtSeed() {
    const start = this.seed * 1000;
    await this.context.clock.setSystemTime(start);
    await this.context.clock.pauseAt(start + 500);
  }

  #watch(page) {
    page.on('console', (message) => {
      this.consoleLines.push(`${message.type()}: ${message.text()}`);
      if (message.type() === 'error') this.problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => this.problems.push(`uncaught in the page: ${error.stack ?? error}`));
    page.on('crash', () => this.problems.push('the page crashed'));
  }

  // The program has started once its first paint covers the canvas.
  async waitForStart() {
    const painted = this.page.waitForFunction(
      (selector) => {
        const canvas = document.querySelector(selector);
        if (!canvas || canvas.width === 0 || canvas.height === 0) return false;
        const context = canvas.getContext('2d');
        const corner = context.getImageData(0, 0, 1, 1).data;
        const far = context.getImageData(canvas.width - 1, canvas.height - 1, 1, 1).data;
        return corner[3] === 255 && far[3] === 255;
      },
      ids.canvas,
      { timeout: patience, polling: 20 },
    );
    await painted.catch((error) => assert.fail(`the program did not paint its first picture within ${patience} ms (${error.message})`));
  }

  // A reload starts the program again; in a session with a seed it starts from that same
  // seed, so what a click releases afterwards is known too (the generator is seeded from
  // the calendar's second, and a release at rest changes no picture).
  async reload() {
    if (this.seed !== null) await this.#holdAtSeed();
    await this.page.reload();
    await this.waitForStart();
    if (this.seed !== null) await this.context.clock.resume();
  }

  // fn(arg) run in the page from now on in every new document before the page's own
  // script (the next reload's, say), outside the page's policy as any instrumentation.
  async preload(fn, arg) {
    await this.context.addInitScript(fn, arg);
  }

  async close() {
    await this.context.close().catch(() => {});
  }

  // Nothing went wrong in the page, and it asked for nothing but its own files.
  expectNothingWentWrong() {
    assert.deepEqual(this.problems, [], 'the page reported problems');
    const own = this.server.origin + '/';
    const foreign = this.requests.filter((url) => !url.startsWith(own) && !url.startsWith('data:'));
    assert.deepEqual(foreign, [], 'requests beyond the page\'s own files');
    const missing = this.server.requests.slice(this.servedFrom).filter((r) => r.status !== 200);
    assert.deepEqual(missing, [], 'requests the server could not answer with a file');
  }

  // Drops the problems noted since the count from, of the page's own doing, that match
  // pattern: what a test provoked on purpose.
  forgiveProblems(from, pattern) {
    this.problems = [...this.problems.slice(0, from), ...this.problems.slice(from).filter((line) => !pattern.test(line))];
  }

  async keepScreenshot(name) {
    if (!artifacts || !this.page || this.page.isClosed()) return;
    fs.mkdirSync(artifacts, { recursive: true });
    const file = path.join(artifacts, name.replace(/[^A-Za-z0-9]+/g, '-') + '.png');
    try {
      await this.page.screenshot({ path: file });
      console.log(`screenshot: ${file}`);
    } catch {
      // a crashed page takes none
    }
    if (this.consoleLines.length) console.log('console of the page:\n  ' + this.consoleLines.slice(-30).join('\n  '));
  }

  // A screenshot of the page, or of one element of it, as a PNG file, in device pixels.
  // Once emulate() has set a ratio or zoom, the page's is the browser's own capture of
  // what it shows, which leaves that as it is (playwright's would set its own again).
  async screenshot(file, selector = null) {
    if (selector || !this.display) {
      if (selector) await this.page.locator(selector).screenshot({ path: file, animations: 'allow' });
      else await this.page.screenshot({ path: file, animations: 'allow' });
      return;
    }
    const view = await this.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
    const { data } = await (await this.cdp()).send('Page.captureScreenshot', { format: 'png', clip: { x: 0, y: 0, ...view, scale: 1 } });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  // --- the page

  // fn(arg) run in the page, and what it returns (a promise is awaited).
  async evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  // Polls fn(arg) in the page until it gives something truthy, and returns that; fails
  // after timeout saying what it waited for.
  async waitUntil(fn, arg, what, { timeout = patience, interval = 20 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, arg);
      if (value) return value;
      if (Date.now() > deadline) assert.fail(`waited ${timeout} ms for ${what}`);
      await new Promise((resolved) => setTimeout(resolved, interval));
    }
  }

  // An element's box in the page (CSS px, x and y from the viewport's corner) and
  // whether it is shown; null when no element matches.
  async element(selector) {
    return this.evaluate((selector) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      return {
        x: box.x,
        y: box.y,
        width: box.width,
        height: box.height,
        shown: box.width > 0 && box.height > 0 && style.visibility !== 'hidden',
        text: element.textContent,
      };
    }, selector);
  }

  async boxOf(selector) {
    const found = await this.element(selector);
    assert.ok(found?.shown, `${selector} is not shown`);
    return { x: found.x, y: found.y, width: found.width, height: found.height };
  }

  async isShown(selector) {
    return Boolean((await this.element(selector))?.shown);
  }

  async textOf(selector) {
    const found = await this.element(selector);
    assert.ok(found, `no ${selector} in the page`);
    return found.text;
  }

  // Waits until an element matching selector is 'shown' (the default), 'attached' (there,
  // shown or not) or 'gone'.
  async waitFor(selector, state = 'shown') {
    const states = { shown: (e) => e?.shown, attached: (e) => e !== null, gone: (e) => e === null };
    const deadline = Date.now() + patience;
    for (;;) {
      if (states[state](await this.element(selector))) return;
      if (Date.now() > deadline) assert.fail(`waited ${patience} ms for ${selector} to be ${state}`);
      await new Promise((resolved) => setTimeout(resolved, 20));
    }
  }

  async title() {
    return this.evaluate(() => document.title);
  }

  // The document's address now.
  async location() {
    return this.evaluate(() => location.href);
  }

  // What the page's display is made to be, as another machine's would be: forcedColours
  // (a high-contrast theme's forced colours: 'light' for dark text on a light window,
  // 'dark' for light text on a dark one, false for none), ratio (device pixels a CSS pixel,
  // the window's size kept) and zoom (the browser's zoom, as a factor of the ratio the
  // session started with: the viewport's CSS size shrinks by it as the ratio grows);
  // what is not given stays as it is.
  async emulate({ forcedColours, ratio, zoom } = {}) {
    const cdp = await this.cdp();
    if (forcedColours !== undefined) {
      await cdp.send('Emulation.setEmulatedMedia', {
        features: [
          { name: 'forced-colors', value: forcedColours ? 'active' : 'none' },
          { name: 'prefers-color-scheme', value: forcedColours === 'dark' ? 'dark' : 'light' },
        ],
      });
    }
    if (ratio !== undefined || zoom !== undefined) {
      this.display ??= { ...this.page.viewportSize(), ratio: await this.evaluate(() => window.devicePixelRatio) };
      const base = this.display;
      const factor = zoom ?? 1;
      await cdp.send('Emulation.setDeviceMetricsOverride', {
        width: Math.round(base.width / factor),
        height: Math.round(base.height / factor),
        deviceScaleFactor: (ratio ?? base.ratio) * factor,
        mobile: false,
      });
    }
  }

  // --- the canvas and its picture

  // The canvas's box in the page, in CSS pixels.
  async canvasBox() {
    const box = await this.page.locator(ids.canvas).boundingBox();
    assert.ok(box, 'the canvas is not shown');
    return box;
  }

  // The canvas's picture as it is now: all of it, or the part within a CSS box.
  async picture(box = null) {
    const part = await this.page.evaluate(
      ({ selector, box }) => {
        const canvas = document.querySelector(selector);
        const cssWidth = canvas.getBoundingClientRect().width;
        const scale = cssWidth ? canvas.width / cssWidth : 1;
        const clamp = (v, most) => Math.max(0, Math.min(most, v));
        const left = box ? clamp(Math.floor(box.left * scale), canvas.width) : 0;
        const top = box ? clamp(Math.floor(box.top * scale), canvas.height) : 0;
        const right = box ? clamp(Math.ceil(box.right * scale), canvas.width) : canvas.width;
        const bottom = box ? clamp(Math.ceil(box.bottom * scale), canvas.height) : canvas.height;
        const width = right - left;
        const height = bottom - top;
        const data = width > 0 && height > 0 ? canvas.getContext('2d').getImageData(left, top, width, height).data : new Uint8ClampedArray();
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        // When the pixels were read, by the page's clock, which the program's ticks keep.
        const time = performance.now();
        return { width, height, left, top, scale, canvasWidth: canvas.width, canvasHeight: canvas.height, bytes: btoa(text), time };
      },
      { selector: ids.canvas, box },
    );
    const picture = new Picture(part.width, part.height, Buffer.from(part.bytes, 'base64'), Math.round(part.scale * 1000) / 1000, part.left, part.top);
    picture.canvasWidth = part.canvasWidth;
    picture.canvasHeight = part.canvasHeight;
    picture.time = part.time;
    return picture;
  }

  // What the fixture page (tests/browser/fixture) painted: its world's glyphs, once the
  // paint is done.
  async fixtureWorld() {
    const handle = await this.page.waitForFunction(() => window.fixtureWorld, null, { timeout: patience });
    return handle.jsonValue();
  }

  // Polls the picture until accept(picture) gives something truthy, and returns that;
  // fails after timeout saying what it waited for.
  async waitForPicture(accept, what, { timeout = patience, box = null } = {}) {
    const deadline = Date.now() + timeout;
    let last;
    for (;;) {
      last = await this.picture(box);
      const result = accept(last);
      if (result) return result;
      if (Date.now() > deadline) {
        assert.fail(`waited ${timeout} ms for ${what}`);
      }
      await new Promise((resolved) => setTimeout(resolved, 15));
    }
  }

  // Waits until the picture has changed count times: count ticks have been drawn, at
  // least (a tick that moves nothing visible draws the same picture).
  async waitForChanges(count = 1, { timeout = patience, box = null } = {}) {
    let previous = await this.picture(box);
    for (let seen = 0; seen < count; seen += 1) {
      previous = await this.waitForPicture((p) => (p.equals(previous) ? null : p), `picture change ${seen + 1} of ${count}`, { timeout, box });
    }
    return previous;
  }

  // The canvas's context lost, as Chromium loses it with the GPU: contextlost, and the
  // backing store dropped (a new width empties it). restoreCanvasContext gives it back,
  // empty, with contextrestored. Says the alpha of the canvas's top-left pixel right after
  // the drop, read in the same task, so that no tick's paint can come between.
  async loseCanvasContext() {
    return this.page.evaluate((selector) => {
      const canvas = document.querySelector(selector);
      canvas.dispatchEvent(new Event('contextlost', { cancelable: true }));
      const width = canvas.width;
      canvas.width = 0;
      canvas.width = width;
      return canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3];
    }, ids.canvas);
  }

  async restoreCanvasContext() {
    await this.page.evaluate((selector) => document.querySelector(selector).dispatchEvent(new Event('contextrestored')), ids.canvas);
  }

  // --- what a person does

  // A point of the canvas (CSS px) as a point of the page: the pixel's centre.
  async pagePoint(x, y) {
    const box = await this.canvasBox();
    return { x: box.x + x + 0.5, y: box.y + y + 0.5 };
  }

  async click(x, y, button = 'left') {
    const at = await this.pagePoint(x, y);
    await this.page.mouse.click(at.x, at.y, { button });
  }

  async rightClick(x, y) {
    await this.click(x, y, 'right');
  }

  // A click at a point of the page (CSS px from the viewport's corner), on the canvas or
  // beside it.
  async clickPage(x, y, button = 'left') {
    await this.page.mouse.click(x, y, { button });
  }

  // A click in the middle of the element, once it is shown, as a person aims.
  async clickOn(selector, button = 'left') {
    await this.waitFor(selector);
    const box = await this.boxOf(selector);
    await this.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // Keys pressed one after the other as fast as a keyboard sends them, none waiting for
  // the page to have taken the one before: each 'Key' or 'Alt+Key' of keyboardKeys.
  async pressTogether(chords) {
    const cdp = await this.cdp();
    const sent = [];
    for (const chord of chords) {
      const parts = chord.split('+');
      let modifiers = 0;
      for (const part of parts) {
        const key = keyboardKeys[part];
        assert.ok(key, `no key ${part} among the keys pressTogether sends`);
        const down = modifierBits[part] !== undefined && part !== parts.at(-1);
        if (down) modifiers |= modifierBits[part];
        sent.push(cdp.send('Input.dispatchKeyEvent', { type: down ? 'rawKeyDown' : 'keyDown', modifiers, ...key, text: down ? undefined : key.text }));
      }
      for (const part of parts.slice().reverse()) {
        if (modifierBits[part] !== undefined && part !== parts.at(-1)) modifiers &= ~modifierBits[part];
        sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers, ...keyboardKeys[part], text: undefined }));
      }
    }
    await Promise.all(sent);
  }

  // A key whose character and place are given apart, as another layout or a Mac's
  // Option gives them (Option with the / key types ÷): key, code, the modifiers held
  // (alt, shift, ctrl) and the virtual-key code the browser reports (0 unless given).
  async pressAs({ key, code, alt = false, shift = false, ctrl = false, keyCode = 0 }) {
    const cdp = await this.cdp();
    const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
    const text = key.length === 1 && !ctrl ? key : undefined;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', modifiers, key, code, windowsVirtualKeyCode: keyCode, text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers, key, code, windowsVirtualKeyCode: keyCode });
  }

  // The id of the element with the focus (its tag where it has none).
  async focused() {
    return this.page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || null);
  }

  // The menu bar as assistive technology reads it: each title's id, aria-expanded and
  // tab index, the menu shown (its id, null for none) and the focus.
  async menus() {
    return this.page.evaluate((selector) => {
      const titles = [...document.querySelectorAll(`${selector} [aria-haspopup]`)];
      const shown = [...document.querySelectorAll(`${selector} [role="menu"]`)].filter((menu) => !menu.hidden);
      return {
        titles: titles.map((title) => ({ id: title.id, expanded: title.getAttribute('aria-expanded'), tabIndex: title.tabIndex })),
        shown: shown.map((menu) => menu.id),
        focus: document.activeElement?.id || null,
      };
    }, ids.menubar);
  }

  // The text colour of an element and the first background colour behind it that is
  // not transparent, each [r, g, b].
  async coloursOf(selector) {
    return this.page.evaluate((selector) => {
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 4).map(Number);
      let element = document.querySelector(selector);
      const colour = rgb(getComputedStyle(element).color).slice(0, 3);
      for (; element; element = element.parentElement) {
        const back = rgb(getComputedStyle(element).backgroundColor);
        if (back.length < 4 || back[3] > 0) return { colour, background: back.slice(0, 3) };
      }
      return { colour, background: [255, 255, 255] };
    }, selector);
  }

  // An element by its role and accessible name, as assistive technology finds it: how
  // many there are.
  async countByRole(role, name) {
    return this.page.getByRole(role, { name, exact: true }).count();
  }

  // An element as the browser's accessibility tree gives it to a screen reader: its
  // role, name, description and live setting (null where it has none), its text and
  // whether it has the focus.
  async accessibleOf(selector) {
    const cdp = await this.cdp();
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    assert.ok(nodeId, `no ${selector} in the page`);
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const node = nodes[0];
    const property = (name) => node.properties?.find((p) => p.name === name)?.value?.value ?? null;
    const inPage = await this.evaluate((selector) => {
      const element = document.querySelector(selector);
      return { text: element.textContent.trim(), focused: document.activeElement === element };
    }, selector);
    return {
      role: node.ignored ? null : node.role?.value ?? null,
      name: node.name?.value ?? '',
      description: node.description?.value ?? '',
      live: property('live'),
      ...inPage,
    };
  }

  // The keyboard's crosshair: null while it is hidden, else the canvas point (CSS px)
  // at its centre.
  async crosshair() {
    return this.page.evaluate(({ mark, canvas }) => {
      const element = document.querySelector(mark);
      if (element.hidden || getComputedStyle(element).display === 'none') return null;
      const box = element.getBoundingClientRect();
      const origin = document.querySelector(canvas).getBoundingClientRect();
      return { x: Math.floor(box.left + box.width / 2 - origin.left), y: Math.floor(box.top + box.height / 2 - origin.top) };
    }, { mark: ids.crosshair, canvas: ids.canvas });
  }

  // Whether an element shows a focus ring now: it matches :focus-visible and its outline
  // is drawn.
  async focusRing(selector) {
    return this.page.evaluate((selector) => {
      const element = document.querySelector(selector);
      const style = getComputedStyle(element);
      return element.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    }, selector);
  }

  async cdp() {
    this.session ??= await this.context.newCDPSession(this.page);
    return this.session;
  }

  // Several clicks at once, sent together so they fall between two ticks.
  async clickBurst(points, button = 'left') {
    const cdp = await this.cdp();
    const box = await this.canvasBox();
    const sent = [];
    for (const [x, y] of points) {
      const at = { x: box.x + x + 0.5, y: box.y + y + 0.5 };
      for (const type of ['mousePressed', 'mouseReleased']) {
        sent.push(cdp.send('Input.dispatchMouseEvent', { type, ...at, button, buttons: type === 'mousePressed' ? (button === 'left' ? 1 : 2) : 0, clickCount: 1 }));
      }
    }
    await Promise.all(sent);
  }

  // A key held down through repeats auto-repeat keydowns, then let go: sent together.
  async holdKey(key, repeats) {
    const cdp = await this.cdp();
    const sent = [];
    for (let i = 0; i <= repeats; i += 1) sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...cdpKeys[key], autoRepeat: i > 0 }));
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...cdpKeys[key], text: undefined }));
    await Promise.all(sent);
  }

  // A key put down and kept down, and later let go: Enter or Space.
  async keyDown(key) {
    await (await this.cdp()).send('Input.dispatchKeyEvent', { type: 'keyDown', ...cdpKeys[key] });
  }

  async keyUp(key) {
    await (await this.cdp()).send('Input.dispatchKeyEvent', { type: 'keyUp', ...cdpKeys[key], text: undefined });
  }

  // The browser window's inner size, CSS px.
  async resize(width, height) {
    await this.page.setViewportSize({ width, height });
  }

  // A drop-down of the menu bar opened by a click on its title: 'File' or 'Help'.
  async openMenu(menu) {
    const [title, items] = { File: [ids.fileMenu, ids.fileItems], Help: [ids.helpMenu, ids.helpItems] }[menu];
    await this.page.click(title);
    await this.page.locator(`${items}:not([hidden])`).waitFor({ timeout: patience });
  }

  // Whether a drop-down is open, and whether the About box is.
  async menuIsOpen(menu) {
    const items = { File: ids.fileItems, Help: ids.helpItems }[menu];
    return this.page.locator(`${items}:not([hidden])`).isVisible();
  }

  async aboutBoxIsOpen() {
    return (await this.page.locator(`${ids.aboutBox}[open]`).count()) === 1;
  }

  async tap(x, y) {
    const at = await this.pagePoint(x, y);
    await this.page.touchscreen.tap(at.x, at.y);
  }

  // A tap at a point of the page (CSS px from the viewport's corner).
  async tapPage(x, y) {
    await this.page.touchscreen.tap(x, y);
  }

  // A tap at exactly (x, y) of the canvas, CSS px, fractions and all: where within a
  // pixel the finger lands (a touch's point has fractions, a mouse's has none here).
  async tapPoint(x, y) {
    const box = await this.canvasBox();
    await this.page.touchscreen.tap(box.x + x, box.y + y);
  }

  // A finger put down at (x, y) of the canvas, moved along moves (canvas points) and
  // lifted after holdMs: a long press when it stays put.
  async touch(x, y, holdMs, moves = []) {
    const cdp = await this.cdp();
    const box = await this.canvasBox();
    const point = ([px, py]) => ({ x: box.x + px + 0.5, y: box.y + py + 0.5 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point([x, y])] });
    for (const move of moves) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(move)] });
    }
    await new Promise((resolved) => setTimeout(resolved, holdMs));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Two fingers put down either side of a page point (CSS px of the window, not of the
  // canvas), from apart to apart px from each other along a row, moved in steps and
  // lifted: a pinch that spreads them.
  async pinch(at, from, to, steps = 10) {
    const cdp = await this.cdp();
    const fingers = (gap) => [
      { x: at.x - gap / 2, y: at.y, id: 0 },
      { x: at.x + gap / 2, y: at.y, id: 1 },
    ];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(from) });
    for (let i = 1; i <= steps; i += 1) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(from + ((to - from) * i) / steps) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // One finger put down at a page point and dragged by (dx, dy) in steps: a swipe.
  async swipe(at, dx, dy, steps = 10) {
    const cdp = await this.cdp();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 0 }] });
    for (let i = 1; i <= steps; i += 1) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: at.x + (dx * i) / steps, y: at.y + (dy * i) / steps, id: 0 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // The page zoomed in as a pinch leaves it, from its top-left corner.
  async zoomPage(scale) {
    await (await this.cdp()).send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
  }

  // How far the page is zoomed and scrolled: the visual viewport's scale and place, and
  // the document's scroll.
  async view() {
    return this.page.evaluate(() => ({
      scale: window.visualViewport.scale,
      left: window.visualViewport.pageLeft,
      top: window.visualViewport.pageTop,
      scrollX: window.scrollX,
      scrollY: window.scrollY,
    }));
  }

  // Another page of the server in this session (a URL path), or, with none, the
  // program's page again, started as the session started it.
  async visit(urlPath = null) {
    if (urlPath !== null) {
      await this.page.goto(this.server.origin + urlPath);
      return;
    }
    if (this.seed !== null) await this.#holdAtSeed();
    await this.page.goto(this.url);
    await this.waitForStart();
    if (this.seed !== null) await this.context.clock.resume();
  }

  // The page told that it is hidden, as when its tab goes to the background or the
  // window is minimised, or shown again: the document's visibility and its event.
  async setPageHidden(hidden) {
    await this.page.evaluate((hidden) => {
      for (const [name, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
        Object.defineProperty(document, name, { configurable: true, get: () => value });
      }
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  }

  // What the page's timers did (a session opened with watchTimers): calls and runs, each
  // { name, at, pending } (a call's with its delay), the keydowns' times, the timers pending now and the page's
  // clock now, all in ms of the page's performance.now().
  async timerLog() {
    const log = await this.page.evaluate(() => window.glimwaxTimers?.() ?? null);
    assert.ok(log, 'the page\'s timers are not watched: open the session with watchTimers');
    return log;
  }

  // Waits until the page has no timer pending, and returns the log then.
  async waitForNoTimers(what) {
    const deadline = Date.now() + patience;
    for (;;) {
      const log = await this.timerLog();
      if (log.pending === 0) return log;
      assert.ok(Date.now() < deadline, `waited ${patience} ms for ${what}; ${log.pending} timer(s) still pending`);
      await new Promise((resolved) => setTimeout(resolved, 20));
    }
  }

  // Fingers put down together at canvas points (CSS px), each [x, y]; they stay down
  // until fingersUp.
  async fingersDown(points) {
    const cdp = await this.cdp();
    const box = await this.canvasBox();
    this.fingers = points.map(([x, y], id) => ({ x: box.x + x + 0.5, y: box.y + y + 0.5, id }));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.fingers });
  }

  // The fingers down lifted, together or (apartMs > 0) one after the other.
  async fingersUp(apartMs = 0) {
    const cdp = await this.cdp();
    const fingers = this.fingers ?? [];
    this.fingers = null;
    for (let left = fingers.length - 1; apartMs > 0 && left > 0; left -= 1) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: fingers.slice(0, left) });
      await new Promise((resolved) => setTimeout(resolved, apartMs));
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Fingers down at canvas points for holdMs, then lifted: a two-finger tap with two
  // points and a short hold, a two-finger long press with a long one.
  async touchFingers(points, holdMs, apartMs = 0) {
    await this.fingersDown(points);
    await new Promise((resolved) => setTimeout(resolved, holdMs));
    await this.fingersUp(apartMs);
  }

  // The page as on a Mac: the browser says so (navigator.platform), and the page is
  // loaded again to see it.
  async asMac() {
    const cdp = await this.cdp();
    const userAgent = await this.page.evaluate(() => navigator.userAgent);
    await cdp.send('Emulation.setUserAgentOverride', { userAgent, platform: 'MacIntel' });
    await this.reload();
  }

  // Whether the mark of a long press that has taken is shown.
  async pressShown() {
    return this.page.locator(ids.pressed).isVisible();
  }

  // --- what the page keeps

  // Everything the page could have stored: cookies, web storage, databases, caches and
  // service workers.
  async storedThings() {
    const cookies = await this.context.cookies();
    const inPage = await this.page.evaluate(async () => ({
      localStorage: localStorage.length,
      sessionStorage: sessionStorage.length,
      databases: indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : [],
      caches: await caches.keys(),
      serviceWorkers: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
    }));
    return { cookies: cookies.length, ...inPage };
  }
}
