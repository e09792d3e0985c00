// What open tabs cost in memory: the real program on a private X screen (Xvfb), nothing attached,
// with 1 and then N (default 5) tabs of about 100 KB documents. For each count: the renderer processes of its
// browser (how many, their summed PSS and RSS from /proc/PID/smaps_rollup) and the PSS of all of
// the browser's processes. PSS shares the pages several processes map between them, so the sums
// add up to what the processes really cost together.
//   QUELTO_BINARY=build/src/quelto node bench/tab_memory.mjs [tabs=5] [settle-ms=5000]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { postPath, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { startXScreen } from '../tests/e2e/x_screen.mjs';

const count = Number(process.argv[2] || 5);
const settle = Number(process.argv[3] || 5000);
const DEADLINE = 180000;

function document(title) {
  let text = `# ${title}\n\n`;
  for (let i = 0; text.length < 100 * 1024; i++) {
    text += `## Section ${i}\n\nSome *emphasis*, a [link](https://example.org/${i}) and \`code\`. Lorem ipsum dolor sit amet.\n\n`
      + `- item one of ${i}\n- item two of ${i}\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n`;
  }
  return text;
}

// The process and all its descendants, with their command lines.
function descendants(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const found = [root];
  for (let i = 0; i < found.length; i++) {
    for (const [pid, parent] of parents) if (parent === found[i]) found.push(pid);
  }
  return found.map((pid) => {
    try {
      // A zygote's child writes its command line anew, as one text.
      return { pid, command: fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ') };
    } catch {
      return null;
    }
  }).filter(Boolean);
}

function kilobytes(pid, field) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)[1]);
  } catch {
    return 0;
  }
}

function measure(appPid) {
  const browser = descendants(appPid).filter(({ command }) => /chromium/.test(command.split(' ')[0]));
  const renderers = browser.filter(({ command }) => / --type=renderer /.test(command));
  const sum = (list, field) => list.reduce((total, { pid }) => total + kilobytes(pid, field), 0);
  return { renderers: renderers.length, rendererPss: sum(renderers, 'Pss'), rendererRss: sum(renderers, 'Rss'),
    browserPss: sum(browser, 'Pss') };
}

const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-memory-bench-'));
const files = Array.from({ length: count }, (_, i) => i + 1).map((n) => {
  const file = path.join(work, `tab-${n}.md`);
  fs.writeFileSync(file, document(`Tab ${n}`));
  return file;
});
const screen = await startXScreen();
const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
const app = await startApp(files[0], { folders, platform: 'linux', env: { DISPLAY: screen.display } });
const logged = (from, pattern, what) => waitFor(() => app.output.stderr.split('\n').slice(from).find((line) => pattern.test(line)),
  { what, timeout: DEADLINE });
try {
  await logged(0, /TabReady 到达 tab 1（/, 'the first tab ready');
  await new Promise((resolve) => setTimeout(resolve, settle));
  const one = measure(app.child.pid);
  const { token } = JSON.parse(fs.readFileSync(path.join(folders.local, 'quelto', 'live', `${app.port}.json`), 'utf8'));
  for (let tab = 2; tab <= files.length; tab++) {
    const from = app.output.stderr.split('\n').length - 1;
    await postPath(app, token, '/_tabs/open', files[tab - 1]);
    await logged(from, new RegExp(`TabReady 到达 tab ${tab}（`), `tab ${tab} ready`);
  }
  await new Promise((resolve) => setTimeout(resolve, settle));
  const many = measure(app.child.pid);
  console.log(`memory of the browser with 1 and ${count} tabs of 100 KB documents (Xvfb, load average ${os.loadavg()[0].toFixed(1)}):`);
  for (const [label, m] of [['1 tab', one], [`${count} tabs`, many]]) {
    console.log(`  ${label}: ${m.renderers} renderer processes, PSS ${mb(m.rendererPss)} (RSS ${mb(m.rendererRss)}); `
      + `all browser processes PSS ${mb(m.browserPss)}`);
  }
  console.log(`  per further tab: renderers PSS ${mb((many.rendererPss - one.rendererPss) / (count - 1))}, `
    + `all browser processes PSS ${mb((many.browserPss - one.browserPss) / (count - 1))}`);
} finally {
  await app.stop();
  folders.remove();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
