// What the benches that meet the real program as a user does share: a private X screen, the program
// started on it with nothing attached, its stamped log lines, the eye and hand on the screen
// (screen_region_watch: XTest input, the screen's pixels) and, from a calibration start of its own,
// where a page's elements lie on the screen.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { DEBUG_PORT_ENV, connectBrowser, instanceToken, postPath, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { shownPlaces, withXScreen } from '../tests/e2e/x_screen.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const eyeProgram = path.join(here, '..', 'build', 'bench', 'screen_region_watch');
export const DEADLINE = 180000;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// "[HH:MM:SS.mmm]" at the start of a program's line, as milliseconds of the day.
export function stampOf(line) {
  const m = /^\[(\d\d):(\d\d):(\d\d)\.(\d{3})\]/.exec(line ?? '');
  return m ? ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 1000 + Number(m[4]) : null;
}

// A wall-clock time in ms since the epoch as milliseconds of its day, as the program stamps lines.
export const msOfDay = (at) => at - new Date(at).setHours(0, 0, 0, 0);

export const loadAverage = () => os.loadavg()[0].toFixed(1);

// Median and p95 and the extremes of times in milliseconds, with their count.
export function summary(samples) {
  if (!samples.length) return 'none';
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  const f = (v) => v.toFixed(1);
  return `median ${f(at(0.5))} ms, p95 ${f(at(0.95))} ms, min ${f(sorted[0])} ms, max ${f(sorted.at(-1))} ms (${sorted.length})`;
}

// The screen's eye and hand, one command at a time (see screen_region_watch.cpp).
export function startEye(display) {
  const child = spawn(eyeProgram, [], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const ask = (command) => new Promise((resolve, reject) => {
    waiting.push((line) => (line.startsWith('error') ? reject(new Error(`${command}: ${line}`)) : resolve(line)));
    child.stdin.write(command + '\n');
  });
  return { ask, stop: () => child.kill() };
}

// xdotool on the screen: moving the pointer, finding windows. Input that is timed goes through the eye.
export function xdotool(display, ...args) {
  return new Promise((resolve, reject) => {
    const child = spawn('xdotool', args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.once('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`xdotool ${args.join(' ')}`))));
  });
}

// A rectangle as the eye's commands take it: "X Y W H" in whole pixels.
export const rectText = ({ x, y, width, height }) => [x, y, width, height].map(Math.round).join(' ');

// The one window of the program on the screen, as {x, y, width, height}. Under a window manager the
// windows of hidden tabs stand in the same place, under the shown one.
export function programWindow(display) {
  const places = [...new Set(shownPlaces(display))];
  if (places.length !== 1) throw new Error(`one window of the program on the screen expected: ${places.join(', ') || 'none'}`);
  const [width, height, x, y] = /^(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$/.exec(places[0]).slice(1).map(Number);
  return { x, y, width, height };
}

// The one window of the program on the screen, once the window a switch hid has gone.
export const soleProgramWindow = (display) => waitFor(() => {
  try {
    return programWindow(display);
  } catch {
    return null;
  }
}, { what: 'one window of the program on the screen', timeout: 5000 });

// The program's standard error as lines, and waiting for a line that matches after a mark.
export function programLog(app) {
  const lines = () => app.output.stderr.split('\n');
  return {
    lines,
    mark: () => lines().length - 1,
    after: (from, pattern, what, timeout = DEADLINE) => waitFor(() => lines().slice(from).find((line) => pattern.test(line)),
      { what, timeout })
  };
}

// The settings of the benches' user: tabs on, and the engines' download offer turned off once (as its
// "don't remind me again" does), which would otherwise come up over the page and take its first
// Escape.
export const BENCH_CONFIG = { ui: { tabs_enabled: true, engine_prompt_dismissed: ['highlight', 'katex', 'markmap', 'mermaid'] } };

// The real program on the X screen in user folders of its own with the benches' settings, on the
// first document; nothing attached unless `env` asks for a debugging port. `openTab(file)` opens a
// document in a new tab as a second start hands it over, and resolves once it is shown and ready.
export async function startOnScreen(display, firstFile, { env = {} } = {}) {
  const folders = userFolders({ config: BENCH_CONFIG });
  const app = await startApp(firstFile, { folders, platform: 'linux', env: { DISPLAY: display, ...env } });
  const log = programLog(app);
  let tabs = 1;
  try {
    await log.after(0, /TabReady 到达 tab 1（/, 'the first tab ready');
  } catch (error) {
    await app.stop();
    folders.remove();
    throw error;
  }
  const token = instanceToken(folders, app);
  let stopping = null;
  return {
    app, folders, log, token,
    async openTab(file) {
      const tab = ++tabs;
      const from = log.mark();
      if ((await postPath(app, token, '/_tabs/open', file)).status !== 200) throw new Error(`open ${file}`);
      await log.after(from, new RegExp(`交接完成（\\w+）→ tab ${tab}$`), `tab ${tab} shown`);
      await log.after(from, new RegExp(`TabReady 到达 tab ${tab}（`), `tab ${tab} ready`);
      return tab;
    },
    // Once only: a bench may end a run itself before its screen's end does. The program is killed,
    // and its browser closes its windows a moment later: the next start would find them on the
    // screen and open its own window cascaded past them.
    stop() {
      stopping ??= app.stop()
        .then(() => waitFor(() => shownPlaces(display).length === 0, { what: 'the stopped program\'s windows gone', timeout: 20000 }))
        .finally(() => folders.remove());
      return stopping;
    }
  };
}

// Where things lie in the pages of a calibration start: the program on the same screen and documents
// as the measured start, this time with a debugging port, each file after the first
// opened in a tab of its own; `measure(page, window)` runs against the last tab's page (a playwright
// page) and the window's place, and its answer is returned with that place; `env` is the program's
// as in the measured start. The measured start that follows is another
// process with nothing attached, whose pages lie where these did.
export async function calibrate(display, files, measure, { env = {} } = {}) {
  const run = await startOnScreen(display, files[0], { env: { ...env, ...DEBUG_PORT_ENV } });
  let browser = null;
  try {
    for (const file of files.slice(1)) await run.openTab(file);
    browser = await connectBrowser(run.folders);
    const tab = files.length;
    // The first tab's page is the start's own, at "/" without the tab's id.
    const isTab = (url) => url.startsWith(run.app.origin) && (new URL(url).searchParams.get('tab') ?? '1') === String(tab);
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => isTab(p.url())),
      { what: `the page of tab ${tab}` });
    const window = await soleProgramWindow(display);
    return { ...await measure(page, window), window };
  } catch (error) {
    error.message += `\n--- the calibration start's stderr ---\n${run.app.output.stderr.slice(-3000)}`;
    throw error;
  } finally {
    await browser?.close().catch(() => {});
    await run.stop();
  }
}

// Where the page's tab strip items and its document's first heading are, in the page.
export function stripAndHeading(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    const heading = [...document.querySelectorAll('h1')].find((h) => !h.closest('[id^="__md_"]'));
    const items = [...document.querySelectorAll('#__md_tabstrip .__md_tab[data-id]')]
      .map((item) => ({ id: Number(item.getAttribute('data-id')), ...box(item) }));
    return { items, heading: heading ? box(heading) : null };
  });
}

