// WebKit: Debian's WebKitGTK, its MiniBrowser driven by selenium-webdriver through
// WebKitWebDriver, on a private Xvfb that this file starts and ends (MiniBrowser needs a
// display even with nothing to show). One driver for a test file (one more for pages at
// twice the pixel density: GDK_SCALE=2 is a launch's setting), one MiniBrowser, its own
// storage, for each session.
//
// The driver tells nothing of what happens in the page: no console, no errors, no
// requests, no preload script. So the page is watched from inside (preload.mjs): the
// test server serves, to a WebKit session, a copy of the page with the watch and the
// calendar's hold in front of the page's script, before its policy's element (so the
// policy and the page's own script are byte for byte the page's); a page from disk is
// opened as such a copy in a folder of its own. What the page loaded comes from its
// resource timing and from the server's log. Every click is a real X click through
// xdotool, never the driver's: its right click is broken (the release arrives as button
// 0, and the page gets no pointer event after it: a right click on a glyph then removes
// nothing), and it spaces the actions of one chain a tenth of a second apart, as long as
// a tick, so that a burst of clicks in one tick cannot be sent through it. Touch reaches
// the page as mouse events, so there is none.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { loadDriver, poll, sleep } from './common.mjs';
import { cannotByKeyActions, pressActions, webDriverKeys } from './keys.mjs';
import { holdCalendar, takeSeen, watchPage, withPreloads } from './preload.mjs';

const run = promisify(execFile);
const driverPath = process.env.GLIMWAX_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
export const miniBrowserPath = process.env.GLIMWAX_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

export const cannot = {
  touch: 'WebKitGTK\'s driver delivers touch as mouse events, so no touch reaches the page',
  cdp: 'WebKitGTK is driven over WebDriver; the DevTools protocol is Chromium\'s',
  mobile: 'MiniBrowser has no mobile viewport',
  browserState: 'WebKitWebDriver reads no storage state beyond cookies; the page\'s own storage is checked instead',
  zoom: 'WebKitWebDriver cannot set the page\'s zoom as a pinch leaves it (a phone\'s visual viewport)',
  ...cannotByKeyActions,
  keyRepeat: 'WebKitWebDriver sends a key already down once, so a held key has no repeats',
  focusVisibleOption: 'WebKitGTK ignores focus()\'s focusVisible option, so a focus the keyboard brings shows no ring (the page relies on the option)',
  noFonts: 'MiniBrowser\'s own window, with fontconfig given no fonts, lays its page out 1 px tall now and then, whatever its size (on a fresh machine in most sessions); the labels need no font here either: the picture test\'s case with no text drawing of the browser\'s shows it',
  narrowWindow: 'MiniBrowser\'s window does not shrink below 447 CSS px wide, so no narrower page can be asked for',
  forcedColours: 'WebKit has no forced colours (no high-contrast theme makes forced-colors active)',
  scriptOff: 'MiniBrowser turns off either all script, the driver\'s too, which reads the page only through script, or only the page\'s markup scripts, which leaves its noscript hidden as with script on',
};

// WebKitGTK takes its pixel ratio from GDK_SCALE, which is a whole number: here 1 or 2.
export function cannotRatio(ratio) {
  return [1, 2].includes(ratio) ? null : `WebKitGTK takes its pixel ratio from GDK_SCALE, a whole number, here 1 or 2, not ${ratio}`;
}

// The longest any one command of the driver may take: far beyond what a slow machine
// needs, well within a test's own timeout.
const commandBound = 45000;
// The modifiers as the X server's keys, for the real clicks made while keyDown holds one.
const xModifiers = { Control: 'Control_L', Shift: 'Shift_L', Alt: 'Alt_L', Meta: 'Super_L' };
// How long input may take to reach the page before it counts as lost.
const arrivalBound = 5000;

// The driver's answer, or a failure naming what it left unanswered for commandBound. On
// a busy machine (scripts/test --stress 3 web -L browser_webkit) WebKitWebDriver has left
// a command unanswered for good, and the test then ended at its own timeout without a
// word of where it stood: every command is bounded so (newSession here, the rest through
// the session's executor), and one unanswered says which it was.
function answered(what, promise) {
  let timer = null;
  const unanswered = new Promise((_, failed) => {
    timer = setTimeout(() => failed(new Error(`WebKitWebDriver gave no answer to ${what} in ${commandBound / 1000} s`)), commandBound);
  });
  return Promise.race([promise, unanswered]).finally(() => clearTimeout(timer));
}

