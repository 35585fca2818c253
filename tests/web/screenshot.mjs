// Takes a picture of the web page in the browser, 40 globes in (drawn at full
// speed), for the README:
//   node screenshot.mjs FILE.png

import { linesPerGlobe, openPage, servePage, startBrowser, waitForState } from './harness.mjs';

const file = process.argv[2];
if (!file) {
  console.error('usage: node screenshot.mjs FILE.png');
  process.exit(2);
}
const globes = 40;
const server = await servePage();
const browser = await startBrowser();
try {
  const page = await openPage(browser.context, server.url, `?speed=max&clock=12:00:00.00&test-hold-after-globes=${globes}`);
  await page.keyboard.press('a');
  await page.waitForFunction((lines) => Module._web_line_count() === lines, globes * linesPerGlobe);
  await waitForState(page, 'waiting');
  await page.locator('#speed').selectOption('2');  // the choice shows the default pace
  await page.evaluate(() => document.activeElement.blur());  // no focus ring in the picture
  await page.setViewportSize({ width: 960, height: 600 });  // a wide window: the controls beside the screen
  await page.screenshot({ path: file });
  console.log(`wrote ${file}`);
} finally {
  await browser.close();
  await server.close();
}
