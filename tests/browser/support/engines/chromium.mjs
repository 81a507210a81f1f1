// Chromium: Debian's, driven by playwright-core over the DevTools protocol. One browser for
// a test file, one fresh context (its own storage) for each session. Everything the tests
// do is there: the calendar clock through playwright's, console, errors and requests
// through its events, several clicks or a held key's repeats sent at once through the
// protocol.
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { chromiumOptions, chromiumPath } from '../chromium.mjs';

export const cannot = {};

export async function launch() {
  let playwright;
  try {
    playwright = await import('playwright-core');
  } catch (error) {
    throw new Error('playwright-core is not installed: run `npm ci` at the repository root (scripts/setup does it). ' + error.message);
  }
  assert.ok(fs.existsSync(chromiumPath), `no Chromium at ${chromiumPath}: scripts/setup installs Debian's chromium`);
  const browser = await playwright.chromium.launch(chromiumOptions());
  return {
    name: 'chromium',
    version: browser.version(),
    session: (options, seen) => ChromiumSession.open(browser, options, seen),
    close: () => browser.close(),
  };
}

class ChromiumSession {
  static async open(browser, options, seen) {
    const context = await browser.newContext({
      viewport: options.viewport,
      deviceScaleFactor: options.deviceScaleFactor,
      hasTouch: options.hasTouch,
      isMobile: options.isMobile,
      serviceWorkers: 'allow',
    });
    return new ChromiumSession(context, seen);
  }

  constructor(context, seen) {
    this.context = context;
    this.seen = seen;
    context.on('request', (request) => seen.requests.push(request.url()));
    context.on('requestfailed', (request) => seen.problems.push(`request failed: ${request.url()}`));
  }

  async preload(fn, arg) {
    await this.context.addInitScript(fn, arg);
  }

  // The calendar stands at the seed's second until released, on every start of the page.
  async holdCalendar(seedMs) {
    if (!this.clockInstalled) await this.context.clock.install({ time: seedMs });
    else await this.context.clock.setSystemTime(seedMs);
    this.clockInstalled = true;
    await this.context.clock.pauseAt(seedMs + 500);
  }

  async releaseCalendar() {
    await this.context.clock.resume();
  }

  async goto(url) {
    if (!this.page) {
      this.page = await this.context.newPage();
      this.page.on('console', (message) => {
        this.seen.console.push(`${message.type()}: ${message.text()}`);
        if (message.type() === 'error') this.seen.problems.push(`console error: ${message.text()}`);
      });
      this.page.on('pageerror', (error) => this.seen.problems.push(`uncaught in the page: ${error.stack ?? error}`));
      this.page.on('crash', () => this.seen.problems.push('the page crashed'));
    }
    await this.page.goto(url);
  }

  async reload() {
    await this.page.reload();
  }

  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  async click(x, y, button) {
    await this.page.mouse.click(x, y, { button });
  }

  async cdp() {
    this.cdpSession ??= await this.context.newCDPSession(this.page);
    return this.cdpSession;
  }

  // All the presses and releases sent before the first is answered.
  async clickBurst(points, button) {
    const cdp = await this.cdp();
    const sent = [];
    for (const { x, y } of points) {
      for (const type of ['mousePressed', 'mouseReleased']) {
        sent.push(cdp.send('Input.dispatchMouseEvent', { type, x, y, button, buttons: type === 'mousePressed' ? (button === 'left' ? 1 : 2) : 0, clickCount: 1 }));
      }
    }
    await Promise.all(sent);
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  async holdKey(key, repeats) {
    const keys = {
      Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
      Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
    };
    assert.ok(keys[key], `holdKey knows Enter and Space, not ${key}`);
    const cdp = await this.cdp();
    const sent = [];
    for (let i = 0; i <= repeats; i += 1) sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys[key], autoRepeat: i > 0 }));
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...keys[key], text: undefined }));
    await Promise.all(sent);
  }

  async tap(x, y) {
    await this.page.touchscreen.tap(x, y);
  }

  async touch(points, holdMs) {
    const cdp = await this.cdp();
    const [first, ...moves] = points;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first] });
    for (const move of moves) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [move] });
    await new Promise((resolved) => setTimeout(resolved, holdMs));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async resize(width, height) {
    await this.page.setViewportSize({ width, height });
  }

  async screenshot(file, selector) {
    if (!this.page || this.page.isClosed()) return;
    if (selector) await this.page.locator(selector).screenshot({ path: file });
    else await this.page.screenshot({ path: file });
  }

  async cookies() {
    return this.context.cookies();
  }

  // What the browser itself holds for the page's origins: cookies and web storage.
  async browserState() {
    const state = await this.context.storageState();
    return { cookies: state.cookies, origins: state.origins };
  }

  async close() {
    await this.context.close().catch(() => {});
  }
}
