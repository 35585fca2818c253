// End-to-end tests of the web page in headless Chromium: its canvas against the
// native renderer's screens, its keys and the browser's, its pause and its end,
// the on-screen keys and touch on a phone, the layout, the speed choice, full
// screen, the wake lock and the files it serves.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  buildDir, root, webDir, difference, height, keysPressed, lineCount, linesPerGlobe, openPage, readCanvas, readPng, render, rendererTakes,
  servePage, startBrowser, state, waitForState, width,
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

// Where the tests keep their pictures of the page, for a look.
function screenshotPath(name) {
  const folder = join(buildDir, 'web-test-screens');
  mkdirSync(folder, { recursive: true });
  return join(folder, `${name}.png`);
}

// Asserts that the canvas lies wholly inside the viewport at 4:3, filling its
// width or its height as `fills` says (or, for a number, at least that share of
// the width), and that the controls and the line of help are inside the
// viewport and clear of it.
async function checkLayout(page, name, fills) {
  const boxes = await page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return { width: window.innerWidth, height: window.innerHeight, screen: box('screen'), bar: box('bar'),
             help: box('help') };
  });
  const inside = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= boxes.width + 0.5 &&
                          box.bottom <= boxes.height + 0.5 && box.width > 0 && box.height > 0;
  const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 ||
                          b.bottom <= a.top + 0.5;
  const { screen } = boxes;
  const where = `${name}: ${JSON.stringify(boxes)}`;
  // A phone widens its layout to content that overflows: the page must not.
  assert.deepEqual([boxes.width, boxes.height], [page.viewportSize().width, page.viewportSize().height],
                   `${where}: the layout is the viewport`);
  assert.ok(inside(screen), `${where}: the canvas is wholly inside the viewport`);
  assert.ok(Math.abs(screen.width / screen.height - width / height) < 0.01, `${where}: the canvas is 4:3`);
  if (fills === 'width') assert.ok(Math.abs(screen.width - boxes.width) < 1, `${where}: the canvas is full width`);
  else if (fills === 'height') assert.ok(Math.abs(screen.height - boxes.height) < 1, `${where}: full height`);
  else assert.ok(screen.width >= fills * boxes.width, `${where}: the canvas takes ${fills} of the width`);
  for (const part of ['bar', 'help']) {
    assert.ok(inside(boxes[part]), `${where}: the ${part} is inside the viewport`);
    assert.ok(apart(boxes[part], screen), `${where}: the ${part} is clear of the canvas`);
  }
}

async function press(page, key) {
  await page.keyboard.press(key);
}

// Waits until the demo has drawn more lines than `lines`.
async function waitForLinesBeyond(page, lines) {
  await page.waitForFunction((seen) => Module._web_line_count() > seen, lines, { timeout: 20000 });
}

// The rule in a renderer's refusal, "bad --speed 'x' (RULE)".
function ruleOf(reason) {
  return /\(([^()]*)\)$/.exec(reason)[1];
}

// Asserts that nothing lies over the farewell's text rows: at points all over
// them the topmost element is the canvas, and the canvas is drawn as it is.
async function assertBandUncovered(page, name) {
  const covered = await page.evaluate((area) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const found = [];
    for (let y = area.top; y <= area.bottom + 1; y += (area.bottom + 1 - area.top) / 6)
      for (let x = area.left; x <= area.right + 1; x += (area.right + 1 - area.left) / 12) {
        const at = document.elementFromPoint(box.left + x * box.width / 640, box.top + y * box.height / 480);
        if (at !== canvas) found.push(`${x},${y}: ${at && (at.id || at.tagName)}`);
      }
    const filter = getComputedStyle(canvas).filter;
    if (filter !== 'none') found.push(`the canvas is drawn through ${filter}`);
    return found;
  }, { ...band, top: band.top, bottom: band.bottom });
  assert.deepEqual(covered, [], `${name}: the farewell's rows are covered`);
}

// Asserts that a full screen's pause shows as a strip along the top edge of
// the picture, in large light letters on a dark ground.
async function assertPauseStrip(page, name) {
  const strip = await page.evaluate(() => {
    const element = document.getElementById('pause-strip');
    const box = element.getBoundingClientRect();
    const picture = document.getElementById('screen').getBoundingClientRect();
    const style = getComputedStyle(element);
    return { text: element.textContent, visible: style.visibility === 'visible' && style.display !== 'none',
             box: { left: box.left, right: box.right, top: box.top, height: box.height },
             picture: { left: picture.left, right: picture.right, top: picture.top },
             size: parseFloat(style.fontSize), colour: style.color, ground: style.backgroundColor };
  });
  const where = `${name}: ${JSON.stringify(strip)}`;
  assert.equal(strip.visible, true, where);
  assert.equal(strip.text, 'Paused: any key or a tap carries on', where);
  assert.ok(Math.abs(strip.box.left - strip.picture.left) < 1 && Math.abs(strip.box.right - strip.picture.right) < 1,
            `${where}: as wide as the picture`);
  assert.ok(Math.abs(strip.box.top - strip.picture.top) < 1, `${where}: on its top edge`);
  assert.ok(strip.size >= 18, `${where}: large letters`);
  assert.equal(strip.colour, 'rgb(255, 255, 255)', where);
  const alpha = /rgba\(0, 0, 0, ([\d.]+)\)/.exec(strip.ground);
  assert.ok(strip.ground === 'rgb(0, 0, 0)' || (alpha && Number(alpha[1]) >= 0.8), `${where}: on a dark ground`);
}

// Where every control of the bar is, to the pixel.
async function controlBoxes(page) {
  return page.evaluate(() => [...document.querySelectorAll('#bar button, #bar select')].map((control) => {
    const r = control.getBoundingClientRect();
    return `${control.id || control.dataset.key}: ${Math.round(r.left)},${Math.round(r.top)} ` +
           `${Math.round(r.width)}x${Math.round(r.height)}`;
  }).filter((entry) => !entry.endsWith(' 0x0')));
}

