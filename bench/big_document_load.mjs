// A 50 MB document opened while another is read, as a user meets it: the real program on a private X
// screen (Xvfb, no window manager), nothing attached to its browser or pages, every input a real click
// (XTest) and every end point the screen's pixels. A 1 MB document is being read (tab 1) beside a
// 100 KB one (tab 2) when a second start of the program hands it the big document, which opens in
// tab 3. Two runs, each a fresh start of the program:
//   shown:  the user waits for the big document: the time from the second start to its first screen
//           (the screen shows its first heading as it looks once shown); then clicks on the strip, the
//           reading tab and the big tab in turn, until 2 s after the big tab reports ready.
//   hidden: the user goes on clicking between the two other tabs from the second start on, until 2 s
//           after the big tab reports ready, and then clicks the big tab and back a few times.
// Each click is timed from the press to the screen showing the clicked tab's first heading as it
// looks once shown (not seen within 5 s: missed, and counted at 5 s). Where the strip's items and the headings
// lie, and how the big document's heading looks, come from a calibration start with a debugging port
// and a 1 MB stand-in of the big document under the same name. With --trace the program is started
// with a debugging port and the browser traces itself (a session of the browser, attached to no page,
// see browser_trace.mjs): the tasks of each page's main thread over 50 ms while the big document
// loads are listed per page, and when the last later-body turn ended (the body whole, when the traced
// span reaches that far: set BENCH_AFTER_READY_S). The figures of a traced run carry the tracing's
// own cost. With --long-tasks the program is started with a debugging port that nothing uses until
// the clicks are over; then the big tab's page is asked, once its body is whole, for the tasks over
// 50 ms its own thread recorded (the browser keeps them for a late observer): untraced figures.
// With --reach the program is started with a debugging port that nothing uses until the clicks are
// over; then the big tab's page is driven through it: End, a heading in the middle located, the
// document's last word found, each timed to the place on the screen, and the largest renderer's
// resident memory read. The documents are written as READMEs are (markdown_samples.mjs).
//   QUELTO_BINARY=build/src/quelto node bench/big_document_load.mjs [shown,hidden] [--trace|--long-tasks|--reach]
// (BENCH_BIG_MB: another size; BENCH_AFTER_READY_S: clicks go on this long after ready, 2 s unless set;
// BENCH_SHOTS: a folder for a picture of the screen at each end point not seen)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { DEBUG_PORT_ENV, connectBrowser, programEnv, spawnProgram, waitFor } from '../tests/e2e/app_harness.mjs';
import { startXScreen } from '../tests/e2e/x_screen.mjs';
import { captureScreen } from '../tests/e2e/xwd_png.mjs';
import { readmeLikeDocument } from '../tests/e2e/markdown_samples.mjs';
import { calibrate, largestRenderer, loadAverage, onScreen, programWindow, rectText, sleep, startEye, startOnScreen,
  stripAndHeading, summary, writeDocument, xdotool } from './desktop_bench.mjs';
import { lastCallEnd, longTasks, monotonicMicros, traceBrowser } from './browser_trace.mjs';

const trace = process.argv.includes('--trace');
const pageLongTasks = process.argv.includes('--long-tasks');
const reach = process.argv.includes('--reach');
const BODY_WHOLE_TIMEOUT_MS = 300000;
const shots = process.env.BENCH_SHOTS;  // a folder for a picture of the screen at each end point not seen
const runs = (process.argv.slice(2).find((argument) => !argument.startsWith('--')) || 'shown,hidden').split(',');
const BIG_BYTES = Number(process.env.BENCH_BIG_MB || 50) * 1024 * 1024;
const SEEN_TIMEOUT_MS = 5000;
const AFTER_READY_MS = Number(process.env.BENCH_AFTER_READY_S || 2) * 1000;
const FIRST_SCREEN_TIMEOUT_MS = 600000;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-big-bench-'));
const reading = writeDocument(work, 'reading.md', readmeLikeDocument(1024 * 1024, { title: 'Reading a megabyte' }));
const other = writeDocument(work, 'other.md', readmeLikeDocument(100 * 1024, { title: 'Another document' }));
const LAST_WORD = 'zanzibarquux';
const bigText = readmeLikeDocument(BIG_BYTES, { title: 'Big document', end: `\n## The very end\n\nThe last word: ${LAST_WORD}.\n` });
const big = writeDocument(work, 'big.md', bigText);
fs.mkdirSync(path.join(work, 'stand-in'));
const standIn = writeDocument(path.join(work, 'stand-in'), 'big.md', bigText.slice(0, bigText.indexOf('\n## project-', 1024 * 1024) + 1));

