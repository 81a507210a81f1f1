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
// resource timing and from the server's log. The driver's right click is broken (its
// release arrives as button 0, and pointer events stop after it), so a right click is a
// real X click through xdotool, and so are several clicks at once (the driver spaces the
// actions of one chain a tenth of a second apart); touch reaches the page as mouse
// events, so there is none.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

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

const sleep = (ms) => new Promise((resolved) => setTimeout(resolved, ms));
// The longest any one command of the driver may take: far beyond what a slow machine
// needs, well within a test's own timeout.
const commandBound = 45000;

// The driver's answer, or a failure naming what it left unanswered for commandBound.
function answered(what, promise) {
  let timer = null;
  const unanswered = new Promise((_, failed) => {
    timer = setTimeout(() => failed(new Error(`WebKitWebDriver gave no answer to ${what} in ${commandBound / 1000} s`)), commandBound);
  });
  return Promise.race([promise, unanswered]).finally(() => clearTimeout(timer));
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
  const deadline = Date.now() + 20000;
  for (;;) {
    const ready = await new Promise((resolved) => {
      http.get(`${url}/status`, (response) => {
        response.resume();
        resolved(response.statusCode === 200);
      }).on('error', () => resolved(false));
    });
    if (ready) return { url, process: driver };
    if (driver.exitCode !== null || Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer at ${url}`);
    await sleep(50);
  }
}

export async function launch() {
  let selenium;
  try {
    selenium = await import('selenium-webdriver');
  } catch (error) {
    throw new Error('selenium-webdriver is not installed: run `npm ci` at the repository root (scripts/setup does it). ' + error.message);
  }
  for (const [file, from] of [[driverPath, 'webkit2gtk-driver'], [miniBrowserPath, 'libwebkit2gtk-4.1-0']]) {
    assert.ok(fs.existsSync(file), `no ${file}: scripts/setup installs Debian's ${from}`);
  }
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
    // On a busy machine the driver has left a new session unanswered for good: that
    // driver is ended and the session asked of a new one, once.
    async session(options, seen) {
      const scale = options.deviceScaleFactor === 2 ? 2 : 1;
      const open = async () => WebKitSession.open(selenium, await driverFor(scale), xvfb.display, options, seen);
      let session;
      try {
        session = await open();
      } catch (error) {
        if (!/gave no answer to newSession/.test(error.message)) throw error;
        console.log(`harness: ${error.message.split('\n')[0]}; a new WebKitWebDriver`);
        (await drivers.get(scale)).process.kill();
        drivers.delete(scale);
        session = await open();
      }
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
    await this.webdriver.get(opened);
    return opened;
  }

  async reload() {
    await this.collect();
    const url = await this.evaluate(() => location.href);
    this.#arrange(url);  // the copy from disk again, with what was added since
    await this.webdriver.navigate().refresh();
  }

  // On a busy machine WebKitWebDriver has left a command unanswered for good, and the
  // test then ended at its own timeout without a word of where it stood: every command
  // of the session is bounded, and one unanswered says which it was.
  static #boundCommands(webdriver) {
    const executor = webdriver.getExecutor();
    const execute = executor.execute.bind(executor);
    executor.execute = (command) => answered(command.getName(), execute(command));
  }

  // On a busy machine WebKitWebDriver now and then loses a script's reply ("Could not
  // parse script result"): the script is run once more. The harness's scripts read the
  // page, or set what they set again to the same.
  async evaluate(fn, arg) {
    const script = `return (${fn}).call(null, arguments[0]);`;
    try {
      return await this.webdriver.executeScript(script, arg ?? null);
    } catch (error) {
      if (!/Could not parse script result/.test(error.message)) throw error;
      this.#note(`WebKitWebDriver lost a script's reply (${error.message}); run again`);
      return this.webdriver.executeScript(script, arg ?? null);
    }
  }

  // What the harness did in place of the driver: in the run's output, and with the
  // page's console lines, which a failed test prints.
  #note(what) {
    console.log(`harness: ${what}`);
    this.seen.console.push(`harness: ${what}`);
  }

  // Sends a chain of key actions, and sends it again should the page get none of its
  // keydowns: on a busy machine WebKitWebDriver now and then loses a whole press. A key
  // that reached the page and did nothing is the page's, and is not sent again.
  async #sendKeys(actionsOf) {
    const before = await this.#seenCount('keydowns');
    await actionsOf(this.#actions()).perform();
    if (before === null || (await this.#seenRise('keydowns', before))) return;
    this.#note('the page got no keydown of a press in 2 s; sent again');
    await actionsOf(this.#actions()).perform();
  }

  // How many of a kind of input event the watch saw; null where it is not watching.
  #seenCount(kind) {
    return this.evaluate((kind) => window.__glimwaxSeen?.[kind] ?? null, kind);
  }

  // Whether the count rose above before within 2 s (or cannot be read any more).
  async #seenRise(kind, before) {
    const deadline = Date.now() + 2000;
    for (;;) {
      const now = await this.#seenCount(kind);
      if (now === null || now > before) return true;
      if (Date.now() > deadline) return false;
      await sleep(20);
    }
  }

  #actions() {
    return this.webdriver.actions({ async: true });
  }

  // WebDriver's pointer takes whole CSS pixels: the pixel a point lies in.
  static #whole(v) {
    return Math.floor(v);
  }

  async click(x, y, button) {
    if (button === 'right') return this.#realRightClick(x, y);
    const at = { x: WebKitSession.#whole(x), y: WebKitSession.#whole(y), origin: 'viewport' };
    const before = await this.#seenCount('mousedowns');
    try {
      await this.#actions().move(at).press().release().perform();
    } catch (error) {
      // On a busy machine WebKitWebDriver now and then answers a click with an error
      // that says nothing, whether or not the click went through. Whatever it left
      // pressed is let go; a click the page got no mousedown of is sent again, one it
      // got is not.
      if (!(error.name === 'WebDriverError' && error.message === '') || before === null) throw error;
      await this.webdriver.actions().clear();
      const arrived = await this.#seenRise('mousedowns', before);
      this.#note(`WebKitWebDriver failed a click with no message; the page ${arrived ? 'got it' : 'got no mousedown of it in 2 s: sent again'}`);
      if (!arrived) await this.#actions().move(at).press().release().perform();
    }
  }

  // Where the page's CSS point (0, 0) is on the X screen, in screen pixels: the real
  // pointer moved into the window, and the page asked where it saw it.
  async #pageOrigin() {
    const rect = await this.webdriver.manage().window().getRect();
    await this.evaluate(() => {
      window.__glimwaxPointer = null;
      if (window.__glimwaxPointerWatched) return;
      window.__glimwaxPointerWatched = true;
      addEventListener('mousemove', (event) => (window.__glimwaxPointer = [event.clientX, event.clientY]), true);
    });
    const probe = [Math.round((rect.x + rect.width / 2) * this.scale), Math.round((rect.y + rect.height / 2) * this.scale)];
    // Away first, so that the move to the probe is a move wherever the pointer was.
    // (No event when it was there already.)
    await this.#xdotool('mousemove', String(probe[0] - 7), String(probe[1] - 7));
    await this.#waitForPointer(1000).catch(() => {});
    await this.evaluate(() => (window.__glimwaxPointer = null));
    await this.#xdotool('mousemove', String(probe[0]), String(probe[1]));
    const seen = await this.#waitForPointer();
    return { x: probe[0] - seen[0] * this.scale, y: probe[1] - seen[1] * this.scale };
  }

  async #waitForPointer(patience = 5000) {
    const deadline = Date.now() + patience;
    for (;;) {
      const seen = await this.evaluate(() => window.__glimwaxPointer);
      if (seen) return seen;
      assert.ok(Date.now() < deadline, 'the page saw no move of the real pointer (xdotool on the private display)');
      await sleep(20);
    }
  }

  // Real X clicks at page points, all in one xdotool command: a few ms apart.
  async #realClicks(points, button) {
    const origin = await this.#pageOrigin();
    const number = { left: '1', middle: '2', right: '3' }[button];
    // mousedown and mouseup: xdotool's click waits between the two.
    const args = points.flatMap(({ x, y }) => ['mousemove', String(Math.floor(origin.x + x * this.scale)), String(Math.floor(origin.y + y * this.scale)), 'mousedown', number, 'mouseup', number]);
    await this.#xdotool(...args);
  }

  async #realRightClick(x, y) {
    await this.#realClicks([{ x, y }], 'right');
  }

  async #xdotool(...args) {
    await run('xdotool', args, { env: { ...process.env, DISPLAY: this.display } });
  }

  // The driver dispatches a chain of pointer actions a tenth of a second apart, as long
  // as a tick: the clicks of one burst are real X clicks instead.
  async clickBurst(points, button) {
    await this.#realClicks(points, button);
  }

  async press(key) {
    await this.#sendKeys((actions) => {
      for (const { type, value } of pressActions(key)) actions = type === 'keyDown' ? actions.keyDown(value) : actions.keyUp(value);
      return actions;
    });
  }

  // WebDriver marks a keydown of a key already down as a repeat.
  async holdKey(key, repeats) {
    const [value] = webDriverKeys(key);
    let actions = this.#actions();
    for (let i = 0; i <= repeats; i += 1) actions = actions.keyDown(value);
    await actions.keyUp(value).perform();
  }

  async keyDown(key) {
    let actions = this.#actions();
    for (const value of webDriverKeys(key)) actions = actions.keyDown(value);
    await actions.perform();
  }

  async keyUp(key) {
    let actions = this.#actions();
    for (const value of webDriverKeys(key).reverse()) actions = actions.keyUp(value);
    await actions.perform();
  }

  // One chain of key actions, in order without a round trip between (the driver spaces
  // them as it does).
  async pressTogether(chords) {
    await this.#sendKeys((actions) => {
      for (const { type, value } of chords.flatMap(pressActions)) actions = type === 'keyDown' ? actions.keyDown(value) : actions.keyUp(value);
      return actions;
    });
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
      const [before, rectBefore] = [await innerSize(), await window.getRect()];
      await sleep(50);
      const [now, rect] = [await innerSize(), await window.getRect()];
      inner = now;
      if (now[0] === width && now[1] === height) return;
      if (String(before) !== String(now) || rectBefore.width !== rect.width || rectBefore.height !== rect.height) continue;
      await window.setRect({ width: width + (rect.width - now[0]), height: height + (rect.height - now[1]) });
      // The page hears of its new size a moment after the window has it.
      const heard = Date.now() + 5000;
      while (Date.now() < heard) {
        inner = await innerSize();
        if (inner[0] === width && inner[1] === height) return;
        await sleep(20);
      }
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
