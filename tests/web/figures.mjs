// Prints the web page's figures beside the native renderer's on this machine:
// the whole browser's CPU while the globes come at the page's default pace
// (beside its goal), globes per second at full speed in each of the page's
// builds (the fast one beside its goal), page load to first frame, and CPU
// while the demo waits.
//   node figures.mjs          all of them
//   node figures.mjs paced    the paced CPU alone

import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { linesPerGlobe, openPage, renderer, servePage, startBrowser, waitForState } from './harness.mjs';

const clockTicks = 100;  // USER_HZ: /proc counts CPU time in hundredths of a second
const clock = '12:00:00.00';

// Globes per second of the native renderer: the best of three runs of 20000 globes.
function nativeGlobesPerSecond() {
  let best = 0;
  for (let run = 0; run < 3; run++) {
    const start = process.hrtime.bigint();
    execFileSync(renderer, ['--keys', 'a', '--globes', '20000']);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    best = Math.max(best, 20000 / seconds);
  }
  return best;
}

// Every process of the browser started with this profile, and its children.
function browserProcesses(profile) {
  const parents = new Map();
  const roots = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(name, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (readFileSync(`/proc/${name}/cmdline`, 'utf8').includes(profile)) roots.push(name);
    } catch {
      // the process has gone
    }
  }
  const found = new Set(roots);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (!found.has(pid) && found.has(parent)) {
        found.add(pid);
        grown = true;
      }
  }
  return [...found];
}

// CPU seconds used so far by each of the processes (user + system).
function cpuSeconds(pids) {
  const seconds = new Map();
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      seconds.set(pid, (Number(fields[11]) + Number(fields[12])) / clockTicks);
    } catch {
      // the process has gone
    }
  }
  return seconds;
}

// The main threads of the browser's page processes: their ids are the
// processes' own, so cpuSeconds reads them as it reads a process.
function pageMainThreads(profile) {
  return browserProcesses(profile).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
      return false;  // the process has gone
    }
  }).map((pid) => `${pid}/task/${pid}`);
}

// CPU seconds used between the two readings by the processes in both: one
// that has gone in between takes its time with it, which is not a negative.
function cpuUsed(before, after) {
  let used = 0;
  for (const [pid, seconds] of after)
    if (before.has(pid)) used += seconds - before.get(pid);
  return used;
}

// Share of one core used by the browser, and by the page's main thread, over `seconds`.
async function cpuOver(page, profile, seconds) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const taskSeconds = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((metric) => metric.name === 'TaskDuration').value;
  const pids = browserProcesses(profile);
  const cpuBefore = cpuSeconds(pids);
  const taskBefore = await taskSeconds();
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  const browser = cpuUsed(cpuBefore, cpuSeconds(pids)) / wall;
  const mainThread = (await taskSeconds() - taskBefore) / wall;
  await session.detach();
  return { browser, mainThread };
}

const percent = (share) => `${(share * 100).toFixed(1)} %`;

// The whole browser's share of a core over 10 s of globes at ?speed=2, once the
// sky is drawn and the globes come.
async function pacedCpu(browser, server) {
  const page = await openPage(browser.context, server.url, `?speed=2&clock=${clock}`);
  await page.keyboard.press('a');
  await page.waitForFunction((lines) => Module._web_line_count() > lines, linesPerGlobe, { timeout: 20000 });
  const cpu = await cpuOver(page, browser.profile, 10);
  await page.close();
  console.log(`CPU at ?speed=2, 10 s of globes: whole browser ${percent(cpu.browser)} of a core (goal: at most 8 %), ` +
              `page main thread ${percent(cpu.mainThread)}`);
}

// Full speed against the native renderer, the load, and the CPU while waiting.
async function otherFigures(browser, server) {
  const native = nativeGlobesPerSecond();

  const loads = [];
  for (let run = 0; run < 5; run++) {
    const page = await openPage(browser.context, server.url, `?clock=${clock}`);
    loads.push(await page.evaluate(() => window.vantoliFirstFrameMs));
    await page.close();
  }
  loads.sort((a, b) => a - b);

  // Globes a second at full speed, for each build of the page, over 5 s of
  // animation after the first second; and per second of the CPU of the page's
  // own thread (the main thread of the browser's page processes), which a
  // loaded machine's waits leave out, for comparing two builds.
  const fullSpeed = async (query) => {
    const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}${query}`);
    await page.keyboard.press('a');
    await page.waitForTimeout(1000);
    const pageThreads = pageMainThreads(browser.profile);
    const cpuBefore = cpuSeconds(pageThreads);
    const { lines, count } = await page.evaluate(async () => {
      const before = Module._web_line_count();
      const start = performance.now();
      await new Promise((resolve) => setTimeout(resolve, 5000));
      const count = Module._web_line_count() - before;
      return { lines: count / ((performance.now() - start) / 1000), count };
    });
    const cpu = cpuUsed(cpuBefore, cpuSeconds(pageThreads));
    const build = await page.evaluate(() => window.vantoliBuild);
    await page.close();
    return { build, globes: lines / linesPerGlobe, perCpuSecond: count / linesPerGlobe / cpu };
  };
  const builds = [await fullSpeed(''), await fullSpeed('&build=asyncify')];

  const page = await openPage(browser.context, server.url, `?speed=max&clock=${clock}`);
  await page.waitForTimeout(1000);
  const title = await cpuOver(page, browser.profile, 3);

  await page.keyboard.press('a');
  await page.waitForTimeout(1000);
  const speed = await page.evaluate(async () => {
    let frames = 0;
    let counting = true;
    const count = () => { if (counting) { frames++; requestAnimationFrame(count); } };
    requestAnimationFrame(count);
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    counting = false;
    return { frames: frames / ((performance.now() - start) / 1000) };
  });
  const running = await cpuOver(page, browser.profile, 3);

  await page.keyboard.press('F2');
  await waitForState(page, 'waiting');
  await page.waitForTimeout(1000);
  const paused = await cpuOver(page, browser.profile, 5);
  await page.close();

  console.log(`globes per second, native renderer (vantoli-render --keys a --globes 20000, best of 3): ${native.toFixed(0)}`);
  for (const { build, globes, perCpuSecond } of builds)
    console.log(`globes per second, web page in headless Chromium, ${build} build (5 s of animation): ` +
                `${globes.toFixed(0)}, ${(globes / native).toFixed(2)} of native` +
                (build === 'fast' ? ' (goal: at least 0.8)' : '') +
                `; ${perCpuSecond.toFixed(0)} per CPU second of the page's thread`);
  console.log(`browser frames a second at full speed: ${speed.frames.toFixed(1)}`);
  console.log(`page load to first frame (title screen), median of 5: ${loads[2].toFixed(0)} ms ` +
              `(from ${loads[0].toFixed(0)} to ${loads[4].toFixed(0)} ms)`);
  console.log(`CPU while animating: browser ${percent(running.browser)} of a core, page main thread ${percent(running.mainThread)}`);
  console.log(`CPU while paused (F2, 5 s): browser ${percent(paused.browser)} of a core, page main thread ${percent(paused.mainThread)}`);
  console.log(`CPU while the title waits (3 s): browser ${percent(title.browser)} of a core, page main thread ${percent(title.mainThread)}`);
}

const server = await servePage();
const browser = await startBrowser();
try {
  await pacedCpu(browser, server);
  if (process.argv[2] !== 'paced') await otherFigures(browser, server);
} finally {
  await browser.close();
  await server.close();
}
