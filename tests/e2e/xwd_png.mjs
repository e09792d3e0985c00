// The X screen through xwd's dump of the root window (24-bit colour in 32-bit pixels, as Xvfb gives
// it): its pixels, or an RGB PNG file of it.
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import zlib from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// The pixels of an xwd dump of the root window: { width, height, at(x, y) }, `at` giving 0xRRGGBB.
export function xwdPixels(xwd) {
  const field = (index) => xwd.readUInt32BE(index * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colourEntries] =
    [field(0), field(4), field(5), field(7), field(11), field(12), field(19)];
  if (bitsPerPixel !== 32) throw new Error(`xwd gave ${bitsPerPixel} bits per pixel`);
  const pixels = headerSize + colourEntries * 12;
  const at = (x, y) => {
    const offset = pixels + y * bytesPerLine + x * 4;
    return (byteOrder === 0 ? xwd.readUInt32LE(offset) : xwd.readUInt32BE(offset)) & 0xffffff;
  };
  return { width, height, at };
}

const XWD_ARGUMENTS = (display) => ['-root', '-silent', '-display', display];
const XWD_BUFFER = 256 * 1024 * 1024;

// The screen's pixels now (see xwdPixels), read without holding up the caller's other work.
// The browser opens and closes short-lived windows of its own all along; one that goes while xwd
// walks the screen's windows fails the dump (BadWindow), and the screen is read again.
export async function screenPixels(display) {
  for (let attempt = 1; ; attempt++) {
    try {
      const { stdout } = await promisify(execFile)('xwd', XWD_ARGUMENTS(display), { encoding: 'buffer', maxBuffer: XWD_BUFFER });
      return xwdPixels(stdout);
    } catch (error) {
      if (attempt === 5 || !String(error.stderr).includes('BadWindow')) throw error;
    }
  }
}

// The screen of the display now (see xwdPixels).
export function readScreen(display) {
  return xwdPixels(execFileSync('xwd', XWD_ARGUMENTS(display), { maxBuffer: XWD_BUFFER }));
}

// The pixels of a rectangle of the screen, as one text to compare with another look.
export function lookAt(display, { x, y, width, height }) {
  const screen = readScreen(display);
  const values = [];
  for (let row = y; row < y + height; row++) for (let column = x; column < x + width; column++) values.push(screen.at(column, row));
  return values.join(',');
}

// Returns { width, height, png, distinctColours } of the screen of the display.
export function captureScreen(display, pngPath) {
  const { width, height, at } = readScreen(display);
  const rows = Buffer.alloc(height * (1 + width * 3));
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const row = y * (1 + width * 3);
    for (let x = 0; x < width; x++) {
      const value = at(x, y);
      rows[row + 1 + x * 3] = (value >> 16) & 0xff;
      rows[row + 2 + x * 3] = (value >> 8) & 0xff;
      rows[row + 3 + x * 3] = value & 0xff;
      if (colours.size < 64) colours.add(value);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))
  ]);
  fs.writeFileSync(pngPath, png);
  return { width, height, distinctColours: colours.size };
}