describe('the web page', () => {
  test('shows the title screen exactly as the renderer does, and waits for a key', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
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
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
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

    // A lone modifier is left to the browser and does not end the pause; the
    // next key does.
    await press(page, 'Control');
    await page.waitForTimeout(200);
    assert.equal(await state(page), 'waiting');
    await press(page, 'x');
    await waitForLinesBeyond(page, pausedLines);
    assert.equal(await state(page), 'running');

    await press(page, 'F1');
    await waitForState(page, 'waiting');
    const farewell = render(['--clock', clock, '--keys', 'a,F1@g2']);
    assert.equal(farewell.outcome, 'outcome=waiting globes=2');
    const screen = await readCanvas(page);
    assertSameScreen(screen, farewell.pixels, 'farewell-band', band);
    assert.notEqual(difference(screen, farewell.pixels), null, 'behind the band are the globes drawn so far');

    // After the end the last picture stays, with the news and Start again
    // under the farewell's rows.
    await press(page, 'Enter');
    await waitForState(page, 'ended');
    assert.equal(await page.locator('#ended-text').textContent(), 'The demo has ended');
    assert.equal(await page.locator('#screen').isVisible(), true);
    await assertBandUncovered(page, 'ended');
    assertSameScreen(await readCanvas(page), screen, 'ended-last-picture');
    assert.equal(await page.locator('#again').isVisible(), true);
    assert.deepEqual(page.problems, []);

    // Once it has ended, F1 and F2 are still kept from the browser's help, and
    // Enter presses the button that has the focus.
    await page.evaluate(() => {
      window.testPrevented = [];
      window.addEventListener('keydown', (event) => window.testPrevented.push([event.key, event.defaultPrevented]));
    });
    await press(page, 'F1');
    await press(page, 'F2');
    await press(page, 'x');
    assert.deepEqual(await page.evaluate(() => window.testPrevented), [['F1', true], ['F2', true], ['x', false]]);
    assert.equal(await state(page), 'ended');

    await press(page, 'Enter');
    await waitForState(page, 'waiting');
    assertSameScreen(await readCanvas(page), title, 'title-again');
    await page.close();
  });

  // The browser here suspends WebAssembly itself, so the page loads its fast
  // build; ?build=asyncify asks for the other, which other browsers get.
  for (const [build, query] of [['fast', ''], ['asyncify', '&build=asyncify']])
  test(`after twenty globes the whole screen equals the renderer's, and so does the farewell over it (${build})`,
       async () => {
    const globes = 20;
    const page = await openPage(browser.context, server.url,
                                `?speed=max&clock=${clock}&test-hold-after-globes=${globes}${query}`);
    assert.equal(await page.evaluate(() => window.vantoliBuild), build);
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

  test('a browser that cannot suspend WebAssembly, or cannot compile the fast module, gets the Asyncify build',
       async () => {
    const expected = render(['--clock', clock]).pixels;
    for (const [name, lacking] of [
      ['no WebAssembly.Suspending', () => { delete WebAssembly.Suspending; }],
      ['no fast module', () => { WebAssembly.validate = () => false; }],
    ]) {
      const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`,
                                  (fresh) => fresh.addInitScript(lacking));
      assert.equal(await page.evaluate(() => window.vantoliBuild), 'asyncify', name);
      assertSameScreen(await readCanvas(page), expected, `title-${name.replaceAll(' ', '-')}`);
      await press(page, 'a');
      await waitForLinesBeyond(page, linesPerGlobe);
      assert.deepEqual(page.problems, [], name);
      await page.close();
    }
  });

  test('another clock gives another sky, as in the renderer', async () => {
    const other = '07:31:05.47';
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${other}&test-hold-after-globes=3`);
    await press(page, 'Space');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, 3 * linesPerGlobe, { timeout: 20000 });
    await waitForState(page, 'waiting');
    const screen = await readCanvas(page);
    assertSameScreen(screen, render(['--clock', other, '--keys', ' ', '--globes', '3']).pixels, 'other-clock');
    assert.notEqual(difference(screen, render(['--clock', clock, '--keys', ' ', '--globes', '3']).pixels), null);
    await page.close();
  });

  test('without a clock, or with a bad one (with a note), the page seeds from its local time of day', async () => {
    for (const given of [null, 'noon', '24:00:00.00', '12:00:00', '12:00:00.5']) {
      const query = `?speed=max&test-hold-after-globes=3${given === null ? '' : `&clock=${given}`}`;
      const page = await openPage(browser.context, server.url, query,
                                  (fresh) => fresh.clock.setFixedTime(new Date(2026, 5, 1, 7, 31, 5, 478)));
      await press(page, 'Enter');
      await page.waitForFunction((lines) => Module._web_line_count() === lines, 3 * linesPerGlobe,
                                 { timeout: 20000 });
      await waitForState(page, 'waiting');
      assertSameScreen(await readCanvas(page),
                       render(['--clock', '07:31:05.47', '--keys', 'Enter', '--globes', '3']).pixels, 'local-clock');
      const note = page.locator('#note');
      assert.equal(await note.isVisible(), given !== null, query);
      if (given !== null) {
        // The renderer's --clock refuses it too, for the same reason.
        const native = rendererTakes('--clock', given);
        assert.equal(native.taken, false, `vantoli-render --clock '${given}' exits ${native.status}`);
        assert.equal(await note.textContent(), `The address's clock \u201c${given}\u201d is not used: the clock must ` +
                     `be ${ruleOf(native.reason)}; the stars come from the time of day.`, query);
      }
      await page.close();
    }
  });

  test('Shift+F1 on the title screen says farewell on the title, and F2 inside it needs its own key', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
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
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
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

  test('a pause shows: the tab\'s title, the F2 button held and a line under the screen; the farewell is no pause',
       async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    const shown = () => page.evaluate(() => ({
      title: document.title,
      pressed: document.querySelector('#keys button[data-key="F2"]').getAttribute('aria-pressed'),
      line: document.getElementById('paused').hidden ? null : document.getElementById('paused').textContent,
      help: !document.getElementById('help').hidden,
    }));
    const running = { title: 'vantoli — a wireframe-globe graphics demo', pressed: 'false', line: null, help: true };
    const paused = { title: 'vantoli — paused', pressed: 'true', line: 'Paused: any key or a tap carries on',
                     help: false };
    assert.deepEqual(await shown(), running, 'the title screen is no pause');
    await press(page, 'a');
    await waitForLinesBeyond(page, 5 * linesPerGlobe);
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    assert.deepEqual(await shown(), paused);
    await page.screenshot({ path: screenshotPath('paused') });
    await press(page, 'x');
    await waitForState(page, 'running');
    assert.deepEqual(await shown(), running, 'carrying on');
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    await press(page, 'F1');  // the farewell, over the pause
    await page.waitForFunction(() => document.title !== 'vantoli — paused');
    assert.deepEqual(await shown(), running, 'the farewell over a pause');
    assert.equal(await state(page), 'waiting');
    await page.close();
  });

  test('Tab\'s first stop is the screen, which gives its keys to the demo; then the buttons', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.dataset.key ||
                                              document.activeElement.tagName);
    assert.equal(await focused(), 'BODY');
    await press(page, 'Tab');
    assert.equal(await focused(), 'screen');
    await press(page, 'Tab');
    assert.equal(await focused(), 'F1');
    await press(page, 'Shift+Tab');
    assert.equal(await focused(), 'screen');
    await press(page, 'Space');
    await waitForLinesBeyond(page, 0);
    assert.equal(await keysPressed(page), 1, 'Space on the screen is the demo\'s, not a button\'s');
    await page.close();
  });

  test('a hidden page draws nothing until it is shown again', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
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

  test('the canvas fills what the controls leave at 4:3, with crisp pixels', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    assert.equal(await page.locator('#screen').evaluate((canvas) => getComputedStyle(canvas).imageRendering),
                 'pixelated');
    // 800 x 600: the controls below the screen; 1000 x 500: beside it.
    for (const [viewport, fills] of [[{ width: 800, height: 600 }, 0.8], [{ width: 1000, height: 500 }, 'height']]) {
      await page.setViewportSize(viewport);
      await checkLayout(page, `${viewport.width}x${viewport.height}`, fills);
    }
    await page.setViewportSize({ width: 800, height: 600 });
    await page.screenshot({ path: screenshotPath('desktop') });
    await page.close();
  });
});

