// Shared by the web page's tests and its figures: serves build/web on
// 127.0.0.1, drives the system's Chromium, reads the canvas back as colour
// numbers and asks the native renderer for the same screens.

import { chromium } from 'playwright-core';
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { inflateSync } from 'node:zlib';
import { delimiter, extname, join, normalize } from 'node:path';

export const root = new URL('../..', import.meta.url).pathname.replace(/\/$/, '');
export const buildDir = process.env.BUILD_DIR || join(root, 'build');
export const webDir = join(buildDir, 'web');
export const renderer = join(buildDir, 'tools', 'vantoli-render');
export const width = 640;
export const height = 480;
// The program's lines per globe. The page holds after a number of globes by the
// program's own count, and the tests wait for that many times this: a wrong
// value here times out there.
export const linesPerGlobe = 496;

// The standard 16-colour palette, written out here from the colour table so
// that a swapped or mistranslated colour in the page shows.
const palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                '.ico': 'image/x-icon',
                '.webmanifest': 'application/manifest+json' };

// Serves the built page (or a copy of it in `directory`) on a free port of
// 127.0.0.1; resolves to { url, close }.
export async function servePage(directory = webDir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    const file = join(directory, path === '/' ? 'index.html' : path);
    if (!file.startsWith(directory + '/')) {
      response.writeHead(403).end();
      return;
    }
    let body;
    try {
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// The browser to drive: $CHROMIUM, else chromium (or chromium-browser) on the PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser'])
    for (const folder of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  throw new Error('no chromium on the PATH: install it (scripts/deps.sh web) or set CHROMIUM');
}

// Starts the system's Chromium headless with a new, empty profile; `options`
// are the context's (a phone's viewport and touch, say).
export async function startBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'vantoli-chromium-'));
  const asRoot = process.getuid && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !asRoot,  // a root browser cannot sandbox itself
    viewport: { width: 800, height: 600 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    ...options,
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page with the given query and waits until the demo waits for a key.
// `prepare(page)` may set the page up before it loads.
export async function openPage(context, url, query = '', prepare = async () => {}) {
  const page = await context.newPage();
  await prepare(page);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url + query);
  await waitForState(page, 'waiting');
  page.problems = problems;
  return page;
}

export async function waitForState(page, state, timeout = 20000) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, state, { timeout });
}

export async function state(page) {
  return page.evaluate(() => document.body.dataset.state);
}

export async function lineCount(page) {
  return page.evaluate(() => Module._web_line_count());
}

// How many keys the page has given the demo.
export async function keysPressed(page) {
  return page.evaluate(() => Module._web_keys_pressed());
}

// The canvas as colour numbers, one byte a pixel; 255 for a colour outside the palette.
export async function readCanvas(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let out = '';
    for (let i = 0; i < data.length; i += 4)
      out += ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0');
    return out;
  });
  const indices = new Map(palette.map((rgb, index) => [rgb.toString(16).padStart(6, '0'), index]));
  const pixels = Buffer.alloc(width * height);
  for (let i = 0; i < pixels.length; i++) {
    const index = indices.get(text.substr(i * 6, 6));
    pixels[i] = index === undefined ? 255 : index;
  }
  return pixels;
}

// Reads an 8-bit RGB or RGBA PNG, as a browser saves a canvas, into colour
// numbers, one byte a pixel (255 for a colour outside the palette).
export function readPng(file) {
  if (file.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
  let header = null;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.subarray(at + 4, at + 8).toString('latin1');
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR')
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9],
                 interlace: body[12] };
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace !== 0)
    throw new Error(`a PNG this reader does not read: ${JSON.stringify(header)}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * channels;
  const rows = Buffer.alloc(stride * header.height);
  // Undo each row's filter (none, sub, up, average, Paeth).
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? rows[y * stride + i - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const corner = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      const p = left + up - corner;
      const paeth = Math.abs(p - left) <= Math.abs(p - up) && Math.abs(p - left) <= Math.abs(p - corner) ? left
        : Math.abs(p - up) <= Math.abs(p - corner) ? up : corner;
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      rows[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  const indices = new Map(palette.map((rgb, index) => [rgb, index]));
  const pixels = Buffer.alloc(header.width * header.height);
  for (let i = 0; i < pixels.length; i++) {
    const rgb = (rows[i * channels] << 16) | (rows[i * channels + 1] << 8) | rows[i * channels + 2];
    const index = indices.get(rgb);
    pixels[i] = index === undefined ? 255 : index;
  }
  return { width: header.width, height: header.height, pixels };
}

// The native renderer's screen for the same clock and keys.
export function render(args) {
  const directory = mkdtempSync(join(tmpdir(), 'vantoli-render-'));
  try {
    const raw = join(directory, 'screen.raw');
    const line = execFileSync(renderer, [...args, '--raw', raw], { encoding: 'utf8' }).trim();
    return { outcome: line, pixels: readFileSync(raw) };
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
}

// Whether the native renderer takes an option's value (`--speed` or
// `--clock`), and if not, the reason it gives.
export function rendererTakes(option, text) {
  const directory = mkdtempSync(join(tmpdir(), 'vantoli-render-'));
  try {
    // A paced run writes frames: one in a thousand seconds of the demo's
    // time, and the demo ended on its title (F1, then a key), is two. Full
    // speed takes no frame rate.
    const run = (extra) => spawnSync(renderer, [option, text, ...extra, '--keys', 'F1,x'], { encoding: 'utf8' });
    let done = run(option === '--speed' ? ['--frames', directory, '--fps', '0.001'] : []);
    if (/--fps goes with/.test(done.stderr)) done = run(['--frames', directory]);
    const reason = /^vantoli-render: (.*) \(see --help\)$/m.exec(done.stderr);
    return { taken: done.status === 0, status: done.status, reason: reason ? reason[1] : null };
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
}

// How the two screens differ inside the rectangle (inclusive bounds): null if
// they agree, else the count and the first differing pixel.
export function difference(actual, expected, area = { left: 0, top: 0, right: width - 1, bottom: height - 1 }) {
  let count = 0;
  let first = null;
  for (let y = area.top; y <= area.bottom; y++)
    for (let x = area.left; x <= area.right; x++) {
      const i = y * width + x;
      if (actual[i] !== expected[i]) {
        count++;
        if (!first) first = { x, y, actual: actual[i], expected: expected[i] };
      }
    }
  return count === 0 ? null : { count, first };
}