const screen = await startXScreen();
const eye = startEye(screen.display);
const [READING, OTHER, BIG] = [1, 2, 3];

// One measured run: the program on the reading tab, then the big document from a second start.
async function measuredRun(kind, layout) {
  const run = await startOnScreen(screen.display, reading, { env: trace || pageLongTasks || reach ? DEBUG_PORT_ENV : {} });
  try {
    await run.openTab(other);
    const place = layout.window;
    const now = programWindow(screen.display);
    if (now.x !== place.x || now.y !== place.y) throw new Error(`the window is at ${rectText(now)}, not ${rectText(place)}`);
    const heading = onScreen(place, layout.heading);
    const region = rectText({ ...heading, width: Math.min(360, heading.width) });
    const looks = { [BIG]: layout.bigLook };
    const click = async (tab) => {
      const item = onScreen(place, layout.items.find((each) => each.id === tab));
      await xdotool(screen.display, 'mousemove', String(Math.round(item.x + item.width / 3)), String(Math.round(item.y + item.height / 2)));
      await sleep(100);
      const answer = await eye.ask(`click ${region} ${looks[tab] ?? 0} ${looks[tab] ? SEEN_TIMEOUT_MS : 1}`);
      const [seen, , , , at] = answer.split(' ').slice(1).map(Number);
      return { seen: answer.startsWith('seen') ? seen : null, at };
    };
    for (const tab of [READING, OTHER, READING]) {
      await click(tab);
      await sleep(600);
      looks[tab] = (await eye.ask(`grab ${region}`)).split(' ')[1];
    }

    const tracing = trace ? await traceBrowser(run.folders) : null;
    const from = run.log.mark();
    const ready = () => run.log.lines().slice(from).some((line) => new RegExp(`TabReady 到达 tab ${BIG}（`).test(line));
    const openedAt = Date.now();
    const openedMicros = monotonicMicros();
    const secondStart = spawnProgram(process.env.QUELTO_BINARY, [big], programEnv(run.folders, { DISPLAY: screen.display, PORT: '0' }));
    const result = { kind, clicks: [], order: [], missed: 0, firstScreen: null, afterReady: [] };
    // A click not seen answered counts at the time-out in the figures.
    const clickFor = async (tab, into) => {
      const { seen } = await click(tab);
      if (seen === null) {
        result.missed++;
        if (shots) captureScreen(screen.display, path.join(shots, `${kind}-${((Date.now() - openedAt) / 1000).toFixed(1)}s-to-tab-${tab}.png`));
      }
      into.push(seen ?? SEEN_TIMEOUT_MS);
      result.order.push(`${tab === BIG ? 'big' : tab}:${Math.round(seen ?? SEEN_TIMEOUT_MS)}@${((Date.now() - openedAt) / 1000).toFixed(1)}s`);
      await sleep(200);
    };
    if (kind === 'shown') {
      const answer = await eye.ask(`until ${region} ${layout.bigLook} ${FIRST_SCREEN_TIMEOUT_MS}`);
      const [seen, , , at] = answer.split(' ').slice(1).map(Number);
      result.firstScreen = answer.startsWith('seen') ? Math.round(at + seen - openedAt) : null;
      if (result.firstScreen === null && shots) captureScreen(screen.display, path.join(shots, `${kind}-first-screen-not-seen.png`));
      let readyAt = null;
      for (let i = 0; readyAt === null || Date.now() < readyAt + AFTER_READY_MS; i++) {
        await clickFor(i % 2 ? BIG : READING, result.clicks);
        if (readyAt === null && ready()) readyAt = Date.now();
      }
      result.ready = readyAt - openedAt;
    } else {
      let readyAt = null;
      for (let i = 0; readyAt === null || Date.now() < readyAt + AFTER_READY_MS; i++) {
        await clickFor(i % 2 ? READING : OTHER, result.clicks);
        if (readyAt === null && ready()) readyAt = Date.now();
      }
      result.ready = readyAt - openedAt;
      for (let i = 0; i < 10; i++) await clickFor(i % 2 ? READING : BIG, result.afterReady);
    }
    await secondStart.exited;
    if (tracing) {
      const traced = await tracing.stop();
      result.tasks = longTasks(traced, openedMicros, openedMicros + (result.ready + AFTER_READY_MS) * 1000);
      const whole = lastCallEnd(traced, 'takeTurn');
      result.bodyWhole = whole === null ? null : Math.round((whole - openedMicros) / 1000);
      // A turn in the traced span's last second may not be the last one.
      result.bodyWholeTraced = result.bodyWhole !== null && result.bodyWhole < result.ready + AFTER_READY_MS - 1000;
    }
    if (pageLongTasks) result.pageTasks = await bigPageLongTasks(run, openedAt);
    if (reach) result.reach = await bigPageReach(run);
    return result;
  } finally {
    await run.stop();
  }
}

