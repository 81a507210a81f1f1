// Firefox: Debian's Firefox ESR, driven by puppeteer-core over WebDriver BiDi (no
// geckodriver: puppeteer speaks BiDi to Firefox itself). One browser for a test file, one
// fresh browser context (its own storage) for each session. The calendar clock is set by
// a preload script that runs before the page's own in every new document; keys go as
// WebDriver key values (keys.mjs), several clicks at once as one chain of pointer actions.
// What BiDi cannot do: the DevTools protocol's gestures (pinch, swipe) and a mobile
// viewport's zoom.
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { pressActions, webDriverKeys } from './keys.mjs';
import { holdCalendar, takeSeen, watchPage } from './preload.mjs';

export const firefoxPath = process.env.GLIMWAX_FIREFOX ?? '/usr/bin/firefox-esr';

export const cannot = {
  cdp: 'Firefox is driven over WebDriver BiDi; the DevTools protocol is Chromium\'s',
  mobile: 'WebDriver BiDi gives Firefox no mobile viewport (no meta viewport zoom)',
  browserState: 'puppeteer over BiDi reads no browser storage state; the page\'s own storage is checked instead',
};

export async function launch() {
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (error) {
    throw new Error('puppeteer-core is not installed: run `npm ci` at the repository root (scripts/setup does it). ' + error.message);
  }
  assert.ok(fs.existsSync(firefoxPath), `no Firefox at ${firefoxPath}: scripts/setup installs Debian's firefox-esr`);
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true, protocol: 'webDriverBiDi' });
  return {
    name: 'firefox',
    version: await browser.version(),
    session: (options, seen) => FirefoxSession.open(browser, options, seen),
    close: () => browser.close(),
  };
}

class FirefoxSession {
  static async open(browser, options, seen) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const session = new FirefoxSession(context, page, seen);
    await page.setViewport({ width: options.viewport.width, height: options.viewport.height, deviceScaleFactor: options.deviceScaleFactor, hasTouch: options.hasTouch });
    // The policy's violations are noted by the page's watch: the console events carry
    // none of them.
    await session.preload(watchPage, false);
    return session;
  }

  constructor(context, page, seen) {
    this.context = context;
    this.page = page;
    this.seen = seen;
    page.on('console', (message) => {
      seen.console.push(`${message.type()}: ${message.text()}`);
      if (message.type() === 'error') seen.problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => seen.problems.push(`uncaught in the page: ${error.stack ?? error}`));
    page.on('request', (request) => seen.requests.push(request.url()));
    page.on('requestfailed', (request) => seen.problems.push(`request failed: ${request.url()}`));
  }

  async preload(fn, arg) {
    await this.page.evaluateOnNewDocument(fn, arg);
  }

  // The preload holds every new document's calendar, reloads included.
  async holdCalendar(seedMs) {
    if (this.calendarHeld) return;
    this.calendarHeld = true;
    await this.preload(holdCalendar, seedMs);
  }

  async releaseCalendar() {
    await this.page.evaluate(() => window.__glimwaxCalendar.release());
  }

  // What the page's watch noted, before its document goes.
  async collect() {
    const taken = await this.page.evaluate(takeSeen).catch(() => null);
    if (taken) this.seen.problems.push(...taken.problems);
  }

  async goto(url) {
    await this.page.goto(url);
  }

  async reload() {
    await this.collect();
    await this.page.reload();
  }

  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  #actions(actions) {
    // One chain of actions: BiDi dispatches it in order without a round trip between.
    return this.page.mainFrame().browsingContext.performActions(actions);
  }

  // Firefox rounds a pointer's point to whole CSS pixels (puppeteer's mouse does too):
  // sent as the pixel the point lies in, as a person's pointer on it would be.
  async click(x, y, button) {
    await this.clickBurst([{ x, y }], button);
  }

  async clickBurst(points, button) {
    const number = { left: 0, middle: 1, right: 2 }[button];
    const actions = points.flatMap(({ x, y }) => [
      { type: 'pointerMove', x: Math.floor(x), y: Math.floor(y), origin: 'viewport' },
      { type: 'pointerDown', button: number },
      { type: 'pointerUp', button: number },
    ]);
    await this.#actions([{ type: 'pointer', id: 'glimwax-mouse', parameters: { pointerType: 'mouse' }, actions }]);
  }

  async press(key) {
    await this.#actions([{ type: 'key', id: 'glimwax-keys', actions: pressActions(key) }]);
  }

  // WebDriver marks a keydown of a key already down as a repeat.
  async holdKey(key, repeats) {
    const [value] = webDriverKeys(key);
    const actions = [...Array(repeats + 1)].map(() => ({ type: 'keyDown', value }));
    await this.#actions([{ type: 'key', id: 'glimwax-keys', actions: [...actions, { type: 'keyUp', value }] }]);
  }

  async tap(x, y) {
    await this.page.touchscreen.tap(x, y);
  }

  async touch(points, holdMs) {
    const [first, ...moves] = points;
    const finger = await this.page.touchscreen.touchStart(first.x, first.y);
    for (const move of moves) await finger.move(move.x, move.y);
    await new Promise((resolved) => setTimeout(resolved, holdMs));
    await finger.end();
  }

  async resize(width, height) {
    const viewport = this.page.viewport();
    await this.page.setViewport({ ...viewport, width, height });
  }

  async screenshot(file, selector) {
    if (this.page.isClosed()) return;
    if (selector) await (await this.page.$(selector)).screenshot({ path: file });
    else await this.page.screenshot({ path: file });
  }

  async cookies() {
    return this.context.cookies();
  }

  async close() {
    await this.collect();
    await this.context.close().catch(() => {});
  }
}