// The one way a command is sent again here: once, and only when it never arrived. It
// never arrived when the driver failed it with what lost(error) knows as one of its
// losses, or, for input, when arrived() finds that the page got none of it. beforeAgain
// runs first should it be sent again; note says so in the run's output. Input that
// reached the page and did nothing is the page's, and is not sent again.
async function sendAgainOnce(what, send, { lost = () => false, arrived = null, beforeAgain = null, note }) {
  let why;
  try {
    const result = await send();
    if (!arrived || (await arrived())) return result;
    why = `the page got none of it in ${arrivalBound / 1000} s`;
  } catch (error) {
    if (!lost(error)) throw error;
    why = error.message.split('\n')[0];
  }
  note(`${what}: ${why}; sent again`);
  await beforeAgain?.();
  return send();
}

// Whether poll found it within its time, rather than a failure when it did not.
function found(polled) {
  return polled.then(() => true, (error) => {
    if (error instanceof assert.AssertionError) return false;
    throw error;
  });
}

function freePort() {
  return new Promise((resolved, failed) => {
    const probe = net.createServer();
    probe.once('error', failed);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolved(port));
    });
  });
}

// A private X display: Xvfb picks a free number and writes it to the pipe.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1500x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (data) => (errors += data));
  const number = await new Promise((resolved, failed) => {
    let text = '';
    const timer = setTimeout(() => failed(new Error(`Xvfb gave no display in 20 s: ${errors}`)), 20000);
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolved(text.trim());
      }
    });
    xvfb.once('exit', (code) => failed(new Error(`Xvfb ended (${code}): ${errors}`)));
    xvfb.once('error', failed);
  });
  return { display: `:${number}`, process: xvfb };
}

