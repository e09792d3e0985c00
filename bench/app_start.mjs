// Start-up of the whole program against Chromium alone, as a user sees both: each side started on a
// private X screen (Xvfb, no window manager) with a window, nothing attached, and timed from its
// process start to the moment the screen shows the document's first heading as it looks once the
// page has settled. Chromium alone (see chromium_alone.mjs) shows the same page in an app window of
// the same place and size as quelto's. Where the heading lies on
// each side and how it looks once settled come from a calibration start of each side with a
// debugging port, before the timed ones.
//   QUELTO_BINARY=build/src/quelto node bench/app_start.mjs [--warm] [--runs N] [--sizes 10KB,10MB]
// Each of the N rounds (default 5) starts both sides, the first side alternating, with fresh profiles
// (with --warm each side first starts once with the profile it then keeps, as a user's later starts
// find it). Prints medians and ranges, "added" as the median of the rounds' differences, with the
// machine's load average. Goals: quelto adds less than 150 ms to Chromium alone for 10 KB and 10 MB;
// the 10 MB document shows its first screen in under 1.5 s. A side whose heading is not on the
// screen within a minute counts as "> 60 s".
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { programEnv, spawnProgram, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { shownPlaces } from '../tests/e2e/x_screen.mjs';
import { browserProgram } from './browser_trace.mjs';
import { aloneArguments, pageServer, savedPage } from './chromium_alone.mjs';
import { BENCH_CONFIG, calibrate, onPrivateScreen, onScreen, rectText, sleep } from './desktop_bench.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'ui', 'package.json'))('playwright-core');
const binary = process.env.QUELTO_BINARY || path.join(root, 'build', 'src', 'quelto');
process.env.QUELTO_BINARY = binary;
const warm = process.argv.includes('--warm');
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Math.max(1, Number(process.argv[runsAt + 1]) || 1) : 5;
const sizesAt = process.argv.indexOf('--sizes');
const sizeNames = sizesAt > 0 ? process.argv[sizesAt + 1].split(',') : ['10KB', '10MB'];
const DEADLINE = 60000;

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

await onPrivateScreen('quelto-start-bench-', async ({ work, display, eye }) => {
  // The first heading's place and settled look in a page (a playwright page), with the window's place.
  async function headingAndLook(page, window) {
    const box = await page.evaluate(() => {
      const heading = [...document.querySelectorAll('h1')].find((h) => !h.closest('[id^="__md_"]'));
      const r = heading.getBoundingClientRect();
      return { x: r.x, y: r.y, width: Math.min(360, r.width), height: r.height };
    });
    await sleep(1000);
    const region = rectText(onScreen(window, box));
    return { region, look: (await eye.ask(`grab ${region}`)).split(' ')[1] };
  }

  // A killed program's browser ends a moment after it; a start that finds its profile still in use
  // would take another one.
  async function profilesReleased(folders) {
    const inUse = () => folders.some((folder) => spawnSync('pgrep', ['-f', folder]).status === 0);
    await waitFor(() => !inUse(), { what: 'the browsers of the killed starts to end', timeout: 20000 });
  }

  // How `region` looks with no window of either side on the screen.
  async function emptyLook(region) {
    await waitFor(() => shownPlaces(display).length === 0, { what: 'the screen without windows' });
    return (await eye.ask(`grab ${region}`)).split(' ')[1];
  }

  // Times a start on an empty screen (both sides show the same heading at the same place: a window
  // left over would be taken for the new one): `start()` spawns the side and answers its process; the
  // time from the spawn to the screen showing `look` in `region`, NaN past the deadline. The side's
  // browser has ended on return.
  async function timedStart({ region, look, empty }, profile, start) {
    await eye.ask(`until ${region} ${empty} 30000`);
    const watching = eye.ask(`until ${region} ${look} ${DEADLINE}`);
    const startedAt = Date.now();
    const child = start();
    const [kind, seen, , , at] = (await watching).split(' ');
    child.kill('SIGKILL');
    await profilesReleased([profile]);
    return kind === 'seen' ? Number(at) + Number(seen) - startedAt : NaN;
  }

  const load = () => os.loadavg().map((value) => value.toFixed(1)).join(' ');
  const rows = [];
  const sizes = { '10KB': ['10 KB', 10 * 1024], '10MB': ['10 MB', 10 * 1024 * 1024] };
  const pages = {};
  const server = await pageServer(pages);
  let loadBefore = null;
  try {
    for (const [name, bytes] of sizeNames.map((size) => sizes[size])) {
      const file = path.join(work, `doc-${bytes}.md`);
      fs.writeFileSync(file, document(bytes));
      const saved = await savedPage(file, display, work);
      pages[`/doc-${bytes}.html`] = saved.page;
      const url = `http://127.0.0.1:${server.address().port}/doc-${bytes}.html`;

      const oursSeen = await calibrate(display, [file], headingAndLook);
      const { window } = oursSeen;
      const calibrationProfile = fs.mkdtempSync(path.join(work, 'chromium-'));
      const debugPort = await freePort();
      const onDisplay = { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' };
      const calibrating = spawn(browserProgram(), aloneArguments(saved.switches, calibrationProfile, url, { window, debugPort }), onDisplay);
      let aloneSeen;
      try {
        const browser = await waitFor(() => chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`).catch(() => null), { what: 'Chromium alone' });
        const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === url), { what: 'its page' });
        await page.waitForLoadState('load', { timeout: DEADLINE });
        aloneSeen = await headingAndLook(page, window);
        await browser.close().catch(() => {});
      } finally {
        calibrating.kill('SIGKILL');
      }
      await profilesReleased([calibrationProfile]);

      const startQuelto = (folders) => spawnProgram(binary, [file], programEnv(folders, { DISPLAY: display, PORT: '0' })).child;
      const startAlone = (profile) => spawn(browserProgram(), aloneArguments(saved.switches, profile, url, { window }), onDisplay);
      oursSeen.empty = await emptyLook(oursSeen.region);
      aloneSeen.empty = await emptyLook(aloneSeen.region);
      const timeQuelto = (folders) => timedStart(oursSeen, folders.home, () => startQuelto(folders));
      const timeAlone = (profile) => timedStart(aloneSeen, profile, () => startAlone(profile));
      const keptFolders = userFolders({ config: BENCH_CONFIG });
      const keptProfile = fs.mkdtempSync(path.join(work, 'chromium-'));
      if (warm) {
        await timeQuelto(keptFolders);
        await timeAlone(keptProfile);
      }
      loadBefore ??= load();
      const quelto = [];
      const alone = [];
      for (let round = 0; round < runs; round++) {
        const folders = warm ? keptFolders : userFolders({ config: BENCH_CONFIG });
        const profile = warm ? keptProfile : fs.mkdtempSync(path.join(work, 'chromium-'));
        if (round % 2 === 0) {
          quelto.push(await timeQuelto(folders));
          alone.push(await timeAlone(profile));
        } else {
          alone.push(await timeAlone(profile));
          quelto.push(await timeQuelto(folders));
        }
        if (!warm) folders.remove();
      }
      keptFolders.remove();
      rows.push({ name, quelto, alone });
    }
  } finally {
    server.close();
  }

  const median = (values) => {
    const sorted = values.filter((value) => !Number.isNaN(value)).sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
  };
  const ms = (value) => (Number.isNaN(value) ? `> ${DEADLINE / 1000} s` : `${Math.round(value)} ms`);
  const range = (values) => `${ms(median(values))} (${ms(Math.min(...values))}-${ms(Math.max(...values))})`;
  console.log(`${runs} rounds, ${warm ? 'warm' : 'cold'} profiles, both sides with a window on Xvfb, nothing attached;`);
  console.log(`load average ${loadBefore} before, ${load()} after, on ${os.cpus().length} cores. Start to the first heading on screen:`);
  for (const { name, quelto, alone } of rows) {
    console.log(`  ${name.padEnd(6)} quelto ${range(quelto)}, Chromium alone ${range(alone)}, `
      + `added ${ms(median(quelto.map((t, i) => t - alone[i])))}`);
  }
  console.log('  goals: under 150 ms added; the 10 MB first screen under 1.5 s');
  console.log(`browser: ${browserProgram()}`);
});
process.exit(0);
