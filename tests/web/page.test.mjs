// End-to-end tests of the web page in headless Chromium: its canvas against the
// native renderer's screens, its keys, its pause and its end.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  buildDir, difference, height, lineCount, linesPerGlobe, openPage, readCanvas, render, servePage, startBrowser,
  state, waitForState, width,
} from './harness.mjs';

const clock = '12:00:00.00';
const band = { left: 184, top: 208, right: 463, bottom: 255 };  // the farewell's three text rows

let server;
let browser;

before(async () => {
  server = await servePage();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Asserts that the canvas equals the renderer's screen inside the area; on a
// mismatch keeps both screens as raw colour numbers for a look.
function assertSameScreen(actual, expected, name, area) {
  const found = difference(actual, expected, area);
  if (found) {
    const folder = join(buildDir, 'web-test-failures');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, `${name}_actual.raw`), actual);
    writeFileSync(join(folder, `${name}_expected.raw`), expected);
  }
  assert.equal(found, null, `${name}: the canvas differs from the renderer's screen`);
}

async function press(page, key) {
  await page.keyboard.press(key);
}

// Waits until the demo has drawn more lines than `lines`.
async function waitForLinesBeyond(page, lines) {
  await page.waitForFunction((seen) => Module._web_line_count() > seen, lines, { timeout: 20000 });
}