// A page's box on the screen, given the window's place.
export const onScreen = (window, box) => ({ x: window.x + box.x, y: window.y + box.y, width: box.width, height: box.height });

// Ordinary prose with headings, lists, code and a table now and then, of about `bytes`, under a title.
export function proseDocument(title, bytes) {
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

// Sections of eleven lines (a heading, prose, a list, a code block) after a title, until the text
// has `lines` lines (cut there) or reaches `bytes`.
export function longDocument({ lines: lineCount = Infinity, bytes = Infinity }) {
  const lines = ['# A long document', ''];
  let length = 0;
  for (let i = 0; lines.length < lineCount && length < bytes; i++) {
    const section = [`## Section ${i}`, '', `Paragraph ${i} with some *emphasis* and a [link](https://example.org/${i}).`, '',
      `- item ${i}`, `- another item ${i}`, '', '```js', `const value = ${i};`, '```', ''];
    lines.push(...section);
    length += section.join('\n').length + 1;
  }
  return lines.slice(0, lineCount).join('\n') + '\n';
}

// Removes a bench's folder; a browser killed a moment ago may still write the profile in it.
export async function removeFolder(folder) {
  for (let attempt = 0; attempt < 50 && fs.existsSync(folder); attempt++) {
    try {
      fs.rmSync(folder, { recursive: true, force: true });
    } catch {
      await sleep(100);
    }
  }
}

export function writeDocument(folder, name, text) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, text);
  return file;
}

// A bench on a private X screen (Xvfb; openbox too when asked): `body` gets { work, display, eye,
// start } (a folder of its own, the screen, the eye on it, and `start(file, options)`, which starts the
// program there as startOnScreen does) and its answer is returned. A failure carries the started
// programs' logs; whatever happened, the programs and the eye end, the folder goes and the screen
// stops.
export function onPrivateScreen(prefix, body, { openbox = false } = {}) {
  return withXScreen(async (screen, keep) => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    keep(work, () => removeFolder(work));
    const eye = keep(startEye(screen.display));
    const start = async (file, options) => keep(await startOnScreen(screen.display, file, options));
    return body({ work, display: screen.display, eye, start });
  }, { openbox });
}

// The renderers under the process `root` (the program, or a browser of its own): the resident memory
// of the largest, in MB.
export function largestRenderer(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const within = (pid) => { for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === root) return true; return false; };
  let largest = 0;
  for (const pid of parents.keys()) {
    try {
      if (!within(pid) || !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      largest = Math.max(largest, rss);
    } catch { /* gone meanwhile */ }
  }
  return Math.round(largest / 1024);
}