// Once the clicks are over, the big tab's page is reached through the browser's debugging port: End,
// a heading in the middle, the last word found; each timed from the key to the place on the screen.
async function bigPageReach(run) {
  const browser = await connectBrowser(run.folders);
  try {
    const isBig = (url) => url.startsWith(run.app.origin) && new URL(url).searchParams.get('tab') === String(BIG);
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => isBig(p.url())),
      { what: 'the page of the big tab' });
    await page.evaluate(() => window.__mdBodyComplete);
    await page.bringToFront();
    const shown = (selector) => page.waitForFunction((which) => {
      const el = document.querySelector(which);
      const box = el && el.getBoundingClientRect();
      return !!box && box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
    }, selector, { polling: 'raf', timeout: 60000 });
    const timed = async (act, until) => {
      const started = Date.now();
      await act();
      await until();
      return Date.now() - started;
    };
    const lines = bigText.split('\n');
    const middle = lines.indexOf(`## project-${Math.floor(lines.filter((l) => l.startsWith('## project-')).length / 2)}`) + 1;
    const end = await timed(() => page.keyboard.press('End'), () => shown('h2#the-very-end'));
    const heading = await timed(() => page.evaluate((line) => window.__mdLocateLine(line), middle), () => shown(`[data-md-line="${middle}"]`));
    await page.keyboard.press('Home');
    const find = await timed(async () => {
      await page.keyboard.press('Control+f');
      await page.keyboard.type(LAST_WORD);
    }, () => page.waitForFunction(() => {
      const range = [...(CSS.highlights.get('md-find-current') || [])][0];
      const box = range && range.getBoundingClientRect();
      return document.querySelector('.__md_find_count').textContent === '1/1' && !!box && box.top >= 0 && box.bottom <= innerHeight;
    }, null, { polling: 'raf', timeout: 60000 }));
    const held = await page.evaluate(() => document.querySelectorAll('[data-md-line]').length);
    return { end, heading, find, held, renderer: largestRenderer(run.app.child.pid) };
  } finally {
    await browser.close();
  }
}

// The big tab's page, asked only now: when its body became whole and its tasks over 50 ms since it
// began, in ms after the second start.
async function bigPageLongTasks(run, openedAt) {
  const browser = await connectBrowser(run.folders);
  try {
    const isBig = (url) => url.startsWith(run.app.origin) && new URL(url).searchParams.get('tab') === String(BIG);
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => isBig(p.url())),
      { what: 'the page of the big tab' });
    const found = await page.evaluate((timeout) => new Promise((resolve) => {
      const tasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) tasks.push({ start: entry.startTime, duration: entry.duration });
      }).observe({ type: 'longtask', buffered: true });
      // The frames those tasks held up: how much of each went to style and layout, and to which script.
      const frames = [];
      new PerformanceObserver((list) => {
        for (const frame of list.getEntries()) {
          if (frame.blockingDuration <= 0) continue;
          const styleAndLayout = frame.styleAndLayoutStart ? frame.startTime + frame.duration - frame.styleAndLayoutStart : 0;
          const script = [...frame.scripts].sort((a, b) => b.duration - a.duration)[0];
          frames.push({
            start: frame.startTime, duration: frame.duration, styleAndLayout,
            script: script ? `${script.invoker} ${Math.round(script.duration)} ms (its forced style and layout ${Math.round(script.forcedStyleAndLayoutDuration)} ms)` : 'none',
          });
        }
      }).observe({ type: 'long-animation-frame', buffered: true });
      const report = (whole) => setTimeout(() => resolve({ origin: performance.timeOrigin, whole, tasks, frames }), 100);
      Promise.race([window.__mdBodyComplete.then(() => performance.now()), new Promise((r) => setTimeout(() => r(null), timeout))])
        .then(report);
    }), BODY_WHOLE_TIMEOUT_MS);
    const since = (at) => Math.round(found.origin + at - openedAt);
    return {
      whole: found.whole === null ? null : since(found.whole),
      over: found.tasks.map((task) => ({ at: since(task.start), duration: Math.round(task.duration) })),
      frames: found.frames.map((frame) => ({ ...frame, at: since(frame.start) })),
    };
  } finally {
    await browser.close();
  }
}

