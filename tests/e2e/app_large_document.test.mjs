// A 50 MB document (READMEs one after another: links, long lists, the same headings again and again)
// opened into the running window, as a user meets it on an X screen with nothing attached to the
// browser: the window keeps showing the document being read until the new one's
// first screen is painted (never a blank, loading or half-built page), and a click on a tab of the
// strip is acted on within a second at every point of the load, whichever page shows the strip.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { instanceToken, postPath, programEnv, spawnProgram, startApp, userFolders, waitFor } from './app_harness.mjs';
import { withXScreen } from './x_screen.mjs';
import { readmeLikeDocument } from './markdown_samples.mjs';
import { screenPixels } from './xwd_png.mjs';

const START_DEADLINE = 90000;
// What a click may take to be acted on, however busy the page that loads the large document.
const CLICK_DEADLINE = 1000;
// Clicks go on this long after the large document's first screen was shown: its page takes the rest
// of the document in meanwhile.
const AFTER_FIRST_SCREEN = 15000;

const work = tempDir('quelto-app-large-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The window: the default 1200 x 800 centred on the screen's 1280 x 800.
const WINDOW = { x: 40, y: 0, width: 1200, height: 800 };
const TAB_GAP = 2;

// Where the strip's tabs are: the active one stands out from the title bar in the row just above
// the bar's lower edge; the others, of titles as short, are as wide, side by side.
function stripPlaces({ at }, activeIndex) {
  const y = 33;
  const bar = at(WINDOW.x + WINDOW.width / 2, y);
  let left = -1;
  let right = -1;
  for (let x = WINDOW.x + 40; x < WINDOW.x + 600; x++) {
    if (at(x, y) === bar) continue;
    if (left === -1) left = x;
    right = x;
  }
  assert.ok(left !== -1, 'the active tab is seen in the strip');
  const width = right - left + 1;
  return (index) => ({ x: left + (index - activeIndex) * (width + TAB_GAP) + 20, y: 20 });
}
// How long after `clicked` (a time of the clock) the program acted, by the stamp it logged the act
// with (the line ends `before`): the test's own work meanwhile (reading the screen) does not count.
function actedAfter(clicked, before) {
  const [, hours, minutes, seconds, ms] = /\[(\d\d):(\d\d):(\d\d)\.(\d{3})\][^\n]*$/.exec(before);
  const stamp = ((Number(hours) * 60 + Number(minutes)) * 60 + Number(seconds)) * 1000 + Number(ms);
  const day = 24 * 3600 * 1000;
  return (stamp - (clicked - new Date(clicked).setHours(0, 0, 0, 0)) + day) % day;
}

// What tells the pages apart and shows a whole one: the band of the document's first heading, and
// the window buttons at the title bar's end (not the strip, which changes with the tabs).
const REGIONS = [
  { x: WINDOW.x, y: 60, width: WINDOW.width - 24, height: 100 },
  { x: WINDOW.x + WINDOW.width - 140, y: 0, width: 140, height: 36 }
];

function digest({ at }) {
  const hash = createHash('sha1');
  for (const { x, y, width, height } of REGIONS) {
    const row = Buffer.alloc(width * 4);
    for (let dy = 0; dy < height; dy++) {
      for (let dx = 0; dx < width; dx++) row.writeUInt32LE(at(x + dx, y + dy), dx * 4);
      hash.update(row);
    }
  }
  return hash.digest('hex');
}

test('on an X screen: a 50 MB document opened beside others keeps the window showing whole pages and its strip answering',
  { skip: !['/usr/bin/Xvfb', '/usr/bin/xwd', '/usr/bin/xdotool'].every((tool) => fs.existsSync(tool)) && 'Xvfb, xwd or xdotool missing' },
  async () => {
    const files = ['a', 'b', 'c'].map((name) => path.join(work, `${name}.md`));
    fs.writeFileSync(files[0], '# Alpha\n\nThe first document.\n');
    fs.writeFileSync(files[1], '# Beta\n\nThe second document.\n');
    fs.writeFileSync(files[2], readmeLikeDocument(50 * 1024 * 1024, { title: 'Large document' }));
    await withXScreen(async (screen, keep) => {
      const folders = keep(userFolders({ config: { ui: { tabs_enabled: true } } }), () => folders.remove());
      const app = keep(await startApp(files[0], { folders, platform: 'linux', env: { DISPLAY: screen.display } }));
      const log = () => app.output.stderr;
      const count = (text) => log().split(text).length - 1;
      const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      // The pointer leaves the window after each click: a tab's tooltip is no part of a page.
      const click = ({ x, y }) => execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1', 'mousemove', '5', '795'],
        { env: { ...process.env, DISPLAY: screen.display } });
      const shown = async () => digest(await screenPixels(screen.display));
      const switchedTo = (tab) => `）→ tab ${tab}\n`;  // a switch completed, however it ended
      const seen = [];
      let watching = true;
      let watch = null;
      keep({ end: async () => { watching = false; await watch; } });
      await waitFor(() => log().includes('tab-parsed 到达 tab 1'), { what: 'the first page', timeout: START_DEADLINE });
      const token = instanceToken(folders, app);
      assert.equal((await postPath(app, token, '/_tabs/open', files[1])).status, 200);
      await waitFor(() => count(switchedTo(2)) === 1, { what: 'the second tab shown', timeout: START_DEADLINE });
      // Each page as it looks once shown and still: the screen is read until two reads agree.
      const still = async () => {
        for (let last = await shown(); ; ) {
          await settle(300);
          const now = await shown();
          if (now === last) return now;
          last = now;
        }
      };
      const pictures = { b: await still() };
      const stripItem = stripPlaces(await screenPixels(screen.display), 1);
      click(stripItem(0));
      await waitFor(() => count(switchedTo(1)) === 1, { what: 'a click on the first tab acted on', timeout: START_DEADLINE });
      pictures.a = await still();
      assert.notEqual(pictures.a, pictures.b);

      // The screen is read all along; a picture seen twice in a row that is none of the whole pages
      // is a blank, loading or half-built window.
      watch = (async () => {
        while (watching) {
          seen.push({ at: Date.now(), picture: await shown() });
          await settle(100);
        }
      })();

      // As a user opens it: a second start hands it over, and asks for the window to the front.
      const opened = Date.now();
      const second = spawnProgram(process.env.QUELTO_BINARY, [files[2]], programEnv(folders, { DISPLAY: screen.display, PORT: '0' }));

      // Clicks in turn on the other small tab and on the large one, from whichever page shows the
      // strip: one on a small tab completes its switch, one on the large tab reaches the window.
      const targets = [{ tab: 2, index: 1 }, { tab: 3, index: 2 }, { tab: 1, index: 0 }, { tab: 3, index: 2 }];
      const slow = [];
      let firstScreen = null;
      for (let turn = 0; !firstScreen || Date.now() - firstScreen < AFTER_FIRST_SCREEN; turn++) {
        assert.ok(Date.now() - opened < 240000, 'the large document was shown within four minutes');
        await settle(1200);
        const { tab, index } = targets[turn % targets.length];
        // Acted on: the program has the click. A small tab's switch must then also complete; how
        // long that takes rests on the incoming page's paint on a busy machine, not on the strip.
        const acted = `ActivateTab tab ${tab}\n`;
        const done = tab === 3 ? acted : switchedTo(tab);
        const [actedBefore, doneBefore] = [count(acted), count(done)];
        const clicked = Date.now();
        click(stripItem(index));
        await waitFor(() => count(acted) > actedBefore, { what: `the click on tab ${tab}`, timeout: 60000 });
        const took = actedAfter(clicked, log().split(acted)[actedBefore]);
        if (took > CLICK_DEADLINE) slow.push(`tab ${tab} at +${clicked - opened} ms took ${took} ms`);
        await waitFor(() => count(done) > doneBefore, { what: `the switch to tab ${tab}`, timeout: 60000 });
        if (!firstScreen && count(switchedTo(3)) > 0) firstScreen = Date.now();
      }
      // The large tab shown once more, from another: its first screen as it stays.
      const { active } = await (await fetch(`${app.origin}/_tabs`, { headers: { 'x-quelto-token': token } })).json();
      for (const [tab, index] of [active === 1 ? [2, 1] : [1, 0], [3, 2]]) {
        const before = count(switchedTo(tab));
        click(stripItem(index));
        await waitFor(() => count(switchedTo(tab)) > before, { what: `tab ${tab} shown at the end`, timeout: START_DEADLINE });
      }
      pictures.c = await still();
      assert.equal((await second.exited).code, 0, `the second start: ${second.output.stderr}`);
      watching = false;
      await watch;

      assert.deepEqual(slow, [], 'every click was acted on within a second');
      const whole = new Set(Object.values(pictures));
      const torn = seen.filter((sample, i) => !whole.has(sample.picture) && i > 0 && seen[i - 1].picture === sample.picture);
      assert.deepEqual(torn.map((sample) => `+${sample.at - opened} ms`), [], 'the window showed only whole pages');
    });
  });