describe("the browser's keys and the demo's", () => {
  // Watches every keydown after the page's own handler: whether it was kept
  // from the browser.
  const watchKeys = (page) => page.evaluate(() => {
    window.testSeen = [];
    window.testLoaded = true;
    window.addEventListener('keydown', (event) => {
      if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) window.testSeen.push(event.defaultPrevented);
    });
  });

  // The browser's keys: F3 to F12, Tab, and anything with Ctrl, Alt or Meta
  // but F1 and F2. Walked on one title screen, each is neither given to the
  // demo (which would leave the title) nor kept from the browser.
  const browsers = [
    'Alt+ArrowLeft', 'Alt+ArrowRight', 'Alt+D', 'Alt+F', 'Alt+X', 'Alt+Enter',
    'Control+F', 'Control+P', 'Control+S', 'Control+D', 'Control+H', 'Control+J', 'Control+R', 'Control+T',
    'Control+L', 'Control+I', 'Control+C', 'Control+Shift+I', 'Control+Shift+J', 'Control+Tab', 'Control+1',
    'Meta+R', 'Meta+ArrowLeft', 'Meta+X',
    'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'Shift+F5', 'Shift+F10', 'Control+F6',
    'Tab', 'Shift+Tab',
  ];
  test('the browser\'s own keys are neither given to the demo nor kept from the browser', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    await watchKeys(page);
    for (const keys of browsers) {
      await page.evaluate(() => { window.testSeen = []; });
      await page.keyboard.press(keys);
      await page.waitForTimeout(20);
      assert.deepEqual(await page.evaluate(() => window.testSeen), [false], `${keys} is left to the browser`);
      assert.equal(await keysPressed(page), 0, `${keys} is not the demo's`);
    }
    assert.equal(await page.evaluate(() => window.testLoaded), true, 'the page was not reloaded');
    assert.equal(await state(page), 'waiting');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // The demo's keys, each pressed on the title screen of a fresh page: kept
  // from the browser and given to the demo.
  const demos = ['F1', 'F2', 'Shift+F1', 'Control+F2', 'Alt+F1', 'Meta+F2', 'Control+Alt+Shift+F1', 'x',
                 'Shift+X', 'Escape', 'Enter', 'ArrowLeft', 'Space', '9'];
  for (const keys of demos)
    test(`${keys}: given to the demo and kept from the browser`, async () => {
      const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
      await watchKeys(page);
      await page.keyboard.press(keys);
      await page.waitForTimeout(50);
      assert.deepEqual(await page.evaluate(() => window.testSeen), [true]);
      assert.equal(await keysPressed(page), 1);
      assert.deepEqual(page.problems, []);
      await page.close();
    });

  test('Enter on a focused on-screen key presses that key, not Enter', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    await press(page, 'a');
    await waitForLinesBeyond(page, 5 * linesPerGlobe);
    await page.locator('#keys button[data-key="F2"]').focus();
    await press(page, 'Enter');
    await waitForState(page, 'waiting');
    assert.equal(await keysPressed(page), 2);
    const pausedLines = await lineCount(page);
    await page.waitForTimeout(200);
    assert.equal(await lineCount(page), pausedLines, 'F2 paused; Enter would have carried on');
    await page.close();
  });
});

describe('the mouse', () => {
  test('a click on the screen is a key only while the demo waits for one; the on-screen keys are keys, after ' +
       'which the keyboard is the screen\'s again', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    await page.locator('#screen').click({ button: 'right' });
    await page.waitForTimeout(100);
    assert.equal(await keysPressed(page), 0, 'the right button is no key');
    await page.locator('#screen').click();
    await waitForLinesBeyond(page, 5 * linesPerGlobe);
    assert.equal(await keysPressed(page), 1);
    await page.locator('#screen').click();
    await page.locator('#screen').click();
    await page.waitForTimeout(100);
    assert.equal(await keysPressed(page), 1, 'clicks while the globes run are nothing');

    await page.locator('#keys button[data-key="F2"]').click();
    await waitForState(page, 'waiting');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // Space goes to the demo, not to the button that was clicked.
    const pausedLines = await lineCount(page);
    await press(page, 'Space');
    await waitForLinesBeyond(page, pausedLines);
    assert.equal(await keysPressed(page), 3);

    await page.locator('#keys button[data-key="F1"]').click();
    await waitForState(page, 'waiting');
    await page.locator('#keys button[data-key=" "]').click();
    await waitForState(page, 'ended');
    assert.equal(await page.locator('#keys button[data-key="F1"]').isDisabled(), true);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the pointer hides over the picture after 2 s without moving while the globes run, and only then',
       async () => {
    const page = await openPage(browser.context, server.url, `?speed=2&clock=${clock}`);
    const cursor = () => page.locator('#screen').evaluate((canvas) => getComputedStyle(canvas).cursor);
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.waitForTimeout(2500);
    assert.notEqual(await cursor(), 'none', 'the title waits: the pointer stays');
    await press(page, 'a');
    await page.waitForTimeout(500);
    assert.notEqual(await cursor(), 'none', 'half a second on it is still there');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('screen')).cursor === 'none', null,
                               { timeout: 5000 });
    await page.mouse.move(box.x + 120, box.y + 110);
    assert.notEqual(await cursor(), 'none', 'a move brings it back');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('screen')).cursor === 'none', null,
                               { timeout: 5000 });
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    assert.notEqual(await cursor(), 'none', 'a pause shows it');
    await page.close();
  });
});

