// What the harness gives a document before the page's own script runs, in the engines
// whose drivers have no clock or no event of their own for it. Each is a function that
// the engine runs first in every new document (a preload script of the driver, or a
// script put in front of the page's in the copy the test server serves); it must stand
// alone, as it is sent as its source.

// The page's calendar clock, as a seeded session needs it: the program seeds its draws
// from the calendar's second at start. The calendar stands at seedMs, runs on for half a
// second at most and then holds, until the harness releases it (once the program has
// started and painted); from then on it runs in real time from where it stood. The
// monotonic clock and the timers are left alone. A new document starts held again.
export function holdCalendar(seedMs) {
  const RealDate = Date;
  const realNow = RealDate.now.bind(RealDate);
  const started = performance.now();
  let offset = null;  // calendar minus real time, once released
  const calendar = () => Math.floor(offset === null ? seedMs + Math.min(performance.now() - started, 500) : realNow() + offset);
  const HeldDate = new Proxy(RealDate, {
    construct: (target, args, newTarget) => Reflect.construct(target, args.length ? args : [calendar()], newTarget),
    apply: () => new RealDate(calendar()).toString(),
  });
  HeldDate.now = calendar;
  window.Date = HeldDate;
  Object.defineProperty(window, '__glimwaxCalendar', {
    value: Object.freeze({ release: () => { if (offset === null) offset = calendar() - realNow(); } }),
  });
}

// What went wrong in the page, noted where the driver tells nothing: uncaught
// exceptions and rejections, console errors (errors: true), and every violation of the
// page's policy (a request the policy refused is seen only so); the harness reads them
// with takeSeen() before the document goes. It also counts the keydowns and mousedowns
// the browser delivered, before the page sees them, for a harness that checks its input
// arrived.
export function watchPage(errors) {
  const seen = { problems: [], console: [], keydowns: 0, mousedowns: 0 };
  Object.defineProperty(window, '__glimwaxSeen', { value: seen });
  window.addEventListener('keydown', () => (seen.keydowns += 1), true);
  window.addEventListener('mousedown', () => (seen.mousedowns += 1), true);
  document.addEventListener('securitypolicyviolation', (event) =>
    seen.problems.push(`Content Security Policy violation: ${event.effectiveDirective} refused ${event.blockedURI || event.sample || 'inline'}`),
  );
  if (!errors) return;
  window.addEventListener('error', (event) => seen.problems.push(`uncaught in the page: ${event.error?.stack ?? event.message}`));
  window.addEventListener('unhandledrejection', (event) => seen.problems.push(`uncaught in the page: ${event.reason?.stack ?? event.reason}`));
  for (const level of ['log', 'info', 'warn', 'error']) {
    const original = console[level].bind(console);
    console[level] = (...parts) => {
      const text = parts.map(String).join(' ');
      seen.console.push(`${level === 'warn' ? 'warning' : level}: ${text}`);
      if (level === 'error') seen.problems.push(`console error: ${text}`);
      original(...parts);
    };
  }
}

// Run in the page: what the watch noted since the last call, and the addresses this
// document loaded (its own, then every resource), for the engines that report no
// request; null in a document the watch is not in.
export function takeSeen() {
  const seen = window.__glimwaxSeen;
  if (!seen) return null;
  const navigation = performance.getEntriesByType('navigation')[0]?.name;
  const loaded = [/^[a-z]+:/.test(navigation ?? '') ? navigation : location.href, ...performance.getEntriesByType('resource').map((entry) => entry.name)];
  const taken = { problems: seen.problems.splice(0), console: seen.console.splice(0), loaded: loaded.slice(seen.loadedTaken ?? 0) };
  seen.loadedTaken = loaded.length;
  return taken;
}

// A page's HTML with a preload in front of everything else, for a copy of the page:
// before the policy's meta element, so that the policy (which applies from that element
// on) is the page's own, unchanged, and the preload runs outside it as a driver's
// preload would. The script removes itself, so the document holds the page's scripts
// alone.
export function withPreloads(html, preloads) {
  if (!preloads.length) return html;
  const source = preloads.map(({ fn, arg }) => `(${fn})(${JSON.stringify(arg ?? null)});`).join('\n');
  const script = `<script>${source}\ndocument.currentScript.remove();</script>\n`;
  const policy = html.search(/<meta\s+http-equiv=["']?Content-Security-Policy/i);
  if (policy >= 0) return html.slice(0, policy) + script + html.slice(policy);
  const head = html.search(/<head[^>]*>/i);
  if (head < 0) return script + html;
  const end = html.indexOf('>', head) + 1;
  return html.slice(0, end) + '\n' + script + html.slice(end);
}
