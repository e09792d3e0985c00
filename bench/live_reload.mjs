// Live reload as a reader sees it: the real program on a private X screen (Xvfb, no window manager),
// nothing attached to its browser or its pages, showing a document of about 100 KB or 1 MB scrolled
// with the wheel (XTest) until a heading stands near the window's top. Each round writes the document
// over in place, as an editor saves it, with only that heading's text changed, and is timed from the
// write to the moment the screen shows the new heading where the old one stood (the eye writes the
// file and then looks at that rectangle of the screen every millisecond): the watcher's notice, the
// render, the page's refresh and its paint, and the scroll kept (a refresh that moved the heading
// would never show the look waited for). How many wheel steps bring the heading there, where it then
// stands and how it looks with either text come from a calibration start with a debugging port,
// scrolled by the same wheel steps. Prints median and p95 per size with the load average.
//   QUELTO_BINARY=build/src/quelto node bench/live_reload.mjs [rounds per size=20]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor } from '../tests/e2e/app_harness.mjs';
import { calibrate, loadAverage, longDocument, onPrivateScreen, onScreen, rectText, sleep, summary, xdotool } from './desktop_bench.mjs';

const rounds = Number(process.argv[2] || 20);
const SEEN_TIMEOUT_MS = 15000;
const SETTLE_MS = 2000;  // after the first tab is ready, before the wheel
const TOP_PX = 200;      // where the watched heading is brought, from the window's top
// Where the watched heading stands. A page of over 512 KiB comes in parts laid out as they come into
// view, and beyond its first part a place the page reports is not yet where it shows (a fault of
// its own): the 1 MB document's heading stands in its first part.
const sizes = [['100 KB', 100 * 1024, 0.45], ['1 MB', 1024 * 1024, 0.005]];

// The document with a heading of the given name at `at` (a fraction of its lines).
function documentWith(bytes, name, at) {
  const lines = longDocument({ bytes }).split('\n');
  const middle = lines.findIndex((line, index) => index >= lines.length * at && line.startsWith('## '));
  lines.splice(middle, 0, `## Watched ${name}`, '', 'The section the reader is at.', '');
  return lines.join('\n');
}

// The wheel over the middle of the window: one step, a pause, then `more` steps, the same in the
// calibration start and the measured one.
async function scrollDown(display, window, more) {
  await xdotool(display, 'mousemove', String(window.x + Math.round(window.width / 2)), String(window.y + Math.round(window.height / 2)));
  await sleep(SETTLE_MS);
  await xdotool(display, 'click', '5');
  await sleep(1000);
  if (more > 0) await xdotool(display, 'click', '--repeat', String(more), '--delay', '5', '5');
}

// Where the watched heading stands in the page; with `shown`, once the page shows it there (a long
// page lays out the parts the reader comes to as they come into view). A look that meets the page
// being replaced looks again.
function watchedBox(page, name, { shown = true } = {}) {
  return waitFor(() => page.evaluate(([text, mustShow]) => {
    const heading = [...document.querySelectorAll('h2')].find((h) => h.textContent === text);
    if (!heading) return null;
    const r = heading.getBoundingClientRect();
    const hit = document.elementFromPoint(r.x + 10, r.y + r.height / 2);
    if (mustShow && !(hit && (hit === heading || heading.contains(hit)))) return null;
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, [`Watched ${name}`, shown]).catch(() => null), { what: `the page showing "Watched ${name}"` });
}

// How the heading looks, once it holds still (a large page takes a while to settle after a scroll),
// where it stands and moved up or down by a pixel or two: a refresh may leave the scroll a pixel off
// the fraction of a pixel it had, and the new text is seen all the same. Joined by ",", as the eye
// takes them.
async function headingLooks(eye, box) {
  const grab = async (dy) => (await eye.ask(`grab ${rectText({ ...box, y: box.y - dy })}`)).split(' ')[1];
  for (let last = null; ;) {
    await sleep(500);
    const look = await grab(0);
    if (look === last) break;
    last = look;
  }
  const looks = [];
  for (const dy of [0, -1, 1, -2, 2]) looks.push(await grab(dy));
  return looks;
}

const results = [];
const loadBefore = loadAverage();
await onPrivateScreen('quelto-live-reload-bench-', async ({ work, display, eye, start }) => {
  for (const [label, bytes, at] of sizes) {
    const file = path.join(work, `document-${bytes}.md`);
    const variants = { A: path.join(work, `A-${bytes}.md`), B: path.join(work, `B-${bytes}.md`) };
    for (const [name, variant] of Object.entries(variants)) fs.writeFileSync(variant, documentWith(bytes, name, at));
    fs.copyFileSync(variants.A, file);

    const layout = await calibrate(display, [file], async (page, window) => {
      // One wheel step's length, then the steps that bring the heading near the top.
      const before = await page.evaluate(() => window.scrollY);
      const first = await watchedBox(page, 'A', { shown: false });
      await scrollDown(display, window, 0);
      await sleep(1000);
      const step = (await page.evaluate(() => window.scrollY)) - before;
      if (step <= 0) throw new Error('the wheel did not scroll the page');
      const more = Math.max(0, Math.round((first.y - step - TOP_PX) / step));
      await xdotool(display, 'click', '--repeat', String(more), '--delay', '5', '5');
      await sleep(1500);
      const placed = await watchedBox(page, 'A');
      const box = onScreen(window, { ...placed, width: Math.min(360, placed.width) });
      const looks = { A: await headingLooks(eye, box) };
      fs.copyFileSync(variants.B, file);
      const moved = await watchedBox(page, 'B');
      if (Math.round(moved.y) !== Math.round(placed.y)) throw new Error(`the refresh moved the heading from ${placed.y} to ${moved.y}`);
      looks.B = await headingLooks(eye, box);
      fs.copyFileSync(variants.A, file);
      await watchedBox(page, 'A');
      if (looks.A.some((look) => looks.B.includes(look))) throw new Error('the two headings look alike where the bench watches');
      const region = rectText(box);
      return { more, region, looks, y: Math.round(placed.y) };
    });

    const run = await start(file);
    await scrollDown(display, layout.window, layout.more);
    const rested = await eye.ask(`until ${layout.region} ${layout.looks.A[0]} 30000`);
    if (!rested.startsWith('seen')) throw new Error(`${label}: the wheel did not bring the heading where the calibration start showed it`);
    await sleep(1000);
    const seen = [];
    const missed = [];
    for (let i = 0; i < rounds; i++) {
      const name = i % 2 ? 'A' : 'B';
      const answer = await eye.ask(`copy ${layout.region} ${layout.looks[name].join(',')} ${SEEN_TIMEOUT_MS} ${variants[name]} ${file}`);
      const [kind, ms] = answer.split(' ');
      if (kind === 'seen') seen.push(Number(ms));
      else missed.push(answer);
      await sleep(600);
    }
    await run.stop();
    results.push({ label, seen, missed, y: layout.y });
  }
});
console.log('live reload, from the write to the new text on screen with the scroll kept, Xvfb, nothing attached;');
console.log(`load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
for (const { label, seen, missed, y } of results) {
  console.log(`  ${label} (heading ${y} px below the window's top): ${seen.length ? summary(seen) : 'none seen'}`
    + `${missed.length ? `; not seen within ${SEEN_TIMEOUT_MS} ms: ${missed.length}` : ''}   goal: under 300 ms`);
}