describe('on a phone', () => {
  let phone;
  before(async () => {
    phone = await startBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
                                 deviceScaleFactor: 2 });
  });
  after(async () => {
    await phone?.close();
  });

  test('a tap leaves the title; taps during the globes are nothing; the on-screen F2 pauses and a tap carries ' +
       'on; the on-screen F1 shows the farewell band, which waits; a tap then ends the demo', async () => {
    const page = await openPage(phone.context, server.url, `?speed=max&clock=${clock}`);
    await page.locator('#screen').tap();
    await waitForLinesBeyond(page, 20 * linesPerGlobe);
    assert.equal(await state(page), 'running');
    // Taps while the globes run are nothing: none waits in the key buffer to
    // end the next pause or the farewell at once.
    await page.locator('#screen').tap();
    await page.locator('#screen').tap();
    await page.waitForTimeout(100);
    assert.equal(await keysPressed(page), 1);

    await page.locator('#keys button[data-key="F2"]').tap();
    await waitForState(page, 'waiting');
    const pausedLines = await lineCount(page);
    await page.waitForTimeout(300);
    assert.equal(await lineCount(page), pausedLines, 'nothing is drawn during the pause');
    await page.locator('#screen').tap();
    await waitForLinesBeyond(page, pausedLines);
    assert.equal(await state(page), 'running');

    await page.locator('#keys button[data-key="F1"]').tap();
    await waitForState(page, 'waiting');
    assertSameScreen(await readCanvas(page), render(['--clock', clock, '--keys', 'a,F1@g2']).pixels,
                     'phone-farewell-band', band);
    await page.waitForTimeout(300);
    assert.equal(await state(page), 'waiting', 'the farewell waits for its key');
    await page.locator('#screen').tap();
    await waitForState(page, 'ended');
    assert.equal(await keysPressed(page), 5, 'one key for each tap');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('in full screen a tap on the picture while the globes run brings the bar back, and is no key', async () => {
    const page = await openPage(phone.context, server.url, `?speed=max&clock=${clock}`);
    await page.locator('#screen').tap();
    await waitForLinesBeyond(page, linesPerGlobe);
    await page.locator('#fullscreen').tap();
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('side')).visibility === 'hidden');
    await page.locator('#screen').tap();
    assert.equal(await page.locator('#side').isVisible(), true);
    assert.equal(await keysPressed(page), 1, 'the tap was no key');
    assert.equal(await state(page), 'running');
    await page.screenshot({ path: screenshotPath('phone-full-screen-bar') });
    await page.locator('#fullscreen').tap();
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.close();
  });

  test('the whole canvas is visible at 4:3 in portrait and in landscape, with the on-screen keys', async () => {
    const globes = 40;
    const page = await openPage(phone.context, server.url, `?speed=max&clock=${clock}&test-hold-after-globes=${globes}`);
    await page.locator('#keys button[data-key=" "]').tap();
    await page.waitForFunction((lines) => Module._web_line_count() === lines, globes * linesPerGlobe);
    await waitForState(page, 'waiting');
    await page.locator('#speed').selectOption('2');  // the pictures show the default pace
    // A common phone, and a small one whose landscape leaves the screen the
    // room beside the controls.
    for (const [name, viewport, fills] of [['phone-portrait', { width: 390, height: 844 }, 'width'],
                                           ['phone-landscape', { width: 844, height: 390 }, 'height'],
                                           ['small-phone-portrait', { width: 320, height: 568 }, 'width'],
                                           ['small-phone-landscape', { width: 568, height: 320 }, 0.6]]) {
      await page.setViewportSize(viewport);
      await checkLayout(page, name, fills);
      for (const key of ['F1', 'F2', ' '])
        assert.equal(await page.locator(`#keys button[data-key="${key}"]`).isVisible(), true, `${name}: ${key}`);
      await page.screenshot({ path: screenshotPath(name) });
    }
    await page.close();
  });
});

describe('the speed choice', () => {
  // The address as loaded: the speed the program reads (0: full speed), the
  // choice shown, and the address after loading. A speed that --speed refuses
  // is the default, "watch", with a note, and leaves the address.
  const watch = { speed: 2, choice: '2', after: '', bad: true };
  const cases = [
    { query: '', speed: 2, choice: '2', after: '' },
    { query: 'speed=max', speed: 0, choice: 'max', after: 'speed=max' },
    { query: 'speed=2', speed: 2, choice: '2', after: 'speed=2' },
    { query: 'speed=30', speed: 30, choice: '30', after: 'speed=30' },
    { query: 'speed=02', speed: 2, choice: '2', after: 'speed=02' },
    { query: 'speed=0.5', speed: 0.5, choice: '0.5', after: 'speed=0.5', label: '0.5 a second' },
    { query: 'speed=.25', speed: 0.25, choice: '0.25', after: 'speed=.25', label: '0.25 a second' },
    { query: 'speed=0.001', speed: 0.001, choice: '0.001', after: 'speed=0.001', label: '0.001 a second' },
    { query: 'speed=1e3', speed: 1000, choice: '1000', after: 'speed=1e3', label: '1000 a second' },
    { query: 'speed=2.5E-1', speed: 0.25, choice: '0.25', after: 'speed=2.5E-1' },
    { query: 'speed=999999', speed: 999999, choice: '999999', after: 'speed=999999' },
    { query: 'speed=1e6', speed: 0, choice: 'max', after: 'speed=1e6' },
    { query: `speed=${'9'.repeat(400)}`, speed: 0, choice: 'max', after: `speed=${'9'.repeat(400)}` },
    { query: 'speed=0.0001', ...watch },
    { query: 'speed=0', ...watch },
    { query: 'speed=-2', ...watch },
    { query: 'speed=fast', ...watch },
    { query: 'speed=MAX', ...watch },
    { query: 'speed=NaN', ...watch },
    { query: 'speed=Infinity', ...watch },
    { query: 'speed=1e', ...watch },
    { query: 'speed=0x10', ...watch },
    { query: 'speed=%202', ...watch },
    { query: 'speed=2%00', ...watch },
    { query: 'speed=', ...watch },
  ];
  test('the address gives the speed by --speed\'s rule; one it refuses is "watch", with a note', async () => {
    for (const { query, speed, choice, after, label, bad } of cases) {
      // The speed is read as the page starts: no need to wait for the title,
      // which the slowest speeds take minutes over.
      const page = await browser.context.newPage();
      await page.goto(server.url + (query ? `?${query}` : ''));
      await page.waitForFunction(() => document.body.dataset.state !== undefined);
      const where = `?${query}`;
      assert.equal(await page.evaluate(() => Module._web_speed_seen()), speed, where);
      assert.equal(await page.locator('#speed').inputValue(), choice, where);
      assert.equal(await page.evaluate(() => window.location.search), after ? `?${after}` : '', where);
      if (label)
        assert.equal(await page.locator('#speed option:checked').textContent(), label, where);
      const note = page.locator('#note');
      assert.equal(await note.isVisible(), !!bad, `${where}: a note only for a bad speed`);

      // The other side: the renderer's --speed takes what the page takes, and
      // gives the reason the page's note gives for what it refuses.
      const text = new URLSearchParams(query).get('speed');
      if (text !== null && !text.includes('\0')) {  // no command line holds a NUL
        const native = rendererTakes('--speed', text);
        assert.equal(native.taken, !bad, `${where}: vantoli-render --speed '${text}' exits ${native.status}`);
        if (bad) {
          assert.ok(native.reason, where);
          assert.equal(await note.textContent(),
                       `The address's speed \u201c${text}\u201d is not used: the speed must be ${ruleOf(native.reason)}.`,
                       where);
        }
      }
      await page.close();
    }
  });

  test('a choice applies at once and is kept in the address, without a reload or a history entry', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    await page.evaluate(() => { window.testLoaded = true; });
    const entries = await page.evaluate(() => history.length);
    for (const [choice, speed] of [['30', 30], ['2', 2], ['max', 0]]) {
      await page.locator('#speed').selectOption(choice);
      assert.equal(await page.evaluate(() => Module._web_speed_seen()), speed);
      assert.deepEqual(await page.evaluate(() => [...new URLSearchParams(window.location.search)]),
                       [['speed', choice], ['clock', clock]]);
    }
    assert.equal(await page.evaluate(() => window.testLoaded), true, 'the page was not reloaded');
    assert.equal(await page.evaluate(() => history.length), entries);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await state(page), 'waiting', 'choosing a speed is no key for the demo');
    await page.reload();
    await waitForState(page, 'waiting');
    assert.equal(await page.locator('#speed').inputValue(), 'max');
    await page.close();
  });
});

