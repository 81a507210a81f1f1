// Firefox: Debian's Firefox ESR, driven by puppeteer-core over WebDriver BiDi (no
// geckodriver: puppeteer speaks BiDi to Firefox itself). One browser for a test file, one
// fresh browser context (its own storage) for each session. The calendar clock is set by
// a preload script that runs before the page's own in every new document; keys go as
// WebDriver key values (keys.mjs), several clicks at once as one chain of pointer actions.
// Errors come as BiDi's log entries (a violation of the page's policy among them, as an
// error "Content-Security-Policy: ..."), requests as its network events.
// Touch goes as BiDi's pointer actions of the touch type, gestures (pinch, swipe) as one
// chain of them a finger each; what BiDi cannot do is a mobile viewport and the zoom a
// pinch leaves it at (cannot, below).
import { loadDriver, noteEvents, sleep } from './common.mjs';
import { cannotByKeyActions, pressActions, webDriverKeys } from './keys.mjs';
import { holdCalendar } from './preload.mjs';

export const firefoxPath = process.env.GLIMWAX_FIREFOX ?? '/usr/bin/firefox-esr';

export const cannot = {
  cdp: 'Firefox is driven over WebDriver BiDi; the DevTools protocol is Chromium\'s',
  mobile: 'WebDriver BiDi gives Firefox no mobile viewport (no meta viewport zoom)',
  zoom: 'WebDriver BiDi cannot set the page\'s zoom as a pinch leaves it (a phone\'s visual viewport)',
  ...cannotByKeyActions,
  touchFractions: 'Firefox takes a finger at whole CSS pixels, so where within a pixel a tap lands cannot be chosen',
  browserState: 'puppeteer over BiDi reads no browser storage state; the page\'s own storage is checked instead',
};

// A high-contrast theme as Firefox's own colours make it: the page's colours always
// overridden by these, which makes forced-colors active. The light window is tinted, so
// that it is told from the white a page paints by itself.
const forcedColours = {
  dark: { 'browser.display.document_color_use': 2, 'browser.display.use_system_colors': false, 'browser.display.background_color': '#000000', 'browser.display.foreground_color': '#ffffff' },
  light: { 'browser.display.document_color_use': 2, 'browser.display.use_system_colors': false, 'browser.display.background_color': '#fffff0', 'browser.display.foreground_color': '#000000' },
};

export async function launch() {
  const puppeteer = (await loadDriver('puppeteer-core', [[firefoxPath, 'firefox-esr']])).default;
  const start = (prefs = {}) => puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true, protocol: 'webDriverBiDi', extraPrefsFirefox: prefs });
  // Script off, a pixel ratio and forced colours are preferences of the whole browser
  // here (this Firefox's BiDi has no command for one page): a browser for each set of
  // them that a session asks for. The ratio is the one a screen of that density gives, which lays the
  // page out in whole device pixels; BiDi's emulated ratio scales a page of the CSS size
  // instead, to fractions of a device pixel that no screen has.
  const browsers = new Map();
  const browserFor = (options) => {
    const prefs = {};
    if (options.javaScriptEnabled === false) prefs['javascript.enabled'] = false;
    if ((options.deviceScaleFactor ?? 1) !== 1) prefs['layout.css.devPixelsPerPx'] = String(options.deviceScaleFactor);
    if (options.forcedColours) Object.assign(prefs, forcedColours[options.forcedColours]);
    const key = JSON.stringify(prefs);
    if (!browsers.has(key)) browsers.set(key, start(prefs));
    return browsers.get(key);
  };
  const browser = await browserFor({});
  return {
    name: 'firefox',
    version: await browser.version(),
    async session(options, seen) {
      return FirefoxSession.open(await browserFor(options), options, seen);
    },
    async close() {
      for (const started of browsers.values()) await (await started).close();
    },
  };
}