// WebKitWebDriver on a free port, answering its status.
async function startDriver(display, scale) {
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display, GDK_SCALE: String(scale), GDK_DPI_SCALE: '1' };
  delete env.WAYLAND_DISPLAY;
  const driver = spawn(driverPath, [`--port=${port}`], { env, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  await poll(`WebKitWebDriver to answer at ${url}`, 20000, async () => {
    assert.equal(driver.exitCode, null, `WebKitWebDriver ended before it answered at ${url}`);
    return new Promise((resolved) => {
      http.get(`${url}/status`, (response) => {
        response.resume();
        resolved(response.statusCode === 200);
      }).on('error', () => resolved(false));
    });
  }, { interval: 50 });
  return { url, process: driver };
}

export async function launch() {
  const selenium = await loadDriver('selenium-webdriver', [[driverPath, 'webkit2gtk-driver'], [miniBrowserPath, 'libwebkit2gtk-4.1-0']]);
  const xvfb = await startXvfb();
  const drivers = new Map();  // GDK scale to its driver
  const driverFor = async (scale) => {
    if (!drivers.has(scale)) drivers.set(scale, startDriver(xvfb.display, scale));
    return drivers.get(scale);
  };
  let version = null;
  return {
    name: 'webkit',
    display: xvfb.display,
    get version() {
      return version;
    },
    // On a busy machine the driver has left a new session unanswered for good (the
    // failure "gave no answer to newSession" in the run's output): that driver answers
    // nothing more, so it is ended and the session asked of a new one.
    async session(options, seen) {
      const scale = options.deviceScaleFactor === 2 ? 2 : 1;
      const session = await sendAgainOnce('a new session',
        async () => WebKitSession.open(selenium, await driverFor(scale), xvfb.display, options, seen), {
          lost: (error) => /gave no answer to newSession/.test(error.message),
          beforeAgain: async () => {
            (await drivers.get(scale)).process.kill();
            drivers.delete(scale);
          },
          note: (what) => console.log(`harness: ${what}, to a new WebKitWebDriver`),
        });
      version ??= session.version;
      return session;
    },
    async close() {
      for (const started of drivers.values()) {
        const driver = await started.catch(() => null);
        driver?.process.kill();
      }
      xvfb.process.kill();
    },
  };
}

class WebKitSession {
  static async open(selenium, driver, display, options, seen) {
    assert.ok([1, 2].includes(options.deviceScaleFactor), `WebKitGTK here has pixel ratios 1 and 2, not ${options.deviceScaleFactor}`);
    const capabilities = {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation'] },
    };
    const webdriver = new selenium.Builder().usingServer(driver.url).withCapabilities(capabilities).build();
    // The driver itself as the promise: its failure, should it come after the bound, is
    // then one that is waited on.
    await answered('newSession', Promise.resolve(webdriver));
    WebKitSession.#boundCommands(webdriver);
    const session = new WebKitSession(selenium, webdriver, display, options, seen);
    try {
      session.version = (await webdriver.getCapabilities()).get('browserVersion');
      // The driver keeps a script's timeout as a timer of the page's own, which a session
      // that watches the page's timers would count as the page's: none there (a script
      // that hangs ends with the command's bound below instead).
      if (options.watchTimers) await webdriver.manage().setTimeouts({ script: null });
      await session.resize(options.viewport.width, options.viewport.height);
    } catch (error) {
      await webdriver.quit().catch(() => {});
      throw error;
    }
    return session;
  }

  constructor(selenium, webdriver, display, options, seen) {
    this.selenium = selenium;
    this.webdriver = webdriver;
    this.display = display;
    this.server = options.server;
    this.scale = options.deviceScaleFactor;
    this.seen = seen;
    this.preloads = [{ fn: watchPage, arg: true }];
    this.copies = null;  // a folder for the copies of pages from disk
    this.originals = new Map();  // a copy's address to the file it copies
    this.origin = null;  // where the page's CSS point (0, 0) is on the X screen
    this.held = new Set();  // the modifiers keyDown holds down
  }

  async preload(fn, arg) {
    this.preloads.push({ fn, arg });
  }

  async holdCalendar(seedMs) {
    if (!this.preloads.some((p) => p.fn === holdCalendar)) this.preloads.push({ fn: holdCalendar, arg: seedMs });
  }

  async releaseCalendar() {
    await this.evaluate(() => window.__glimwaxCalendar.release());
  }

  // What the page's watch noted, and what its document loaded, before it goes.
  async collect() {
    const taken = await this.evaluate(takeSeen).catch(() => null);
    if (!taken) return;
    this.seen.problems.push(...taken.problems);
    this.seen.console.push(...taken.console);
    this.seen.requests.push(...taken.loaded);
  }

  // The page as this session opens it: over http through the server's copy with the
  // preloads, from disk as a copy of its own with them. Returns the address opened.
  #arrange(url) {
    const preloads = this.preloads;
    if (url.startsWith('file:')) {
      this.copies ??= fs.mkdtempSync(path.join(os.tmpdir(), 'glimwax-webkit-'));
      const file = this.originals.get(url) ?? fileURLToPath(url);
      const copy = path.join(this.copies, path.basename(file));
      fs.writeFileSync(copy, withPreloads(fs.readFileSync(file, 'utf8'), preloads));
      const opened = pathToFileURL(copy).href;
      this.originals.set(opened, file);
      return opened;
    }
    if (this.server) this.server.rewrite = (_, html) => withPreloads(html, preloads);
    return url;
  }

  async goto(url) {
    const opened = this.#arrange(url);
    this.origin = null;
    await this.webdriver.get(opened);
    return opened;
  }

  async reload() {
    await this.collect();
    const url = await this.evaluate(() => location.href);
    this.#arrange(url);  // the copy from disk again, with what was added since
    await this.webdriver.navigate().refresh();
  }

  // Every command of the session bounded (answered, above).
  static #boundCommands(webdriver) {
    const executor = webdriver.getExecutor();
    const execute = executor.execute.bind(executor);
    executor.execute = (command) => answered(command.getName(), execute(command));
  }

  // On a busy machine WebKitWebDriver now and then loses a script's reply (the failure
  // "Could not parse script result", under scripts/test --stress 3 web -L
  // browser_webkit): the script is run once more. The harness's scripts read the page,
  // or set what they set again to the same.
  async evaluate(fn, arg) {
    const script = `return (${fn}).call(null, arguments[0]);`;
    return sendAgainOnce('a script', () => this.webdriver.executeScript(script, arg ?? null), {
      lost: (error) => /Could not parse script result/.test(error.message),
      note: (what) => this.#note(`WebKitWebDriver lost its reply to ${what}`),
    });
  }

  // What the harness did in place of the driver: in the run's output, and with the
  // page's console lines, which a failed test prints.
  #note(what) {
    console.log(`harness: ${what}`);
    this.seen.console.push(`harness: ${what}`);
  }

  // Input sent, and sent again should the page's watch see none of its events of kind
  // (keydowns, mousedowns): on a busy machine (scripts/test --stress 3 web -L
  // browser_webkit) WebKitWebDriver now and then loses a whole key press, and a real
  // click through the X server was lost as well when several WebKitGTK browsers ran at
  // once; the run's output then says "the page got none of it".
  async #input(kind, what, send) {
    const before = await this.#seenCount(kind);
    await sendAgainOnce(what, send, {
      arrived: () => this.#seenRise(kind, before),
      note: (said) => this.#note(said),
    });
  }

  // How many of a kind of input event the watch saw in this document (its time origin
  // tells a new document); null where it is not watching.
  #seenCount(kind) {
    return this.evaluate((kind) => {
      const count = window.__glimwaxSeen?.[kind];
      return count === undefined ? null : { document: performance.timeOrigin, count };
    }, kind);
  }

  // Whether the count rose above before within arrivalBound, or the page went on to a
  // new document, or cannot be read any more.
  #seenRise(kind, before) {
    if (before === null) return true;
    return found(poll(`a ${kind.slice(0, -1)}`, arrivalBound, async () => {
      const now = await this.#seenCount(kind);
      return now === null || now.document !== before.document || now.count > before.count;
    }));
  }

  #actions() {
    return this.webdriver.actions({ async: true });
  }

  async click(x, y, button) {
    await this.#realClicks([{ x, y }], button);
  }

  // Where the page's CSS point (0, 0) is on the X screen, in screen pixels: the real
  // pointer moved into the window, and the page asked where it saw it. Measured once a
  // page, and again after the window is resized.
  async #pageOrigin() {
    this.origin ??= await this.#measureOrigin();
    return this.origin;
  }

  // The pointer is moved between two screen points a step apart, and the page's last
  // mousemove read after each move; the origin is taken once two moves in a row show the
  // same step. Under load the page's event of an earlier move can come after the next
  // move has been made (a page origin 7 px off, and a click's glyph beside its point):
  // a pair that does not show the step is such a late one, and the pair is made again.
  async #measureOrigin() {
    const rect = await this.webdriver.manage().window().getRect();
    await this.evaluate(() => {
      window.__glimwaxPointer = null;
      if (window.__glimwaxPointerWatched) return;
      window.__glimwaxPointerWatched = true;
      addEventListener('mousemove', (event) => (window.__glimwaxPointer = [event.clientX, event.clientY]), true);
    });
    const centre = [Math.round((rect.x + rect.width / 2) * this.scale), Math.round((rect.y + rect.height / 2) * this.scale)];
    const step = [6 * this.scale, 4 * this.scale];
    // The first point is away from where the pointer is, so that moving there is a move
    // (a move to where the pointer already is makes no event).
    const { stdout } = await run('xdotool', ['getmouselocation', '--shell'], { env: { ...process.env, DISPLAY: this.display } });
    const now = [Number(/X=(-?\d+)/.exec(stdout)?.[1]), Number(/Y=(-?\d+)/.exec(stdout)?.[1])];
    const first = now[0] === centre[0] && now[1] === centre[1] ? [centre[0] - 7, centre[1] - 7] : centre;
    const second = [first[0] + step[0], first[1] + step[1]];
    const seenAfter = (last) => poll('the page to see a move of the real pointer (xdotool on the private display)', 5000, async () => {
      const seen = await this.evaluate(() => window.__glimwaxPointer);
      return seen && (!last || seen[0] !== last[0] || seen[1] !== last[1]) ? seen : null;
    });
    let last = null;
    for (let pair = 0; pair < 3; pair += 1) {
      await this.#xdotool('mousemove', String(first[0]), String(first[1]));
      const atFirst = await seenAfter(last);
      await this.#xdotool('mousemove', String(second[0]), String(second[1]));
      last = await seenAfter(atFirst);
      if ((last[0] - atFirst[0]) * this.scale === step[0] && (last[1] - atFirst[1]) * this.scale === step[1]) {
        return { x: second[0] - last[0] * this.scale, y: second[1] - last[1] * this.scale };
      }
      this.#note(`the page saw the pointer move by ${last[0] - atFirst[0]}, ${last[1] - atFirst[1]}, not the step of the real pointer: moved again`);
    }
    assert.fail('the page never saw the real pointer move by the step it was moved by (xdotool on the private display)');
  }

  // Real X clicks at page points, all in one xdotool command: a few ms apart, so that a
  // burst lands within one tick. Each at the CSS pixel its point lies in (its first
  // screen pixel at a pixel ratio of 2), as in the other engines. Sent again only
  // should the page get none of them.
  async #realClicks(points, button) {
    const origin = await this.#pageOrigin();
    const number = { left: '1', middle: '2', right: '3' }[button];
    const screen = (o, v) => String(Math.round(o + Math.floor(v) * this.scale));
    // The driver's keyDown presses no key of the X server, so a real click would carry
    // none of the modifiers it holds (a Ctrl with a click on a Mac, in touch.test.mjs,
    // then removes no glyph): they are held on the X server too, for the clicks.
    const modifiers = [...this.held].map((key) => xModifiers[key]);
    // mousedown and mouseup: xdotool's click waits between the two.
    const args = [
      ...modifiers.flatMap((key) => ['keydown', key]),
      ...points.flatMap(({ x, y }) => ['mousemove', screen(origin.x, x), screen(origin.y, y), 'mousedown', number, 'mouseup', number]),
      ...modifiers.reverse().flatMap((key) => ['keyup', key]),
    ];
    const what = points.length === 1 ? `a ${button} click` : `a burst of ${points.length} ${button} clicks`;
    await this.#input('mousedowns', what, () => this.#xdotool(...args));
  }

  async #xdotool(...args) {
    await run('xdotool', args, { env: { ...process.env, DISPLAY: this.display } });
  }

  async clickBurst(points, button) {
    await this.#realClicks(points, button);
  }

  // A chain of key actions: sent again should the page get none of its keydowns.
  async #sendKeys(what, steps) {
    await this.#input('keydowns', what, () => {
      let actions = this.#actions();
      for (const { type, value } of steps) actions = type === 'keyDown' ? actions.keyDown(value) : actions.keyUp(value);
      return actions.perform();
    });
  }

  async press(key) {
    await this.#sendKeys(`a press of ${key}`, pressActions(key));
  }

  // WebDriver marks a keydown of a key already down as a repeat.
  async holdKey(key, repeats) {
    const [value] = webDriverKeys(key);
    let actions = this.#actions();
    for (let i = 0; i <= repeats; i += 1) actions = actions.keyDown(value);
    await actions.keyUp(value).perform();
  }

  async keyDown(key) {
    for (const part of key.split('+')) if (part in xModifiers) this.held.add(part);
    let actions = this.#actions();
    for (const value of webDriverKeys(key)) actions = actions.keyDown(value);
    await actions.perform();
  }

  async keyUp(key) {
    for (const part of key.split('+')) this.held.delete(part);
    let actions = this.#actions();
    for (const value of webDriverKeys(key).reverse()) actions = actions.keyUp(value);
    await actions.perform();
  }

  // One chain of key actions, in order without a round trip between (the driver spaces
  // them as it does).
  async pressTogether(chords) {
    await this.#sendKeys(`the presses ${chords.join(' ')}`, chords.flatMap(pressActions));
  }

  // The driver's computed role and label of the elements that could have the role.
  async countByRole(role, name) {
    const { By } = this.selenium;
    let count = 0;
    for (const element of await this.webdriver.findElements(By.css(`[role="${role}"], ${role}`))) {
      if (!(await element.isDisplayed())) continue;
      if ((await element.getAriaRole()) === role && (await element.getAccessibleName()) === name) count += 1;
    }
    return count;
  }

  // The window sized so that the page gets the viewport asked for: the window's frame
  // (MiniBrowser's tool bar) measured, then added.
  async resize(width, height) {
    const window = this.webdriver.manage().window();
    const innerSize = () => this.evaluate(() => [innerWidth, innerHeight]);
    const deadline = Date.now() + 20000;
    let inner = await innerSize();
    while (Date.now() < deadline) {
      // The frame is measured only from a window and a page that agree twice over: on a
      // busy machine the page may still be laid out at a passing size (1 px tall, once).
      // The two reads 50 ms apart, so that a size still changing shows as two that differ.
      const [before, rectBefore] = [await innerSize(), await window.getRect()];
      await sleep(50);
      const [now, rect] = [await innerSize(), await window.getRect()];
      inner = now;
      if (now[0] === width && now[1] === height) return;
      if (String(before) !== String(now) || rectBefore.width !== rect.width || rectBefore.height !== rect.height) continue;
      await window.setRect({ width: width + (rect.width - now[0]), height: height + (rect.height - now[1]) });
      this.origin = null;
      // The page hears of its new size a moment after the window has it.
      const heard = await found(poll('the page to hear of its new size', 5000, async () => {
        inner = await innerSize();
        return inner[0] === width && inner[1] === height;
      }));
      if (heard) return;
    }
    assert.deepEqual(inner, [width, height], 'MiniBrowser did not give the page the size asked for');
  }

  async screenshot(file, selector) {
    const data = selector
      ? await this.webdriver.findElement(this.selenium.By.css(selector)).takeScreenshot()
      : await this.webdriver.takeScreenshot();
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async cookies() {
    return this.webdriver.manage().getCookies();
  }

  async close() {
    await this.collect();
    if (this.server) this.server.rewrite = null;
    await this.webdriver.quit().catch(() => {});
    if (this.copies) fs.rmSync(this.copies, { recursive: true, force: true });
  }
}
