// Start-up of the whole program against Chromium alone, runs of the two sides taking turns:
//   node bench/app_start.mjs [--warm] [--runs N] [--sizes 10KB,10MB]
// With --warm each side first starts once with the profile it then keeps, as a user's later starts
// find it, and the starts after are timed. Chromium alone is the browser program quelto itself runs,
// with quelto's own switches (as its platform layer builds them, read from a fake run's journal):
// only the page and the debugging port differ. Each of the N rounds (default 5) starts both sides, the
// first side alternating; the figures are medians and ranges, "added" the median of the rounds'
// differences, with the machine's load average before and after.
// For a 10 KB and a 10 MB document: time from process start to the first byte of the page's response
// (for quelto the start path ends there and the page's own load begins), to the request served, to the
// page's first screen (its largest contentful paint) and to the page's "tab-parsed" report, for quelto
// (its real chromium web view, headless); and, for Chromium alone loading the same page saved as a
// file (MD_HTML_OUTPUT), time from its start to the end of the page's response, its first screen and
// its DOMContentLoaded. Goals: quelto adds less than 150 ms to Chromium's own time for 10 KB; the
// 10 MB document shows its first screen in under 1.5 s. A side that does not get there within a
// minute is shown as "> 60 s".
// "first byte" and "served" do not compare like with like: Chromium alone reads its file in the
// browser process as it starts, whereas quelto's page is asked for once the browser answers on its
// pipe and the view's navigation hook is in place, and its answer then waits at the hook until the
// view's other hooks are in. Compare the first screen and "parsed".
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'ui', 'package.json'))('playwright-core');
const binary = path.join(root, 'build', 'src', 'quelto');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-start-bench-'));
const warm = process.argv.includes('--warm');
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Math.max(1, Number(process.argv[runsAt + 1]) || 1) : 5;
const sizesAt = process.argv.indexOf('--sizes');
const sizeNames = sizesAt > 0 ? process.argv[sizesAt + 1].split(',') : ['10KB', '10MB'];

function document(bytes) {
  const block = '## Section\n\nA paragraph with **bold**, *emphasis*, `code` and a [link](https://example.com).\n\n' +
    '- first item\n- second item\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\n';
  return ('# Benchmark document\n\n' + block.repeat(Math.ceil(bytes / block.length))).slice(0, bytes);
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function retry(step, what, timeout = 30000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    const value = await step().catch(() => null);
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  throw new Error('timed out: ' + what);
}

// A page that keeps its renderer busy never answers an evaluation: give up after the deadline.
const DEADLINE = 60000;
function withDeadline(promise) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(null), DEADLINE))]);
}

