// What the page's random draws give, worked out here from the seed: the C runtime's
// generator that the core draws from, and the tick's rules for turning draws into a
// glyph's speed, heading, kind and colours. The tests fix the page's calendar time, so
// they know the seed, and with it every glyph a click will release.

// The Windows C runtime's generator: 15-bit results, seeded by srand.
export class Generator {
  constructor(seed) {
    this.state = seed >>> 0;
    this.taken = 0;
  }
  next() {
    this.state = (Math.imul(this.state, 214013) + 2531011) >>> 0;
    this.taken += 1;
    return (this.state >>> 16) & 0x7fff;
  }
}

// The kind a release gets from its third draw, modulo 6.
export const kinds = ['Wembra', 'Vunsel', 'Strovi', 'Gorple', 'Toskel', 'Brimto'];

// A draw's share of 50 (speed) or 360 (heading), truncated: the integer quotient.
export const speedOf = (r) => Math.floor((r * 50) / 32767);
export const headingOf = (r) => Math.floor((r * 360) / 32767);

// Velocity in pixels per second of a speed and a heading, as the glyph constructors and
// the scatter work it out (heading 0 is up, 90 right; y grows downwards).
export function velocityOf(speed, heading) {
  const a = ((heading % 360) * 3.141592654) / 180;
  return { x: speed * Math.sin(a), y: -speed * Math.cos(a) };
}

// The draws of one release, in the tick's order: speed, heading, kind, a Brimto's ray
// colour, the fill colour. Taken whether or not the glyph finds a slot.
export function drawRelease(generator) {
  const speed = speedOf(generator.next());
  const heading = headingOf(generator.next());
  const kind = kinds[generator.next() % 6];
  const rays = kind === 'Brimto' ? [0, 1, 2].map(() => generator.next() % 256) : null;
  const fill = [0, 1, 2].map(() => generator.next() % 256);
  return { speed, heading, kind, rays, fill };
}

// The world as the tests expect it: the glyphs in slot order, each with what its
// release drew, its velocity and where it was released.
export class ExpectedWorld {
  constructor(seed) {
    this.generator = new Generator(seed);
    this.glyphs = [];
  }
  // A left click that reaches a tick.
  release(x, y) {
    const glyph = { ...drawRelease(this.generator), x, y };
    glyph.velocity = velocityOf(glyph.speed, glyph.heading);
    if (this.glyphs.length < 100) this.glyphs.push(glyph);
    return glyph;
  }
  // A right click that reaches a tick: the newest goes.
  remove() {
    return this.glyphs.pop() ?? null;
  }
  // Space: every velocity turned round.
  reverse() {
    for (const glyph of this.glyphs) glyph.velocity = { x: -glyph.velocity.x, y: -glyph.velocity.y };
  }
  // Enter: one heading draw per glyph, in slot order, each at its old speed.
  scatter() {
    for (const glyph of this.glyphs) {
      const heading = headingOf(this.generator.next());
      const speed = Math.hypot(glyph.velocity.x, glyph.velocity.y);
      const a = (heading * 3.141592654) / 180;
      glyph.velocity = { x: Math.sin(a) * speed, y: Math.cos(a) * -speed };
      glyph.heading = heading;
    }
  }
  // What the next release would draw, without drawing it.
  peekRelease() {
    const copy = new Generator(0);
    copy.state = this.generator.state;
    return drawRelease(copy);
  }
}

// Calendar seconds around the time of writing: a seed a person's clock could give.
export const firstSeed = 1767225600;

// The first seed from firstSeed on whose world, set up by plan(world), satisfies
// accept(world); plan and accept see an ExpectedWorld.
export function findSeed(accept, { from = firstSeed, tries = 200000 } = {}) {
  for (let seed = from; seed < from + tries; seed += 1) {
    if (accept(new ExpectedWorld(seed))) return seed;
  }
  throw new Error('no seed found within ' + tries + ' tries');
}

// A colour that stands out: far from the window's white, from black ink and from
// every colour in avoid, so that a pixel of it is unmistakably this glyph's fill.
export function distinct(colour, avoid = []) {
  const far = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 90;
  return [[255, 255, 255], [0, 0, 0], ...avoid].every((other) => far(colour, other));
}
