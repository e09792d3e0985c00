// The tab switch bench's reporter inside the pages: an extension (quelto's own extension mechanism,
// so the bench attaches nothing to the browser) that writes, into the folder it is given,
//   layout-<tab>.json: where the page's tab strip items and its document's first heading are on
//     the screen (rewritten when they change);
//   frames-<tab>.jsonl: for a page whose first heading starts with "Reading" only, every half second
//     a line with the animation frames run since the last line and the gaps between frames of more
//     than 33 ms, each with the page's wall-clock time at its end, and the gaps of more than 50 ms
//     between the runs of a 10 ms timer (the page's own thread stalled). When the heading also says
//     "scrolled" the page scrolls a pixel on every frame, so that each frame is painted too.
import fs from 'node:fs';
import path from 'node:path';

const ID = 'bench-probe';

const MAIN = `
var tab = String(window.__MD_TAB || 0);
function box(element) {
  var r = element.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}
function firstHeading() {
  var all = document.querySelectorAll('h1');
  for (var i = 0; i < all.length; i++) if (!all[i].closest('[id^="__md_"]')) return all[i];
  return null;
}
var lastLayout = '';
function reportLayout() {
  var heading = firstHeading();
  var items = Array.prototype.map.call(document.querySelectorAll('#__md_tabstrip .__md_tab[data-id]'), function (item) {
    return Object.assign({ id: Number(item.getAttribute('data-id')) }, box(item));
  });
  var layout = JSON.stringify({ tab: Number(tab), screenX: window.screenX, screenY: window.screenY,
    ratio: window.devicePixelRatio, items: items, heading: heading ? box(heading) : null,
    headingText: heading ? heading.textContent : '' });
  if (layout === lastLayout) return;
  lastLayout = layout;
  quelto.fs.write('layout-' + tab + '.json', layout);
}
setInterval(reportLayout, 500);
reportLayout();

var heading = firstHeading();
if (heading && /^Reading/.test(heading.textContent)) {
  var frames = 0;
  var gaps = [];
  var last = 0;
  var step = /scrolled/.test(heading.textContent) ? 1 : 0;
  var moved = 0;
  function frame(now) {
    if (last && now - last > 33) gaps.push([Date.now(), Math.round(now - last)]);
    last = now;
    frames++;
    if (step) {
      if (Math.abs(moved) >= 300) step = -step;
      window.scrollBy(0, step);
      moved += step;
    }
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  // A timer every 10 ms tells a page whose own thread stalled from one that was only sent no frames.
  var timerGaps = [];
  var lastTick = performance.now();
  setInterval(function () {
    var now = performance.now();
    if (now - lastTick > 50) timerGaps.push([Date.now(), Math.round(now - lastTick)]);
    lastTick = now;
  }, 10);
  setInterval(function () {
    var line = JSON.stringify({ at: Date.now(), frames: frames, gaps: gaps, timerGaps: timerGaps,
      visibility: document.visibilityState });
    frames = 0;
    gaps = [];
    timerGaps = [];
    quelto.fs.append('frames-' + tab + '.jsonl', line + '\\n');
  }, 500);
}
`;

// Installs a bench's extension, whose script `main` may write into `reports`, into the run's plugins folder.
export function installProbe(roaming, { id, name, main, reports }) {
  const dir = path.join(roaming, 'quelto', 'plugins', id);
  fs.mkdirSync(dir, { recursive: true });
  fs.mkdirSync(reports, { recursive: true });
  fs.writeFileSync(path.join(dir, 'main.js'), main);
  fs.writeFileSync(path.join(dir, 'plugin.json'), JSON.stringify({
    id, name, version: '1.0.0', entry: 'main.js',
    permissions: { fs: { dirs: [reports], mode: 'readwrite' }, ui: ['preview'] }
  }));
}

// Installs the tab probe, reporting into `reports`.
export function installTabProbe(roaming, reports) {
  installProbe(roaming, { id: ID, name: 'Bench probe', main: MAIN, reports });
}

// The newest layout a tab reported, or null.
export function tabLayout(reports, tab) {
  try {
    return JSON.parse(fs.readFileSync(path.join(reports, `layout-${tab}.json`), 'utf8'));
  } catch {
    return null;
  }
}

// The frame reports of a tab, oldest first.
export function frameReports(reports, tab) {
  const file = path.join(reports, `frames-${tab}.jsonl`);
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}
