import { openPage, servePage, startBrowser, linesPerGlobe } from './harness.mjs';
const server = await servePage();
const browser = await startBrowser();
try {
  const page = await openPage(browser.context, server.url, process.argv[2] || '?speed=2&clock=12:00:00.00');
  await page.keyboard.press('a');
  await page.waitForFunction((lines) => Module._web_line_count() > lines, linesPerGlobe, { timeout: 20000 });
  const a = await page.evaluate(() => [window.np, window.ns, window.ny, window.area, Module._web_line_count()]);
  await page.waitForTimeout(5000);
  const b = await page.evaluate(() => [window.np, window.ns, window.ny, window.area, Module._web_line_count()]);
  console.log('per second: presents, sleeps, yields, area, lines', b.map((v, i) => ((v - a[i]) / 5).toFixed(0)).join(' '));
} finally { await browser.close(); await server.close(); }
