// The harness of the browser tests: the page in one browser engine, chosen by
// GLIMWAX_ENGINE (chromium, the default; firefox; webkit), served from 127.0.0.1 on a free
// port or opened from disk, one fresh session (its own storage) per test, and what a
// person does (mouse, keys, touch) as real input events. The picture comes back from the
// canvas's pixels. Every test fails on a console error, an uncaught exception in the
// page, a violation of its policy, or a request for anything but the page's own files.
//
// Every verb a test uses is a method of Glimwax, written once here on top of the few
// things each engine does in its own way (support/engines/: how to start it, send input,
// run a function in the page, hold the calendar, see errors and requests). A test needs
// no engine of its own: a case that an engine cannot do is skipped there, with the reason
// printed (pageTest's needs, or a verb that engine lacks).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { poll, sleep } from './engines/common.mjs';
import { Picture } from './pixels.mjs';
import { serve } from './server.mjs';
import { programStarted } from './started.mjs';

export { poll };

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../../..');

// The engine of this run.
export const engineName = process.env.GLIMWAX_ENGINE ?? 'chromium';
const engines = ['chromium', 'firefox', 'webkit'];
assert.ok(engines.includes(engineName), `GLIMWAX_ENGINE is ${engineName}: it names one of ${engines.join(', ')}`);
const engineModule = await import(`./engines/${engineName}.mjs`);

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

// Generous, for a machine busy with other builds; every wait polls and ends as soon as
// what it waits for is there.
export const patience = Number(process.env.GLIMWAX_BROWSER_PATIENCE ?? 10000);


