// Reads the 32-bit .bmp files the Windows tests write (tests/support/bmp_file.h) into a
// Picture: bottom-up rows of blue, green, red and an unused byte.
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { Picture } from './pixels.mjs';

export function readBmp(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.toString('latin1', 0, 2), 'BM', `${file} is no .bmp file`);
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const rawHeight = bytes.readInt32LE(22);
  assert.equal(bytes.readUInt16LE(28), 32, `${file}: not 32 bits a pixel`);
  assert.equal(bytes.readUInt32LE(30), 0, `${file}: compressed`);
  const height = Math.abs(rawHeight);
  assert.ok(bytes.length >= offset + width * height * 4, `${file} is cut short`);
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    const row = rawHeight > 0 ? height - 1 - y : y;
    for (let x = 0; x < width; x += 1) {
      const from = offset + (row * width + x) * 4;
      const to = (y * width + x) * 4;
      data[to] = bytes[from + 2];
      data[to + 1] = bytes[from + 1];
      data[to + 2] = bytes[from];
      data[to + 3] = 255;
    }
  }
  return new Picture(width, height, data, 1);
}