describe('at a pace a person can follow', () => {
  // At two globes a second, after the sky, canvases a tenth of a second apart
  // differ in a few pixels, except where a disc was wiped between them (pixels
  // turned grey or blue, or grey no more; no globe is drawn in either colour):
  // each of the other pairs differs in under 1 %, however a busy machine
  // spaces the reads. F2
  // holds the picture, a key resumes it, and F1's band is there at once.
  test('?speed=2: the globes are drawn a little at a time; F2, a key and F1 answer at once', async () => {
    const page = await openPage(browser.context, server.url, `?speed=2&clock=${clock}`);
    await press(page, 'a');
    await page.waitForTimeout(2500);  // the sky, and most of the white globe
    const startLines = await lineCount(page);
    const started = Date.now();
    const wiped = (before, after) => {
      let count = 0;
      for (let i = 0; i < after.length; i++)
        if (before[i] !== after[i] && (after[i] === 1 || after[i] === 8 || before[i] === 8)) count++;
      return count;
    };
    const changes = [];
    const calm = [];
    let previous = await readCanvas(page);
    for (let i = 0; i < 20; i++) {
      await page.waitForTimeout(100);
      const next = await readCanvas(page);
      const count = difference(next, previous)?.count ?? 0;
      changes.push(count);
      if (wiped(previous, next) < 1000) calm.push(count);
      previous = next;
    }
    const seconds = (Date.now() - started) / 1000;
    const globes = ((await lineCount(page)) - startLines) / linesPerGlobe;
    const where = `changed pixels ${changes.join(', ')}; ${globes.toFixed(2)} globes in ${seconds.toFixed(1)} s`;
    assert.ok(calm.length >= 5, `${where}: pairs with no fill between them`);
    assert.ok(Math.max(...calm) < 0.01 * width * height, `${where}: each pair with no fill is under 1 %`);
    assert.ok(changes.filter((count) => count > 0).length >= changes.length / 2, `${where}: most pairs change`);
    assert.ok(globes > 0 && globes < 6 * seconds, `${where}: about two globes a second`);

    await press(page, 'F2');
    await waitForState(page, 'waiting');
    const paused = await readCanvas(page);
    const pausedLines = await lineCount(page);
    await page.waitForTimeout(400);
    assert.equal(await lineCount(page), pausedLines, 'nothing is drawn during the pause');
    assert.equal(difference(await readCanvas(page), paused), null, 'the paused picture stays still');
    await press(page, 'x');
    await waitForLinesBeyond(page, pausedLines);
    assert.equal(await state(page), 'running');

    const farewell = render(['--clock', clock, '--keys', 'a,F1@g2']);
    const pressed = Date.now();
    await press(page, 'F1');
    // A generous bound: the figure is printed below, and the speed is make bench's.
    await page.waitForFunction(() => document.body.dataset.state === 'waiting', null, { timeout: 5000, polling: 5 });
    const latency = Date.now() - pressed;
    assertSameScreen(await readCanvas(page), farewell.pixels, 'paced-farewell-band', band);
    const sorted = [...changes].sort((a, b) => a - b);
    console.log(`     at ?speed=2: changed pixels between canvases ${changes.join(', ')} (median ` +
                `${sorted[sorted.length >> 1]}); ${(globes / seconds).toFixed(2)} globes a second; ` +
                `F1 to the farewell ${latency} ms`);
    await page.close();
  });

  // Paced, the canvas takes a few changed lines at a time: a part copied to
  // the wrong place, or one missed, stays in the picture.
  for (const [build, query] of [['fast', ''], ['asyncify', '&build=asyncify']])
  test(`the canvas, copied a changed part at a time, ends as the renderer's screen (${build})`, async () => {
    const globes = 4;
    const page = await openPage(browser.context, server.url,
                                `?speed=8&clock=${clock}&test-hold-after-globes=${globes}${query}`);
    assert.equal(await page.evaluate(() => window.vantoliBuild), build);
    await press(page, 'a');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, globes * linesPerGlobe,
                               { timeout: 20000 });
    await waitForState(page, 'waiting');
    assertSameScreen(await readCanvas(page), render(['--clock', clock, '--keys', 'a', '--globes', String(globes)]).pixels,
                     'paced-globes');
    await page.close();
  });

  test('a new speed applies at once, also in the middle of a long rest', async () => {
    // At 0.05 a second the white globe's first ring alone rests two seconds.
    const page = await openPage(browser.context, server.url, `?speed=0.05&clock=${clock}`);
    await press(page, 'a');
    await page.waitForTimeout(1500);
    assert.equal(await lineCount(page), 0, 'no line yet at 0.05 a second');
    await page.locator('#speed').selectOption('max');
    await page.waitForFunction((lines) => Module._web_line_count() > lines, 20 * linesPerGlobe, { timeout: 2000 });
    await page.locator('#speed').selectOption('2');
    const before = await lineCount(page);
    await page.waitForTimeout(1000);
    const globes = ((await lineCount(page)) - before) / linesPerGlobe;
    assert.ok(globes < 6, `${globes.toFixed(2)} globes in a second at 2 a second`);
    assert.equal(await state(page), 'running');
    await page.close();
  });
});

