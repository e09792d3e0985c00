// The version history as a writer meets it: the real program on a private X screen (Xvfb, no window
// manager, the browser's frame clock on), nothing attached, every click and wheel step a real one
// (XTest) and every end point the screen's pixels, over a history of 200,000 versions of one document
// (bench/history_fixture.py, one a minute) whose newest recorded version is a 5 MB text. Each round:
//   - the panel's open: a right click on the page, "History" in its menu, timed from the click on the
//     item to the screen showing the list as it looks once still (its first versions painted);
//   - "View" of the 5 MB version: from the click on its button to the viewer as it looks once still
//     (the text painted), and Escape;
//   - the next page: the wheel turned over the list as far as its end, timed to the list as it looks
//     once still with the next versions painted; Escape closes the panel.
// Where the menu item, the list, the button and the viewer lie, and how many wheel steps reach the
// list's end, come from a calibration start with a debugging port; each start gets its own copy of
// the history (the open of the document records a version). Then the list route alone, asked by the
// bench over loopback: a page half way and 99.9 % of the way down, and the whole list in one answer.
// Prints medians and p95 with the machine's load.
//   QUELTO_BINARY=build/src/quelto node bench/version_history.mjs [versions=200000] [rounds=5]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../tests/e2e/app_harness.mjs';
import { calibrate, loadAverage, longDocument, onPrivateScreen, onScreen, rectText, sleep, summary, writeDocument,
  xdotool } from './desktop_bench.mjs';

const versions = Number(process.argv[2] || 200000);
const rounds = Number(process.argv[3] || 5);
const here = path.dirname(fileURLToPath(import.meta.url));
const RECORDED_MS = 3000;  // after the start, for the open's own version to be recorded
const WHEEL_STEP_MS = 16;  // between the wheel's steps, as the eye gives them
// Left out at the list's right edge: its scroll bar shows while the list scrolls and fades a while
// after, which is no part of the versions' paint.
const SCROLLBAR_PX = 24;

// The time an input took to bring a rectangle to the look it then kept, from the eye's record of
// its changes ("pressed AT 0:H T:H ..."); null when it never changed.
function settledAfter(answer) {
  const changes = answer.split(' ').slice(2).map((entry) => entry.split(':'));
  if (changes.length < 2) return null;
  const last = changes.at(-1)[1];
  return Number(changes.find(([, look]) => look === last)[0]);
}

