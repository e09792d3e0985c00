// Tab switches as a user makes and sees them: the real program on a private X screen (Xvfb, no
// compositor; no window manager, or openbox with --openbox), nothing attached to its browser. Two
// parts:
//   1. Switch time: pairs of documents of 100 KB, 1 MB and 5 MB in six tabs; each switch is a real
//      click (XTest, the pointer moved there before) on the other tab of the pair in the strip, timed
//      from the click to the moment the screen shows the incoming page's first heading exactly as it
//      looks once the switch is over (a helper sends the click and polls that small rectangle of the
//      screen every millisecond).
//      This is what the user sees: the hand-over's own log line only says that the incoming page
//      painted a frame under the outgoing window, not that the window order changed and the X server
//      showed it. Each switch starts from rest (the one before completed, then 400 ms).
//   2. Reading smoothness: a 1 MB page being read while a 50 MB document loads in another tab; the
//      page itself records the gaps between its animation frames (an extension of the bench's own,
//      see tab_probe_extension.mjs). "still" reads without scrolling, so a gap is a stall of the
//      page's own thread; "scrolled" scrolls a pixel every frame, so every frame is also painted
//      (in software, on Xvfb). The same page read for 10 s before the big document is opened gives
//      the machine's own noise.
// Prints medians and p95 with the load average.
//   QUELTO_BINARY=build/src/quelto node bench/tab_switch_clicks.mjs [switches per size=20] [still|scrolled|none] [--openbox]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { postPath, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { shownPlaces, startOpenbox, startXScreen } from '../tests/e2e/x_screen.mjs';
import { frameReports, installTabProbe, tabLayout } from './tab_probe_extension.mjs';
import { startWatcher } from './screen_watcher.mjs';

const withOpenbox = process.argv.includes('--openbox');
const [switchesArgument, readingArgument] = process.argv.slice(2).filter((argument) => argument !== '--openbox');
const switches = Number(switchesArgument || 20);
const reading = readingArgument || 'still';
const DEADLINE = 180000;
const SEEN_TIMEOUT_MS = 5000;
const SWITCH_DEADLINE = 40000;  // the hand-over's own fallback completes a switch after about 30 s

// Ordinary prose with headings, lists, code and a table now and then, of about `bytes`.
function document(title, bytes) {
  const section = (i) => `## Section ${i}\n\nSome *emphasis*, a [link](https://example.org/${i}) and \`code\`. `
    + 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.\n\n'
    + `- item one of ${i}\n- item two of ${i}\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n\`\`\`js\nconst x = ${i};\n\`\`\`\n\n`;
  const parts = [`# ${title}\n\n`];
  let length = parts[0].length;
  for (let i = 0; length < bytes; i++) {
    parts.push(section(i));
    length += parts.at(-1).length;
  }
  return parts.join('');
}

function stampOf(line) {
  const m = /^\[(\d\d):(\d\d):(\d\d)\.(\d{3})\]/.exec(line);
  return m ? ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 1000 + Number(m[4]) : null;
}