describe('around the canvas', () => {
  test('the page, its favicon and its touch icons are served; the page has a title and a line of help',
       async () => {
    const page = await openPage(browser.context, server.url, '');
    assert.match(await page.title(), /^vantoli — .*demo/);
    assert.equal(await page.locator('#help').textContent(), 'Any key or a tap starts · F2 pauses · F1 says farewell');
    const links = await page.evaluate(() => [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
      .map((link) => link.href));
    const files = [server.url, `${server.url}favicon.ico`, ...links];
    assert.ok(links.some((link) => link.endsWith('/apple-touch-icon.png')), 'a touch icon is linked');
    for (const file of files) {
      const response = await page.request.get(file);
      assert.equal(response.status(), 200, file);
    }
    // The favicon is an icon file holding one 32 x 32 PNG; the touch icon a 180 x 180 PNG.
    const ico = await (await page.request.get(`${server.url}favicon.ico`)).body();
    assert.deepEqual([...ico.subarray(0, 8)], [0, 0, 1, 0, 1, 0, 32, 32]);
    assert.equal(ico.readUInt32LE(14), ico.length - 22, 'the entry gives the PNG\'s length');
    assert.equal(ico.readUInt32LE(18), 22, 'the PNG follows the header');
    assert.equal(ico.subarray(22, 30).toString('latin1'), '\x89PNG\r\n\x1a\n');
    const touch = await (await page.request.get(`${server.url}apple-touch-icon.png`)).body();
    assert.equal(touch.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
    assert.deepEqual([touch.readUInt32BE(16), touch.readUInt32BE(20)], [180, 180]);
    await page.close();
  });

  test('full screen shows the picture alone; the bar comes back for 3 s on a mouse move; a pause still shows',
       async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    const button = page.locator('#fullscreen');
    const side = page.locator('#side');
    assert.equal(await button.textContent(), 'Full screen');
    await button.click();
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Leave full screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await state(page), 'waiting', 'the button is no key for the demo');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('side')).visibility === 'hidden');
    const fit = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { width: r.width, height: r.height, innerWidth, innerHeight };
    });
    assert.ok(Math.abs(fit.width - Math.min(fit.innerWidth, fit.innerHeight * 4 / 3)) < 1,
              `${JSON.stringify(fit)}: the picture takes the whole screen at 4:3`);

    await page.mouse.move(10, 10);
    await page.mouse.move(20, 20);
    assert.equal(await side.isVisible(), true, 'a mouse move brings the bar back');
    await page.waitForTimeout(1000);
    assert.equal(await side.isVisible(), true, 'for a while');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('side')).visibility === 'hidden',
                               null, { timeout: 3000 });

    await press(page, 'a');
    await waitForLinesBeyond(page, linesPerGlobe);
    assert.deepEqual(await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [document.activeElement === canvas, canvas.matches(':focus-visible'), getComputedStyle(canvas).outlineStyle];
    }), [true, true, 'none'], 'the keys go to the picture, and no ring is drawn on it');
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    await assertPauseStrip(page, 'full screen');
    assert.equal(await page.locator('#bar').isVisible(), false);

    await page.mouse.move(30, 30);
    await button.click();
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Full screen');
    assert.equal(await side.isVisible(), true);
    await page.close();
  });

  // Playwright's downloads: the file's suggested name and its bytes.
  const download = async (page, click) => {
    const [file] = await Promise.all([page.waitForEvent('download'), click()]);
    return { name: file.suggestedFilename(), body: readFileSync(await file.path()) };
  };
  const fileName = (extension) => new RegExp(`^vantoli-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.${extension}$`);

  test('"Save picture" downloads the screen as a 640×480 PNG, the renderer\'s pixels; after the end too',
       async () => {
    const globes = 6;
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}&test-hold-after-globes=${globes}`);
    await press(page, 'a');
    await page.waitForFunction((lines) => Module._web_line_count() === lines, globes * linesPerGlobe,
                               { timeout: 20000 });
    await waitForState(page, 'waiting');
    const picture = await download(page, () => page.locator('#save').click());
    assert.match(picture.name, fileName('png'));
    const png = readPng(picture.body);
    assert.deepEqual([png.width, png.height], [width, height]);
    const expected = render(['--clock', clock, '--keys', 'a', '--globes', String(globes)]);
    assertSameScreen(png.pixels, expected.pixels, 'saved-picture');
    assert.equal(await state(page), 'waiting', 'the button is no key for the demo');

    // F1 and a key in one go: the farewell finds its key at once and never
    // waits, and its picture must stay all the same.
    await page.evaluate(() => {
      for (const [key, code] of [['F1', 'F1'], ['x', 'KeyX']])
        window.dispatchEvent(new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true }));
    });
    await waitForState(page, 'ended');
    const last = readPng((await download(page, () => page.locator('#save').click())).body);
    assertSameScreen(last.pixels, render(['--clock', clock, '--keys', `a,F1@g${globes}`]).pixels, 'saved-after-end');
    await page.close();
  });

  test('"Record" and "Stop" download a WebM clip of the screen, with its length; without MediaRecorder there is ' +
       'no Record',
       async () => {
    const page = await openPage(browser.context, server.url, `?speed=2&clock=${clock}`);
    const record = page.locator('#record');
    assert.equal(await record.textContent(), 'Record');
    await press(page, 'a');
    await record.click();
    assert.equal(await record.textContent(), 'Stop');
    assert.equal(await record.getAttribute('aria-pressed'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.waitForTimeout(1500);
    const clip = await download(page, () => record.click());
    assert.match(clip.name, fileName('webm'));
    assert.deepEqual([...clip.body.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], 'an EBML file');
    assert.ok(clip.body.includes(Buffer.from('webm')), 'of the WebM kind');
    assert.ok(clip.body.length > 1000, `${clip.body.length} bytes`);
    // FFmpeg's reader finds the screen's video in it.
    const folder = mkdtempSync(join(tmpdir(), 'vantoli-clip-'));
    try {
      const file = join(folder, clip.name);
      writeFileSync(file, clip.body);
      const probe = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,width,height', '-of',
                                          'csv=p=0', file], { encoding: 'utf8' });
      assert.equal(probe.status, 0, probe.stderr);
      assert.equal(probe.stdout.trim(), 'video,640,480');
      // It has a length, about the 1.5 s recorded, that players show.
      const length = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file],
                               { encoding: 'utf8' });
      assert.equal(length.status, 0, length.stderr);
      const seconds = Number(length.stdout.trim());
      assert.ok(seconds >= 1.2 && seconds < 10, `the clip lasts ${length.stdout.trim()} s`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    assert.equal(await record.textContent(), 'Record');
    assert.equal(await state(page), 'running');
    assert.deepEqual(page.problems, []);
    await page.close();

    const without = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`,
                                   (fresh) => fresh.addInitScript(() => { delete window.MediaRecorder; }));
    assert.equal(await without.locator('#record').isVisible(), false);
    assert.equal(await without.locator('#save').isVisible(), true);
    assert.deepEqual(without.problems, []);
    await without.close();
  });

  // The browser's wake lock, watched: what the page asks of it and what it lets
  // go are logged. Refusing, it refuses every request.
  const watchWakeLock = (refuse) => (page) => page.addInitScript((refusing) => {
    window.testWakeLog = [];
    const browsers = navigator.wakeLock;
    const wakeLock = {
      request(type) {
        window.testWakeLog.push(`request ${type}`);
        if (refusing) return Promise.reject(new DOMException('not allowed', 'NotAllowedError'));
        return browsers.request(type).then((sentinel) => {
          sentinel.addEventListener('release', () => window.testWakeLog.push('release'));
          return sentinel;
        });
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => wakeLock });
  }, refuse);

  test('the screen is kept on while the globes run on a visible page, and let go when paused, hidden or ended',
       async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`, watchWakeLock(false));
    const log = () => page.evaluate(() => window.testWakeLog);
    const expectLog = async (expected, why) => {
      await page.waitForFunction((length) => window.testWakeLog.length >= length, expected.length);
      await page.waitForTimeout(50);
      assert.deepEqual(await log(), expected, why);
    };
    const setHidden = (hidden) => page.evaluate((value) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await page.waitForTimeout(100);
    assert.deepEqual(await log(), [], 'the title screen keeps nothing on');
    const steps = [
      [async () => press(page, 'a'), ['request screen'], 'the globes start'],
      [async () => press(page, 'F2'), ['release'], 'paused'],
      [async () => press(page, 'x'), ['request screen'], 'carrying on'],
      [async () => setHidden(true), ['release'], 'hidden'],
      [async () => setHidden(false), ['request screen'], 'shown again'],
      [async () => press(page, 'F1'), ['release'], 'the farewell'],
    ];
    let expected = [];
    for (const [step, adds, why] of steps) {
      await step();
      expected = [...expected, ...adds];
      await expectLog(expected, why);
    }
    await press(page, 'Enter');
    await waitForState(page, 'ended');
    await page.waitForTimeout(100);
    assert.deepEqual(await log(), expected, 'ended: nothing more asked');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a wake lock the browser refuses is no error, and the demo runs on', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`, watchWakeLock(true));
    await press(page, 'a');
    await waitForLinesBeyond(page, 10 * linesPerGlobe);
    assert.deepEqual(await page.evaluate(() => window.testWakeLog), ['request screen']);
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    await press(page, 'x');
    await waitForLinesBeyond(page, (await lineCount(page)) + linesPerGlobe);
    assert.deepEqual(await page.evaluate(() => window.testWakeLog), ['request screen', 'request screen']);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('a layout that holds still', () => {
  // Every state the demo goes through, from the title to the end; each step
  // brings the next one.
  const states = [
    ['the title', async () => {}],
    ['the globes', async (page) => { await press(page, 'a'); await waitForLinesBeyond(page, 2 * linesPerGlobe); }],
    ['a pause', async (page) => { await press(page, 'F2'); await waitForState(page, 'waiting'); }],
    ['carrying on', async (page) => { await press(page, 'x'); await waitForState(page, 'running'); }],
    ['the farewell', async (page) => { await press(page, 'F1'); await waitForState(page, 'waiting'); }],
    ['the end', async (page) => { await press(page, 'Enter'); await waitForState(page, 'ended'); }],
  ];
  // Wide and tall pages, a phone's both ways and a small phone's, with and
  // without the address's notes.
  const plain = `?speed=max&clock=${clock}`;
  const layouts = [
    ['desktop', { width: 960, height: 600 }, plain],
    ['tall desktop', { width: 800, height: 900 }, plain],
    ['phone portrait', { width: 390, height: 844 }, plain],
    ['phone landscape', { width: 844, height: 390 }, plain],
    ['small phone', { width: 320, height: 568 }, plain],
    ['phone portrait with notes', { width: 390, height: 844 }, `?speed=fast&clock=${'noon'.repeat(30)}`],
    ['desktop with notes', { width: 960, height: 600 }, '?speed=%00%01&clock=1'],
  ];
  test('pausing, carrying on, the farewell and the end move no control; after the end the farewell\'s rows are ' +
       'uncovered', async () => {
    for (const [name, viewport, query] of layouts) {
      const page = await browser.context.newPage();
      await page.setViewportSize(viewport);
      await page.goto(server.url + query);
      await waitForState(page, 'waiting');
      assert.equal(await page.locator('#note').isVisible(), query !== plain, name);
      const first = await controlBoxes(page);
      assert.ok(first.length >= 6, `${name}: ${first}`);
      for (const [state, step] of states) {
        await step(page);
        assert.deepEqual(await controlBoxes(page), first, `${name}, ${state}: the controls stay where they were`);
      }
      await assertBandUncovered(page, name);
      assert.equal(await page.locator('#again').isVisible(), true, name);
      if (name === 'phone portrait') await page.screenshot({ path: screenshotPath('phone-ended') });
      await page.close();
    }
  });

  test('a click aimed at "any key" during a pause carries on', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    await press(page, 'a');
    await waitForLinesBeyond(page, 2 * linesPerGlobe);
    const anyKey = await page.locator('#keys button[data-key=" "]').boundingBox();
    await press(page, 'F2');
    await waitForState(page, 'waiting');
    await page.mouse.click(anyKey.x + anyKey.width / 2, anyKey.y + anyKey.height / 2);
    await waitForState(page, 'running');
    await page.close();
  });
});

