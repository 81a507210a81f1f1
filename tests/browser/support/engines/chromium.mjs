// Chromium: Debian's, driven by playwright-core over the DevTools protocol. One browser for
// a test file, one fresh context (its own storage) for each session. Everything the tests
// do is there: the calendar clock through playwright's, console, errors and requests
// through its events, several clicks or a held key's repeats sent at once through the
// protocol.
import assert from 'node:assert/strict';

import { chromiumOptions, chromiumPath } from '../chromium.mjs';
import { loadDriver, noteEvents, sleep } from './common.mjs';

export const cannot = {};

// Keys as a keyboard sends them through the protocol, for the verbs that send keys
// without waiting on the page between them: key, code and the virtual-key code browsers
// still carry.
const keyboardKeys = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  Alt: { key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18 },
  Shift: { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 },
  Slash: { key: '/', code: 'Slash', windowsVirtualKeyCode: 191, text: '/' },
};
const modifierBits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };
// The keys keyDown and keyUp send as the browser's own key events, with their text.
const cdpKeys = { Enter: keyboardKeys.Enter, Space: keyboardKeys.Space };

export async function launch() {
  const playwright = await loadDriver('playwright-core', [[chromiumPath, 'chromium']]);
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
      javaScriptEnabled: options.javaScriptEnabled ?? true,
      serviceWorkers: 'allow',
      ...(options.forcedColours ? { forcedColors: 'active', colorScheme: options.forcedColours } : {}),
    });
    return new ChromiumSession(context, seen);
  }

  constructor(context, seen) {
    this.context = context;
    this.seen = seen;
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
      noteEvents(this.seen, this.page, this.context);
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
    const keys = cdpKeys;
    assert.ok(keys[key], `holdKey knows Enter and Space, not ${key}`);
    const cdp = await this.cdp();
    const sent = [];
    for (let i = 0; i <= repeats; i += 1) sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys[key], autoRepeat: i > 0 }));
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...keys[key], text: undefined }));
    await Promise.all(sent);
  }

  async keyDown(key) {
    if (cdpKeys[key]) await (await this.cdp()).send('Input.dispatchKeyEvent', { type: 'keyDown', ...cdpKeys[key] });
    else await this.page.keyboard.down(key);
  }

  async keyUp(key) {
    if (cdpKeys[key]) await (await this.cdp()).send('Input.dispatchKeyEvent', { type: 'keyUp', ...cdpKeys[key], text: undefined });
    else await this.page.keyboard.up(key);
  }

  // Every key event sent before the first is answered.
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

  async pressAs({ key, code, alt, shift, ctrl, keyCode }) {
    const cdp = await this.cdp();
    const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
    const text = key.length === 1 && !ctrl ? key : undefined;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', modifiers, key, code, windowsVirtualKeyCode: keyCode, text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers, key, code, windowsVirtualKeyCode: keyCode });
  }

  async countByRole(role, name) {
    return this.page.getByRole(role, { name, exact: true }).count();
  }

  async tap(x, y) {
    await this.page.touchscreen.tap(x, y);
  }

  async touch(points, holdMs) {
    const cdp = await this.cdp();
    const [first, ...moves] = points;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first] });
    for (const move of moves) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [move] });
    await sleep(holdMs);  // a long press: its length is the behaviour
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async fingersDown(points) {
    this.fingers = points.map(({ x, y }, id) => ({ x, y, id }));
    await (await this.cdp()).send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.fingers });
  }

  async fingersUp(apartMs) {
    const cdp = await this.cdp();
    const fingers = this.fingers ?? [];
    this.fingers = null;
    for (let left = fingers.length - 1; apartMs > 0 && left > 0; left -= 1) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: fingers.slice(0, left) });
      await sleep(apartMs);  // fingers lifted apart in time: the behaviour
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async gesture(paths) {
    const cdp = await this.cdp();
    const at = (i) => paths.map((path, id) => ({ ...path[i], id }));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
    for (let i = 1; i < paths[0].length; i += 1) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async zoomPage(scale) {
    await (await this.cdp()).send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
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
