// What every engine's session does alike: its driver's npm package loaded and the
// browser's files checked before a launch, the page's console, errors and requests
// noted where the driver reports them as events, and the wait for a state.
import assert from 'node:assert/strict';
import fs from 'node:fs';

export const sleep = (ms) => new Promise((resolved) => setTimeout(resolved, ms));

// The driver's package, pinned by the root package-lock.json, once every file the engine
// needs is there: files is a list of [path, the Debian package that installs it].
export async function loadDriver(name, files) {
  for (const [file, from] of files) {
    assert.ok(fs.existsSync(file), `no ${file}: scripts/setup installs Debian's ${from}`);
  }
  try {
    return await import(name);
  } catch (error) {
    throw new Error(`${name} is not installed: run \`npm ci\` at the repository root (scripts/setup does it). ${error.message}`);
  }
}

// The page's console lines, uncaught exceptions and requests as playwright's and
// puppeteer's pages report them (the same events in both), into seen. requests: what
// reports the requests, the page by default (Chromium's context, to see its service
// workers' too).
export function noteEvents(seen, page, requests = page) {
  page.on('console', (message) => {
    seen.console.push(`${message.type()}: ${message.text()}`);
    if (message.type() === 'error') seen.problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => seen.problems.push(`uncaught in the page: ${error.stack ?? error}`));
  requests.on('request', (request) => seen.requests.push(request.url()));
  requests.on('requestfailed', (request) => seen.problems.push(`request failed: ${request.url()}`));
}

// Calls fn until it gives something truthy, and returns that; fails once timeout ms have
// passed, saying it waited for what and, given then, what then(last value) says of the
// moment it gave up. fn runs at least once, and once more after the deadline has passed.
export async function poll(what, timeout, fn, { interval = 20, then = null } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`waited ${timeout} ms for ${what}${then ? `; ${await then(value)}` : ''}`);
    await sleep(interval);
  }
}