await onPrivateScreen('quelto-history-bench-', async ({ work, display, eye, start }) => {
  const file = writeDocument(work, 'notes.md', '# Notes\n\nThe current text.\n');
  const bigFile = writeDocument(work, 'big.md', longDocument({ bytes: 5 * 1024 * 1024 }));
  const fixture = path.join(work, 'history.db');
  const made = spawnSync('python3', [path.join(here, 'history_fixture.py'), fixture, fs.realpathSync(file), String(versions), bigFile],
    { stdio: 'inherit' });
  if (made.status !== 0) throw new Error('the history fixture failed');
  let copies = 0;
  const historyEnv = () => {
    const copy = path.join(work, `history-${++copies}.db`);
    fs.copyFileSync(fixture, copy);
    return { QUELTO_HISTORY_DB: copy };
  };
  const bigRow = `#__md_versions [data-version="${versions}"]`;

  const layout = await calibrate(display, [file], async (page, window) => {
    await sleep(RECORDED_MS);
    const point = (box) => ({ x: box.x + Math.min(20, box.width / 2), y: box.y + box.height / 2 });
    const heading = point(await page.locator('h1').first().boundingBox());
    await page.mouse.click(heading.x, heading.y, { button: 'right' });
    const item = point(await page.locator('.__md_menu_item:has([data-i18n="previewMenu.history"])').boundingBox());
    await page.mouse.click(item.x, item.y);
    await page.locator(`${bigRow} [data-action="view"]`).waitFor();
    await sleep(500);
    const list = await page.locator('#__md_versions').boundingBox();
    const view = point(await page.locator(`${bigRow} [data-action="view"]`).boundingBox());
    if (view.y > list.y + list.height) throw new Error('the 5 MB version\'s View is not in sight');

    await page.mouse.click(view.x, view.y);
    await page.locator('#__md_viewer .cm-content .cm-line').first().waitFor({ timeout: 60000 });
    const viewer = await page.locator('#__md_viewer').boundingBox();
    await page.keyboard.press('Escape');
    await page.locator('#__md_viewer').waitFor({ state: 'detached' });

    // One wheel step's length over the list, then the steps from the top to the list's end.
    const onList = onScreen(window, { x: list.x + list.width / 2, y: list.y + list.height / 2, width: 0, height: 0 });
    await xdotool(display, 'mousemove', String(Math.round(onList.x)), String(Math.round(onList.y)));
    await sleep(300);
    const scroll = () => page.evaluate(() => {
      const element = document.getElementById('__md_versions');
      return { top: element.scrollTop, end: element.scrollHeight - element.clientHeight, rows: element.querySelectorAll('[data-version]').length };
    });
    const before = await scroll();
    await xdotool(display, 'click', '5');
    await sleep(1000);
    const step = (await scroll()).top - before.top;
    if (step <= 0) throw new Error('the wheel did not scroll the list');
    // A few steps more than the list's length: the browser lets one go now and then.
    const steps = Math.ceil(before.end / step) + 5;
    await xdotool(display, 'click', '--repeat', String(steps - 1), '--delay', String(WHEEL_STEP_MS), '5');
    await waitFor(async () => (await scroll()).rows > before.rows, { what: `the next page after ${steps} wheel steps`, timeout: 30000 })
      .catch(async (error) => { throw new Error(`${error.message}: ${JSON.stringify({ before, step, now: await scroll() })}`); });
    await page.keyboard.press('Escape');
    return { heading: onScreen(window, { ...heading, width: 0, height: 0 }), item: onScreen(window, { ...item, width: 0, height: 0 }),
      view: onScreen(window, { ...view, width: 0, height: 0 }), onList, steps, rows: before.rows,
      list: onScreen(window, { ...list, width: list.width - SCROLLBAR_PX }), viewer: onScreen(window, viewer) };
  }, { env: historyEnv() });

  const run = await start(file, { env: historyEnv() });
  await sleep(RECORDED_MS);
  const moveTo = (at) => xdotool(display, 'mousemove', String(Math.round(at.x)), String(Math.round(at.y)));
  const listRegion = rectText(layout.list);
  const viewerRegion = rectText(layout.viewer);
  const loadBefore = loadAverage();
  const opens = [];
  const views = [];
  const nextPages = [];
  let missed = 0;
  const keep = (list, ms) => (ms === null ? missed++ : list.push(ms));
  for (let round = 0; round < rounds; round++) {
    await moveTo(layout.heading);
    await xdotool(display, 'click', '3');
    await sleep(300);
    await moveTo(layout.item);
    await sleep(300);
    keep(opens, settledAfter(await eye.ask(`press button 5000 ${listRegion}`)));
    await moveTo(layout.view);
    await sleep(300);
    keep(views, settledAfter(await eye.ask(`press button 15000 ${viewerRegion}`)));
    await eye.ask(`press Escape 1000 ${viewerRegion}`);
    await moveTo(layout.onList);
    await sleep(300);
    // From the last step: the turn of the wheel itself is the user's time.
    const turned = settledAfter(await eye.ask(`press wheel${layout.steps} 6000 ${listRegion}`));
    keep(nextPages, turned === null ? null : turned - (layout.steps - 1) * WHEEL_STEP_MS);
    await eye.ask(`press Escape 1000 ${listRegion}`);
    await sleep(500);
  }
  const loadAfter = loadAverage();

  // The list route alone, as the page asks it, without a browser.
  const headers = { 'x-quelto-token': run.token, 'x-quelto-tab': '1' };
  const timed = async (query) => {
    const started = performance.now();
    const body = await (await fetch(`${run.app.origin}/_versions/list${query}`, { headers })).text();
    const answered = performance.now();
    const rows = JSON.parse(body).versions.length;
    return { ms: answered - started, parse: performance.now() - answered, bytes: body.length, rows };
  };
  const deep = [];
  for (const depth of [0.5, 0.999]) deep.push({ depth, ...await timed(`?limit=100&before=${Math.round(versions * (1 - depth))}`) });
  const whole = await timed('');

  const ms = (value) => `${value.toFixed(0)} ms`;
  console.log(`version history of ${versions.toLocaleString('en')} versions, the newest recorded one 5 MB of text; real clicks and wheel,`);
  console.log(`the screen's pixels, Xvfb, nothing attached; load average ${loadBefore} before, ${loadAfter} after, on ${os.cpus().length} cores:`);
  console.log(`  panel open, click on "History" to the list still on screen: ${summary(opens)}   goal: well under a second`);
  console.log(`  View of the 5 MB version, click to its text still on screen: ${summary(views)}`);
  console.log(`  next page, ${layout.steps} wheel steps ${WHEEL_STEP_MS} ms apart to the list's end (${layout.rows} rows), the last step to the list still: ${summary(nextPages)}`);
  if (missed) console.log(`  inputs that changed nothing on screen: ${missed}`);
  console.log('  the list route alone, from the bench over loopback:');
  for (const page of deep) console.log(`    a page at ${(page.depth * 100).toFixed(1)} % of the history: ${ms(page.ms)} (${page.rows} versions)`);
  console.log(`    the whole list in one answer: ${ms(whole.ms)} to answer, ${ms(whole.parse)} to parse, `
    + `${(whole.bytes / 1048576).toFixed(1)} MB, ${whole.rows.toLocaleString('en')} versions`);
});