function summary(samples) {
  if (!samples.length) return 'none';
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  const f = (v) => v.toFixed(0);
  return `median ${f(at(0.5))} ms, p95 ${f(at(0.95))} ms, min ${f(sorted[0])} ms, max ${f(sorted.at(-1))} ms (${sorted.length})`;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-click-bench-'));
const reports = path.join(work, 'reports');
const sizes = [['100 KB', 100 * 1024], ['1 MB', 1024 * 1024], ['5 MB', 5 * 1024 * 1024]];
const files = sizes.flatMap(([label, bytes]) => ['Alpha', 'Beta'].map((name) => {
  const file = path.join(work, `${name}-${bytes}.md`);
  fs.writeFileSync(file, document(`${name} ${label}`, bytes));
  return file;
}));

const screen = await startXScreen();
const windowManager = withOpenbox ? await startOpenbox(screen.display) : null;
const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
installTabProbe(folders.roaming, reports);
const app = await startApp(files[0], { folders, platform: 'linux', env: { DISPLAY: screen.display } });
const watcher = startWatcher(screen.display);
const env = { ...process.env, DISPLAY: screen.display };
const stderrLines = () => app.output.stderr.split('\n');
const loggedAfter = (from, pattern, what) => waitFor(() => stderrLines().slice(from).find((line) => pattern.test(line)),
  { what, timeout: DEADLINE });
const xdotool = (...args) => new Promise((resolve, reject) => {
  spawn('xdotool', args, { env, stdio: 'ignore' }).once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xdotool ${args}`))));
});

try {
  await loggedAfter(0, /TabReady 到达 tab 1/, 'the first tab ready');
  const { token } = JSON.parse(fs.readFileSync(path.join(folders.local, 'quelto', 'live', `${app.port}.json`), 'utf8'));
  const openTab = async (file, tab) => {
    const from = stderrLines().length - 1;
    if ((await postPath(app, token, '/_tabs/open', file)).status !== 200) throw new Error(`open ${file}`);
    await loggedAfter(from, new RegExp(`交接完成（\\w+）→ tab ${tab}$`), `tab ${tab} shown`);
    await loggedAfter(from, new RegExp(`TabReady 到达 tab ${tab}（`), `tab ${tab} ready`);
  };
  for (let i = 1; i < files.length; i++) await openTab(files[i], i + 1);
  const layout = await waitFor(() => {
    const seen = tabLayout(reports, files.length);
    return seen && seen.items.length === files.length && seen.heading ? seen : null;
  }, { what: 'the strip of the last tab', timeout: DEADLINE });
  // Where the page's window is on the screen, as X has it: a window manager's frame around it is
  // not the page's. Every switch must show the incoming window at that same place.
  const placeNow = () => {
    const places = shownPlaces(screen.display);
    if (places.length !== 1) throw new Error(`one window of the program on the screen expected: ${places.join(', ') || 'none'}`);
    return places[0];
  };
  // Under a window manager the window a switch hides goes under the shown one and is minimized a
  // moment later, out of sight.
  const settled = () => waitFor(() => shownPlaces(screen.display).length === 1, { what: 'one window shown', timeout: 5000 });
  await settled();
  const place = placeNow();
  [layout.screenX, layout.screenY] = /\+(-?\d+)\+(-?\d+)$/.exec(place).slice(1).map(Number);
  const itemAt = (tab) => {
    const item = layout.items.find((each) => each.id === tab);
    return [Math.round(layout.screenX + item.x + item.width / 3), Math.round(layout.screenY + item.y + item.height / 2)];
  };
  const { heading } = layout;
  const region = [layout.screenX + heading.x, layout.screenY + heading.y, Math.min(360, heading.width), heading.height]
    .map(Math.round).join(' ');

  // Clicks the tab; the time until the screen shows `look` (when given), and the switch's log figures.
  const clickTab = async (tab, look) => {
    await settled();
    if (placeNow() !== place) throw new Error(`the program's window moved from ${place} to ${placeNow()}`);
    await xdotool('mousemove', ...itemAt(tab).map(String));
    await sleep(100);
    const from = stderrLines().length - 1;
    const answer = await watcher.ask(`click ${region} ${look ?? 0} ${look ? SEEN_TIMEOUT_MS : 1}`);
    const [kind, seen, , , at, between] = answer.split(' ');
    const clicked = Number(at) - new Date(Number(at)).setHours(0, 0, 0, 0);
    const done = await waitFor(() => stderrLines().slice(from).find((line) => new RegExp(`交接完成（\\w+）→ tab ${tab}$`).test(line)),
      { what: `the switch to tab ${tab}`, timeout: SWITCH_DEADLINE });
    const since = stderrLines().slice(from);
    const event = stampOf(since.find((line) => line.includes(`ActivateTab tab ${tab}`)));
    const ack = stampOf(since.find((line) => line.includes(`首帧确认到达 tab ${tab} #`)) ?? done);
    // The phases on the wall clock (the program stamps its lines with it, to the millisecond).
    const phases = { toEvent: event - clicked, toAck: ack - event, toDone: stampOf(done) - ack,
      toScreen: kind === 'seen' ? clicked + Number(seen) - stampOf(done) : null };
    return { seen: kind === 'seen' ? Number(seen) : null, answer, logged: stampOf(done) - event, phases, between: Number(between) };
  };
  // How the heading of a tab looks once its page is shown and still.
  const looks = {};
  const lookOf = async (tab) => {
    await sleep(400);
    looks[tab] = (await watcher.ask(`grab ${region}`)).split(' ')[1];
  };

  const loadBefore = os.loadavg()[0];
  const results = [];
  for (const [index, [label]] of sizes.entries()) {
    const pair = [2 * index + 1, 2 * index + 2];
    for (const tab of pair) {
      await clickTab(tab);
      await lookOf(tab);
    }
    if (looks[pair[0]] === looks[pair[1]]) throw new Error(`the two ${label} pages look alike where the bench watches`);
    const seen = [];
    const logged = [];
    const missed = [];
    const phases = [];
    let flashes = 0;
    for (let i = 0; i < switches; i++) {
      const tab = pair[i % 2];
      const result = await clickTab(tab, looks[tab]);
      if (result.seen === null) missed.push(result.answer);
      else seen.push(result.seen);
      logged.push(result.logged);
      phases.push(result.phases);
      if (result.between > 0) flashes++;
      await sleep(400);
    }
    results.push({ label, seen, logged, missed, phases, flashes });
  }
  const loadAfter = os.loadavg()[0];
  console.log(`tab switches by clicks on the strip, Xvfb ${withOpenbox ? 'with openbox' : 'without a window manager'}, nothing attached;`);
  console.log(`load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after, on ${os.cpus().length} cores:`);
  const median = (values) => {
    const sorted = values.filter((value) => value !== null).sort((a, b) => a - b);
    return sorted.length ? Math.round(sorted[Math.floor((sorted.length - 1) / 2)]) : '-';
  };
  for (const { label, seen, logged, missed, phases, flashes } of results) {
    const indent = ' '.repeat(label.length + 4);
    console.log(`  ${label}: click to the new page on screen ${summary(seen)}`);
    console.log(`${indent}program's event to its completion line ${summary(logged)}`);
    console.log(`${indent}medians of the phases: click to the program's event ${median(phases.map((p) => p.toEvent))} ms, `
      + `to the page's painted report ${median(phases.map((p) => p.toAck))} ms, to completion ${median(phases.map((p) => p.toDone))} ms, `
      + `to the screen ${median(phases.map((p) => p.toScreen))} ms`);
    console.log(`${indent}switches that showed another picture between the two pages (blank, half drawn): ${flashes}`);
    if (missed.length) console.log(`${indent}not seen within ${SEEN_TIMEOUT_MS} ms: ${missed.length}`);
  }
  console.log('  goal: median under 50 ms, p95 under 120 ms');

  if (reading !== 'none') {
    const readingFile = path.join(work, 'reading.md');
    fs.writeFileSync(readingFile, document(reading === 'scrolled' ? 'Reading page, scrolled' : 'Reading page', 1024 * 1024));
    const big = path.join(work, 'big.md');
    fs.writeFileSync(big, document('Big document', 50 * 1024 * 1024));
    const readingTab = files.length + 1;
    const bigTab = files.length + 2;
    await openTab(readingFile, readingTab);
    const quiet = Date.now() + 2000;
    await sleep(12000);
    const quietEnd = Date.now();
    // The user opens the big document and goes back to the page being read before the new tab is
    // shown: the switch is called off and the big document loads in a tab of its own, hidden.
    const from = stderrLines().length - 1;
    if ((await postPath(app, token, '/_tabs/open', big)).status !== 200) throw new Error('open the big document');
    await loggedAfter(from, new RegExp(`交接垫底 tab ${bigTab}（`), 'the switch to the big tab begun');
    const back = stderrLines().length - 1;
    if ((await postPath(app, token, '/_tabs/activate', readingFile)).status !== 200) throw new Error('back to the reading page');
    const cancelled = await loggedAfter(back, new RegExp(`(撤销在途交接 tab ${bigTab}|交接完成（\\w+）→ tab ${readingTab}$)`),
      'the reading page shown again');
    const loadStart = Date.now();
    const ready = new RegExp(`TabReady 到达 tab ${bigTab}（`);
    await loggedAfter(from, ready, 'the big document ready');
    if (stderrLines().slice(from, back + 1).some((line) => ready.test(line))) console.log('  (the big tab was ready before the reading page came back)');
    if (!cancelled.includes('撤销')) console.log('  (the big tab was shown before the reading page came back)');
    const loadedAt = Date.now();
    await sleep(2000);
    const end = Date.now();
    const window = (start, stop) => {
      const lines = frameReports(reports, readingTab).filter((line) => line.at > start && line.at <= stop + 500);
      const gaps = lines.flatMap((line) => line.gaps).filter(([at]) => at > start && at <= stop).map(([, gap]) => gap);
      const frames = lines.reduce((sum, line) => sum + line.frames, 0);
      const over = (ms) => gaps.filter((gap) => gap > ms).length;
      const long = lines.flatMap((line) => line.gaps).filter(([at, gap]) => at > start && at <= stop && gap > 50)
        .map(([at, gap]) => `${gap} ms at +${((at - start) / 1000).toFixed(1)} s`);
      const stalls = lines.flatMap((line) => line.timerGaps).filter(([at]) => at > start && at <= stop)
        .map(([at, gap]) => `${gap} ms at +${((at - start) / 1000).toFixed(1)} s`);
      return `${frames} frames in ${((stop - start) / 1000).toFixed(1)} s, gaps over 50 ms: ${over(50)}, over 100 ms: ${over(100)}, `
        + `longest ${gaps.length ? Math.max(...gaps) : 0} ms${long.length ? `\n    (${long.join(', ')})` : ''}`
        + `\n    the page's own thread stalled over 50 ms: ${stalls.length ? stalls.join(', ') : 'never'}`;
    };
    console.log(`reading a 1 MB page (${reading}) while a 50 MB document loads in another tab (load average ${os.loadavg()[0].toFixed(1)}):`);
    console.log(`  before the big document was opened: ${window(quiet, quietEnd)}`);
    console.log(`  while it loaded (${((loadedAt - loadStart) / 1000).toFixed(1)} s to its ready report, then 2 s): ${window(loadStart, end)}`);
    const clock = (at) => new Date(at).toTimeString().slice(0, 8) + '.' + String(at % 1000).padStart(3, '0');
    console.log(`  the program's lines meanwhile (from ${clock(loadStart)}):`);
    for (const line of stderrLines().slice(back)) if (/^\[\d/.test(line)) console.log(`    ${line.slice(0, 160)}`);
    console.log('  goal: no gap over 50 ms');
  }
} catch (error) {
  error.message += `\n--- quelto stderr ---\n${app.output.stderr.slice(-3000)}`;
  throw error;
} finally {
  watcher.stop();
  await app.stop();
  folders.remove();
  windowManager?.kill();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