describe('the web page', () => {
  test('shows the title screen exactly as the renderer does, and waits for a key', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    const expected = render(['--clock', clock]);
    assert.equal(expected.outcome, 'outcome=waiting globes=0');
    assertSameScreen(await readCanvas(page), expected.pixels, 'title');
    assert.equal(await lineCount(page), 0);
    await page.waitForTimeout(300);
    assert.equal(await state(page), 'waiting');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a modifier alone leaves the title waiting; a key starts the animation; F2 stills it; ' +
       'F1 shows the farewell band; the next key ends it', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    const title = await readCanvas(page);

    await press(page, 'Shift');
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    assert.equal(difference(await readCanvas(page), title), null);

    await press(page, 'a');
    await waitForLinesBeyond(page, 20 * linesPerGlobe);
    assert.equal(await state(page), 'running');
    const early = await readCanvas(page);
    await waitForLinesBeyond(page, (await lineCount(page)) + 20 * linesPerGlobe);
    assert.notEqual(difference(await readCanvas(page), early), null, 'the globes keep coming');

    await press(page, 'F2');
    await waitForState(page, 'waiting');
    const paused = await readCanvas(page);
    const pausedLines = await lineCount(page);
    await page.waitForTimeout(500);
    assert.equal(await lineCount(page), pausedLines, 'nothing is drawn during the pause');
    assert.equal(difference(await readCanvas(page), paused), null, 'the paused picture stays still');

    // A lone modifier is left to the browser and does not end the pause; F5 is a
    // key of the demo, kept from the browser: it ends the pause and reloads nothing.
    await page.evaluate(() => {
      window.testPrevented = [];
      window.addEventListener('keydown', (event) => window.testPrevented.push([event.key, event.defaultPrevented]));
    });
    await press(page, 'Control');
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    await press(page, 'F5');
    await waitForLinesBeyond(page, pausedLines);
    assert.equal(await state(page), 'running');
    assert.deepEqual(await page.evaluate(() => window.testPrevented), [['Control', false], ['F5', true]]);

    await press(page, 'F1');
    await waitForState(page, 'waiting');
    const farewell = render(['--clock', clock, '--keys', 'a,F1@g2']);
    assert.equal(farewell.outcome, 'outcome=waiting globes=2');
    const screen = await readCanvas(page);
    assertSameScreen(screen, farewell.pixels, 'farewell-band', band);
    assert.notEqual(difference(screen, farewell.pixels), null, 'behind the band are the globes drawn so far');

    await press(page, 'Enter');
    await waitForState(page, 'ended');
    assert.equal(await page.locator('#ended-text').textContent(), 'The demo has ended.');
    assert.equal(await page.locator('#screen').isVisible(), false);
    assert.equal(await page.locator('#again').isVisible(), true);
    assert.deepEqual(page.problems, []);

    await page.locator('#again').click();
    await waitForState(page, 'waiting');
    assertSameScreen(await readCanvas(page), title, 'title-again');
    await page.close();
  });

  test('after twenty globes the whole screen equals the renderer\'s, and so does the farewell over it', async () => {
    const globes = 20;
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}&test-hold-after-globes=${globes}`);
    await press(page, 'a');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, globes * linesPerGlobe,
                               { timeout: 20000 });
    await waitForState(page, 'waiting');
    const expected = render(['--clock', clock, '--keys', 'a', '--globes', String(globes)]);
    assert.equal(expected.outcome, `outcome=globes globes=${globes}`);
    assertSameScreen(await readCanvas(page), expected.pixels, 'globes');

    await press(page, 'F1');
    await page.waitForFunction((lines) => document.body.dataset.state === 'waiting' &&
                               Module._web_line_count() === lines, globes * linesPerGlobe);
    const farewell = render(['--clock', clock, '--keys', `a,F1@g${globes}`]);
    assertSameScreen(await readCanvas(page), farewell.pixels, 'globes-farewell');
    await press(page, 'q');
    await waitForState(page, 'ended');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('another clock gives another sky, as in the renderer', async () => {
    const other = '07:31:05.47';
    const page = await openPage(browser.context, server.url, `?test-clock=${other}&test-hold-after-globes=3`);
    await press(page, 'Space');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, 3 * linesPerGlobe, { timeout: 20000 });
    await waitForState(page, 'waiting');
    const screen = await readCanvas(page);
    assertSameScreen(screen, render(['--clock', other, '--keys', ' ', '--globes', '3']).pixels, 'other-clock');
    assert.notEqual(difference(screen, render(['--clock', clock, '--keys', ' ', '--globes', '3']).pixels), null);
    await page.close();
  });

  test('without the test clock the page seeds from its local time of day', async () => {
    const page = await openPage(browser.context, server.url, '?test-hold-after-globes=3',
                                (fresh) => fresh.clock.setFixedTime(new Date(2026, 5, 1, 7, 31, 5, 478)));
    await press(page, 'Enter');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, 3 * linesPerGlobe, { timeout: 20000 });
    await waitForState(page, 'waiting');
    assertSameScreen(await readCanvas(page), render(['--clock', '07:31:05.47', '--keys', 'Enter', '--globes', '3']).pixels,
                     'local-clock');
    await page.close();
  });

  test('Shift+F1 on the title screen says farewell on the title, and F2 inside it needs its own key', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    await press(page, 'Shift+F1');
    await page.waitForFunction(() => document.body.dataset.state === 'waiting');
    await page.waitForTimeout(100);
    assertSameScreen(await readCanvas(page), render(['--clock', clock, '--keys', 'F1']).pixels, 'title-farewell');

    await press(page, 'Control+F2');  // a pause inside the farewell wait
    await page.waitForTimeout(100);
    await press(page, 'b');           // ends the pause only
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    await press(page, 'Escape');      // ends the farewell wait
    await waitForState(page, 'ended');
    assert.equal(await lineCount(page), 0, 'the animation never started');
    await page.close();
  });

  test('F1 on top of a pause says farewell; F2 then, its pause still underneath, waits, so one key ends the demo', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    await press(page, 'a');
    await waitForLinesBeyond(page, 10 * linesPerGlobe);
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    const pausedLines = await lineCount(page);

    await press(page, 'F1');      // the farewell, nested in the pause
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    const farewell = render(['--clock', clock, '--keys', 'a,F1@g2']);
    assertSameScreen(await readCanvas(page), farewell.pixels, 'farewell-over-pause', band);

    // F2's own pause is still running under the farewell, so its key is stopped:
    // the press is only remembered, and the next key ends the farewell wait.
    await press(page, 'Alt+F2');
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    await press(page, 'PageDown');
    await waitForState(page, 'ended');
    assert.equal(await lineCount(page), pausedLines, 'no globe was drawn after the pause began');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a hidden page draws nothing until it is shown again', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    await press(page, 'a');
    await waitForLinesBeyond(page, 10 * linesPerGlobe);
    const setHidden = (hidden) => page.evaluate((value) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await page.waitForTimeout(100);
    const hiddenLines = await lineCount(page);
    await page.waitForTimeout(400);
    assert.equal(await lineCount(page), hiddenLines, 'no globe is drawn while the page is hidden');
    await setHidden(false);
    await waitForLinesBeyond(page, hiddenLines);
    assert.equal(await state(page), 'running');
    await page.close();
  });

  test('the canvas fills the page at 4:3 with crisp pixels', async () => {
    const page = await openPage(browser.context, server.url, `?test-clock=${clock}`);
    const box = await page.locator('#screen').boundingBox();
    assert.equal(box.width, 800);
    assert.equal(box.height, 600);
    assert.equal(await page.locator('#screen').evaluate((canvas) => getComputedStyle(canvas).imageRendering),
                 'pixelated');
    await page.setViewportSize({ width: 1000, height: 500 });
    const wide = await page.locator('#screen').boundingBox();
    assert.equal(Math.round(wide.height), 500);
    assert.equal(Math.round(wide.width), Math.round(500 * width / height));
    await page.close();
  });
});