describe('notes in the page\'s words', () => {
  // A value as the note shows it: quoted, control and direction characters as
  // their codes, cut after 40 characters (a character being a code point).
  const long = 'x'.repeat(1_600_000);
  const cases = [
    ['fast', '\u201cfast\u201d'],
    ['2\u00003', '\u201c2\\u00003\u201d'],
    ['a\tb\u007f', '\u201ca\\u0009b\\u007F\u201d'],
    ['\u202eabc', '\u201c\\u202Eabc\u201d'],
    ['y'.repeat(41), `\u201c${'y'.repeat(40)}\u2026\u201d`],
    ['\u{1f642}'.repeat(45), `\u201c${'\u{1f642}'.repeat(40)}\u2026\u201d`],
    ['é'.repeat(40), `\u201c${'é'.repeat(40)}\u201d`],
    [long, `\u201c${'x'.repeat(40)}\u2026\u201d`],
  ];
  test('a refused speed is quoted, escaped and cut at 40 characters, beside the rule in plain words, however long',
       async () => {
    const rule = ruleOf(rendererTakes('--speed', 'fast').reason);
    for (const [value, shown] of cases) {
      const page = await browser.context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      await page.setViewportSize({ width: 320, height: 568 });
      await page.goto(`${server.url}?speed=${encodeURIComponent(value)}&clock=${clock}`);
      await waitForState(page, 'waiting');
      const where = `${value.slice(0, 20)}… (${value.length} characters)`;
      assert.equal(await page.locator('#note').textContent(),
                   `The address's speed ${shown} is not used: the speed must be ${rule}.`, where);
      assert.equal(await page.evaluate(() => Module._web_speed_seen()), 2, `${where}: the page watches`);
      // The note stays within a small phone's width.
      const box = await page.locator('#note').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= 320, `${where}: ${JSON.stringify(box)}`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 320, where);
      assert.deepEqual(problems, [], where);
      await page.close();
    }
  });

  test('an address of 1.6 million characters is read by the rule: of nines full speed, of letters a note', async () => {
    for (const [value, speed, noted] of [['9'.repeat(1_600_000), 0, false], [long, 2, true]]) {
      const page = await browser.context.newPage();
      await page.goto(`${server.url}?clock=${clock}&speed=${value}`);
      await waitForState(page, 'waiting');
      assert.equal(await page.evaluate(() => Module._web_speed_seen()), speed);
      assert.equal(await page.locator('#note').isVisible(), noted);
      await press(page, 'a');
      await waitForLinesBeyond(page, linesPerGlobe);
      assert.equal(await state(page), 'running');
      await page.close();
    }
  });
});

