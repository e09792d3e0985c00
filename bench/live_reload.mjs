// Live reload as a reader sees it: the real program on a private X screen (Xvfb, no window manager),
// nothing attached to its browser, showing a document of about 100 KB or 1 MB scrolled to a heading
// in its middle. Each round writes the document over in place, as an editor saves it, with only that
// heading's text changed, and is timed from the write to the moment the screen shows the new heading
// where the old one stood (a helper writes the file and then looks at that rectangle of the screen
// every millisecond): the watcher's notice, the render, the page's refresh and its paint, and the
// scroll kept. Prints median and p95 per size with the load average.
//   QUELTO_BINARY=build/src/quelto node bench/live_reload.mjs [rounds per size=20]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { shownPlaces, startXScreen } from '../tests/e2e/x_screen.mjs';
import { longDocument, startEye, summary } from './desktop_bench.mjs';

const rounds = Number(process.argv[2] || 20);
const DEADLINE = 180000;
const SEEN_TIMEOUT_MS = 15000;
// Where the watched heading stands. A page of over 512 KiB comes in parts laid out as they come into
// view, and beyond its first part a place the page reports is not yet where it shows (a fault of
// its own): the 1 MB document's heading stands in its first part.
const sizes = [['100 KB', 100 * 1024, 0.45], ['1 MB', 1024 * 1024, 0.03]];

// The bench's reporter inside the page, as an extension of the program's own: scrolls the watched
// heading into the upper part of the window once, when the page first shows it, and from then on
// writes where it stands on the page into the reports folder whenever that changes.
const PROBE = `
function watched() {
  var all = document.querySelectorAll('h2');
  for (var i = 0; i < all.length; i++) if (/^Watched/.test(all[i].textContent)) return all[i];
  return null;
}
// The heading is where the page shows it once a look at that point finds it there: a long page lays
// out the parts the reader comes to as they come into view, and may need a second scroll.
function shownAt(heading, r) {
  var hit = document.elementFromPoint(r.x + 10, r.y + r.height / 2);
  return !!hit && (hit === heading || heading.contains(hit));
}
var placed = false;
var last = '';
setInterval(function () {
  var heading = watched();
  if (!heading) return;
  var r = heading.getBoundingClientRect();
  if (!placed) {
    if (!shownAt(heading, r) || Math.abs(r.y - 200) > 1) return window.scrollBy(0, r.y - 200);
    placed = true;
  }
  var report = JSON.stringify({ text: heading.textContent, x: r.x, y: r.y, width: r.width, height: r.height });
  if (report !== last) quelto.fs.write('layout.json', last = report);
}, 100);
`;

// Installs the reporter into the run's plugins folder, allowed to write into `reports`.
function installProbe(roaming, reports) {
  const id = 'bench-live-reload';
  const dir = path.join(roaming, 'quelto', 'plugins', id);
  fs.mkdirSync(dir, { recursive: true });
  fs.mkdirSync(reports, { recursive: true });
  fs.writeFileSync(path.join(dir, 'main.js'), PROBE);
  fs.writeFileSync(path.join(dir, 'plugin.json'), JSON.stringify({
    id, name: 'Live reload probe', version: '1.0.0', entry: 'main.js',
    permissions: { fs: { dirs: [reports], mode: 'readwrite' }, ui: ['preview'] }
  }));
}

// The document with a heading of the given name at `at` (a fraction of its lines).
function documentWith(bytes, name, at) {
  const lines = longDocument({ bytes }).split('\n');
  const middle = lines.findIndex((line, index) => index >= lines.length * at && line.startsWith('## '));
  lines.splice(middle, 0, `## Watched ${name}`, '', 'The section the reader is at.', '');
  return lines.join('\n');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-live-reload-bench-'));
const screen = await startXScreen();
const watcher = startEye(screen.display);
const results = [];
const loadBefore = os.loadavg()[0];
try {
  for (const [label, bytes, at] of sizes) {
    const reports = path.join(work, `reports-${bytes}`);
    const folders = userFolders();
    installProbe(folders.roaming, reports);
    const file = path.join(work, `document-${bytes}.md`);
    const variants = { A: path.join(work, `A-${bytes}.md`), B: path.join(work, `B-${bytes}.md`) };
    for (const [name, variant] of Object.entries(variants)) fs.writeFileSync(variant, documentWith(bytes, name, at));
    fs.copyFileSync(variants.A, file);
    const app = await startApp(file, { folders, platform: 'linux', env: { DISPLAY: screen.display } });
    try {
      const layout = (text) => waitFor(() => {
        try {
          const report = JSON.parse(fs.readFileSync(path.join(reports, 'layout.json'), 'utf8'));
          return report.text === text ? report : null;
        } catch {
          return null;
        }
      }, { what: `the page showing "${text}"`, timeout: DEADLINE });
      // How the heading looks in each variant, where it stands once the page is still.
      const places = () => shownPlaces(screen.display);
      await waitFor(() => places().length === 1, { what: 'the window', timeout: DEADLINE });
      const at = await layout('Watched A');
      const [screenX, screenY] = /\+(-?\d+)\+(-?\d+)$/.exec(places()[0]).slice(1).map(Number);
      const region = [screenX + at.x, screenY + at.y, Math.min(360, at.width), at.height].map(Math.round).join(' ');
      // A large page takes a while to settle after it scrolled: its look is taken once it holds still.
      const stillLook = async () => {
        let last = null;
        for (;;) {
          await sleep(500);
          const look = (await watcher.ask(`grab ${region}`)).split(' ')[1];
          if (look === last) return look;
          last = look;
        }
      };
      const looks = { A: await stillLook() };
      fs.copyFileSync(variants.B, file);
      const moved = await layout('Watched B');
      if (Math.round(moved.y) !== Math.round(at.y)) throw new Error(`the refresh moved the heading from ${at.y} to ${moved.y}`);
      looks.B = await stillLook();
      if (looks.A === looks.B) throw new Error('the two headings look alike where the bench watches');
      const seen = [];
      const missed = [];
      for (let i = 0; i < rounds; i++) {
        const name = i % 2 ? 'B' : 'A';
        const answer = await watcher.ask(`copy ${region} ${looks[name]} ${SEEN_TIMEOUT_MS} ${variants[name]} ${file}`);
        const [kind, ms] = answer.split(' ');
        if (kind === 'seen') seen.push(Number(ms));
        else missed.push(answer);
        await sleep(600);
      }
      results.push({ label, seen, missed });
    } finally {
      await app.stop();
      folders.remove();
    }
  }
  const loadAfter = os.loadavg()[0];
  console.log('live reload, from the write to the new text on screen with the scroll kept, Xvfb, nothing attached;');
  console.log(`load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after, on ${os.cpus().length} cores:`);
  for (const { label, seen, missed } of results) {
    console.log(`  ${label}: ${seen.length ? summary(seen) : 'none seen'}${missed.length ? `; missed ${missed.length}` : ''}`);
  }
} finally {
  watcher.stop();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
