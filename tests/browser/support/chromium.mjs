// Debian's Chromium as every browser run of ours starts it, through playwright-core (which
// downloads no browser of its own): headless, and without its sandbox when run as root,
// where Chromium refuses it. GLIMWAX_CHROMIUM names another one.
export const chromiumPath = process.env.GLIMWAX_CHROMIUM ?? '/usr/bin/chromium';

// The options of playwright's chromium.launch, with more of the caller's own.
export function chromiumOptions(more = {}) {
  return {
    executablePath: chromiumPath,
    headless: true,
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
    ...more,
  };
}
