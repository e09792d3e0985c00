// What open tabs cost in memory, against Chromium alone showing the same pages: the real program on a
// private X screen (Xvfb), nothing attached, with 1 and then N (default 5) tabs of documents of
// about 1 MB; and Chromium alone (see chromium_alone.mjs) with the same pages, each in an app window
// of its own as each of the program's tabs is (a further start of the browser on the same profile
// hands it the next page). For each count: the renderer processes (how many, their summed PSS and
// RSS from /proc/PID/smaps_rollup) and the PSS of all of the browser's processes (and, for the
// program, of the program itself). PSS shares the pages several processes map between them, so the
// sums add up to what the processes really cost together. Each count is measured once the processes
// have gone quiet (their pages loaded) and `settle` ms more.
//   QUELTO_BINARY=build/src/quelto node bench/tab_memory.mjs [tabs=5] [settle-ms=5000] [KiB=1024]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserProgram } from './browser_trace.mjs';
import { aloneArguments, pageServer, savedPage } from './chromium_alone.mjs';
import { loadAverage, onPrivateScreen, proseDocument, sleep, writeDocument } from './desktop_bench.mjs';

const count = Number(process.argv[2] || 5);
const settle = Number(process.argv[3] || 5000);
const kib = Number(process.argv[4] || 1024);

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

// Processor time of the process tree so far, in clock ticks.
function processorTicks(rootPid) {
  return descendants(rootPid).reduce((total, { pid }) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return total + Number(fields[11]) + Number(fields[12]);
    } catch {
      return total;
    }
  }, 0);
}

// Waits until the process tree has been quiet (under 5 % of a core for a second: its pages loaded
// and laid out), at most a minute, then `settle` ms more.
async function settled(rootPid) {
  const start = Date.now();
  let before = processorTicks(rootPid);
  while (Date.now() - start < 60000) {
    await sleep(1000);
    const now = processorTicks(rootPid);
    if (now - before < 5) break;
    before = now;
  }
  await sleep(settle);
}

function measure(rootPid) {
  const tree = descendants(rootPid);
  const browser = tree.filter(({ command }) => /chromium/.test(command.split(' ')[0]));
  const renderers = browser.filter(({ command }) => / --type=renderer /.test(command));
  const sum = (list, field) => list.reduce((total, { pid }) => total + kilobytes(pid, field), 0);
  return { renderers: renderers.length, rendererPss: sum(renderers, 'Pss'), rendererRss: sum(renderers, 'Rss'),
    browserPss: sum(browser, 'Pss'), allPss: sum(tree, 'Pss') };
}

const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
await onPrivateScreen('quelto-memory-bench-', async ({ work, display, start }) => {
  const files = Array.from({ length: count }, (_, i) => writeDocument(work, `tab-${i + 1}.md`, proseDocument(`Tab ${i + 1}`, kib * 1024)));
  const results = [];
  const run = await start(files[0]);
  try {
    await settled(run.app.child.pid);
    const one = measure(run.app.child.pid);
    for (const file of files.slice(1)) await run.openTab(file);
    await settled(run.app.child.pid);
    results.push({ side: 'quelto', one, many: measure(run.app.child.pid) });
  } finally {
    await run.stop();
  }

  const pages = {};
  let switches = null;
  for (const file of files) {
    const saved = await savedPage(file, display, work);
    pages[`/${path.basename(file, '.md')}.html`] = saved.page;
    switches = saved.switches;
  }
  const server = await pageServer(pages);
  const profile = fs.mkdtempSync(path.join(work, 'chromium-'));
  const url = (file) => `http://127.0.0.1:${server.address().port}/${path.basename(file, '.md')}.html`;
  const browser = spawn(browserProgram(), aloneArguments(switches, profile, url(files[0])), { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  try {
    await settled(browser.pid);
    const one = measure(browser.pid);
    for (const file of files.slice(1)) {
      const further = spawn(browserProgram(), aloneArguments(switches, profile, url(file)), { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
      await new Promise((resolve) => further.once('exit', resolve));
      await sleep(1000);
    }
    await settled(browser.pid);
    results.push({ side: 'Chromium alone', one, many: measure(browser.pid) });
  } finally {
    browser.kill('SIGKILL');
    server.close();
  }

  console.log(`memory with 1 and ${count} tabs of ${kib} KiB documents (Xvfb, nothing attached, load average ${loadAverage()} on ${os.cpus().length} cores):`);
  for (const { side, one, many } of results) {
    for (const [label, m] of [['1 tab', one], [`${count} tabs`, many]]) {
      console.log(`  ${side}, ${label}: ${m.renderers} renderer processes, PSS ${mb(m.rendererPss)} (RSS ${mb(m.rendererRss)}); `
        + `all browser processes PSS ${mb(m.browserPss)}${side === 'quelto' ? `, with quelto itself ${mb(m.allPss)}` : ''}`);
    }
    console.log(`  ${side}, per further tab: renderers PSS ${mb((many.rendererPss - one.rendererPss) / (count - 1))}, `
      + `all processes PSS ${mb((many.allPss - one.allPss) / (count - 1))}`);
  }
});
