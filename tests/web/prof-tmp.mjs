import { openPage, servePage, startBrowser, linesPerGlobe } from './harness.mjs';
const server = await servePage();
const browser = await startBrowser();
try {
  const page = await openPage(browser.context, server.url, '?speed=2&clock=12:00:00.00');
  await page.keyboard.press('a');
  await page.waitForFunction((lines) => Module._web_line_count() > lines, linesPerGlobe, { timeout: 20000 });
  const s = await page.context().newCDPSession(page);
  await s.send('Profiler.enable'); await s.send('Profiler.setSamplingInterval', { interval: 100 });
  await s.send('Profiler.start');
  await page.waitForTimeout(5000);
  const { profile } = await s.send('Profiler.stop');
  const self = new Map(); const dt = profile.timeDeltas; const byId = new Map(profile.nodes.map(n => [n.id, n]));
  profile.samples.forEach((id, i) => { const n = byId.get(id); const k = n.callFrame.functionName || '(anon)' ; self.set(k, (self.get(k) || 0) + (dt[i] || 0)); });
  console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${k} ${(v / 1000).toFixed(1)}ms`).join('\n'));
} finally { await browser.close(); await server.close(); }
