// Tab switches as a user makes and sees them: the real program on a private X screen (Xvfb, no
// compositor; no window manager, or openbox with --openbox), nothing attached to its browser or its
// pages. Pairs of documents of 100 KB, 1 MB and 5 MB in six tabs; each switch is a real click (XTest,
// the pointer moved there before) on the other tab of the pair in the strip, timed from the click to
// the moment the screen shows the incoming page's first heading exactly as it looks once the switch
// is over (the eye sends the click and looks at that small rectangle of the screen every
// millisecond). This is what the user sees: the hand-over's own log line only says that the incoming
// page painted a frame under the outgoing window, not that the window order changed and the X server
// showed it. Each switch starts from rest (the one before completed, then 400 ms). Where the strip's
// items and the heading lie comes from a calibration start of the same documents with a debugging
// port, before the measured start. Prints medians and p95 with the load average.
//   QUELTO_BINARY=build/src/quelto node bench/tab_switch_clicks.mjs [switches per size=20] [--openbox]
import os from 'node:os';
import { calibrate, loadAverage, msOfDay, onPrivateScreen, onScreen, programWindow, proseDocument, rectText, sleep, stampOf,
  soleProgramWindow, stripAndHeading, summary, writeDocument, xdotool } from './desktop_bench.mjs';

const withOpenbox = process.argv.includes('--openbox');
const [switchesArgument] = process.argv.slice(2).filter((argument) => argument !== '--openbox');
const switches = Number(switchesArgument || 20);
const SEEN_TIMEOUT_MS = 5000;
// A click whose switch has not completed by then was not acted on: it is counted, and clicked again.
const LOST_AFTER_MS = 10000;
const CLICK_TRIES = 3;

const sizes = [['100 KB', 100 * 1024], ['1 MB', 1024 * 1024], ['5 MB', 5 * 1024 * 1024]];

await onPrivateScreen('quelto-click-bench-', async ({ work, display, eye, start }) => {
  const files = sizes.flatMap(([label, bytes]) => ['Alpha', 'Beta'].map((name) =>
    writeDocument(work, `${name}-${bytes}.md`, proseDocument(`${name} ${label}`, bytes))));
  const layout = await calibrate(display, files, stripAndHeading);
  const run = await start(files[0]);
  for (const file of files.slice(1)) await run.openTab(file);
  // Every switch must show the incoming window where the calibration start showed its window.
  const place = layout.window;
  const samePlace = () => {
    const now = programWindow(display);
    if (now.x !== place.x || now.y !== place.y) throw new Error(`the program's window is at ${rectText(now)}, not ${rectText(place)}`);
  };
  await soleProgramWindow(display);
  samePlace();
  const itemAt = (tab) => {
    const item = onScreen(place, layout.items.find((each) => each.id === tab));
    return [Math.round(item.x + item.width / 3), Math.round(item.y + item.height / 2)];
  };
  const heading = onScreen(place, layout.heading);
  const region = rectText({ ...heading, width: Math.min(360, heading.width) });
  const { log } = run;

  // Clicks the tab; the time until the screen shows `look` (when given), and the switch's log figures.
  // A click the program never acts on is counted (`lostClicks`), and the tab is clicked again.
  let lostClicks = 0;
  let clicks = 0;
  const clickTab = async (tab, look, lost = 0) => {
    samePlace();
    await xdotool(display, 'mousemove', ...itemAt(tab).map(String));
    await sleep(100);
    const from = log.mark();
    clicks++;
    const answer = await eye.ask(`click ${region} ${look ?? 0} ${look ? SEEN_TIMEOUT_MS : 1}`);
    const [kind, seen, , , at, between] = answer.split(' ');
    const clicked = msOfDay(Number(at));
    const switched = new RegExp(`交接完成（\\w+）→ tab ${tab}$`);
    const done = await log.after(from, switched, `the switch to tab ${tab}`, LOST_AFTER_MS).catch(() => null);
    if (!done) {
      lostClicks++;
      console.log(`a click on tab ${tab} was not acted on within ${LOST_AFTER_MS} ms (${new Date().toISOString()})`);
      if (lost + 1 >= CLICK_TRIES) throw new Error(`${CLICK_TRIES} clicks in a row on tab ${tab} were not acted on`);
      await sleep(400);
      return clickTab(tab, look, lost + 1);
    }
    const since = log.lines().slice(from);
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
    looks[tab] = (await eye.ask(`grab ${region}`)).split(' ')[1];
  };

  const loadBefore = loadAverage();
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
  console.log(`tab switches by clicks on the strip, Xvfb ${withOpenbox ? 'with openbox' : 'without a window manager'}, nothing attached;`);
  console.log(`load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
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
  console.log(`  clicks on the strip the program did not act on: ${lostClicks} of ${clicks}`);
  console.log('  goal: median under 50 ms, p95 under 120 ms, no click lost');
}, { openbox: withOpenbox });