class FirefoxSession {
  static async open(browser, options, seen) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const session = new FirefoxSession(context, page, seen);
    await page.setViewport({ width: options.viewport.width, height: options.viewport.height, hasTouch: options.hasTouch });
    return session;
  }

  constructor(context, page, seen) {
    this.context = context;
    this.page = page;
    this.seen = seen;
    noteEvents(seen, page);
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

  // BiDi reports no request for a document from disk: its own load is read from the
  // page instead (its address: Firefox names its navigation's timing entry "document").
  async #noteFileLoad() {
    const loaded = await this.page.evaluate(() => location.href);
    if (loaded.startsWith('file:')) this.seen.requests.push(loaded);
  }

  async goto(url) {
    await this.page.goto(url);
    await this.#noteFileLoad();
  }

  async reload() {
    await this.page.reload();
    await this.#noteFileLoad();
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

  async keyDown(key) {
    await this.#actions([{ type: 'key', id: 'glimwax-keys', actions: webDriverKeys(key).map((value) => ({ type: 'keyDown', value })) }]);
  }

  async keyUp(key) {
    await this.#actions([{ type: 'key', id: 'glimwax-keys', actions: webDriverKeys(key).reverse().map((value) => ({ type: 'keyUp', value })) }]);
  }

  // One chain of key actions: dispatched in order, none waiting for the page.
  async pressTogether(chords) {
    await this.#actions([{ type: 'key', id: 'glimwax-keys', actions: chords.flatMap(pressActions) }]);
  }

  // The accessibility tree's nodes of that role and name, as BiDi locates them.
  async countByRole(role, name) {
    const found = await this.page.mainFrame().browsingContext.locateNodes({ type: 'accessibility', value: { role, name } });
    return found.length;
  }

  // A finger: pointer actions of the touch type, at whole pixels as the mouse's.
  #finger(actions) {
    return this.#actions([{ type: 'pointer', id: 'glimwax-finger', parameters: { pointerType: 'touch' }, actions }]);
  }

  static #at({ x, y }) {
    return { type: 'pointerMove', x: Math.floor(x), y: Math.floor(y), origin: 'viewport', width: 1, height: 1, pressure: 0.5 };
  }

  async tap(x, y) {
    await this.#finger([FirefoxSession.#at({ x, y }), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  }

  async touch(points, holdMs) {
    const [first, ...moves] = points;
    await this.#finger([FirefoxSession.#at(first), { type: 'pointerDown', button: 0 }]);
    for (const move of moves) await this.#finger([FirefoxSession.#at(move)]);
    await sleep(holdMs);  // a long press: its length is the behaviour
    await this.#finger([{ type: 'pointerUp', button: 0 }]);
  }

  // Each finger its own touch pointer, all in one chain, one a tick after the other:
  // fingers put down in one tick reach the page as one touchstart per finger, each
  // naming every finger as new.
  async fingersDown(points) {
    this.fingers = points.map((_, i) => `glimwax-finger-${i}`);
    const pause = { type: 'pause', duration: 0 };
    await this.#actions(points.map((point, i) => ({
      type: 'pointer', id: this.fingers[i], parameters: { pointerType: 'touch' },
      actions: [...Array(i).fill(pause), FirefoxSession.#at(point), { type: 'pointerDown', button: 0 }],
    })));
  }

  async fingersUp(apartMs) {
    const fingers = this.fingers ?? [];
    this.fingers = null;
    const up = (ids) => this.#actions(ids.map((id) => ({ type: 'pointer', id, parameters: { pointerType: 'touch' }, actions: [{ type: 'pointerUp', button: 0 }] })));
    if (apartMs <= 0) return up(fingers);
    for (let left = fingers.length - 1; left >= 0; left -= 1) {
      await up([fingers[left]]);
      if (left > 0) await sleep(apartMs);  // fingers lifted apart in time: the behaviour
    }
  }

  async gesture(paths) {
    await this.#actions(paths.map((path, i) => ({
      type: 'pointer', id: `glimwax-finger-${i}`, parameters: { pointerType: 'touch' },
      actions: [FirefoxSession.#at(path[0]), { type: 'pointerDown', button: 0 }, ...path.slice(1).map((point) => ({ ...FirefoxSession.#at(point), duration: 16 })), { type: 'pointerUp', button: 0 }],
    })));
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
    await this.context.close().catch(() => {});
  }
}