// Navigation timing of the first page whose address starts with `prefix`, in wall-clock milliseconds:
// the first byte and the end of its response, its first screen (the largest contentful paint seen by
// the time it was parsed) and its DOMContentLoaded.
async function pageTimes(debugPort, prefix) {
  const browser = await retry(() => chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`), 'debugging port');
  const page = await retry(async () => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(prefix)),
    'the page');
  const times = await withDeadline(retry(() => page.evaluate(async () => {
    const [entry] = performance.getEntriesByType('navigation');
    if (!entry || !entry.domContentLoadedEventEnd) return null;
    const painted = await new Promise((resolve) => {
      new PerformanceObserver((list) => resolve(list.getEntries().at(-1).startTime))
        .observe({ type: 'largest-contentful-paint', buffered: true });
      setTimeout(() => resolve(null), 1000);
    });
    return {
      first: performance.timeOrigin + entry.responseStart,
      response: performance.timeOrigin + entry.responseEnd,
      screen: painted === null ? null : performance.timeOrigin + painted,
      parsed: performance.timeOrigin + entry.domContentLoadedEventEnd
    };
  }), 'navigation timing', DEADLINE).catch(() => null));
  browser.close().catch(() => {});
  return { first: NaN, response: NaN, parsed: NaN, ...times, screen: times?.screen ?? NaN };
}

async function quelto(file, home) {
  const debugPort = await freePort();
  const env = { ...process.env, APPDATA: path.join(home, 'r'), LOCALAPPDATA: path.join(home, 'l'), USERPROFILE: home,
    QUELTO_DEBUG_PORT: String(debugPort), QUELTO_PLATFORM_MUTEX_DIR: path.join(home, 'm'), PORT: '0' };
  delete env.DISPLAY;
  const started = Date.now();
  const child = spawn(binary, [file], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  let parsedAt = 0;
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
    if (!parsedAt && stderr.includes('tab-parsed 到达 tab 1')) parsedAt = Date.now();
  });
  const origin = await retry(async () => /(http:\/\/127\.0\.0\.1:\d+)\/\?token=/.exec(stdout)?.[1], 'the banner');
  const times = await pageTimes(debugPort, origin);
  await retry(async () => parsedAt, '"tab-parsed"', DEADLINE).catch(() => {});
  child.kill('SIGKILL');
  return { first: times.first - started, served: times.response - started, screen: times.screen - started,
    parsed: parsedAt ? parsedAt - started : NaN };
}

// The browser program and switches quelto starts its web view with, headless.
let browserLaunch = null;

async function chromiumAlone(pageFile, profile) {
  const debugPort = await freePort();
  const args = browserLaunch.arguments.map((argument) => {
    if (argument === '--remote-debugging-pipe') return `--remote-debugging-port=${debugPort}`;
    if (argument.startsWith('--user-data-dir=')) return `--user-data-dir=${profile}`;
    if (argument === 'about:blank') return 'file://' + pageFile;
    return argument;
  });
  const started = Date.now();
  const child = spawn(browserLaunch.program, args, { stdio: 'ignore' });
  const times = await pageTimes(debugPort, 'file://');
  child.kill('SIGKILL');
  return { first: times.first - started, served: times.response - started, screen: times.screen - started,
    parsed: times.parsed - started };
}

// The page saved as a file by a run under the fake platform, whose journal also names the browser's
// switches.
async function savedPage(file) {
  const output = file.replace(/\.md$/, '.html');
  const home = fs.mkdtempSync(path.join(work, 'save-'));
  const journal = path.join(home, 'journal.jsonl');
  const env = { ...process.env, APPDATA: home, LOCALAPPDATA: home, USERPROFILE: home, QUELTO_PLATFORM: 'fake',
    QUELTO_PLATFORM_JOURNAL: journal, QUELTO_PLATFORM_MUTEX_DIR: path.join(home, 'm'), MD_HTML_OUTPUT: output, PORT: '0' };
  delete env.DISPLAY;
  const child = spawn(binary, [file], { env, stdio: 'ignore' });
  await retry(async () => fs.existsSync(output) && fs.statSync(output).size > 0, 'the saved page');
  const created = await retry(async () => fs.readFileSync(journal, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
    .find((entry) => entry.call === 'web_context.create'), 'the web context in the journal');
  child.kill('SIGKILL');
  const browser = fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
  browserLaunch = { program: process.env.QUELTO_CHROMIUM || browser, arguments: created.arguments };
  return output;
}

// A killed program's browser ends a moment after it; a start that finds its profile still in use
// would take another one.
async function profilesReleased(folders) {
  const inUse = () => folders.some((folder) => spawnSync('pgrep', ['-f', folder]).status === 0);
  await retry(async () => !inUse(), 'the warm-up starts to end', 10000);
}

const load = () => os.loadavg().map((value) => value.toFixed(1)).join(' ');
const loadBefore = load();
const rows = [];
const sizes = { '10KB': ['10 KB', 10 * 1024], '10MB': ['10 MB', 10 * 1024 * 1024] };
for (const [name, bytes] of sizeNames.map((size) => sizes[size])) {
  const file = path.join(work, `doc-${bytes}.md`);
  fs.writeFileSync(file, document(bytes));
  const page = await savedPage(file);
  const home = fs.mkdtempSync(path.join(work, 'home-'));
  const profile = fs.mkdtempSync(path.join(work, 'chromium-'));
  if (warm) {
    await quelto(file, home);
    await chromiumAlone(page, profile);
    await profilesReleased([home, profile]);
  }
  const ours = [], alone = [];
  for (let round = 0; round < runs; round++) {
    const fresh = warm ? [home, profile] : [fs.mkdtempSync(path.join(work, 'home-')), fs.mkdtempSync(path.join(work, 'chromium-'))];
    if (round % 2 === 0) {
      ours.push(await quelto(file, fresh[0]));
      alone.push(await chromiumAlone(page, fresh[1]));
    } else {
      alone.push(await chromiumAlone(page, fresh[1]));
      ours.push(await quelto(file, fresh[0]));
    }
    await profilesReleased(fresh);
  }
  rows.push({ name, ours, alone });
}

const median = (values) => {
  const sorted = values.filter((value) => !Number.isNaN(value)).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};
const ms = (value) => (Number.isNaN(value) ? `> ${DEADLINE / 1000} s` : `${Math.round(value)} ms`);
const figure = (values) => `${ms(median(values))} (${ms(Math.min(...values))}-${ms(Math.max(...values))})`.padEnd(30);
console.log(`${runs} rounds, ${warm ? 'warm' : 'cold'} profiles, load average ${loadBefore} before, ${load()} after`);
console.log(`browser: ${browserLaunch.program} ${browserLaunch.arguments.join(' ')}`);
const columns = ['first', 'served', 'screen', 'parsed'];
console.log('                  first byte                served                    first screen              parsed');
for (const { name, ours, alone } of rows) {
  for (const [side, times] of [['quelto', ours], ['chromium', alone]])
    console.log(`${name.padEnd(6)} ${side.padEnd(9)} ${columns.map((key) => figure(times.map((t) => t[key]))).join('')}`);
  const added = (key) => ms(median(ours.map((t, i) => t[key] - alone[i][key]))).padEnd(30);
  console.log(`${name.padEnd(6)} added     ${columns.map(added).join('')}`);
}
// The browsers of the killed programs end a moment later and may still write their profiles.
for (let attempt = 0; attempt < 50 && fs.existsSync(work); attempt++) {
  try {
    fs.rmSync(work, { recursive: true, force: true });
  } catch {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
process.exit(0);