// The page's timers and keys as the page sees them, noted by a preload (it runs outside
// the page's policy, as any instrumentation does): each setTimeout, setInterval and
// requestAnimationFrame asked for and each callback run, with the number then pending,
// and each keydown and mousedown, all on the page's own clock (performance.now()).
function watchTimers() {
  const log = { calls: [], runs: [], keydowns: [], mousedowns: [] };
  const pending = new Set();
  const waiting = [];
  const realSetTimeout = window.setTimeout.bind(window);
  const wrap = (name, clearName) => {
    const real = window[name];
    const clear = window[clearName];
    window[name] = function (callback, ...rest) {
      let key = null;
      const run = function (...args) {
        if (name !== 'setInterval') pending.delete(key);
        log.runs.push({ name, at: performance.now(), pending: pending.size });
        // Woken after the callback, as promises settle once the task is done.
        for (const wake of waiting.splice(0)) wake();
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
  window.addEventListener('mousedown', () => log.mousedowns.push(performance.now()), true);
  Object.defineProperty(window, 'glimwaxTimers', { value: () => ({ ...log, now: performance.now(), pending: pending.size }) });
  // True once the page's next timer callback has run and then delay ms have passed,
  // false if none ran within ms.
  Object.defineProperty(window, 'glimwaxNextTimerRun', {
    value: (ms, delay = 0) => new Promise((settle) => {
      waiting.push(() => (delay > 0 ? realSetTimeout(() => settle(true), delay) : settle(true)));
      realSetTimeout(() => settle(false), ms + delay);
    }),
  });
}

// A browser without WebAssembly.
function withoutWebAssembly() {
  delete window.WebAssembly;
}

// The browser of a Mac, as the page asks for it.
function onAMac() {
  Object.defineProperty(Navigator.prototype, 'platform', { configurable: true, get: () => 'MacIntel' });
}

// Why this engine cannot do a thing a test needs, or null when it can.
export function cannot(need) {
  const ratio = /^ratio (.+)$/.exec(need);
  const reason = ratio ? engineModule.cannotRatio?.(Number(ratio[1])) : engineModule.cannot[need];
  return reason ? `${engineName}: ${reason}` : null;
}

// A verb this engine lacks: the test that called it is skipped with the reason.
export class Unsupported extends Error {}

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
  const server = await serve(Object.fromEntries(Object.entries(mounts).map(([url, file]) => [url, path.dirname(file)])));
  let engine;
  try {
    engine = await engineModule.launch();
  } catch (error) {
    await server.close();
    throw error;
  }
  shared = { server, engine };
  return shared;
}

after(async () => {
  if (!shared) return;
  const { server, engine } = shared;
  shared = null;
  await engine.close();
  await server.close();
});

// What a session's options need of the engine, besides what the test names in needs.
function needsOf(options) {
  return [
    ...(options.needs ?? []),
    ...(options.hasTouch ? ['touch'] : []),
    ...(options.isMobile ? ['mobile'] : []),
    ...(options.javaScriptEnabled === false ? ['scriptOff'] : []),
    ...(options.forcedColours ? ['forcedColours'] : []),
    ...((options.deviceScaleFactor ?? 1) !== 1 ? [`ratio ${options.deviceScaleFactor}`] : []),
  ];
}

// test() for one session with the page: opens it, runs body(glimwax, t), then checks
// that nothing went wrong in the page and closes it, pass or fail.
//   options: seed (calendar seconds the page starts at), viewport, deviceScaleFactor,
//   hasTouch, isMobile, forcedColours (the browser opened under a high-contrast theme's
//   forced colours: 'light' or 'dark'), needs (what else the engine must do: 'cdp',
//   'touch', ...),
//   timeout (ms), page (URL path; the program's page by default), mounts, from ('disk'
//   opens the page, or file, from disk), start (false: do not wait for the first paint),
//   preloads (functions run in every document before the page's script, each time it
//   loads: to take something away from the browser, say), watchTimers (true: the page's
//   timers noted from before its first script on, for timerLog());
//   for a browser that cannot run the program: javaScriptEnabled (false: script off; no
//   wait for a start), webAssembly (false: none in the page), policy (a content
//   security policy the page's HTML arrives with, beside its own); todo (why the case
//   is known to fail in this engine: it runs, and node reports it as to do, not failed).
export function pageTest(name, options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  const skip = needsOf(options).map(cannot).find(Boolean);
  if (skip) {
    test(name, { skip });
    return;
  }
  test(name, { timeout: options.timeout ?? 120000, todo: options.todo }, async (t) => {
    const glimwax = await Glimwax.open(options);
    glimwax.note = (line) => t.diagnostic(line);
    let failed = false;
    try {
      await body(glimwax, t);
    } catch (error) {
      if (error instanceof Unsupported) {
        await glimwax.close();
        t.skip(error.message);
        return;
      }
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
  // A session with the page, outside pageTest: the caller closes it.
  static async open(options = {}) {
    const mounts = options.mounts ?? { '/': pagePath };
    const { server, engine } = await harness(mounts);
    options = {
      viewport: { width: 1016, height: 659 },
      deviceScaleFactor: 1,
      hasTouch: false,
      isMobile: false,
      ...options,
      server,
    };
    const seen = { problems: [], requests: [], console: [] };
    server.policy = options.policy ?? null;
    const session = await engine.session(options, seen);
    const glimwax = new Glimwax(engine, session, server, seen, options);
    try {
      await glimwax.#start(options);
    } catch (error) {
      await glimwax.close();
      throw error;
    }
    return glimwax;
  }

  constructor(engine, session, server, seen, options) {
    this.engine = engine.name;
    this.session = session;
    this.server = server;
    this.seen = seen;
    this.fromDisk = options.from === 'disk';
    this.url = this.fromDisk
      ? pathToFileURL(fs.realpathSync(options.file ?? pagePath)).href
      : server.origin + (options.page ?? '/' + path.basename(pagePath));
    this.seed = options.seed ?? null;
    this.servedFrom = server.requests.length;  // the server's log from this session on
    this.closed = false;
    // A line for the test's report (pageTest's is the test's own diagnostic).
    this.note = (line) => console.log(line);
  }

  // Console errors, uncaught exceptions, policy violations, crashes.
  get problems() {
    return this.seen.problems;
  }

  // Every address the session asked for.
  get requests() {
    return this.seen.requests;
  }

  // What the page wrote to its console, a line each ('error: ...').
  get consoleLines() {
    return this.seen.console;
  }

  async #start(options) {
    await this.#load(async () => {
      // After the calendar's own: the page's calls are noted, not the clock's.
      if (options.watchTimers) await this.session.preload(watchTimers);
      if (options.webAssembly === false) await this.session.preload(withoutWebAssembly);
      for (const fn of options.preloads ?? []) await this.session.preload(fn);
      this.url = (await this.session.goto(this.url)) ?? this.url;
    }, options.start !== false && options.javaScriptEnabled !== false);
  }

  // The program's page loaded by load(): in a session with a seed the calendar is held at
  // it until the program has started, so that its generator is seeded from that second;
  // with started false, nothing is waited for (nor the calendar let go).
  async #load(load, started = true) {
    if (this.seed !== null) await this.session.holdCalendar(this.seed * 1000);
    await load();
    if (!started) return;
    await this.waitForStart();
    if (this.seed !== null) await this.session.releaseCalendar();
  }

  // A verb this engine cannot do ends the test as skipped, saying why.
  #need(what) {
    const reason = cannot(what);
    if (reason) throw new Unsupported(reason);
  }

  // The verbs that are the session's own, each the engine's verb by the same name (or
  // the one given as as), after a check of what the engine must do for it (need).
  static {
    const verbs = {
      // fn(arg) run in the page, and what it returns (a promise is awaited); fn and arg go
      // to the page as source and JSON.
      evaluate: {},
      // fn(arg) run in the page from now on in every new document before the page's own
      // script (the next reload's, say), outside the page's policy as any instrumentation.
      preload: {},
      // A key or a combination, by playwright's names: 'Space', 'Enter', 'Alt+Shift+Slash'.
      press: {},
      // A key put down and kept down, and later let go: by the names press takes ('Enter',
      // 'Space', 'Control', ...). A click meanwhile carries a modifier kept down.
      keyDown: {},
      keyUp: {},
      // Keys pressed one after the other as fast as a keyboard sends them, none waiting for
      // the page to have taken the one before: each a name or combination press takes.
      pressTogether: {},
      // A tap at a point of the page (CSS px from the viewport's corner).
      tapPage: { as: 'tap', need: 'touch' },
      // The page zoomed in as a pinch leaves it, from its top-left corner.
      zoomPage: { need: 'zoom' },
      // The browser window made to give the page this viewport (CSS px).
      resize: {},
      // The DevTools protocol session of the page, for what only Chromium does.
      cdp: { need: 'cdp' },
      // How many elements have this role and accessible name (exactly), as the browser's
      // own accessibility tree gives them to assistive technology.
      countByRole: {},
      // What the browser itself holds for the page: its cookies and its origins' storage.
      browserState: { need: 'browserState' },
    };
    for (const [verb, { as = verb, need = null }] of Object.entries(verbs)) {
      Glimwax.prototype[verb] = async function (...args) {
        if (need) this.#need(need);
        return this.session[as](...args);
      };
    }
  }

  // The program has started once its first paint covers the canvas (support/started.mjs).
  async waitForStart() {
    await this.waitUntil(programStarted, ids.canvas, 'the program\'s first paint');
  }

  // A reload starts the program again; in a session with a seed it starts from that same
  // seed, so what a click releases afterwards is known too (the generator is seeded from
  // the calendar's second, and a release at rest changes no picture).
  async reload() {
    await this.#load(() => this.session.reload());
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.session.close().catch(() => {});
    this.server.policy = null;
  }

  // Brings problems, requests and consoleLines up to date: in the engines that see them
  // from inside the page (WebKit; Firefox for policy violations) they are read from it
  // before each reload and at the end, and now.
  async collect() {
    await this.session.collect?.();
  }

  // Problems the test itself caused and expects, taken off the list: filter(line) true
  // for those to keep; from: only those noted since problems.length was from.
  async forgiveProblems(filter, { from = 0 } = {}) {
    await this.collect();
    this.seen.problems = [...this.seen.problems.slice(0, from), ...this.seen.problems.slice(from).filter(filter)];
  }

  // An address of the page's own: on its server, or (from disk) the page's file itself.
  #own(url) {
    if (url.startsWith('data:')) return true;
    return this.fromDisk ? url === this.url : url.startsWith(this.server.origin + '/');
  }

  // Nothing went wrong in the page, and it asked for nothing but its own files.
  expectNothingWentWrong() {
    assert.deepEqual(this.problems, [], 'the page reported problems');
    const foreign = this.requests.filter((url) => !this.#own(url));
    assert.deepEqual(foreign, [], 'requests beyond the page\'s own files');
    const missing = this.server.requests.slice(this.servedFrom).filter((r) => r.status !== 200);
    assert.deepEqual(missing, [], 'requests the server could not answer with a file');
  }

  async keepScreenshot(name) {
    if (!artifacts || this.closed) return;
    fs.mkdirSync(artifacts, { recursive: true });
    const file = path.join(artifacts, name.replace(/[^A-Za-z0-9]+/g, '-') + '.png');
    try {
      await this.session.screenshot(file);
      console.log(`screenshot: ${file}`);
    } catch {
      // a crashed page takes none
    }
    await this.session.collect?.();
    if (this.consoleLines.length) console.log('console of the page:\n  ' + this.consoleLines.slice(-30).join('\n  '));
  }

  // A screenshot of the page, or of one element of it, as a PNG file.
  // Once emulate() has set a ratio or zoom, the page's is the browser's own capture of
  // what it shows, which leaves that as it is (the driver's would set its own again).
  async screenshot(file, selector = null) {
    if (selector || !this.display) {
      await this.session.screenshot(file, selector);
      return;
    }
    const view = await this.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
    const { data } = await (await this.cdp()).send('Page.captureScreenshot', { format: 'png', clip: { x: 0, y: 0, ...view, scale: 1 } });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  // --- the page

  // What the page was in when a wait gave up, in one line for the failure's message: a
  // wait that fails because the world was held, the page hidden or the focus elsewhere
  // then says so.
  async stateLine() {
    const state = await this.evaluate((ids) => ({
      visibility: document.visibilityState,
      focused: document.hasFocus(),
      focus: document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || null,
      menus: [...document.querySelectorAll(`${ids.menubar} [role="menu"]`)].filter((menu) => !menu.hidden).map((menu) => menu.id),
      aboutBox: document.querySelector(`${ids.aboutBox}[open]`) !== null,
      ended: document.querySelector(ids.ended)?.hidden === false,
      viewport: [innerWidth, innerHeight],
    }), ids).catch((error) => ({ unreadable: String(error.message ?? error).split('\n')[0] }));
    return `the page then: ${JSON.stringify(state)}`;
  }

  // Polls fn(arg) in the page until it gives something truthy, and returns that; fails
  // after timeout saying what it waited for.
  async waitUntil(fn, arg, what, { timeout = patience, interval = 20 } = {}) {
    return poll(what, timeout, () => this.evaluate(fn, arg), { interval, then: () => this.stateLine() });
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
  // shown or not), 'hidden' (not shown, or not there) or 'gone'.
  async waitFor(selector, state = 'shown', { timeout = patience } = {}) {
    const states = { shown: (e) => e?.shown, attached: (e) => e !== null, hidden: (e) => !e?.shown, gone: (e) => e === null };
    assert.ok(states[state], `waitFor knows the states ${Object.keys(states).join(', ')}, not ${state}`);
    await poll(`${selector} to be ${state}`, timeout, async () => states[state](await this.element(selector)));
  }

  async title() {
    return this.evaluate(() => document.title);
  }

  // What the page shows as text now, a line each: the text of each shown element that
  // holds text of its own (a menu item with its underlined letter is one line); hidden
  // elements show nothing. Walked in the DOM, as the engines' innerText puts lines apart
  // each in its own way (WebKit's joins an open menu's title and items in one line).
  async shownLines() {
    return this.evaluate(() => {
      const lines = [];
      const walk = (element) => {
        if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden') return;
        const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
        if (own) lines.push(element.textContent.replace(/\s+/g, ' ').trim());
        else for (const child of element.children) walk(child);
      };
      walk(document.body);
      return lines;
    });
  }

  // The id of the element with the focus (its tag where it has none).
  async focused() {
    return this.evaluate(() => document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || null);
  }

  // Whether the focus is on the element or within it.
  async hasFocusWithin(selector) {
    return this.evaluate((selector) => document.querySelector(selector)?.contains(document.activeElement) ?? false, selector);
  }

  // Waits until the element has the focus.
  async waitForFocus(selector, what) {
    await this.waitUntil((selector) => document.activeElement === document.querySelector(selector), selector, what);
  }

  // The menu bar as assistive technology reads it: each title's id, aria-expanded and
  // tab index, the menu shown (its id, null for none) and the focus.
  async menus() {
    return this.evaluate((selector) => {
      const titles = [...document.querySelectorAll(`${selector} [aria-haspopup]`)];
      const shown = [...document.querySelectorAll(`${selector} [role="menu"]`)].filter((menu) => !menu.hidden);
      return {
        titles: titles.map((title) => ({ id: title.id, expanded: title.getAttribute('aria-expanded'), tabIndex: title.tabIndex })),
        shown: shown.map((menu) => menu.id),
        focus: document.activeElement?.id || null,
      };
    }, ids.menubar);
  }

  // A drop-down of the menu bar opened by a click on its title: 'File' or 'Help'.
  async openMenu(menu) {
    const [title, items] = { File: [ids.fileMenu, ids.fileItems], Help: [ids.helpMenu, ids.helpItems] }[menu];
    await this.clickOn(title);
    await this.waitFor(`${items}:not([hidden])`);
  }

  // Whether the About box is open.
  async aboutBoxIsOpen() {
    return this.evaluate((selector) => document.querySelector(selector) !== null, `${ids.aboutBox}[open]`);
  }

  // The text colour of an element and the first background colour behind it that is
  // not transparent, each [r, g, b].
  async coloursOf(selector) {
    return this.evaluate((selector) => {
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

  // The keyboard's crosshair: null while it is hidden, else the canvas point (CSS px)
  // at its centre.
  async crosshair() {
    return this.evaluate(({ mark, canvas }) => {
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
    return this.evaluate((selector) => {
      const element = document.querySelector(selector);
      const style = getComputedStyle(element);
      return element.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    }, selector);
  }

  // Whether the mark of a long press that has taken is shown.
  async pressShown() {
    return this.isShown(ids.pressed);
  }

  // The page told that it is hidden, as when its tab goes to the background or the
  // window is minimised, or shown again: the document's visibility and its event. In a
  // page whose paints are noted (support/paints.mjs's notePaints among the preloads),
  // says how many it painted while it took the event; else null.
  async setPageHidden(hidden) {
    return this.evaluate((hidden) => {
      for (const [name, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
        Object.defineProperty(document, name, { configurable: true, get: () => value });
      }
      const before = window.paintTimes?.length ?? null;
      document.dispatchEvent(new Event('visibilitychange'));
      return before === null ? null : window.paintTimes.length - before;
    }, hidden);
  }

  // What the page's timers did (a session opened with watchTimers): calls and runs, each
  // { name, at, pending }, the keydowns' times, the timers pending now and the page's
  // clock now, all in ms of the page's performance.now().
  async timerLog() {
    const log = await this.evaluate(() => window.glimwaxTimers?.() ?? null);
    assert.ok(log, 'the page\'s timers are not watched: open the session with watchTimers');
    return log;
  }

  // Returns delay ms after the page's next timer callback has run (a turn of its frame
  // loop); just after it, when the one after it is furthest off, unless told otherwise.
  async afterTimerRun(delay = 0) {
    const ran = await this.evaluate(({ ms, wait }) => window.glimwaxNextTimerRun?.(ms, wait) ?? null, { ms: patience, wait: delay });
    assert.notEqual(ran, null, 'the page\'s timers are not watched: open the session with watchTimers');
    assert.ok(ran, `waited ${patience} ms for a turn of the page's frame loop; ${await this.stateLine()}`);
  }

  // Waits until the page has no timer pending, and returns the log then.
  async waitForNoTimers(what) {
    let log;
    await poll(what, patience, async () => {
      log = await this.timerLog();
      return log.pending === 0;
    }, { then: () => `${log.pending} timer(s) still pending` });
    return log;
  }

  // How far the page is zoomed and scrolled: the visual viewport's scale and place, and
  // the document's scroll.
  async view() {
    return this.evaluate(() => ({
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
      await this.collect();
      await this.session.goto(this.server.origin + urlPath);
      return;
    }
    await this.collect();
    await this.#load(() => this.session.goto(this.url));
  }

  // The page as in a Mac's browser (navigator.platform), loaded again to see it.
  async asMac() {
    await this.preload(onAMac);
    await this.reload();
  }

  // What the fixture page (tests/browser/fixture) painted: its world's glyphs, once the
  // paint is done.
  async fixtureWorld() {
    return this.waitUntil(() => window.fixtureWorld, null, 'the fixture world drawn');
  }

  // The canvas's context lost, as a browser loses it with the GPU: contextlost, and the
  // backing store dropped (a new width empties it). restoreCanvasContext gives it back,
  // empty, with contextrestored. Says the alpha of the canvas's top-left pixel right after
  // the drop, read in the same task, so that no tick's paint can come between.
  async loseCanvasContext() {
    return this.evaluate((selector) => {
      const canvas = document.querySelector(selector);
      canvas.dispatchEvent(new Event('contextlost', { cancelable: true }));
      const width = canvas.width;
      canvas.width = 0;
      canvas.width = width;
      return canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3];
    }, ids.canvas);
  }

  async restoreCanvasContext() {
    await this.evaluate((selector) => document.querySelector(selector).dispatchEvent(new Event('contextrestored')), ids.canvas);
  }

  // The document's address now.
  async location() {
    return this.evaluate(() => location.href);
  }

  // The canvas's box in the page, in CSS pixels.
  async canvasBox() {
    return this.boxOf(ids.canvas);
  }

  // --- the canvas and its picture

  // The canvas's picture as it is now: all of it, or the part within a CSS box.
  async picture(box = null) {
    const part = await this.evaluate(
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
        // Runs of equal pixels, [count, RGBA as one number]...: a picture is mostly the
        // background, and the driver carries a few KB faster than megabytes.
        const pixels = new Uint32Array(data.buffer, data.byteOffset, data.length / 4);
        const runs = [];
        for (let i = 0; i < pixels.length; ) {
          let j = i + 1;
          while (j < pixels.length && pixels[j] === pixels[i]) j += 1;
          runs.push(j - i, pixels[i]);
          i = j;
        }
        const packed = new Uint8Array(new Uint32Array(runs).buffer);
        let text = '';
        for (let i = 0; i < packed.length; i += 0x8000) text += String.fromCharCode.apply(null, packed.subarray(i, i + 0x8000));
        // When the pixels were read, by the page's clock, which the program's ticks keep.
        const time = performance.now();
        return { width, height, left, top, scale, canvasWidth: canvas.width, canvasHeight: canvas.height, runs: btoa(text), time };
      },
      { selector: ids.canvas, box },
    );
    const packed = Buffer.from(part.runs, 'base64');
    const runs = new Uint32Array(packed.buffer.slice(packed.byteOffset, packed.byteOffset + packed.length));
    const pixels = new Uint32Array(part.width * part.height);
    for (let i = 0, at = 0; i < runs.length; i += 2) {
      pixels.fill(runs[i + 1], at, at + runs[i]);
      at += runs[i];
    }
    const picture = new Picture(part.width, part.height, Buffer.from(pixels.buffer), Math.round(part.scale * 1000) / 1000, part.left, part.top);
    picture.canvasWidth = part.canvasWidth;
    picture.canvasHeight = part.canvasHeight;
    picture.time = part.time;
    return picture;
  }

  // Polls the picture until accept(picture) gives something truthy, and returns that;
  // fails after timeout saying what it waited for.
  async waitForPicture(accept, what, { timeout = patience, box = null } = {}) {
    return poll(what, timeout, async () => accept(await this.picture(box)), { interval: 15, then: () => this.stateLine() });
  }

  // Reads read() once, and then again for ms from then and three times at least, however
  // slowly a busy machine gives them: expect(first, now, n) checks the nth reading against
  // the first. Notes how many it compared, and returns that.
  async expectUnchanged(read, ms, expect, what) {
    const first = await read();
    const until = Date.now() + ms;
    let readings = 0;
    while (readings < 3 || Date.now() < until) {
      readings += 1;
      expect(first, await read(), readings);
    }
    this.note(`${readings} readings compared in ${ms} ms while ${what}`);
    return readings;
  }

  // The picture does not change at all for ms, nor in three pictures at least.
  async expectStill(ms, what) {
    return this.expectUnchanged(() => this.picture(), ms, (first, now, n) => {
      assert.ok(now.equals(first), `the picture changed while ${what} (picture ${n} after the first)`);
    }, what);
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

  // --- what a person does

  // A point of the canvas (CSS px) as a point of the page: the pixel's centre.
  async pagePoint(x, y) {
    const box = await this.canvasBox();
    return { x: box.x + x + 0.5, y: box.y + y + 0.5 };
  }

  // A click at a point of the canvas (CSS px).
  async click(x, y, button = 'left') {
    const at = await this.pagePoint(x, y);
    await this.session.click(at.x, at.y, button);
  }

  async rightClick(x, y) {
    await this.click(x, y, 'right');
  }

  // A click at a point of the page (CSS px from the viewport's corner), on the canvas or
  // beside it.
  async clickPage(x, y, button = 'left') {
    await this.session.click(x, y, button);
  }

  // A click in the middle of the element, once it is shown, as a person aims.
  async clickOn(selector, button = 'left') {
    await this.waitFor(selector);
    const box = await this.boxOf(selector);
    await this.session.click(box.x + box.width / 2, box.y + box.height / 2, button);
  }

  // Several clicks at once, sent together so they fall between two ticks.
  async clickBurst(points, button = 'left') {
    const box = await this.canvasBox();
    await this.session.clickBurst(points.map(([x, y]) => ({ x: box.x + x + 0.5, y: box.y + y + 0.5 })), button);
  }

  // A key held down through repeats auto-repeat keydowns, then let go: sent together.
  async holdKey(key, repeats) {
    if (repeats > 0) this.#need('keyRepeat');
    await this.session.holdKey(key, repeats);
  }

  // A key whose character and place are given apart, as another layout or a Mac's
  // Option gives them (Option with the / key types ÷): key, code, the modifiers held
  // (alt, shift, ctrl) and the virtual-key code the browser reports (0 unless given).
  async pressAs({ key, code, alt = false, shift = false, ctrl = false, keyCode = 0 }) {
    this.#need('keyPlace');
    await this.session.pressAs({ key, code, alt, shift, ctrl, keyCode });
  }

  async tap(x, y) {
    this.#need('touch');
    const at = await this.pagePoint(x, y);
    await this.session.tap(at.x, at.y);
  }

  // A tap at exactly (x, y) of the canvas, CSS px, fractions and all: where within a
  // pixel the finger lands (a touch's point has fractions, a mouse's has none here).
  async tapPoint(x, y) {
    this.#need('touch');
    this.#need('touchFractions');
    const box = await this.canvasBox();
    await this.session.tap(box.x + x, box.y + y);
  }

  // A finger put down at (x, y) of the canvas, moved along moves (canvas points) and
  // lifted after holdMs: a long press when it stays put.
  async touch(x, y, holdMs, moves = []) {
    this.#need('touch');
    const box = await this.canvasBox();
    const point = ([px, py]) => ({ x: box.x + px + 0.5, y: box.y + py + 0.5 });
    await this.session.touch([point([x, y]), ...moves.map(point)], holdMs);
  }

  // Fingers put down together at canvas points (CSS px), each [x, y]; they stay down
  // until fingersUp.
  async fingersDown(points) {
    this.#need('touch');
    const box = await this.canvasBox();
    await this.session.fingersDown(points.map(([x, y]) => ({ x: box.x + x + 0.5, y: box.y + y + 0.5 })));
  }

  // The fingers down lifted, together or (apartMs > 0) one after the other, the last
  // put down first.
  async fingersUp(apartMs = 0) {
    await this.session.fingersUp(apartMs);
  }

  // Fingers down at canvas points for holdMs, then lifted: a two-finger tap with two
  // points and a short hold, a two-finger long press with a long one.
  async touchFingers(points, holdMs, apartMs = 0) {
    await this.fingersDown(points);
    await sleep(holdMs);
    await this.fingersUp(apartMs);
  }

  // Fingers moved together along paths of page points (CSS px of the window, not of the
  // canvas), each path a finger's [{x, y}, ...] of the same length: down at the first
  // points, through the rest, lifted at the last.
  async #gesture(paths) {
    this.#need('touch');
    await this.session.gesture(paths);
  }

  // Two fingers put down either side of a page point, from px apart along a row, moved
  // in steps to to px apart and lifted: a pinch that spreads them.
  async pinch(at, from, to, steps = 10) {
    const gap = (i) => from + ((to - from) * i) / steps;
    const steps0 = [...Array(steps + 1).keys()];
    await this.#gesture([
      steps0.map((i) => ({ x: at.x - gap(i) / 2, y: at.y })),
      steps0.map((i) => ({ x: at.x + gap(i) / 2, y: at.y })),
    ]);
  }

  // One finger put down at a page point and dragged by (dx, dy) in steps: a swipe.
  async swipe(at, dx, dy, steps = 10) {
    await this.#gesture([[...Array(steps + 1).keys()].map((i) => ({ x: at.x + (dx * i) / steps, y: at.y + (dy * i) / steps }))]);
  }

  // What the page's display is made to be, as another machine's would be: forcedColours
  // (a high-contrast theme's forced colours: 'light' for dark text on a light window,
  // 'dark' for light text on a dark one, false for none), ratio (device pixels a CSS pixel,
  // the window's size kept) and zoom (the browser's zoom, as a factor of the ratio the
  // session started with: the viewport's CSS size shrinks by it as the ratio grows);
  // what is not given stays as it is. Through Chromium's protocol.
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
      this.display ??= await this.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight, ratio: window.devicePixelRatio }));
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

  // An element as assistive technology gets it from the browser's accessibility tree
  // (role, name, description, live region), with its text and whether it has the focus.
  // Through Chromium's protocol.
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

  // --- what the page keeps

  // Everything the page could have stored: cookies, web storage, databases, caches and
  // service workers.
  async storedThings() {
    const cookies = await this.session.cookies();
    const inPage = await this.evaluate(async () => ({
      localStorage: localStorage.length,
      sessionStorage: sessionStorage.length,
      databases: indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : [],
      caches: window.caches ? await caches.keys() : [],
      serviceWorkers: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
    }));
    return { cookies: cookies.length, ...inPage };
  }
}