try {
  const layout = await calibrate(screen.display, [reading, other, standIn], async (page, window) => {
    const found = await stripAndHeading(page);
    await sleep(600);
    const heading = onScreen(window, found.heading);
    found.bigLook = (await eye.ask(`grab ${rectText({ ...heading, width: Math.min(360, heading.width) })}`)).split(' ')[1];
    return found;
  });
  const loadBefore = loadAverage();
  const results = [];
  for (const kind of runs) results.push(await measuredRun(kind, layout));
  console.log(`a ${BIG_BYTES >> 20} MB document opened by a second start while a 1 MB one is read (Xvfb, nothing attached${trace ? ', browser tracing' : ''});`);
  console.log(`load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
  for (const r of results) {
    console.log(`  ${r.kind}: the big tab ready ${(r.ready / 1000).toFixed(1)} s after the second start`);
    if (r.kind === 'shown') {
      console.log(`    second start to the big document's first screen: ${r.firstScreen === null ? 'not seen' : `${r.firstScreen} ms`}   goal: under 1 s`);
      console.log(`    clicks on the strip (reading tab and big tab in turn) until ${AFTER_READY_MS / 1000} s after ready: ${summary(r.clicks)}`);
    } else {
      console.log(`    clicks on the strip (the two other tabs) until ${AFTER_READY_MS / 1000} s after the big tab is ready: ${summary(r.clicks)}`);
      console.log(`    then the big tab and back: ${summary(r.afterReady)}`);
    }
    console.log(`    clicks not answered on screen within ${SEEN_TIMEOUT_MS} ms (counted at that): ${r.missed}   goal: p95 under 100 ms`);
    console.log(`    each click (tab:ms@since the second start): ${r.order.join(' ')}`);
    if (r.bodyWhole !== undefined) {
      const whole = r.bodyWhole === null ? 'no later-body turn traced'
        : `${r.bodyWholeTraced ? 'the big body whole' : 'the traced span ended first: not whole by'} ${(r.bodyWhole / 1000).toFixed(1)} s after the second start`;
      console.log(`    the last later-body turn: ${whole}`);
    }
    if (r.pageTasks) {
      const { whole, over } = r.pageTasks;
      const longest = over.reduce((most, task) => Math.max(most, task.duration), 0);
      console.log(`    the big page's body whole: ${whole === null ? `not within ${BODY_WHOLE_TIMEOUT_MS / 1000} s of asking` : `${(whole / 1000).toFixed(1)} s after the second start`}`);
      console.log(`    the big page's own tasks over 50 ms, untraced: ${over.length}, longest ${longest} ms   goal: none` +
        (over.length ? ` (${over.slice(0, 20).map((task) => `${task.duration} ms at +${(task.at / 1000).toFixed(1)} s`).join(', ')})` : ''));
      for (const frame of r.pageTasks.frames.filter((each) => each.duration > 50).slice(0, 20)) {
        console.log(`      a frame of ${Math.round(frame.duration)} ms at +${(frame.at / 1000).toFixed(1)} s: style and layout ` +
          `${Math.round(frame.styleAndLayout)} ms, longest script ${frame.script}`);
      }
    }
    if (r.reach) {
      const { end, heading, find, held, renderer } = r.reach;
      console.log(`    End to the last heading on screen: ${end} ms   goal: under 500 ms`);
      console.log(`    a located heading in the middle on screen: ${heading} ms   goal: under 500 ms`);
      console.log(`    find from Ctrl+F to the last word on screen: ${find} ms (typing included)   goal: under 2 s`);
      console.log(`    blocks the page holds: ${held}; the largest renderer: ${renderer} MB   goal: under 1 GB`);
    }
    if (r.tasks) {
      for (const { label, count, longest, over } of r.tasks) {
        console.log(`    main-thread tasks over 50 ms in ${label}: ${count}, longest ${longest} ms${over.length ? ` (${over.join(', ')})` : ''}`);
      }
    }
  }
} finally {
  eye.stop();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