describe('as an app', () => {
  test('the page links a manifest with its name, 192 and 512 icons, a full-screen display and the palette\'s black; ' +
       'and the meta tags of a phone\'s home screen', async () => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel="manifest"]')?.href,
      viewport: document.querySelector('meta[name="viewport"]').content,
      capable: document.querySelector('meta[name="apple-mobile-web-app-capable"]')?.content,
      theme: document.querySelector('meta[name="theme-color"]').content,
    }));
    assert.match(head.viewport, /viewport-fit=cover/);
    assert.equal(head.capable, 'yes');
    const response = await page.request.get(head.manifest);
    assert.equal(response.status(), 200);
    const manifest = await response.json();
    assert.equal(manifest.short_name, 'vantoli');
    assert.match(manifest.name, /^vantoli/);
    assert.ok(['standalone', 'fullscreen'].includes(manifest.display), manifest.display);
    assert.equal(new URL(manifest.start_url, head.manifest).href, server.url);
    for (const colour of [manifest.theme_color, manifest.background_color, head.theme])
      assert.ok(['#000000', '#0000aa'].includes(colour), `${colour} is the palette's`);
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((entry) => entry.sizes === `${size}x${size}`);
      assert.ok(icon, `an icon of ${size}`);
      const png = await (await page.request.get(new URL(icon.src, head.manifest).href)).body();
      assert.equal(png.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src);
    }
    await page.close();
  });

  // A page of its own on a server of its own, which goes away: the page must
  // come from what the first visit kept.
  test('after one visit the page opens without the network and draws the title, in both builds', async () => {
    const own = await servePage();
    const app = await startBrowser();
    try {
      const page = await openPage(app.context, own.url, `?clock=${clock}`);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller)
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
      });
      await own.close();
      await app.context.setOffline(true);
      const title = render(['--clock', clock]).pixels;
      for (const [build, query] of [['fast', ''], ['asyncify', '&build=asyncify']]) {
        await page.goto(`${own.url}?clock=${clock}${query}`);
        await waitForState(page, 'waiting');
        assert.equal(await page.evaluate(() => window.vantoliBuild), build);
        assertSameScreen(await readCanvas(page), title, `offline-title-${build}`);
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await app.close();
      await own.close();
    }
  });

  // A copy of the page is served, then a new version of it: the fast build's
  // script changed, and the page stamped again, as a rebuild does.
  test('an update goes live on the next load, and a page of the old version still gets the old version\'s files',
       async () => {
    const folder = mkdtempSync(join(tmpdir(), 'vantoli-page-'));
    const sources = join(folder, 'sources');
    const served = join(folder, 'page');
    cpSync(webDir, served, { recursive: true });
    mkdirSync(sources);
    for (const name of ['index.html', 'service-worker.js'])
      copyFileSync(join(root, 'platform', 'web', name), join(sources, name));
    const own = await servePage(served);
    const app = await startBrowser();
    try {
      const page = await openPage(app.context, own.url, `?speed=max&clock=${clock}`);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller)
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
      });
      const old = await page.evaluate(() => document.documentElement.dataset.version);

      appendFileSync(join(served, 'vantoli-fast.js'), '\nwindow.testNewVersion = true;\n');
      const stamp = spawnSync('cmake', [`-DSOURCE_DIR=${sources}`, `-DPAGE_DIR=${served}`, '-P',
                                        join(root, 'platform', 'web', 'stamp.cmake')], { encoding: 'utf8' });
      assert.equal(stamp.status, 0, stamp.stderr);

      // The old page asks for the new worker, which takes over once it kept the new files.
      await page.evaluate(async () => {
        const changed = new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
        await (await navigator.serviceWorker.ready).update();
        await changed;
      });
      await page.reload();
      await waitForState(page, 'waiting');
      const fresh = await page.evaluate(() => document.documentElement.dataset.version);
      assert.notEqual(fresh, old, 'the next load is of the new version');
      assert.equal(await page.evaluate(() => window.testNewVersion), true, 'with the new script');
      assertSameScreen(await readCanvas(page), render(['--clock', clock]).pixels, 'updated-title');
      // What the old version's page asks for is the old version's.
      const scripts = await page.evaluate(async (versions) => Promise.all(versions.map(async (version) =>
        (await (await fetch(`vantoli-fast.js?v=${version}`)).text()).includes('testNewVersion'))), [old, fresh]);
      assert.deepEqual(scripts, [false, true]);
      assert.deepEqual(page.problems, []);
    } finally {
      await app.close();
      await own.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
